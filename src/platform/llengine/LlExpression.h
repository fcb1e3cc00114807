#pragma once

#include <QHash>
#include <QString>

#include <cstdint>
#include <optional>
#include <vector>

// Expressions of list projects, compiled once and evaluated for every page
// and record: names (fields and variables, dots allowed), "..." and '...'
// texts, numbers, True/False, +, =, <>, unary -, Page(), Page$(),
// TotalPages$(), str$(n, width, decimals), Fstr$(n, mask, flags).
namespace melvorn::ll {

struct Value
{
    enum class Kind : std::uint8_t { Text, Number, Bool, Date };
    Kind kind = Kind::Text;
    double number = 0; // Number; Date: the day number; Bool: 1 or 0
    QString text;      // Text: the text; others: the contents as given, shown as they stand
    bool given = false; // a number, date or Boolean shows `text` (the contents it was defined with)

    static Value ofText(const QString &t) { return Value{Kind::Text, 0, t, false}; }
    static Value ofNumber(double n) { return Value{Kind::Number, n, {}, false}; }
    static Value ofBool(bool b) { return Value{Kind::Bool, b ? 1.0 : 0.0, {}, false}; }

    // The text the value prints as.
    QString display() const;
    double toNumber() const;
    bool truth() const;
};

// The defined names of one kind (fields or variables). Names in compiled
// expressions hold a slot; defining a name fills its slot.
class Symbols
{
public:
    // The slot of a name, made (undefined) when missing.
    int slot(const QString &name);
    // Defines the name; it takes the new contents when defined already.
    void define(const QString &name, const QString &contents, int type);
    // Every name undefined again.
    void clear();
    // Whether names match only in their letter case.
    void setCaseSensitive(bool on);
    bool caseSensitive() const { return m_caseSensitive; }

    // The slot's value, or nullptr when the name is not defined.
    const Value *value(int slot) const;

    struct Defined
    {
        QString name;
        int type = 0;
    };
    // The names defined, in the order of their first definition.
    std::vector<Defined> defined() const;

private:
    struct Entry
    {
        QString name;
        QString contents;
        int type = 0;
        bool defined = false;
        mutable bool converted = false;
        mutable Value value;
    };
    QString key(const QString &name) const { return m_caseSensitive ? name : name.toLower(); }
    void reindex();

    QHash<QString, int> m_index;
    std::vector<Entry> m_entries;
    bool m_caseSensitive = false;
};

// What an evaluation sees.
struct EvalContext
{
    const Symbols *fields = nullptr;
    const Symbols *variables = nullptr;
    int page = 0;
    QString totalPages; // TotalPages$(): a placeholder while pages are recorded
};

class Expression
{
public:
    // An empty text compiles to the empty expression: empty text, true as a condition.
    Expression() = default;

    // Compiles a text; on failure nothing, with the reason. A text that is
    // no expression but starts and ends with a double quote is the text
    // between them (a caption typed with a double quote inside).
    static std::optional<Expression> compile(const QString &text, Symbols &fields, Symbols &variables,
                                             QString *error = nullptr);
    // Plain text, not an expression.
    static Expression literal(const QString &text);

    bool isEmpty() const { return m_root < 0; }
    bool usesTotalPages() const { return m_usesTotalPages; }

    Value evaluate(const EvalContext &context) const;
    QString text(const EvalContext &context) const { return isEmpty() ? QString() : evaluate(context).display(); }
    // A condition: the empty expression holds.
    bool holds(const EvalContext &context) const { return isEmpty() || evaluate(context).truth(); }

    struct Node
    {
        enum class Op : std::uint8_t { Constant, Name, Add, Equal, NotEqual, Negate, Page, PageText, TotalPages, Str, Fstr };
        Op op = Op::Constant;
        int a = -1, b = -1, c = -1; // operands
        int field = -1, variable = -1; // Name: the slots
        Value constant;               // Constant; Fstr: the number format of a constant mask
        bool hasFormat = false;
    };

private:
    friend class ExpressionParser;
    Value eval(int node, const EvalContext &context) const;

    std::vector<Node> m_nodes;
    int m_root = -1;
    bool m_usesTotalPages = false;
};

// Fstr$'s mask as a format of the system's number formats: '&' and '#' a
// digit always, '-' a digit only where the value has one, ',' and '.' the
// thousands and decimal separators; other characters stand as they are.
QString fstrFormat(const QString &mask);

} // namespace melvorn::ll
