/*
 * Tests the employee attendance data layer against a temporary database that has the external
 * tables applied. It covers the employee record's helpers, the justification-code lookup and its
 * cache, and the setters of the daily/monthly attendance record. It also covers the access class
 * that inserts, checks, deletes and reads back attendance rows. The fixture dumps query results as
 * text, while giornalieroPieno and chiave build a record with every column set or with only the
 * key columns. Each test opens its own transaction, and rows reach righe only after an explicit
 * commit.
 */
#include "attendance/AnnoMese.h"
#include "attendance/Orario.h"
#include "attendance/ZemDipData.h"
#include "attendance/ZemDipGiustData.h"
#include "attendance/ZemDipPresenzeData.h"
#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "support/TempDatabase.h"

#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

using namespace melvorn;
using namespace melvorn::attendance;

namespace {

// Creates the external tables in the temporary database before each test, so every test runs
// against the ZEMDIP tables.
class AttendanceTables : public test::DatabaseTest
{
protected:
    void SetUp() override { tmp.applyExternalTables(); }

    // Runs sql in a transaction of its own and returns one string per row, with the columns joined
    // by '|' and NULL written as <null>, so tests can compare whole rows as text.
    QStringList righe(const QString &sql)
    {
        db::Transaction tr(db());
        db::Statement st(tr, sql);
        st.execute();
        QStringList out;
        while (st.fetch()) {
            QStringList campi;
            for (int i = 0; i < st.columnCount(); ++i)
                campi << (st.field(i).isNull() ? QStringLiteral("<null>") : st.field(i).asString().trimmed());
            out << campi.join(QLatin1Char('|'));
        }
        return out;
    }
};

// A daily record with every column set.
TZemDipPresenzeData giornalieroPieno()
{
    // Every array slot gets a distinct value (entries 06:00 to 09:00, exits 06:30 to 09:30, codes
    // G1 to G6 with 10 to 60 minutes, flags a to f), so a value written into the wrong column
    // fails the round trip.
    TZemDipPresenzeData r;
    r.CodiceDitta = QStringLiteral("0001234");
    r.InailDipe = u'A';
    r.QualificaDipe = u'I';
    r.Qualifica2Dipe = u'Q';
    r.MatricolaDipe = 42;
    r.CodiceFiscaleDip = QStringLiteral("RSSMRA80A01H501U");
    r.TipoRecord = TZemDipPresenzeData::TipoGiornaliero;
    r.PeriodoPagheAnno = 2025;
    r.PeriodoPagheMese = 3;
    r.DataGiorno = QDate(2025, 3, 5);
    for (int i = 0; i < 4; ++i) {
        r.OrarioEntrata[size_t(i)] = QStringLiteral("0%1:00").arg(i + 6);
        r.OrarioUscita[size_t(i)] = QStringLiteral("0%1:30").arg(i + 6);
    }
    r.OreTeoriche = 8;
    // Ore turns minutes into hours: 7*60+45 = 465 minutes gives 7.75.
    r.OreLavorate = TZemDipPresenzeData::Ore(7 * 60 + 45);
    for (int i = 0; i < 6; ++i) {
        r.CodGiust[size_t(i)] = QStringLiteral("G%1").arg(i + 1);
        r.OreGiust[size_t(i)] = TZemDipPresenzeData::Ore(10 * (i + 1));
        r.CaricaCalendGiu[size_t(i)] = QChar(u'a' + i);
    }
    r.TipoGiorno = QStringLiteral("GL");
    r.CampoSpeciale = QStringLiteral("SPECIALE");
    r.FlagImport = u'F';
    r.OreContratto = 40;
    r.PercPartTime = 62.5;
    r.CodiceCantiere = QStringLiteral("07");
    r.CodFiscaleFiglio = QStringLiteral("RSSLCU10A01H501X");
    r.Progressivo = 3;
    r.CodGiustMensile = QStringLiteral("OL");
    r.TotOreGiustMensile = 160.25;
    // Accented text checks that non-ASCII characters survive writing and reading back.
    r.DescrGiustificativo = QStringLiteral("ORE LAVORATE è così");
    r.DataFineGiust = QDate(2025, 3, 31);
    r.PrefissoVoce = u'P';
    r.CodiceVoce = QStringLiteral("V123");
    r.SuffissoVoce = u'S';
    r.OgVoce = 1.5;
    r.CuVoce = 12.34567;
    // The import equals OgVoce times CuVoce, 1.5 × 12.34567 = 18.518505; the many decimals check
    // the precision the columns keep.
    r.ImportoVoce = 18.518505;
    return r;
}

// Sets only company, employee number, pay year and month, and record type, the values the delete
// test varies; every other field keeps its default.
TZemDipPresenzeData chiave(const char *ditta, int matricola, int anno, int mese, QChar tipo)
{
    TZemDipPresenzeData r;
    r.CodiceDitta = QString::fromLatin1(ditta);
    r.MatricolaDipe = matricola;
    r.PeriodoPagheAnno = quint16(anno);
    r.PeriodoPagheMese = quint16(mese);
    r.TipoRecord = tipo;
    return r;
}

} // namespace

