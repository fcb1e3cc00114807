/*
 * Tests of the attendance import on the PresenzeTest fixture database. Each test builds a
 * TPresenzeImportComponent over a read transaction, then sets the shift parameters, justification
 * codes, month and employees, and calls Verifica before Esegui. Verifica reports the first
 * configuration or employee fault. Esegui replaces the month's daily and monthly records in
 * ZEMDIP_PRESENZE, logs through OnLog, advances the progress bar and refuses employees that
 * another running import holds. A failure of the database during Esegui rolls back the whole run.
 * The last test runs on demo data and checks that every monthly total is the sum of its days.
 */
#include "attendance/AttendanceError.h"
#include "attendance/PresenzeFixture.h"
#include "attendance/PresenzeImportComponent.h"
#include "attendance/ZemDipPresenzeData.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "host/DemoData.h"
#include "schema/ExternalTables.h"
#include "grid/KVTGrid.h"
#include "scan/MelvornTimeConsolida.h"

#include <gtest/gtest.h>

#include <functional>
#include <map>

using namespace melvorn;
using namespace melvorn::attendance;
using melvorn::test::Dipendente;
using melvorn::test::PresenzeTest;

namespace {

// December 2024 has 31 days, so each import of it writes 31 daily records for each employee; the
// counts of 31 and 35 below come from this.
const TAnnoMese kDicembre(2024, 12);

// Adds the employees in the order given.
TZemDipDataList lista(std::initializer_list<TZemDipData> dipendenti)
{
    TZemDipDataList l;
    for (const TZemDipData &d : dipendenti)
        l.Add(d);
    return l;
}

// The message of the AttendanceError that f throws, or "no error".
QString errore(const std::function<void()> &f)
{
    // Only AttendanceError is caught: any other exception escapes to gtest and fails the test, and
    // a call that returns normally gives the "no error" text.
    try {
        f();
    } catch (const AttendanceError &e) {
        return e.message();
    }
    return QStringLiteral("no error");
}

// Records each Imposta call as "min-max/step", so Imposta(0, 58, 1) gives "0-58/1", and counts the
// Avanza calls; a test can then check how often the bar was set up and advanced.
class Progresso final : public scan::IProgresso
{
public:
    void Imposta(int Minimo, int Massimo, int Passo) override { imposta << QStringLiteral("%1-%2/%3").arg(Minimo).arg(Massimo).arg(Passo); }
    void Avanza() override { ++passi; }
    QStringList imposta;
    int passi = 0;
};

} // namespace

