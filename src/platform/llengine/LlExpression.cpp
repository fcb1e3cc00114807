/*
 * Compiles the expression texts of list projects into a flat vector of nodes and evaluates them
 * against a field table and a variable table. ExpressionParser lexes and parses by recursive
 * descent and appends each node only after its operands, so operand indices are always lower than
 * the node's own index; the root index is stored only when the parse succeeds. Names are turned
 * into slots of both Symbols tables at compile time. The tables receive their contents later and
 * convert them into typed Values on first read. Evaluation walks the tree from the root, and Value
 * decides how each result prints, adds and compares.
 */
#include "platform/llengine/LlExpression.h"

#include "platform/Format.h"
#include "platform/llengine/LlEngine.h"

#include <QDate>

#include <algorithm>
#include <cmath>

namespace melvorn::ll {
namespace {

// Day numbers of date values count whole days from this day, so day 0 is kDayZero itself.
const QDate kDayZero(1899, 12, 30);

QString dateText(double dayNumber)
{
    // The floor drops any fraction of a day: 2.75 and 2.0 both give the day two days after
    // kDayZero, while -0.5 goes to day -1, not 0.
    return format::dateToText(kDayZero.addDays(qint64(std::floor(dayNumber))));
}

bool isTrueText(const QString &t)
{
    // Matching trims the text and ignores case, so " YES " is true; any text not in the list, the
    // empty text included, is false.
    static const char *const yes[] = {"true", "t", "1", "y", "yes", "s", "si", "vero"};
    const QString s = t.trimmed();
    for (const char *y : yes)
        if (s.compare(QLatin1String(y), Qt::CaseInsensitive) == 0)
            return true;
    return false;
}

// The value of a name as defined: its contents read by its type.
Value convert(const QString &contents, int type)
{
    // A type with none of the three bits set leaves plain Text holding the contents. Numeric is
    // tested first, so a type with several bits takes the first match in the order numeric, date,
    // Boolean.
    Value v;
    v.text = contents;
    if (type & LlTypeNumeric) {
        v.kind = Value::Kind::Number;
        // Contents that do not parse give 0, but the value is still marked as given, so display()
        // prints the original contents rather than 0.
        v.number = format::parseFloat(contents).value_or(0);
        v.given = true;
    } else if (type & LlTypeDate) {
        v.kind = Value::Kind::Date;
        v.number = format::parseFloat(contents).value_or(0);
        v.given = true;
    } else if (type & LlTypeBoolean) {
        v.kind = Value::Kind::Bool;
        // The number only drives truth and comparison; a given Boolean still prints its contents,
        // e.g. "si" rather than True.
        v.number = isTrueText(contents) ? 1 : 0;
        v.given = true;
    }
    return v;
}

} // namespace

// Given values print their defining contents unchanged, so a numeric field defined as "007" prints
// "007" and not the formatted 7; only computed numbers and Booleans go through the formatter or
// True/False.
QString Value::display() const
{
    switch (kind) {
    case Kind::Text: return text;
    case Kind::Number: return given ? text : format::floatToText(number);
    case Kind::Date:
        // A defined date with blank contents prints as empty text rather than the date of day 0,
        // which its parsed number 0 would otherwise give.
        if (given && text.trimmed().isEmpty())
            return {};
        return dateText(number);
    case Kind::Bool: return given ? text : (number != 0 ? QStringLiteral("True") : QStringLiteral("False"));
    }
    return {};
}

// Text is parsed on each call and unparsable text counts as 0; every other kind already carries
// its number (Bool 1 or 0, Date the day number).
double Value::toNumber() const
{
    if (kind == Kind::Text)
        return format::parseFloat(text).value_or(0);
    return number;
}

// Text uses the same yes-list as Boolean definitions; numbers, dates and Booleans hold when
// nonzero.
bool Value::truth() const
{
    if (kind == Kind::Text)
        return isTrueText(text);
    return number != 0;
}

// Lookup goes through key(name), so with case-insensitive matching "Name" and "NAME" share one
// slot. A missing name gets a new undefined entry at the end. Entries are never removed, so slot
// indices held by compiled expressions stay valid across clear() and define().
int Symbols::slot(const QString &name)
{
    const QString k = key(name);
    const auto it = m_index.constFind(k);
    if (it != m_index.constEnd())
        return it.value();
    // The entry keeps the spelling of the name's first use, which is the spelling defined() later
    // reports.
    m_entries.push_back(Entry{name, {}, 0, false, false, {}});
    const int s = int(m_entries.size() - 1);
    m_index.insert(k, s);
    return s;
}

void Symbols::define(const QString &name, const QString &contents, int type)
{
    // Going through slot() means that defining a name an expression already used fills the very
    // slot that expression holds.
    Entry &e = m_entries[std::size_t(slot(name))];
    e.contents = contents;
    e.type = type;
    e.defined = true;
    // Resetting converted makes value() convert the new contents on the next read instead of
    // returning the value cached from the old contents.
    e.converted = false;
}

// Entries are undefined rather than removed, so slots held by compiled expressions keep naming the
// same entries and pick up the next definitions.
void Symbols::clear()
{
    for (Entry &e : m_entries) {
        e.defined = false;
        e.converted = false;
        e.contents.clear();
    }
}

void Symbols::setCaseSensitive(bool on)
{
    if (on == m_caseSensitive)
        return;
    m_caseSensitive = on;
    // Keys depend on the case rule, so the whole index is rebuilt from the entry names.
    reindex();
}

// If two entries differ only in case and lookup turns case-insensitive, both give the same key and
// the earlier entry (lower slot) keeps it. The later entry stays in m_entries, but slot() no
// longer returns it.
void Symbols::reindex()
{
    m_index.clear();
    for (std::size_t i = 0; i < m_entries.size(); ++i) {
        const QString k = key(m_entries[i].name);
        if (!m_index.contains(k))
            m_index.insert(k, int(i));
    }
}

// Converts lazily and caches the result in the mutable members, so a field read many times is
// parsed once per definition. The slot must come from this table's slot(); it is not
// range-checked.
const Value *Symbols::value(int slot) const
{
    const Entry &e = m_entries[std::size_t(slot)];
    if (!e.defined)
        return nullptr;
    if (!e.converted) {
        e.value = convert(e.contents, e.type);
        e.converted = true;
    }
    return &e.value;
}

// Entries are listed in slot order, which is the order in which slot() first saw each name,
// whether from an expression or from define().
std::vector<Symbols::Defined> Symbols::defined() const
{
    std::vector<Defined> out;
    for (const Entry &e : m_entries)
        if (e.defined)
            out.push_back({e.name, e.type});
    return out;
}

// Builds the pattern one mask character at a time, and only the first '.' becomes the decimal
// point. The mask "-,--&.&&" gives "#,##0.00". A second '.' falls through to the default branch
// and is quoted like any other literal character; a double quote is wrapped in single quotes
// instead.
QString fstrFormat(const QString &mask)
{
    QString out;
    bool afterPoint = false;
    for (const QChar c : mask) {
        switch (c.unicode()) {
        case '&':
        case '#': out += QLatin1Char('0'); break;
        case '-': out += QLatin1Char('#'); break;
        case ',': out += QLatin1Char(','); break;
        case '.':
            if (!afterPoint) {
                out += QLatin1Char('.');
                afterPoint = true;
                break;
            }
            [[fallthrough]];
        default:
            // Any other character stands as it is: quoted, so that the number
            // format does not read it.
            if (c == QLatin1Char('"'))
                out += QStringLiteral("'\"'");
            else
                out += QLatin1Char('"') + c + QLatin1Char('"');
        }
    }
    return out;
}

// Recursive descent over the expression's text:
//   comparison := additive [("=" | "<>") additive]
//   additive   := unary {"+" unary}
//   unary      := "-" unary | primary
//   primary    := number | text | name | function "(" arguments ")" | "(" comparison ")"
class ExpressionParser
{
public:
    // Nodes are written straight into out, and every name read gets a slot in both tables, even
    // when the parse then fails.
    ExpressionParser(const QString &text, Symbols &fields, Symbols &variables, Expression &out)
        : m_text(text), m_fields(fields), m_variables(variables), m_out(out)
    {
    }

