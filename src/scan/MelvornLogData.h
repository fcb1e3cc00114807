#pragma once

#include "dbutil/Value.h"

#include <QString>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <set>
#include <vector>

namespace melvorn::db {
class Statement;
class Transaction;
} // namespace melvorn::db

namespace melvorn::scan {

// Column positions of a statement that reads MELVORNLOG rows, looked up by
// name once; a missing column throws db::DbError naming it.
struct TMelvornLogColonne
{
    explicit TMelvornLogColonne(db::Statement &St);

    int ID, DataOra, Certificato, UserAutenticaz, DatoInput, Status, Messaggio, ClassInCatena,
        IdCatena, TipoCatena, IdCatenaColl, Note, Flag1, CodiceSituazione, ControlloCodice;
};

// One scan event (a MELVORNLOG row), written by the scanning front end only.
// NULL integers read as 0, NULL texts as empty, a NULL DATAORA as a
// timestamp without date.
struct TMelvornLogData
{
    // Codes of the coded columns; NomeStatus, NomeClassInCatena and
    // NomeTipoCatena give the texts stored for them.
    static constexpr int StatusEntrante = 1;
    static constexpr int StatusDatoNonValido = 2;
    static constexpr int StatusDatoAbbandonato = 3;
    static constexpr int StatusConfermato = 4;
    static constexpr int TipoApertura = 1;
    static constexpr int TipoChiusura = 2;

    // Code 0 and any code outside the table give the empty text.
    static QString NomeStatus(int Codice);
    static QString NomeClassInCatena(int Posizione); // 1 to 4: "DATO1" to "DATO4"
    static QString NomeTipoCatena(int Codice);

    std::int32_t ID = 0;
    db::Timestamp DataOra;
    QString Certificato;
    std::int32_t UserAutenticaz = 0;
    QString DatoInput; // the scanned value
    QString Status;
    QString Messaggio;
    QString ClassInCatena;
    std::int32_t IdCatena = 0;
    QString TipoCatena;
    std::int32_t IdCatenaColl = 0; // the linked chain; 0 when none
    QString Note;
    std::int32_t Flag1 = 0;
    std::int32_t CodiceSituazione = 0;
    QString ControlloCodice;

    // Fills every field from the current row of St.
    void CaricaDaCampi(db::Statement &St);
    void CaricaDaCampi(db::Statement &St, const TMelvornLogColonne &Colonne);

    // Time of day of DataOra (midnight when DATAORA is NULL).
    db::Time OraDataOra() const { return DataOra.time; }
};

// The events of one chain, in ID order.
class TMelvornLogDataList
{
public:
    void Clear() { m_items.clear(); }
    TMelvornLogData &Add();
    // Keeps the first Count items.
    void Tronca(int Count) { m_items.resize(size_t(std::clamp(Count, 0, this->Count()))); }
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Item by index; throws std::out_of_range past the end.
    const TMelvornLogData &operator[](int Indice) const { return m_items.at(size_t(Indice)); }

    // Items 0 to 3, the events at positions DATO1 to DATO4.
    const TMelvornLogData &Dato1() const { return (*this)[0]; }
    const TMelvornLogData &Dato2() const { return (*this)[1]; }
    const TMelvornLogData &Dato3() const { return (*this)[2]; }
    const TMelvornLogData &Dato4() const { return (*this)[3]; }

    // Positions 1 to n present, n = min(Count, 4).
    std::set<int> PosizioniPresenti() const;
    // Of item 0, or 0 when the list is empty.
    std::int32_t IdCatena() const;
    std::int32_t IdCatenaColl() const;

private:
    std::vector<TMelvornLogData> m_items;
};

// Reads MELVORNLOG through the transaction it is given; statements are
// prepared on first use and kept.
class TMelvornLogAccess
{
public:
    explicit TMelvornLogAccess(db::Transaction &Transaction);
    ~TMelvornLogAccess();
    TMelvornLogAccess(const TMelvornLogAccess &) = delete;
    TMelvornLogAccess &operator=(const TMelvornLogAccess &) = delete;

    // Appends the events of chain IdCatena in ID order (the caller clears
    // List first); true when List is not empty afterwards. All of them or,
    // when one cannot be read (db::DbError), none.
    bool CaricaCatena(std::int32_t IdCatena, TMelvornLogDataList &List);

private:
    db::Transaction &m_tr;
    std::unique_ptr<db::Statement> m_catena;
    std::unique_ptr<TMelvornLogColonne> m_colonne;
};

} // namespace melvorn::scan
