// Exporting the answer from the query window, offscreen: "&Esporta", the
// export dialog with the settings of the window's call context or of the
// shared INI file, the text file, a local table's answer, and a failure
// followed by the older export.
#include "dbutil/MemTable.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "dialogs/RadioGroup.h"
#include "output/QIBEspForm.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "query/QueryFormFixture.h"
#include "query/RispostaQuery.h"
#include "support/CartellaSolaLettura.h"
#include "support/FogliStandIn.h"
#include "support/SelectRows.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QThread>

#include <gtest/gtest.h>

#include <ostream>

// Lets gtest print QString values in failure output as quoted UTF-8. It is declared in QString's
// namespace so argument-dependent lookup finds it.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::test {
namespace {

using messages::Kind;
using messages::RecordedMessage;
using output::TQIBEspForm;
using query::TIBLQueryForm;

// The information message that follows a successful text-file export.
const RecordedMessage kFatto{Kind::Information, QStringLiteral("Informazione"),
                             QStringLiteral("EXPORT SU FILE TERMINATO !!!")};

class EsportaFormTest : public QueryFormTest
{
protected:
    EsportaFormTest()
    {
        // The first name holds a ';' and both names hold 'è'. The expected files show the ';'
        // inside the value written as ',' and 'è' written as the single byte 0xE8.
        tmp.exec({QStringLiteral("CREATE TABLE ESPORTA (ID Integer NOT NULL PRIMARY KEY, NOME Varchar(12))"),
                  QStringLiteral("INSERT INTO ESPORTA VALUES (1, 'Caffè; bar')"),
                  QStringLiteral("INSERT INTO ESPORTA VALUES (2, 'Tè')")});
        // The tmp folder under the host path is the one the export dialog falls back on.
        QDir(host.path()).mkpath(QStringLiteral("tmp"));
    }

    // Opens the query window on ESPORTA for the given user. Passing 0 is how the INI-file test
    // opens without a user.
    Apertura esporta(qint32 utente)
    {
        Apertura a;
        a.tabella = QStringLiteral("ESPORTA");
        a.utente = utente;
        return a;
    }
    // Clicks the indexed button of the format radio group, in findChildren order. The tests use
    // index 2, the format that ExportXlsAnsi handles and that refuses a local table's answer, and
    // index 4, "Excel L".
    static void tipo(TQIBEspForm &d, int indice) { d.EditTipoExport->findChildren<QAbstractButton *>()[indice]->click(); }
    static QByteArray leggi(const QString &file)
    {
        QFile f(file);
        // A missing file reads as "<missing>", so comparisons fail with a readable value instead
        // of an empty one.
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    }
    // The export settings saved in the user database's TABQUORVEL, sorted by parameter. The three
    // host path parameters are left out because their values depend on where the test runs.
    QStringList parametri()
    {
        db::Database utenti;
        utenti.attach(host.filePath(QStringLiteral("user/user.fdb")), kUser, kPassword);
        return selectRows(utenti,
                          QStringLiteral("SELECT UTENTE, INTESTAZIONE, PARAMETRO, VALORE FROM TABQUORVEL WHERE "
                                         "PARAMETRO NOT IN ('Archivio', 'Directory bin', "
                                         "'Directory tabelle temporanee') ORDER BY PARAMETRO"),
                          QStringLiteral("-"));
    }
};

TEST_F(EsportaFormTest, TextFileWithTheCallContextsSettings)
{
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            // The query must have run before export is enabled.
            premi(f, "ButtonEseguiInterrogazione");
            EXPECT_TRUE(figlio<QPushButton>(f, "ButtonEsporta")->isEnabled());
            // The handler is registered before the button is pressed, because the dialog runs its
            // own loop once opened and the test can reach it only through this handler.
            alProssimo<TQIBEspForm>([&](TQIBEspForm &d) {
                EXPECT_EQ(d.windowTitle(), QStringLiteral("Esporta - Ditta: Dell'Orto S.r.l."));
                // The export folder falls back on the user's temporary folder.
                EXPECT_EQ(d.EditPercorso->text(), host.filePath(QStringLiteral("tmp")));
                EXPECT_EQ(d.EditNomeFile->text(), QStringLiteral("ESPORTA.CSV"));
                // Sets the tag that takes the place of line breaks in long memo text. It is saved
                // as StampaMemoEstesiTag below.
                d.EditTagSostRitornoCapo->setText(QStringLiteral("<br>"));
                d.OKBtn->click();
            });
            premi(f, "ButtonEsporta");
        },
        esporta(demo::kDemoUser));
    ASSERT_TRUE(aperta);
    EXPECT_EQ(leggi(host.filePath(QStringLiteral("tmp/ESPORTA.CSV"))), "ID;NOME\r\n1;Caff\xe8, bar\r\n2;T\xe8\r\n");
    EXPECT_EQ(recorder.messages(), std::vector<RecordedMessage>{kFatto});
    const QString ditta = QStringLiteral("1|Dell'Orto S.r.l.|");
    // The settings are stored per user and company of the call context. Parameters with no value
    // show as "-".
    EXPECT_EQ(parametri(), (QStringList{ditta + QStringLiteral("Excel Preimpostato|-"),
                                        ditta + QStringLiteral("Programma riferimento Excel|-"),
                                        ditta + QStringLiteral("StampaMemoEstesi|No"),
                                        ditta + QStringLiteral("StampaMemoEstesiTag|<br>")}));
}