// Only the exact text "sospeso" counts: upper case, mixed case, a trailing blank and empty text
// are all not suspended.
TEST(ZemDipData, SuspendedOnlyByTheExactLowerCaseText)
{
    for (const auto &[status, sospeso] : std::vector<std::pair<const char *, bool>>{
             {"sospeso", true}, {"SOSPESO", false}, {"Sospeso", false}, {"sospeso ", false}, {"", false}, {"attivo", false}}) {
        TZemDipData d;
        d.Status = QString::fromLatin1(status);
        EXPECT_EQ(d.Sospeso(), sospeso) << status;
    }
}

// A single space is added only when both parts are set, so one missing part leaves no stray blank.
TEST(ZemDipData, DisplayNameFromTheNamesThatAreSet)
{
    for (const auto &[cognome, nome, atteso] : std::vector<std::tuple<const char *, const char *, const char *>>{
             {"ROSSI", "MARIO", "ROSSI MARIO"}, {"ROSSI", "", "ROSSI"}, {"", "MARIO", "MARIO"}, {"", "", ""}}) {
        TZemDipData d;
        d.Cognome = QString::fromLatin1(cognome);
        d.Nome = QString::fromLatin1(nome);
        EXPECT_EQ(d.NomeCompleto(), QString::fromLatin1(atteso));
    }
}

// Rows must come back ordered by surname then name: the all-NULL row 2 first, then ROSSI ANNA,
// ROSSI MARIO and VERDI BRUNO.
TEST_F(AttendanceTables, EmployeesLoadBySurnameAndNameWithEveryColumn)
{
    // Row 2 sets only the ID, so every other column is NULL, while row 3 fills all 23 columns in
    // table order.
    tmp.exec({
        QStringLiteral("INSERT INTO ZEMDIP (ID, MATRICOLA, NOMEUTENTE, COGNOME, NOME) VALUES (1, 5, 'vb', 'VERDI', 'BRUNO')"),
        QStringLiteral("INSERT INTO ZEMDIP (ID) VALUES (2)"),
        QStringLiteral("INSERT INTO ZEMDIP VALUES (3, 42, 'mrossi', 'ROSSI', 'MARIO', 'RSSMRA80A01H501U', '0001234',"
                       " 'INAIL', 'IMP', 'Q2', 'sospeso', '08:00', '12:00', '13:00', '17:00', '07:30', '12:30',"
                       " '13:00', '18:00', '09:00', '12:00', '14:00', '16:00')"),
        QStringLiteral("INSERT INTO ZEMDIP (ID, COGNOME, NOME) VALUES (4, 'ROSSI', 'ANNA')"),
    });
    db::Transaction tr(db());
    TZemDipDataList lista;
    TZemDipDataAccess(tr).CaricaTutti(lista);

    ASSERT_EQ(lista.Count(), 4);
    // NULL names sort first in Firebird.
    EXPECT_EQ(lista[0].Id, 2);
    EXPECT_EQ(lista[1].NomeCompleto(), QStringLiteral("ROSSI ANNA"));
    EXPECT_EQ(lista[3].NomeCompleto(), QStringLiteral("VERDI BRUNO"));

    // NULL columns load as zero or empty text rather than failing.
    const TZemDipData &vuoto = lista[0];
    EXPECT_EQ(vuoto.Matricola, 0);
    EXPECT_TRUE(vuoto.NomeUtente.isEmpty());
    EXPECT_TRUE(vuoto.Orari.FinFeEcc2.isEmpty());

    const TZemDipData &d = lista[2];
    EXPECT_EQ(d.Id, 3);
    EXPECT_EQ(d.Matricola, 42);
    const QStringList testi{d.NomeUtente, d.Cognome, d.Nome, d.CodiceFiscale, d.CodiceDitta, d.InailDip,
                            d.Qualifica, d.Qualifica2, d.Status,
                            d.Orari.IniStd1, d.Orari.FinStd1, d.Orari.IniStd2, d.Orari.FinStd2,
                            d.Orari.IniEcc1, d.Orari.FinEcc1, d.Orari.IniEcc2, d.Orari.FinEcc2,
                            d.Orari.IniFeEcc1, d.Orari.FinFeEcc1, d.Orari.IniFeEcc2, d.Orari.FinFeEcc2};
    EXPECT_EQ(testi.join(QLatin1Char(',')),
              QStringLiteral("mrossi,ROSSI,MARIO,RSSMRA80A01H501U,0001234,INAIL,IMP,Q2,sospeso,"
                             "08:00,12:00,13:00,17:00,07:30,12:30,13:00,18:00,09:00,12:00,14:00,16:00"));
    EXPECT_TRUE(d.Sospeso());

    // Contratto builds the schedules from the Orari fields: the standard day 08:00–12:00 plus
    // 13:00–17:00 gives 240+240 = 480 minutes, and the second holiday slot ends at 16:00 = 960.
    const auto contratto = d.Contratto();
    EXPECT_NO_THROW(contratto->Valida());
    EXPECT_EQ(contratto->Giorno(TipoOrario::Std)->TotaleMinuti(), 8 * 60);
    EXPECT_EQ(contratto->Giorno(TipoOrario::FeEcc)->Orario(2)->Fine(), 16 * 60);
}

