// Our report library (libTorb.so) loaded by file name as the program loads
// it: the preview of the QR labels and of a table, the PDF file, the
// designer of layouts, the requests it cannot serve, and unloading it
// after every call. Its windows and boxes are its own: they are driven
// here as a user would, once they open modally.

#include "LabelsFixture.h"
#include "LetturaQr.h"
#include "QrFixture.h"

#include "DatiStampa.h"
#include "LayoutEtichette.h"
#include "RichiestaTorb.h"

#include "host/DemoData.h"
#include "labels/ZemGenQr.h"
#include "labels/ZemGenQrStampa.h"
#include "platform/IniFile.h"
#include "platform/stampa/Documento.h"
#include "platform/SiblingLibrary.h"
#include "platform/TorbApi.h"
#include "platform/Win1252.h"
#include "support/CartellaSolaLettura.h"
#include "support/TorbStandIn.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMessageBox>
#include <QPainter>
#include <QPointer>
#include <QPlainTextEdit>
#include <QPrintPreviewWidget>
#include <QProcess>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

#include <gtest/gtest.h>

#include <dlfcn.h>

#include <cstdlib>
#include <functional>
#include <iostream>

namespace melvorn::test {
namespace {

// The user in front of the library's windows: each step waits for a modal
// window (a message box, or one of the given name) and acts on it. A step
// may open another modal window, which the next step then handles.
class Utente
{
public:
    // Nothing is driven until the event loop runs. The library's modal windows run their own local
    // event loops, so this 10 ms timer keeps firing while the call that opened them is still
    // blocked. It matches the steps strictly in the order they were added.
    Utente()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] {
            // Only the topmost modal widget is looked at, so a window that is not modal is never
            // acted on.
            QWidget *w = QApplication::activeModalWidget();
            // With no modal window open, this tick does nothing and the next one tries again.
            if (!w)
                return;
            // A box no step expects is kept and closed, so that the test
            // fails on its text instead of waiting for ever.
            if (m_fatti >= m_passi.size()) {
                // Only a message box is closed here. A window of any other kind with no step left
                // is left as it is.
                if (auto *box = qobject_cast<QMessageBox *>(w)) {
                    const QString testo = box->text();
                    // The text is built from its characters so that the kept string has data of
                    // its own. The prefix makes any comparison of scatole with the expected texts
                    // fail visibly.
                    scatole << QStringLiteral("<unexpected> ") + QString(testo.constData(), testo.size());
                    // done() ends the box's local event loop, so the call that opened it returns.
                    box->done(QMessageBox::Cancel);
                }
                return;
            }
            const auto &[nome, azione] = m_passi[m_fatti];
            // The name "QMessageBox" stands for any message box, whatever its objectName is; every
            // other name must equal the window's objectName.
            const bool scatola = nome == QLatin1String("QMessageBox");
            // A window that does not match the next step is left open for a later tick. For
            // example, while the preview's save dialog is on top, only a step named "SalvaPdf" is
            // taken.
            if (scatola ? !qobject_cast<QMessageBox *>(w) : w->objectName() != nome)
                return;
            // The step is counted before its action runs, so a window the action opens is matched
            // against the following step.
            ++m_fatti;
            // Run apart from the timer, which stays still while its own
            // handler runs: a step may open a nested window for the next one.
            QMetaObject::invokeMethod(
                &m_timer, [azione = azione, finestra = QPointer<QWidget>(w)] {
                    // If the window has already gone, the step stays counted but its action is
                    // skipped.
                    if (finestra)
                        azione(*finestra);
                },
                Qt::QueuedConnection);
        });
        // The timer runs from construction, so steps added later, even after earlier ones were
        // done, are picked up on the next tick.
        m_timer.start(10);
    }
    // poi appends a step made of a window name and an action, and returns the user so that calls
    // can be chained. Steps can also be added after the earlier steps have run.
    Utente &poi(const QString &finestra, std::function<void(QWidget &)> azione)
    {
        m_passi.push_back({finestra, std::move(azione)});
        return *this;
    }
    // A message box: its text is kept, the box answered with the button.
    Utente &scatola(QMessageBox::StandardButton bottone = QMessageBox::Ok)
    {
        // The action captures this, so the Utente must outlive every box it answers. The text is
        // added to scatole before the box is answered.
        return poi(QStringLiteral("QMessageBox"), [this, bottone](QWidget &w) {
            // The matcher takes this step only for a window that qobject_cast recognises as a
            // QMessageBox, so the static_cast refers to one.
            auto &box = static_cast<QMessageBox &>(w);
            // A copy of its own: the text may live in the library, which
            // may be gone when the test reads it.
            const QString testo = box.text();
            scatole << QString(testo.constData(), testo.size());
            box.button(bottone)->click();
        });
    }
    // True only when every step added has been matched. For example, with two steps added and two
    // matched it is true, and with one matched it is false.
    bool finito() const { return m_fatti == m_passi.size(); }

    // The box texts in the order they were seen, including the unexpected ones marked
    // "<unexpected>".
    QStringList scatole;

private:
    // The timer is a member, so the polling stops when the Utente is destroyed.
    QTimer m_timer;
    std::vector<std::pair<QString, std::function<void(QWidget &)>>> m_passi;
    // The index of the next step to match; it only grows.
    size_t m_fatti = 0;
};

// figlio finds a descendant by objectName. A miss is recorded as a failure that names the child,
// and the test goes on with a null pointer.
template <class W>
W *figlio(QWidget &w, const char *nome)
{
    W *f = w.findChild<W *>(QString::fromLatin1(nome));
    EXPECT_NE(f, nullptr) << nome;
    return f;
}

void clicca(QWidget &w, const char *nome)
{
    // The click happens only when the button was found, so a missing button records a failure
    // instead of stopping the step.
    if (auto *b = figlio<QAbstractButton>(w, nome))
        b->click();
}

// The user types the file's path in the save dialog and confirms.
void salvaCome(QWidget &w, const QString &file)
{
    // The save dialog's file-name field is found by its objectName.
    auto *nome = w.findChild<QLineEdit *>(QStringLiteral("fileNameEdit"));
    // ASSERT_NE in a void helper only returns from salvaCome. The dialog is then left open.
    ASSERT_NE(nome, nullptr);
    nome->setText(file);
    // accept() confirms the dialog as the OK button would, so the dialog's exec returns Accepted
    // with the typed path.
    static_cast<QDialog &>(w).accept();
}

// esegui runs a command, waits for it for at most 60 seconds and returns its standard output
// decoded as UTF-8. Standard error is not kept.
QString esegui(const QString &programma, const QStringList &argomenti)
{
    QProcess p;
    p.start(programma, argomenti);
    // A command that does not finish in time gives a marker text. A comparison against it then
    // fails and shows the program's name.
    if (!p.waitForFinished(60000))
        return QStringLiteral("<%1 did not finish>").arg(programma);
    return QString::fromUtf8(p.readAllStandardOutput());
}

