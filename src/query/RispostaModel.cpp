#include "query/RispostaModel.h"

#include "dbutil/DbError.h"
#include "grid/IBQuery.h"
#include "platform/Messages.h"
#include "query/RispostaQuery.h"

#include <QWidget>

namespace melvorn::query {

TRispostaModel::TRispostaModel(TRispostaQuery &Risposta, QWidget *vista)
    : QAbstractTableModel(vista), m_risposta(Risposta), m_vista(vista)
{
    connect(&Risposta, &TRispostaQuery::StrutturaInCambio, this, [this] { beginResetModel(); });
    connect(&Risposta, &TRispostaQuery::StrutturaCambiata, this, [this] { endResetModel(); });
    connect(&Risposta, &TRispostaQuery::RigheInArrivo, this,
            [this](int prima, int ultima) { beginInsertRows({}, prima, ultima); });
    connect(&Risposta, &TRispostaQuery::RigheArrivate, this, [this] { endInsertRows(); });
}

int TRispostaModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_risposta.RecordCount();
}

int TRispostaModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_risposta.FieldCount();
}

QVariant TRispostaModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    switch (role) {
    case Qt::DisplayRole: return m_risposta.TestoCampo(index.row(), index.column());
    case Qt::TextAlignmentRole:
        if (db::isNumericKind(m_risposta.FieldKind(index.column())))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant TRispostaModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole || section >= columnCount())
        return {};
    return m_risposta.FieldName(section);
}

Qt::ItemFlags TRispostaModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool TRispostaModel::canFetchMore(const QModelIndex &parent) const
{
    return !parent.isValid() && m_risposta.Active() && !m_risposta.TuttoLetto();
}

void TRispostaModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        m_risposta.CaricaRighe(TIBQuery::RighePerPagina);
    } catch (const db::DbError &e) {
        messages::error(QStringLiteral("Fallita lettura dati griglia:\r") + e.message(), {}, m_vista);
    }
}

} // namespace melvorn::query
