#pragma once

#include <QAbstractTableModel>
#include <QStringList>

#include <cstdint>
#include <functional>
#include <optional>

class QTableView;
class QWidget;

namespace melvorn::query {

// A work table of a query dialog as its grid shows it: the dialog keeps the
// rows, the model reads them through the functions it is given and paints
// each row in its colour (the system's 32-bit value; none: default).
class TTabellaLavoro final : public QAbstractTableModel
{
    Q_OBJECT
public:
    using Valore = std::function<QVariant(int riga, int colonna)>;
    using Colore = std::function<std::optional<std::uint32_t>(int riga)>;

    TTabellaLavoro(QStringList Titoli, std::function<int()> Righe, Valore Valori, Colore Colori, QObject *parent);

    // The rows have changed: the grid reads them again.
    void Aggiorna();
    void RigaCambiata(int riga);

    int rowCount(const QModelIndex &parent = {}) const override;
    int columnCount(const QModelIndex &parent = {}) const override;
    QVariant data(const QModelIndex &index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

private:
    QStringList m_titoli;
    std::function<int()> m_righe;
    Valore m_valori;
    Colore m_colori;
};

// A grid on a work table: whole rows selected, no editing, the last column
// stretched.
QTableView *GrigliaLavoro(QWidget *parent, const char *nome, QAbstractItemModel *modello);

} // namespace melvorn::query