    // Reads the first token, parses one comparison and requires the text to end there, so "a=b=c"
    // or "1 2" fail with the unexpected-text error. Only the first error is kept, and its position
    // is reported 1-based.
    bool parse(QString *error)
    {
        next();
        const int root = comparison();
        if (root >= 0 && m_tok != Tok::End)
            fail(QStringLiteral("testo inatteso"));
        if (!m_error.isEmpty()) {
            if (error)
                *error = QStringLiteral("%1 alla posizione %2").arg(m_error).arg(m_errorAt + 1);
            return false;
        }
        m_out.m_root = root;
        return true;
    }

private:
    enum class Tok { End, Number, String, Name, LParen, RParen, Comma, Plus, Minus, Equal, NotEqual, Bad };

    // Names start with a letter or underscore and may then contain digits, '.' and '$', so "Page$"
    // and "Order.Total" each lex as one name.
    bool isNameStart(QChar c) const { return c.isLetter() || c == QLatin1Char('_'); }
    bool isNamePart(QChar c) const
    {
        return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('.') || c == QLatin1Char('$');
    }

    // Lexes one token from m_pos and saves its start in m_tokAt for error positions. A number is
    // digits with an optional '.' and fraction, so "12." reads as 12, ".5" is refused, and a minus
    // sign is always a token of its own.
    void next()
    {
        while (m_pos < m_text.size() && m_text[m_pos].isSpace())
            ++m_pos;
        m_tokAt = m_pos;
        if (m_pos >= m_text.size()) {
            m_tok = Tok::End;
            return;
        }
        const QChar c = m_text[m_pos];
        if (c.isDigit()) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                ++m_pos;
            if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('.')) {
                ++m_pos;
                while (m_pos < m_text.size() && m_text[m_pos].isDigit())
                    ++m_pos;
            }
            m_tok = Tok::Number;
            m_number = m_text.mid(start, m_pos - start).toDouble();
            return;
        }
        // Either quote opens a string that ends at the next quote of the same kind, with no
        // escapes, so 'say "hi"' keeps its double quotes.
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            const qsizetype end = m_text.indexOf(c, m_pos + 1);
            if (end < 0) {
                m_tok = Tok::Bad;
                // The error is set here; primary() sees Tok::Bad and returns -1 without adding a
                // second message.
                fail(QStringLiteral("testo non chiuso"));
                return;
            }
            m_tok = Tok::String;
            m_string = m_text.mid(m_pos + 1, end - m_pos - 1);
            m_pos = end + 1;
            return;
        }
        if (isNameStart(c)) {
            const qsizetype start = m_pos;
            while (m_pos < m_text.size() && isNamePart(m_text[m_pos]))
                ++m_pos;
            m_tok = Tok::Name;
            m_string = m_text.mid(start, m_pos - start);
            return;
        }
        ++m_pos;
        switch (c.unicode()) {
        case '(': m_tok = Tok::LParen; return;
        case ')': m_tok = Tok::RParen; return;
        case ',': m_tok = Tok::Comma; return;
        case '+': m_tok = Tok::Plus; return;
        case '-': m_tok = Tok::Minus; return;
        case '=': m_tok = Tok::Equal; return;
        case '<':
            // "<>" is read as one token; a lone '<', and any symbol not listed here, falls through
            // to the invalid-character error.
            if (m_pos < m_text.size() && m_text[m_pos] == QLatin1Char('>')) {
                ++m_pos;
                m_tok = Tok::NotEqual;
                return;
            }
            break;
        default: break;
        }
        m_tok = Tok::Bad;
        fail(QStringLiteral("carattere non valido '%1'").arg(c));
    }

    // Keeps only the first message and its position, so failures reported while the recursion
    // unwinds do not overwrite it. It returns -1 so that callers can return it as the failed node
    // index.
    int fail(const QString &why)
    {
        if (m_error.isEmpty()) {
            m_error = why;
            m_errorAt = m_tokAt;
        }
        return -1;
    }

    // Evaluation recurses along the tree: a text nested deeper than this
    // is refused rather than allowed to exhaust the stack.
    static constexpr int kMaxDepth = 200;

    // A node's depth is one more than its deepest operand, and m_depths holds it in step with
    // m_out.m_nodes. A left-deep sum of n terms has depth n, so 199 '+' signs pass and a 200th
    // fails.
    int add(Expression::Node node)
    {
        int depth = 1;
        for (int operand : {node.a, node.b, node.c})
            if (operand >= 0)
                depth = std::max(depth, m_depths[std::size_t(operand)] + 1);
        if (depth > kMaxDepth)
            return fail(QStringLiteral("espressione troppo annidata"));
        m_out.m_nodes.push_back(std::move(node));
        m_depths.push_back(depth);
        return int(m_out.m_nodes.size() - 1);
    }

    int binary(Expression::Node::Op op, int a, int b)
    {
        Expression::Node n;
        n.op = op;
        n.a = a;
        n.b = b;
        return add(n);
    }

    // There is at most one comparison per level, and its operands are additive: "a+b=c" compares
    // the sum with c. A bracketed comparison can still be the operand of another one.
    int comparison()
    {
        const int left = additive();
        if (left < 0)
            return -1;
        if (m_tok == Tok::Equal || m_tok == Tok::NotEqual) {
            const auto op = m_tok == Tok::Equal ? Expression::Node::Op::Equal : Expression::Node::Op::NotEqual;
            next();
            const int right = additive();
            if (right < 0)
                return -1;
            return binary(op, left, right);
        }
        return left;
    }

    // Left-associative: "a+b+c" becomes Add(Add(a,b),c). This matters because Add concatenates
    // whenever either side is not a Number.
    int additive()
    {
        int left = unary();
        while (left >= 0 && m_tok == Tok::Plus) {
            next();
            const int right = unary();
            if (right < 0)
                return -1;
            left = binary(Expression::Node::Op::Add, left, right);
        }
        return left;
    }

    // Each minus sign recurses once. m_nesting bounds this recursion because a Negate node is only
    // added after its operand returns, too late for add() to catch deep chains.
    int unary()
    {
        if (m_tok == Tok::Minus) {
            if (++m_nesting > kMaxDepth)
                return fail(QStringLiteral("espressione troppo annidata"));
            next();
            const int operand = unary();
            --m_nesting;
            if (operand < 0)
                return -1;
            // An operand of -1 marks it as unused; add() skips it when computing the depth.
            return binary(Expression::Node::Op::Negate, operand, -1);
        }
        return primary();
    }

    int constant(const Value &v)
    {
        Expression::Node n;
        n.op = Expression::Node::Op::Constant;
        n.constant = v;
        return add(n);
    }

    int primary()
    {
        switch (m_tok) {
        case Tok::Number: {
            const double n = m_number;
            next();
            return constant(Value::ofNumber(n));
        }
        case Tok::String: {
            const QString s = m_string;
            next();
            return constant(Value::ofText(s));
        }
        case Tok::LParen: {
            // Brackets add no node and so no node depth; m_nesting is what stops "((((1))))" from
            // recursing without limit.
            if (++m_nesting > kMaxDepth)
                return fail(QStringLiteral("espressione troppo annidata"));
            next();
            const int inner = comparison();
            --m_nesting;
            if (inner < 0)
                return -1;
            if (m_tok != Tok::RParen)
                return fail(QStringLiteral("manca ')'"));
            next();
            return inner;
        }
        case Tok::Name: {
            const QString name = m_string;
            next();
            // A name followed by "(" is always a call, even True or False.
            if (m_tok == Tok::LParen)
                return function(name);
            // Outside calls, True and False in any letter case become Boolean constants instead of
            // lookups, so a field with either name cannot be read.
            if (name.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
                return constant(Value::ofBool(true));
            if (name.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
                return constant(Value::ofBool(false));
            Expression::Node n;
            n.op = Expression::Node::Op::Name;
            // The name gets a slot in both tables, and evaluation decides which of the two
            // supplies the value.
            n.field = m_fields.slot(name);
            n.variable = m_variables.slot(name);
            return add(n);
        }
        case Tok::End: return fail(QStringLiteral("espressione incompleta"));
        // The lexer has already set the error for this token.
        case Tok::Bad: return -1;
        default: return fail(QStringLiteral("testo inatteso"));
        }
    }

    // Arguments are parsed before the name is checked, so an error inside them is reported first.
    // An unknown name or a wrong argument count is reported at the "(" position saved in at.
    int function(const QString &name)
    {
        const qsizetype at = m_tokAt;
        if (++m_nesting > kMaxDepth)
            return fail(QStringLiteral("espressione troppo annidata"));
        next(); // past "("
        std::vector<int> args;
        if (m_tok != Tok::RParen) {
            for (;;) {
                const int arg = comparison();
                if (arg < 0)
                    return -1;
                args.push_back(arg);
                if (m_tok == Tok::Comma) {
                    next();
                    continue;
                }
                break;
            }
        }
        if (m_tok != Tok::RParen)
            return fail(QStringLiteral("manca ')'"));
        next();
        --m_nesting;

        struct Known
        {
            const char *name;
            Expression::Node::Op op;
            std::size_t arguments;
        };
        // Names match in any letter case. The zero-argument functions need "()", since "Page"
        // alone is a name lookup.
        static const Known known[] = {
            {"Page", Expression::Node::Op::Page, 0},
            {"Page$", Expression::Node::Op::PageText, 0},
            {"TotalPages$", Expression::Node::Op::TotalPages, 0},
            {"Str$", Expression::Node::Op::Str, 3},
            {"Fstr$", Expression::Node::Op::Fstr, 3},
        };
        for (const Known &k : known) {
            if (name.compare(QLatin1String(k.name), Qt::CaseInsensitive) != 0)
                continue;
            if (args.size() != k.arguments) {
                m_tokAt = at;
                return fail(QStringLiteral("%1 vuole %2 argomenti").arg(name).arg(k.arguments));
            }
            Expression::Node n;
            n.op = k.op;
            // Zero-argument functions leave all three operands at -1.
            if (k.arguments == 3) {
                n.a = args[0];
                n.b = args[1];
                n.c = args[2];
            }
            // The expression records that it uses TotalPages$ so callers can ask usesTotalPages().
            if (k.op == Expression::Node::Op::TotalPages)
                m_out.m_usesTotalPages = true;
            // A constant mask is converted to a number format once, here, and kept in the node's
            // constant; any other mask is converted again on every evaluation.
            if (k.op == Expression::Node::Op::Fstr) {
                const Expression::Node &mask = m_out.m_nodes[std::size_t(args[1])];
                if (mask.op == Expression::Node::Op::Constant) {
                    n.constant = Value::ofText(fstrFormat(mask.constant.display()));
                    n.hasFormat = true;
                }
            }
            return add(n);
        }
        m_tokAt = at;
        return fail(QStringLiteral("funzione sconosciuta %1").arg(name));
    }

    // A reference to the caller's text, which must outlive the parser.
    const QString &m_text;
    std::vector<int> m_depths; // by node
    int m_nesting = 0;         // brackets and signs open while parsing
    Symbols &m_fields;
    Symbols &m_variables;
    Expression &m_out;
    qsizetype m_pos = 0;
    qsizetype m_tokAt = 0;
    Tok m_tok = Tok::End;
    double m_number = 0;
    QString m_string;
    QString m_error;
    qsizetype m_errorAt = 0;
};

// Empty or blank text returns the empty expression without creating any slots.
std::optional<Expression> Expression::compile(const QString &text, Symbols &fields, Symbols &variables, QString *error)
{
    Expression e;
    if (text.trimmed().isEmpty())
        return e;
    ExpressionParser parser(text, fields, variables, e);
    QString why;
    if (parser.parse(&why))
        return e;
    // A text that fails to parse but is wrapped in double quotes becomes the text between them.
    // For example, "He said "hi"" lexes as the string "He said " followed by the name hi, fails,
    // and yields the literal He said "hi".
    if (text.size() >= 2 && text.startsWith(QLatin1Char('"')) && text.endsWith(QLatin1Char('"')))
        return literal(text.mid(1, text.size() - 2));
    if (error)
        *error = why;
    return std::nullopt;
}

// A single constant node as the root, so evaluation returns the text unchanged.
Expression Expression::literal(const QString &text)
{
    Expression e;
    Node n;
    n.op = Node::Op::Constant;
    n.constant = Value::ofText(text);
    e.m_nodes.push_back(n);
    e.m_root = 0;
    return e;
}

// The empty expression evaluates to a default Value, which is empty Text.
Value Expression::evaluate(const EvalContext &context) const
{
    if (m_root < 0)
        return {};
    return eval(m_root, context);
}

// Recursion follows the operand indices, and its depth is bounded by kMaxDepth at compile time.
Value Expression::eval(int index, const EvalContext &context) const
{
    const Node &n = m_nodes[std::size_t(index)];
    switch (n.op) {
    case Node::Op::Constant: return n.constant;
    case Node::Op::Name:
        // A name defined as both a field and a variable reads as the field. A null table is
        // skipped.
        if (context.fields)
            if (const Value *v = context.fields->value(n.field))
                return *v;
        if (context.variables)
            if (const Value *v = context.variables->value(n.variable))
                return *v;
        return {}; // an undefined name is empty text
    case Node::Op::Add: {
        const Value a = eval(n.a, context);
        const Value b = eval(n.b, context);
        // Only two Numbers add arithmetically: 1+2 gives 3, while "a"+1 gives "a1" and True+1
        // gives "True1". Defined fields display their contents, so a numeric field "007" plus "x"
        // gives "007x".
        if (a.kind == Value::Kind::Number && b.kind == Value::Kind::Number)
            return Value::ofNumber(a.number + b.number);
        return Value::ofText(a.display() + b.display());
    }
    case Node::Op::Equal:
    case Node::Op::NotEqual: {
        const Value a = eval(n.a, context);
        const Value b = eval(n.b, context);
        bool equal;
        // Two non-Text values compare by number, so Bool true equals Number 1. If either side is
        // Text, both sides compare as their displayed text.
        if (a.kind != Value::Kind::Text && b.kind != Value::Kind::Text)
            equal = a.number == b.number;
        else
            equal = a.display() == b.display();
        return Value::ofBool(n.op == Node::Op::Equal ? equal : !equal);
    }
    // The operand goes through toNumber(), so text that does not parse negates to -0.
    case Node::Op::Negate: return Value::ofNumber(-eval(n.a, context).toNumber());
    case Node::Op::Page: return Value::ofNumber(context.page);
    // Page$ prints the page with QString::number rather than the float formatter used for Page.
    case Node::Op::PageText: return Value::ofText(QString::number(context.page));
    case Node::Op::TotalPages: return Value::ofText(context.totalPages);
    case Node::Op::Str: {
        const double number = eval(n.a, context).toNumber();
        // Width and decimals are clamped before the int cast, so a negative width becomes 0 and 20
        // decimals become 15; fractions are truncated toward zero.
        const int width = int(std::clamp(eval(n.b, context).toNumber(), 0.0, 255.0));
        const int decimals = int(std::clamp(eval(n.c, context).toNumber(), 0.0, 15.0));
        // With decimals 2 the pattern is "0.00"; with 0 it stays "0".
        QString pattern = QStringLiteral("0");
        if (decimals > 0)
            pattern += QLatin1Char('.') + QString(decimals, QLatin1Char('0'));
        QString s = format::formatFloat(pattern, number);
        // Pads with spaces on the left to right-align; a result already as wide as width or wider
        // is kept whole.
        if (s.size() < width)
            s.prepend(QString(width - s.size(), QLatin1Char(' ')));
        return Value::ofText(s);
    }
    case Node::Op::Fstr: {
        const double number = eval(n.a, context).toNumber();
        const QString fmt = n.hasFormat ? n.constant.text : fstrFormat(eval(n.b, context).display());
        return Value::ofText(format::formatFloat(fmt, number));
    }
    }
    return {};
}

} // namespace melvorn::ll
