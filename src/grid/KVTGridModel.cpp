/*
 * Adapts a TIBQuery to a Qt table model. Columns are the query's fields, rows are the records read
 * so far, and more rows are pulled a page at a time through canFetchMore and fetchMore. SetQuery
 * connects the query's signals to the model's reset, insert and change notifications, so the view
 * follows structure changes, arriving rows, changed fields and the moving current row. Per-field
 * title overrides, column colours and title colours are kept in three vectors that Riazzera sizes
 * to the field count at each reset, and Valido checks every index against that size.
 */
#include "grid/KVTGridModel.h"

#include "dbutil/DbError.h"
#include "grid/IBQuery.h"
#include "platform/Colori.h"
#include "platform/Messages.h"

#include <QBrush>
#include <QWidget>

namespace melvorn {

namespace {

// The record indicator of the current row.
const QString kIndicatore = QStringLiteral("\u25B6");

} // namespace

TKVTGridModel::TKVTGridModel(QWidget *vista) : QAbstractTableModel(vista), m_vista(vista) {}

void TKVTGridModel::SetQuery(TIBQuery *query)
{
    // The whole swap sits inside one reset, so the view never sees the new query's counts with
    // vectors sized for the old one.
    beginResetModel();
    // Cuts every connection from the old query to this model, so its later signals cannot drive
    // notifications for rows this model no longer shows.
    if (m_query)
        m_query->disconnect(this);
    m_query = query;
    if (query) {
        // A structure change arrives in two steps: the reset opened here is closed by the next
        // handler, after Riazzera has resized the per-field vectors to the new field count.
        connect(query, &TIBQuery::StrutturaInCambio, this, [this] { beginResetModel(); });
        connect(query, &TIBQuery::StrutturaCambiata, this, [this] {
            Riazzera();
            endResetModel();
        });
        // Arriving rows are announced as a top-level insert of prima..ultima and closed on
        // RigheArrivate, so the query must send the two signals in this order.
        connect(query, &TIBQuery::RigheInArrivo, this,
                [this](int prima, int ultima) { beginInsertRows({}, prima, ultima); });
        connect(query, &TIBQuery::RigheArrivate, this, [this] { endInsertRows(); });
        // A changed field repaints its whole column, display text only.
        connect(query, &TIBQuery::CampoCambiato, this, [this](int campo) {
            if (rowCount() > 0)
                emit dataChanged(index(0, campo), index(rowCount() - 1, campo), {Qt::DisplayRole});
        });
        // Only the vertical header changes, so the indicator moves. The old row is checked against
        // rowCount because it may lie past the rows now present; moving from 3 to 7 refreshes
        // sections 3 and 7.
        connect(query, &TIBQuery::RigaCorrenteCambiata, this, [this](int riga) {
            const int prima = m_rigaCorrente;
            m_rigaCorrente = riga;
            if (prima >= 0 && prima < rowCount())
                emit headerDataChanged(Qt::Vertical, prima, prima);
            if (riga >= 0)
                emit headerDataChanged(Qt::Vertical, riga, riga);
        });
    }
    // Runs before endResetModel so the vectors match the new field count (0 with no query) when
    // the view reads again.
    Riazzera();
    endResetModel();
}

void TKVTGridModel::Riazzera()
{
    // Titles and title colours start unset, which falls back to the field name and to no brush.
    // Column colours start as the grid colour, which data shows as no brush.
    const size_t campi = size_t(columnCount());
    m_titoli.assign(campi, std::nullopt);
    m_colori.assign(campi, m_coloreGriglia);
    m_coloriTitoli.assign(campi, std::nullopt);
    m_rigaCorrente = m_query ? m_query->RecNo() : -1;
}

int TKVTGridModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_query ? 0 : m_query->RecordCount();
}

int TKVTGridModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() || !m_query ? 0 : m_query->FieldCount();
}

