/*
 * Builds the attendance test database and runs the import directly against it. SetUp adds the
 * external tables and the five justification codes. dipendente writes one ZEMDIP row and reads it
 * back through the data access class, and lettura writes pairs of MELVORNLOG events that point at
 * each other as opening and closing chains. importa passes employees, period, shift parameters and
 * codes to the import component, collects its log through OnLog and commits. giorni and mese then
 * read ZEMDIP_PRESENZE back in ID order as short text lines for assertions, while m_nextId, raised
 * by every evento past the highest id written, keeps successive readings from reusing ids.
 */
#include "attendance/PresenzeFixture.h"

#include "attendance/PresenzeImportComponent.h"
#include "attendance/ZemDipPresenzeData.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "support/SelectRows.h"

#include <QTime>

#include <gtest/gtest.h>

namespace melvorn::test {

using namespace attendance;

namespace {

// Empty text binds SQL NULL, so an empty field of Dipendente is stored as NULL and not as an empty
// string.
db::Value nullSe(const QString &s) { return s.isEmpty() ? db::Value() : db::Value(s); }

QTime ora(const QString &testo)
{
    // Exactly five characters is read as "hh:mm", anything else as "hh:mm:ss": "08:10" gives
    // 08:10:00 and "08:10:30" keeps its seconds; text that matches neither gives an invalid QTime.
    return QTime::fromString(testo, testo.size() == 5 ? QStringLiteral("hh:mm") : QStringLiteral("hh:mm:ss"));
}

// "h:mm" of hours that must be a whole number of minutes.
QString ore(double v)
{
    // Rounds to whole minutes and then checks that the minutes give back the same value: 9.25
    // becomes 555 minutes, "9:15", and 1.5 becomes "1:30", while 0.3333 fails because 20/60 is not
    // 0.3333.
    const int minuti = qRound(v * 60);
    EXPECT_EQ(v, minuti / 60.0) << "not whole minutes: " << v;
    // Hours are not padded and minutes are always two digits, so 555 minutes is "9:15" and 60
    // minutes is "1:00".
    return QStringLiteral("%1:%2").arg(minuti / 60).arg(minuti % 60, 2, 10, QLatin1Char('0'));
}

} // namespace

void PresenzeTest::SetUp()
{
    tmp.applyExternalTables();
    tmp.exec({
        QStringLiteral("INSERT INTO ZEMDIP_GIUST VALUES ('STR', 'Straordinario')"),
        QStringLiteral("INSERT INTO ZEMDIP_GIUST VALUES ('FEG', 'Festività goduta')"),
        QStringLiteral("INSERT INTO ZEMDIP_GIUST VALUES ('FNG', 'Festività non goduta')"),
        QStringLiteral("INSERT INTO ZEMDIP_GIUST VALUES ('RIT', 'Ritardo')"),
        QStringLiteral("INSERT INTO ZEMDIP_GIUST VALUES ('ASS', 'Assenza non giustificata, senza retribuzione')"),
    });
}

// The row is committed in its own transaction first, so the read in the second transaction sees
// it; the fiscal code and three other columns are the same literals for every employee.
TZemDipData PresenzeTest::dipendente(const Dipendente &d)
{
    {
        db::Transaction tr(db());
        db::TransactionGuard guard(tr);
        db::Statement st(tr, QStringLiteral(
            "INSERT INTO ZEMDIP VALUES (:ID, :MATRICOLA, :NOMEUTENTE, :COGNOME, :NOME, 'RSSMRA80A01H501U', :DITTA,"
            " '1', 'O', NULL, NULL, :O0, :O1, :O2, :O3, :O4, :O5, :O6, :O7, :O8, :O9, :O10, :O11)"));
        st.param(QStringLiteral("ID")) = d.id;
        st.param(QStringLiteral("MATRICOLA")) = d.matricola;
        st.param(QStringLiteral("NOMEUTENTE")) = nullSe(d.nomeUtente);
        st.param(QStringLiteral("COGNOME")) = nullSe(d.cognome);
        st.param(QStringLiteral("NOME")) = nullSe(d.nome);
        st.param(QStringLiteral("DITTA")) = nullSe(d.ditta);
        // QStringList::value gives an empty string past the end, so a shorter orari list leaves
        // the remaining schedule columns NULL.
        for (int k = 0; k < 12; ++k)
            st.param(QStringLiteral("O%1").arg(k)) = nullSe(d.orari.value(k));
        st.execute();
        guard.commit();
    }
    db::Transaction tr(db());
    TZemDipDataList tutti;
    TZemDipDataAccess(tr).CaricaTutti(tutti);
    // The stored row is found by Id among all those CaricaTutti loads; if it is absent, a failure
    // is recorded and a default-built record is returned.
    for (const TZemDipData &letto : tutti)
        if (letto.Id == d.id)
            return letto;
    ADD_FAILURE() << "employee " << d.id << " not stored";
    return {};
}

void PresenzeTest::evento(std::int32_t id, std::int32_t idCatena, const QString &tipo, const QString &posizione,
                          const QDateTime &dataOra, const QString &datoInput, std::int32_t idCatenaColl,
                          const QString &status)
{
    db::Transaction tr(db());
    db::TransactionGuard guard(tr);
    db::Statement st(tr, QStringLiteral(
        "INSERT INTO MELVORNLOG (ID, DATAORA, DATOINPUT, STATUS, CLASS_IN_CATENA, ID_CATENA, TIPO_CATENA,"
        " ID_CATENA_COLL) VALUES (:ID, :DATAORA, :DATOINPUT, :STATUS, :POS, :CATENA, :TIPO, :COLL)"));
    st.param(QStringLiteral("ID")) = id;
    st.param(QStringLiteral("DATAORA")) = dataOra;
    st.param(QStringLiteral("DATOINPUT")) = datoInput;
    st.param(QStringLiteral("STATUS")) = status;
    st.param(QStringLiteral("POS")) = posizione;
    // A chain id of zero is stored as NULL, both here and for the linked chain below.
    st.param(QStringLiteral("CATENA")) = idCatena == 0 ? db::Value() : db::Value(idCatena);
    st.param(QStringLiteral("TIPO")) = tipo;
    st.param(QStringLiteral("COLL")) = idCatenaColl == 0 ? db::Value() : db::Value(idCatenaColl);
    st.execute();
    guard.commit();
    // Raising m_nextId here, and not only in lettura, keeps later readings clear of ids passed to
    // evento directly.
    m_nextId = std::max(m_nextId, id + 1);
}

std::int32_t PresenzeTest::lettura(const QString &nomeUtente, const QDate &giorno, const QString &inizio,
                                   const QString &fine)
{
    const std::int32_t apertura = m_nextId;
    // With m_nextId at 1 the opening is 1, linked to 2, and the closing is 2, linked to 1, leaving
    // m_nextId at 3; an empty fine leaves the opening with a NULL link and no closing row, the
    // incomplete range the import logs.
    const std::int32_t chiusura = fine.isEmpty() ? 0 : apertura + 1;
    evento(apertura, apertura, QStringLiteral("APERTURA"), QStringLiteral("DATO1"), QDateTime(giorno, ora(inizio)),
           nomeUtente, chiusura);
    if (chiusura)
        evento(chiusura, chiusura, QStringLiteral("CHIUSURA"), QStringLiteral("DATO1"), QDateTime(giorno, ora(fine)),
               nomeUtente, apertura);
    return apertura;
}

void PresenzeTest::importa(const TZemDipDataList &dipendenti, const TAnnoMese &periodo)
{
    // Cleared first, so log holds only the lines of this import.
    log.clear();
    const auto tr = db::CreaTransazioneLettura(db());
    tr->start();
    TPresenzeImportComponent import(*tr);
    import.SetParamsTurni(params);
    import.SetGiustificativi(codici);
    import.SetPeriodo(periodo);
    import.SetDipendenti(dipendenti);
    import.OnLog = [this](const TZemDipData &d, const QString &messaggio, const QDate &data) {
        // The line is formatted as the import window would list it.
        log << TPresenzeImportComponent::TestoLog(d, messaggio, data);
    };
    import.Verifica();
    import.Esegui();
    tr->commit();
}

// One employee is passed as a list of one to the list overload.
void PresenzeTest::importa(const TZemDipData &d, const TAnnoMese &periodo)
{
    TZemDipDataList lista;
    lista.Add(d);
    importa(lista, periodo);
}

QStringList PresenzeTest::giorni(std::int32_t matricola)
{
    db::Transaction tr(db());
    // TIPO_RECORD '1' selects the daily records; mese selects the monthly ones with '2'.
    db::Statement st(tr, QStringLiteral("SELECT * FROM ZEMDIP_PRESENZE WHERE MATRICOLA_DIPE=%1 AND TIPO_RECORD='1'"
                                        " ORDER BY ID").arg(matricola));
    st.execute();
    QStringList out;
    while (st.fetch()) {
        TZemDipPresenzeData r;
        r.CaricaDaCampi(st);
        QStringList parti{r.DataGiorno.toString(QStringLiteral("dd/MM")), r.TipoGiorno};
        // A shift is listed when either of its times is set, so an entry without an exit shows as
        // "08:00-".
        for (int i = 0; i < TZemDipPresenzeData::NumeroTurni; ++i)
            if (!r.OrarioEntrata[size_t(i)].isEmpty() || !r.OrarioUscita[size_t(i)].isEmpty())
                parti << r.OrarioEntrata[size_t(i)] + QLatin1Char('-') + r.OrarioUscita[size_t(i)];
        // The column itself is tested for NULL, so a missing value is left out while a stored zero
        // still prints "T=0:00".
        if (!st.field(QStringLiteral("ORE_TEORICHE")).isNull())
            parti << QStringLiteral("T=") + ore(r.OreTeoriche);
        if (!st.field(QStringLiteral("ORE_LAVORATE")).isNull())
            parti << QStringLiteral("L=") + ore(r.OreLavorate);
        // A justification is listed when it has a code or nonzero hours.
        for (int i = 0; i < TZemDipPresenzeData::NumeroGiustificativi; ++i)
            if (!r.CodGiust[size_t(i)].isEmpty() || r.OreGiust[size_t(i)] != 0)
                parti << r.CodGiust[size_t(i)] + QLatin1Char('=') + ore(r.OreGiust[size_t(i)]);
        out << parti.join(QLatin1Char(' '));
    }
    return out;
}

QStringList PresenzeTest::mese(std::int32_t matricola)
{
    db::Transaction tr(db());
    db::Statement st(tr, QStringLiteral("SELECT * FROM ZEMDIP_PRESENZE WHERE MATRICOLA_DIPE=%1 AND TIPO_RECORD='2'"
                                        " ORDER BY ID").arg(matricola));
    st.execute();
    QStringList out;
    while (st.fetch()) {
        TZemDipPresenzeData r;
        r.CaricaDaCampi(st);
        // The three strings are passed in one arg call, which fills %2, %3 and %4 in a single
        // pass, so a "%1"-like text inside a value is not replaced again.
        out << QStringLiteral("%1 %2 %3 %4")
                   .arg(r.Progressivo)
                   .arg(r.CodGiustMensile, ore(r.TotOreGiustMensile), r.DescrGiustificativo);
    }
    return out;
}

// NULL columns appear as the text "NULL", and counts come back as one-element lists such as {"0"}.
QStringList PresenzeTest::righe(const QString &select) { return selectRows(db(), select, QStringLiteral("NULL")); }

} // namespace melvorn::test
