/*
 * Runs the export dialog for a query answer. The constructor builds and lays out the widgets and
 * wires each control to its handler. It then loads the saved settings, from the call context when
 * there is one or else from the company's INI section, and applies the kind rules once.
 * EditTipoExportClick and the check-box handlers keep visibility and the file name's extension in
 * step with the chosen kind. The confirming buttons run their checks, call OKButton to copy the
 * choices into the public fields and the caller's strings, set Risultato and accept. Every close
 * ends in done, which saves the settings once.
 */
#include "output/QIBEspForm.h"

#include "context/TabXForm.h"
#include "dialogs/DesktopCenter.h"
#include "dialogs/RadioGroup.h"
#include "dialogs/SelectDirectoryForm.h"
#include "output/File.h"
#include "output/FileTesto.h"
#include "platform/IniFile.h"
#include "platform/Messages.h"
#include "platform/Paths.h"
#include "platform/ProgrammiEsterni.h"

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

// Setting keys passed to Leggi and Scrivi. The export-folder key is written only when a folder is
// picked, the memo, tag, program and template keys are written on close, and the temporary and bin
// keys are only read.
const QString kMemo = QStringLiteral("StampaMemoEstesi");
const QString kTag = QStringLiteral("StampaMemoEstesiTag");
const QString kTemporanee = QStringLiteral("Directory tabelle temporanee");
const QString kBin = QStringLiteral("Directory bin");
const QString kExport = QStringLiteral("Directory export Query");
const QString kProgramma = QStringLiteral("Programma riferimento Excel");
const QString kPreimpostato = QStringLiteral("Excel Preimpostato");

// Kind words in the order of the Tipo enum and of EditTipoExport's items: OKButton indexes this
// table with the clamped ItemIndex, so the order of the three lists must stay the same.
const char *const kParoleTipo[] = {"Testo", "IB", "Excel", "ExcelX", "ExcelL", "ExcelLTesto", "LibreOfficeXLS",
                                   "LibreOfficeXLSX"};

// Sets the object name and returns the same pointer, so each widget is created and named in one
// expression.
template <typename W>
W *nominato(W *w, const char *nome)
{
    w->setObjectName(QString::fromLatin1(nome));
    return w;
}

// A name counts as having an extension when replacing its extension with none changes it. For
// example, "CLIENTI.CSV" has one and "CLIENTI" does not.
bool HaEstensione(const QString &nome) { return CambiaEstensione(nome, QString()) != nome; }

// An empty name is never looked up. Otherwise the name resolved by ProgrammaLocale must be an
// existing regular file, not a folder.
bool ProgrammaEsiste(const QString &programma)
{
    return !programma.isEmpty() && QFileInfo(programmi::ProgrammaLocale(programma)).isFile();
}

// A folder as a local path with a final '/', for comparing in upper case.
QString CartellaConfronto(const QString &cartella)
{
    // cleanPath drops a trailing separator, so one is added back. Upper case makes the comparison
    // ignore case, so "C:/Dati/Macro" and "c:/dati/macro/" give the same string.
    QString c = QDir::cleanPath(QFileInfo(paths::toLocalPath(cartella)).absoluteFilePath());
    return (c.endsWith(QLatin1Char('/')) ? c : c + QLatin1Char('/')).toUpper();
}

} // namespace

// With a context, settings go through its parameters, and the section is the context's Ditta.
TQIBEspForm *TQIBEspForm::CreaConSessione(QWidget *AOwner, TTabXForm *Contesto, const QString &FileIni,
                                          const QString &Ditta, const QString &DirectoryBin,
                                          const QString &DirectoryLavoro, QString &Separatore, QString &NomeFile)
{
    return new TQIBEspForm(AOwner, Contesto, FileIni, Ditta, DirectoryBin, DirectoryLavoro, Separatore, NomeFile);
}

// Without a context, settings are read from and written to the INI file's section named Ditta.
TQIBEspForm *TQIBEspForm::Create(QWidget *AOwner, const QString &FileIni, const QString &Ditta,
                                 const QString &DirectoryBin, const QString &DirectoryLavoro, QString &Separatore,
                                 QString &NomeFile)
{
    return new TQIBEspForm(AOwner, nullptr, FileIni, Ditta, DirectoryBin, DirectoryLavoro, Separatore, NomeFile);
}

