#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/MemTable.h"
#include "dbutil/Transaction.h"
#include "output/CopiaRisposta.h"
#include "output/ErroreEsportazione.h"
#include "output/EsportaFoglio.h"
#include "platform/MessageRecorder.h"
#include "support/FogliStandIn.h"
#include "support/TempDatabase.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Lets gtest show QString values in failure output as quoted text.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::output {
namespace {

using messages::Kind;
using messages::RecordedMessage;
using Formato = TSofficeConvertTo::Formato;

// The message shown after a successful library export; the spreadsheet-export library tests expect
// it as Information, the text-file tests as Warning.
const QString kFatto = QStringLiteral("EXPORT SU FILE EXCEL TERMINATO !!!");
const QString kErrore = QStringLiteral("ERRORE NELL' EXPORT SU FILE EXCEL!!!");

// An answer of every kind of field, with texts that hold the CSV's
// separator, quotes, a line break and characters outside ASCII.
class EsportaFoglioTest : public test::DatabaseTest
{
protected:
    // Row 1 puts quotes and a semicolon in NOME, a CR LF in NOTE and a count too big for 32 bits
    // in CONTEGGIO; row 2 has a euro sign and an apostrophe and leaves most fields null.
    void SetUp() override
    {
        tmp.exec({QStringLiteral("CREATE TABLE ARTICOLI (ID INTEGER NOT NULL, NOME VARCHAR(40), NOTE BLOB SUB_TYPE TEXT, "
                                 "IMPORTO NUMERIC(12,2), PESO DOUBLE PRECISION, GIORNO DATE, ORA TIME, MOMENTO TIMESTAMP, "
                                 "CONTEGGIO BIGINT)"),
                  QStringLiteral("INSERT INTO ARTICOLI VALUES (1, 'Caffè \"Roma\"; bar', 'riga uno' || ASCII_CHAR(13) || "
                                 "ASCII_CHAR(10) || 'riga due', 1234.50, 0.25, '2024-03-05', '13:45:10', "
                                 "'2024-03-05 08:30:15', 9000000000)"),
                  QStringLiteral("INSERT INTO ARTICOLI (ID, NOME, IMPORTO) VALUES (2, '€ 5 l''uno', -7)")});
        // The export looks for its libraries in this folder; TearDown removes the variable so it
        // does not reach other tests.
        qputenv("MELVORN_HOST_DIR", QFile::encodeName(host.path()));
        tr = std::make_unique<db::Transaction>(db(), db::kConcurrencyNowait);
        tr->start();
        risposta.Sql = kSql;
        risposta.Transazione = tr.get();
    }
    void TearDown() override { qunsetenv("MELVORN_HOST_DIR"); }

    QString inCartella(const QString &nome) const { return cartella.filePath(nome); }

    // Three lines, which the library tests expect joined by "\n".
    const QStringList kSql = {QStringLiteral("SELECT ID, NOME, NOTE, IMPORTO, PESO, GIORNO, ORA, MOMENTO, CONTEGGIO"),
                              QStringLiteral("FROM ARTICOLI"), QStringLiteral("ORDER BY ID")};
    // Expected CSV: ";" separators and CR LF line ends; texts quoted with inner quotes doubled,
    // ";" turned into "," and the line break into a space; decimal commas; nulls left empty;
    // headers and numbers unquoted.
    const QByteArray kCsv = QStringLiteral(
                                "ID;NOME;NOTE;IMPORTO;PESO;GIORNO;ORA;MOMENTO;CONTEGGIO\r\n"
                                "1;\"Caffè \"\"Roma\"\", bar\";\"riga uno riga due\";1234,5;0,25;2024-03-05;13:45:10;"
                                "2024-03-05 08:30:15;9000000000\r\n"
                                "2;\"€ 5 l'uno\";;-7;;;;;\r\n")
                                .toUtf8();

