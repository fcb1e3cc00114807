/*
 * Adapts a TRispostaQuery to a Qt table model. The answer's structure signals become model resets
 * and its row signals become row insertions, so views see rows appear page by page as fetchMore
 * pulls them. Each column keeps a label and a width, reloaded from the answer on every structure
 * change, and the header shows them. Cell text goes through TestoCella with the column's optional
 * grouping type.
 */
#include "query/RispostaModel.h"

#include "dbutil/DbError.h"
#include "dbutil/TextRoutines.h"
#include "platform/Messages.h"
#include "query/RispostaQuery.h"

#include <QWidget>

namespace melvorn::query {

QString TestoCella(const TRispostaQuery &Risposta, int Riga, int Campo, int TipoRaggruppamento)
{
    const db::FieldKind kind = Risposta.FieldKind(Campo);
    // Grouping applies only to float and BCD columns. Example: a Float 1234.5 with type 1 goes to
    // FormattaImporto, with type 2 to FormattaIntero, with 0 to the plain display text.
    if ((kind == db::FieldKind::Float || kind == db::FieldKind::Bcd)
        && (TipoRaggruppamento == 1 || TipoRaggruppamento == 2)) {
        const double v = Risposta.Valore(Riga, Campo).toDouble();
        return TipoRaggruppamento == 1 ? dbutil::FormattaImporto(v) : dbutil::FormattaIntero(v);
    }
    return Risposta.TestoCampo(Riga, Campo);
}

TRispostaModel::TRispostaModel(TRispostaQuery &Risposta, QWidget *vista)
    : QAbstractTableModel(vista), m_risposta(Risposta), m_vista(vista)
{
    // Each structure change is bracketed as a full model reset; labels are reloaded before the
    // reset ends, so the header never reads stale entries.
    connect(&Risposta, &TRispostaQuery::StrutturaInCambio, this, [this] { beginResetModel(); });
    connect(&Risposta, &TRispostaQuery::StrutturaCambiata, this, [this] {
        RiprendiAspetto();
        endResetModel();
    });
    // Announced rows become an insertion of exactly that range, keeping rowCount, which reads the
    // answer's announced count, in step.
    connect(&Risposta, &TRispostaQuery::RigheInArrivo, this,
            [this](int prima, int ultima) { beginInsertRows({}, prima, ultima); });
    connect(&Risposta, &TRispostaQuery::RigheArrivate, this, [this] { endInsertRows(); });
}

void TRispostaModel::RiprendiAspetto()
{
    // Any label or width set by a caller is lost at the next structure change.
    m_aspetto.clear();
    for (int c = 0; c < m_risposta.FieldCount(); ++c)
        m_aspetto.push_back({m_risposta.FieldName(c), m_risposta.DisplayWidth(c)});
}

QString TRispostaModel::Etichetta(int campo) const
{
    return campo >= 0 && size_t(campo) < m_aspetto.size() ? m_aspetto[size_t(campo)].Etichetta : QString();
}

void TRispostaModel::SetEtichetta(int campo, const QString &etichetta)
{
    if (campo < 0 || size_t(campo) >= m_aspetto.size())
        return;
    m_aspetto[size_t(campo)].Etichetta = etichetta;
    emit headerDataChanged(Qt::Horizontal, campo, campo);
}

int TRispostaModel::Larghezza(int campo) const
{
    return campo >= 0 && size_t(campo) < m_aspetto.size() ? m_aspetto[size_t(campo)].Larghezza : 0;
}

void TRispostaModel::SetLarghezza(int campo, int larghezza)
{
    if (campo < 0 || size_t(campo) >= m_aspetto.size())
        return;
    m_aspetto[size_t(campo)].Larghezza = larghezza;
    emit headerDataChanged(Qt::Horizontal, campo, campo);
}

QString TRispostaModel::Titolo(int campo) const
{
    const QString etichetta = Etichetta(campo);
    const int larghezza = Larghezza(campo);
    // The cut depends on the field name's length, not the label's. Example: name "IMPORTO" (7)
    // with width 5 shows the label "Totale" as "Total".
    return m_risposta.FieldName(campo).size() > larghezza ? etichetta.left(larghezza) : etichetta;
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
    case Qt::DisplayRole:
        // Without a grouping callback every column uses type 0, the plain display text.
        return TestoCella(m_risposta, index.row(), index.column(), m_tipo ? m_tipo(index.column()) : 0);
    case Qt::TextAlignmentRole:
        if (db::isNumericKind(m_risposta.FieldKind(index.column())))
            return QVariant::fromValue(Qt::AlignRight | Qt::AlignVCenter);
        return {};
    default: return {};
    }
}

QVariant TRispostaModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || section >= columnCount())
        return {};
    // The title may be cut to the column's width; the tooltip names the field whole.
    switch (role) {
    case Qt::DisplayRole: return Titolo(section);
    case Qt::ToolTipRole: return m_risposta.FieldName(section);
    default: return {};
    }
}

Qt::ItemFlags TRispostaModel::flags(const QModelIndex &index) const
{
    return index.isValid() ? Qt::ItemIsSelectable | Qt::ItemIsEnabled : Qt::NoItemFlags;
}

bool TRispostaModel::canFetchMore(const QModelIndex &parent) const
{
    // A local table, or a closed or exhausted answer, has nothing more to fetch.
    return !parent.isValid() && m_risposta.Active() && !m_risposta.TuttoLetto();
}

void TRispostaModel::fetchMore(const QModelIndex &parent)
{
    if (!canFetchMore(parent))
        return;
    try {
        m_risposta.CaricaRighe(TRispostaQuery::RighePerPagina);
    } catch (const db::DbError &e) {
        // Only engine errors are caught here; the rows already read stay in the answer.
        messages::error(QStringLiteral("Fallita lettura dati griglia:\r") + e.message(), {}, m_vista);
    }
}

} // namespace melvorn::query
