// Our spreadsheet libraries called as the export calls them: loaded by
// file name, texts in UTF-8. What they write is read back through the
// export's roads (tests/output); here, how they refuse and what they leave.
#include "platform/FogliCalcoloApi.h"
#include "platform/SiblingLibrary.h"
#include "support/FogliStandIn.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <ostream>

// gtest prints QString values quoted in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

using namespace melvorn;

namespace {

// Each test gets a database with one ARTICOLI row, a host folder with both libraries installed
// under the file names loaded below, and an output folder. messaggi collects the message texts
// shown meanwhile.
class FogliCalcoloTest : public test::DatabaseTest
{
protected:
    void SetUp() override
    {
        tmp.exec({QStringLiteral("CREATE TABLE ARTICOLI (ID INTEGER NOT NULL, NOME VARCHAR(40))"),
                  QStringLiteral("INSERT INTO ARTICOLI VALUES (1, 'Caffè')")});
        // Points the host folder at the temporary directory that receives the libraries. TearDown
        // clears it so later tests do not inherit it.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
        // A fatal failure here ends SetUp, and gtest then skips the test body.
        ASSERT_TRUE(test::installaLibreria(test::kMarvolteVero, host.path(), QStringLiteral("Marvolte.dll")));
        ASSERT_TRUE(test::installaLibreria(test::kZorquantelinVero, host.path(), QStringLiteral("Zorquantelin.dll")));
    }
    void TearDown() override { qunsetenv("MELVORN_HOST_DIR"); }

    // Loads Marvolte.dll afresh for each call and calls the named entry with UTF-8 texts, always
    // writing into cartella. -100 marks a missing symbol, so it differs from the library's own
    // results, 1 and -1.
    std::int32_t esporta(const char *funzione, const QString &sql, const QString &database, const QString &file,
                         const QString &modello = {})
    {
        sibling::Library libreria(QStringLiteral("Marvolte.dll"));
        auto fn = reinterpret_cast<sibling::ExportXlsFn>(libreria.symbol(funzione));
        if (!fn)
            return -100;
        // The temporaries made by toUtf8 live until the end of the full expression, so the
        // pointers stay valid for the whole call.
        return fn(sql.toUtf8().constData(), database.toUtf8().constData(), cartella.path().toUtf8().constData(),
                  file.toUtf8().constData(), modello.toUtf8().constData());
    }

    std::int32_t converti(const QString &csv, const QString &xls, const char *colonne)
    {
        sibling::Library libreria(QStringLiteral("Zorquantelin.dll"));
        auto fn = reinterpret_cast<sibling::CSVToXLSNumFn>(libreria.symbol(sibling::kCSVToXLSNum));
        if (!fn)
            return -100;
        // The separator is always ";". colonne is passed as given, for example "0;" or "256;".
        return fn(csv.toUtf8().constData(), xls.toUtf8().constData(), ";", colonne);
    }