TEST_F(EsportaFormTest, ALocalTableAnswerWithoutUserFromTheIniFile)
{
    QTemporaryDir cartella;
    {
        // Scoped so the INI file is written and released before the window reads it. The folder is
        // stored with a trailing '/', which the dialog shows as is.
        IniFile ini(paths::toLocalPath(kIniWindows));
        ini.writeString(demo::kDemoCompany, QStringLiteral("Directory export Query"), cartella.path() + QLatin1Char('/'));
        ini.save();
    }
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            // The rows a running sum leaves in a local table, shown in place of the statement's.
            db::MemTable somme;
            somme.addField(QStringLiteral("ID"), db::FieldKind::Integer);
            somme.addField(QStringLiteral("PROG"), db::FieldKind::Float);
            for (int i = 1; i <= 2; ++i) {
                somme.append();
                somme.setValue(0, i);
                somme.setValue(1, i * 1.5);
                somme.post();
            }
            f.TabRispTmp().MostraTabella(somme);
            // The library takes a select: a local table's answer is refused.
            alProssimo<TQIBEspForm>([&](TQIBEspForm &d) {
                EXPECT_EQ(d.EditPercorso->text(), cartella.path() + QLatin1Char('/'));
                // Format 2 is refused for a local table with one warning, and nothing is written.
                // The second export uses the default format and does write.
                tipo(d, 2);
                d.OKBtn->click();
            });
            premi(f, "ButtonEsporta");
            alProssimo<TQIBEspForm>([&](TQIBEspForm &d) { d.OKBtn->click(); });
            premi(f, "ButtonEsporta");
        },
        esporta(0));
    ASSERT_TRUE(aperta);
    // The local table's floats are written with a decimal comma, and 3.0 loses its decimals.
    EXPECT_EQ(leggi(cartella.filePath(QStringLiteral("ESPORTA.CSV"))), "ID;PROG\r\n1;1,5\r\n2;3\r\n");
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("Esportazione non disponibile per una risposta con somme progressive o parti "
                                  "intere: usare un altro formato")},
                  kFatto}));
    // With no user, the settings are saved to the company's section of the INI file instead of
    // TABQUORVEL.
    const IniFile ini(paths::toLocalPath(kIniWindows));
    EXPECT_EQ(ini.readString(demo::kDemoCompany, QStringLiteral("StampaMemoEstesi")), QStringLiteral("No"));
}

TEST_F(EsportaFormTest, AFailureIsShownThenTheOlderExportIsOffered)
{
    // A folder where ESPORTA.CSV cannot be written. valid() is false when it could not be set up,
    // and why() says why.
    CartellaSolaLettura chiusa(QStringLiteral("ESPORTA.CSV"));
    ASSERT_TRUE(chiusa.valid()) << chiusa.why().toStdString();
    QTemporaryDir altra;
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            alProssimo<TQIBEspForm>([&](TQIBEspForm &d) {
                d.EditPercorso->setText(chiusa.percorso() + QLatin1Char('/'));
                // Registered inside the first handler, before its OK, so it catches the older
                // export's dialog, which opens only after the failure.
                alProssimo<TQIBEspForm>([&](TQIBEspForm &vecchio) {
                    // The older export writes from the rows on screen.
                    vecchio.EditPercorso->setText(altra.path() + QLatin1Char('/'));
                    vecchio.OKBtn->click();
                });
                d.OKBtn->click();
            });
            premi(f, "ButtonEsporta");
        },
        esporta(demo::kDemoUser));
    ASSERT_TRUE(aperta);
    const auto m = recorder.messages();
    ASSERT_EQ(m.size(), 2u);
    EXPECT_EQ(m[0].kind, Kind::Error);
    const QString prefisso = QStringLiteral("Operazione fallita\r\n\r\n");
    // After the fixed prefix, the text must be one the helper accepts as the system's refusal for
    // that folder.
    EXPECT_TRUE(m[0].text.startsWith(prefisso) && chiusa.rifiuto(m[0].text.mid(prefisso.size())))
        << m[0].text.toStdString();
    EXPECT_EQ(m[1], kFatto);
    EXPECT_EQ(leggi(altra.filePath(QStringLiteral("ESPORTA.CSV"))), "ID;NOME\r\n1;Caff\xe8, bar\r\n2;T\xe8\r\n");
    // When the folder already held a file of that name, it must keep its earlier content.
    if (!chiusa.filePrima().isEmpty()) {
        EXPECT_EQ(leggi(chiusa.filePrima()), CartellaSolaLettura::kPrima);
    }
}

