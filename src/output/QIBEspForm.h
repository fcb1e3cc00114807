#pragma once

#include <QDialog>
#include <QString>

class QCheckBox;
class QFileDialog;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

namespace melvorn {
class TTabXForm;
}
namespace melvorn::dialogs {
class TRadioGroup;
}

namespace melvorn::output {

// The query answer's export dialog: the target (file or table name, folder,
// separator), the kind of export and its options. Its settings are the
// call context's parameters when there is one, else keys of the company's
// section of the shared INI file.
class TQIBEspForm final : public QDialog
{
    Q_OBJECT
public:
    // The kinds of export, as EditTipoExport lists them.
    enum Tipo { Testo, IB, Excel, ExcelX, ExcelL, ExcelLTesto, LibreOfficeXLS, LibreOfficeXLSX };

    // Separatore and NomeFile are the caller's: on confirmation NomeFile
    // becomes the folder + the file name and Separatore the one typed.
    // Throws IniFileError when the INI file exists but cannot be read.
    static TQIBEspForm *CreaConSessione(QWidget *AOwner, TTabXForm *Contesto, const QString &FileIni,
                                        const QString &Ditta, const QString &DirectoryBin,
                                        const QString &DirectoryLavoro, QString &Separatore, QString &NomeFile);
    static TQIBEspForm *Create(QWidget *AOwner, const QString &FileIni, const QString &Ditta,
                               const QString &DirectoryBin, const QString &DirectoryLavoro, QString &Separatore,
                               QString &NomeFile);
    ~TQIBEspForm() override;

    // 1 export, 2 close, 8 export and open, 10 export into the preset
    // template and open; 0 until one of them.
    int Risultato = 0;
    // Set by OKButton: the kind word ("Testo", "IB", ...), the memo switch
    // ("Si"/"No") and the memo line-break tag.
    QString TipoExport;
    QString MemoEstesi;
    QString TagACapo;
    // Folders and programs as loaded (and as changed in the dialog).
    QString DirectoryTemporanea;
    QString DirectoryExport;
    QString ProgrammaExcel;

    // Copies the choices into the fields above and the caller's variables.
    void OKButton();
    // The kind rules: what each kind shows, and the file name's extension.
    void EditTipoExportClick();
    void ButtonLunghezzaFissaClick();
    void CheckStampaMemoEstesiClick();
    void CheckSaltaIntestazioniClick();
    void ButtonPercorsoClick();
    void ButtonEsegExcelClick();
    void ButtonExcelPreimpostatoClick();
    // The spreadsheet program's check of the office-suite kinds; false stops.
    bool VerificaEseguibileExcel();
    void OKBtnClick();
    void BitBtnApriExcelClick();
    void ButtonApriExcelUnioneClick();
    void CancelBtnClick();

    QPushButton *ButtonNomeFile;
    QLineEdit *EditNomeFile;
    QPushButton *ButtonPercorso;
    QLineEdit *EditPercorso;
    QPushButton *ButtonEsegExcel;
    QLineEdit *EditEseguibileExcel;
    QPushButton *ButtonExcelPreimpostato;
    QLineEdit *EditExcelPreimpostato;
    QLabel *LabelTagSostRitornoCapo;
    QLineEdit *EditTagSostRitornoCapo;
    QPushButton *ButtonSeparatore;
    QLineEdit *EditSeparatore;
    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QCheckBox *ButtonLunghezzaFissa;
    QCheckBox *CheckStampaMemoEstesi;
    dialogs::TRadioGroup *EditTipoExport;
    QPushButton *BitBtnApriExcel;
    QCheckBox *CheckRTFInChiaro;
    QCheckBox *CheckSaltaIntestazioni;
    QCheckBox *CheckQualificaCampi;
    QPushButton *ButtonApriExcelUnione;
    QFileDialog *OpenDialogEsegExcel;
    QFileDialog *OpenDialogExcelPreimp;

protected:
    void done(int r) override;

private:
    TQIBEspForm(QWidget *AOwner, TTabXForm *Contesto, const QString &FileIni, const QString &Ditta,
                const QString &DirectoryBin, const QString &DirectoryLavoro, QString &Separatore, QString &NomeFile);
    QString Leggi(const QString &Chiave) const;
    void Scrivi(const QString &Chiave, const QString &Valore);
    void SalvaImpostazioni();
    // The template rules of the merge; false when it cannot go on.
    bool RegoleUnione();

    QString m_sezione;
    QString m_directoryLavoro;
    QString m_nomeMostrato;
    TTabXForm *m_contesto;
    QString m_fileIni;
    QString &m_nomeFile;
    QString &m_separatore;
    bool m_salvato = false;
};

} // namespace melvorn::output