QString pagineDelPdf(const QString &file)
{
    // pdfinfo prints a line such as "Pages:          2"; mid(6) drops "Pages:" and trimmed()
    // leaves "2".
    for (const QString &riga : esegui(QStringLiteral("pdfinfo"), {file}).split(QLatin1Char('\n')))
        if (riga.startsWith(QLatin1String("Pages:")))
            return riga.mid(6).trimmed();
    // Without a "Pages:" line, the marker text makes the page-count comparison fail and shows why.
    return QStringLiteral("<no page count>");
}

QByteArray byte(const QString &file)
{
    QFile f(file);
    // A file that cannot be opened reads as "<missing>" rather than as empty bytes, so it never
    // equals empty or expected content.
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
}

// The layout as the project ships it, with CR LF lines as the designer writes it.
QByteArray layoutConCrLf()
{
    QByteArray b = byte(QStringLiteral(MELVORN_ZEMGENQR_LBL));
    // All line ends are first made LF and then turned into CR LF. A file that already had CR LF
    // therefore does not get CR CR LF: "a\r\nb\n" becomes "a\nb\n" and then "a\r\nb\r\n".
    b.replace("\r\n", "\n");
    b.replace("\n", "\r\n");
    return b;
}

class TorbTest : public QrTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first, because the host folder it prepares is used just below.
        QrTest::SetUp();
        // No printer of this machine is ever reached.
        qputenv("CUPS_SERVER", QFile::encodeName(host.path() + QStringLiteral("/no-cups.sock")));
        // The library is installed into the host folder before each test, and the test stops here
        // if that fails.
        ASSERT_TRUE(installaTorb(kTorbVero, host.path()));
    }
    void TearDown() override
    {
        // The variable is cleared before the base TearDown, in the reverse order of SetUp.
        qunsetenv("CUPS_SERVER");
        QrTest::TearDown();
    }

    // Codes A01 to A<n> printed as the QR-code window prints them: images, then rows.
    std::unique_ptr<labels::TZemGenQrStampa> righeQr(int numeri)
    {
        // The generator makes codes A01 up to A<numeri>, as the tests below read them from the
        // labels.
        labels::TZemGenQr qr;
        qr.NumeroFine = numeri;
        qr.Formattazione = 2;
        qr.Prefisso = QStringLiteral("A");
        qr.Cartella = cartella.path();
        qr.Scala = 10;
        // Each code gives four rows, as the tests count them. For example, righeQr(8) gives 32
        // labels, and righeQr(30) gives 120 rows.
        auto stampa = std::make_unique<labels::TZemGenQrStampa>(*tabX, 4);
        // The steps run in this order: Prepara, Inizia, Genera, Conferma.
        stampa->Prepara();
        stampa->Inizia();
        qr.Genera(stampa.get(), {});
        stampa->Conferma();
        // A caller that drops the result still finds the rows in ST_ZEMGENQR, as the selects of
        // later tests show.
        return stampa;
    }

    // One call of the export with a request text, the library loaded for it.
    void chiama(const QString &richiesta)
    {
        // The library is loaded by name for this call only. When libreria goes out of scope at the
        // end of chiama, it is released; NothingOfTheLibraryOutlivesTheCall checks that it is then
        // no longer loaded.
        const sibling::Library libreria(QString::fromLatin1(torb::kLibreria));
        ASSERT_TRUE(libreria.isLoaded()) << libreria.error().toStdString();
        // The exported function is looked up by name and cast to the signature declared for it.
        auto mostra = reinterpret_cast<torb::ShowTorb11UniFormDFn>(libreria.symbol(torb::kShowTorb11UniFormD));
        ASSERT_NE(mostra, nullptr);
        // The request goes in as UTF-8. The call blocks while the library's modal windows are
        // open, and the steps of a live Utente drive them.
        mostra(demo::kDemoUser, 0, richiesta.toUtf8().constData());
    }

    // The request asks for a preview straight away. The values go in as they stand, without XML
    // escaping, so a path or a select holding "&" or "<" makes a hand-made request that is read by
    // its tags.
    static QString anteprima(const QString &file, const QString &select, const QString &titolo = QStringLiteral("Prova"))
    {
        return QStringLiteral("<KVTForm><NomeReport>%1</NomeReport><TitoloStampa>%2</TitoloStampa><SQLStampa>%3"
                              "</SQLStampa><AnteprimaDiretta>1</AnteprimaDiretta></KVTForm>")
            .arg(file, titolo, select);
    }
    // The request opens the designer straight away on the named file, with no select.
    static QString designer(const QString &file)
    {
        return QStringLiteral("<KVTForm><NomeReport>%1</NomeReport><TitoloStampa>Prova</TitoloStampa>"
                              "<EditaReportDiretto>1</EditaReportDiretto></KVTForm>")
            .arg(file);
    }
    // The path where the QR-code window's layout is read and where the designer saves it.
    QString layout() const { return bin + QStringLiteral("/Report/ZEMGENQR.LBL"); }
};

// ---------------------------------------------------------------- the preview

TEST_F(TorbTest, ThePreviewShowsTheLabelsOfTheQrCodes)
{
    copiaLayout();
    // Three codes of four labels each make 12 labels, which fit on one sheet of 28.
    auto stampa = righeQr(3);
    QStringList letti;
    QString titolo, pagina;
    int pagine = 0;
    Utente utente;
    // The step is registered before Anteprima, because Anteprima does not return until the preview
    // window has been closed.
    utente.poi(QStringLiteral("AnteprimaForm"), [&](QWidget &w) {
        titolo = w.windowTitle();
        // The large window and fitToWidth make the QR images in the grab big enough to be decoded.
        w.resize(1400, 1600);
        auto *vista = figlio<QPrintPreviewWidget>(w, "Anteprima");
        vista->fitToWidth();
        pagine = vista->pageCount();
        pagina = figlio<QLabel>(w, "LabelPagina")->text();
        // grab() renders the preview widget into an image, from which every QR code found is
        // decoded.
        letti = leggiTuttiQr(vista->grab().toImage());
        clicca(w, "ButtonChiudi");
    });
    // This returns only after the step has clicked ButtonChiudi.
    stampa->Anteprima();
    EXPECT_TRUE(utente.finito());
    EXPECT_EQ(titolo, QStringLiteral("Stampa QRCodes"));
    EXPECT_EQ(pagine, 1);
    EXPECT_EQ(pagina, QStringLiteral("Pagina 1 di 1"));
    // The decoding order in the image is not fixed, so the texts are sorted before comparing: four
    // of each code.
    letti.sort();
    EXPECT_EQ(letti, (QStringList{"A01", "A01", "A01", "A01", "A02", "A02", "A02", "A02", "A03", "A03", "A03", "A03"}));
}

