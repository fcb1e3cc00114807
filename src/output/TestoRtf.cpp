#include "output/TestoRtf.h"

#include "platform/Win1252.h"

#include <array>
#include <vector>

namespace melvorn::output {
namespace {

// Destinations whose text is no part of the document's body.
bool DestinazioneSaltata(QStringView parola)
{
    // A name here marks a skipped group only when it is the first control of that group; the list
    // is searched linearly.
    static const std::array<QStringView, 27> saltate = {
        u"fonttbl",   u"colortbl",   u"stylesheet", u"info",        u"pict",       u"object",   u"fldinst",
        u"header",    u"headerl",    u"headerr",    u"headerf",     u"footer",     u"footerl",  u"footerr",
        u"footerf",   u"listtable",  u"listoverridetable", u"rsidtbl", u"generator", u"xmlnstbl", u"themedata",
        u"colorschememapping", u"latentstyles", u"datastore", u"filetbl", u"revtbl", u"footnote",
    };
    for (QStringView s : saltate)
        if (parola == s)
            return true;
    return false;
}

// ASCII letters only, the characters a control word is made of.
bool Lettera(QChar c) { return (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z'); }

// Returns -1 for anything but a hex digit, so the caller can leave a malformed "\'" without
// consuming it.
int Esadecimale(QChar c)
{
    if (c >= u'0' && c <= u'9')
        return c.unicode() - u'0';
    if (c >= u'a' && c <= u'f')
        return c.unicode() - u'a' + 10;
    if (c >= u'A' && c <= u'F')
        return c.unicode() - u'A' + 10;
    return -1;
}

struct Gruppo
{
    bool salta = false;
    int uc = 1; // fallback characters after a \uN
};

class Lettore
{
public:
    explicit Lettore(const QString &t) : m_t(t) {}

    QString leggi()
    {
        // The base group. "}" never pops it because of the size check, so an unbalanced "}" cannot
        // empty the stack.
        m_gruppi.push_back({});
        while (m_i < m_t.size()) {
            const QChar c = m_t[m_i];
            if (c == u'{') {
                ++m_i;
                m_gruppi.push_back(m_gruppi.back());
                m_primoDelGruppo = true;
                continue;
            }
            // Only the token right after "{" can mark a destination; any other character, "}"
            // included, clears the flag.
            const bool primo = m_primoDelGruppo;
            m_primoDelGruppo = false;
            if (c == u'}') {
                ++m_i;
                if (m_gruppi.size() > 1)
                    m_gruppi.pop_back();
                // Leaving a group cancels any fallback characters still pending.
                m_saltaFallback = 0;
            } else if (c == u'\\') {
                controllo(primo);
            } else {
                ++m_i;
                // Raw line ends in RTF source carry no meaning. Breaks come only from \par, \line
                // or an escaped line end.
                if (c == u'\r' || c == u'\n')
                    continue;
                aggiungi(c);
            }
        }
        // Only one final CR LF is removed, so "{\rtf1 Ciao\par}" gives "Ciao".
        if (m_testo.endsWith(QLatin1String("\r\n")))
            m_testo.chop(2);
        return m_testo;
    }

private:
    Gruppo &corrente() { return m_gruppi.back(); }

    void aggiungi(QChar c)
    {
        // A pending fallback is consumed before the skip test, so a fallback character uses up its
        // count even inside a skipped group.
        if (m_saltaFallback > 0) {
            --m_saltaFallback;
            return;
        }
        if (corrente().salta)
            return;
        // Controls other than tab and the line ends have no place in a cell.
        if (c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n')
            return;
        m_testo += c;
    }

    void accapo()
    {
        m_saltaFallback = 0;
        if (!corrente().salta)
            m_testo += QLatin1String("\r\n");
    }

    void controllo(bool primo)
    {
        // A backslash at the very end of the text is dropped.
        ++m_i; // the backslash
        if (m_i >= m_t.size())
            return;
        const QChar c = m_t[m_i];
        // A control symbol: a single non-letter after the backslash.
        if (!Lettera(c)) {
            ++m_i;
            switch (c.unicode()) {
            case u'\'': {
                // With fewer than two hex digits, nothing is consumed past the quote, and the
                // following characters pass through as text.
                int valore = -1;
                if (m_i + 1 < m_t.size()) {
                    const int alto = Esadecimale(m_t[m_i]);
                    const int basso = Esadecimale(m_t[m_i + 1]);
                    if (alto >= 0 && basso >= 0) {
                        valore = alto * 16 + basso;
                        m_i += 2;
                    }
                }
                if (valore >= 0) {
                    const char byte = char(valore);
                    // Only the first character of the decoded byte is kept.
                    const QString car = win1252::decode(&byte, 1);
                    aggiungi(car[0]);
                }
                return;
            }
            case u'*':
                // "\*" marks an optional destination; the group is skipped only when it is the
                // group's first control, as in "{\*\generator x}".
                if (primo)
                    corrente().salta = true;
                return;
            case u'~': aggiungi(QChar(0x00A0)); return;
            case u'_': aggiungi(u'-'); return;
            case u'\r':
            case u'\n': accapo(); return;
            case u'\\':
            case u'{':
            case u'}': aggiungi(c); return;
            default: return; // "\-" and the other symbols show nothing
            }
        }
        // A control word is letters, then an optional signed number, then one optional space that
        // acts as its delimiter and is consumed.
        const qsizetype inizio = m_i;
        while (m_i < m_t.size() && Lettera(m_t[m_i]))
            ++m_i;
        const QStringView parola = QStringView(m_t).mid(inizio, m_i - inizio);
        bool conNumero = false;
        long long numero = 0;
        bool negativo = false;
        if (m_i < m_t.size() && m_t[m_i] == u'-' && m_i + 1 < m_t.size() && m_t[m_i + 1].isDigit()) {
            negativo = true;
            ++m_i;
        }
        while (m_i < m_t.size() && m_t[m_i] >= u'0' && m_t[m_i] <= u'9') {
            conNumero = true;
            // At most eight digits are accumulated (the value stays below 10^8). Longer runs are
            // read but ignored, so the number cannot overflow.
            if (numero < 10000000)
                numero = numero * 10 + (m_t[m_i].unicode() - u'0');
            ++m_i;
        }
        if (negativo)
            numero = -numero;
        if (m_i < m_t.size() && m_t[m_i] == u' ')
            ++m_i;

        // Outside the first position of a group, a name such as "info" is ignored.
        if (primo && DestinazioneSaltata(parola)) {
            corrente().salta = true;
        } else if (parola == u"par" || parola == u"line") {
            accapo();
        } else if (parola == u"tab") {
            aggiungi(u'\t');
        } else if (parola == u"uc" && conNumero) {
            corrente().uc = int(qBound(0LL, numero, 10LL));
        } else if (parola == u"u" && conNumero) {
            if (numero < 0)
                numero += 65536;
            m_saltaFallback = 0;
            const char32_t punto = char32_t(numero);
            // Zero, surrogate halves and values beyond 16 bits emit nothing, yet their fallback is
            // still skipped below.
            if (punto > 0 && punto < 0x10000 && !QChar::isSurrogate(punto))
                aggiungi(QChar(char16_t(punto)));
            m_saltaFallback = corrente().uc;
        }
    }

    // Holds a reference to the text, which must outlive the reader; EsportaRTFInChiaro's local
    // copy lives through leggi.
    const QString &m_t;
    qsizetype m_i = 0;
    std::vector<Gruppo> m_gruppi;
    bool m_primoDelGruppo = false;
    int m_saltaFallback = 0;
    QString m_testo;
};

} // namespace

QString EsportaRTFInChiaro(const QString &Rtf)
{
    QString testo = Rtf;
    // The replacement runs before the RTF check, so it also applies to text that is returned as it
    // is.
    testo.replace(QChar(0x00B4), QLatin1Char('\''));
    // Only text beginning exactly with "{\rtf" is parsed; the test is case-sensitive.
    if (!testo.startsWith(QLatin1String("{\\rtf")))
        return testo;
    return Lettore(testo).leggi();
}

} // namespace melvorn::output