    QTemporaryDir host;
    QTemporaryDir cartella;
    std::unique_ptr<db::Transaction> tr;
    SorgenteRisposta risposta;
    messages::ScopedMessageRecorder recorder;
};

// ---------------------------------------------------------------- office suite

TEST_F(EsportaFoglioTest, LibreOfficeXlsxReadBack)
{
    const QString xlsx = inCartella(QStringLiteral("ARTICOLI.xlsx"));
    // The folder is given with a trailing slash here and without one elsewhere; both must work.
    ASSERT_TRUE(EsportaLibreOffice(Formato::Xlsx, risposta, cartella.path() + QLatin1Char('/'), xlsx,
                                   QStringLiteral("C:\\Program Files\\LibreOffice\\program\\scalc.exe"), false));
    EXPECT_EQ(test::fileIn(cartella.path()), QStringList{QStringLiteral("ARTICOLI.xlsx")}) << "the CSV is gone";
    EXPECT_EQ(test::leggiFoglio(xlsx),
              QStringLiteral("\"ID\";\"NOME\";\"NOTE\";\"IMPORTO\";\"PESO\";\"GIORNO\";\"ORA\";\"MOMENTO\";\"CONTEGGIO\"\n"
                             "1;\"Caffè \"\"Roma\"\", bar\";\"riga uno riga due\";1234,5;0,25;2024-03-05;13:45:10;"
                             "2024-03-05 08:30:15;9000000000\n"
                             "2;\"€ 5 l'uno\";;-7;;;;;\n"));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(EsportaFoglioTest, LibreOfficeHandsTheAnswerToTheConverterAsCsv)
{
    test::SofficeFinto soffice;
    const QString xls = inCartella(QStringLiteral("ARTICOLI.xls"));
    ASSERT_TRUE(EsportaLibreOffice(Formato::Xls, risposta, cartella.path(), xls, soffice.soffice(), false));
    EXPECT_EQ(soffice.ultimoInput(), kCsv);
    QStringList chiamate = soffice.chiamate();
    // The CSV's 17-digit name and the random working-folder name change from run to run, so both
    // are replaced with placeholders before the comparison.
    chiamate.replaceInStrings(QRegularExpression(QStringLiteral("/\\d{17}\\.csv$")), QStringLiteral("/<ora>.csv"));
    // The CSV and the converted file are made in working folders of ours in the export folder.
    chiamate.replaceInStrings(QRegularExpression(QStringLiteral("/\\.melvorn-[a-z0-9]{12}\\.d")), QStringLiteral("/<lavoro>"));
    // The nine arguments of one converter call; this export makes two identical calls, hence una +
    // una.
    const QStringList una = {QStringLiteral("-env:UserInstallation=file://<profilo>"),
                             QStringLiteral("--headless"),
                             QStringLiteral("--convert-to"),
                             QStringLiteral("xls:MS Excel 97"),
                             QStringLiteral("--infilter=Text - txt - csv (StarCalc):59,34,76,1,0,0,true"),
                             QStringLiteral("--outdir"),
                             inCartella(QStringLiteral("<lavoro>")),
                             inCartella(QStringLiteral("<lavoro>/<ora>.csv")),
                             QStringLiteral("==")};
    EXPECT_EQ(chiamate, una + una);
    EXPECT_EQ(test::leggiFile(xls), "foglio xls\n");
    EXPECT_EQ(test::fileIn(cartella.path()), QStringList{QStringLiteral("ARTICOLI.xls")});

    // For the merge into the preset template the CSV starts with its range:
    // nine columns, the rows and two more.
    ASSERT_TRUE(EsportaLibreOffice(Formato::Xlsx, risposta, cartella.path(), inCartella(QStringLiteral("temp_export.xlsx")),
                                   soffice.soffice(), true));
    EXPECT_EQ(soffice.ultimoInput(), "A2:I4\r\n" + kCsv);
}

TEST_F(EsportaFoglioTest, LibreOfficeExportsALocalTableFromItsRows)
{
    db::MemTable locale;
    locale.addField(QStringLiteral("NOME"), db::FieldKind::String, 20);
    locale.addField(QStringLiteral("PROG"), db::FieldKind::Float);
    locale.addField(QStringLiteral("GIORNO"), db::FieldKind::Date);
    // The second row's QDate() is invalid, so its GIORNO is never set and stays null.
    for (const auto &[nome, prog, giorno] : {std::tuple{"Rossi; Mario", 10.5, QDate(2024, 1, 31)},
                                            std::tuple{"Bianchi", 21.0, QDate()}}) {
        locale.append();
        locale.setValue(0, QString::fromUtf8(nome));
        locale.setValue(1, prog);
        if (giorno.isValid())
            locale.setValue(2, giorno);
        locale.post();
    }
    SorgenteRisposta sorgente;
    sorgente.Tabella = &locale;
    test::SofficeFinto soffice;
    ASSERT_TRUE(EsportaLibreOffice(Formato::Xlsx, sorgente, cartella.path(), inCartella(QStringLiteral("SOMME.xlsx")),
                                   soffice.soffice(), false));
    // "Rossi; Mario" becomes "Rossi, Mario" inside quotes, 10.5 becomes 10,5, 21.0 becomes 21, and
    // the null date is left empty.
    EXPECT_EQ(soffice.ultimoInput(), "NOME;PROG;GIORNO\r\n\"Rossi, Mario\";10,5;2024-01-31\r\n\"Bianchi\";21;\r\n");
}

TEST_F(EsportaFoglioTest, MoreRowsThanAnXlsSheetHoldsAskFirst)
{
    // 70,000 rows, more than the 65,536 an XLS sheet holds.
    tmp.exec({QStringLiteral("CREATE TABLE GRANDE (ID INTEGER NOT NULL)"),
              QStringLiteral("EXECUTE BLOCK AS DECLARE I INTEGER = 1; BEGIN WHILE (I <= 70000) DO BEGIN "
                             "INSERT INTO GRANDE VALUES (:I); I = I + 1; END END")});
    tr->commit(); // a new snapshot sees the rows
    tr->start();
    risposta.Sql = QStringList{QStringLiteral("SELECT ID FROM GRANDE ORDER BY ID")};
    test::SofficeFinto soffice;
    const QString xls = inCartella(QStringLiteral("GRANDE.xls"));
    const RecordedMessage domanda{Kind::WarningYesNo, QStringLiteral("Attenzione"),
                                  QStringLiteral("Ci sono 70.000 record da esportare. Il formato XLS può gestire fino a "
                                                 "65.536 righe: continuare lo stesso?")};

    // Declining the question stops the export before the converter runs or any file is written.
    recorder.answer(false);
    EXPECT_FALSE(EsportaLibreOffice(Formato::Xls, risposta, cartella.path(), xls, soffice.soffice(), false));
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{domanda});
    EXPECT_TRUE(soffice.chiamate().isEmpty());
    EXPECT_TRUE(test::fileIn(cartella.path()).isEmpty());

    recorder.clear();
    recorder.answer(true);
    ASSERT_TRUE(EsportaLibreOffice(Formato::Xls, risposta, cartella.path(), xls, soffice.soffice(), false));
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{domanda});
    const QByteArray csv = soffice.ultimoInput();
    // 65,537 line ends: the header plus exactly 65,536 records, so rows from 65,537 on are
    // dropped.
    EXPECT_EQ(csv.count('\n'), 1 + 65536) << "the header and 65,536 records";
    EXPECT_TRUE(csv.endsWith("\r\n65535\r\n65536\r\n"));
}

