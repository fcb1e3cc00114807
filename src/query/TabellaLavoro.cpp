/*
 * A Qt table model that keeps no rows of its own: the row count, the cell values and each row's
 * colour come from callbacks the owner passes at construction. The owner therefore calls Aggiorna
 * after the set of rows changes and RigaCambiata after one row changes, so views ask the callbacks
 * again. GrigliaLavoro builds a read-only view on such a model, with whole rows selected one at a
 * time.
 */
#include "query/TabellaLavoro.h"

#include "platform/Colori.h"

#include <QBrush>
#include <QGuiApplication>
#include <QHeaderView>
#include <QTableView>

namespace melvorn::query {

TTabellaLavoro::TTabellaLavoro(QStringList Titoli, std::function<int()> Righe, Valore Valori, Colore Colori,
                               QObject *parent)
    : QAbstractTableModel(parent), m_titoli(std::move(Titoli)), m_righe(std::move(Righe)),
      m_valori(std::move(Valori)), m_colori(std::move(Colori))
{
}

void TTabellaLavoro::Aggiorna()
{
    // The model stores nothing that needs resetting; the empty begin/end pair makes attached views
    // drop their indexes and read rowCount and data again through the callbacks.
    beginResetModel();
    endResetModel();
}

// riga must be below rowCount, or index gives an invalid index and views ignore the signal.
void TTabellaLavoro::RigaCambiata(int riga) { emit dataChanged(index(riga, 0), index(riga, columnCount() - 1)); }

// A valid parent means a child level, which a flat table does not have.
int TTabellaLavoro::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : m_righe(); }

int TTabellaLavoro::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : int(m_titoli.size()); }

QVariant TTabellaLavoro::data(const QModelIndex &index, int role) const
{
    // Guards rows the callbacks no longer have, for example when the owner's rows shrank before
    // Aggiorna was called.
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return m_valori(index.row(), index.column());
    case Qt::BackgroundRole:
        // m_colori may be empty; then, like a nullopt colour, the row keeps the palette's default
        // background.
        if (const auto colore = m_colori ? m_colori(index.row()) : std::nullopt)
            return QBrush(colori::toQColor(*colore, QGuiApplication::palette()));
        return {};
    case Qt::ForegroundRole:
        // Black text only on coloured rows; uncoloured rows keep the palette's text colour.
        if (m_colori && m_colori(index.row()))
            return QBrush(Qt::black);
        return {};
    default: return {};
    }
}

QVariant TTabellaLavoro::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= m_titoli.size())
        return {};
    return m_titoli[section];
}

Qt::ItemFlags TTabellaLavoro::flags(const QModelIndex &index) const
{
    // ItemIsEditable is never set, so cells are read-only in any view.
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

QTableView *GrigliaLavoro(QWidget *parent, const char *nome, QAbstractItemModel *modello)
{
    auto *g = new QTableView(parent);
    g->setObjectName(QString::fromLatin1(nome));
    g->setModel(modello);
    g->verticalHeader()->hide();
    g->setSelectionMode(QAbstractItemView::SingleSelection);
    g->setSelectionBehavior(QAbstractItemView::SelectRows);
    g->setEditTriggers(QAbstractItemView::NoEditTriggers);
    g->horizontalHeader()->setStretchLastSection(true);
    return g;
}

} // namespace melvorn::query