TEST_F(AttendanceTables, JustificationCodeLookupFillsTheRecordOnlyWhenFound)
{
    tmp.exec({QStringLiteral("INSERT INTO ZEMDIP_GIUST VALUES ('FE', 'FESTIVITÀ GODUTA')"),
              QStringLiteral("INSERT INTO ZEMDIP_GIUST (CODICE) VALUES ('AS')")});
    db::Transaction tr(db());
    TZemDipGiustDataAccess access(tr);
    TZemDipGiustData g;

    // The lookup is case-sensitive: "fe" is not found even though "FE" is.
    ASSERT_TRUE(access.CaricaPerCodice(QStringLiteral("FE"), g));
    EXPECT_EQ(g.Codice, QStringLiteral("FE"));
    EXPECT_EQ(g.Descrizione, QStringLiteral("FESTIVITÀ GODUTA"));
    // A miss returns false and leaves the record as the previous successful lookup filled it.
    EXPECT_FALSE(access.CaricaPerCodice(QStringLiteral("fe"), g));
    EXPECT_EQ(g.Codice, QStringLiteral("FE"));
    ASSERT_TRUE(access.CaricaPerCodice(QStringLiteral("AS"), g));
    EXPECT_EQ(g.Codice, QStringLiteral("AS"));
    // A code stored with a NULL description loads with an empty Descrizione.
    EXPECT_TRUE(g.Descrizione.isEmpty());

    TZemDipGiustDataList cache;
    cache.Add(g);
    // Cerca returns the address of the stored element, or nullptr when no code matches exactly.
    EXPECT_EQ(cache.Cerca(QStringLiteral("AS")), &cache[0]);
    EXPECT_EQ(cache.Cerca(QStringLiteral("as")), nullptr);
}

