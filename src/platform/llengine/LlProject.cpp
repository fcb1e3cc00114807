/*
 * Reads the text of a list project into a Project for printing. parseTree first turns the lines
 * into a tree of sections, brace-delimited blocks, key=value entries and comma-list items. Reader
 * then requires a Description section with FileVersion 3 or 6, reads the text quote characters and
 * the Layout, and walks the Layer and Object sections in file order, with separate readers for the
 * object layouts of the two versions. Fonts are pooled in the project and referred to by index,
 * and every expression is compiled against the caller's field and variable tables. Any problem
 * throws a Failure carrying the line, which readProject turns into a ReadError and no project.
 */
#include "platform/llengine/LlProject.h"

#include "platform/Win1252.h"

#include <QStringList>

#include <array>

namespace melvorn::ll {
namespace {

// The text taken apart into sections, "[Name] { ... }" blocks, "key=value"
// entries and the comma lists of version 3 (lines that start with ",").
struct Node
{
    // Entries keep their 1-based source line for error messages. The key is trimmed, while the
    // value keeps any spaces right after the '='.
    struct Entry
    {
        QString key;
        QString value;
        int line = 0;
    };
    // An item is a whole trimmed line starting with ",", which the readers later split with
    // splitCommaList.
    struct Item
    {
        QString text;
        int line = 0;
    };

    QString name;
    int line = 0;
    std::vector<Entry> entries;
    std::vector<Item> items;
    std::vector<Node> children;

