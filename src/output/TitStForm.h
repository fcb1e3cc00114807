#pragma once

#include <QDialog>
#include <QFont>
#include <QString>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace melvorn::dialogs {
class TRadioGroup;
}

namespace melvorn::output {

// The print options of a query answer: title, notes, report kind (0
// advanced list project, 1 simple list project, 2 text pages through our
// second engine), page numbers, whole memo texts, orientation, rows per
// page and the report's name, kept per company in "c:\windows\quorvel.ini".
// The query window wires "Font", "Edita report" and the option switches to
// its own handlers and reads the controls after the modal run.
class TTitStForm final : public QDialog
{
    Q_OBJECT
public:
    // Title is shown and, with the notes and the page-numbering flag,
    // written back on OK. Throws IniFileError when the INI file exists
    // but cannot be read.
    TTitStForm(QWidget *AOwner, QString &Titolo, bool &NumeraPagine, const QString &Sezione, QString &Note);
    ~TTitStForm() override;

    // 1 OK, 2 Cancel; 0 until one of them.
    int Risultato = 0;
    // Kept on OK: rows per page, report name, memo switch ("Si"/"No").
    QString RigheStampa;
    QString NomeReport;
    QString MemoEstesi;
    // The default print font of kind 0 ("Arial" 8), and the font dialog's font.
    QFont Font;
    QFont FontDialog1;
    // Where the report chooser starts (bin folder + "Report"); only reports
    // right in it are taken.
    QString CartellaReport;

    int TipoReport() const;
    int Orientamento() const;

    void OKBtnClick();
    void CancelBtnClick();
    // Shows and hides what each report kind uses.
    void RadioGroup1Click();
    void ButtonSfogliaClick();

    QPushButton *OKBtn;
    QPushButton *CancelBtn;
    QLineEdit *EditTitolo;
    QLineEdit *EditNoteDefault;
    dialogs::TRadioGroup *RadioGroup1;
    QCheckBox *CheckNumeraPagine;
    QCheckBox *CheckStampaMemoEstesi;
    dialogs::TRadioGroup *RadioGroup2;
    QLabel *Label3;
    QLineEdit *EditNumeroRigheStQuery;
    QLineEdit *EditNomeReport;
    QPushButton *ButtonSfoglia;
    QPushButton *ButtonFontStampa;
    QPushButton *ButtonEditReport;

protected:
    void showEvent(QShowEvent *e) override;

private:
    QString &m_titolo;
    bool &m_numeraPagine;
    QString &m_note;
    QString m_sezione;
};

} // namespace melvorn::output