// SetDipendente keeps only the first character of the INAIL and qualification texts, so an empty
// Qualifica gives a null QChar; SetTurno writes minutes as HH:MM into one of four shift slots.
TEST(ZemDipPresenzeData, EmployeeFieldsShiftTimesAndHours)
{
    TZemDipData d;
    d.Matricola = 42;
    d.CodiceDitta = QStringLiteral("0001234");
    d.CodiceFiscale = QStringLiteral("RSSMRA80A01H501U");
    d.InailDip = QStringLiteral("INAIL");
    d.Qualifica2 = QStringLiteral("Q");
    TZemDipPresenzeData r;
    r.SetDipendente(d);
    r.SetPeriodo(TAnnoMese(2025, 3));
    r.SetTurno(0, TOrario(8 * 60, 12 * 60 + 30));
    // An exit of zero minutes is left empty rather than written as 00:00.
    r.SetTurno(3, TOrario(23 * 60 + 59, 0));

    EXPECT_EQ(r.MatricolaDipe, 42);
    EXPECT_EQ(r.CodiceDitta, QStringLiteral("0001234"));
    EXPECT_EQ(r.CodiceFiscaleDip, QStringLiteral("RSSMRA80A01H501U"));
    EXPECT_EQ(r.InailDipe, QChar(u'I'));
    EXPECT_TRUE(r.QualificaDipe.isNull());
    EXPECT_EQ(r.Qualifica2Dipe, QChar(u'Q'));
    EXPECT_EQ(r.PeriodoPagheAnno, 2025);
    EXPECT_EQ(r.PeriodoPagheMese, 3);
    EXPECT_EQ(r.OrarioEntrata[0], QStringLiteral("08:00"));
    EXPECT_EQ(r.OrarioUscita[0], QStringLiteral("12:30"));
    EXPECT_EQ(r.OrarioEntrata[3], QStringLiteral("23:59"));
    EXPECT_TRUE(r.OrarioUscita[3].isEmpty());
    // Only slots 0 to 3 exist; index 4 throws std::out_of_range.
    EXPECT_THROW(r.SetTurno(4, TOrario(1, 2)), std::out_of_range);
    // 510 minutes / 60 = 8.5 hours.
    EXPECT_EQ(TZemDipPresenzeData::Ore(510), 8.5);
}

TEST_F(AttendanceTables, InsertedRecordsReadBackWholeWithIdsFromTheGenerator)
{
    // With the generator at 100, the two inserts must receive IDs 101 and 102, which Inserisci
    // writes back into the records.
    tmp.exec(QStringLiteral("SET GENERATOR ID_ZEMDIP_PRESENZE_COUNTER TO 100"));
    db::Transaction tr(db());
    TZemDipPresenzeDataAccess access(tr);
    TZemDipPresenzeData giornaliero = giornalieroPieno();
    TZemDipPresenzeData mensile = chiave("0001234", 42, 2025, 3, TZemDipPresenzeData::TipoMensile);
    mensile.Progressivo = 1;
    mensile.CodGiustMensile = QStringLiteral("OL");
    // 9615 minutes is 160.25 hours.
    mensile.TotOreGiustMensile = TZemDipPresenzeData::Ore(9615);
    mensile.DescrGiustificativo = QStringLiteral("ORE LAVORATE");
    access.Inserisci(giornaliero);
    access.Inserisci(mensile);
    // The commit makes the rows visible to the second transaction that reads them back.
    tr.commit();
    EXPECT_EQ(giornaliero.Id, 101);
    EXPECT_EQ(mensile.Id, 102);

    db::Transaction lettura(db());
    db::Statement st(lettura, QStringLiteral("SELECT * FROM ZEMDIP_PRESENZE ORDER BY ID"));
    st.execute();
    TZemDipPresenzeData letto;
    ASSERT_TRUE(st.fetch());
    letto.CaricaDaCampi(st);
    // Equality over every field shows that CaricaDaCampi reads back exactly what Inserisci wrote.
    EXPECT_EQ(letto, giornaliero);
    ASSERT_TRUE(st.fetch());
    letto.CaricaDaCampi(st);
    EXPECT_EQ(letto, mensile);
    EXPECT_FALSE(st.fetch());
}

TEST_F(AttendanceTables, EmptyValuesAreNullButTheKeyColumnsAreAlwaysWritten)
{
    db::Transaction tr(db());
    TZemDipPresenzeDataAccess access(tr);
    // A daily record of a day without shifts, of an employee without company code.
    TZemDipPresenzeData r = chiave("", 42, 2025, 3, TZemDipPresenzeData::TipoGiornaliero);
    r.DataGiorno = QDate(2025, 3, 8);
    r.TipoGiorno = QStringLiteral("SA");
    access.Inserisci(r);
    tr.commit();

    const QStringList tutte = righe(QStringLiteral("SELECT * FROM ZEMDIP_PRESENZE"));
    ASSERT_EQ(tutte.size(), 1);
    const QStringList valori = tutte[0].split(QLatin1Char('|'));
    ASSERT_EQ(valori.size(), 57);
    // These are the only columns allowed a value: ID, company (stored as empty text, not NULL),
    // employee number, record type, year, month, date and day type; every other column of the 57
    // must be NULL.
    const std::map<int, QString> scritti{{0, QString::number(r.Id)}, {1, QString()}, {5, QStringLiteral("42")},
                                         {7, QStringLiteral("1")}, {8, QStringLiteral("2025")},
                                         {9, QStringLiteral("3")}, {10, QStringLiteral("2025-03-08")},
                                         {39, QStringLiteral("SA")}};
    for (int i = 0; i < valori.size(); ++i) {
        const auto it = scritti.find(i);
        EXPECT_EQ(valori[i], it == scritti.end() ? QStringLiteral("<null>") : it->second) << "column " << i;
    }
}