    // Keys match in any letter case and the first match wins, so a repeated key keeps its first
    // value; child() follows the same rule.
    const Entry *entry(const char *key) const
    {
        for (const Entry &e : entries)
            if (e.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
                return &e;
        return nullptr;
    }
    const Node *child(const char *childName) const
    {
        for (const Node &c : children)
            if (c.name.compare(QLatin1String(childName), Qt::CaseInsensitive) == 0)
                return &c;
        return nullptr;
    }
    // Returned in file order, for repeated blocks such as Line and Column.
    std::vector<const Node *> childrenNamed(const char *childName) const
    {
        std::vector<const Node *> out;
        for (const Node &c : children)
            if (c.name.compare(QLatin1String(childName), Qt::CaseInsensitive) == 0)
                out.push_back(&c);
        return out;
    }
};

struct Failure
{
    ReadError error;
};

// Throws instead of returning, so readers can call it in the middle of an expression and need no
// error paths; only readProject catches it.
[[noreturn]] void fail(int line, const QString &message) { throw Failure{ReadError{line, message}}; }

bool isHeader(const QString &t) { return t.size() >= 2 && t.front() == QLatin1Char('[') && t.back() == QLatin1Char(']'); }

// A header whose next nonblank line is a lone "{" opens a block inside the innermost open block,
// or else inside the last section. A header without "{" starts a top-level section and is only
// allowed outside blocks. Any other line belongs to the innermost open block, or else to the last
// section.
std::vector<Node> parseTree(const QString &text)
{
    const QStringList lines = text.split(QLatin1Char('\n'));
    std::vector<Node> sections;
    // These point into their parents' children vectors. They stay valid because children are added
    // only to the innermost open block, so no vector holding an open block grows while that block
    // is open, and sections are appended only when no block is open.
    std::vector<Node *> open; // the blocks open now, innermost last
    auto container = [&](int line) -> Node & {
        if (!open.empty())
            return *open.back();
        if (sections.empty())
            fail(line, QStringLiteral("riga fuori da ogni sezione"));
        return sections.back();
    };
    // Returns the index of the next nonblank line, or lines.size() when none is left.
    auto nextLine = [&](qsizetype from) {
        for (qsizetype j = from; j < lines.size(); ++j)
            if (!lines[j].trimmed().isEmpty())
                return j;
        return lines.size();
    };
    for (qsizetype i = 0; i < lines.size(); ++i) {
        const QString t = lines[i].trimmed();
        const int line = int(i + 1);
        if (t.isEmpty())
            continue;
        if (isHeader(t)) {
            const QString name = t.mid(1, t.size() - 2).trimmed();
            const qsizetype j = nextLine(i + 1);
            if (j < lines.size() && lines[j].trimmed() == QLatin1String("{")) {
                Node &parent = container(line);
                parent.children.push_back(Node{name, line, {}, {}, {}});
                open.push_back(&parent.children.back());
                // Skips to the "{" line so it is not read again as a brace without a name.
                i = j;
                continue;
            }
            if (!open.empty())
                fail(line, QStringLiteral("sezione %1 dentro un blocco senza \"{\"").arg(t));
            sections.push_back(Node{name, line, {}, {}, {}});
            continue;
        }
        if (t == QLatin1String("{"))
            fail(line, QStringLiteral("\"{\" senza il nome del blocco"));
        if (t == QLatin1String("}")) {
            if (open.empty())
                fail(line, QStringLiteral("\"}\" senza blocco aperto"));
            open.pop_back();
            continue;
        }
        if (t.front() == QLatin1Char(',')) {
            container(line).items.push_back(Node::Item{t, line});
            continue;
        }
        // eq <= 0 rejects both a line with no '=' and one with an empty key such as "=x".
        const qsizetype eq = t.indexOf(QLatin1Char('='));
        if (eq <= 0)
            fail(line, QStringLiteral("riga non valida: %1").arg(t.left(60)));
        container(line).entries.push_back(Node::Entry{t.left(eq).trimmed(), t.mid(eq + 1), line});
    }
    // The error names the innermost unclosed block and points at its header line.
    if (!open.empty())
        fail(open.back()->line, QStringLiteral("blocco [%1] non chiuso").arg(open.back()->name));
    return sections;
}

// Splits "(a,b,c)" or "{...}" contents at the commas outside brackets and quotes.
QStringList splitTopLevel(const QString &s, QChar quote = QChar(), int maxParts = -1)
{
    // A double quote always toggles unless it is inside the file's own quote, which toggles only
    // outside double quotes; inside either kind, brackets and commas are ordinary characters. With
    // maxParts the last part keeps the rest: "a,b,c" with maxParts 2 gives "a" and "b,c".
    QStringList parts;
    int depth = 0;
    bool inDouble = false, inQuote = false;
    qsizetype start = 0;
    for (qsizetype i = 0; i < s.size(); ++i) {
        const QChar c = s[i];
        if (c == QLatin1Char('"') && !inQuote)
            inDouble = !inDouble;
        else if (!quote.isNull() && c == quote && !inDouble)
            inQuote = !inQuote;
        else if (inDouble || inQuote)
            continue;
        else if (c == QLatin1Char('(') || c == QLatin1Char('{'))
            ++depth;
        else if (c == QLatin1Char(')') || c == QLatin1Char('}'))
            --depth;
        else if (c == QLatin1Char(',') && depth == 0) {
            // Stops splitting once maxParts-1 parts exist, leaving the tail, commas included, to
            // the final part.
            if (maxParts > 0 && parts.size() == maxParts - 1)
                break;
            parts << s.mid(start, i - start);
            start = i + 1;
        }
    }
    parts << s.mid(start);
    return parts;
}

// Only "TRUE" in any letter case or "1" count as true; "yes", "-1" and empty text are false.
bool toBool(const QString &v) { return v.trimmed().compare(QLatin1String("TRUE"), Qt::CaseInsensitive) == 0 || v.trimmed() == QLatin1String("1"); }

// The value is trimmed, and text such as "12.5" or "" fails with the name passed in what.
int toInt(const QString &v, int line, const char *what)
{
    bool ok = false;
    const int n = v.trimmed().toInt(&ok);
    if (!ok)
        fail(line, QStringLiteral("valore non valido per %1: %2").arg(QLatin1String(what), v.trimmed()));
    return n;
}

// Lengths in the file are thousandths of a millimetre: "21000" gives 21.0.
double mm(const QString &v, int line, const char *what) { return toInt(v, line, what) / 1000.0; }

// "(r,g,b)" or "RGB(r,g,b)".
QRgb toColor(const QString &v, int line)
{
    // The "RGB" prefix is dropped in any letter case; exactly three integers must follow, in
    // parentheses.
    QString s = v.trimmed();
    if (s.startsWith(QLatin1String("RGB"), Qt::CaseInsensitive))
        s = s.mid(3).trimmed();
    if (!s.startsWith(QLatin1Char('(')) || !s.endsWith(QLatin1Char(')')))
        fail(line, QStringLiteral("colore non valido: %1").arg(v.trimmed()));
    const QStringList p = s.mid(1, s.size() - 2).split(QLatin1Char(','));
    if (p.size() != 3)
        fail(line, QStringLiteral("colore non valido: %1").arg(v.trimmed()));
    return qRgb(toInt(p[0], line, "il colore"), toInt(p[1], line, "il colore"), toInt(p[2], line, "il colore"));
}

// "{(r,g,b),size,height,0,0,0,weight,italic,underline,strikeout,0,0,0,0,0,face}":
// the face is the rest up to the closing brace.
stampa::FontSpec toFont(const QString &v, int line, QRgb *color)
{
    const QString s = v.trimmed();
    if (!s.startsWith(QLatin1Char('{')) || !s.endsWith(QLatin1Char('}')))
        fail(line, QStringLiteral("carattere non valido: %1").arg(s));
    // Splitting stops at 16 parts so that part 15, the face, keeps any commas of its own. The
    // color in part 0 stays whole because its commas are inside brackets.
    const QStringList p = splitTopLevel(s.mid(1, s.size() - 2), QChar(), 16);
    if (p.size() < 16)
        fail(line, QStringLiteral("carattere non valido: %1").arg(s));
    stampa::FontSpec f;
    *color = toColor(p[0], line);
    f.points = toInt(p[1], line, "la dimensione del carattere");
    // A weight of 700 or more counts as bold; the next three fields are flags that count when
    // nonzero.
    f.bold = toInt(p[6], line, "il peso del carattere") >= 700;
    f.italic = toInt(p[7], line, "il corsivo") != 0;
    f.underline = toInt(p[8], line, "la sottolineatura") != 0;
    f.strikeout = toInt(p[9], line, "il barrato") != 0;
    f.family = p[15].trimmed();
    // A size of zero or less, or an empty face, makes the whole font invalid.
    if (f.points <= 0 || f.family.isEmpty())
        fail(line, QStringLiteral("carattere non valido: %1").arg(s));
    return f;
}

// "(a,b,c,d)" in thousandths of a millimetre, as millimetres.
std::array<double, 4> fourLengths(const QString &v, int line, const char *what)
{
    const QString s = v.trimmed();
    const QStringList p = s.mid(1, s.size() - 2).split(QLatin1Char(','));
    if (!s.startsWith(QLatin1Char('(')) || !s.endsWith(QLatin1Char(')')) || p.size() != 4)
        fail(line, QStringLiteral("valore non valido per %1: %2").arg(QLatin1String(what), s));
    // Each of the four parts is read with mm(), so "(1000,0,1000,0)" gives 1, 0, 1, 0 millimetres.
    return {mm(p[0], line, what), mm(p[1], line, what), mm(p[2], line, what), mm(p[3], line, what)};
}

// "(left,top,right,bottom)".
QRectF toRect(const QString &v, int line)
{
    const auto r = fourLengths(v, line, "Rect");
    // normalized() lets the corners come in either order: (30000,10000,10000,20000) spans 10 to 30
    // mm across and 10 to 20 mm down.
    return QRectF(QPointF(r[0], r[1]), QPointF(r[2], r[3])).normalized();
}

// "key=value" pieces of a comma list; Text is the last key: what follows it
// is its value, commas included.
std::vector<Node::Entry> splitCommaList(const QString &item, int line, QChar quote)
{
    // "Text=" is only recognised at the start of a piece. ",Width=20000,Text=a,b" gives Width
    // "20000" and Text "a,b". Every other piece is split off with splitTopLevel, so commas inside
    // brackets or quotes stay in its value.
    std::vector<Node::Entry> out;
    QString rest = item.mid(1); // past the leading comma
    while (!rest.isEmpty()) {
        if (rest.startsWith(QLatin1String("Text="), Qt::CaseInsensitive)) {
            out.push_back(Node::Entry{QStringLiteral("Text"), rest.mid(5), line});
            break;
        }
        const QStringList first = splitTopLevel(rest, quote, 2);
        const QString piece = first.front();
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        if (eq <= 0)
            fail(line, QStringLiteral("elemento non valido: %1").arg(piece.left(60)));
        out.push_back(Node::Entry{piece.left(eq).trimmed(), piece.mid(eq + 1), line});
        rest = first.size() > 1 ? first[1] : QString();
    }
    return out;
}

const Node::Entry *find(const std::vector<Node::Entry> &entries, const char *key)
{
    for (const Node::Entry &e : entries)
        if (e.key.compare(QLatin1String(key), Qt::CaseInsensitive) == 0)
            return &e;
    return nullptr;
}

// Holds the project being built, together with the quote characters and the default font use that
// every section reader needs. One Reader is made for each read.
class Reader
{
public:
    Reader(Symbols &fields, Symbols &variables) : m_fields(fields), m_variables(variables) {}

