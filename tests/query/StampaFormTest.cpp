// Printing the answer from the query window, offscreen: the options dialog
// from "&Stampa", the text pages through our second engine to its preview
// and a PDF, and the list engine's roads with a recording engine.
#include "dbutil/LocalTable.h"
#include "dbutil/MemTable.h"
#include "dialogs/RadioGroup.h"
#include "output/TitStForm.h"
#include "output/pe/PeEngine.h"
#include "platform/Format.h"
#include "platform/IniFile.h"
#include "platform/Paths.h"
#include "platform/Win1252.h"
#include "platform/llengine/LlDialogs.h"
#include "platform/llengine/LlEngine.h"
#include "platform/stampa/AnteprimaForm.h"
#include "platform/stampa/RecordedPages.h"
#include "query/QueryFormFixture.h"
#include "query/RispostaQuery.h"
#include "support/CartellaSolaLettura.h"
#include "support/ModalScript.h"
#include "support/PdfText.h"
#include "support/PrivateCups.h"
#include "support/RegistroL6.h"
#include "support/SelectRows.h"

#include <QAbstractButton>
#include <QCryptographicHash>
#include <QDirIterator>
#include <QCheckBox>
#include <QComboBox>
#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>

#include <gtest/gtest.h>

#include <ostream>

// Lets googletest show QString values as quoted text in failure output instead of raw bytes.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::test {
namespace {

using output::TTitStForm;
using query::TIBLQueryForm;

// Holds two temporary folders used as the bin and work folders, plus helpers that script the
// options dialog and read back what each engine produced.
class StampaFormTest : public QueryFormTest
{
protected:
    StampaFormTest()
    {
        tmp.exec(QStringLiteral("CREATE TABLE STAMPA (ID Integer NOT NULL PRIMARY KEY, NOME Varchar(12), "
                                "IMPORTO Double precision)"));
        QStringList righe;
        // Row i gets ID i, name 'nome i' and amount i.5; for example, row 3 is (3, 'nome 3', 3.5).
        // That makes twelve records to spread over pages.
        for (int i = 1; i <= 12; ++i)
            righe << QStringLiteral("INSERT INTO STAMPA VALUES (%1, 'nome %1', %1.5)").arg(i);
        tmp.exec(righe);
        // The print looks for and writes its report files in bin/Report, so the folder must exist
        // before any test prints.
        QDir(bin.path()).mkpath(QStringLiteral("Report"));
    }

