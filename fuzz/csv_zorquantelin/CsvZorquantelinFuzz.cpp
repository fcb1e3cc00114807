// The CSV converter's reading of a file.
//
// Input: a first byte of options, then bytes. An even first byte gives the
// rest as the file; an odd one gives a table (lines at '\n', cells at '|')
// that is written as a CSV file the way the suite's programs write them,
// CR LF or LF, with or without a byte-order mark and a last line break.
//
// Properties: rows and columns come in order, each cell once, never empty,
// never holding the separator or a line break; a written table reads back
// cell for cell, numbers only in the numeric columns and exactly those
// whose text reads as a number.

#include "FuzzCheck.h"

#include "LetturaCsv.h"

#include "platform/Format.h"

#include <QBuffer>
#include <QStringList>

#include <cmath>
#include <map>
#include <utility>

namespace {

struct Cella
{
    QString testo;
    std::optional<double> numero;
};
using Celle = std::map<std::pair<std::int64_t, int>, Cella>;

Celle leggi(const QByteArray &file, QChar sep, const QSet<int> &numeriche)
{
    QBuffer buffer;
    buffer.setData(file);
    FUZZ_CHECK(buffer.open(QIODevice::ReadOnly));
    Celle celle;
    std::pair<std::int64_t, int> ultima{-1, 0};
    FUZZ_CHECK(zorquantelin::LeggiCsv(buffer, sep, numeriche,
                                      [&](std::int64_t riga, int colonna, const QString &testo, std::optional<double> numero) {
                                          const std::pair<std::int64_t, int> qui{riga, colonna};
                                          FUZZ_CHECK(riga >= 0 && colonna >= 0 && qui > ultima);
                                          ultima = qui;
                                          FUZZ_CHECK(!testo.isEmpty() && !testo.contains(sep)
                                                     && !testo.contains(QLatin1Char('\n')));
                                          FUZZ_CHECK(!numero || numeriche.contains(colonna));
                                          FUZZ_CHECK(!numero || std::isfinite(*numero));
                                          celle[qui] = {testo, numero};
                                      }));
    FUZZ_CHECK(ultima.first < std::int64_t(file.count('\n')) + 1);
    return celle;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size == 0)
        return 0;
    const uint8_t opzioni = data[0];
    const QByteArray resto(reinterpret_cast<const char *>(data + 1), qsizetype(size - 1));
    const QChar sep = QLatin1Char(";,\t|"[(opzioni >> 1) % 4]);
    const QSet<int> numeriche = zorquantelin::ColonneNumeriche(QStringLiteral("0;2;"));
    if (opzioni % 2 == 0) {
        leggi(resto, sep, numeriche);
        return 0;
    }

    const QChar separaCelle = sep == QLatin1Char('|') ? QLatin1Char('\t') : QLatin1Char('|');
    QStringList righe = QString::fromUtf8(resto).split(QLatin1Char('\n'));
    const bool crlf = opzioni & 0x10, bom = opzioni & 0x20, ultimaACapo = opzioni & 0x40;
    QByteArray file = bom ? QByteArray("\xEF\xBB\xBF") : QByteArray();
    Celle attese;
    for (qsizetype r = 0; r < righe.size(); ++r) {
        QStringList celle = righe[r].split(separaCelle);
        for (QString &c : celle)
            c.remove(sep).remove(QLatin1Char('\r'));
        file += celle.join(sep).toUtf8();
        if (r + 1 < righe.size() || ultimaACapo)
            file += crlf ? "\r\n" : "\n";
        // Without a mark of its own, a file that starts with one is read as marked.
        if (r == 0 && !bom && celle[0].startsWith(QChar(0xFEFF)))
            celle[0].remove(0, 1);
        for (int c = 0; c < celle.size(); ++c) {
            if (celle[c].isEmpty())
                continue;
            attese[{r, c}] = {celle[c], numeriche.contains(c) ? melvorn::format::parseFloat(celle[c]) : std::nullopt};
        }
    }
    const Celle lette = leggi(file, sep, numeriche);
    FUZZ_CHECK(lette.size() == attese.size());
    for (const auto &[dove, cella] : attese) {
        const auto l = lette.find(dove);
        if (l == lette.end() || l->second.testo != cella.testo)
            fprintf(stderr, "cell %lld,%d: [%s] read as [%s]\n", static_cast<long long>(dove.first), dove.second,
                    qPrintable(QString::fromLatin1(cella.testo.toUtf8().toHex())),
                    l == lette.end() ? "nothing" : qPrintable(QString::fromLatin1(l->second.testo.toUtf8().toHex())));
        FUZZ_CHECK(l != lette.end() && l->second.testo == cella.testo);
        FUZZ_CHECK(l->second.numero.has_value() == cella.numero.has_value());
        FUZZ_CHECK(!cella.numero || *l->second.numero == *cella.numero);
    }
    return 0;
}