// m_sezione prefers the context's Ditta over the argument, while the window title shows the
// argument. m_nomeFile and m_separatore are references to the caller's strings, so those strings
// must still exist when OKButton runs.
TQIBEspForm::TQIBEspForm(QWidget *AOwner, TTabXForm *Contesto, const QString &FileIni, const QString &Ditta,
                         const QString &DirectoryBin, const QString &DirectoryLavoro, QString &Separatore,
                         QString &NomeFile)
    : QDialog(AOwner), m_sezione(Contesto ? Contesto->Ditta : Ditta), m_directoryLavoro(DirectoryLavoro),
      m_contesto(Contesto), m_fileIni(FileIni), m_nomeFile(NomeFile), m_separatore(Separatore)
{
    // The bin folder comes from the settings ("Directory bin"); the argument is the callers' habit.
    (void)DirectoryBin;
    setObjectName(QStringLiteral("QIBEspForm"));
    setWindowTitle(QStringLiteral("Esporta - Ditta: ") + Ditta);
    auto *PanelClient = nominato(new QWidget(this), "PanelClient");

    ButtonNomeFile = nominato(new QPushButton(QStringLiteral("Nome del File"), PanelClient), "ButtonNomeFile");
    EditNomeFile = nominato(new QLineEdit(PanelClient), "EditNomeFile");
    // setText cuts a longer name to 64 characters, including the name set during set-up.
    EditNomeFile->setMaxLength(64);
    ButtonPercorso = nominato(new QPushButton(QStringLiteral("&Selez.Percorso"), PanelClient), "ButtonPercorso");
    EditPercorso = nominato(new QLineEdit(PanelClient), "EditPercorso");
    ButtonEsegExcel = nominato(new QPushButton(QStringLiteral("&Eseguibile Excel"), PanelClient), "ButtonEsegExcel");
    EditEseguibileExcel = nominato(new QLineEdit(PanelClient), "EditEseguibileExcel");
    ButtonExcelPreimpostato =
        nominato(new QPushButton(QStringLiteral("Excel preimpostato"), PanelClient), "ButtonExcelPreimpostato");
    EditExcelPreimpostato = nominato(new QLineEdit(PanelClient), "EditExcelPreimpostato");
    LabelTagSostRitornoCapo = nominato(
        new QLabel(QStringLiteral("Tag (opzionale) per sostituzione ritorno a capo nei memo:"), PanelClient),
        "LabelTagSostRitornoCapo");
    EditTagSostRitornoCapo = nominato(new QLineEdit(PanelClient), "EditTagSostRitornoCapo");
    ButtonSeparatore =
        nominato(new QPushButton(QStringLiteral("Simbolo di separazione campi"), PanelClient), "ButtonSeparatore");
    EditSeparatore = nominato(new QLineEdit(PanelClient), "EditSeparatore");
    // The field separator is a single character.
    EditSeparatore->setMaxLength(1);
    OKBtn = nominato(new QPushButton(QStringLiteral("Esporta semplice"), PanelClient), "OKBtn");
    OKBtn->setDefault(true);
    CancelBtn = nominato(new QPushButton(QStringLiteral("Chiudi"), PanelClient), "CancelBtn");
    ButtonLunghezzaFissa = nominato(new QCheckBox(QStringLiteral("Imposta i campi a lunghezza fissa"), PanelClient),
                                    "ButtonLunghezzaFissa");
    CheckStampaMemoEstesi =
        nominato(new QCheckBox(QStringLiteral("Esporta campi memo estesi"), PanelClient), "CheckStampaMemoEstesi");
    // The item order matches the Tipo enum. SetItemIndex(0) runs before the signal is connected,
    // so the rules for Testo are applied by the explicit call at the end of set-up.
    EditTipoExport = nominato(new dialogs::TRadioGroup(QString(), PanelClient), "EditTipoExport");
    EditTipoExport->SetItems({QStringLiteral("Formato Testo"), QStringLiteral("Tabella Interbase"),
                              QStringLiteral("Excel"), QStringLiteral("Excel X"), QStringLiteral("Excel L"),
                              QStringLiteral("Excel L testo"), QStringLiteral("LibreOffice Convert XLS"),
                              QStringLiteral("LibreOffice Convert XLSX")});
    EditTipoExport->SetItemIndex(0);
    BitBtnApriExcel = nominato(new QPushButton(QStringLiteral("Apri foglio calcolo"), PanelClient), "BitBtnApriExcel");
    CheckRTFInChiaro =
        nominato(new QCheckBox(QStringLiteral("Esporta memo RTF in chiaro"), PanelClient), "CheckRTFInChiaro");
    // Starts hidden. The kind rules and the memo handler show it only when extended memos are
    // checked and the kind is not a LibreOffice one.
    CheckRTFInChiaro->hide();
    CheckSaltaIntestazioni = nominato(new QCheckBox(QStringLiteral("Non riportare le intestazioni colonne"), PanelClient),
                                      "CheckSaltaIntestazioni");
    CheckQualificaCampi = nominato(
        new QCheckBox(QStringLiteral("Riporta intestazioni colonne con qualif. campi"), PanelClient),
        "CheckQualificaCampi");
    ButtonApriExcelUnione = nominato(new QPushButton(QStringLiteral("Apri foglio calcolo con unione"), PanelClient),
                                     "ButtonApriExcelUnione");
    OpenDialogEsegExcel = nominato(new QFileDialog(this, QStringLiteral("Eseguibile Excel")), "OpenDialogEsegExcel");
    OpenDialogEsegExcel->setNameFilter(QStringLiteral("File exe (*.exe)"));
    OpenDialogEsegExcel->setFileMode(QFileDialog::ExistingFile);
    OpenDialogExcelPreimp = nominato(new QFileDialog(this, QStringLiteral("Excel preimpostato")), "OpenDialogExcelPreimp");
    OpenDialogExcelPreimp->setFileMode(QFileDialog::ExistingFile);
    // With autoDefault off, Enter in a field presses OKBtn, the default, rather than whichever of
    // these buttons last had focus.
    for (QPushButton *b : {ButtonNomeFile, ButtonPercorso, ButtonEsegExcel, ButtonExcelPreimpostato, ButtonSeparatore,
                           CancelBtn, BitBtnApriExcel, ButtonApriExcelUnione})
        b->setAutoDefault(false);

    auto *griglia = new QGridLayout;
    // Each pair is a label or button in column 0 and its edit field in column 1, one grid row per
    // pair.
    const std::pair<QWidget *, QWidget *> righe[] = {
        {ButtonNomeFile, EditNomeFile},
        {ButtonPercorso, EditPercorso},
        {ButtonEsegExcel, EditEseguibileExcel},
        {ButtonExcelPreimpostato, EditExcelPreimpostato},
        {LabelTagSostRitornoCapo, EditTagSostRitornoCapo},
        {ButtonSeparatore, EditSeparatore},
    };
    int r = 0;
    for (const auto &[sinistra, destra] : righe) {
        griglia->addWidget(sinistra, r, 0);
        griglia->addWidget(destra, r++, 1);
    }
    auto *opzioni = new QVBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{ButtonLunghezzaFissa, CheckStampaMemoEstesi, CheckRTFInChiaro,
                                                       CheckSaltaIntestazioni, CheckQualificaCampi})
        opzioni->addWidget(w);
    opzioni->addStretch(1);
    auto *centro = new QHBoxLayout;
    centro->addWidget(EditTipoExport);
    centro->addLayout(opzioni, 1);
    auto *pulsanti = new QHBoxLayout;
    for (QWidget *w : std::initializer_list<QWidget *>{OKBtn, BitBtnApriExcel, ButtonApriExcelUnione})
        pulsanti->addWidget(w);
    pulsanti->addStretch(1);
    pulsanti->addWidget(CancelBtn);
    auto *colonna = new QVBoxLayout(PanelClient);
    colonna->addLayout(griglia);
    colonna->addLayout(centro);
    colonna->addLayout(pulsanti);
    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(PanelClient);

    connect(EditTipoExport, &dialogs::TRadioGroup::ItemScelto, this, [this] { EditTipoExportClick(); });
    // clicked fires only on user clicks, so the separator swap never runs on programmatic changes.
    // The memo and heading boxes use toggled, so setChecked also runs their handlers.
    connect(ButtonLunghezzaFissa, &QCheckBox::clicked, this, [this] { ButtonLunghezzaFissaClick(); });
    connect(CheckStampaMemoEstesi, &QCheckBox::toggled, this, [this] { CheckStampaMemoEstesiClick(); });
    connect(CheckSaltaIntestazioni, &QCheckBox::toggled, this, [this] { CheckSaltaIntestazioniClick(); });
    connect(ButtonPercorso, &QPushButton::clicked, this, [this] { ButtonPercorsoClick(); });
    connect(ButtonEsegExcel, &QPushButton::clicked, this, [this] { ButtonEsegExcelClick(); });
    connect(ButtonExcelPreimpostato, &QPushButton::clicked, this, [this] { ButtonExcelPreimpostatoClick(); });
    connect(OKBtn, &QPushButton::clicked, this, [this] { OKBtnClick(); });
    connect(BitBtnApriExcel, &QPushButton::clicked, this, [this] { BitBtnApriExcelClick(); });
    connect(ButtonApriExcelUnione, &QPushButton::clicked, this, [this] { ButtonApriExcelUnioneClick(); });
    connect(CancelBtn, &QPushButton::clicked, this, [this] { CancelBtnClick(); });

    // Set-up.
    EditNomeFile->setText(NomeFile.isEmpty() ? NomeFile : CambiaEstensione(NomeFile, QStringLiteral(".CSV")));
    EditSeparatore->setText(Separatore);
    // The temporary folder falls back to the bin folder, and the export folder to the temporary
    // one. With only "Directory bin" set, both take its value.
    MemoEstesi = Leggi(kMemo);
    TagACapo = Leggi(kTag);
    DirectoryTemporanea = Leggi(kTemporanee);
    if (DirectoryTemporanea.isEmpty())
        DirectoryTemporanea = Leggi(kBin);
    DirectoryExport = Leggi(kExport);
    if (DirectoryExport.isEmpty())
        DirectoryExport = DirectoryTemporanea;
    ProgrammaExcel = Leggi(kProgramma);
    EditPercorso->setText(DirectoryExport);
    EditEseguibileExcel->setText(ProgrammaExcel);
    EditExcelPreimpostato->setText(Leggi(kPreimpostato));
    // Only the exact text "Si" checks the box. Any other stored value, or none, leaves it
    // unchecked.
    CheckStampaMemoEstesi->setChecked(MemoEstesi == QStringLiteral("Si"));
    EditTagSostRitornoCapo->setText(TagACapo);
    // Keeps the name as prepared for text export (empty, or with a .CSV extension), so switching
    // back to Testo restores it after a spreadsheet kind has changed its extension.
    m_nomeMostrato = EditNomeFile->text();
    // Called directly because toggled fires only on a change, and the box may have stayed
    // unchecked.
    CheckStampaMemoEstesiClick();
    EditTipoExportClick();
    dialogs::CentraSulDesktop(this);
}