    // The order of steps matters. The version and the quote characters must be known before any
    // object is read, because rect() and readObject choose their version from them and textValue
    // strips the quotes. readLayout must run before the objects so m_defaultFont is set. Only the
    // first Description and Layout sections count.
    Project read(const QString &text)
    {
        const std::vector<Node> sections = parseTree(text);
        const Node *description = nullptr;
        const Node *layout = nullptr;
        for (const Node &s : sections) {
            if (!description && s.name.compare(QLatin1String("Description"), Qt::CaseInsensitive) == 0)
                description = &s;
            if (!layout && s.name.compare(QLatin1String("Layout"), Qt::CaseInsensitive) == 0)
                layout = &s;
        }
        if (!description)
            fail(0, QStringLiteral("manca la sezione [Description]"));
        const Node::Entry *version = description->entry("FileVersion");
        if (!version)
            fail(description->line, QStringLiteral("manca FileVersion"));
        m_project.fileVersion = toInt(version->value, version->line, "FileVersion");
        if (m_project.fileVersion != 3 && m_project.fileVersion != 6)
            fail(version->line, QStringLiteral("versione del file %1 non gestita").arg(m_project.fileVersion));
        m_quoteStart = quoteChar(description->entry("TextQuote.Start"));
        m_quoteEnd = quoteChar(description->entry("TextQuote.End"));

        readLayout(layout);
        for (const Node &s : sections) {
            if (s.name.compare(QLatin1String("Layer"), Qt::CaseInsensitive) == 0)
                readLayer(s);
            else if (s.name.compare(QLatin1String("Object"), Qt::CaseInsensitive) == 0)
                readObject(s);
        }
        return std::move(m_project);
    }

private:
    bool v6() const { return m_project.fileVersion == 6; }

