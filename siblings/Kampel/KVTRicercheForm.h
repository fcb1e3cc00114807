#pragma once

#include <QDialog>
#include <QStringList>

#include <vector>

class QLineEdit;
class QTableWidget;
class QTimer;

namespace melvorn::db {
class Transaction;
}
namespace melvorn::grid {
class TKVTRicerca;
}

namespace kampel {

// The search window: one filter per search field over the request's table
// and the rows that contain every filter's text. Ok (or a double click)
// takes the current row, whose first return field is the result.
class TKVTRicercheForm final : public QDialog
{
    Q_OBJECT
public:
    // Ricerca's names have been checked to be plain identifiers.
    TKVTRicercheForm(const melvorn::grid::TKVTRicerca &Ricerca, melvorn::db::Transaction &Transazione,
                     QWidget *parent = nullptr);

    // Runs the search with the filters as they stand; throws db::DbError.
    void Cerca();
    // The chosen row's value, once accepted.
    const QString &Risultato() const { return m_risultato; }

private:
    void CercaMostrandoErrori();
    void Scegli();

    const melvorn::grid::TKVTRicerca &m_ricerca;
    melvorn::db::Transaction &m_transazione;
    QStringList m_colonne;      // shown columns: the search fields, then the return field
    int m_colonnaRitorno = -1;  // its index in m_colonne, -1 without a return field
    std::vector<QLineEdit *> m_filtri;
    QTableWidget *m_griglia = nullptr;
    QTimer *m_attesa = nullptr;
    QString m_risultato;
};

} // namespace kampel