TEST_F(TorbTest, PdfWritesThePagesAndStampaNeedsADefaultPrinter)
{
    copiaLayout();
    // The 28 labels of the first sheet and the 4 left over make 2 pages.
    auto stampa = righeQr(8); // 32 labels, 28 on a sheet
    const QString pdf = cartella.filePath(QStringLiteral("etichette.pdf"));
    int pagine = 0;
    Utente utente;
    utente
        .poi(QStringLiteral("AnteprimaForm"),
             [&](QWidget &w) {
                 pagine = figlio<QPrintPreviewWidget>(w, "Anteprima")->pageCount();
                 // The save dialog runs its own event loop inside this click, so it is handled by
                 // the "SalvaPdf" step before the next click runs.
                 clicca(w, "ButtonPdf"); // opens the save dialog
                 // The box opened by this click is the .scatola() step that follows "SalvaPdf".
                 clicca(w, "ButtonStampa"); // no printer: a message
                 clicca(w, "ButtonChiudi");
             })
        .poi(QStringLiteral("SalvaPdf"),
             [&](QWidget &w) {
                 salvaCome(w, pdf);
             })
        .scatola();
    stampa->Anteprima();
    EXPECT_TRUE(utente.finito());
    EXPECT_EQ(pagine, 2);
    // The written file has the same two pages the preview showed.
    EXPECT_EQ(pagineDelPdf(pdf), QStringLiteral("2"));
    const QString testo = esegui(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
    for (const char *codice : {"A01", "A07", "A08"})
        EXPECT_EQ(testo.count(QLatin1String(codice)), 4) << codice;
    // The ".*" filter with Hidden lists only names that begin with a dot. Expecting an empty list
    // shows that no hidden file was left in the folder beside the PDF.
    EXPECT_EQ(QDir(cartella.path()).entryList({QStringLiteral(".*")}, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
              QStringList())
        << "nothing is left beside it";
    // The one box is the refusal from ButtonStampa, because CUPS_SERVER points the client at a
    // path with no server, so there is no default printer.
    EXPECT_EQ(utente.scatole, QStringList{QStringLiteral("Nessuna stampante predefinita: impossibile stampare")});
}

// "Salva PDF" into a folder that refuses writing: the user is told with the
// file's name; an earlier file of that name stays as it was and nothing is
// left beside it.
TEST_F(TorbTest, PdfIntoAFolderThatRefusesWriting)
{
    CartellaSolaLettura solaLettura(QStringLiteral("etichette.pdf"));
    // When the read-only folder cannot be set up here, the test is skipped with its reason.
    if (!solaLettura.valid())
        GTEST_SKIP() << solaLettura.why().toStdString();
    copiaLayout();
    auto stampa = righeQr(1);
    const QString pdf = solaLettura.percorso() + QStringLiteral("/etichette.pdf");
    // prima is true when the folder already holds a file of that name. The save dialog then asks
    // whether to replace it, which adds one box to the steps.
    const bool prima = !solaLettura.filePrima().isEmpty();
    Utente utente;
    utente
        .poi(QStringLiteral("AnteprimaForm"),
             [&](QWidget &w) {
                 clicca(w, "ButtonPdf");
                 clicca(w, "ButtonChiudi");
             })
        .poi(QStringLiteral("SalvaPdf"), [&](QWidget &w) { salvaCome(w, pdf); });
    // The save dialog asks this question before the library tries to write.
    if (prima)
        utente.scatola(QMessageBox::Yes); // the save dialog's question: replace it?
    // The last box is the library's report that the file could not be written.
    utente.scatola();
    stampa->Anteprima();
    EXPECT_TRUE(utente.finito());
    ASSERT_FALSE(utente.scatole.isEmpty());
    // The last box must be the refusal that CartellaSolaLettura expects for this folder.
    EXPECT_TRUE(solaLettura.rifiuto(utente.scatole.last())) << utente.scatole.last().toStdString();
    if (prima) {
        // The earlier file keeps its bytes, and it is still the only entry in the folder.
        EXPECT_EQ(byte(pdf), CartellaSolaLettura::kPrima);
        EXPECT_EQ(solaLettura.contenuto(), QStringList{QStringLiteral("etichette.pdf")});
    } else {
        // With no earlier file, a refused write leaves no file at all.
        EXPECT_FALSE(QFileInfo::exists(pdf));
    }
}

TEST_F(TorbTest, AnyOtherFileShowsTheRowsAsATableReadFromTheLiteralTags)
{
    // Two codes give 8 rows, numbered 1 to 8. "PROGRESSIVO < 7" keeps six of them: 1 to 4 with
    // A01, and 5 and 6 with A02.
    auto stampa = righeQr(2);
    // A request made by hand: no declaration, values as they stand.
    const QString progetto = host.path() + QStringLiteral("/Stampa & elenco.LST");
    {
        QFile f(progetto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The project is written in Windows-1252 with CR LF line ends, so the "à" in Città checks
        // how the designer decodes it.
        f.write(win1252::encode(QStringLiteral("[Project]\r\nFileVersion=6\r\nTitolo=Città\r\n")));
    }
    // The raw "&", "<>" and "<" make this text invalid as XML, so the library has to read each
    // value between its literal tags.
    const QString richiesta = QStringLiteral(
        "<KVTForm><SQLStampa>SELECT PROGRESSIVO, CODICE FROM ST_ZEMGENQR WHERE CODICE <> 'a&b' AND PROGRESSIVO < 7 "
        "ORDER BY PROGRESSIVO</SQLStampa><NomeReport>%1</NomeReport><TitoloStampa>Stampa Elenco & codici</TitoloStampa>"
        "<AnteprimaDiretta>1</AnteprimaDiretta></KVTForm>").arg(progetto);
    const QString pdf = cartella.filePath(QStringLiteral("tabella.pdf"));
    QString titolo, testoProgetto;
    bool salvaVisibile = true, solaLettura = false;
    Utente utente;
    utente.poi(QStringLiteral("AnteprimaForm"), [&](QWidget &w) {
        titolo = w.windowTitle();
        clicca(w, "ButtonPdf");
        clicca(w, "ButtonChiudi");
    });
    utente.poi(QStringLiteral("SalvaPdf"), [&](QWidget &w) {
        salvaCome(w, pdf);
    });
    chiama(richiesta);
    // The title keeps its "&" as it was written in the request.
    EXPECT_EQ(titolo, QStringLiteral("Stampa Elenco & codici"));
    // -layout keeps each table row on one line. Blank lines are dropped and spaces collapsed, so
    // the comparison does not depend on column widths.
    const QStringList righe = esegui(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    QStringList compatte;
    for (const QString &r : righe)
        if (!r.simplified().isEmpty())
            compatte << r.simplified();
    // The title, the column heading, the six rows kept by the WHERE clause and the page footer.
    EXPECT_EQ(compatte, (QStringList{"Stampa Elenco & codici", "PROGRESSIVO CODICE", "1 A01", "2 A01", "3 A01", "4 A01",
                                     "5 A02", "6 A02", "Pagina 1 di 1"}))
        << righe.join(QLatin1Char('|')).toStdString();

    // The designer shows a report project, and saves nothing.
    Utente lettore;
    lettore.poi(QStringLiteral("EditorTestoForm"), [&](QWidget &w) {
        testoProgetto = figlio<QPlainTextEdit>(w, "Testo")->toPlainText();
        solaLettura = figlio<QPlainTextEdit>(w, "Testo")->isReadOnly();
        salvaVisibile = figlio<QPushButton>(w, "ButtonSalva")->isVisible();
        clicca(w, "ButtonChiudi");
    });
    // The designer opens the same project by itself, with no select.
    chiama(designer(progetto));
    EXPECT_TRUE(lettore.finito());
    // The Windows-1252 bytes are shown decoded, and the CR LF line ends are shown as LF.
    EXPECT_EQ(testoProgetto, QStringLiteral("[Project]\nFileVersion=6\nTitolo=Città\n"));
    EXPECT_TRUE(solaLettura);
    EXPECT_FALSE(salvaVisibile);
}

TEST_F(TorbTest, AGridProjectIsLaidOutByTheListPrintEngine)
{
    // Thirty codes of four rows each make 120 rows, enough for three pages of the grid.
    righeQr(30); // 120 rows
    // The file name has the form "StKVTGrid_" followed by digits, with the .LST extension the
    // request names.
    const QString progetto = host.path() + QStringLiteral("/StKVTGrid_20240131154502123.LST");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MELVORN_LL_DATA "/Griglia.lst"), progetto));
    // The copy may carry the source's permissions, so owner read and write are set; the designer
    // step below removes the file and saves it again.
    QFile::setPermissions(progetto, QFile::ReadOwner | QFile::WriteOwner);
    // The bytes before the designer runs, compared after it saves the text unchanged.
    const QByteArray prima = byte(progetto);
    const QString select = QStringLiteral("SELECT PROGRESSIVO AS CODICE, CODICE AS DESCRIZIONE FROM ST_ZEMGENQR "
                                          "ORDER BY PROGRESSIVO");
    const QString pdf = cartella.filePath(QStringLiteral("griglia.pdf"));
    QString titolo;
    int pagine = 0;
    Utente utente;
    utente
        .poi(QStringLiteral("AnteprimaForm"),
             [&](QWidget &w) {
                 titolo = w.windowTitle();
                 pagine = figlio<QPrintPreviewWidget>(w, "Anteprima")->pageCount();
                 clicca(w, "ButtonPdf");
                 clicca(w, "ButtonChiudi");
             })
        .poi(QStringLiteral("SalvaPdf"), [&](QWidget &w) { salvaCome(w, pdf); });
    chiama(anteprima(progetto, select, QStringLiteral("Stampa ST_ZEMGENQR")));
    EXPECT_TRUE(utente.finito());
    EXPECT_EQ(titolo, QStringLiteral("Stampa ST_ZEMGENQR"));
    // 120 rows over 3 pages, shown both in the preview and in the written PDF.
    EXPECT_EQ(pagine, 3);
    EXPECT_EQ(pagineDelPdf(pdf), QStringLiteral("3"));
    const QString testo = esegui(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), pdf, QStringLiteral("-")})
                              .simplified();
    // The report's heading and column titles come first; each row then shows PROGRESSIVO as Codice
    // and the code as Descrizione.
    EXPECT_TRUE(testo.startsWith(QStringLiteral(R"(Elenco articoli Ditta "Rossi" srl Codice Descrizione 1 A01 2 A01)")))
        << testo.toStdString();
    EXPECT_TRUE(testo.contains(QStringLiteral("120 A30 Pag. 3 di 3"))) << testo.toStdString();
    // The column heading is repeated once on each of the three pages.
    EXPECT_EQ(testo.count(QStringLiteral("Codice Descrizione")), 3);

    // The designer: the select's columns as fields; an unchanged text saved as it was.
    QStringList nomi;
    bool solaLettura = true;
    Utente progettista;
    progettista.poi(QStringLiteral("EditorTestoForm"), [&](QWidget &w) {
        auto *lista = figlio<QListWidget>(w, "ListaNomi");
        for (int i = 0; i < lista->count(); ++i)
            nomi << lista->item(i)->text();
        solaLettura = figlio<QPlainTextEdit>(w, "Testo")->isReadOnly();
        // The file is removed before saving, so the byte comparison at the end proves that the
        // save wrote it again, not that it was left untouched.
        QFile::remove(progetto);
        clicca(w, "ButtonSalva");
        clicca(w, "ButtonChiudi");
    });
    chiama(QStringLiteral("<KVTForm><SQLStampa>%1</SQLStampa><NomeReport>%2</NomeReport><TitoloStampa>Stampa "
                          "ST_ZEMGENQR</TitoloStampa><EditaReportDiretto>1</EditaReportDiretto></KVTForm>")
               .arg(select, progetto));
    EXPECT_TRUE(progettista.finito());
    // Each column of the select is listed with its kind. PROGRESSIVO, renamed CODICE, is a number;
    // the code, renamed DESCRIZIONE, is text.
    EXPECT_EQ(nomi, (QStringList{QStringLiteral("CODICE (campo, numero)"), QStringLiteral("DESCRIZIONE (campo, testo)")}));
    // Unlike the hand-made project above, a grid project opens editable.
    EXPECT_FALSE(solaLettura);
    EXPECT_EQ(byte(progetto), prima);
}

