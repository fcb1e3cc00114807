/*
 * Saves scan-time records as MELVORNTIME rows and reads the latest end time. The setters cut texts
 * to LunghezzaTesti characters before storing them. TMelvornTimeAccess builds each statement on
 * first use and keeps it. Salva takes a new ID from the generator when the record's ID is 0, maps
 * unset values to NULL, and runs one upsert whose parameters are filled by position in
 * kColonneSalva order.
 */
#include "scan/MelvornTimeData.h"

#include "dbutil/DbError.h"
#include "dbutil/Statement.h"

#include <QStringList>

#include <limits>
#include <vector>

namespace melvorn::scan {

namespace {

// An empty text is written as NULL, so on save "" and an unset value are the same.
db::Value testoONull(const QString &s) { return s.isEmpty() ? db::Value() : db::Value(s); }
// A 0 is written as NULL, so for FLAG1 and the chain IDs, 0 means no value.
db::Value interoONull(std::int32_t n) { return n == 0 ? db::Value() : db::Value(n); }
db::Value dataONull(const QDate &d) { return d.isValid() ? db::Value(d) : db::Value(); }
// A timestamp counts as set by its date alone; its time part is not checked.
db::Value istanteONull(const db::Timestamp &t) { return t.date.isValid() ? db::Value(t) : db::Value(); }

// These 14 names fix the column order in the statement and in Salvataggio::parametri. Salva fills
// p[0] to p[13] by index, so adding or moving a column means changing both places.
const QStringList kColonneSalva{
    QStringLiteral("ID"), QStringLiteral("DATA"), QStringLiteral("SECONDI"), QStringLiteral("DATAORA_INIZIO"),
    QStringLiteral("DATAORA_FINE"), QStringLiteral("USER_AUTENTICAZ"), QStringLiteral("DATO1"),
    QStringLiteral("DATO2"), QStringLiteral("DATO3"), QStringLiteral("DATO4"), QStringLiteral("FLAG1"),
    QStringLiteral("ID_CATENA_APERTURA"), QStringLiteral("ID_CATENA_CHIUSURA"), QStringLiteral("RAGSOC")};

} // namespace

// N counts from 1, so the valid range is 1 to 4. N = 0 wraps size_t(N - 1) to a huge index, and
// at() throws std::out_of_range. A 70-character value keeps only its first 64.
void TMelvornTimeData::SetDato(int N, const QString &Valore) { m_dati.at(size_t(N - 1)) = Valore.left(LunghezzaTesti); }

void TMelvornTimeData::SetRagSoc(const QString &Valore) { m_ragSoc = Valore.left(LunghezzaTesti); }

// The save statement with its parameters in column order, looked up once.
struct TMelvornTimeAccess::Salvataggio
{
    explicit Salvataggio(db::Transaction &tr) : st(tr)
    {
        // Gives "UPDATE OR INSERT INTO MELVORNTIME(", "  ID,", …, "  RAGSOC", ")", "VALUES(", "
        // :ID,", …, "  :RAGSOC", ")". Only the last name has no comma.
        QStringList righe{QStringLiteral("UPDATE OR INSERT INTO MELVORNTIME(")};
        const qsizetype n = kColonneSalva.size();
        for (qsizetype i = 0; i < n; ++i)
            righe << QStringLiteral("  ") + kColonneSalva[i] + (i + 1 < n ? QStringLiteral(",") : QString());
        righe << QStringLiteral(")") << QStringLiteral("VALUES(");
        for (qsizetype i = 0; i < n; ++i)
            righe << QStringLiteral("  :") + kColonneSalva[i] + (i + 1 < n ? QStringLiteral(",") : QString());
        righe << QStringLiteral(")");
        st.setSql(righe);
        // parametri[i] is the parameter of column i, which is what Salva's indexes rely on.
        for (const QString &colonna : kColonneSalva)
            parametri.push_back(st.param(colonna));
    }

    db::Statement st;
    std::vector<db::ParamRef> parametri;
};

TMelvornTimeAccess::TMelvornTimeAccess(db::Transaction &Transaction) : m_tr(Transaction) {}

TMelvornTimeAccess::~TMelvornTimeAccess() = default;

void TMelvornTimeAccess::Salva(TMelvornTimeData &Record)
{
    if (Record.ID == 0) {
        // In the caller's transaction: no transaction per row, and a
        // generator step is never undone anyway.
        if (!m_generatore)
            m_generatore = std::make_unique<db::Statement>(
                m_tr, QStringLiteral("SELECT GEN_ID(ID_MELVORNTIME_COUNTER,1) FROM RDB$DATABASE"));
        m_generatore->execute();
        m_generatore->fetch();
        const std::int64_t id = m_generatore->field(0).asInt64();
        m_generatore->close();
        // The ID is int32, so a generator value of 2147483648 throws rather than wrapping to a
        // negative ID.
        if (id < 1 || id > std::numeric_limits<std::int32_t>::max())
            throw db::DbError(QStringLiteral("Salva"),
                              QStringLiteral("Il valore %1 del generatore ID_MELVORNTIME_COUNTER non è un ID valido").arg(id));
        // The ID is set before the write. If the upsert then fails, a retry with the same record
        // skips the generator and reuses this ID.
        Record.ID = std::int32_t(id);
    }
    if (!m_salva)
        m_salva = std::make_unique<Salvataggio>(m_tr);
    std::vector<db::ParamRef> &p = m_salva->parametri;
    p[0] = Record.ID;
    p[1] = dataONull(Record.Data);
    p[2] = Record.Secondi;
    p[3] = istanteONull(Record.DataOraInizio);
    p[4] = istanteONull(Record.DataOraFine);
    p[5] = Record.UserAutenticaz;
    // Dato(1) to Dato(4) go to p[6] to p[9], that is DATO1 to DATO4.
    for (int n = 1; n <= 4; ++n)
        p[size_t(5 + n)] = testoONull(Record.Dato(n));
    p[10] = interoONull(Record.Flag1);
    p[11] = interoONull(Record.IdCatenaApertura);
    p[12] = interoONull(Record.IdCatenaChiusura);
    p[13] = testoONull(Record.RagSoc());
    m_salva->st.execute();
}

bool TMelvornTimeAccess::GetMaxDataOraFine(db::Timestamp &Valore)
{
    if (!m_maxFine)
        m_maxFine = std::make_unique<db::Statement>(m_tr, QStringLiteral("SELECT MAX(DATAORA_FINE) FROM MELVORNTIME"));
    db::Statement &st = *m_maxFine;
    st.execute();
    // MAX over an empty table, or over only NULL ends, still gives one row holding NULL. The null
    // check is therefore what makes the result false.
    const bool trovato = st.fetch() && !st.field(0).isNull();
    if (trovato)
        Valore = st.field(0).asTimestamp();
    // Closing the cursor lets the kept statement run again on the next call.
    st.close();
    return trovato;
}

} // namespace melvorn::scan