    // The code is one byte decoded as Windows-1252. A missing entry gives a null QChar, which
    // turns quote stripping off.
    QChar quoteChar(const Node::Entry *e) const
    {
        if (!e)
            return QChar();
        const int code = toInt(e->value, e->line, "TextQuote");
        if (code <= 0 || code > 255)
            fail(e->line, QStringLiteral("carattere di citazione non valido: %1").arg(code));
        const char byte = char(code);
        return win1252::decode(&byte, 1).front();
    }

    // Searches linearly with operator==, so equal specs share one index in the pool.
    int addFont(const stampa::FontSpec &f)
    {
        for (std::size_t i = 0; i < m_project.fonts.size(); ++i)
            if (m_project.fonts[i] == f)
                return int(i);
        m_project.fonts.push_back(f);
        return int(m_project.fonts.size() - 1);
    }

    FontUse fontUse(const Node::Entry &e)
    {
        FontUse u;
        const stampa::FontSpec f = toFont(e.value, e.line, &u.color);
        u.font = addFont(f);
        return u;
    }

    // The 12-point default spec is added first, so it takes index 0 of the still-empty pool. With
    // no Layout section the page size is left as Project sets it; otherwise missing sizes default
    // to 210 × 297 mm. DefFont replaces only the default font use, and the 12-point spec stays in
    // the pool.
    void readLayout(const Node *layout)
    {
        double w = 210, h = 297;
        stampa::FontSpec def;
        def.points = 12;
        m_defaultFont.font = addFont(def);
        if (!layout)
            return;
        if (const Node::Entry *e = layout->entry("xSize"))
            w = mm(e->value, e->line, "xSize");
        if (const Node::Entry *e = layout->entry("ySize"))
            h = mm(e->value, e->line, "ySize");
        if (w <= 0 || h <= 0)
            fail(layout->line, QStringLiteral("dimensioni della pagina non valide"));
        m_project.pageMm = QSizeF(w, h);
        if (const Node::Entry *e = layout->entry("DefFont"))
            m_defaultFont = fontUse(*e);
    }

