// The export dialog offscreen: the kind rules over the eight kinds, its
// settings in the shared INI file, the program check and the merge's rules.
#include "TestoFixture.h"

#include "dialogs/RadioGroup.h"
#include "output/QIBEspForm.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <ostream>

// Lets gtest show QString values as quoted text in failure messages.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::test {
namespace {

using messages::Kind;
using messages::RecordedMessage;
using output::TQIBEspForm;

class QIBEspFormTest : public TestoFixture
{
protected:
    QIBEspFormTest()
    {
        // The programs folder the dialog consults; ProgramCheckAndMergeRules puts an executable
        // localc in it.
        qputenv("MELVORN_PROGRAMS_DIR", QFile::encodeName(dir.filePath(QStringLiteral("programmi"))));
        QDir(dir.path()).mkpath(QStringLiteral("programmi"));
        QDir(dir.path()).mkpath(QStringLiteral("host"));
        // The INI file is not created here; ini() returns empty bytes while it is missing.
        fileIni = dir.filePath(QStringLiteral("quorvel.ini"));
    }
    ~QIBEspFormTest() override { qunsetenv("MELVORN_PROGRAMS_DIR"); }

    std::unique_ptr<TQIBEspForm> dialogo()
    {
        // The dialog has no parent and the unique_ptr owns it; separatore and nomeFile are members
        // so the dialog's results written back on OK can be checked afterwards.
        return std::unique_ptr<TQIBEspForm>(TQIBEspForm::Create(nullptr, fileIni, QStringLiteral("ACME"), bin(), work(),
                                                                separatore, nomeFile));
    }
    // Clicks the export kind by its index among the radio group's buttons, 0 to 7 as in KindRules.
    static void tipo(TQIBEspForm &d, int indice) { d.EditTipoExport->findChildren<QAbstractButton *>()[indice]->click(); }
    QByteArray ini() const
    {
        QFile f(fileIni);
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
    }
    void scriviIni(const QByteArray &testo)
    {
        QFile f(fileIni);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }
    // Creates an empty file, with any missing parent folders, and returns its full path.
    QString file(const QString &relativo)
    {
        const QString p = dir.filePath(relativo);
        QDir().mkpath(QFileInfo(p).absolutePath());
        QFile f(p);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        return p;
    }