// Verifica stops at the first fault it meets. Each row of the table pairs the message expected
// next with the change that removes that fault, so the row order is the order of the checks: shift
// parameters, justification codes, each employee's fields and timetable, duplicate numbers, and
// presence in ZEMDIP.
TEST_F(PresenzeTest, VerificaMessagesInOrder)
{
    TZemDipData rossi = dipendente({});
    Dipendente b;
    b.id = 2;
    b.matricola = 43;
    b.nomeUtente = QStringLiteral("gbianchi");
    b.cognome = QStringLiteral("Bianchi");
    b.nome = QStringLiteral("Gina");
    TZemDipData bianchi = dipendente(b);
    b.id = 3;
    b.nomeUtente = QStringLiteral("averdi");
    b.cognome = QStringLiteral("Verdi");
    b.nome = QStringLiteral("Anna");
    TZemDipData verdi = dipendente(b); // same company code and number as Bianchi

    // Everything wrong at once; each message names the first fault left,
    // which is then mended.
    TTurniCalculatorParams turni{15, 0};
    // XSTR, XFNG, XRIT and XASS are refused as not coded and FERIE as longer than four characters.
    // The remedies put in STR, FEG, RIT and ASS, which pass. The code for holidays not taken is
    // mended by clearing it, so an empty code is accepted there.
    TPresenzeGiustificativiParams giust{QStringLiteral("XSTR"), QStringLiteral("FERIE"), QStringLiteral("XFNG"),
                                        QStringLiteral("XRIT"), QStringLiteral("XASS")};
    // Rossi loses his user name, company code, number and all four standard times, so each of
    // these faults is reported in turn.
    rossi.NomeUtente.clear();
    rossi.CodiceDitta.clear();
    rossi.Matricola = 0;
    // Kept so that one assignment in the remedy restores the whole timetable.
    const TestiContratto orariRossi = rossi.Orari;
    rossi.Orari.IniStd1.clear();
    rossi.Orari.FinStd1.clear();
    rossi.Orari.IniStd2.clear();
    rossi.Orari.FinStd2.clear();
    // A 13:00 start against the 12:00 end makes Bianchi's first standard range invalid, as the
    // message shows.
    bianchi.Orari.IniStd1 = QStringLiteral("13:00");

    // With tolerance 0 the shift configuration counts as incomplete. Tolerance 20 then exceeds the
    // step, while 7 does not.
    const std::pair<const char *, std::function<void()>> passi[] = {
        {"Configurazione minuti tolleranza/step incompleta", [&] { turni.MinutiTolleranza = 20; }},
        {"I minuti tolleranza configurati non possono superare i minuti step", [&] { turni.MinutiTolleranza = 7; }},
        {"Giustificativo straordinari \"XSTR\" non codificato", [&] { giust.Straordinari = QStringLiteral("STR"); }},
        {"Giustificativo festività goduta \"FERIE\" troppo lungo (massimo 4 caratteri)",
         [&] { giust.FestivitaGoduta = QStringLiteral("FEG"); }},
        {"Giustificativo festività non goduta \"XFNG\" non codificato", [&] { giust.FestivitaNonGoduta.clear(); }},
        {"Giustificativo ritardo \"XRIT\" non codificato", [&] { giust.Ritardo = QStringLiteral("RIT"); }},
        {"Giustificativo assenza \"XASS\" non codificato", [&] { giust.Assenza = QStringLiteral("ASS"); }},
        {"Dipendente Rossi Mario - NomeUtente non valorizzato", [&] { rossi.NomeUtente = QStringLiteral("mrossi"); }},
        {"Dipendente Rossi Mario - Codice ditta non valorizzato", [&] { rossi.CodiceDitta = QStringLiteral("0001234"); }},
        {"Dipendente Rossi Mario - N° Matricola non valorizzato", [&] { rossi.Matricola = 42; }},
        {"Dipendente Rossi Mario - Nessun orario Std. impostato", [&] { rossi.Orari = orariRossi; }},
        {"Dipendente Bianchi Gina - Orario Std.1 - Range non valido (13:00 - 12:00)",
         [&] { bianchi.Orari.IniStd1 = QStringLiteral("08:00"); }},
        {"Dipendente Verdi Anna - N° Matricola 43 della ditta 0001234 già assegnato a Bianchi Gina",
         [&] {
             // Verdi gets a number of his own. His ZEMDIP row is then deleted, so the next round,
             // whose list still holds him, reports him as no longer in the archive.
             verdi.Matricola = 44;
             tmp.exec(QStringLiteral("DELETE FROM ZEMDIP WHERE ID=3"));
         }},
        // Removed from the employees after the window listed them.
        {"Dipendente Verdi Anna - non più presente in archivio",
         [&] { tmp.exec(QStringLiteral("INSERT INTO ZEMDIP (ID, MATRICOLA) VALUES (3, 44)")); }},
    };
    // Each round opens a new read transaction and a new component, so it sees the database change
    // made by the previous remedy. The remedy runs after the check, so the next round meets the
    // next fault.
    for (const auto &[messaggio, rimedio] : passi) {
        const auto tr = db::CreaTransazioneLettura(db());
        TPresenzeImportComponent import(*tr);
        import.SetParamsTurni(turni);
        import.SetGiustificativi(giust);
        import.SetPeriodo(kDicembre);
        import.SetDipendenti(lista({rossi, bianchi, verdi}));
        // The text must match exactly, surname and name included.
        EXPECT_EQ(errore([&] { import.Verifica(); }), QString::fromUtf8(messaggio));
        rimedio();
    }

    // All mended: the month has data only once one of them has records.
    for (bool esistenti : {false, true}) {
        // One monthly record ('2') for company 0001234, number 44 and December 2024 is enough for
        // DatiEsistenti to turn true; without it the month counts as empty.
        if (esistenti)
            tmp.exec(QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD,"
                                    " PERIODO_PAGHE_ANNO, PERIODO_PAGHE_MESE) VALUES (1, '0001234', 44, '2', 2024, 12)"));
        const auto tr = db::CreaTransazioneLettura(db());
        TPresenzeImportComponent import(*tr);
        import.SetParamsTurni(turni);
        import.SetGiustificativi(giust);
        import.SetPeriodo(kDicembre);
        import.SetDipendenti(lista({rossi, bianchi, verdi}));
        EXPECT_EQ(errore([&] { import.Verifica(); }), QStringLiteral("no error"));
        EXPECT_EQ(import.DatiEsistenti(), esistenti);
    }
}