// The system's failure reaches the user as an Italian sentence naming the
// folder, never the C library's English text.
TEST_F(EsportaFormTest, AnExportIntoAMissingFolderSaysSoInItalian)
{
    const QString manca = host.filePath(QStringLiteral("tmp/manca"));
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            alProssimo<TQIBEspForm>([&](TQIBEspForm &d) {
                d.EditPercorso->setText(manca + QLatin1Char('/'));
                // The older export is cancelled, so the error is the only message.
                alProssimo<TQIBEspForm>([&](TQIBEspForm &vecchio) { vecchio.CancelBtn->click(); });
                d.OKBtn->click();
            });
            premi(f, "ButtonEsporta");
        },
        esporta(demo::kDemoUser));
    ASSERT_TRUE(aperta);
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::Error, QStringLiteral("Errore"),
                   QStringLiteral("Operazione fallita\r\n\r\nImpossibile scrivere nella cartella \"%1\": cartella o file "
                                  "inesistente")
                       .arg(manca)}}));
}

// "Excel L" makes its text file and the UTF-8 copy in a folder of its own:
// the user's files of those names in the export folder stay as they were.
TEST_F(EsportaFormTest, ExcelLLeavesTheUsersFilesOfItsIntermediateNamesAlone)
{
    ASSERT_TRUE(installaLibreria(kFogliRegistra, host.path(), QStringLiteral("Zorquantelin.dll")));
    FogliRegistra registra(host.path());
    const QString cartella = host.filePath(QStringLiteral("tmp"));
    // Files with the names of the export's text file and its UTF-8 copy. Neither may be touched.
    ASSERT_TRUE(scriviFile(cartella + QStringLiteral("/ESPORTA.csv"), "il mio csv\r\n"));
    ASSERT_TRUE(scriviFile(cartella + QStringLiteral("/ESPORTAutf8.csv"), "il mio utf8\r\n"));
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            alProssimo<TQIBEspForm>([&](TQIBEspForm &d) {
                tipo(d, 4);
                d.OKBtn->click();
            });
            premi(f, "ButtonEsporta");
        },
        esporta(demo::kDemoUser));
    ASSERT_TRUE(aperta);
    EXPECT_EQ(leggi(cartella + QStringLiteral("/ESPORTA.csv")), "il mio csv\r\n");
    EXPECT_EQ(leggi(cartella + QStringLiteral("/ESPORTAutf8.csv")), "il mio utf8\r\n");
    // The folder must list exactly the user's two files; nothing from the export is left there.
    EXPECT_EQ(fileIn(cartella), (QStringList{QStringLiteral("ESPORTA.csv"), QStringLiteral("ESPORTAutf8.csv")}))
        << "nothing of the export's is left there";
    // The recorded call gives the function name, the UTF-8 copy's path and the target path, one
    // per line.
    const QStringList chiamata = registra.calls().split(QLatin1Char('\n'));
    ASSERT_GE(chiamata.size(), 3) << registra.calls().toStdString();
    EXPECT_EQ(chiamata[0], QStringLiteral("CSVToXLSNum"));
    // The copy lies in a hidden folder of the export folder named ".melvorn-" plus twelve
    // lowercase letters or digits, ending in ".d".
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^%1/\\.melvorn-[a-z0-9]{12}\\.d/ESPORTAutf8\\.csv$")
                                       .arg(QRegularExpression::escape(cartella)))
                    .match(chiamata[1])
                    .hasMatch())
        << chiamata[1].toStdString();
    EXPECT_EQ(chiamata[2], cartella + QStringLiteral("/ESPORTA.xls"));
    // The copy handed to the library holds 'è' as UTF-8, unlike the single-byte text file.
    EXPECT_EQ(registra.csv(), "ID;NOME\r\n1;Caffè, bar\r\n2;Tè\r\n");
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{{Kind::Warning, QStringLiteral("Attenzione"),
                                             QStringLiteral("EXPORT SU FILE EXCEL TERMINATO !!!")}}));
}