    // Turns a compile failure into a read failure carrying the line, the parser's reason and the
    // first 80 characters of the text.
    Expression expression(const QString &text, int line)
    {
        QString why;
        std::optional<Expression> e = Expression::compile(text, m_fields, m_variables, &why);
        if (!e)
            fail(line, QStringLiteral("espressione non valida (%1): %2").arg(why, text.left(80)));
        return std::move(*e);
    }

    // A text value: between the file's text quotes when it has them.
    Expression textValue(const Node::Entry &e, bool isExpression = true)
    {
        // Quotes are stripped only when the start quote is defined and both quotes stand at the
        // two ends. With isExpression false the text is kept as a literal.
        QString t = e.value;
        if (!m_quoteStart.isNull() && t.size() >= 2 && t.front() == m_quoteStart && t.back() == m_quoteEnd)
            t = t.mid(1, t.size() - 2);
        if (!isExpression)
            return Expression::literal(t);
        return expression(t, e.line);
    }

    // LayerID defaults to 0, and a later section with the same id replaces the earlier condition.
    // Without a Condition the layer gets the empty expression, which always holds.
    void readLayer(const Node &s)
    {
        int id = 0;
        if (const Node::Entry *e = s.entry("LayerID"))
            id = toInt(e->value, e->line, "LayerID");
        const Node::Entry *c = s.entry("Condition");
        m_project.layers[id] = c ? expression(c->value, c->line) : Expression();
    }

    // Only ObjectID 6, read as the list, and ObjectID 1, read as a text, are kept; sections with
    // any other id are skipped without error.
    void readObject(const Node &s)
    {
        const Node::Entry *id = s.entry("ObjectID");
        if (!id)
            fail(s.line, QStringLiteral("oggetto senza ObjectID"));
        const int objectId = toInt(id->value, id->line, "ObjectID");
        if (objectId == 6) {
            if (!m_project.list) // one list per project: a second one is not printed
                m_project.list = v6() ? readTable6(s) : readList3(s);
        } else if (objectId == 1) {
            m_project.texts.push_back(v6() ? readText6(s) : readText3(s));
        }
    }

    // Common keys of an object: position, condition, layer.
    QRectF rect(const Node &s)
    {
        // Version 3 gives two corners in Rect. Version 6 gives flat keys with '/' in their names
        // and gives left, top, width and height instead.
        if (!v6()) {
            const Node::Entry *r = s.entry("Rect");
            if (!r)
                fail(s.line, QStringLiteral("oggetto senza Rect"));
            return toRect(r->value, r->line);
        }
        double v[4] = {0, 0, 0, 0};
        const char *keys[4] = {"Position/Left", "Position/Top", "Position/Width", "Position/Height"};
        for (int i = 0; i < 4; ++i) {
            const Node::Entry *e = s.entry(keys[i]);
            if (!e)
                fail(s.line, QStringLiteral("oggetto senza %1").arg(QLatin1String(keys[i])));
            v[i] = mm(e->value, e->line, keys[i]);
        }
        return QRectF(v[0], v[1], v[2], v[3]);
    }

    // ---- version 3 ----

    ListSpec readList3(const Node &s)
    {
        ListSpec list;
        list.rect = rect(s);
        FontUse font = m_defaultFont;
        if (const Node::Entry *f = s.entry("Font"))
            font = fontUse(*f);
        // Lines follow the block order. Blocks named ColumnsX are left out even though their name
        // starts with Columns.
        for (const Node &block : s.children) {
            const QString &n = block.name;
            if (n.compare(QLatin1String("HeaderColumns"), Qt::CaseInsensitive) == 0)
                list.header.push_back(readLine3(block, font));
            else if (n.startsWith(QLatin1String("Columns"), Qt::CaseInsensitive) &&
                     n.compare(QLatin1String("ColumnsX"), Qt::CaseInsensitive) != 0)
                list.data.push_back(readLine3(block, font));
        }
        return list;
    }