// The month of the employee is replaced whole; other employees, company
// codes and months keep their records.
TEST_F(PresenzeTest, ReplacesOnlyThatEmployeeCompanyAndMonth)
{
    // The fixture's default employee is Rossi Mario, number 42, company 0001234, as the rows and
    // queries below rely on.
    const TZemDipData d = dipendente({});
    // Rows 1 and 2 are this employee's December 2024 records, one daily and one monthly, and are
    // the only ones to be replaced. Rows 3 to 6 differ in month, year, number or company code, and
    // they must survive. The generator starts at 100, so the records written by the import have
    // IDs above 100.
    tmp.exec({
        QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD, PERIODO_PAGHE_ANNO,"
                       " PERIODO_PAGHE_MESE, DATA_GIORNO) VALUES (1, '0001234', 42, '1', 2024, 12, '2024-12-02')"),
        QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD, PERIODO_PAGHE_ANNO,"
                       " PERIODO_PAGHE_MESE, PROGRESSIVO) VALUES (2, '0001234', 42, '2', 2024, 12, 1)"),
        QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD, PERIODO_PAGHE_ANNO,"
                       " PERIODO_PAGHE_MESE) VALUES (3, '0001234', 42, '2', 2024, 11)"),
        QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD, PERIODO_PAGHE_ANNO,"
                       " PERIODO_PAGHE_MESE) VALUES (4, '0001234', 42, '2', 2023, 12)"),
        QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD, PERIODO_PAGHE_ANNO,"
                       " PERIODO_PAGHE_MESE) VALUES (5, '0001234', 43, '2', 2024, 12)"),
        QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD, PERIODO_PAGHE_ANNO,"
                       " PERIODO_PAGHE_MESE) VALUES (6, '0009999', 42, '2', 2024, 12)"),
        QStringLiteral("SET GENERATOR ID_ZEMDIP_PRESENZE_COUNTER TO 100"),
    });
    // A single four-hour reading, on the 2nd.
    lettura(d.NomeUtente, QDate(2024, 12, 2), QStringLiteral("08:00"), QStringLiteral("12:00"));

    // 31 daily and 4 monthly records (OL, ASS, FNG, FEG) each time, the later run in place of the earlier.
    for (int volta = 0; volta < 2; ++volta) {
        // The second run must delete what the first one wrote, not only the rows that were there
        // at the start.
        importa(d, kDicembre);
        EXPECT_EQ(righe(QStringLiteral("SELECT ID FROM ZEMDIP_PRESENZE WHERE ID < 100 ORDER BY ID")),
                  (QStringList{"3", "4", "5", "6"}));
        // Each run writes 35 records. The first gets IDs 101 to 135; the second deletes them and
        // gets 136 to 170. So COUNT stays 35 and MIN(ID) is 101 + 35 * volta.
        EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*), MIN(ID) FROM ZEMDIP_PRESENZE WHERE ID > 100")),
                  QStringList{QStringLiteral("35|%1").arg(101 + 35 * volta)});
    }
    // Index 1 is the 2nd: eight theoretical hours, four worked from the one reading, and the
    // missing four booked under the absence code ASS.
    EXPECT_EQ(giorni(42).value(1), QStringLiteral("02/12 GL 08:00-12:00 T=8:00 L=4:00 ASS=4:00"));
}

