/*
 * Reads scan events from MELVORNLOG, one chain at a time. TMelvornLogColonne looks up each
 * column's position once per statement, so rows are then copied by index. TMelvornLogData holds
 * one row and maps the status, position and chain-type codes to the texts stored for them.
 * TMelvornLogDataList collects the events of a chain. TMelvornLogAccess prepares the chain query
 * on its first use, appends every event to the list and, if a row fails, cuts the list back to its
 * earlier length.
 */
#include "scan/MelvornLogData.h"

#include "dbutil/Statement.h"

#include <QStringList>

#include <algorithm>

namespace melvorn::scan {

namespace {

QString nomeDa(const QStringList &nomi, int codice)
{
    // Codes are 1-based: NomeStatus(4) reads nomi[3], "CONFERMATO", while 0 or 5 gives an empty
    // string.
    return codice >= 1 && codice <= nomi.size() ? nomi[codice - 1] : QString();
}

} // namespace

TMelvornLogColonne::TMelvornLogColonne(db::Statement &St)
    : ID(St.field(QStringLiteral("ID")).index()),
      DataOra(St.field(QStringLiteral("DATAORA")).index()),
      Certificato(St.field(QStringLiteral("CERTIFICATO")).index()),
      UserAutenticaz(St.field(QStringLiteral("USER_AUTENTICAZ")).index()),
      DatoInput(St.field(QStringLiteral("DATOINPUT")).index()),
      Status(St.field(QStringLiteral("STATUS")).index()),
      Messaggio(St.field(QStringLiteral("MESSAGGIO")).index()),
      ClassInCatena(St.field(QStringLiteral("CLASS_IN_CATENA")).index()),
      IdCatena(St.field(QStringLiteral("ID_CATENA")).index()),
      TipoCatena(St.field(QStringLiteral("TIPO_CATENA")).index()),
      IdCatenaColl(St.field(QStringLiteral("ID_CATENA_COLL")).index()),
      Note(St.field(QStringLiteral("NOTE")).index()),
      Flag1(St.field(QStringLiteral("FLAG1")).index()),
      CodiceSituazione(St.field(QStringLiteral("CODICESITUAZIONE")).index()),
      ControlloCodice(St.field(QStringLiteral("CONTROLLOCODICE")).index())
{
}

QString TMelvornLogData::NomeStatus(int Codice)
{
    // Built on the first call; the order must follow StatusEntrante to StatusConfermato, 1 to 4.
    static const QStringList nomi{QStringLiteral("ENTRANTE"), QStringLiteral("DATONONVALIDO"),
                                  QStringLiteral("DATOABBANDONATO"), QStringLiteral("CONFERMATO")};
    return nomeDa(nomi, Codice);
}

QString TMelvornLogData::NomeClassInCatena(int Posizione)
{
    static const QStringList nomi{QStringLiteral("DATO1"), QStringLiteral("DATO2"), QStringLiteral("DATO3"),
                                  QStringLiteral("DATO4")};
    return nomeDa(nomi, Posizione);
}

QString TMelvornLogData::NomeTipoCatena(int Codice)
{
    static const QStringList nomi{QStringLiteral("APERTURA"), QStringLiteral("CHIUSURA")};
    return nomeDa(nomi, Codice);
}

// This overload looks up every column for each row; loops should build TMelvornLogColonne once and
// use the two-argument form, as CaricaCatena does.
void TMelvornLogData::CaricaDaCampi(db::Statement &St) { CaricaDaCampi(St, TMelvornLogColonne(St)); }

void TMelvornLogData::CaricaDaCampi(db::Statement &St, const TMelvornLogColonne &C)
{
    ID = St.field(C.ID).asInt();
    DataOra = St.field(C.DataOra).asTimestamp();
    Certificato = St.field(C.Certificato).asString();
    UserAutenticaz = St.field(C.UserAutenticaz).asInt();
    DatoInput = St.field(C.DatoInput).asString();
    Status = St.field(C.Status).asString();
    Messaggio = St.field(C.Messaggio).asString();
    ClassInCatena = St.field(C.ClassInCatena).asString();
    IdCatena = St.field(C.IdCatena).asInt();
    TipoCatena = St.field(C.TipoCatena).asString();
    IdCatenaColl = St.field(C.IdCatenaColl).asInt();
    Note = St.field(C.Note).asString();
    Flag1 = St.field(C.Flag1).asInt();
    CodiceSituazione = St.field(C.CodiceSituazione).asInt();
    ControlloCodice = St.field(C.ControlloCodice).asString();
}

// Appends a default item and returns a reference to it; a later Add may reallocate the vector,
// which invalidates that reference.
TMelvornLogData &TMelvornLogDataList::Add() { return m_items.emplace_back(); }

std::set<int> TMelvornLogDataList::PosizioniPresenti() const
{
    std::set<int> posizioni;
    // Examples: 6 events give {1,2,3,4}, 2 give {1,2}, and an empty list gives an empty set.
    for (int p = 1; p <= std::min(Count(), 4); ++p)
        posizioni.insert(p);
    return posizioni;
}

// Taken from the first event, the one with the lowest ID.
std::int32_t TMelvornLogDataList::IdCatena() const { return IsEmpty() ? 0 : m_items.front().IdCatena; }

std::int32_t TMelvornLogDataList::IdCatenaColl() const { return IsEmpty() ? 0 : m_items.front().IdCatenaColl; }

TMelvornLogAccess::TMelvornLogAccess(db::Transaction &Transaction) : m_tr(Transaction) {}

TMelvornLogAccess::~TMelvornLogAccess() = default;

bool TMelvornLogAccess::CaricaCatena(std::int32_t IdCatena, TMelvornLogDataList &List)
{
    if (!m_catena) {
        auto st = std::make_unique<db::Statement>(m_tr);
        // "ID+0": the engine sorts the chain's few events. With a bare "ID"
        // it walks the whole primary-key index for every chain instead,
        // which makes a consolidation quadratic in the size of the table.
        st->setSql(QStringList{QStringLiteral("SELECT"), QStringLiteral("  *"), QStringLiteral("FROM"),
                               QStringLiteral("  MELVORNLOG"), QStringLiteral("WHERE"),
                               QStringLiteral("  ID_CATENA=:ID_CATENA"), QStringLiteral("ORDER BY"),
                               QStringLiteral("  ID+0")});
        // Prepared before the column lookup, so the positions are resolved from the prepared
        // statement.
        st->prepare();
        m_colonne = std::make_unique<TMelvornLogColonne>(*st);
        // Stored only after TMelvornLogColonne succeeds: if a column is missing and that throws,
        // m_catena stays null and the next call builds both again.
        m_catena = std::move(st);
    }
    db::Statement &st = *m_catena;
    st.param(QStringLiteral("ID_CATENA")) = IdCatena;
    st.execute();
    // Part of a chain is no chain: an event that cannot be read leaves List as it was.
    const int prima = List.Count();
    try {
        while (st.fetch())
            List.Add().CaricaDaCampi(st, *m_colonne);
    } catch (...) {
        // Cut back to the earlier length and the cursor closed before rethrowing, so the statement
        // stays reusable.
        List.Tronca(prima);
        st.close();
        throw;
    }
    st.close();
    // True also when the chain had no events but List was already non-empty.
    return !List.IsEmpty();
}

} // namespace melvorn::scan
