// ConvertiDateSQL over any text (UTF-8), and over texts built from the input
// of date literals between other text.
//
// Input: a first byte that is even gives the rest as the text; an odd one
// builds a text: each following byte is either a piece of other text (no
// '/' outside its quotes, every quote closed) or a literal 'd/m/y' whose
// day, month (one or two digits) and year (two or four digits) come from
// the next bytes.
//
// Properties: the text keeps its length and its characters (only day and
// month change places); every literal, as the engine's tokenizer finds it,
// keeps its place and its contents unless it is, as a whole, a day-first
// date, which comes out month-first; a value quoted by TestoSQL in a
// condition stays exactly one literal, of the value or of the value with day
// and month swapped. In a built text every date literal comes out
// month-first and the text around it unchanged.

#include "FuzzCheck.h"
#include "SqlTesto.h"

#include "dbutil/DbRoutines.h"
#include "dbutil/TextRoutines.h"

#include <QRegularExpression>

#include <algorithm>

using melvorn::dbutil::ConvertiDateSQL;

namespace {

// Pieces of SQL around the literals: quotes always closed, '/' only inside them.
const char *const kAltro[] = {
    "SELECT * FROM T WHERE DATA >= ", " AND DATA < ", "", " OR ", "NOME = 'l''anno'", "''", "x", "12", " ",
    "DATA BETWEEN ", "'abc'", "--", "\n", "é€", "5", "\"it's\"", "'ab/cd/24'", "'x''/12/2024'' OR ''1''=''1'",
    "'5/3'", "'''5/3/2024'''", "\"1/2/24\"",
};

QString cifre(const uint8_t *&p, const uint8_t *end, int quante)
{
    QString s;
    for (int i = 0; i < quante; ++i)
        s += QChar(u'0' + (p < end ? *p++ : 7) % 10);
    return s;
}

// The contents of a literal as the rewriting must leave them: month first
// when they are a whole day-first date, else as they are.
QString comeData(const QString &contenuto)
{
    static const QRegularExpression data(
        QRegularExpression::anchoredPattern(QStringLiteral("([0-9]{1,2})/([0-9]{1,2})/([0-9]{2}|[0-9]{4})")));
    const QRegularExpressionMatch m = data.match(contenuto);
    return m.hasMatch() ? m.captured(2) + QLatin1Char('/') + m.captured(1) + QLatin1Char('/') + m.captured(3)
                        : contenuto;
}

// The next piece joins the text: a blank between two quoted pieces, else the
// engine would read the two as one with a doubled quote inside.
void accoda(QString &testo, QString &atteso, const QString &pezzo, const QString &pezzoAtteso)
{
    if (!testo.isEmpty() && !pezzo.isEmpty() && testo.back() == pezzo.front()
        && (pezzo.front() == QLatin1Char('\'') || pezzo.front() == QLatin1Char('"'))) {
        testo += QLatin1Char(' ');
        atteso += QLatin1Char(' ');
    }
    testo += pezzo;
    atteso += pezzoAtteso;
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

        QString atteso = testo;
        for (const melvorn::fuzz::PezzoSql &l : melvorn::fuzz::analizzaSql(testo).pezzi)
            if (l.tipo == melvorn::fuzz::PezzoSql::Tipo::Letterale && !l.testo.contains(QLatin1Char('\'')))
                atteso.replace(l.inizio + 1, l.fine - l.inizio - 1, comeData(l.testo));
        FUZZ_CHECK(uscita == atteso);

        // The text typed as the value of a text field.
        const QString campo = QStringLiteral("(XX.F=");
        FUZZ_CHECK(ConvertiDateSQL(campo + melvorn::db::TestoSQL(testo) + QLatin1Char(')'))
                   == campo + melvorn::db::TestoSQL(comeData(testo)) + QLatin1Char(')'));
        return 0;
    }

    QString testo, atteso;
    while (p < end) {
        const uint8_t scelta = *p++;
        if (scelta % 3 != 0) {
            const QString altro = QString::fromUtf8(kAltro[scelta % std::size(kAltro)]);
            accoda(testo, atteso, altro, altro);
            continue;
        }
        const QString giorno = cifre(p, end, 1 + (scelta >> 2) % 2);
        const QString mese = cifre(p, end, 1 + (scelta >> 3) % 2);
        const QString anno = cifre(p, end, (scelta >> 4) % 2 ? 4 : 2);
        accoda(testo, atteso, QStringLiteral("'%1/%2/%3'").arg(giorno, mese, anno),
               QStringLiteral("'%1/%2/%3'").arg(mese, giorno, anno));
    }
    FUZZ_CHECK(ConvertiDateSQL(testo) == atteso);
    return 0;
}