// A failure of the database half way, reading or writing, ends the run and
// rolls it back: the records of the month that were there before are still
// there, whole.
TEST_F(PresenzeTest, DatabaseFailureRollsBackTheWholeRun)
{
    const TZemDipData rossi = dipendente({});
    Dipendente b;
    b.id = 2;
    b.matricola = 43;
    b.nomeUtente = QStringLiteral("gbianchi");
    b.cognome = QStringLiteral("Bianchi");
    // No first name is set, so Bianchi keeps the fixture's default, Mario, as the expected message
    // below shows.
    const TZemDipData bianchi = dipendente(b);
    // Readings on the 2nd, 9th, 16th, 23rd and 30th for both employees. The first fault hits
    // Bianchi's reading of the 16th.
    for (int giorno = 2; giorno <= 31; giorno += 7) {
        lettura(rossi.NomeUtente, QDate(2024, 12, giorno), QStringLiteral("08:00"), QStringLiteral("12:00"));
        lettura(bianchi.NomeUtente, QDate(2024, 12, giorno), QStringLiteral("08:00"), QStringLiteral("12:00"));
    }
    // Both employees already have a record for the 2nd with hours the import would not give (6.5
    // and 7.5). A partial write would therefore show up as a changed row against prima.
    tmp.exec({
        QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD, PERIODO_PAGHE_ANNO,"
                       " PERIODO_PAGHE_MESE, DATA_GIORNO, ORE_LAVORATE) VALUES (1, '0001234', 42, '1', 2024, 12,"
                       " '2024-12-02', 6.5)"),
        QStringLiteral("INSERT INTO ZEMDIP_PRESENZE (ID, CODICE_DITTA, MATRICOLA_DIPE, TIPO_RECORD, PERIODO_PAGHE_ANNO,"
                       " PERIODO_PAGHE_MESE, DATA_GIORNO, ORE_LAVORATE) VALUES (2, '0001234', 43, '1', 2024, 12,"
                       " '2024-12-02', 7.5)"),
        QStringLiteral("SET GENERATOR ID_ZEMDIP_PRESENZE_COUNTER TO 100"),
    });
    // The whole table before any run, compared after each failed run.
    const QStringList prima = righe(QStringLiteral("SELECT * FROM ZEMDIP_PRESENZE ORDER BY ID"));

    // The second employee's reading of the 16th cannot be read; then his
    // record of the 20th cannot be written.
    const QStringList guasti[] = {
        {QStringLiteral("ALTER TABLE MELVORNLOG ADD GUASTO COMPUTED BY (IIF(DATOINPUT = 'gbianchi'"
                        " AND EXTRACT(DAY FROM DATAORA) = 16, 1 / 0, 0))")},
        {QStringLiteral("ALTER TABLE MELVORNLOG DROP GUASTO"),
         QStringLiteral("CREATE EXCEPTION DISCO_PIENO 'disco pieno'"),
         QStringLiteral("CREATE TRIGGER PRESENZE_GUASTO FOR ZEMDIP_PRESENZE BEFORE INSERT AS BEGIN"
                        " IF (NEW.MATRICOLA_DIPE = 43 AND NEW.DATA_GIORNO = '2024-12-20') THEN EXCEPTION DISCO_PIENO; END")},
    };
    // An unreadable reading is named; a failed write gives the engine's text.
    const char *const messaggi[] = {"Dipendente Bianchi Mario - rilevazioni del 16/12/2024 non leggibili\r\n"
                                    "arithmetic exception, numeric overflow, or string truncation\n"
                                    "-Integer divide by zero.",
                                    "exception 1\n-DISCO_PIENO\n-disco pieno"};
    // The faults build on each other. The second set first drops the computed column, so in the
    // second run only the insert trigger fails.
    for (int i = 0; i < 2; ++i) {
        tmp.exec(guasti[i]);
        // Emptied so that each run's log is checked on its own.
        log.clear();
        const auto tr = db::CreaTransazioneLettura(db());
        // Started here so that its state after the failure can be checked with isActive.
        tr->start();
        TPresenzeImportComponent import(*tr);
        import.SetParamsTurni(params);
        import.SetGiustificativi(codici);
        import.SetPeriodo(kDicembre);
        import.SetDipendenti(lista({rossi, bianchi}));
        import.OnLog = [this](const TZemDipData &, const QString &messaggio, const QDate &) { log << messaggio; };
        import.Verifica();
        // An unreadable reading comes as an AttendanceError that names the employee and the day,
        // followed by the engine's text. A failed insert comes as the database's DbError.
        QString errore;
        try {
            import.Esegui();
            ADD_FAILURE() << "Esegui did not fail";
        } catch (const AttendanceError &e) {
            errore = e.message();
        } catch (const db::DbError &e) {
            errore = e.message();
        }
        // Only the start is compared, because the engine's text may go on after the part quoted.
        EXPECT_TRUE(errore.startsWith(QLatin1String(messaggi[i]))) << errore.toStdString();
        // Esegui leaves the transaction ended, so nothing written before the fault remains
        // pending.
        EXPECT_FALSE(tr->isActive());
        // A database failure is not treated as one failed day, so nothing reaches OnLog.
        EXPECT_EQ(log, QStringList());
        EXPECT_EQ(righe(QStringLiteral("SELECT * FROM ZEMDIP_PRESENZE ORDER BY ID")), prima);
    }
}