TQIBEspForm::~TQIBEspForm() = default;

// With a context the parameter is fetched by key alone. Without one, the key is read from
// m_sezione of the INI file.
QString TQIBEspForm::Leggi(const QString &Chiave) const
{
    if (m_contesto)
        return m_contesto->CaricaParametro(Chiave);
    return IniFile(m_fileIni).readString(m_sezione, Chiave);
}

// Without a context, the INI file is opened, written and saved again for each key. With one, the
// section is passed along with the key.
void TQIBEspForm::Scrivi(const QString &Chiave, const QString &Valore)
{
    if (m_contesto) {
        m_contesto->ScriviParametroQuorvel(m_sezione, Chiave, Valore);
        return;
    }
    IniFile ini(m_fileIni);
    ini.writeString(m_sezione, Chiave, Valore);
    ini.save();
}

// m_salvato is set before writing, so a second close, or one after a failed write, never writes
// again. The values saved are the widgets' current ones, even when the dialog is closed with
// Chiudi.
void TQIBEspForm::SalvaImpostazioni()
{
    if (m_salvato)
        return;
    m_salvato = true;
    try {
        Scrivi(kMemo, CheckStampaMemoEstesi->isChecked() ? QStringLiteral("Si") : QStringLiteral("No"));
        Scrivi(kTag, EditTagSostRitornoCapo->text());
        Scrivi(kProgramma, EditEseguibileExcel->text());
        Scrivi(kPreimpostato, EditExcelPreimpostato->text());
    } catch (const std::exception &e) {
        // The export goes on: the settings are a convenience.
        messages::warning(QStringLiteral("Impossibile salvare le impostazioni dell'esportazione:\r\n%1")
                              .arg(QString::fromUtf8(e.what())),
                          {}, this);
    }
}