    // The font is taken by value, so an LFont changes only the cells of this line.
    LineSpec readLine3(const Node &block, FontUse font)
    {
        LineSpec line;
        // An LFont whose value does not start with '{' leaves the list font in place.
        if (const Node::Entry *lf = block.entry("LFont"); lf && lf->value.trimmed().startsWith(QLatin1Char('{')))
            font = fontUse(*lf);
        if (const Node::Entry *c = block.entry("LCondition"))
            line.condition = expression(c->value, c->line);
        bool *frames[4] = {&line.frameLeft, &line.frameTop, &line.frameRight, &line.frameBottom};
        for (int i = 0; i < 4; ++i) {
            // Frame0 to Frame3 set the left, top, right and bottom frames.
            const QByteArray key = "Frame" + QByteArray::number(i);
            if (const Node::Entry *f = block.entry(key.constData())) {
                // A comma is prepended when missing because splitCommaList skips the first
                // character.
                const auto parts = splitCommaList(f->value.trimmed().startsWith(QLatin1Char(','))
                                                      ? f->value.trimmed()
                                                      : QLatin1Char(',') + f->value.trimmed(),
                                                  f->line, QChar());
                const Node::Entry *show = find(parts, "Show");
                *frames[i] = show && toBool(show->value);
            }
        }
        // Each comma item is one cell, taken left to right.
        for (const Node::Item &item : block.items) {
            const auto parts = splitCommaList(item.text, item.line, m_quoteStart);
            CellSpec cell;
            cell.font = font;
            const Node::Entry *width = find(parts, "Width");
            if (!width)
                fail(item.line, QStringLiteral("colonna senza Width"));
            cell.width = mm(width->value, item.line, "Width");
            if (const Node::Entry *e = find(parts, "Align"))
                cell.align = toInt(e->value, item.line, "Align");
            // Only Fit=1 turns on wrapping; any other number leaves it off.
            if (const Node::Entry *e = find(parts, "Fit"))
                cell.wrap = toInt(e->value, item.line, "Fit") == 1;
            if (const Node::Entry *e = find(parts, "Separator"))
                cell.lineRight = toBool(e->value);
            if (const Node::Entry *e = find(parts, "Font"))
                cell.font = fontUse(*e);
            if (const Node::Entry *e = find(parts, "Space")) {
                const auto space = fourLengths(e->value, item.line, "Space");
                cell.padLeft = space[0];
                cell.padTop = space[1];
                cell.padRight = space[2];
                cell.padBottom = space[3];
            }
            const Node::Entry *expr = find(parts, "Expression");
            const Node::Entry *text = find(parts, "Text");
            // With Expression missing or true the text is compiled; with Expression false it stays
            // literal text.
            if (text)
                cell.text = textValue(*text, !expr || toBool(expr->value));
            line.cells.push_back(std::move(cell));
        }
        return line;
    }

    TextSpec readText3(const Node &s)
    {
        TextSpec t;
        t.rect = rect(s);
        readCommon(s, t);
        if (const Node *lines = s.child("Lines")) {
            for (const Node::Item &item : lines->items) {
                const auto parts = splitCommaList(item.text, item.line, m_quoteStart);
                ParagraphSpec p;
                // Paragraph fonts start from the project default font, not from any font of the
                // object.
                p.font = m_defaultFont;
                if (const Node::Entry *e = find(parts, "Font"))
                    p.font = fontUse(*e);
                if (const Node::Entry *e = find(parts, "Align"))
                    p.align = toInt(e->value, item.line, "Align");
                const Node::Entry *expr = find(parts, "Expression");
                if (const Node::Entry *e = find(parts, "Text"))
                    p.text = textValue(*e, !expr || toBool(expr->value));
                t.paragraphs.push_back(std::move(p));
            }
        }
        return t;
    }

    // Shared by both versions: a missing Condition keeps the TextSpec's own condition, and a
    // missing LayerID keeps its layer.
    void readCommon(const Node &s, TextSpec &t)
    {
        if (const Node::Entry *c = s.entry("Condition"))
            t.condition = expression(c->value, c->line);
        if (const Node::Entry *l = s.entry("LayerID"))
            t.layer = toInt(l->value, l->line, "LayerID");
    }

    // ---- version 6 ----

    struct Frame6
    {
        // Spacing defaults, in millimetres, for left, top, right and bottom; they apply when
        // neither DefaultFrame nor a column frame overrides a side.
        double spacing[4] = {1, 0.5, 1, 0.5};
        bool line[4] = {false, false, false, false};
    };