// A day whose own composition fails is logged and left out, the next day
// follows, and the month's totals have nothing of it.
TEST_F(PresenzeTest, FailedDayIsLoggedAndAddsNothingToTheMonth)
{
    // Without an absence code, each day short of eight hours logs that its absence hours are not
    // counted. This gives OnLog a message to fail on.
    codici.Assenza.clear();
    const TZemDipData d = dipendente({});
    lettura(d.NomeUtente, QDate(2024, 12, 2), QStringLiteral("07:00"), QStringLiteral("12:00"));
    lettura(d.NomeUtente, QDate(2024, 12, 3), QStringLiteral("07:00"), QStringLiteral("12:00"));

    const auto tr = db::CreaTransazioneLettura(db());
    tr->start();
    TPresenzeImportComponent import(*tr);
    import.SetParamsTurni(params);
    import.SetGiustificativi(codici);
    import.SetPeriodo(kDicembre);
    import.SetDipendenti(lista({d}));
    // The log of the 2nd fails after the day's overtime and worked hours were counted.
    import.OnLog = [this](const TZemDipData &dip, const QString &messaggio, const QDate &data) {
        // Throwing on the 2nd makes that day fail after its overtime and worked hours were already
        // counted. The import must drop the whole day, its share of the totals included.
        if (data.day() == 2 && messaggio.startsWith(QStringLiteral("Codice giustificativo assenza")))
            throw AttendanceError(QStringLiteral("Registro pieno"));
        // Only the first four days are kept: the failed day and the days after it.
        if (data.day() <= 4)
            log << TPresenzeImportComponent::TestoLog(dip, messaggio, data);
    };
    import.Verifica();
    import.Esegui();
    // The transaction was started here, so the test commits it before reading the records.
    tr->commit();

    EXPECT_EQ(log, (QStringList{
                       "02/12/2024 Rossi Mario - Registro pieno - tutti i turni del giorno sono stati esclusi",
                       "03/12/2024 Rossi Mario - Codice giustificativo assenza non impostato - ore giustificativo "
                       "non conteggiate",
                       "04/12/2024 Rossi Mario - Codice giustificativo assenza non impostato - ore giustificativo "
                       "non conteggiate",
                   }));
    const QStringList g = giorni(42);
    // Of the 31 days of December, the 2nd is missing.
    ASSERT_EQ(g.size(), 30);
    // The 1st is a Sunday with no shift. On the 3rd, 07:00 to 12:00 gives five worked hours and
    // one hour of overtime.
    EXPECT_EQ(g.mid(0, 2), (QStringList{"01/12 DO", "03/12 GL 07:00-12:00 T=8:00 L=5:00 STR=1:00"}));
    // OL and STR hold only the 3rd's 5:00 and 1:00; the 2nd, with the same reading, adds nothing.
    EXPECT_EQ(mese(42), (QStringList{"1 OL 5:00 ORE LAVORATE", "2 STR 1:00 Straordinario", "3 FNG 8:00 Festività non goduta",
                                     "4 FEG 16:00 Festività goduta"}));
    // Shifts are still reported, from the 3rd.
    EXPECT_TRUE(import.TurniRilevati());
}