TEST_F(EsportaFoglioTest, LibreOfficeFailuresLeaveNothingBehind)
{
    const QString xlsx = inCartella(QStringLiteral("ARTICOLI.xlsx"));
    ASSERT_TRUE(test::scriviFile(xlsx, "export di ieri"));
    test::SofficeFinto soffice;
    soffice.imposta(test::SofficeFinto::Modo::Errore, QStringLiteral("Error: source file could not be loaded"));
    try {
        EsportaLibreOffice(Formato::Xlsx, risposta, cartella.path(), xlsx, soffice.soffice(), false);
        FAIL() << "no error";
    } catch (const ErroreEsportazione &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Error: source file could not be loaded"));
    }
    // After the failure, the earlier file and its content survive and no working file is left.
    EXPECT_EQ(test::fileIn(cartella.path()), QStringList{QStringLiteral("ARTICOLI.xlsx")});
    EXPECT_EQ(test::leggiFile(xlsx), "export di ieri");

    // An answer that cannot be read.
    risposta.Sql = QStringList{QStringLiteral("SELECT ID FROM MANCANTE")};
    // A failing SELECT surfaces as db::DbError, not as ErroreEsportazione.
    EXPECT_THROW(EsportaLibreOffice(Formato::Xlsx, risposta, cartella.path(), xlsx, soffice.soffice(), false), db::DbError);
    // An export folder that cannot be written.
    risposta.Sql = kSql;
    // The export folder "manca" does not exist.
    EXPECT_THROW(EsportaLibreOffice(Formato::Xlsx, risposta, inCartella(QStringLiteral("manca")), xlsx, soffice.soffice(),
                                    false),
                 ErroreEsportazione);
    // No spreadsheet program named.
    try {
        EsportaLibreOffice(Formato::Xlsx, risposta, cartella.path(), xlsx, QString(), false);
        FAIL() << "no error";
    } catch (const ErroreEsportazione &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Directory bin LibreOffice non specificata"));
    }
    EXPECT_EQ(test::fileIn(cartella.path()), QStringList{QStringLiteral("ARTICOLI.xlsx")});
    EXPECT_EQ(test::leggiFile(xlsx), "export di ieri");
    EXPECT_TRUE(soffice.chiamate().size() == 2 * 9) << "only the first export reached the converter";
}