    // Ten rows a page, for the window's company.
    static void righePerPagina(const TIBLQueryForm &f)
    {
        IniFile ini(paths::toLocalPath(kIniWindows));
        ini.writeString(f.Ditta(), QStringLiteral("RigheStampaQuery"), QStringLiteral("10"));
        ini.save();
    }
    // Returns the whole ini file as bytes, or an empty array when it cannot be opened, so a
    // cancelled print can be checked to have stored nothing.
    static QByteArray iniAttuale()
    {
        QFile f(paths::toLocalPath(kIniWindows));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    // Deletes every preview still alive, so one test's windows never count in the next test's
    // anteprime().
    ~StampaFormTest() override
    {
        for (QWidget *w : anteprime())
            delete w;
    }

    // Returns the opening arguments with both folders ending in '/'; CartellaBin replaces the bin
    // folder to try other endings.
    Apertura stampa()
    {
        Apertura a;
        a.tabella = QStringLiteral("STAMPA");
        a.bin = bin.path() + QLatin1Char('/');
        a.lavoro = lavoro.path() + QLatin1Char('/');
        return a;
    }

    // Kind 2 prints only when this descriptor is in bin/Report; without it the bin-folder message
    // appears instead.
    void copiaText()
    {
        ASSERT_TRUE(QFile::copy(QStringLiteral(MELVORN_PE_REPORTS "/TEXT.rpt"),
                                bin.filePath(QStringLiteral("Report/TEXT.rpt"))));
    }

    // "&Stampa", the options chosen by `scelta`, then OK (or Cancel).
    static void stampa(TIBLQueryForm &f, int tipo, const std::function<void(TTitStForm &)> &scelta = {},
                       bool ok = true)
    {
        // The script must be registered before the button is pressed, because the options dialog
        // opens inside that press.
        alProssimo<TTitStForm>([=](TTitStForm &d) {
            // The tipo argument indexes the radio buttons in the order findChildren returns them:
            // 0 and 1 reach the list engine, and 2 reaches the text engine.
            d.RadioGroup1->findChildren<QAbstractButton *>()[tipo]->click();
            if (scelta)
                scelta(d);
            (ok ? d.OKBtn : d.CancelBtn)->click();
        });
        premi(f, "ButtonStampa");
    }

    static std::vector<QWidget *> anteprime()
    {
        std::vector<QWidget *> out;
        for (QWidget *w : QApplication::allWidgets())
            if (qobject_cast<stampa::TAnteprimaForm *>(w))
                out.push_back(w);
        return out;
    }

    // The line table's lines, page by page, as the engine draws them .
    QStringList righeStampate() const
    {
        // Column 0 holds the page number and column 3 the text. Because pagina starts at 0, the
        // first row of page 1 already emits a "--" marker.
        db::LocalTable t(lavoro.filePath(QStringLiteral("STAMPE/TEXT/RIGHET")), QStringLiteral("RIGHET.DB"));
        t.open();
        QStringList out;
        int pagina = 0;
        for (const auto &r : t.rows()) {
            // A "--" goes in at each change of page. Rows on pages 1, 1, 2 with texts a, b, c give
            // "--", a, b, "--", c, which is the shape testiPagine produces.
            if (r[0].toInt64() != pagina) {
                pagina = int(r[0].toInt64());
                out << QStringLiteral("--");
            }
            // A null text becomes an empty string, so blank lines still keep their place in the
            // comparison.
            const QString testo = r[3].isNull() ? QString() : r[3].toString();
            out << testo;
        }
        return out;
    }

    // Both folders are removed with the fixture, taking every report, project and line table
    // written during the test.
    QTemporaryDir bin;
    QTemporaryDir lavoro;
};

// Puts a "--" before each recorded page's texts, so the preview's pages compare directly with
// righeStampate().
QStringList testiPagine(const stampa::RecordedPages &pages)
{
    QStringList out;
    for (int p = 0; p < pages.pageCount(); ++p)
        out << QStringLiteral("--") << pages.texts(p);
    return out;
}

TEST_F(StampaFormTest, TextPagesThroughTheSecondEngineToItsPreviewAndAPdf)
{
    copiaText();
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            // Ten rows a page is what makes twelve records come out as exactly four pages below.
            righePerPagina(f);
            // The width is set to 30 before printing; the text print must leave it at 45.
            f.LarghezzaStampa = 30;
            // With the text kind chosen, the dialog must already propose TEXT as the report name.
            stampa(f, 2, [](TTitStForm &d) { EXPECT_EQ(d.EditNomeReport->text(), QStringLiteral("TEXT")); });
            EXPECT_EQ(f.LarghezzaStampa, 45);
            ASSERT_EQ(anteprime().size(), 1u);
            QWidget *anteprima = anteprime().front();
            EXPECT_EQ(anteprima->windowTitle(), QStringLiteral("STAMPA QUERY"));
            // The preview belongs to the form and is not modal, so the script carries on while it
            // stays open.
            EXPECT_EQ(anteprima->parentWidget(), &f);
            EXPECT_FALSE(anteprima->isModal());
            const auto pagine = pe::PEPagineFinestra(anteprima);
            ASSERT_NE(pagine, nullptr);
            // 12 records, 3 on each page of 10 with its header and footer: 4 pages.
            EXPECT_EQ(pagine->pageCount(), 4);
            // What the preview shows must match, page by page and line by line, the line table the
            // engine filled.
            EXPECT_EQ(testiPagine(*pagine), righeStampate());

            const QString pdf = lavoro.filePath(QStringLiteral("query.pdf"));
            // Answers the save dialog that ButtonPdf opens: it types the PDF path and accepts.
            ModalScript salva([&](QWidget *d) {
                d->findChild<QLineEdit *>(QStringLiteral("fileNameEdit"))->setText(pdf);
                static_cast<QDialog *>(d)->accept();
            });
            anteprima->findChild<QAbstractButton *>(QStringLiteral("ButtonPdf"))->click();
            // The whitespace on both sides of the 4 means a count such as 40 or 14 would not
            // match.
            EXPECT_TRUE(pdfInfo(pdf).contains(QRegularExpression(QStringLiteral("Pages:\\s+4\\s"))))
                << pdfInfo(pdf).toStdString();
            // Deleted here so the preview does not outlive the form that is its parent.
            delete anteprima;
        },
        stampa());
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(StampaFormTest, AMissingReportOrWorkFolderIsSaidAndNothingShows)
{
    // No copiaText here: bin/Report has no TEXT.rpt, so the text print has no descriptor.
    Apertura a = stampa();
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            stampa(f, 2);
            EXPECT_TRUE(anteprime().empty());
        },
        a);
    EXPECT_TRUE(aperta);
    // A single information message, and no preview, is the whole outcome of the missing
    // descriptor.
    EXPECT_EQ(recorder.messages(),
              (std::vector<messages::RecordedMessage>{
                  {messages::Kind::Information, QStringLiteral("Informazione"),
                   QStringLiteral("ATTENZIONE: directory bin errata o CRW non inizializzato")}}));

    // A file that is none of our descriptors: the same.
    recorder.clear();
    {
        QFile finto(bin.filePath(QStringLiteral("Report/TEXT.rpt")));
        ASSERT_TRUE(finto.open(QIODevice::WriteOnly));
        // Bytes that open as a file but are not a descriptor must get the same message as no file
        // at all.
        finto.write("{\\rtf1 not a report}");
    }
    apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            stampa(f, 2);
            EXPECT_TRUE(anteprime().empty());
        },
        a);
    EXPECT_EQ(recorder.messages(),
              (std::vector<messages::RecordedMessage>{
                  {messages::Kind::Information, QStringLiteral("Informazione"),
                   QStringLiteral("ATTENZIONE: directory bin errata o CRW non inizializzato")}}));

    // Third case: a valid descriptor, but the work folder points at that descriptor file, so the
    // print cannot create its subfolders under it.
    recorder.clear();
    QFile::remove(bin.filePath(QStringLiteral("Report/TEXT.rpt")));
    copiaText();
    a.lavoro = bin.filePath(QStringLiteral("Report/TEXT.rpt")) + QLatin1Char('/');
    apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            stampa(f, 2);
            EXPECT_TRUE(anteprime().empty());
        },
        a);
    // The message ends with the folder the engine tried to make: the work path followed by
    // STAMPE/TEXT/TESTATT.
    EXPECT_EQ(recorder.messages(),
              (std::vector<messages::RecordedMessage>{
                  avviso(QStringLiteral("Impossibile creare la cartella di stampa:\r\n") + a.lavoro +
                         QStringLiteral("STAMPE/TEXT/TESTATT"))}));
}

