// The converter's reading of CSV files, apart from the sheet it fills.
#include "LetturaCsv.h"

#include <QBuffer>

#include <gtest/gtest.h>

#include <optional>

namespace {

// Each cell as "row,column=text" or "row,column=#number".
QStringList celle(const QByteArray &file, const char *numeriche)
{
    QBuffer buffer;
    buffer.setData(file);
    buffer.open(QIODevice::ReadOnly);
    QStringList out;
    EXPECT_TRUE(zorquantelin::LeggiCsv(buffer, QLatin1Char(';'), zorquantelin::ColonneNumeriche(QString::fromLatin1(numeriche)),
                                       [&](std::int64_t r, int c, const QString &testo, std::optional<double> numero) {
                                           out << QStringLiteral("%1,%2=%3").arg(r).arg(c).arg(
                                               numero ? QLatin1Char('#') + QString::number(*numero) : testo);
                                       }));
    return out;
}

TEST(LetturaCsv, CellsNumbersAndTheMarkOfAUtf8File)
{
    const struct
    {
        QByteArray file;
        const char *numeriche;
        QStringList attese;
    } casi[] = {
        {"12;Caff\xC3\xA8;1.234,5\r\n;x;\r\n", "0;2;", {"0,0=#12", "0,1=Caffè", "0,2=#1234.5", "1,1=x"}},
        {"12;a\nb;3", "1", {"0,0=12", "0,1=a", "1,0=b", "1,1=#3"}},
        // A file's byte-order mark is no part of its first cell; a later line
        // that starts with the same character keeps it.
        {"\xEF\xBB\xBF" "12;x\r\n", "0", {"0,0=#12", "0,1=x"}},
        {"\xEF\xBB\xBF", "0", {}},
        {"x;\xEF\xBB\xBF" "7\r\n\xEF\xBB\xBF" "8", "1", {"0,0=x", "0,1=\xEF\xBB\xBF" "7", "1,0=\xEF\xBB\xBF" "8"}},
    };
    for (const auto &c : casi)
        EXPECT_EQ(celle(c.file, c.numeriche), c.attese) << c.file.toStdString();
}

} // namespace
