#pragma once

#include <cstdint>

namespace melvorn {
class TIBQuery;
class TKVTGrid;
namespace db {
class Transaction;
} // namespace db
} // namespace melvorn

namespace melvorn::xlstemplates {

// What the three grids of the template window share: the grid with its
// query (read in a transaction of the query's own), the window's write
// transaction in which every change is made, and a refresh switch.
class TGridController
{
public:
    TGridController(TKVTGrid &Griglia, db::Transaction &Scrittura);
    virtual ~TGridController();
    TGridController(const TGridController &) = delete;
    TGridController &operator=(const TGridController &) = delete;

    TKVTGrid &Griglia() const { return m_griglia; }
    TIBQuery &Query() const;
    db::Transaction &Scrittura() const { return m_scrittura; }

    // Closes the query, starts its read transaction afresh, opens it.
    // Throws db::DbError when it cannot be read (the query stays closed).
    void Riapri();
    // The current row's ID, 0 when there is none.
    std::int32_t IDCorrente() const;
    // The query is open and has rows.
    bool HaRecord() const;
    // Riapri, then the row with that ID (when not 0) becomes the current one.
    void Riposiziona(std::int32_t ID);
    // Mode 0: Riposiziona on the current ID. Mode 1 (after a deletion): the
    // row that followed the current one, or the last row when it was last.
    void Aggiorna(int Modo);

    // When off, the template window does not follow a change of template
    // with the detail grids.
    bool Aggiornamento = true;

private:
    TKVTGrid &m_griglia;
    db::Transaction &m_scrittura;
};

} // namespace melvorn::xlstemplates