// accept, reject and the window's close all end here, so the settings are saved on every way out.
void TQIBEspForm::done(int r)
{
    SalvaImpostazioni();
    QDialog::done(r);
}

// Example: "CLIENTI.CSV" becomes "CLIENTI.xls" for Excel and "CLIENTI.xlsx" for ExcelX or
// LibreOfficeXLSX. Testo restores m_nomeMostrato. IB shows the caller's name as a table name, or
// "EXPORT" when that name has an extension.
void TQIBEspForm::EditTipoExportClick()
{
    const int tipo = EditTipoExport->ItemIndex();
    const bool testo = tipo == Testo;
    if (tipo == Testo) {
        EditNomeFile->setText(m_nomeMostrato);
        ButtonNomeFile->setText(QStringLiteral("Nome del File"));
    } else if (tipo == IB) {
        EditNomeFile->setText(HaEstensione(m_nomeFile) ? QStringLiteral("EXPORT") : m_nomeFile);
        ButtonNomeFile->setText(QStringLiteral("Nome Tabella"));
    } else {
        const bool xlsx = tipo == ExcelX || tipo == LibreOfficeXLSX;
        EditNomeFile->setText(
            CambiaEstensione(EditNomeFile->text(), xlsx ? QStringLiteral(".xlsx") : QStringLiteral(".xls")));
        ButtonNomeFile->setText(QStringLiteral("Nome del File"));
    }
    // The separator, fixed-length and memo options apply only to text export: for other kinds they
    // are both hidden and disabled.
    for (QWidget *w : std::initializer_list<QWidget *>{ButtonSeparatore, EditSeparatore, ButtonLunghezzaFissa,
                                                       CheckStampaMemoEstesi})
        w->setVisible(testo);
    ButtonLunghezzaFissa->setEnabled(testo);
    EditSeparatore->setEnabled(testo);
    CheckStampaMemoEstesi->setEnabled(testo);
    ButtonPercorso->setVisible(tipo != IB);
    EditPercorso->setVisible(tipo != IB);
    ButtonPercorso->setEnabled(tipo != IB);
    EditPercorso->setEnabled(tipo != IB);

    const bool suite = tipo == LibreOfficeXLS || tipo == LibreOfficeXLSX;
    CheckSaltaIntestazioni->setVisible(testo);
    LabelTagSostRitornoCapo->setVisible(!suite);
    EditTagSostRitornoCapo->setVisible(!suite);
    CheckRTFInChiaro->setVisible(!suite && CheckStampaMemoEstesi->isChecked());
    CheckQualificaCampi->setVisible(!suite && !CheckSaltaIntestazioni->isChecked());
    // Relies on the enum order: Excel and every kind after it can open the result. The merge
    // allows only Excel, ExcelX and LibreOfficeXLSX.
    BitBtnApriExcel->setEnabled(tipo >= Excel);
    ButtonApriExcelUnione->setEnabled(tipo == Excel || tipo == ExcelX || tipo == LibreOfficeXLSX);
}

