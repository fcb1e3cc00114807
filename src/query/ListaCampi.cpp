/*
 * Holds the field list in a four-column MemTable and serves it to Qt views as a flat table model.
 * Every change goes through the model's begin/end or dataChanged notices and raises m_versione, so
 * views and the readers that cache work done on the list both learn of it. Appends and
 * replacements need the loading flag. Other writes pass through Scrivi, which lets locked kinds
 * change only while loading. The grid's only edit, setData, reaches that same check through
 * ScriviCondizione.
 */
#include "query/ListaCampi.h"

namespace melvorn::query {

TListaCampi::TListaCampi(QObject *parent) : QAbstractTableModel(parent)
{
    // Columns are added in Colonna's order, because the enum values serve as the column positions
    // in every value and setValue call.
    m_tabella.addField(QStringLiteral("Numero"), db::FieldKind::SmallInt);
    m_tabella.addField(QStringLiteral("Nome"), db::FieldKind::String, LunghezzaNome);
    m_tabella.addField(QStringLiteral("Mostra"), db::FieldKind::SmallInt);
    m_tabella.addField(QStringLiteral("Condizione"), db::FieldKind::String, LunghezzaCondizione);
}

RigaCampo TListaCampi::Riga(int riga) const
{
    return {int(m_tabella.value(riga, ColNumero).toInt64()), m_tabella.value(riga, ColNome).toString(),
            int(m_tabella.value(riga, ColMostra).toInt64()), m_tabella.value(riga, ColCondizione).toString()};
}

std::vector<RigaCampo> TListaCampi::TutteLeRighe() const
{
    std::vector<RigaCampo> righe;
    righe.reserve(size_t(Righe()));
    for (int i = 0; i < Righe(); ++i)
        righe.push_back(Riga(i));
    return righe;
}

// Takes the last row, not the largest Numero, so it relies on the list being in Numero order: rows
// 1, 2, 5 give 6.
int TListaCampi::ProssimoNumero() const { return Righe() == 0 ? 1 : Riga(Righe() - 1).Numero + 1; }

bool TListaCampi::Modificabile(int riga) const
{
    // While loading, the window's own routines may rewrite any kind of row.
    if (m_caricamento)
        return true;
    const int m = Riga(riga).Mostra;
    return !(mostra::Testata(m) || m == mostra::Collegamento || m == mostra::Blocco || m == mostra::Successiva);
}

// Sends no model notices: each caller wraps it in an insert or a reset.
void TListaCampi::AppendiRiga(const RigaCampo &riga)
{
    m_tabella.append();
    m_tabella.setValue(ColNumero, db::Value(riga.Numero));
    m_tabella.setValue(ColNome, db::Value(riga.Nome));
    m_tabella.setValue(ColMostra, db::Value(riga.Mostra));
    m_tabella.setValue(ColCondizione, db::Value(riga.Condizione));
    m_tabella.post();
    ++m_versione;
}

bool TListaCampi::Appendi(const RigaCampo &riga)
{
    if (!m_caricamento)
        return false;
    const int posizione = Righe();
    // The new position is the current count, announced before the write so the view inserts the
    // row at the end.
    beginInsertRows({}, posizione, posizione);
    AppendiRiga(riga);
    endInsertRows();
    return true;
}

bool TListaCampi::Sostituisci(const std::vector<RigaCampo> &righe)
{
    if (!m_caricamento)
        return false;
    // One reset wraps the whole refill, so views redraw once rather than once per row; an empty
    // vector leaves an empty list.
    beginResetModel();
    m_tabella.emptyTable();
    for (const RigaCampo &r : righe)
        AppendiRiga(r);
    ++m_versione;
    endResetModel();
    return true;
}

bool TListaCampi::Scrivi(int riga, Colonna colonna, const db::Value &valore)
{
    // The range check comes first, since Modificabile reads the row.
    if (riga < 0 || riga >= Righe() || !Modificabile(riga))
        return false;
    m_tabella.setCurrent(riga);
    m_tabella.edit();
    m_tabella.setValue(colonna, valore);
    m_tabella.post();
    ++m_versione;
    emit dataChanged(index(riga, 0), index(riga, columnCount() - 1));
    return true;
}

bool TListaCampi::ScriviCondizione(int riga, const QString &condizione)
{
    return Scrivi(riga, ColCondizione, db::Value(condizione));
}

bool TListaCampi::ScriviMostra(int riga, int mostra) { return Scrivi(riga, ColMostra, db::Value(mostra)); }

void TListaCampi::Elimina(int riga)
{
    // Unlike the writes, deletion ignores the loading flag; an index out of range is ignored.
    if (riga < 0 || riga >= Righe())
        return;
    beginRemoveRows({}, riga, riga);
    m_tabella.setCurrent(riga);
    m_tabella.deleteCurrent();
    ++m_versione;
    endRemoveRows();
}

void TListaCampi::Svuota()
{
    beginResetModel();
    m_tabella.emptyTable();
    ++m_versione;
    endResetModel();
}

void TListaCampi::OrdinaPerNumero()
{
    // A reset rather than row moves, because sorting may move every row.
    beginResetModel();
    m_tabella.sort({QStringLiteral("Numero")}, {}, true);
    ++m_versione;
    endResetModel();
}

int TListaCampi::rowCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : Righe(); }

int TListaCampi::columnCount(const QModelIndex &parent) const { return parent.isValid() ? 0 : 4; }

QVariant TListaCampi::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= Righe() || (role != Qt::DisplayRole && role != Qt::EditRole))
        return {};
    const db::Value &v = m_tabella.value(index.row(), index.column());
    if (index.column() == ColNumero || index.column() == ColMostra)
        return v.isNull() ? QVariant() : QVariant(int(v.toInt64()));
    return v.toString();
}

QVariant TListaCampi::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation != Qt::Horizontal || role != Qt::DisplayRole)
        return {};
    switch (section) {
    case ColNumero: return QStringLiteral("Numero");
    case ColNome: return QStringLiteral("Nome");
    case ColMostra: return QStringLiteral("M");
    case ColCondizione: return QStringLiteral("Condizione");
    default: return {};
    }
}

Qt::ItemFlags TListaCampi::flags(const QModelIndex &index) const
{
    if (!index.isValid())
        return Qt::NoItemFlags;
    Qt::ItemFlags f = Qt::ItemIsSelectable | Qt::ItemIsEnabled;
    // Only Condizione can be edited, and only on rows Modificabile allows, so outside loading the
    // locked kinds show read-only.
    if (index.column() == ColCondizione && Modificabile(index.row()))
        f |= Qt::ItemIsEditable;
    return f;
}

bool TListaCampi::setData(const QModelIndex &index, const QVariant &value, int role)
{
    // The answer is the write's own: false for a row out of range or locked.
    if (!index.isValid() || role != Qt::EditRole || index.column() != ColCondizione)
        return false;
    return ScriviCondizione(index.row(), value.toString());
}

} // namespace melvorn::query