TEST_F(EsportaFormTest, AnAnswerThatFailsPartWayLeavesTheEarlierFile)
{
    // Row 900 divides by zero: the window shows the first pages, the export reads them all.
    tmp.exec({QStringLiteral("CREATE TABLE GUASTA (ID Integer NOT NULL PRIMARY KEY, Q COMPUTED BY (10 / (ID - 900)))"),
              QStringLiteral("INSERT INTO GUASTA (ID) WITH RECURSIVE N AS (SELECT 1 AS I FROM RDB$DATABASE UNION ALL "
                             "SELECT I + 1 FROM N WHERE I < 1000) SELECT I FROM N")});
    const QString file = host.filePath(QStringLiteral("tmp/GUASTA.CSV"));
    ASSERT_TRUE(scriviFile(file, "il file di prima"));
    Apertura a = esporta(demo::kDemoUser);
    a.tabella = QStringLiteral("GUASTA");
    // Set only when the older export's dialog shows after the failure.
    bool vecchio = false;
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            alProssimo<TQIBEspForm>([&](TQIBEspForm &d) {
                alProssimo<TQIBEspForm>([&](TQIBEspForm &v) {
                    vecchio = true;
                    v.OKBtn->click();
                });
                d.OKBtn->click();
            });
            premi(f, "ButtonEsporta");
        },
        a);
    ASSERT_TRUE(aperta);
    EXPECT_TRUE(vecchio) << "the older export's dialog did not show";
    const auto m = recorder.messages();
    ASSERT_FALSE(m.empty());
    EXPECT_EQ(m[0].kind, Kind::Error);
    EXPECT_TRUE(m[0].text.startsWith(QStringLiteral("Operazione fallita\r\n\r\n")) && m[0].text.contains(QStringLiteral("divide")))
        << m[0].text.toStdString();
    // The earlier file keeps its content, and no partial or extra file is left in the folder.
    EXPECT_EQ(leggi(file), "il file di prima");
    EXPECT_EQ(fileIn(host.filePath(QStringLiteral("tmp"))), QStringList{QStringLiteral("GUASTA.CSV")});
}

TEST_F(EsportaFormTest, ExportAndOpenHandsTheFileToTheSpreadsheetProgram)
{
    ASSERT_TRUE(installaLibreria(kFogliRegistra, host.path(), QStringLiteral("Marvolte.dll")));
    FogliRegistra registra(host.path());
    // A recording program in a folder whose name has blanks.
    QTemporaryDir cartella;
    QDir(cartella.path()).mkpath(QStringLiteral("Foglio di calcolo"));
    const QString programma = cartella.filePath(QStringLiteral("Foglio di calcolo/calc"));
    const QString registro = cartella.filePath(QStringLiteral("argomenti.txt"));
    // A shell script that appends each argument it receives, one per line, to argomenti.txt. Its
    // folder name has blanks, so the check proves the path reached it as one argument.
    ASSERT_TRUE(scriviFile(programma, QStringLiteral("#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\" >> '%1'; done\n")
                                          .arg(registro)
                                          .toUtf8()));
    QFile(programma).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const QString esportazioni = host.filePath(QStringLiteral("tmp/con spazi"));
    QDir().mkpath(esportazioni);

    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            alProssimo<TQIBEspForm>([&](TQIBEspForm &d) {
                tipo(d, 2);
                d.EditPercorso->setText(esportazioni + QLatin1Char('/'));
                d.EditEseguibileExcel->setText(programma);
                // This button exports and then starts the program named in EditEseguibileExcel on
                // the exported file.
                d.BitBtnApriExcel->click();
            });
            premi(f, "ButtonEsporta");
        },
        esporta(demo::kDemoUser));
    ASSERT_TRUE(aperta);
    EXPECT_TRUE(registra.calls().startsWith(QStringLiteral("ExportXlsAnsi\n"))) << registra.calls().toStdString();
    QByteArray argomenti;
    // The program runs on its own, so the record is polled every 10 ms, for up to 500 tries (about
    // 5 s).
    for (int i = 0; i < 500 && argomenti.isEmpty(); ++i) {
        QThread::msleep(10);
        argomenti = QFile::exists(registro) ? leggiFile(registro) : QByteArray();
    }
    // Exactly one argument must arrive: the full path of the .xls file, with its blanks kept.
    EXPECT_EQ(argomenti, (esportazioni + QStringLiteral("/ESPORTA.xls\n")).toUtf8());
    EXPECT_TRUE(recorder.messages().empty());
}

} // namespace
} // namespace melvorn::test