// Cancella must remove both the daily and the monthly row of one company, employee and pay month,
// and keep rows that differ in month, year, company or employee.
TEST_F(AttendanceTables, DeletingAMonthTouchesOnlyThatEmployeeCompanyAndPeriod)
{
    db::Transaction tr(db());
    TZemDipPresenzeDataAccess access(tr);
    const TAnnoMese marzo(2025, 3);
    std::vector<TZemDipPresenzeData> righeIniziali{
        chiave("0001234", 42, 2025, 3, TZemDipPresenzeData::TipoGiornaliero), // deleted
        chiave("0001234", 42, 2025, 3, TZemDipPresenzeData::TipoMensile),     // deleted
        chiave("0001234", 42, 2025, 4, TZemDipPresenzeData::TipoGiornaliero),
        chiave("0001234", 42, 2024, 3, TZemDipPresenzeData::TipoGiornaliero),
        chiave("0009999", 42, 2025, 3, TZemDipPresenzeData::TipoGiornaliero),
        chiave("0001234", 43, 2025, 3, TZemDipPresenzeData::TipoMensile),
    };
    for (TZemDipPresenzeData &r : righeIniziali)
        access.Inserisci(r);

    // Esiste matches on company, employee number and pay month; another employee or another month
    // gives false.
    EXPECT_TRUE(access.Esiste(QStringLiteral("0001234"), 42, marzo));
    EXPECT_FALSE(access.Esiste(QStringLiteral("0001234"), 44, marzo));
    EXPECT_FALSE(access.Esiste(QStringLiteral("0001234"), 42, TAnnoMese(2025, 5)));

    access.Cancella(QStringLiteral("0001234"), 42, marzo);
    EXPECT_FALSE(access.Esiste(QStringLiteral("0001234"), 42, marzo));
    EXPECT_TRUE(access.Esiste(QStringLiteral("0009999"), 42, marzo));
    tr.commit();

    QStringList restanti;
    // The first two rows are the deleted ones; the rest were inserted in order, so their IDs are
    // already ascending.
    for (size_t i = 2; i < righeIniziali.size(); ++i)
        restanti << QString::number(righeIniziali[i].Id);
    EXPECT_EQ(righe(QStringLiteral("SELECT ID FROM ZEMDIP_PRESENZE ORDER BY ID")), restanti);
}

TEST_F(AttendanceTables, AnIdBeyondThirtyTwoBitsIsRefused)
{
    // The next value, 2147483648, does not fit in 32 bits, so Inserisci must throw before any row
    // is written.
    tmp.exec(QStringLiteral("SET GENERATOR ID_ZEMDIP_PRESENZE_COUNTER TO 2147483647"));
    db::Transaction tr(db());
    TZemDipPresenzeDataAccess access(tr);
    TZemDipPresenzeData r = giornalieroPieno();
    try {
        access.Inserisci(r);
        ADD_FAILURE() << "inserted with ID " << r.Id;
    } catch (const db::DbError &e) {
        EXPECT_EQ(e.message(), QStringLiteral("Il valore 2147483648 del generatore ID_ZEMDIP_PRESENZE_COUNTER non è un ID valido"));
    }
    // A refused insert leaves the ID at 0, and even after the commit the table stays empty.
    EXPECT_EQ(r.Id, 0);
    tr.commit();
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMDIP_PRESENZE")), QStringList{QStringLiteral("0")});
}

// Leaving the block destroys the transaction without a commit; a count of zero afterwards shows
// Inserisci never commits on its own.
TEST_F(AttendanceTables, NothingIsCommittedByTheAccess)
{
    {
        db::Transaction tr(db());
        TZemDipPresenzeDataAccess access(tr);
        TZemDipPresenzeData r = giornalieroPieno();
        access.Inserisci(r);
    }
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMDIP_PRESENZE")), QStringList{QStringLiteral("0")});
}