TEST_F(StampaFormTest, ListEngineRoadsWriteTheirProjectsAndCancelPrintsNothing)
{
    // Records every list-engine call as a text line in chiamate for the lifetime of this object.
    RegistroL6 registro;
    const QString progetto = bin.filePath(QStringLiteral("Report/KVTTemp.Lst"));
    // Reads the generated project as Windows-1252 text; an absent file gives an empty string.
    auto contenuto = [&] {
        QFile file(progetto);
        return file.open(QIODevice::ReadOnly) ? win1252::decode(file.readAll()) : QString();
    };
    // The engine is told the lowercase name ".lst" with backslashes, while the file on disk is
    // KVTTemp.Lst; the Report listing below checks that these stay one file.
    const QString avvioAtteso =
        QStringLiteral("LlPrintWithBoxStart(2, %1Report\\KVTTemp.lst, 512, 2, IBLQueryForm, Stampa in corso...)")
            .arg(bin.path() + QLatin1Char('/'));
    // Returns the first start call, or an empty string when the engine was never started.
    auto avvio = [&] {
        for (const QString &c : registro.chiamate)
            if (c.startsWith(QStringLiteral("LlPrintWithBoxStart")))
                return c;
        return QString();
    };
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            righePerPagina(f);
            // Snapshot taken after the rows-per-page setting, so any change made by the cancelled
            // print would show.
            const QByteArray ini = iniAttuale();
            // Cancel: nothing printed, nothing stored.
            stampa(f, 1, {}, false);
            EXPECT_TRUE(registro.chiamate.isEmpty());
            EXPECT_EQ(iniAttuale(), ini);

            // Kind 0: the advanced project, one file whatever the letter case.
            stampa(f, 0);
            EXPECT_EQ(avvio(), avvioAtteso);
            EXPECT_TRUE(contenuto().contains(QStringLiteral("TipoRiga")));
            const QString avanzato = contenuto();
            // After a generated advanced project the form must not keep its LST file flagged as
            // valid.
            EXPECT_FALSE(f.FileLSTValido);
            // Kind 1: the standard project in the same file, the text pages printed.
            registro.chiamate.clear();
            stampa(f, 1);
            // After both kinds the folder still holds only KVTTemp.Lst, despite the engine calls
            // spelling it with lowercase letters.
            EXPECT_EQ(QDir(bin.filePath(QStringLiteral("Report"))).entryList(QDir::Files),
                      QStringList{QStringLiteral("KVTTemp.Lst")});
            EXPECT_NE(contenuto(), avanzato);
            // The standard project written over the advanced one has exactly 257 CRLF line ends.
            EXPECT_EQ(contenuto().count(QStringLiteral("\r\n")), 257);
            // Page 1's first line: the title.
            EXPECT_TRUE(registro.chiamate.contains(QStringLiteral("LlDefineFieldExt(Descrizione, Ditta: %1 Tabella: "
                                                                  "STAMPA  Data: %2, 0x10000000)")
                                                       .arg(f.Ditta(), format::dateToText(QDate::currentDate()))))
                << registro.chiamate.join(QLatin1Char('\n')).toStdString();
            // Kind 0 again: written again.
            stampa(f, 0);
            // Kind 0 rewrites the project, so the file is byte for byte the advanced text from the
            // first run.
            EXPECT_EQ(contenuto(), avanzato);

            // A named project that is missing: the question; No prints nothing.
            registro.chiamate.clear();
            // The next confirmation is answered No, so the missing MIO project must lead to no
            // engine call at all.
            recorder.answer(false);
            stampa(f, 0, [](TTitStForm &d) { d.EditNomeReport->setText(QStringLiteral("MIO")); });
            EXPECT_TRUE(registro.chiamate.isEmpty());
            recorder.answer(true);
            // Answered Yes, the print goes on with the generated project, starting exactly as an
            // unnamed kind 0 does.
            stampa(f, 0, [](TTitStForm &d) { d.EditNomeReport->setText(QStringLiteral("MIO")); });
            EXPECT_EQ(avvio(), avvioAtteso);
        },
        stampa());
    EXPECT_TRUE(aperta);
    const messages::RecordedMessage domanda{
        messages::Kind::Confirmation, QStringLiteral("Conferma"),
        QStringLiteral("Report di tipo LST non trovato. Stampo con tracciati standard?")};
    // One question for each attempt with the missing MIO project, whatever the answer.
    EXPECT_EQ(recorder.messages(), (std::vector<messages::RecordedMessage>{domanda, domanda}));
}