    // Starts from base and overrides only the sides and keys present, so a column frame inherits
    // whatever the table's DefaultFrame set.
    Frame6 readFrame6(const Node *frame, const Frame6 &base)
    {
        Frame6 f = base;
        if (!frame)
            return f;
        const char *sides[4] = {"Left", "Top", "Right", "Bottom"};
        for (int i = 0; i < 4; ++i) {
            const Node *side = frame->child(sides[i]);
            if (!side)
                continue;
            if (const Node::Entry *e = side->entry("Spacing"))
                f.spacing[i] = mm(e->value, e->line, "Spacing");
            if (const Node::Entry *e = side->entry("Line"))
                f.line[i] = toBool(e->value);
        }
        return f;
    }

    // With no Font block, or Default=true, the base font use is returned unchanged. Otherwise the
    // base spec is copied, the keys present override it, and the result is pooled by addFont,
    // which reuses an equal spec.
    FontUse readFont6(const Node *font, const FontUse &base)
    {
        if (!font)
            return base;
        if (const Node::Entry *d = font->entry("Default"); d && toBool(d->value))
            return base;
        stampa::FontSpec f = m_project.fonts[std::size_t(base.font)];
        FontUse u = base;
        if (const Node::Entry *e = font->entry("FaceName")) {
            QString face = e->value.trimmed();
            // Surrounding double quotes are dropped, and an empty face keeps the base family.
            if (face.size() >= 2 && face.startsWith(QLatin1Char('"')) && face.endsWith(QLatin1Char('"')))
                face = face.mid(1, face.size() - 2);
            if (!face.isEmpty())
                f.family = face;
        }
        if (const Node::Entry *e = font->entry("Size")) {
            f.points = toInt(e->value, e->line, "Size");
            if (f.points <= 0)
                fail(e->line, QStringLiteral("dimensione del carattere non valida"));
        }
        if (const Node::Entry *e = font->entry("Bold"))
            f.bold = toBool(e->value);
        if (const Node::Entry *e = font->entry("Italic"))
            f.italic = toBool(e->value);
        if (const Node::Entry *e = font->entry("Underline"))
            f.underline = toBool(e->value);
        if (const Node::Entry *e = font->entry("Strikeout"))
            f.strikeout = toBool(e->value);
        if (const Node::Entry *e = font->entry("Color"))
            u.color = toColor(e->value, e->line);
        u.font = addFont(f);
        return u;
    }

    // Only the first Table under @Tables/Tables is read. A missing Header or Body leaves that part
    // empty.
    ListSpec readTable6(const Node &s)
    {
        ListSpec list;
        list.rect = rect(s);
        FontUse font = m_defaultFont;
        if (const Node::Entry *f = s.entry("DefaultFont"))
            font = fontUse(*f);
        const Node *table = nullptr;
        if (const Node *at = s.child("@Tables"))
            if (const Node *tables = at->child("Tables"))
                table = tables->child("Table");
        if (!table)
            fail(s.line, QStringLiteral("tabella senza [Table]"));
        // This frame is the base for every column of the header and the body.
        const Frame6 frame = readFrame6(table->child("DefaultFrame"), Frame6());
        if (const Node *header = table->child("Header"))
            readLines6(*header, font, frame, list.header);
        if (const Node *body = table->child("Body"))
            readLines6(*body, font, frame, list.data);
        return list;
    }

    void readLines6(const Node &part, const FontUse &font, const Frame6 &frame, std::vector<LineSpec> &out)
    {
        const Node *lines = part.child("Lines");
        if (!lines)
            return;
        // Each Line block becomes one LineSpec, and a line with no Columns block is still added,
        // with no cells.
        for (const Node *l : lines->childrenNamed("Line")) {
            LineSpec line;
            if (const Node *options = l->child("Options"))
                if (const Node::Entry *c = options->entry("LCondition"))
                    line.condition = expression(c->value, c->line);
            if (const Node *columns = l->child("Columns")) {
                for (const Node *c : columns->childrenNamed("Column"))
                    line.cells.push_back(readColumn6(*c, font, frame));
            }
            out.push_back(std::move(line));
        }
    }