// Checking fixed length turns ";" into "|", and unchecking turns "|" back into ";". Any other
// separator is left as typed.
void TQIBEspForm::ButtonLunghezzaFissaClick()
{
    if (ButtonLunghezzaFissa->isChecked() && EditSeparatore->text() == QStringLiteral(";"))
        EditSeparatore->setText(QStringLiteral("|"));
    else if (!ButtonLunghezzaFissa->isChecked() && EditSeparatore->text() == QStringLiteral("|"))
        EditSeparatore->setText(QStringLiteral(";"));
}

// Repeats the visibility rule of EditTipoExportClick, so the same rule holds when the box changes.
void TQIBEspForm::CheckStampaMemoEstesiClick()
{
    const int tipo = EditTipoExport->ItemIndex();
    CheckRTFInChiaro->setVisible(CheckStampaMemoEstesi->isChecked() && tipo != LibreOfficeXLS
                                 && tipo != LibreOfficeXLSX);
}

// Skipping headings also clears qualified headings and hides that box. Unchecking shows the box
// again, still unchecked.
void TQIBEspForm::CheckSaltaIntestazioniClick()
{
    if (CheckSaltaIntestazioni->isChecked())
        CheckQualificaCampi->setChecked(false);
    const int tipo = EditTipoExport->ItemIndex();
    CheckQualificaCampi->setVisible(!CheckSaltaIntestazioni->isChecked() && tipo != LibreOfficeXLS
                                    && tipo != LibreOfficeXLSX);
}

