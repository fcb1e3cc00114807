// ConvertiDateSQL over any text (UTF-8), and over texts built from the input
// of date literals between other text.
//
// Input: a first byte that is even gives the rest as the text; an odd one
// builds a text: each following byte is either a piece of other text (no
// '/') or a literal 'd/m/y' whose day, month (one or two digits) and year
// (two or four digits) come from the next bytes.
//
// Properties: the text keeps its length and its characters (only day and
// month change places); a text without an apostrophe or without a '/' is
// unchanged; in a built text every literal comes out month-first and the
// text around it unchanged.

#include "FuzzCheck.h"

#include "dbutil/TextRoutines.h"

#include <algorithm>

using melvorn::dbutil::ConvertiDateSQL;

namespace {

// Pieces of SQL around the literals; apostrophes included, '/' never.
const char *const kAltro[] = {
    "SELECT * FROM T WHERE DATA >= ", " AND DATA < ", "", " OR ", "NOME = 'l''anno'", "''", "'", "x", "12", " ",
    "DATA BETWEEN ", "'abc'", "--", "\n", "é€", "5", "3'",
};

QString cifre(const uint8_t *&p, const uint8_t *end, int quante)
{
    QString s;
    for (int i = 0; i < quante; ++i)
        s += QChar(u'0' + (p < end ? *p++ : 7) % 10);
    return s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t *p = data + 1;
    const uint8_t *end = data + size;

    if (data[0] % 2 == 0) {
        const QString testo = QString::fromUtf8(reinterpret_cast<const char *>(p), qsizetype(end - p));
        const QString uscita = ConvertiDateSQL(testo);
        FUZZ_CHECK(uscita.size() == testo.size());
        QString a = testo, b = uscita;
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        FUZZ_CHECK(a == b);
        if (!testo.contains(QLatin1Char('\'')) || !testo.contains(QLatin1Char('/')))
            FUZZ_CHECK(uscita == testo);
        return 0;
    }

    QString testo, atteso;
    while (p < end) {
        const uint8_t scelta = *p++;
        if (scelta % 3 != 0) {
            const QString altro = QString::fromUtf8(kAltro[scelta % std::size(kAltro)]);
            testo += altro;
            atteso += altro;
            continue;
        }
        const QString giorno = cifre(p, end, 1 + (scelta >> 2) % 2);
        const QString mese = cifre(p, end, 1 + (scelta >> 3) % 2);
        const QString anno = cifre(p, end, (scelta >> 4) % 2 ? 4 : 2);
        testo += QStringLiteral("'%1/%2/%3'").arg(giorno, mese, anno);
        atteso += QStringLiteral("'%1/%2/%3'").arg(mese, giorno, anno);
    }
    FUZZ_CHECK(ConvertiDateSQL(testo) == atteso);
    return 0;
}