    CellSpec readColumn6(const Node &c, const FontUse &font, const Frame6 &defaultFrame)
    {
        CellSpec cell;
        const Node::Entry *width = c.entry("Width");
        if (!width)
            fail(c.line, QStringLiteral("colonna senza Width"));
        cell.width = mm(width->value, width->line, "Width");
        if (const Node::Entry *e = c.entry("Align"))
            cell.align = toInt(e->value, e->line, "Align");
        if (const Node::Entry *e = c.entry("LineWrap"))
            cell.wrap = toBool(e->value);
        if (const Node::Entry *e = c.entry("bFill"))
            cell.fill = toBool(e->value);
        if (const Node::Entry *e = c.entry("BkColor"))
            cell.fillColor = toColor(e->value, e->line);
        cell.font = readFont6(c.child("Font"), font);
        // FgColor applies only when the Font block sets no Color, so Font/Color wins. FgColor also
        // replaces the color of the inherited default font use.
        if (!c.child("Font") || !c.child("Font")->entry("Color"))
            if (const Node::Entry *e = c.entry("FgColor"))
                cell.font.color = toColor(e->value, e->line);
        const Frame6 f = readFrame6(c.child("Frame"), defaultFrame);
        cell.padLeft = f.spacing[0];
        cell.padTop = f.spacing[1];
        cell.padRight = f.spacing[2];
        cell.padBottom = f.spacing[3];
        cell.lineLeft = f.line[0];
        cell.lineTop = f.line[1];
        cell.lineRight = f.line[2];
        cell.lineBottom = f.line[3];
        // Version 6 texts are always compiled as expressions; there is no per-text flag as in
        // version 3.
        if (const Node::Entry *e = c.entry("Text"))
            cell.text = textValue(*e);
        return cell;
    }

    TextSpec readText6(const Node &s)
    {
        TextSpec t;
        t.rect = rect(s);
        readCommon(s, t);
        if (const Node::Entry *e = s.entry("bFill"))
            t.fill = toBool(e->value);
        if (const Node::Entry *e = s.entry("BkColor"))
            t.fillColor = toColor(e->value, e->line);
        bool *frames[4] = {&t.frameLeft, &t.frameTop, &t.frameRight, &t.frameBottom};
        // Frames of version-6 text objects are flat keys, and only their Line flags are read, not
        // their Spacing.
        const char *keys[4] = {"Frame/Left/Line", "Frame/Top/Line", "Frame/Right/Line", "Frame/Bottom/Line"};
        for (int i = 0; i < 4; ++i)
            if (const Node::Entry *e = s.entry(keys[i]))
                *frames[i] = toBool(e->value);
        const Node *lines = nullptr;
        if (const Node *at = s.child("@Lines"))
            lines = at->child("Lines");
        if (!lines)
            return t;
        for (const Node *l : lines->childrenNamed("Line")) {
            ParagraphSpec p;
            // Each paragraph starts from the project default font, not from the object, and a Font
            // block adjusts it.
            p.font = readFont6(l->child("Font"), m_defaultFont);
            if (const Node::Entry *e = l->entry("Align"))
                p.align = toInt(e->value, e->line, "Align");
            if (const Node::Entry *e = l->entry("LineWrap"))
                p.wrap = toBool(e->value);
            if (const Node::Entry *e = l->entry("Text"))
                p.text = textValue(*e);
            t.paragraphs.push_back(std::move(p));
        }
        return t;
    }

    Symbols &m_fields;
    Symbols &m_variables;
    Project m_project;
    QChar m_quoteStart, m_quoteEnd;
    FontUse m_defaultFont;
};

} // namespace

// A line of 0 or less prints the message alone; otherwise the line number comes first.
QString ReadError::text() const
{
    if (line <= 0)
        return message;
    return QStringLiteral("riga %1: %2").arg(line).arg(message);
}

// Only Failure is caught. Slots that expressions created in the tables before a failure remain
// there afterwards.
std::optional<Project> readProject(const QString &text, Symbols &fields, Symbols &variables, ReadError *error)
{
    try {
        Reader reader(fields, variables);
        return reader.read(text);
    } catch (const Failure &f) {
        if (error)
            *error = f.error;
        return std::nullopt;
    }
}

} // namespace melvorn::ll