// ---------------------------------------------------------------- spreadsheet-export library

TEST_F(EsportaFoglioTest, ExcelHandsTheSelectToTheLibrary)
{
    ASSERT_TRUE(test::installaLibreria(test::kFogliRegistra, host.path(), QStringLiteral("Marvolte.dll")));
    const QString sql = kSql.join(QLatin1Char('\n'));
    {
        test::FogliRegistra registra(host.path());
        EXPECT_EQ(EsportaExcel(true, risposta, QStringLiteral("/export/"), QStringLiteral("ARTICOLI.xlsx"),
                               QStringLiteral("/modelli/pivot.xlsx"), kRisultatoUnione),
                  EsitoFoglio::Riuscita);
        EXPECT_EQ(EsportaExcel(false, risposta, QStringLiteral("/export/"), QStringLiteral("ARTICOLI.xls"),
                               QStringLiteral("/modelli/pivot.xlsx"), kRisultatoEsporta),
                  EsitoFoglio::Riuscita);
        // Each call lists the function, the SQL lines, the database path, the folder, the file and
        // the template; the XLS call gets an empty template even though one was passed.
        EXPECT_EQ(registra.calls(), QStringLiteral("ExportXlsXAnsi\n%1\n%2\n/export/\nARTICOLI.xlsx\n/modelli/pivot.xlsx\n"
                                                   "ExportXlsAnsi\n%1\n%2\n/export/\nARTICOLI.xls\n\n")
                                        .arg(sql, tmp.path()));
        // The two successful exports leave a single kFatto message.
        EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{{Kind::Information, QStringLiteral("Informazione"), kFatto}}));
    }
    recorder.clear();
    test::FogliRegistra fallisce(host.path(), -1);
    EXPECT_EQ(EsportaExcel(false, risposta, cartella.path(), QStringLiteral("A.xls"), {}, kRisultatoApri), EsitoFoglio::Fallita);
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{{Kind::Error, QStringLiteral("Errore"), kErrore}}));
}