TEST_F(StampaFormTest, ALocalTableAnswerPrintsItsOwnRows)
{
    RegistroL6 registro;
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            // The rows a running sum leaves in a local table, shown in place of the statement's.
            db::MemTable somme;
            somme.addField(QStringLiteral("ID"), db::FieldKind::Integer);
            somme.addField(QStringLiteral("PROG"), db::FieldKind::Float);
            // Two rows: (1, 1.5) and (2, 3.0).
            for (int i = 1; i <= 2; ++i) {
                somme.append();
                somme.setValue(0, i);
                somme.setValue(1, i * 1.5);
                somme.post();
            }
            // From here on the answer grid shows the local table instead of the query's STAMPA
            // rows.
            f.TabRispTmp().MostraTabella(somme);
            stampa(f, 0);
        },
        stampa());
    EXPECT_TRUE(aperta);
    // PROG exists only in the local table, so its field definition shows the print took its fields
    // from the rows shown.
    EXPECT_TRUE(registro.chiamate.contains(QStringLiteral("LlDefineFieldExt(PROG, 3, 0x08000000)")))
        << registro.chiamate.join(QLatin1Char('\n')).toStdString();
    EXPECT_TRUE(recorder.messages().empty());
}

// ---------------------------------------------------------------- the engine's destinations

