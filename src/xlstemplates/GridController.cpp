/*
 * Shared grid logic that reads the current row's ID from the grid's query and reopens that query
 * in a fresh read transaction. It then puts the cursor back on a chosen row. Query() throws
 * std::logic_error when the grid has no data source.
 */
#include "xlstemplates/GridController.h"

#include "dbutil/Transaction.h"
#include "grid/IBQuery.h"
#include "grid/KVTGrid.h"

#include <QHeaderView>

#include <stdexcept>

namespace melvorn::xlstemplates {

namespace {

// The column that IDCorrente, Riposiziona and Aggiorna look up in every grid's query.
const QString kID = QStringLiteral("ID");

} // namespace

TGridController::TGridController(TKVTGrid &Griglia, db::Transaction &Scrittura)
    : m_griglia(Griglia), m_scrittura(Scrittura)
{
}

TGridController::~TGridController() = default;

TIBQuery &TGridController::Query() const
{
    TIBQuery *q = m_griglia.SorgenteDati();
    if (!q)
        throw std::logic_error("TGridController: the grid has no query");
    return *q;
}

void TGridController::Riapri()
{
    TIBQuery &q = Query();
    q.Close();
    db::Transaction &lettura = q.Transaction();
    // An active read transaction is rolled back, not committed, before it is started again.
    if (lettura.isActive())
        lettura.rollback();
    lettura.start();
    q.Open();
}

// Returns 0 for a closed query, for no current row, or for a query without an ID column.
std::int32_t TGridController::IDCorrente() const
{
    const TIBQuery &q = Query();
    if (!q.Active() || q.RecNo() < 0 || q.FieldIndex(kID) < 0)
        return 0;
    return std::int32_t(q.FieldByName(kID).toInt64());
}

bool TGridController::HaRecord() const
{
    const TIBQuery &q = Query();
    return q.Active() && q.RecordCount() > 0;
}

void TGridController::Riposiziona(std::int32_t ID)
{
    Riapri();
    if (ID != 0)
        m_griglia.Locate(kID, ID);
}

void TGridController::Aggiorna(int Modo)
{
    if (Modo != 1) {
        Riposiziona(IDCorrente());
        return;
    }
    // The row after the current one, by its ID: the current row is the one
    // just deleted, and the rows move up by one once the query is reopened.
    TIBQuery &q = Query();
    std::int32_t seguente = 0;
    bool ultima = false;
    // Example: five rows loaded and current RecNo 2, so riga 3 gives that row's ID. With RecNo 4,
    // riga 5 first loads one more page. If there is still no row 5, ultima is set; after
    // reopening, the query loads everything and the grid moves to its last row.
    if (q.Active() && q.RecNo() >= 0) {
        const int riga = q.RecNo() + 1;
        if (riga >= q.RecordCount())
            q.CaricaRighe(TIBQuery::RighePerPagina);
        if (riga < q.RecordCount())
            seguente = std::int32_t(q.Valore(riga, q.FieldIndex(kID)).toInt64());
        else
            ultima = true;
    }
    Riapri();
    if (seguente != 0) {
        m_griglia.Locate(kID, seguente);
    } else if (ultima && q.RecordCount() > 0) {
        q.CaricaTutto();
        const QModelIndex corrente = m_griglia.currentIndex();
        // Keeps the current column, or the first column in header order when no cell is current.
        const int colonna = corrente.isValid() ? corrente.column() : m_griglia.horizontalHeader()->logicalIndex(0);
        m_griglia.setCurrentIndex(m_griglia.model()->index(q.RecordCount() - 1, colonna));
    }
}

} // namespace melvorn::xlstemplates
