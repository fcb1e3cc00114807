#pragma once

#include <QDialog>

class QLineEdit;
class QPushButton;

namespace melvorn::labels {

// The ID range of a list-label run ("Stampa"). OK is accepted only with two
// integers, the last not below the first; otherwise the dialog says which
// input is wrong and stays open.
class TZemListaStampaDlgForm final : public QDialog
{
    Q_OBJECT
public:
    explicit TZemListaStampaDlgForm(QWidget *parent = nullptr);

    // The inputs' texts; 0 leaves an input empty.
    void ImpostaRange(int Primo, int Ultimo);
    // The range of an accepted dialog.
    int IdInizio() const { return m_IdInizio; }
    int IdFine() const { return m_IdFine; }

    void accept() override;

private:
    QLineEdit *EditIdInizio;
    QLineEdit *EditIdFine;
    int m_IdInizio = 0;
    int m_IdFine = 0;
};

} // namespace melvorn::labels
