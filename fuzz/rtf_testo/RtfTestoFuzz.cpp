// The plain text of an RTF memo, over any text taken as UTF-8, and over the
// same text written out as RTF.
//
// Properties: a text that is not RTF comes back as it is (apostrophes
// turned back); RTF gives at most as many characters as it has, and no
// control character but tab, CR and LF; any text written as RTF (braces
// and backslashes escaped, line breaks as \par, tabs as \tab, characters
// outside ASCII as \uN with a fallback) reads back as that text, its line
// breaks as CR LF, its other controls dropped and one final line break
// gone.

#include "FuzzCheck.h"

#include "output/TestoRtf.h"

#include <QString>

namespace {

bool controllo(QChar c) { return c.unicode() < 0x20 && c != u'\t' && c != u'\r' && c != u'\n'; }

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QString testo = QString::fromUtf8(reinterpret_cast<const char *>(data), qsizetype(size));
    const QString chiaro = melvorn::output::EsportaRTFInChiaro(testo);
    QString apostrofi = testo;
    apostrofi.replace(QChar(0x00B4), QLatin1Char('\''));
    if (!apostrofi.startsWith(QLatin1String("{\\rtf"))) {
        FUZZ_CHECK(chiaro == apostrofi);
    } else {
        FUZZ_CHECK(chiaro.size() <= testo.size());
        for (QChar c : chiaro)
            FUZZ_CHECK(!controllo(c));
    }

    QString rtf = QStringLiteral("{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 ");
    QString atteso;
    for (qsizetype i = 0; i < testo.size(); ++i) {
        const QChar c = testo[i];
        if (c == u'\r' || c == u'\n') {
            if (c == u'\r' && i + 1 < testo.size() && testo[i + 1] == u'\n')
                ++i;
            rtf += QLatin1String("\\par ");
            atteso += QLatin1String("\r\n");
        } else if (c == u'\t') {
            rtf += QLatin1String("\\tab ");
            atteso += c;
        } else if (controllo(c) || c.isSurrogate()) {
            continue;
        } else if (c == u'\\' || c == u'{' || c == u'}') {
            rtf += QLatin1Char('\\') + c;
            atteso += c;
        } else if (c.unicode() > 0x7E) {
            rtf += QStringLiteral("\\u%1?").arg(c.unicode());
            atteso += c;
        } else {
            rtf += c;
            atteso += c;
        }
    }
    rtf += QLatin1Char('}');
    if (atteso.endsWith(QLatin1String("\r\n")))
        atteso.chop(2);
    FUZZ_CHECK(melvorn::output::EsportaRTFInChiaro(rtf) == atteso);
    return 0;
}
