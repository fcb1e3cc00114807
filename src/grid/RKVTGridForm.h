#pragma once

#include <QDialog>

class QCheckBox;
class QLabel;
class QLineEdit;
class QPushButton;

namespace melvorn::dialogs {
class TEditData;
class TRadioGroup;
} // namespace melvorn::dialogs

namespace melvorn {

// The grid's search dialog. The grid builds it for the current column,
// wires its controls and runs the searches; the dialog only turns the keys
// of its text box and date edits into requests (TastoRicerca): Enter and Esc
// go to the grid, an apostrophe becomes "´". Enter and Esc elsewhere in the
// dialog do nothing; the title bar's close ends it with Rejected.
class TRKVTGridForm : public QDialog
{
    Q_OBJECT

public:
    // The result when Esc closed the dialog.
    static constexpr int ChiusaConEsc = 2;

    explicit TRKVTGridForm(QWidget *parent = nullptr);

    // A date column: EditData1 in the place of the text box, the second
    // date and its label shown, the search type hidden.
    void MostraDate();
    bool Date() const { return m_date; }

    // "Generica" mode: the text box's keys and changes run nothing.
    bool Generica() const;

    QLabel *Label1;
    QLineEdit *EditStringa;
    QPushButton *ButtonAggRete;
    QPushButton *ButtonEsegui;
    QLabel *Label2;
    dialogs::TEditData *EditData1;
    dialogs::TEditData *EditData2;
    dialogs::TRadioGroup *EditTipoRicerca;
    QCheckBox *EditUpper;
    dialogs::TRadioGroup *EditOrdinamento;
    QCheckBox *EditGenerica;

signals:
    void Invio();
    void Esc();

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
    void keyPressEvent(QKeyEvent *event) override;

private:
    bool m_date = false;
};

} // namespace melvorn