// A cancelled selection changes nothing. A chosen folder gets a final '/' and is saved at once,
// unlike the other settings, which are saved on close.
void TQIBEspForm::ButtonPercorsoClick()
{
    QString cartella = paths::toLocalPath(EditPercorso->text());
    if (!dialogs::SelezionaDirectory(cartella))
        return;
    if (!cartella.endsWith(QLatin1Char('/')))
        cartella += QLatin1Char('/');
    EditPercorso->setText(cartella);
    DirectoryExport = cartella;
    Scrivi(kExport, cartella);
}

void TQIBEspForm::ButtonEsegExcelClick()
{
    const QString programma = EditEseguibileExcel->text();
    // Offered only when the typed program is missing and LibreOffice Calc is at its known path.
    // "Yes" sets that path and skips the file dialog; "No" falls through to it.
    if (!ProgrammaEsiste(programma) && ProgrammaEsiste(programmi::kScalcWindows)) {
        QStringList righe;
        if (!programma.isEmpty())
            righe << QStringLiteral("\"%1\" non trovato").arg(programma);
        righe << QStringLiteral("Ho trovato libreoffice calc in questo percorso: ") + programmi::kScalcWindows
              << QStringLiteral("Posso impostarlo?") << QStringLiteral("YES - Imposta")
              << QStringLiteral("NO - Scelgo io");
        if (messages::confirm(righe.join(QStringLiteral("\r\n")), {}, this)) {
            EditEseguibileExcel->setText(programmi::kScalcWindows);
            return;
        }
    }
    // Only the first selected file is used.
    if (OpenDialogEsegExcel->exec() == QDialog::Accepted && !OpenDialogEsegExcel->selectedFiles().isEmpty())
        EditEseguibileExcel->setText(OpenDialogEsegExcel->selectedFiles().constFirst());
}

void TQIBEspForm::ButtonExcelPreimpostatoClick()
{
    if (OpenDialogExcelPreimp->exec() == QDialog::Accepted && !OpenDialogExcelPreimp->selectedFiles().isEmpty())
        EditExcelPreimpostato->setText(OpenDialogExcelPreimp->selectedFiles().constFirst());
}

// Only the LibreOffice kinds require the program here. When it is missing, the known Calc path is
// proposed if it exists, and refusing stops the export. If Calc is not found either, a warning is
// shown and false is returned.
bool TQIBEspForm::VerificaEseguibileExcel()
{
    const int tipo = EditTipoExport->ItemIndex();
    if (tipo != LibreOfficeXLS && tipo != LibreOfficeXLSX)
        return true;
    const QString programma = EditEseguibileExcel->text();
    if (ProgrammaEsiste(programma))
        return true;
    QStringList righe;
    righe << (programma.isEmpty() ? QStringLiteral("Eseguibile Excel non indicato")
                                  : QStringLiteral("Eseguibile Excel \"%1\" non trovato").arg(programma));
    if (ProgrammaEsiste(programmi::kScalcWindows)) {
        righe << QStringLiteral("Propongo di assegnare \"%1\"").arg(programmi::kScalcWindows)
              << QStringLiteral("Procedo?");
        if (!messages::confirmWarning(righe.join(QStringLiteral("\r\n")), {}, this))
            return false;
        EditEseguibileExcel->setText(programmi::kScalcWindows);
        return true;
    }
    righe << QStringLiteral("Si prega di impostare un programma valido eseguibile Excel da aprire (Libre Office Calc) "
                            "nell'apposita sezione");
    messages::warning(righe.join(QStringLiteral("\r\n")), {}, this);
    return false;
}

// The clamp keeps the index inside the eight words, so an index of -1 gives "Testo". For IB, the
// caller's name becomes the table name alone; for other kinds it becomes the folder joined with
// the file name.
void TQIBEspForm::OKButton()
{
    TipoExport = QString::fromLatin1(kParoleTipo[std::clamp(EditTipoExport->ItemIndex(), 0, 7)]);
    MemoEstesi = CheckStampaMemoEstesi->isChecked() ? QStringLiteral("Si") : QStringLiteral("No");
    TagACapo = EditTagSostRitornoCapo->text();
    DirectoryExport = EditPercorso->text();
    ProgrammaExcel = EditEseguibileExcel->text();
    m_nomeFile = EditTipoExport->ItemIndex() == IB ? EditNomeFile->text()
                                                   : paths::joinPath(EditPercorso->text(), EditNomeFile->text());
    m_separatore = EditSeparatore->text();
}

