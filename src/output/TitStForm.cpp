/*
 * The print options dialog: title, default notes, report kind, page numbering, expanded memos,
 * orientation, lines per page and report file name. The constructor builds the widgets and loads
 * the stored options of the caller's section from an INI file. It then calls RadioGroup1Click so
 * the visible controls match the stored kind. OK writes the options back, copies title, notes and
 * numbering into the caller's referenced variables and sets Risultato to 1. Cancel sets 2 and
 * leaves them untouched. Afterwards the caller reads TipoReport, Orientamento, RigheStampa,
 * NomeReport and MemoEstesi.
 */
#include "output/TitStForm.h"

#include "dialogs/DesktopCenter.h"
#include "dialogs/RadioGroup.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/Paths.h"

#include <QCheckBox>
#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

namespace melvorn::output {
namespace {

// The file of stored options, turned into a local path each time it is opened. The keys below live
// under the caller's section.
const QString kIniStampa = QStringLiteral("c:\\windows\\quorvel.ini");
const QString kRighe = QStringLiteral("RigheStampaQuery");
const QString kReport = QStringLiteral("ReportQuery");
const QString kNote = QStringLiteral("NoteStampaDefault");
const QString kMemo = QStringLiteral("StampaMemoEstesi");
const QString kTipo = QStringLiteral("TipoStampa");
const QString kOrientamento = QStringLiteral("OrientamentoStampa");

// Sets the Qt object name and returns the widget, so creating and naming fit in one expression.
template <typename W>
W *nominato(W *w, const char *nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// Text that is not a number, or lies outside 0..massimo, gives 0, the first item: a stored kind of
// "5" selects item 0.
int Intero(const QString &testo, int massimo)
{
    bool ok = false;
    const int n = testo.trimmed().toInt(&ok);
    return ok && n >= 0 && n <= massimo ? n : 0;
}

QFont FontStampa(const QString &nome, int punti)
{
    QFont f(nome);
    f.setPointSize(punti);
    return f;
}

// A folder as a local path, for comparing.
QString CartellaLocale(const QString &cartella)
{
    const QFileInfo info(paths::toLocalPath(cartella));
    const QString canonico = info.canonicalFilePath();
    return canonico.isEmpty() ? QDir::cleanPath(info.absoluteFilePath()) : canonico;
}

} // namespace

// Titolo, NumeraPagine and Note are kept as references, so the caller's variables must outlive the
// dialog. Only OK writes them.
TTitStForm::TTitStForm(QWidget *AOwner, QString &Titolo, bool &NumeraPagine, const QString &Sezione, QString &Note)
    : QDialog(AOwner), m_titolo(Titolo), m_numeraPagine(NumeraPagine), m_note(Note), m_sezione(Sezione)
{
    setObjectName(QStringLiteral("TitStForm"));
    setWindowTitle(QStringLiteral("Dialog"));

    OKBtn = nominato(new QPushButton(QStringLiteral("OK"), this), "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = nominato(new QPushButton(QStringLiteral("Cancel"), this), "CancelBtn");
    auto *Label1 = nominato(new QLabel(QStringLiteral("Seleziona le opzioni di stampa:"), this), "Label1");
    auto *Label2 = nominato(new QLabel(QStringLiteral("Titolo:"), this), "Label2");
    EditTitolo = nominato(new QLineEdit(this), "EditTitolo");
    auto *Label5 = nominato(new QLabel(QStringLiteral("Note def.:"), this), "Label5");
    EditNoteDefault = nominato(new QLineEdit(this), "EditNoteDefault");
    auto *Label6 = nominato(new QLabel(QStringLiteral("Tipo report:"), this), "Label6");
    RadioGroup1 = nominato(new dialogs::TRadioGroup(QString(), this), "RadioGroup1");
    RadioGroup1->SetItems({QStringLiteral("Avanzato personalizzabile (tecn. Combit (R))"),
                           QStringLiteral("Semplice personalizzabile (tecn. Combit (R))"),
                           QStringLiteral("Semplice/Veloce (tecn. Cristal Report (TM))")});
    RadioGroup1->SetItemIndex(0);
    CheckNumeraPagine = nominato(new QCheckBox(QStringLiteral("Numera pagine"), this), "CheckNumeraPagine");
    CheckNumeraPagine->setChecked(true);
    CheckStampaMemoEstesi =
        nominato(new QCheckBox(QStringLiteral("Stampa campi memo estesi"), this), "CheckStampaMemoEstesi");
    RadioGroup2 = nominato(new dialogs::TRadioGroup(QString(), this), "RadioGroup2");
    RadioGroup2->SetItems({QStringLiteral("Stampa Verticale"), QStringLiteral("Stampa Orizzontale")});
    RadioGroup2->SetItemIndex(0);
    Label3 = nominato(new QLabel(QStringLiteral("Numero righe per pagina:"), this), "Label3");
    EditNumeroRigheStQuery = nominato(new QLineEdit(this), "EditNumeroRigheStQuery");
    auto *Label4 = nominato(new QLabel(QStringLiteral("Nome file report:"), this), "Label4");
    EditNomeReport = nominato(new QLineEdit(this), "EditNomeReport");
    ButtonSfoglia = nominato(new QPushButton(QStringLiteral("Sfoglia"), this), "ButtonSfoglia");
    ButtonFontStampa = nominato(new QPushButton(QStringLiteral("Font"), this), "ButtonFontStampa");
    // Hidden at first; RadioGroup1Click shows whichever buttons the kind needs.
    ButtonFontStampa->hide();
    ButtonEditReport = nominato(new QPushButton(QStringLiteral("Edita report"), this), "ButtonEditReport");
    ButtonEditReport->hide();
    // Only OK takes Enter; the other buttons are not auto-default.
    for (QPushButton *b : {CancelBtn, ButtonSfoglia, ButtonFontStampa, ButtonEditReport})
        b->setAutoDefault(false);

    auto *griglia = new QGridLayout;
    griglia->addWidget(Label2, 0, 0);
    griglia->addWidget(EditTitolo, 0, 1, 1, 2);
    griglia->addWidget(Label5, 1, 0);
    griglia->addWidget(EditNoteDefault, 1, 1, 1, 2);
    griglia->addWidget(Label6, 2, 0, Qt::AlignTop);
    griglia->addWidget(RadioGroup1, 2, 1, 1, 2);
    griglia->addWidget(CheckNumeraPagine, 3, 1);
    griglia->addWidget(CheckStampaMemoEstesi, 3, 2);
    griglia->addWidget(RadioGroup2, 4, 1, 1, 2);
    griglia->addWidget(Label3, 5, 0);
    griglia->addWidget(EditNumeroRigheStQuery, 5, 1);
    griglia->addWidget(Label4, 6, 0);
    griglia->addWidget(EditNomeReport, 6, 1);
    griglia->addWidget(ButtonSfoglia, 6, 2);
    auto *pulsanti = new QHBoxLayout;
    pulsanti->addWidget(ButtonFontStampa);
    pulsanti->addWidget(ButtonEditReport);
    pulsanti->addStretch(1);
    pulsanti->addWidget(OKBtn);
    pulsanti->addWidget(CancelBtn);
    auto *layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addLayout(griglia);
    layout->addStretch(1);
    layout->addLayout(pulsanti);

    // Stored options.
    EditTitolo->setText(Titolo);
    CheckNumeraPagine->setChecked(NumeraPagine);
    const IniFile ini(paths::toLocalPath(kIniStampa));
    // With no stored value, 50 lines per page are assumed.
    EditNumeroRigheStQuery->setText(ini.readString(m_sezione, kRighe, QStringLiteral("50")));
    // The name is read now but set only after RadioGroup1Click, which clears or overwrites the
    // field for every kind. Setting it later keeps the stored name.
    const QString report = ini.readString(m_sezione, kReport);
    EditNoteDefault->setText(ini.readString(m_sezione, kNote));
    // Stored as "Si" or "No"; any other value leaves the box unchecked.
    CheckStampaMemoEstesi->setChecked(ini.readString(m_sezione, kMemo, QStringLiteral("No")) == QStringLiteral("Si"));
    RadioGroup1->SetItemIndex(Intero(ini.readString(m_sezione, kTipo, QStringLiteral("0")), 2));
    RadioGroup2->SetItemIndex(Intero(ini.readString(m_sezione, kOrientamento, QStringLiteral("0")), 1));
    FontDialog1 = FontStampa(QStringLiteral("Arial"), 10);
    Font = FontStampa(QStringLiteral("Arial"), 8);
    // Called directly to apply the stored kind, since ItemScelto is connected only further down.
    RadioGroup1Click();
    EditNomeReport->setText(report);

    connect(OKBtn, &QPushButton::clicked, this, &TTitStForm::OKBtnClick);
    connect(CancelBtn, &QPushButton::clicked, this, &TTitStForm::CancelBtnClick);
    connect(RadioGroup1, &dialogs::TRadioGroup::ItemScelto, this, &TTitStForm::RadioGroup1Click);
    connect(ButtonSfoglia, &QPushButton::clicked, this, &TTitStForm::ButtonSfogliaClick);

    // The size is fixed as laid out with the widgets shown or hidden at this point.
    adjustSize();
    setFixedSize(size());
    dialogs::CentraSulDesktop(this);
}

TTitStForm::~TTitStForm() = default;

int TTitStForm::TipoReport() const { return RadioGroup1->ItemIndex(); }
int TTitStForm::Orientamento() const { return RadioGroup2->ItemIndex(); }

void TTitStForm::showEvent(QShowEvent *e)
{
    QDialog::showEvent(e);
    EditTitolo->setFocus();
}

void TTitStForm::RadioGroup1Click()
{
    const int tipo = TipoReport();
    // Lines per page apply only to kinds 1 and 2.
    const bool righe = tipo == 1 || tipo == 2;
    Label3->setVisible(righe);
    EditNumeroRigheStQuery->setVisible(righe);
    switch (tipo) {
    case 0:
        ButtonFontStampa->show();
        ButtonEditReport->show();
        EditNomeReport->clear();
        // Kind 0 takes Font (Arial 8) and kind 1 Courier New 8, a fixed-pitch font for the text
        // pages; kind 2 leaves FontDialog1 as it is.
        FontDialog1 = Font;
        RadioGroup2->show();
        break;
    case 1:
        ButtonEditReport->hide();
        EditNomeReport->clear();
        ButtonFontStampa->show();
        FontDialog1 = FontStampa(QStringLiteral("Courier New"), 8);
        RadioGroup2->hide();
        break;
    case 2:
        ButtonFontStampa->hide();
        ButtonEditReport->hide();
        // Kind 2 defaults to the report named "TEXT"; Sfoglia can still replace it.
        EditNomeReport->setText(QStringLiteral("TEXT"));
        RadioGroup2->hide();
        break;
    default: break;
    }
}

void TTitStForm::ButtonSfogliaClick()
{
    // The filter follows the kind: .rpt files for kind 2, .lst files for the others.
    const QString filtro = TipoReport() == 2 ? QStringLiteral("File report Crystal Report (*.rpt);;Tutti i file (*)")
                                             : QStringLiteral("File report List & Label (*.lst);;Tutti i file (*)");
    QFileDialog dialogo(this, QString(), paths::toLocalPath(CartellaReport), filtro);
    dialogo.setObjectName(QStringLiteral("OpenDialog1"));
    dialogo.setAcceptMode(QFileDialog::AcceptOpen);
    dialogo.setFileMode(QFileDialog::ExistingFile);
    dialogo.setOption(QFileDialog::DontUseNativeDialog);
    if (dialogo.exec() != QDialog::Accepted || dialogo.selectedFiles().isEmpty())
        return;
    const QFileInfo scelto(dialogo.selectedFiles().constFirst());
    // Only files inside CartellaReport are accepted. Both sides are normalized the same way, so
    // separators and ".." do not spoil the comparison.
    if (CartellaLocale(scelto.absolutePath()) != CartellaLocale(CartellaReport)) {
        messages::information(QStringLiteral("Attenzione: Sono ammessi report presenti nella directory ") +
                                  CartellaReport,
                              {}, this);
        return;
    }
    // Keeps only the name, without folder or last extension: "Vendite.lst" gives "Vendite", and
    // "a.b.lst" gives "a.b".
    EditNomeReport->setText(scelto.completeBaseName());
}

void TTitStForm::OKBtnClick()
{
    // These public results are set before saving, so they hold the choices even when saving fails.
    RigheStampa = EditNumeroRigheStQuery->text();
    NomeReport = EditNomeReport->text();
    MemoEstesi = CheckStampaMemoEstesi->isChecked() ? QStringLiteral("Si") : QStringLiteral("No");
    try {
        IniFile ini(paths::toLocalPath(kIniStampa));
        ini.writeString(m_sezione, kRighe, RigheStampa);
        ini.writeString(m_sezione, kReport, NomeReport);
        ini.writeString(m_sezione, kNote, EditNoteDefault->text());
        ini.writeString(m_sezione, kMemo, MemoEstesi);
        ini.writeString(m_sezione, kTipo, QString::number(TipoReport()));
        ini.writeString(m_sezione, kOrientamento, QString::number(Orientamento()));
        ini.save();
    } catch (const std::exception &e) {
        // The print goes on with the options chosen; only their keeping failed.
        messages::error(QStringLiteral("Impossibile salvare le opzioni di stampa:\r\n") + QString::fromUtf8(e.what()),
                        {}, this);
    }
    // The caller's variables are updated whatever the outcome of the save.
    m_note = EditNoteDefault->text();
    m_numeraPagine = CheckNumeraPagine->isChecked();
    m_titolo = EditTitolo->text();
    // 1 for OK, 2 for Cancel, alongside the dialog's accept or reject result.
    Risultato = 1;
    accept();
}

void TTitStForm::CancelBtnClick()
{
    Risultato = 2;
    reject();
}

} // namespace melvorn::output
