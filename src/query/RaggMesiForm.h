#pragma once

#include <QDialog>
#include <QStringList>

class QComboBox;
class QLineEdit;
class QPushButton;

namespace melvorn::dialogs {
class TRadioGroup;
}

namespace melvorn::query {

// "Estrazione anni e mesi": the year or the month of a date field as a
// column of the answer. After OK (Risultato 1) Testo holds the expression,
// "(EXTRACT (MONTH from DATA)) AS M"; Cancel and the close box leave 2.
class TRaggMesiForm final : public QDialog
{
    Q_OBJECT
public:
    TRaggMesiForm(QWidget *Owner, const QStringList &NomiCampi);

    QComboBox *EditNomiCampi = nullptr;
    dialogs::TRadioGroup *RadioGroup1 = nullptr;
    QLineEdit *EditNomeCampoRisposta = nullptr;
    QPushButton *ButtonSelezioneCampo = nullptr;
    QString Testo;
    int Risultato = 2;

private:
    void Ok();
};

} // namespace melvorn::query