    QTemporaryDir host;
    QTemporaryDir cartella;
    test::ChiudiMessaggi messaggi;
};

TEST_F(FogliCalcoloTest, MarvolteWritesTheSheetUnderItsNameAtTheEnd)
{
    // A file already at the target name is replaced. The test then sees the zip signature "PK",
    // not the old text.
    const QString file = cartella.filePath(QStringLiteral("ARTICOLI.xlsx"));
    ASSERT_TRUE(test::scriviFile(file, "export di ieri"));
    // A preset template is not merged: the answer goes to a sheet of its own.
    EXPECT_EQ(esporta(sibling::kExportXlsXAnsi, QStringLiteral("SELECT * FROM ARTICOLI"), tmp.path(),
                      QStringLiteral("ARTICOLI.xlsx"), QStringLiteral("/modelli/pivot.xlsx")),
              1);
    EXPECT_TRUE(test::leggiFile(file).startsWith("PK")) << "a zip container";
    // Only the target remains in the folder afterwards.
    EXPECT_EQ(test::fileIn(cartella.path()), QStringList{QStringLiteral("ARTICOLI.xlsx")}) << "no temporary files left";
    EXPECT_TRUE(messaggi.testi().isEmpty());
}

TEST_F(FogliCalcoloTest, MarvolteRefusesWithItsMessageAndLeavesEarlierFilesAsTheyWere)
{
    const QString file = cartella.filePath(QStringLiteral("ARTICOLI.xls"));
    ASSERT_TRUE(test::scriviFile(file, "export di ieri"));
    // 65,536 records and the header: one row more than an XLS sheet holds.
    const QString molte = QStringLiteral(
        "WITH RECURSIVE N (I) AS (SELECT 1 FROM RDB$DATABASE UNION ALL SELECT I + 1 FROM N WHERE I < 256) "
        "SELECT A.I * 1000 + B.I AS NUMERO FROM N A CROSS JOIN N B");
    // N counts 1 to 256, and the cross join gives 256 × 256 = 65,536 rows, each A.I * 1000 + B.I.
    EXPECT_EQ(esporta(sibling::kExportXlsAnsi, molte, tmp.path(), QStringLiteral("ARTICOLI.xls")), -1);
    // There are five refusals in this order: too many rows, a non-SELECT, an unknown column, a
    // missing database and a missing output subfolder. testi is checked in the same order.
    EXPECT_EQ(esporta(sibling::kExportXlsAnsi, QStringLiteral("DELETE FROM ARTICOLI"), tmp.path(),
                      QStringLiteral("ARTICOLI.xls")),
              -1);
    EXPECT_EQ(esporta(sibling::kExportXlsAnsi, QStringLiteral("SELECT NESSUNO FROM ARTICOLI"), tmp.path(),
                      QStringLiteral("ARTICOLI.xls")),
              -1);
    const QString mancante = cartella.filePath(QStringLiteral("manca.fdb"));
    EXPECT_EQ(esporta(sibling::kExportXlsAnsi, QStringLiteral("SELECT * FROM ARTICOLI"), mancante,
                      QStringLiteral("ARTICOLI.xls")),
              -1);
    EXPECT_EQ(esporta(sibling::kExportXlsXAnsi, QStringLiteral("SELECT * FROM ARTICOLI"), tmp.path(),
                      QStringLiteral("manca/ARTICOLI.xlsx")),
              -1);
    // The earlier file keeps its content through all five refusals.
    EXPECT_EQ(test::leggiFile(file), "export di ieri");
    EXPECT_EQ(test::fileIn(cartella.path()), QStringList{QStringLiteral("ARTICOLI.xls")}) << "nothing made, nothing created";

    const QStringList testi = messaggi.testi();
    // Each refusal shows exactly one message. testi[2] and testi[3] are compared by prefix only,
    // since what follows the line break is not fixed here.
    ASSERT_EQ(testi.size(), 5) << testi.join(QLatin1Char('\n')).toStdString();
    EXPECT_EQ(testi[0], QStringLiteral("Un foglio XLS contiene al più 65.536 righe, intestazione compresa: i dati ne "
                                       "richiedono di più.\nNessun file è stato creato."));
    EXPECT_EQ(testi[1], QStringLiteral("L'istruzione da esportare non è una SELECT"));
    EXPECT_TRUE(testi[2].startsWith(QStringLiteral("Esportazione nel foglio di calcolo non riuscita:\n")))
        << testi[2].toStdString();
    EXPECT_TRUE(testi[3].startsWith(QStringLiteral("Impossibile aprire il database \"%1\":\n").arg(mancante)))
        << testi[3].toStdString();
    EXPECT_EQ(testi[4], QStringLiteral("Impossibile scrivere nella cartella \"%1\": cartella o file inesistente")
                            .arg(cartella.filePath(QStringLiteral("manca"))));
    sibling::Library libreria(QStringLiteral("Marvolte.dll"));
    auto fn = reinterpret_cast<sibling::ExportXlsFn>(libreria.symbol(sibling::kExportXlsAnsi));
    ASSERT_NE(fn, nullptr);
    // A null SQL pointer is refused with -1 too. testi was read before this call, so any message
    // it shows is not in the five.
    EXPECT_EQ(fn(nullptr, "x", "y", "z", ""), -1);
}

TEST_F(FogliCalcoloTest, ZorquantelinRefusesWhatAnXlsSheetCannotHold)
{
    const QString csv = cartella.filePath(QStringLiteral("dati.csv"));
    const QString xls = cartella.filePath(QStringLiteral("dati.xls"));
    // A header plus 65,536 numbers makes 65,537 rows, one more than the limit in the message.
    QByteArray righe = "NUMERO\r\n";
    for (int i = 1; i <= 65536; ++i)
        righe += QByteArray::number(i) + "\r\n";
    ASSERT_TRUE(test::scriviFile(csv, righe));
    EXPECT_EQ(converti(csv, xls, "0;"), -1);
    // A CSV that does not exist gives -1 and a message naming its full path.
    EXPECT_EQ(converti(cartella.filePath(QStringLiteral("manca.csv")), xls, "0;"), -1);
    // A number in the 257th column, which the conversion would drop without a word.
    ASSERT_TRUE(test::scriviFile(csv, QByteArray(256, ';') + "12\r\n"));
    // 256 semicolons put 12 into the 257th column. Naming that column in colonne still leads to a
    // refusal rather than a dropped value.
    EXPECT_EQ(converti(csv, xls, "256;"), -1);
    // After the three refusals no dati.xls exists, only the input CSV.
    EXPECT_EQ(test::fileIn(cartella.path()), QStringList{QStringLiteral("dati.csv")});
    const QStringList testi = messaggi.testi();
    ASSERT_EQ(testi.size(), 3);
    EXPECT_EQ(testi[0], QStringLiteral("Un foglio XLS contiene al più 65.536 righe, intestazione compresa: i dati ne "
                                       "richiedono di più.\nNessun file è stato creato."));
    EXPECT_EQ(testi[1], QStringLiteral("Impossibile leggere il file \"%1\": cartella o file inesistente")
                            .arg(cartella.filePath(QStringLiteral("manca.csv"))));
    EXPECT_EQ(testi[2], QStringLiteral("Un foglio XLS contiene al più 256 colonne.\nNessun file è stato creato."));
}

} // namespace