QVariant TKVTGridModel::data(const QModelIndex &index, int role) const
{
    // Rows past RecordCount are refused even if the view asks for them.
    if (!index.isValid() || !m_query || index.row() >= m_query->RecordCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return m_query->TestoCampo(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (db::isNumericKind(m_query->Field(index.column()).kind()))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    case Qt::BackgroundRole: {
        // A row colour wins over the column colour. A column still at the grid colour returns no
        // brush, so the view's default background shows.
        if (const std::optional<std::uint32_t> riga = ColoreDellaRiga(index.row()))
            return QBrush(colori::toQColor(*riga, m_vista->palette()));
        const std::uint32_t colore = Colore(index.column());
        if (colore == m_coloreGriglia)
            return {};
        return QBrush(colori::toQColor(colore, m_vista->palette()));
    }
    case Qt::ForegroundRole:
        // Text turns black only on rows that have a row colour.
        if (ColoreDellaRiga(index.row()))
            return QBrush(Qt::black);
        return {};
    // True exactly when ColoreDellaRiga gives a colour for the row.
    case RuoloColoreRiga: return ColoreDellaRiga(index.row()).has_value();
    default: return {};
    }
}

std::optional<std::uint32_t> TKVTGridModel::ColoreDellaRiga(int riga) const
{
    // With no function set, no row has a colour. The query is dereferenced here; its only caller,
    // data, has already checked that m_query is set.
    return m_coloreRiga ? m_coloreRiga(*m_query, riga) : std::nullopt;
}

void TKVTGridModel::SetColoreRiga(ColoreRiga colore)
{
    m_coloreRiga = std::move(colore);
    // A new function may recolour any cell, so the whole table is reported changed for all roles.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
}

QVariant TKVTGridModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Vertical)
        return role == Qt::DisplayRole && section == m_rigaCorrente ? QVariant(kIndicatore) : QVariant();
    switch (role) {
    case Qt::DisplayRole: return Titolo(section);
    case Qt::BackgroundRole:
        if (auto colore = ColoreTitolo(section))
            return QBrush(colori::toQColor(*colore, m_vista->palette()));
        return {};
    default: return {};
    }
}

Qt::ItemFlags TKVTGridModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool TKVTGridModel::canFetchMore(const QModelIndex &parent) const
{
    // Only at top level, only with a query, and only while the query says not all rows are read.
    return !parent.isValid() && m_query && !m_query->TuttoLetto();
}

void TKVTGridModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    // Asks for one page of rows. The view learns of them through the RigheInArrivo and
    // RigheArrivate connections, not from this method.
    try {
        m_query->CaricaRighe(TIBQuery::RighePerPagina);
    } catch (const db::DbError &e) {
        messages::error(QStringLiteral("Fallita lettura dati griglia:\r") + e.message(), {}, m_vista);
    }
}

QString TKVTGridModel::Titolo(int campo) const
{
    if (!Valido(campo))
        return {};
    // A title set by SetTitolo wins, even an empty one, because it is stored as a value. Otherwise
    // the query's field name is used.
    return m_titoli[size_t(campo)].value_or(m_query->FieldName(campo));
}

void TKVTGridModel::SetTitolo(int campo, const QString &titolo)
{
    if (!Valido(campo))
        return;
    // An override lasts until the next reset, where Riazzera clears it.
    m_titoli[size_t(campo)] = titolo;
    emit headerDataChanged(Qt::Horizontal, campo, campo);
}

std::uint32_t TKVTGridModel::Colore(int campo) const
{
    return Valido(campo) ? m_colori[size_t(campo)] : m_coloreGriglia;
}

void TKVTGridModel::SetColore(int campo, std::uint32_t colore)
{
    // Setting the same colour again sends no notification.
    if (!Valido(campo) || m_colori[size_t(campo)] == colore)
        return;
    m_colori[size_t(campo)] = colore;
    if (rowCount() > 0)
        emit dataChanged(index(0, campo), index(rowCount() - 1, campo), {Qt::BackgroundRole});
}

std::optional<std::uint32_t> TKVTGridModel::ColoreTitolo(int campo) const
{
    return Valido(campo) ? m_coloriTitoli[size_t(campo)] : std::nullopt;
}

void TKVTGridModel::SetColoreTitolo(int campo, std::optional<std::uint32_t> colore)
{
    // nullopt clears the title colour, so headerData goes back to giving no brush.
    if (!Valido(campo) || m_coloriTitoli[size_t(campo)] == colore)
        return;
    m_coloriTitoli[size_t(campo)] = colore;
    emit headerDataChanged(Qt::Horizontal, campo, campo);
}

} // namespace melvorn