TEST_F(EsportaFoglioTest, ExcelWithoutLibraryFunctionOrSelect)
{
    const auto esporta = [&](bool xlsx) {
        return EsportaExcel(xlsx, risposta, cartella.path(), QStringLiteral("A.xls"), {}, kRisultatoEsporta);
    };
    // No library is installed yet, so this call gets the "Non trovato il file" error.
    EXPECT_EQ(esporta(false), EsitoFoglio::Interrotta);
    ASSERT_TRUE(test::installaLibreria(test::kFogliSenzaFunzione, host.path(), QStringLiteral("Marvolte.dll")));
    EXPECT_EQ(esporta(false), EsitoFoglio::Interrotta);
    EXPECT_EQ(esporta(true), EsitoFoglio::Interrotta);

    db::MemTable locale;
    locale.addField(QStringLiteral("PROG"), db::FieldKind::Float);
    SorgenteRisposta sorgente;
    sorgente.Tabella = &locale;
    // An answer from a local table with a Float column is refused with a warning before any
    // library is looked for.
    EXPECT_EQ(EsportaExcel(true, sorgente, cartella.path(), QStringLiteral("A.xlsx"), {}, kRisultatoEsporta),
              EsitoFoglio::Interrotta);
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::Error, QStringLiteral("Errore"), QStringLiteral("Non trovato il file Marvolte.dll")},
                  {Kind::Error, QStringLiteral("Errore"), QStringLiteral("Non trovata funzione ExportXlsAnsi nel file Marvolte.dll")},
                  {Kind::Error, QStringLiteral("Errore"), QStringLiteral("Non trovata funzione ExportXlsXAnsi nel file Marvolte.dll")},
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("Esportazione non disponibile per una risposta con somme progressive o parti intere: "
                                  "usare un altro formato")},
              }));
}

// The answer's database opened by a name that is no file here: the server
// is asked for its file; when that is no file either, nothing is called.
TEST_F(EsportaFoglioTest, ExcelAsksTheServerForTheDatabaseFile)
{
    ASSERT_TRUE(test::installaLibreria(test::kFogliRegistra, host.path(), QStringLiteral("Marvolte.dll")));
    const QString collegamento = cartella.filePath(QStringLiteral("collegamento.fdb"));
    // The database is attached through a link, and the link is then removed, so the attachment's
    // name is no longer a file.
    ASSERT_TRUE(QFile::link(tmp.path(), collegamento));
    db::Database altro;
    altro.attach(collegamento, test::kUser, test::kPassword);
    db::Transaction trAltro(altro, db::kConcurrencyNowait);
    SorgenteRisposta sorgente = risposta;
    sorgente.Transazione = &trAltro;
    QFile::remove(collegamento);
    {
        test::FogliRegistra registra(host.path());
        EXPECT_EQ(EsportaExcel(true, sorgente, cartella.path(), QStringLiteral("A.xlsx"), {}, kRisultatoApri),
                  EsitoFoglio::Riuscita);
        // Section 4 is the database path: section 0 is the function name and sections 1 to 3 are
        // the three SQL lines.
        EXPECT_EQ(registra.calls().section(QLatin1Char('\n'), 4, 4), tmp.path());
    }

    // The file itself gone: the engine still has it open, but no library could.
    QFile::remove(tmp.path());
    test::FogliRegistra registra(host.path());
    EXPECT_EQ(EsportaExcel(true, risposta, cartella.path(), QStringLiteral("A.xlsx"), {}, kRisultatoEsporta),
              EsitoFoglio::Fallita);
    // With the database file gone, no library function is called; the user gets the path warning
    // and then kErrore.
    EXPECT_EQ(registra.calls(), QString());
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("Impossibile stabilire correttamente il percorso del database.\rPercorso di riferimento:\r")
                       + tmp.path() + QStringLiteral("\r\rNOTA: verificare la configurazione di dati.ini")},
                  {Kind::Error, QStringLiteral("Errore"), kErrore}}));
}