    QString fileIni;
    QString separatore = QStringLiteral(";");
    QString nomeFile = QStringLiteral("ARTICOLI.CSV");
};

TEST_F(QIBEspFormTest, KindRules)
{
    const auto d = dialogo();
    EXPECT_EQ(d->windowTitle(), QStringLiteral("Esporta - Ditta: ACME"));
    // Each row: the kind, the name and button label it shows, then which controls are visible or
    // enabled for it.
    const struct
    {
        int tipo;
        const char *nome, *pulsante;
        bool testo, cartella, salta, tag, qualifica, apri, unione;
    } casi[] = {
        {0, "ARTICOLI.CSV", "Nome del File", true, true, true, true, true, false, false},
        {1, "EXPORT", "Nome Tabella", false, false, false, true, true, false, false},
        {2, "ARTICOLI.xls", "Nome del File", false, true, false, true, true, true, true},
        {3, "ARTICOLI.xlsx", "Nome del File", false, true, false, true, true, true, true},
        {4, "ARTICOLI.xls", "Nome del File", false, true, false, true, true, true, false},
        {5, "ARTICOLI.xls", "Nome del File", false, true, false, true, true, true, false},
        {6, "ARTICOLI.xls", "Nome del File", false, true, false, false, false, true, false},
        {7, "ARTICOLI.xlsx", "Nome del File", false, true, false, false, false, true, true},
    };
    for (const auto &c : casi) {
        SCOPED_TRACE(c.tipo);
        // Selecting kind 0 first makes every switch start from the text kind, so the name is
        // rebuilt from ARTICOLI.CSV, e.g. "ARTICOLI.xlsx" for kind 3 or "EXPORT" for kind 1.
        tipo(*d, 0);
        tipo(*d, c.tipo);
        EXPECT_EQ(d->EditNomeFile->text(), QString::fromUtf8(c.nome));
        EXPECT_EQ(d->ButtonNomeFile->text(), QString::fromUtf8(c.pulsante));
        for (QWidget *w : std::initializer_list<QWidget *>{d->ButtonSeparatore, d->EditSeparatore,
                                                           d->ButtonLunghezzaFissa, d->CheckStampaMemoEstesi})
            EXPECT_EQ(!w->isHidden(), c.testo) << w->objectName().toStdString();
        EXPECT_EQ(!d->EditPercorso->isHidden() && d->EditPercorso->isEnabled(), c.cartella);
        EXPECT_EQ(!d->CheckSaltaIntestazioni->isHidden(), c.salta);
        EXPECT_EQ(!d->EditTagSostRitornoCapo->isHidden() && !d->LabelTagSostRitornoCapo->isHidden(), c.tag);
        EXPECT_EQ(!d->CheckQualificaCampi->isHidden(), c.qualifica);
        EXPECT_EQ(d->BitBtnApriExcel->isEnabled(), c.apri);
        EXPECT_EQ(d->ButtonApriExcelUnione->isEnabled(), c.unione);
    }

    // A caller's name without extension stays the table's name.
    nomeFile = QStringLiteral("CLIENTI");
    const auto senza = dialogo();
    tipo(*senza, 1);
    EXPECT_EQ(senza->EditNomeFile->text(), QStringLiteral("CLIENTI"));

    // Fixed width turns ";" into "|" and back; memo export shows the RTF box;
    // skipping the header unticks and hides the typed header.
    tipo(*d, 0);
    d->ButtonLunghezzaFissa->click();
    EXPECT_EQ(d->EditSeparatore->text(), QStringLiteral("|"));
    d->ButtonLunghezzaFissa->click();
    EXPECT_EQ(d->EditSeparatore->text(), QStringLiteral(";"));
    EXPECT_TRUE(d->CheckRTFInChiaro->isHidden());
    d->CheckStampaMemoEstesi->click();
    EXPECT_FALSE(d->CheckRTFInChiaro->isHidden());
    d->CheckQualificaCampi->click();
    // Ticking the qualifier first shows that skipping the header also clears it, not just hides
    // it.
    d->CheckSaltaIntestazioni->click();
    EXPECT_FALSE(d->CheckQualificaCampi->isChecked());
    EXPECT_TRUE(d->CheckQualificaCampi->isHidden());

    // OK: the caller's name is folder + name, the separator the one typed.
    d->EditPercorso->setText(QStringLiteral("C:\\EXPORT\\"));
    d->EditSeparatore->setText(QStringLiteral("#"));
    d->OKBtn->click();
    // Risultato 1 is OK, 2 Cancel, 0 a refused OK, and 10 the merge, as the tests check.
    EXPECT_EQ(d->Risultato, 1);
    EXPECT_EQ(d->TipoExport, QStringLiteral("Testo"));
    EXPECT_EQ(d->MemoEstesi, QStringLiteral("Si"));
    EXPECT_EQ(nomeFile, QStringLiteral("C:\\EXPORT\\ARTICOLI.CSV"));
    EXPECT_EQ(separatore, QStringLiteral("#"));
}

TEST_F(QIBEspFormTest, SettingsInTheSharedIniFile)
{
    // Settings live in the company's section, ACME here; the ALTRA section must be left untouched.
    scriviIni("[ACME]\r\nDirectory bin=C:\\BIN\\\r\nProgramma riferimento Excel=/bin/sh\r\nStampaMemoEstesi=Si\r\n"
              "[ALTRA]\r\nDirectory export Query=C:\\ALTRA\\\r\n");
    auto d = dialogo();
    EXPECT_EQ(d->EditPercorso->text(), QStringLiteral("C:\\BIN\\"));
    EXPECT_EQ(d->EditEseguibileExcel->text(), QStringLiteral("/bin/sh"));
    EXPECT_TRUE(d->CheckStampaMemoEstesi->isChecked());
    d->EditTagSostRitornoCapo->setText(QStringLiteral("<br>"));
    d->EditExcelPreimpostato->setText(QStringLiteral("C:\\MODELLI\\M.XLSX"));
    d->CancelBtn->click();
    EXPECT_EQ(d->Risultato, 2);
    // Cancel still saves the tag and the preset spreadsheet, appended at the end of the ACME
    // section before [ALTRA].
    EXPECT_EQ(ini(), "[ACME]\r\nDirectory bin=C:\\BIN\\\r\nProgramma riferimento Excel=/bin/sh\r\nStampaMemoEstesi=Si\r\n"
                     "StampaMemoEstesiTag=<br>\r\nExcel Preimpostato=C:\\MODELLI\\M.XLSX\r\n"
                     "[ALTRA]\r\nDirectory export Query=C:\\ALTRA\\\r\n");

    // The temporary folder before the bin folder, the export folder before both.
    scriviIni("[ACME]\r\nDirectory bin=C:\\BIN\\\r\nDirectory tabelle temporanee=C:\\TMP\\\r\n");
    EXPECT_EQ(dialogo()->EditPercorso->text(), QStringLiteral("C:\\TMP\\"));
    scriviIni("[ACME]\r\nDirectory tabelle temporanee=C:\\TMP\\\r\nDirectory export Query=C:\\EXP\\\r\n");
    EXPECT_EQ(dialogo()->EditPercorso->text(), QStringLiteral("C:\\EXP\\"));
    // None of these settings raise a message.
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(QIBEspFormTest, ProgramCheckAndMergeRules)
{
    auto d = dialogo();
    // Kind 7 with no program set: OK is refused with a warning and Risultato stays 0.
    tipo(*d, 7);
    d->OKBtn->click();
    EXPECT_EQ(d->Risultato, 0);
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("Eseguibile Excel non indicato\r\nSi prega di impostare un programma valido eseguibile "
                                  "Excel da aprire (Libre Office Calc) nell'apposita sezione")}}));
    recorder.clear();

    // A stand-in of the office suite's spreadsheet program is offered.
    const QString localc = file(QStringLiteral("programmi/localc"));
    QFile(localc).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    d->EditEseguibileExcel->setText(QStringLiteral("C:\\NESSUNO.EXE"));
    // Declining the proposal leaves the typed program in place and nothing opens.
    recorder.answer(false);
    d->BitBtnApriExcel->click();
    EXPECT_EQ(d->Risultato, 0);
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::WarningYesNo, QStringLiteral("Attenzione"),
                   QStringLiteral("Eseguibile Excel \"C:\\NESSUNO.EXE\" non trovato\r\nPropongo di assegnare "
                                  "\"C:\\Program Files\\LibreOffice\\program\\scalc.exe\"\r\nProcedo?")}}));
    recorder.clear();

    d->EditEseguibileExcel->setText(localc);
    const QString macro = dir.filePath(QStringLiteral("dati/macro_libre_office"));
    const QString esterno = file(QStringLiteral("altrove/modello.xlsx"));
    // A template outside dati/macro_libre_office only warns; a missing one is an error. Risultato
    // stays 0 until a template inside that folder is merged.
    d->EditExcelPreimpostato->setText(esterno);
    d->ButtonApriExcelUnione->click();
    d->EditExcelPreimpostato->setText(macro + QStringLiteral("/manca.xlsx"));
    d->ButtonApriExcelUnione->click();
    EXPECT_EQ(d->Risultato, 0);
    const QString modello = file(QStringLiteral("dati/macro_libre_office/modello.xlsx"));
    d->EditExcelPreimpostato->setText(modello);
    d->ButtonApriExcelUnione->click();
    const QString destinazione = dir.filePath(QStringLiteral("dati/export_xls/temp_export.xlsx"));
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("Attenzione: l'unione con LibreOffice funziona solo con template salvati in \"%1\"")
                       .arg(macro)},
                  {Kind::Error, QStringLiteral("Errore"),
                   QStringLiteral("Excel preimpostato \"%1/manca.xlsx\" non trovato").arg(macro)},
                  {Kind::Warning, QStringLiteral("Attenzione"),
                   QStringLiteral("Attenzione: sto creando un foglio di calcolo unendo un template che contiene macro "
                                  "e pivot, l'export avverrà su \"%1\"")
                       .arg(destinazione)}}));
    // The successful merge gives Risultato 10 and writes the caller's file name as the fixed
    // export path under dati/export_xls.
    EXPECT_EQ(d->Risultato, 10);
    EXPECT_EQ(d->TipoExport, QStringLiteral("LibreOfficeXLSX"));
    EXPECT_EQ(nomeFile, destinazione);
}

} // namespace
} // namespace melvorn::test