// Where the engine's options dialog sends the pages, and what the user is
// told then: the list engine's two kinds, each to a queue that refuses jobs,
// to a PDF file in a missing and in an unwritable folder, and to a PDF file
// that can be written.
TEST_F(StampaFormTest, AListEnginePrintThatFailsIsToldAndEndsThere)
{
    PrivateCups cups;
    QString why;
    // When a private print server cannot be started, the refusing-queue case is left out and the
    // test is marked skipped at the end.
    const bool conCups = cups.start(&why);
    if (conCups) {
        cups.use();
        ASSERT_TRUE(cups.addQueue(PrivateCups::kQueue, &why)) << why.toStdString();
        // The queue exists but refuses jobs, so a print sent there must fail and be reported.
        ASSERT_TRUE(cups.run(QStringLiteral("cupsreject"), {PrivateCups::kQueue}, &why)) << why.toStdString();
    }
    // The folder's listing is kept so the end of the test can prove a failed PDF wrote nothing
    // there.
    CartellaSolaLettura solaLettura(QStringLiteral("query.pdf"));
    const QStringList primaSolaLettura = solaLettura.contenuto();
    const QString riuscito = lavoro.filePath(QStringLiteral("query.pdf"));
    struct Caso
    {
        QString nome;
        int destinazione;
        QString dove; // the queue or the file
        QString messaggio; // empty: printed
    };
    std::vector<Caso> casi{
        {QStringLiteral("missing folder"), ll::LlDestPdf, lavoro.filePath(QStringLiteral("manca/query.pdf")),
         QStringLiteral("Stampa non riuscita sul file %1:\r\ncartella o file inesistente")},
        {QStringLiteral("written"), ll::LlDestPdf, riuscito, {}},
    };
    // The unwritable case runs only where a read-only folder could actually be set up.
    if (solaLettura.valid())
        casi.push_back({QStringLiteral("unwritable folder"), ll::LlDestPdf,
                        solaLettura.percorso() + QStringLiteral("/query.pdf"),
                        QStringLiteral("Stampa non riuscita sul file %1:\r\npermesso negato")});
    if (conCups)
        casi.push_back({QStringLiteral("refusing queue"), ll::LlDestPrinter, PrivateCups::kQueue,
                        QStringLiteral("Stampa non riuscita sulla stampante %1")});

    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            // Every destination is tried with both list-engine kinds, and each pass starts with no
            // PDF and no messages.
            for (const int tipo : {0, 1}) {
                for (const Caso &caso : casi) {
                    SCOPED_TRACE(QStringLiteral("kind %1, %2").arg(tipo).arg(caso.nome).toStdString());
                    // Removing the PDF first means the written case cannot pass on a file left by
                    // an earlier pass.
                    QFile::remove(riuscito);
                    recorder.clear();
                    bool boxVisibile = true;
                    // Checked while the options dialog is up: no progress box may be visible yet.
                    // boxVisibile starts true, so the expectation also fails if the dialog never
                    // shows.
                    alProssimo<ll::PrintOptionsDialog>([&](ll::PrintOptionsDialog &d) {
                        boxVisibile = false;
                        for (QWidget *w : QApplication::allWidgets())
                            boxVisibile = boxVisibile || (qobject_cast<ll::ProgressBox *>(w) && w->isVisible());
                        // findData selects the destination entry by its value, not by its position
                        // in the combo.
                        d.ComboDestinazione->setCurrentIndex(d.ComboDestinazione->findData(caso.destinazione));
                        if (caso.destinazione == ll::LlDestPdf)
                            d.EditFilePdf->setText(caso.dove);
                        else
                            d.ComboStampante->setCurrentText(caso.dove);
                        d.accept();
                    });
                    stampa(f, tipo);
                    EXPECT_FALSE(boxVisibile);
                    EXPECT_TRUE(anteprime().empty());
                    // After the print, the form must be the only visible top-level window: no
                    // progress box or preview is left behind.
                    for (QWidget *w : QApplication::topLevelWidgets())
                        EXPECT_FALSE(w->isVisible() && w != &f) << w->objectName().toStdString();
                    if (caso.messaggio.isEmpty()) {
                        EXPECT_TRUE(recorder.messages().empty());
                        EXPECT_TRUE(pdfInfo(riuscito).contains(QStringLiteral("Pages:")))
                            << pdfInfo(riuscito).toStdString();
                    } else {
                        // The case's text gets its path or queue; for example, the missing-folder
                        // case names lavoro/manca/query.pdf.
                        const messages::RecordedMessage errore{messages::Kind::Error, QStringLiteral("Errore"),
                                                               caso.messaggio.arg(caso.dove)};
                        EXPECT_EQ(recorder.messages(), std::vector<messages::RecordedMessage>{errore});
                    }
                }
            }
        },
        stampa());
    EXPECT_TRUE(aperta);
    // A failed print to a missing folder must not create that folder.
    EXPECT_FALSE(QFileInfo::exists(lavoro.filePath(QStringLiteral("manca"))));
    EXPECT_EQ(solaLettura.contenuto(), primaSolaLettura);
    // GTEST_SKIP comes last so every other check has already run before the test is marked
    // skipped.
    if (conCups)
        EXPECT_TRUE(cups.jobs().isEmpty());
    else
        GTEST_SKIP() << "the refusing queue was not tried: " << why.toStdString();
}

