#pragma once

#include <QDialog>

#include <vector>

class QListWidget;
class QListWidgetItem;
class QPushButton;

namespace melvorn::dialogs {
class TRadioGroup;
}

namespace melvorn::query {

class TRispostaQuery;

// "Ordinamento e Totali": the sort key and the totals of the answer's
// columns, edited at once in the codes (one per column, CodiciRaggruppa.h).
// A list item stands for a column by its place: two columns of one name
// stay apart. Risultato is 1 after "&Aggiorna" (the codes rewritten), 2
// otherwise (the codes as they were).
class TOrdETotForm final : public QDialog
{
    Q_OBJECT
public:
    TOrdETotForm(QWidget *Owner, const TRispostaQuery &Risposta, std::vector<int> &Codici);

    QListWidget *ListBox1 = nullptr; // "Campi disponibili:"
    QListWidget *ListBox2 = nullptr; // the key, in order
    QListWidget *ListBox3 = nullptr; // "Campi numerici:"
    QListWidget *ListBox4 = nullptr; // "Campi con totali:"
    dialogs::TRadioGroup *RadioGroup1 = nullptr;
    QPushButton *ButtonAggiorna = nullptr;
    QPushButton *ButtonChiudi = nullptr;
    int Risultato = 2;

    // Rewrites the code of the column at NumeroCampo (from 1) from the lists:
    // its place in the key with the direction ("DECRESCENTE" or
    // "CRESCENTE"), its total; the grouping digit stays.
    void AggiornaRaggruppa(int NumeroCampo, const QString &Direzione);

private:
    void Sposta(QListWidget *Da, QListWidget *A, QListWidgetItem *Voce);
    void Aggiorna();

    std::vector<int> &m_codici;
    int m_campi = 0;
};

} // namespace melvorn::query