// February 2024 has 29 days, so two employees give 58 steps. The bar is set up once with range 0
// to 58 and step 1. It advances once per employee and day, also on days without readings.
TEST_F(PresenzeTest, ProgressStepsOncePerEmployeeAndDayAndNoShiftIsReported)
{
    const TZemDipData rossi = dipendente({});
    Dipendente b;
    b.id = 2;
    b.matricola = 43;
    b.nomeUtente = QStringLiteral("gbianchi");
    const TZemDipData bianchi = dipendente(b);

    const auto tr = db::CreaTransazioneLettura(db());
    TPresenzeImportComponent import(*tr);
    Progresso barra;
    import.SetProgressBar(&barra);
    import.SetParamsTurni(params);
    import.SetGiustificativi(codici);
    import.SetPeriodo(TAnnoMese(2024, 2));
    import.SetDipendenti(lista({rossi, bianchi}));
    import.Verifica();
    import.Esegui();
    EXPECT_EQ(barra.imposta, QStringList{"0-58/1"});
    EXPECT_EQ(barra.passi, 58);
    // Neither employee has readings, so no shift is reported.
    EXPECT_FALSE(import.TurniRilevati());
}

// Two imports of the same employees and month at once: the second fails at
// once, whether the first is still running or committed after the second
// began, and the month is written once.
TEST_F(PresenzeTest, SecondImportOfTheSameEmployeesFailsAtOnce)
{
    const TZemDipData rossi = dipendente({});
    Dipendente b;
    b.id = 2;
    b.matricola = 43;
    b.nomeUtente = QStringLiteral("gbianchi");
    b.cognome = QStringLiteral("Bianchi");
    b.nome = QStringLiteral("Gina");
    const TZemDipData bianchi = dipendente(b);
    // A second connection to the same database, in the role of another workstation or window.
    const auto altroDb = tmp.attachAnother();
    const QString inCorso = QStringLiteral(
        "Un altro import delle presenze degli stessi dipendenti è in corso (su un'altra postazione o in un'altra "
        "finestra): il dipendente Bianchi Gina non è disponibile.\r\nRiprovare al suo termine.");

    // Builds the component with the shared settings and December. Verifica and Esegui are left to
    // the caller, so each step of the race can be placed in turn.
    auto prepara = [&](db::Transaction &tr, const TZemDipDataList &dipendenti) {
        auto import = std::make_unique<TPresenzeImportComponent>(tr);
        import->SetParamsTurni(params);
        import->SetGiustificativi(codici);
        import->SetPeriodo(kDicembre);
        import->SetDipendenti(dipendenti);
        return import;
    };

    const auto trPrimo = db::CreaTransazioneLettura(db());
    auto primo = prepara(*trPrimo, lista({bianchi}));
    primo->Verifica();
    // The first import has written Bianchi's month but not committed, so its transaction still
    // holds him.
    primo->Esegui();

    // Running: the second fails in Verifica, before asking anything.
    const auto trSecondo = db::CreaTransazioneLettura(*altroDb);
    auto secondo = prepara(*trSecondo, lista({rossi, bianchi}));
    // The list also holds Rossi, but only Bianchi, the employee already taken, is named.
    EXPECT_EQ(errore([&] { secondo->Verifica(); }), inCorso);
    // Rolled back so that the next step starts a transaction while the first is still open.
    trSecondo->rollback();

    // Begun before the first committed: it fails when it runs.
    trSecondo->start();
    // The first commits after the second's transaction began. The second must still refuse rather
    // than write the month again.
    trPrimo->commit();
    EXPECT_EQ(errore([&] { secondo->Esegui(); }), inCorso);
    // The refusal also ends the second's transaction.
    EXPECT_FALSE(trSecondo->isActive());
    // Only the first import's 31 daily records exist.
    EXPECT_EQ(righe(QStringLiteral("SELECT COUNT(*) FROM ZEMDIP_PRESENZE WHERE TIPO_RECORD='1'")), QStringList{"31"});

    // Other employees are not held up, and after the first ends the same ones import again.
    const auto trTerzo = db::CreaTransazioneLettura(*altroDb);
    // Rossi on the other connection and Bianchi again on the first overlap in time without
    // conflict. The first import has ended, and the two share no employee.
    auto terzo = prepara(*trTerzo, lista({rossi}));
    const auto trQuarto = db::CreaTransazioneLettura(db());
    auto quarto = prepara(*trQuarto, lista({bianchi}));
    terzo->Verifica();
    terzo->Esegui();
    quarto->Verifica();
    quarto->Esegui();
    trTerzo->commit();
    trQuarto->commit();
    // Each employee ends with exactly one month of daily records.
    EXPECT_EQ(righe(QStringLiteral("SELECT MATRICOLA_DIPE, COUNT(*) FROM ZEMDIP_PRESENZE WHERE TIPO_RECORD='1'"
                                   " GROUP BY 1 ORDER BY 1")),
              (QStringList{"42|31", "43|31"}));
}