TEST_F(EsportaFoglioTest, ExcelAndExcelXReadBack)
{
    ASSERT_TRUE(test::installaLibreria(test::kMarvolteVero, host.path(), QStringLiteral("Marvolte.dll")));
    // Unlike the CSV route, the real libraries keep ";" and the line break inside texts and write
    // dates as dd/mm/yyyy.
    const QString atteso = QStringLiteral(
        "\"ID\";\"NOME\";\"NOTE\";\"IMPORTO\";\"PESO\";\"GIORNO\";\"ORA\";\"MOMENTO\";\"CONTEGGIO\"\n"
        "1;\"Caffè \"\"Roma\"\"; bar\";\"riga uno\nriga due\";1234,5;0,25;05/03/2024;13:45:10;05/03/2024 08:30:15;9000000000\n"
        "2;\"€ 5 l'uno\";;-7;;;;;\n");
    EXPECT_EQ(EsportaExcel(true, risposta, cartella.path() + QLatin1Char('/'), QStringLiteral("ARTICOLI.xlsx"), {},
                           kRisultatoApri),
              EsitoFoglio::Riuscita);
    EXPECT_EQ(test::leggiFoglio(inCartella(QStringLiteral("ARTICOLI.xlsx"))), atteso);
    EXPECT_EQ(EsportaExcel(false, risposta, cartella.path(), QStringLiteral("ARTICOLI.xls"), {}, kRisultatoApri),
              EsitoFoglio::Riuscita);
    EXPECT_EQ(test::leggiFoglio(inCartella(QStringLiteral("ARTICOLI.xls"))), atteso);
    EXPECT_EQ(test::fileIn(cartella.path()), (QStringList{QStringLiteral("ARTICOLI.xls"), QStringLiteral("ARTICOLI.xlsx")}));
    EXPECT_TRUE(recorder.messages().empty());
}

// ---------------------------------------------------------------- character converter and CSV library

class EsportaExcelLTest : public EsportaFoglioTest
{
protected:
    void SetUp() override
    {
        EsportaFoglioTest::SetUp();
        // The text file lies in a working folder of the export, the XLS file in the user's.
        testo = lavoro.filePath(QStringLiteral("EXPORT.csv"));
        utf8 = lavoro.filePath(QStringLiteral("EXPORTutf8.csv"));
        // The XLS goes to the fixture's folder, while the text file and its UTF-8 copy stay in
        // `lavoro`.
        xls = inCartella(QStringLiteral("EXPORT.xls"));
        // As the text file of the export writes it: Windows-1252.
        ASSERT_TRUE(test::scriviFile(testo, "ID;NOME;IMPORTO;NOTE\r\n1;Caff\xe8 \x80 5;  1.234,50;tre\r\n2;l'uno;-7;1.5\r\n"));
    }

    // The column kinds of the text file's four columns, in order; ColonneNumeriche turns them into
    // "0;2;".
    const std::vector<db::FieldKind> tipi = {db::FieldKind::Integer, db::FieldKind::String, db::FieldKind::Bcd,
                                             db::FieldKind::String};
    QTemporaryDir lavoro;
    QString testo, utf8, xls;
};

