/*
 * Tests the print options dialog TTitStForm against the ACME section of the shared INI file.
 * form() builds a dialog from the fixture's titolo, numera and note and points its report folder
 * at bin/Report. The tests read the widgets the INI values fill, switch the print kind, drive the
 * report file dialog through a ModalScript, and press OK or Cancel. After OK the test expects the
 * fixture's own titolo, numera and note to hold the edited values. After Cancel, those variables
 * and the file must stay as they were.
 */
#include "output/TitStForm.h"

#include "dialogs/RadioGroup.h"
#include "support/ModalScript.h"

#include "TestoFixture.h"

#include <QCheckBox>
#include <QFileDialog>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

#include <ostream>

inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::output {
namespace {

using messages::Kind;
using messages::RecordedMessage;

class TitStFormTest : public test::TestoFixture
{
protected:
    QString iniPath() const { return paths::toLocalPath(QStringLiteral("c:\\windows\\quorvel.ini")); }
    QByteArray iniBytes() const
    {
        QFile f(iniPath());
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<none>");
    }
    void scriviIni(const QByteArray &testo)
    {
        // The fixture does not create the system folder, so it is made here before writing.
        QDir().mkpath(QFileInfo(iniPath()).path());
        QFile f(iniPath());
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(testo);
    }
    std::unique_ptr<TTitStForm> form()
    {
        auto f = std::make_unique<TTitStForm>(nullptr, titolo, numera, QStringLiteral("ACME"), note);
        f->CartellaReport = bin() + QStringLiteral("Report");
        return f;
    }

    QString titolo = QStringLiteral("Ditta: ACME Tabella: ARTICOLI  Data: 03/05/2023");
    bool numera = true;
    QString note;
};

TEST_F(TitStFormTest, ShowsTheStoredOptions)
{
    scriviIni("[ACME]\r\nRigheStampaQuery=60\r\nReportQuery=MIO\r\nNoteStampaDefault=Riservato\r\n"
              "StampaMemoEstesi=Si\r\nTipoStampa=1\r\nOrientamentoStampa=1\r\n");
    auto f = form();
    EXPECT_EQ(f->windowTitle(), QStringLiteral("Dialog"));
    EXPECT_EQ(f->EditTitolo->text(), titolo);
    // The rows, report name, notes and memo switch each come from their key in the ACME section.
    EXPECT_EQ(f->EditNumeroRigheStQuery->text(), QStringLiteral("60"));
    EXPECT_EQ(f->EditNomeReport->text(), QStringLiteral("MIO"));
    EXPECT_EQ(f->EditNoteDefault->text(), QStringLiteral("Riservato"));
    EXPECT_TRUE(f->CheckStampaMemoEstesi->isChecked());
    EXPECT_TRUE(f->CheckNumeraPagine->isChecked());
    EXPECT_EQ(f->TipoReport(), 1);
    EXPECT_EQ(f->Orientamento(), 1);
    // With TipoStampa at 1, the dialog font is Courier New while the print font stays Arial 8.
    EXPECT_EQ(f->FontDialog1.family(), QStringLiteral("Courier New"));
    EXPECT_EQ(f->Font.family(), QStringLiteral("Arial"));
    EXPECT_EQ(f->Font.pointSize(), 8);

    // Without the file: the defaults.
    QFile::remove(iniPath());
    f = form();
    EXPECT_EQ(f->EditNumeroRigheStQuery->text(), QStringLiteral("50"));
    EXPECT_EQ(f->EditNomeReport->text(), QString());
    EXPECT_FALSE(f->CheckStampaMemoEstesi->isChecked());
    EXPECT_EQ(f->TipoReport(), 0);
    EXPECT_EQ(f->Orientamento(), 0);
    // Without the file, the dialog font is the same as the print font.
    EXPECT_EQ(f->FontDialog1, f->Font);
}

struct RegolaTipo
{
    int tipo;
    bool font, edita, righe, orientamento;
    const char *report;
    const char *fontDialogo;
};

TEST_F(TitStFormTest, KindRules)
{
    // Kind 0 comes again last, to check that leaving kind 2 restores the controls and clears the
    // report name it set to TEXT.
    const RegolaTipo casi[] = {
        {0, true, true, false, true, "", "Arial"},
        {1, true, false, true, false, "", "Courier New"},
        {2, false, false, true, false, "TEXT", "Courier New"},
        {0, true, true, false, true, "", "Arial"},
    };
    auto f = form();
    for (const RegolaTipo &c : casi) {
        SCOPED_TRACE(c.tipo);
        // The report name is set before each click, to see whether switching kind clears it, keeps
        // it or replaces it.
        f->EditNomeReport->setText(QStringLiteral("MIO"));
        f->RadioGroup1->findChildren<QAbstractButton *>()[c.tipo]->click();
        // The checks use isHidden rather than isVisible, because the dialog is never shown and
        // isVisible would be false for every widget.
        EXPECT_EQ(!f->ButtonFontStampa->isHidden(), c.font);
        EXPECT_EQ(!f->ButtonEditReport->isHidden(), c.edita);
        EXPECT_EQ(!f->Label3->isHidden(), c.righe);
        EXPECT_EQ(!f->EditNumeroRigheStQuery->isHidden(), c.righe);
        EXPECT_EQ(!f->RadioGroup2->isHidden(), c.orientamento);
        EXPECT_EQ(f->EditNomeReport->text(), QString::fromLatin1(c.report));
        EXPECT_EQ(f->FontDialog1.family(), QString::fromLatin1(c.fontDialogo));
    }
}

TEST_F(TitStFormTest, ChoosingAReportTakesOnlyTheReportFolder)
{
    QDir(bin()).mkpath(QStringLiteral("Report/Vecchi"));
    for (const char *nome : {"Report/Mio.lst", "Report/Vecchi/Altro.lst"}) {
        QFile file(bin() + QLatin1String(nome));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    }
    auto f = form();
    auto sceglie = [](const QString &file) {
        return [file](QWidget *w) {
            auto *d = qobject_cast<QFileDialog *>(w);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->objectName(), QStringLiteral("OpenDialog1"));
            EXPECT_EQ(d->nameFilters(), (QStringList{QStringLiteral("File report List & Label (*.lst)"),
                                                     QStringLiteral("Tutti i file (*)")}));
            d->selectFile(file);
            static_cast<QDialog *>(d)->accept();
        };
    };
    {
        test::ModalScript script(sceglie(bin() + QStringLiteral("Report/Vecchi/Altro.lst")));
        f->ButtonSfoglia->click();
    }
    // A file in a subfolder of the report folder is refused with an information message and leaves
    // the name empty. A file directly inside the folder is taken by its base name, without .lst.
    EXPECT_EQ(f->EditNomeReport->text(), QString());
    EXPECT_EQ(recorder.messages(),
              (std::vector<RecordedMessage>{
                  {Kind::Information, QStringLiteral("Informazione"),
                   QStringLiteral("Attenzione: Sono ammessi report presenti nella directory ") + bin() +
                       QStringLiteral("Report")}}));
    recorder.clear();
    {
        test::ModalScript script(sceglie(bin() + QStringLiteral("Report/Mio.lst")));
        f->ButtonSfoglia->click();
    }
    EXPECT_EQ(f->EditNomeReport->text(), QStringLiteral("Mio"));
    EXPECT_TRUE(recorder.messages().empty());
}

TEST_F(TitStFormTest, OkWritesTheSixKeysAndHandsBackTheChoices)
{
    scriviIni("; opzioni\r\n[ALTRA]\r\nTipoStampa=2\r\n[ACME]\r\nRigheStampaQuery=40\r\nAltro=1\r\n");
    auto f = form();
    f->EditTitolo->setText(QStringLiteral("Articoli"));
    f->EditNoteDefault->setText(QStringLiteral("Riservato"));
    f->RadioGroup1->findChildren<QAbstractButton *>()[2]->click();
    f->CheckNumeraPagine->setChecked(false);
    f->CheckStampaMemoEstesi->setChecked(true);
    f->OKBtn->click();
    // OK sets Risultato to 1; Cancel, in the next test, sets it to 2.
    EXPECT_EQ(f->Risultato, 1);
    EXPECT_EQ(f->RigheStampa, QStringLiteral("40"));
    EXPECT_EQ(f->NomeReport, QStringLiteral("TEXT"));
    EXPECT_EQ(f->MemoEstesi, QStringLiteral("Si"));
    EXPECT_EQ(titolo, QStringLiteral("Articoli"));
    EXPECT_EQ(note, QStringLiteral("Riservato"));
    EXPECT_FALSE(numera);
    // The other section and the unrelated keys stay in place, and RigheStampaQuery keeps its value
    // of 40 where it stands. The other five keys are appended to the ACME section in this order,
    // with CR LF line ends.
    EXPECT_EQ(iniBytes(), QByteArray("; opzioni\r\n[ALTRA]\r\nTipoStampa=2\r\n[ACME]\r\nRigheStampaQuery=40\r\n"
                                     "Altro=1\r\nReportQuery=TEXT\r\nNoteStampaDefault=Riservato\r\n"
                                     "StampaMemoEstesi=Si\r\nTipoStampa=2\r\nOrientamentoStampa=0\r\n"));
}

TEST_F(TitStFormTest, CancelLeavesTheFileAndTheCallerAlone)
{
    const QByteArray prima("[ACME]\nTipoStampa=1\n");
    scriviIni(prima);
    auto f = form();
    f->EditTitolo->setText(QStringLiteral("Altro"));
    f->EditNoteDefault->setText(QStringLiteral("x"));
    f->CheckNumeraPagine->setChecked(false);
    f->CancelBtn->click();
    EXPECT_EQ(f->Risultato, 2);
    // Cancel leaves the file byte for byte as it was, LF line ends included.
    EXPECT_EQ(iniBytes(), prima);
    EXPECT_EQ(titolo, QStringLiteral("Ditta: ACME Tabella: ARTICOLI  Data: 03/05/2023"));
    EXPECT_TRUE(note.isEmpty());
    EXPECT_TRUE(numera);
}

} // namespace
} // namespace melvorn::output