// ---------------------------------------------------------------- the bin folder as stored

// The stored bin folder with no final separator, with "/" and with "\\":
// every road of the print dialog finds the same "Report" folder in it.
class CartellaBin : public StampaFormTest, public ::testing::WithParamInterface<const char *>
{
};

// The file argument of the last engine call of that name.
QString fileDellaChiamata(const QStringList &chiamate, const QString &nome)
{
    // Scans from the end so the latest call with that name wins. For "LlPrintWithBoxStart(2,
    // <path>, 512, ...)", splitting on ", " puts the path at index 1; LlDefineLayout carries its
    // file at index 3. With no such call, the result is an empty string.
    for (qsizetype i = chiamate.size() - 1; i >= 0; --i)
        if (chiamate[i].startsWith(nome + QLatin1Char('(')))
            return chiamate[i].split(QStringLiteral(", ")).value(nome == QStringLiteral("LlDefineLayout") ? 3 : 1);
    return {};
}

TEST_P(CartellaBin, EveryPrintRoadFindsTheReportFolder)
{
    copiaText();
    const QString report = bin.filePath(QStringLiteral("Report"));
    {
        // An empty MIO.lst that "Sfoglia" can select; its contents are never read as a valid
        // project in this test.
        QFile mio(report + QStringLiteral("/MIO.lst"));
        ASSERT_TRUE(mio.open(QIODevice::WriteOnly));
    }
    Apertura a = stampa();
    // The parameter decides how the bin folder ends: with nothing, "/" or "\\".
    a.bin = bin.path() + QLatin1String(GetParam());
    RegistroL6 registro;
    // Turns the engine's path, which may use backslashes, into an absolute local path so it
    // compares with report.
    auto locale = [](const QString &file) { return QFileInfo(paths::toLocalPath(file)).absoluteFilePath(); };
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            // Text pages through the shipped TEXT.rpt.
            stampa(f, 2);
            EXPECT_EQ(anteprime().size(), 1u);
            for (QWidget *w : anteprime())
                delete w;

            // The generated advanced project.
            stampa(f, 0);
            EXPECT_EQ(locale(fileDellaChiamata(registro.chiamate, QStringLiteral("LlPrintWithBoxStart"))),
                      report + QStringLiteral("/KVTTemp.Lst"));

            // The user's own project, chosen through "Sfoglia", opened in the designer and printed.
            QString partenza;
            stampa(f, 0, [&](TTitStForm &d) {
                alProssimo<QFileDialog>([&](QFileDialog &s) {
                    // Records the folder the file dialog opens in, which must be the Report folder
                    // whatever the bin folder's ending.
                    partenza = s.directory().absolutePath();
                    s.selectFile(report + QStringLiteral("/MIO.lst"));
                    static_cast<QDialog &>(s).accept();
                });
                d.ButtonSfoglia->click();
                EXPECT_EQ(d.EditNomeReport->text(), QStringLiteral("MIO"));
                // Opening the designer also leads to a layout call naming the chosen project,
                // checked below.
                d.ButtonEditReport->click();
            });
            EXPECT_EQ(partenza, report);
            EXPECT_EQ(locale(fileDellaChiamata(registro.chiamate, QStringLiteral("LlDefineLayout"))),
                      report + QStringLiteral("/MIO.lst"));
            EXPECT_EQ(locale(fileDellaChiamata(registro.chiamate, QStringLiteral("LlPrintWithBoxStart"))),
                      report + QStringLiteral("/MIO.lst"));

            // The text pages through the user's own project.
            registro.chiamate.clear();
            stampa(f, 1, [](TTitStForm &d) { d.EditNomeReport->setText(QStringLiteral("MIO")); });
            EXPECT_EQ(locale(fileDellaChiamata(registro.chiamate, QStringLiteral("LlPrintWithBoxStart"))),
                      report + QStringLiteral("/MIO.lst"));
        },
        a);
    EXPECT_TRUE(aperta);
    EXPECT_TRUE(recorder.messages().empty()) << ::testing::PrintToString(recorder.messages());
    // Nothing beside the bin folder.
    EXPECT_FALSE(QFileInfo::exists(bin.path() + QStringLiteral("Report")));
    EXPECT_EQ(QDir(report).entryList(QDir::Files),
              (QStringList{QStringLiteral("KVTTemp.Lst"), QStringLiteral("MIO.lst"), QStringLiteral("TEXT.rpt")}));
}

