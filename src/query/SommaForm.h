#pragma once

#include <QDialog>

class QComboBox;
class QPushButton;

namespace melvorn::query {

class TRispostaQuery;

// "Calcolo somma": the sum of one numeric column over every row of the
// answer, shown in a message; the dialog stays open for another column.
class TSommaForm final : public QDialog
{
    Q_OBJECT
public:
    // The folders are kept, not used.
    TSommaForm(QWidget *Owner, const QString &Ditta, const QString &DirectoryBin, const QString &DirectoryLavoro,
               TRispostaQuery &Risposta);

    QComboBox *EditCampi = nullptr;
    QPushButton *ButtonCalcolaSomma = nullptr;
    QPushButton *BitBtn1 = nullptr;

    // The chosen column's sum over all rows; 0 when none is chosen.
    double Somma();

private:
    void ButtonCalcolaSommaClick();

    TRispostaQuery &m_risposta;
    QString m_ditta;
    QString m_directoryBin;
    QString m_directoryLavoro;
};

} // namespace melvorn::query