TEST_F(EsportaExcelLTest, TheTextFileGoesToTheLibraryAsUtf8)
{
    ASSERT_TRUE(test::installaLibreria(test::kFogliRegistra, host.path(), QStringLiteral("Zorquantelin.dll")));
    // A stale UTF-8 file from an earlier run must be replaced, not appended to.
    ASSERT_TRUE(test::scriviFile(utf8, "VECCHIO;FILE\r\n"));
    {
        test::FogliRegistra registra(host.path());
        EXPECT_EQ(EsportaExcelL(true, testo, xls, tipi, kRisultatoEsporta), EsitoFoglio::Riuscita);
        // CSVToXLSNum receives the UTF-8 copy, the XLS path, the separator and the numeric columns
        // "0;2;" (Integer at 0, Bcd at 2).
        EXPECT_EQ(registra.calls(), QStringLiteral("CSVToXLSNum\n%1\n%2\n;\n0;2;\n").arg(utf8, xls));
        EXPECT_EQ(registra.csv(), QStringLiteral("ID;NOME;IMPORTO;NOTE\r\n1;Caffè € 5;  1.234,50;tre\r\n2;l'uno;-7;1.5\r\n").toUtf8());
        EXPECT_TRUE(test::fileIn(lavoro.path()).isEmpty()) << "the text file and its UTF-8 copy are gone";
        EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"), kFatto}}));
    }
    recorder.clear();
    ASSERT_TRUE(test::scriviFile(testo, "A\r\n"));
    {
        test::FogliRegistra registra(host.path());
        EXPECT_EQ(EsportaExcelL(false, testo, xls, tipi, kRisultatoApri), EsitoFoglio::Riuscita);
        // Without numbers, CSVToXLS gets no column list.
        EXPECT_EQ(registra.calls(), QStringLiteral("CSVToXLS\n%1\n%2\n;\n").arg(utf8, xls));
        EXPECT_TRUE(recorder.messages().empty()) << "result 8 opens the file instead";
    }
    ASSERT_TRUE(test::scriviFile(testo, "A\r\n"));
    test::FogliRegistra fallisce(host.path(), 0);
    EXPECT_EQ(EsportaExcelL(false, testo, xls, tipi, kRisultatoEsporta), EsitoFoglio::Fallita);
    EXPECT_EQ(recorder.messages(), (std::vector<RecordedMessage>{{Kind::Error, QStringLiteral("Errore"), kErrore}}));
    EXPECT_TRUE(test::fileIn(lavoro.path()).isEmpty());
}

TEST_F(EsportaExcelLTest, AFailingCharacterConverterEndsTheExportWithItsText)
{
    ASSERT_TRUE(test::installaLibreria(test::kFogliRegistra, host.path(), QStringLiteral("Zorquantelin.dll")));
    QTemporaryDir programmi;
    test::programmaFinto(programmi, QStringLiteral("iconv"), "ID;NOME\n1;Caff",
                         "iconv: illegal input sequence at position 27\n", 1);
    // The variable names the folder where the character converter is looked for while `dir` lives.
    test::VariabileAmbiente dir("MELVORN_PROGRAMS_DIR", programmi.path());
    test::FogliRegistra registra(host.path());
    EXPECT_EQ(EsportaExcelL(true, testo, xls, tipi, kRisultatoEsporta), EsitoFoglio::Interrotta);
    EXPECT_EQ(registra.calls(), QString()) << "no conversion";
    EXPECT_TRUE(test::fileIn(lavoro.path()).isEmpty()) << "neither file is left";
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Error, QStringLiteral("Errore"),
                                             QStringLiteral("Conversione in UTF-8 del file \"%1\" non riuscita:\r\n\r\n"
                                                            "iconv: illegal input sequence at position 27")
                                                 .arg(testo)}}));

    // No character converter at all.
    recorder.clear();
    // The failed run removed the text file, so it is written again before iconv itself is removed.
    ASSERT_TRUE(test::scriviFile(testo, "A\r\n"));
    QFile::remove(programmi.filePath(QStringLiteral("iconv")));
    EXPECT_EQ(EsportaExcelL(true, testo, xls, tipi, kRisultatoEsporta), EsitoFoglio::Interrotta);
    ASSERT_EQ(recorder.messages().size(), 1u);
    // Only the start of the message is fixed; the rest is the reason the program could not be
    // started.
    EXPECT_TRUE(recorder.messages()[0].text.startsWith(
        QStringLiteral("Conversione in UTF-8 del file \"%1\" non riuscita:\r\n\r\nImpossibile avviare il programma \"%2\"")
            .arg(testo, programmi.filePath(QStringLiteral("iconv")))))
        << recorder.messages()[0].text.toStdString();
    EXPECT_TRUE(test::fileIn(lavoro.path()).isEmpty());
}