// The test names come from the parameter's position: no separator, slash or backslash.
INSTANTIATE_TEST_SUITE_P(Separatori, CartellaBin, ::testing::Values("", "/", "\\"),
                         [](const auto &info) {
                             return std::string(info.index == 0 ? "None" : info.index == 1 ? "Slash" : "Backslash");
                         });

// ---------------------------------------------------------------- report files spoilt by hand

// A report file the print reads, spoilt: the user is told in one message
// whole, nothing shows, and every file and row stays as it was.
struct CasoFileReport
{
    // Used as the test's name and as its printed form in failure output.
    const char *nome;
    int tipo;           // the kind of print chosen in the options
    const char *report; // the name typed in the options, or empty
    const char *file;   // under the bin folder
    // Must return bytes that are not empty; the test asserts this before writing them.
    std::function<QByteArray()> contenuto;
    // The expected message, with "<bin>" replaced by the bin folder and its trailing slash before
    // comparing.
    QString messaggio; // "<bin>" stands for the bin folder with its slash
};

void PrintTo(const CasoFileReport &c, std::ostream *os) { *os << c.nome; }

// Bytes as a binary file of another program has them: its magic, NULs,
// high bytes, and here and there a line that reads like ours.
QByteArray binario(const QByteArray &magia, const QByteArray &esca)
{
    QByteArray b = magia;
    for (int i = 0; i < 4096; ++i)
        b += char((i * 7919 + i / 3) & 0xFF);
    // The explicit length of 6 is needed because the literal holds a NUL, which would otherwise
    // end it after the CRLF.
    b.insert(200, "\r\n" + esca + QByteArray("\r\n\0\xff\xfe", 6));
    // This offset counts the bytes added by the insert above.
    b.insert(1000, "\n" + esca);
    return b;
}

// A project as the designer writes it, then edited into nonsense: a section
// without its brackets, numbers in words, cut off in the middle of an object.
QByteArray progettoRovinato()
{
    // Starts from a real designer project, so the damage sits among lines that still parse; a read
    // failure gives empty bytes, which the test's assert catches.
    QFile f(QStringLiteral(MELVORN_LL_DATA "/Griglia.lst"));
    if (!f.open(QIODevice::ReadOnly))
        return {};
    QByteArray p = f.readAll();
    p.replace("[Layout]", "Layout]");
    p.replace(" xSize=210000", " xSize=largo come un A4");
    p.replace("ObjectCount=3", "ObjectCount=tre");
    // Keeps the first two thirds; a 3000-byte project keeps 2000 bytes and ends mid-object.
    p.truncate(p.size() * 2 / 3);
    return p + "\r\n}}} qui ho cambiato io {{{\r\n";
}