// The demo company's month: every monthly total is the sum of its daily
// entries (worked hours under "OL"), to the minute.
TEST(PresenzeDemo, MonthlyTotalsAreTheSumsOfTheDays)
{
    // A database of its own, not the fixture, filled with the demo company. fillDemoData is given
    // 10 December 2024, and November 2024 is imported.
    test::TempDatabase tmp;
    tmp.applyExternalTables();
    TKVTGrid::CreaTabelle(tmp.db());
    demo::fillDemoData(tmp.db(), demo::DemoSize{}, QDate(2024, 12, 10));

    const auto tr = db::CreaTransazioneLettura(tmp.db());
    TZemDipDataList dipendenti;
    // Every employee in ZEMDIP is imported.
    TZemDipDataAccess(*tr).CaricaTutti(dipendenti);
    TPresenzeImportComponent import(*tr);
    import.SetParamsTurni({15, 7});
    import.SetGiustificativi({QStringLiteral("STR"), QStringLiteral("FEG"), QStringLiteral("FNG"), QStringLiteral("RIT"),
                              QStringLiteral("ASS")});
    import.SetPeriodo(TAnnoMese(2024, 11));
    import.SetDipendenti(dipendenti);
    int righeLog = 0;
    import.OnLog = [&](const TZemDipData &, const QString &, const QDate &) { ++righeLog; };
    import.Verifica();
    import.Esegui();
    EXPECT_TRUE(import.TurniRilevati());

    // Minutes by employee and code, from the daily and from the monthly records.
    std::map<std::pair<int, QString>, int> giorni, mesi;
    db::Statement st(*tr, QStringLiteral("SELECT * FROM ZEMDIP_PRESENZE"));
    st.execute();
    int giornalieri = 0;
    while (st.fetch()) {
        TZemDipPresenzeData r;
        r.CaricaDaCampi(st);
        // Converts hours to whole minutes and checks that the stored value is exactly what Ore
        // gives for that count, so any hours that are not a whole number of minutes fail here.
        auto minuti = [](double ore) {
            const int m = qRound(ore * 60);
            EXPECT_EQ(ore, TZemDipPresenzeData::Ore(m));
            return m;
        };
        // Monthly records add their total under their own code. Daily records add worked hours
        // under "OL" and each non-empty justification under its code.
        if (r.TipoRecord == TZemDipPresenzeData::TipoMensile) {
            mesi[{r.MatricolaDipe, r.CodGiustMensile}] += minuti(r.TotOreGiustMensile);
            continue;
        }
        ++giornalieri;
        giorni[{r.MatricolaDipe, QStringLiteral("OL")}] += minuti(r.OreLavorate);
        for (int i = 0; i < TZemDipPresenzeData::NumeroGiustificativi; ++i)
            if (!r.CodGiust[size_t(i)].isEmpty())
                giorni[{r.MatricolaDipe, r.CodGiust[size_t(i)]}] += minuti(r.OreGiust[size_t(i)]);
    }
    st.close();
    // Codes whose daily minutes sum to zero are dropped, so a monthly record is needed only where
    // the days have hours.
    std::erase_if(giorni, [](const auto &voce) { return voce.second == 0; });
    // November has 30 days, so each employee has 30 daily records.
    EXPECT_EQ(giornalieri, dipendenti.Count() * 30);
    EXPECT_EQ(giorni, mesi);
    // On average there are more than two codes per employee, so a nearly empty month cannot
    // satisfy the equality.
    EXPECT_GT(mesi.size(), size_t(dipendenti.Count()) * 2);
}