TEST_F(EsportaExcelLTest, WithoutLibraryOrFunction)
{
    // With no library, the text-file route warns where EsportaExcel reports an error.
    EXPECT_EQ(EsportaExcelL(true, testo, xls, tipi, kRisultatoEsporta), EsitoFoglio::Interrotta);
    ASSERT_TRUE(test::installaLibreria(test::kFogliSenzaFunzione, host.path(), QStringLiteral("Zorquantelin.dll")));
    for (bool numerico : {true, false}) {
        // Each call removes the text file, so it is rewritten before each attempt.
        ASSERT_TRUE(test::scriviFile(testo, "A\r\n"));
        EXPECT_EQ(EsportaExcelL(numerico, testo, xls, tipi, kRisultatoEsporta), EsitoFoglio::Interrotta);
    }
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::Warning, QStringLiteral("Attenzione"), QStringLiteral("Attenzione: file \"Zorquantelin.dll\" mancante")},
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("Attenzione: funzione \"CSVToXLSNum\" non trovata nel file \"Zorquantelin.dll\"")},
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("Attenzione: funzione \"CSVToXLS\" non trovata nel file \"Zorquantelin.dll\"")}}));
    EXPECT_TRUE(test::fileIn(lavoro.path()).isEmpty());
}

TEST_F(EsportaExcelLTest, ExcelLReadBack)
{
    ASSERT_TRUE(test::installaLibreria(test::kZorquantelinVero, host.path(), QStringLiteral("Zorquantelin.dll")));
    EXPECT_EQ(EsportaExcelL(true, testo, xls, tipi, kRisultatoApri), EsitoFoglio::Riuscita);
    // Only the XLS file lands in the user's folder.
    EXPECT_EQ(test::fileIn(cartella.path()), QStringList{QStringLiteral("EXPORT.xls")});
    // Numbers in the number columns only; a text there that is no number stays text.
    EXPECT_EQ(test::leggiFoglio(xls), QStringLiteral("\"ID\";\"NOME\";\"IMPORTO\";\"NOTE\"\n"
                                                     "1;\"Caffè € 5\";1234,5;\"tre\"\n"
                                                     "2;\"l'uno\";-7;\"1.5\"\n"));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST(ColonneNumericheTest, IntegerFloatAndBcdColumns)
{
    using db::FieldKind;
    // Example: SmallInt (0), Integer (2), LargeInt (3), Float (5) and Bcd (6) count as numeric,
    // each index followed by ";"; String, Date, Memo, DateTime and Boolean do not.
    EXPECT_EQ(ColonneNumeriche({FieldKind::SmallInt, FieldKind::String, FieldKind::Integer, FieldKind::LargeInt,
                                FieldKind::Date, FieldKind::Float, FieldKind::Bcd, FieldKind::Memo, FieldKind::DateTime,
                                FieldKind::Boolean}),
              QStringLiteral("0;2;3;5;6;"));
    // No columns give the empty string, with no trailing ";".
    EXPECT_EQ(ColonneNumeriche({}), QString());
}

TEST(ExecuteCommandAndAppendToFileTest, FailuresToStartOrToWriteAreErrors)
{
    QTemporaryDir dir;
    try {
        // The program starts, but the output file's folder "manca" does not exist, which is
        // reported as a write error.
        ExecuteCommandAndAppendToFile(QStringLiteral("/bin/true"), {}, dir.filePath(QStringLiteral("manca/uscita.txt")),
                                      dir.path());
        FAIL() << "no error";
    } catch (const ErroreEsportazione &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile scrivere il file \"%1\": cartella o file inesistente")
                                   .arg(dir.filePath(QStringLiteral("manca/uscita.txt"))));
    }
    try {
        // A program that does not exist is reported as a start failure, with the program's path in
        // the message.
        ExecuteCommandAndAppendToFile(dir.filePath(QStringLiteral("nessuno")), {}, dir.filePath(QStringLiteral("uscita.txt")),
                                      dir.path());
        FAIL() << "no error";
    } catch (const ErroreEsportazione &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Impossibile avviare il programma \"%1\":\r\ncartella o file inesistente")
                                   .arg(dir.filePath(QStringLiteral("nessuno"))));
    }
}

} // namespace
} // namespace melvorn::output