class FileReportRovinati : public StampaFormTest, public ::testing::WithParamInterface<CasoFileReport>
{
protected:
    // Every file under a folder with its size and digest.
    static QStringList fileSotto(const QString &radice)
    {
        // Lists hidden files too, each with its path relative to the root, its size and its SHA-1.
        // Unreadable files are marked as such, and sorting makes the listing independent of
        // iteration order.
        QStringList out;
        QDirIterator it(radice, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString path = it.next();
            QFile f(path);
            out << QDir(radice).relativeFilePath(path) +
                       (f.open(QIODevice::ReadOnly)
                            ? QStringLiteral(" %1 %2").arg(f.size()).arg(QString::fromLatin1(
                                  QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha1).toHex()))
                            : QStringLiteral(" unreadable"));
        }
        out.sort();
        return out;
    }
    // The STAMPA rows in ID order, with nulls shown as "<null>", to prove the failed print changed
    // no data.
    QStringList righeStampa() { return selectRows(tmp.db(), QStringLiteral("SELECT * FROM STAMPA ORDER BY ID"), QStringLiteral("<null>")); }
};

TEST_P(FileReportRovinati, AreToldInOneMessageAndNothingChanges)
{
    const CasoFileReport &caso = GetParam();
    {
        // The spoilt bytes are written before any snapshot, so they are part of the state that
        // must stay unchanged.
        QFile f(bin.filePath(QLatin1String(caso.file)));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        const QByteArray bytes = caso.contenuto();
        ASSERT_FALSE(bytes.isEmpty());
        ASSERT_EQ(f.write(bytes), bytes.size());
    }
    // Both snapshots are taken before the form opens and compared after it closes.
    const QStringList file = fileSotto(bin.path());
    const QStringList righe = righeStampa();
    const bool aperta = apri(
        [&](TIBLQueryForm &f) {
            premi(f, "ButtonEseguiInterrogazione");
            // The descriptor case types an empty name, leaving the kind 2 print to find TEXT.rpt
            // by itself.
            stampa(f, caso.tipo, [&](TTitStForm &d) { d.EditNomeReport->setText(QLatin1String(caso.report)); });
            EXPECT_TRUE(anteprime().empty());
            for (QWidget *w : QApplication::topLevelWidgets())
                EXPECT_FALSE(w->isVisible() && w != &f) << w->objectName().toStdString();
        },
        stampa());
    EXPECT_TRUE(aperta);
    QString messaggio = caso.messaggio;
    messaggio.replace(QStringLiteral("<bin>"), bin.path() + QLatin1Char('/'));
    EXPECT_EQ(recorder.messages(), (std::vector<messages::RecordedMessage>{
                                       {messages::Kind::Information, QStringLiteral("Informazione"), messaggio}}));
    // Nothing under the bin folder may be added, removed or rewritten, including the spoilt file
    // itself.
    EXPECT_EQ(fileSotto(bin.path()), file);
    EXPECT_EQ(righeStampa(), righe);
}

// Expected for a spoilt list project; the path uses a backslash before MIO.lst, just as the
// message shows it.
const QString kNonValido = QStringLiteral("Attenzione: il file <bin>Report\\MIO.lst non è un report valido per questa "
                                          "query\r\nSugg.: controllare i campi con totali alla fine.");
const QString kBinErrata = QStringLiteral("ATTENZIONE: directory bin errata o CRW non inizializzato");

// Two spoilt list projects lead to the invalid-report message; a binary text descriptor leads to
// the bin-folder message.
INSTANTIATE_TEST_SUITE_P(
    Casi, FileReportRovinati,
    ::testing::Values(
        CasoFileReport{"ProjectEditedIntoNonsense", 0, "MIO", "Report/MIO.lst", progettoRovinato, kNonValido},
        CasoFileReport{"ProjectThatIsBinary", 0, "MIO", "Report/MIO.lst",
                       [] { return binario(QByteArray("\x00\x00\x01\x00", 4), "[Description]\r\n FileVersion=6"); }, kNonValido},
        // Another engine's report (a compound file) where ours is read.
        CasoFileReport{"DescriptorThatIsBinary", 2, "", "Report/TEXT.rpt",
                       [] {
                           return binario(QByteArray("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8),
                                          "[Report]\r\nFormato=melvorn-pe 1\r\nTipo=Testo");
                       },
                       kBinErrata}),
    [](const auto &info) { return std::string(info.param.nome); });

} // namespace
} // namespace melvorn::test