// Risultato 1 is plain export.
void TQIBEspForm::OKBtnClick()
{
    if (!VerificaEseguibileExcel())
        return;
    OKButton();
    Risultato = 1;
    accept();
}

void TQIBEspForm::BitBtnApriExcelClick()
{
    if (!VerificaEseguibileExcel())
        return;
    // The LibreOffice kinds have already passed the check above. For the other spreadsheet kinds,
    // only a non-empty program is required.
    if (EditEseguibileExcel->text().isEmpty()) {
        messages::warning(QStringLiteral("Impostare prima l'eseguibile Excel"), {}, this);
        return;
    }
    OKButton();
    Risultato = 8;
    accept();
}

// A named template must exist and not be in use. For the LibreOffice kinds, the template must also
// sit in dati/macro_libre_office under the parent of hostDir. If hostDir ends in "bin", the
// template is looked for in the sibling "dati/macro_libre_office".
bool TQIBEspForm::RegoleUnione()
{
    const QString modello = EditExcelPreimpostato->text();
    // Checked when a template is named: one that is missing or held open cannot be merged into.
    if (!modello.isEmpty()) {
        if (!TFile::Exists(modello)) {
            messages::error(QStringLiteral("Excel preimpostato \"%1\" non trovato").arg(modello), {}, this);
            return false;
        }
        if (TFile::IsInUse(modello)) {
            messages::error(QStringLiteral("Excel preimpostato \"%1\" aperto in un'altra sessione").arg(modello), {},
                            this);
            return false;
        }
    }
    const int tipo = EditTipoExport->ItemIndex();
    if (tipo != LibreOfficeXLS && tipo != LibreOfficeXLSX)
        return true;
    QDir padre(paths::hostDir());
    padre.cdUp();
    const QString macro = padre.filePath(QStringLiteral("dati/macro_libre_office"));
    const QString cartellaModello = QFileInfo(paths::toLocalPath(modello)).absolutePath();
    // With a LibreOffice kind, an empty template also fails here with the same warning.
    if (modello.isEmpty() || CartellaConfronto(cartellaModello) != CartellaConfronto(macro)) {
        messages::warning(
            QStringLiteral("Attenzione: l'unione con LibreOffice funziona solo con template salvati in \"%1\"").arg(macro),
            {}, this);
        return false;
    }
    const QString cartellaExport = padre.filePath(QStringLiteral("dati/export_xls"));
    const QString destinazione = cartellaExport + QStringLiteral("/temp_export.xlsx");
    const QString scelta = paths::toLocalPath(paths::joinPath(EditPercorso->text(), EditNomeFile->text()));
    // Any other target is replaced by dati/export_xls/temp_export.xlsx after a warning. The merge
    // then goes on (true), with the changed folder and name picked up by OKButton.
    if (QDir::cleanPath(QFileInfo(scelta).absoluteFilePath()).toUpper() != destinazione.toUpper()) {
        messages::warning(QStringLiteral("Attenzione: sto creando un foglio di calcolo unendo un template che contiene "
                                         "macro e pivot, l'export avverrà su \"%1\"")
                              .arg(destinazione),
                          {}, this);
        EditPercorso->setText(cartellaExport + QLatin1Char('/'));
        EditNomeFile->setText(QStringLiteral("temp_export.xlsx"));
    }
    return true;
}

// Risultato 10 is export merged into the template, then open. Each check can stop it before
// OKButton runs, leaving the caller's strings untouched.
void TQIBEspForm::ButtonApriExcelUnioneClick()
{
    if (!VerificaEseguibileExcel())
        return;
    if (!RegoleUnione())
        return;
    OKButton();
    Risultato = 10;
    accept();
}

// Risultato 2. The caller's strings are not changed, but done still saves the settings.
void TQIBEspForm::CancelBtnClick()
{
    Risultato = 2;
    reject();
}

} // namespace melvorn::output