// The print server with its queue as this user's default printer; the
// reason to skip when it cannot run here.
QString avviaCodaPredefinita(PrivateCups &cups)
{
    // A reason from avviaCups makes the caller skip the test.
    if (QString why = avviaCups(cups); !why.isEmpty())
        return why;
    QString why;
    // A failure to set the default queue is recorded here, but an empty reason is still returned,
    // so the test goes on and fails later.
    EXPECT_TRUE(cups.run(QStringLiteral("lpadmin"), {QStringLiteral("-d"), PrivateCups::kQueue}, &why))
        << why.toStdString();
    return {};
}

TEST_F(TorbTest, StampaSendsThePagesToTheDefaultQueueAsPdf)
{
    PrivateCups cups;
    // A machine where the private print server cannot run skips the test instead of failing it.
    if (const QString why = avviaCodaPredefinita(cups); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    copiaLayout();
    // Eight codes make 32 labels, which fill two sheets.
    auto stampa = righeQr(8);
    Utente utente;
    utente.poi(QStringLiteral("AnteprimaForm"), [&](QWidget &w) {
        clicca(w, "ButtonStampa"); // the options are hidden: straight to the default printer
        clicca(w, "ButtonChiudi");
    });
    stampa->Anteprima();
    EXPECT_TRUE(utente.finito());
    // The test waits up to 30 seconds for the server to receive one job's data.
    ASSERT_TRUE(cups.waitForReceived(1, 30000));
    const QByteArray dati = cups.received().value(0);
    EXPECT_TRUE(dati.startsWith("%PDF-")) << dati.left(16).toStdString();
    const QString pdf = cartella.filePath(QStringLiteral("ricevuto.pdf"));
    {
        QFile f(pdf);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(dati);
    }
    EXPECT_EQ(pagineDelPdf(pdf), QStringLiteral("2"));
    // The job list is read only after the server reports the job.
    ASSERT_TRUE(cups.waitForJobs(1));
    const QList<PrivateCups::Job> lavori = cups.jobs();
    ASSERT_EQ(lavori.size(), 1);
    // The job carries the preview window's title.
    EXPECT_EQ(lavori[0].title, QStringLiteral("Stampa QRCodes"));
    EXPECT_TRUE(lavori[0].completed());
}

// The default queue refuses jobs: the user is told that the print failed,
// and nothing is queued; once the queue accepts again, Stampa prints.
TEST_F(TorbTest, StampaToAQueueThatRefusesJobsIsTold)
{
    PrivateCups cups;
    if (const QString why = avviaCodaPredefinita(cups); !why.isEmpty())
        GTEST_SKIP() << why.toStdString();
    QString why;
    // cupsreject makes the default queue refuse new jobs while it stays the default.
    ASSERT_TRUE(cups.run(QStringLiteral("cupsreject"), {PrivateCups::kQueue}, &why)) << why.toStdString();
    copiaLayout();
    auto stampa = righeQr(1);
    Utente utente;
    utente
        .poi(QStringLiteral("AnteprimaForm"),
             [&](QWidget &w) {
                 clicca(w, "ButtonStampa");
                 clicca(w, "ButtonChiudi");
             })
        .scatola();
    stampa->Anteprima();
    EXPECT_TRUE(utente.finito());
    // The one box reports the failed print and names the printer.
    EXPECT_EQ(utente.scatole, QStringList{QStringLiteral("Stampa non riuscita sulla stampante Etichette")});
    EXPECT_TRUE(cups.jobs().isEmpty());

    // cupsaccept opens the queue again, and the same prepared print is previewed a second time.
    ASSERT_TRUE(cups.run(QStringLiteral("cupsaccept"), {PrivateCups::kQueue}, &why)) << why.toStdString();
    Utente dopo;
    dopo.poi(QStringLiteral("AnteprimaForm"), [&](QWidget &w) {
        clicca(w, "ButtonStampa");
        clicca(w, "ButtonChiudi");
    });
    stampa->Anteprima();
    // A fresh Utente drives the second preview; the first one has no step left.
    EXPECT_TRUE(dopo.finito());
    ASSERT_TRUE(cups.waitForReceived(1, 30000));
    EXPECT_TRUE(cups.received().value(0).startsWith("%PDF-"));
}

// ---------------------------------------------------------------- the designer

TEST_F(TorbTest, TheDesignerMakesAMissingLayout)
{
    // No layout is copied here, so the designer has no file at layout() and starts from the
    // shipped text.
    QString iniziale;
    Utente utente;
    utente.poi(QStringLiteral("EditorTestoForm"), [&](QWidget &w) {
        iniziale = figlio<QPlainTextEdit>(w, "Testo")->toPlainText();
        clicca(w, "ButtonSalva");
        clicca(w, "ButtonChiudi");
    });
    // The print object is a temporary; EditaReport blocks until the step has clicked ButtonChiudi.
    labels::TZemGenQrStampa(*tabX).EditaReport();
    EXPECT_TRUE(utente.finito());
    // The text offered is the shipped file decoded from Windows-1252.
    EXPECT_EQ(iniziale, win1252::decode(byte(QStringLiteral(MELVORN_ZEMGENQR_LBL))));
    // The save writes the shipped text with CR LF line ends.
    EXPECT_EQ(byte(layout()), layoutConCrLf());
}

TEST_F(TorbTest, TheDesignerRefusesALayoutItCannotReadNamingTheLine)
{
    copiaLayout();
    const QByteArray prima = byte(layout());
    Utente utente;
    utente
        .poi(QStringLiteral("EditorTestoForm"),
             [&](QWidget &w) {
                 auto *testo = figlio<QPlainTextEdit>(w, "Testo");
                 // "quattro" is not a whole number, so the layout check refuses the text.
                 const QString nuovo = testo->toPlainText().replace(QStringLiteral("Colonne=4"), QStringLiteral("Colonne=quattro"));
                 testo->selectAll();
                 testo->insertPlainText(nuovo); // as typed: the text is now modified
                 // The refused save opens a box. After the box is answered, the editor stays open
                 // for the next step.
                 clicca(w, "ButtonSalva");
             })
        .scatola()
        .poi(QStringLiteral("EditorTestoForm"), [&](QWidget &w) { clicca(w, "ButtonChiudi"); })
        .scatola(QMessageBox::Yes);
    labels::TZemGenQrStampa(*tabX).EditaReport();
    EXPECT_TRUE(utente.finito());
    EXPECT_EQ(utente.scatole,
              (QStringList{QStringLiteral("Il layout non è stato salvato:\nRiga 12: Colonne=quattro deve essere un "
                                          "numero intero da 1 a 100"),
                           QStringLiteral("Le modifiche al layout non sono state salvate.\nChiudere senza salvare?")}));
    // The file on disk keeps the bytes it had before the designer opened.
    EXPECT_EQ(byte(layout()), prima);
}

// ---------------------------------------------------------------- what it cannot serve

TEST_F(TorbTest, ARequestItCannotServeGivesItsMessage)
{
    copiaLayout();
    // One code gives four rows; the last check counts them to show that no request changed them.
    righeQr(1);
    // Selecting from SCRIVE tries to insert into SCRITTE. The last checks show that the select
    // could not write.
    tmp.exec({QStringLiteral("CREATE TABLE SCRITTE (X Integer)"),
              QStringLiteral("CREATE PROCEDURE SCRIVE RETURNS (X Integer) AS BEGIN INSERT INTO SCRITTE VALUES (1); "
                             "X = 1; SUSPEND; END")});
    const QString rotto = host.path() + QStringLiteral("/rotto.lbl");
    {
        QFile f(rotto);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("[Pagina]\r\nLarghezza=210\r\nAltezza=297\r\n[Etichette]\r\nLarghezza=50\r\n");
    }
    // A layout that is a binary file (a picture saved under its name).
    const QString binario = host.path() + QStringLiteral("/binario.lbl");
    // The length is given because the literal holds zero bytes, which a plain C string would cut
    // off.
    QByteArray b("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16);
    // 4096 more bytes follow, each the low 8 bits of a value computed from i.
    for (int i = 0; i < 4096; ++i)
        b += char((i * 7919 + i / 3) & 0xFF);
    b.insert(300, QByteArray("\r\n[Pagina]\r\nLarghezza=210\0\xff\r\n[Etichette]\r\n", 42));
    {
        QFile f(binario);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        ASSERT_EQ(f.write(b), b.size());
    }
    // These bytes are compared at the end, to show that reading the broken layout did not change
    // it.
    const QByteArray rottoPrima = byte(rotto);
    const QString manca = host.path() + QStringLiteral("/manca.lbl");
    const QString select = QStringLiteral("SELECT * FROM ST_ZEMGENQR");
    // The cases run in this order: text that is not a request, XML that is not well formed, no
    // action asked, an empty select, a missing layout, a missing project, a layout missing a key,
    // a binary layout, an unknown table, a statement that is not a select, a select through a
    // procedure that writes, a missing column, and no rows.
    const struct
    {
        QString richiesta;
        QString messaggio;
    } casi[] = {
        {QStringLiteral("stampa tutto"), QStringLiteral("Richiesta di stampa non valida: manca l'elemento KVTForm")},
        {QStringLiteral("<?xml version=\"1.0\"?>\n<KVTForm><NomeReport>x</SQLStampa></KVTForm>"),
         QStringLiteral("Richiesta di stampa non valida: riga 2: testo XML non valido")},
        {QStringLiteral("<KVTForm><NomeReport>%1</NomeReport><SQLStampa>%2</SQLStampa></KVTForm>").arg(layout(), select),
         QStringLiteral("Richiesta di stampa non valida: serve AnteprimaDiretta oppure EditaReportDiretto")},
        {anteprima(layout(), QString()),
         QStringLiteral("Richiesta di stampa non valida: manca la select dei dati (SQLStampa)")},
        {anteprima(manca, select), QStringLiteral("File %1 non trovato").arg(manca)},
        {designer(host.path() + QStringLiteral("/manca.LST")),
         QStringLiteral("File %1/manca.LST non trovato").arg(host.path())},
        {anteprima(rotto, select),
         QStringLiteral("Il layout %1 non è leggibile:\nRiga 4: nella sezione [Etichette] manca Altezza").arg(rotto)},
        {anteprima(binario, select),
         QStringLiteral("Il layout %1 non è leggibile:\nRiga 8: contiene il carattere non stampabile 0x00: il file non è un "
                        "layout di testo")
             .arg(binario)},
        {anteprima(layout(), QStringLiteral("SELECT * FROM NESSUNA")),
         QStringLiteral("Errore nella lettura dei dati da stampare:\nDynamic SQL Error\n-SQL error code = -204\n"
                        "-Table unknown\n-NESSUNA\n-At line 1, column 15")},
        {anteprima(layout(), QStringLiteral("DELETE FROM ST_ZEMGENQR")),
         QStringLiteral("L'istruzione dei dati da stampare non è una select:\nDELETE FROM ST_ZEMGENQR")},
        {anteprima(layout(), QStringLiteral("SELECT X AS IMMAGINE, X AS CODICE FROM SCRIVE")),
         QStringLiteral("Errore nella lettura dei dati da stampare:\nattempted update during read-only transaction\n-At procedure 'SCRIVE' line: 1, col: 54")},
        {anteprima(layout(), QStringLiteral("SELECT IMMAGINE FROM ST_ZEMGENQR")),
         QStringLiteral("Il layout %1 usa la colonna CODICE, che i dati da stampare non hanno").arg(layout())},
        {anteprima(layout(), QStringLiteral("SELECT * FROM ST_ZEMGENQR WHERE PROGRESSIVO < 0")),
         QStringLiteral("Nessun dato da stampare")},
    };
    for (const auto &c : casi) {
        // A failure is reported together with the request that caused it.
        SCOPED_TRACE(c.richiesta.toStdString());
        // A fresh Utente for each case expects exactly one message box. A second box would be
        // recorded as "<unexpected>".
        Utente utente;
        utente.scatola();
        chiama(c.richiesta);
        EXPECT_EQ(utente.scatole, QStringList{c.messaggio});
    }
    // The QR-code window's own layout, made binary, through its print.
    {
        QFile f(layout());
        // Truncate removes the whole old layout, so the file holds only the binary bytes.
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(f.write(b), b.size());
    }
    {
        Utente utente;
        utente.scatola();
        // The window's own print reports the same message, naming its layout's path.
        labels::TZemGenQrStampa(*tabX).Anteprima();
        EXPECT_EQ(utente.scatole, QStringList{QStringLiteral("Il layout %1 non è leggibile:\nRiga 8: contiene il carattere "
                                                             "non stampabile 0x00: il file non è un layout di testo")
                                                  .arg(layout())});
    }
    // The layouts read are as they were, and the select never changed data.
    EXPECT_EQ(byte(binario), b);
    // Reading a layout never rewrites it: both binary files keep exactly the bytes written.
    EXPECT_EQ(byte(layout()), b);
    EXPECT_EQ(byte(rotto), rottoPrima);
    // SCRITTE is still empty, because the select through SCRIVE ran where writing was refused.
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM SCRITTE")), QStringList{QStringLiteral("0")});
    // The four rows are still there after the DELETE case, which was refused as not a select.
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ST_ZEMGENQR")), QStringList{QStringLiteral("4")});
}

// ---------------------------------------------------------------- unloading

// Runs `caso` in a process of its own; the child's checks decide its exit code.
void inProcessoProprio(const std::function<bool()> &caso)
{
    // With the "threadsafe" style, googletest runs the child by executing the test binary again
    // for this one test. The child therefore starts with the library not yet loaded.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The child exits 0 only if caso returns true. The empty pattern accepts any standard error
    // output.
    EXPECT_EXIT(std::exit(caso() ? 0 : 1), ::testing::ExitedWithCode(0), "");
}

TEST_F(TorbTest, NothingOfTheLibraryOutlivesTheCall)
{
    copiaLayout();
    // Two codes give 8 rows. Each of the two previews has one page, which makes the 2 pages
    // checked after each round.
    righeQr(2);
    const QString progetto = host.path() + QStringLiteral("/Griglia.LST");
    ASSERT_TRUE(QFile::copy(QStringLiteral(MELVORN_LL_DATA "/Griglia.lst"), progetto));
    // The checks run in the child, so this process's earlier loads of the library do not count.
    inProcessoProprio([this, progetto] {
        const QByteArray file = QFile::encodeName(host.path() + QStringLiteral("/libTorb.so"));
        // The number of top-level widgets before the first call; after each round there must be
        // the same number.
        const qsizetype finestre = QApplication::topLevelWidgets().size();
        bool ok = true;
        // Two rounds: after being unloaded, the library is loaded again and must work again.
        for (int volta = 0; volta < 2; ++volta) {
            int pagine = 0;
            Utente utente;
            utente.poi(QStringLiteral("AnteprimaForm"), [&](QWidget &w) {
                pagine = figlio<QPrintPreviewWidget>(w, "Anteprima")->pageCount();
                clicca(w, "ButtonChiudi");
            });
            chiama(anteprima(layout(), QStringLiteral("SELECT * FROM ST_ZEMGENQR ORDER BY PROGRESSIVO")));
            // and a project laid out by the list print engine
            utente.poi(QStringLiteral("AnteprimaForm"), [&](QWidget &w) {
                pagine += figlio<QPrintPreviewWidget>(w, "Anteprima")->pageCount();
                clicca(w, "ButtonChiudi");
            });
            chiama(anteprima(progetto, QStringLiteral("SELECT PROGRESSIVO AS CODICE, CODICE AS DESCRIZIONE FROM "
                                                      "ST_ZEMGENQR")));
            // Pending events are handled before the library's state and the windows are checked.
            QCoreApplication::processEvents();
            // RTLD_NOLOAD returns a handle only if the library is still loaded, and never loads
            // it. dlclose gives back the reference this call took.
            void *ancora = dlopen(file.constData(), RTLD_NOW | RTLD_NOLOAD);
            if (ancora)
                dlclose(ancora);
            // The child's checks do not reach the parent process, so a failed round is printed to
            // standard error and reported through the exit code.
            if (pagine != 2 || ancora || QApplication::topLevelWidgets().size() != finestre) {
                std::cerr << "call " << volta << ": pages " << pagine << ", still loaded " << (ancora != nullptr)
                          << ", windows " << QApplication::topLevelWidgets().size() << '\n';
                ok = false;
            }
            // Text in the fonts the pages used, after the library has gone.
            QImage immagine(200, 50, QImage::Format_RGB32);
            QPainter p(&immagine);
            QFont font(QStringLiteral("Arial"));
            font.setPixelSize(353);
            font.setBold(true);
            p.setFont(font);
            p.drawText(immagine.rect(), QStringLiteral("A01"));
        }
        return ok;
    });
}

// ---------------------------------------------------------------- requests and layouts, read

TEST(RichiestaTorb, XmlIsReadAsXmlAndHandMadeTextByItsTags)
{
    const struct
    {
        QString testo;
        ::torb::RichiestaTorb attesa;
    } casi[] = {
        {QStringLiteral("<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<KVTForm>\n <NomeReport>/a &amp; b/x.LBL</NomeReport>\n"
                        " <TitoloStampa>Città</TitoloStampa>\n <NascondiOpzioniPrint>1</NascondiOpzioniPrint>\n"
                        " <SQLStampa>SELECT 1 FROM T WHERE A &lt; 2</SQLStampa>\n <AnteprimaDiretta>1</AnteprimaDiretta>\n"
                        "</KVTForm>\n"),
         {QStringLiteral("/a & b/x.LBL"), QStringLiteral("Città"), QStringLiteral("SELECT 1 FROM T WHERE A < 2"), true,
          true, false}},
        {QStringLiteral("<KVTForm><SQLStampa>SELECT 1 FROM T WHERE A < 2 AND B = '&amp;'</SQLStampa><NomeReport>"
                        "/a & b/x.LST</NomeReport><TitoloStampa>Stampa T</TitoloStampa><EditaReportDiretto>1"
                        "</EditaReportDiretto></KVTForm>"),
         {QStringLiteral("/a & b/x.LST"), QStringLiteral("Stampa T"), QStringLiteral("SELECT 1 FROM T WHERE A < 2 AND B = '&amp;'"),
          false, false, true}},
    };
    // The first text has an XML declaration and is read as XML, so &amp; becomes "&" and &lt;
    // becomes "<". The second is hand-made, so its values stay literal, "&amp;" included.
    for (const auto &c : casi) {
        ::torb::RichiestaTorb r;
        QString errore;
        // ASSERT stops the test at the first request that cannot be read, and shows its error.
        ASSERT_TRUE(::torb::LeggiRichiesta(c.testo, r, errore)) << errore.toStdString();
        EXPECT_EQ(r.NomeReport, c.attesa.NomeReport);
        EXPECT_EQ(r.TitoloStampa, c.attesa.TitoloStampa);
        EXPECT_EQ(r.SQLStampa, c.attesa.SQLStampa);
        EXPECT_EQ(r.NascondiOpzioniPrint, c.attesa.NascondiOpzioniPrint);
        EXPECT_EQ(r.AnteprimaDiretta, c.attesa.AnteprimaDiretta);
        EXPECT_EQ(r.EditaReportDiretto, c.attesa.EditaReportDiretto);
    }
}

// The check of the designer over the layout a designer starts from, with
// one piece of it replaced.
QString verificaModificato(const QString &da, const QString &a)
{
    // Line ends are made LF, so a piece such as "Colonna=IMMAGINE\n" can match in the text.
    QString testo = ::torb::LayoutPredefinito();
    testo.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    // If the default layout no longer holds the piece, a marker fails the case instead of checking
    // the unchanged text.
    if (!testo.contains(da))
        return QStringLiteral("<no %1 in the layout>").arg(da);
    // replace changes every occurrence of the piece, not just the first.
    testo.replace(da, a);
    // A layout that passes the check gives "<readable>", so every case compares two strings.
    return ::torb::VerificaLayout(testo).value_or(QStringLiteral("<readable>"));
}

TEST(LayoutEtichette, TheShippedLayoutAndTheFaultsNamedByLine)
{
    ::torb::LayoutEtichette layout;
    // LeggiLayout gives nullopt when the file reads without a fault.
    ASSERT_EQ(::torb::LeggiLayout(IniFile(QStringLiteral(MELVORN_ZEMGENQR_LBL)), layout), std::nullopt);
    EXPECT_EQ(layout.pagina, QSizeF(210, 297));
    EXPECT_EQ(layout.colonne, 4);
    EXPECT_EQ(layout.margineSuperiore, 8.5);
    // The only data columns the shipped layout uses are IMMAGINE and CODICE.
    EXPECT_EQ(layout.Colonne(), (QStringList{"IMMAGINE", "CODICE"}));
    // The default text a designer starts from passes the check as it stands.
    EXPECT_EQ(::torb::VerificaLayout(::torb::LayoutPredefinito()), std::nullopt);

    const struct
    {
        QString da, a;
        QString errore;
    } casi[] = {
        {QStringLiteral("[Pagina]"), QStringLiteral("[Foglio]"),
         QStringLiteral("Riga 5: la sezione [Foglio] non è prevista")},
        {QStringLiteral("Colonne=4"), QStringLiteral("Colonne=5"),
         QStringLiteral("Riga 12: 5 etichette per riga con i margini occupano 255 mm, la pagina è larga 210 mm")},
        {QStringLiteral("Righe=7"), QStringLiteral("Righe=8"),
         QStringLiteral("Riga 13: 8 righe di etichette con i margini occupano 328.5 mm, la pagina è alta 297 mm")},
        {QStringLiteral("Tipo=Immagine"), QStringLiteral("Tipo=Foto"),
         QStringLiteral("Riga 20: Tipo=Foto non è previsto (Immagine oppure Testo)")},
        {QStringLiteral("Colonna=IMMAGINE\n"), QStringLiteral(""),
         QStringLiteral("Riga 19: nella sezione [Elemento1] manca Colonna")},
        {QStringLiteral("Allineamento=Centro"), QStringLiteral("Allineamento=Giustificato"),
         QStringLiteral("Riga 37: Allineamento=Giustificato non è previsto (Sinistra, Centro oppure Destra)")},
        {QStringLiteral("Grassetto=1"), QStringLiteral("Grasseto=1"),
         QStringLiteral("Riga 36: la sezione [Elemento2] non prevede la chiave Grasseto")},
        {QStringLiteral("Colonna=CODICE"), QStringLiteral("Colonna=CODICE\nTesto=fisso"),
         QStringLiteral("Riga 27: l'elemento [Elemento2] deve avere Colonna oppure Testo")},
        {QStringLiteral("Sinistra=10"), QStringLiteral("Sinistra=25"),
         QStringLiteral("Riga 19: l'elemento [Elemento1] esce dall'etichetta (50 x 40 mm)")},
        {QStringLiteral("Alto=33,5"), QStringLiteral("Alto=35,1"),
         QStringLiteral("Riga 27: l'elemento [Elemento2] esce dall'etichetta (50 x 40 mm)")},
    };
    // The messages show the sizes. Four labels of 50 mm plus 5 mm of margins take 205 mm, which
    // fits in 210, while five take 255. Seven rows of 40 mm plus the 8.5 mm top margin take 288.5
    // mm, which fits in 297, while eight take 328.5. A text 5 mm high at Alto 33,5 ends at 38.5
    // inside the 40 mm label, but at 35,1 it ends at 40.1.
    for (const auto &c : casi)
        EXPECT_EQ(verificaModificato(c.da, c.a), c.errore);
}

// A refused number states what the key admits, in its own unit: points
// for a font size, millimetres for a measure.
TEST(LayoutEtichette, ARefusedNumberStatesItsRangeInTheKeysUnit)
{
    const QString punti = QStringLiteral("non è una dimensione del carattere valida: deve essere maggiore di 0 e al "
                                         "massimo 10000 punti");
    const QString positiva = QStringLiteral("non è una misura valida: deve essere maggiore di 0 e al massimo 10000 mm");
    const QString margine = QStringLiteral("non è una misura valida: deve essere da 0 a 10000 mm");
    const struct
    {
        QString da, a;
        QString errore;
    } casi[] = {
        {QStringLiteral("Dimensione=10"), QStringLiteral("Dimensione=100000"),
         QStringLiteral("Riga 35: Dimensione=100000 ") + punti},
        {QStringLiteral("Dimensione=10"), QStringLiteral("Dimensione=0"),
         QStringLiteral("Riga 35: Dimensione=0 ") + punti},
        {QStringLiteral("Dimensione=10"), QStringLiteral("Dimensione=-8"),
         QStringLiteral("Riga 35: Dimensione=-8 ") + punti},
        {QStringLiteral("Dimensione=10"), QStringLiteral("Dimensione=dieci"),
         QStringLiteral("Riga 35: Dimensione=dieci ") + punti},
        {QStringLiteral("Dimensione=10"), QStringLiteral("Dimensione=10000"), QStringLiteral("<readable>")},
        {QStringLiteral("Altezza=297"), QStringLiteral("Altezza=1e308"),
         QStringLiteral("Riga 7: Altezza=1e308 ") + positiva},
        {QStringLiteral("Altezza=297"), QStringLiteral("Altezza=10000,5"),
         QStringLiteral("Riga 7: Altezza=10000,5 ") + positiva},
        {QStringLiteral("Altezza=297"), QStringLiteral("Altezza=0"), QStringLiteral("Riga 7: Altezza=0 ") + positiva},
        {QStringLiteral("Altezza=297"), QStringLiteral("Altezza=-1"), QStringLiteral("Riga 7: Altezza=-1 ") + positiva},
        {QStringLiteral("Altezza=297"), QStringLiteral("Altezza=alta"),
         QStringLiteral("Riga 7: Altezza=alta ") + positiva},
        {QStringLiteral("Altezza=297"), QStringLiteral("Altezza=inf"),
         QStringLiteral("Riga 7: Altezza=inf ") + positiva},
        {QStringLiteral("MargineSuperiore=8,5"), QStringLiteral("MargineSuperiore=-1"),
         QStringLiteral("Riga 15: MargineSuperiore=-1 ") + margine},
        {QStringLiteral("MargineSuperiore=8,5"), QStringLiteral("MargineSuperiore=20000"),
         QStringLiteral("Riga 15: MargineSuperiore=20000 ") + margine},
        {QStringLiteral("MargineSuperiore=8,5"), QStringLiteral("MargineSuperiore=0"), QStringLiteral("<readable>")},
    };
    // Each refused value names its key's line and range. Dimensione of 10000 and MargineSuperiore
    // of 0 are the accepted limits; 1e308, inf and 10000,5 are refused as outside the range.
    for (const auto &c : casi)
        EXPECT_EQ(verificaModificato(c.da, c.a), c.errore);
}

TEST(LayoutEtichette, LabelsFillTheSheetsAndImagesKeepNoMorePixelsThanTheBoxNeeds)
{
    QTemporaryDir dir;
    const QString grande = dir.filePath(QStringLiteral("grande.png"));
    // A 2:1 white picture, much larger than any label box needs.
    QImage immagine(2000, 1000, QImage::Format_RGB32);
    immagine.fill(Qt::white);
    ASSERT_TRUE(immagine.save(grande));
    ::torb::LayoutEtichette layout;
    ASSERT_EQ(::torb::LeggiLayout(IniFile(QStringLiteral(MELVORN_ZEMGENQR_LBL)), layout), std::nullopt);
    ::torb::RigheStampa righe;
    righe.colonne = QStringList{QStringLiteral("PROGRESSIVO"), QStringLiteral("CODICE"), QStringLiteral("IMMAGINE")};
    // One flag per column, in the same order as righe.colonne: only PROGRESSIVO is numeric.
    righe.numeriche = {true, false, false};
    for (int i = 1; i <= 30; ++i)
        righe.righe.push_back({QString::number(i), QStringLiteral("C%1").arg(i), i == 30 ? dir.filePath(QStringLiteral("manca.jpg")) : grande});
    QStringList illeggibili;
    // The paths of images that could not be read are collected in illeggibili, and the pages are
    // still built.
    const stampa::Documento documento = layout.Impagina(righe, illeggibili);
    // 30 labels at 28 a sheet make 2 pages, the second holding labels 29 and 30.
    ASSERT_EQ(documento.pagine(), 2); // 28 labels a sheet
    EXPECT_EQ(illeggibili, QStringList{dir.filePath(QStringLiteral("manca.jpg"))});
    const auto &primo = documento.pagina(0).elementi();
    // Each label has one image and one text, so the full first sheet has 56 elements.
    ASSERT_EQ(primo.size(), 56u);
    // The 30 mm box at 600 dpi takes 709 pixels; the image keeps its proportions, centred.
    EXPECT_EQ(primo[0].immagine.size(), QSize(709, 354));
    EXPECT_EQ(primo[0].immagine.format(), QImage::Format_RGB32);
    EXPECT_EQ(primo[0].mm.left(), 15);
    EXPECT_EQ(primo[0].mm.width(), 30);
    // The box's centre lies at the 8.5 mm top margin, plus the box's 3 mm offset, plus half of its
    // 30 mm height: 26.5 mm.
    EXPECT_NEAR(primo[0].mm.center().y(), 8.5 + 3 + 15, 1e-9);
    // 354 pixels at 600 dpi is about 14.99 mm, hence the 0.05 tolerance.
    EXPECT_NEAR(primo[0].mm.height(), 15, 0.05);
    EXPECT_EQ(primo[1].testo, QStringLiteral("C1"));
    // The text box is 48 × 5 mm at 6 mm from the left, 33.5 mm below the label's top at 8.5 mm.
    EXPECT_EQ(primo[1].mm, QRectF(6, 8.5 + 33.5, 48, 5));
    // The fifth label starts the second row.
    EXPECT_EQ(primo[9].testo, QStringLiteral("C5"));
    // Element 9 is the text of label 5, which lies one 40 mm label height lower than label 1.
    EXPECT_EQ(primo[9].mm, QRectF(6, 8.5 + 40 + 33.5, 48, 5));
    // The image that cannot be read leaves its box drawn empty.
    const auto &secondo = documento.pagina(1).elementi();
    EXPECT_EQ(secondo[2].tipo, stampa::Pagina::Elemento::Tipo::Rettangolo);
    EXPECT_EQ(secondo[3].testo, QStringLiteral("C30"));
}

} // namespace
} // namespace melvorn::test
