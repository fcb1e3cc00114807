// The month's import of clock readings for 500 demo employees (a month of
// confirmed chains, two readings on most working days) through the import
// component, against a plain fbclient loop that issues the same selects,
// locks, deletes and inserts with prepared statements in one transaction and
// does the same calculation in plain integers (shifts fitted to the contract
// with rounding, overtime, lateness, absence, holidays), in the same run on
// the same database. Each run is rolled back, so every iteration imports the
// same month into an empty one. Both sides must write the same rows
// (BM_SameRows compares every column but the ID).
//
// Memory: the live heap (malloc) is sampled after 50 employees and after
// the last; "heap_growth_kB" is what the last 450 employees added.
#include "attendance/AnnoMese.h"
#include "attendance/OrariContratto.h"
#include "attendance/PresenzeImportComponent.h"
#include "attendance/ZemDipData.h"
#include "dbutil/Database.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "host/DemoData.h"
#include "platform/Win1252.h"
#include "scan/MelvornTimeConsolida.h"

#include "PlainFirebird.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <malloc.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

using namespace melvorn;
using namespace melvorn::attendance;

namespace {

// MELVORN_BENCH_EMPLOYEES overrides the count for a quick look.
const int kDipendenti =
    qEnvironmentVariableIsSet("MELVORN_BENCH_EMPLOYEES") ? qEnvironmentVariableIntValue("MELVORN_BENCH_EMPLOYEES") : 500;
// Number of employees after which both sides sample the heap. The "heap_growth_kB" counter is the
// heap at the end minus this sample, so the growth covers only the employees processed after it.
constexpr int kCampione = 50;
// The demo's payroll month is the one before its "today".
const QDate kOggi(2024, 12, 10);
const TAnnoMese kPeriodo(2024, 11);

// Live heap in bytes as glibc reports it: bytes in use in the malloc arenas plus bytes in blocks
// mapped separately. Both benchmarks call it at matching points so their growth figures can be
// compared.
std::size_t heapInUso()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A time range of the plain peer in minutes of the day; 0 is "not set".
struct Range
{
    // Minutes of the day. Zero is the "not set" marker, so a time exactly at midnight also counts
    // as unset.
    int inizio = 0, fine = 0;
    // A range is usable only when both ends are set and the end is strictly later. For example,
    // {480, 480} is not valid, and this is how calcola rejects zero-length lateness or overtime
    // spans.
    bool valido() const { return inizio != 0 && fine != 0 && fine > inizio; }
    // Both ends are inclusive, so a reading exactly on a boundary belongs to the range.
    bool contiene(int t) const { return inizio <= t && t <= fine; }
    // Absolute difference, so the result is never negative even if the ends are swapped. Summing
    // the ordinary turns in impiegato relies on this, without a valido check.
    int durata() const { return fine > inizio ? fine - inizio : inizio - fine; }
};
using Turni = std::array<std::optional<Range>, 2>;

// A plain copy of what the peer needs of an employee.
struct Impiegato
{
    // id is the ZEMDIP key used by the lock update. matricola and ditta, together with the payroll
    // period, form the key of the delete and the existence check.
    std::int32_t id = 0, matricola = 0;
    std::string nomeUtente, ditta, inail, qualifica, codiceFiscale;
    // The ordinary turns, their extensions and the extensions for holiday-schedule days. An empty
    // slot means the turn does not exist.
    Turni std, ecc, feEcc;
    // Sum of the two ordinary turns. It serves as the theoretical minutes of a weekday, as the
    // base of the absence deficit, and as the holiday minutes booked as FEG or FNG.
    int minutiStd = 0;
};

std::string latin(const QString &s) { return s.toStdString(); }

// Minutes of an "hh:nn" text, 0 when empty.
int minutiDi(const QString &testo)
{
    const QString t = testo.trimmed();
    // Reads the first two characters as hours and characters 4 and 5 as minutes. For example,
    // "08:30" gives 8*60+30 = 510.
    return t.isEmpty() ? 0 : t.left(2).toInt() * 60 + t.mid(3, 2).toInt();
}

// A turn exists when one of its ends is set; an extended turn takes a
// missing end from the ordinary one.
std::optional<Range> turno(const QString &inizio, const QString &fine, const std::optional<Range> &base = {})
{
    // With both ends blank there is no turn, even when a base turn exists.
    if (inizio.trimmed().isEmpty() && fine.trimmed().isEmpty())
        return std::nullopt;
    Range r{minutiDi(inizio), minutiDi(fine)};
    // For example, with an ordinary turn of 08:00–12:00 and an extension reading "07:00" to "",
    // the extension becomes 420–720, i.e. 07:00–12:00.
    if (base && inizio.trimmed().isEmpty())
        r.inizio = base->inizio;
    if (base && fine.trimmed().isEmpty())
        r.fine = base->fine;
    return r;
}

// Copies an employee's data and contract times into plain integers and strings once, in the
// fixture, so the plain loop does no QString work per reading.
Impiegato impiegato(const TZemDipData &d)
{
    const TestiContratto &o = d.Orari;
    Impiegato i{d.Id, d.Matricola, latin(d.NomeUtente), latin(d.CodiceDitta), latin(d.InailDip.left(1)),
                latin(d.Qualifica.left(1)), latin(d.CodiceFiscale)};
    i.std = {turno(o.IniStd1, o.FinStd1), turno(o.IniStd2, o.FinStd2)};
    // Each extension borrows its missing end from the ordinary turn with the same index. Holiday
    // extensions have no base, so a missing end there stays 0.
    i.ecc = {turno(o.IniEcc1, o.FinEcc1, i.std[0]), turno(o.IniEcc2, o.FinEcc2, i.std[1])};
    i.feEcc = {turno(o.IniFeEcc1, o.FinFeEcc1), turno(o.IniFeEcc2, o.FinFeEcc2)};
    for (const auto &t : i.std)
        i.minutiStd += t ? t->durata() : 0;
    return i;
}

// Declared early because BM_ImportLayer uses it before the column table it is built from.
std::string selectRighe();

// Shared state of all three benchmarks. It holds the demo database in a temporary directory, one
// attachment per side, the employees in both forms, and the rows each side wrote in its last run.
struct Fixture
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.fdb"));
    std::optional<db::Database> layerDb;
    Firebird::IAttachment *plainAtt = nullptr;
    TZemDipDataList dipendenti;
    std::vector<Impiegato> impiegati;
    int letture = 0;
    // What each side wrote at its last run, for BM_SameRows.
    std::vector<std::string> righeLayer, righePlain;

    // Builds the demo database with one month of readings and attaches the layer side. It loads
    // every employee and counts the month's opening readings for the "readings" counter. Only then
    // does it open the plain attachment on the same file.
    Fixture()
    {
        demo::DemoSize size;
        size.employees = kDipendenti;
        size.readingMonths = 1;
        demo::createMainDatabase(path, size, kOggi);
        layerDb.emplace();
        layerDb->attach(path, QStringLiteral("SYSDBA"), QStringLiteral("quartzfen"));
        db::Transaction tr(*layerDb);
        TZemDipDataAccess(tr).CaricaTutti(dipendenti);
        for (const TZemDipData &d : dipendenti)
            impiegati.push_back(impiegato(d));
        // Counts only the opening element of each chain, so each entry/exit pair counts as one
        // reading.
        db::Statement st(tr, QStringLiteral("SELECT COUNT(*) FROM MELVORNLOG WHERE TIPO_CATENA='APERTURA'"
                                            " AND CLASS_IN_CATENA='DATO1' AND DATAORA>='2024-11-01'"
                                            " AND DATAORA<'2024-12-01'"));
        st.execute();
        st.fetch();
        letture = st.field(0).asInt();
        tr.commit();
        plainAtt = bench::attachPlain(path);
    }
    // Only the plain attachment needs an explicit detach. The layer database is released with the
    // optional that holds it.
    ~Fixture()
    {
        Firebird::ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
        plainAtt->detach(&st);
        st.dispose();
    }

    // A rolled-back run leaves its rows and its self-updates as garbage; a
    // full read in a new transaction collects it.
    void collectGarbage()
    {
        // Runs between paused timers. This way the next iteration does not pay for the cleanup of
        // the previous rollback inside its measured time.
        db::Transaction tr(*layerDb);
        for (const char *sql : {"SELECT COUNT(*) FROM ZEMDIP_PRESENZE", "SELECT COUNT(*) FROM ZEMDIP"}) {
            db::Statement st(tr, QString::fromLatin1(sql));
            st.execute();
            st.fetch();
        }
        tr.commit();
    }
};

// A function-local static, built on first use and shared by every benchmark. The expensive demo
// database is created only once per process.
Fixture &fixture()
{
    static Fixture f;
    return f;
}

// Reports the values of the last iteration only. Every run imports the same month into an empty
// state, so the counts are the same across iterations.
void contatori(benchmark::State &state, const Fixture &f, std::int64_t giornalieri, std::int64_t mensili,
               std::size_t heapCampione, std::size_t heapFine)
{
    state.counters["employees"] = double(f.dipendenti.Count());
    state.counters["readings"] = f.letture;
    state.counters["daily_records"] = double(giornalieri);
    state.counters["monthly_records"] = double(mensili);
    // Growth between the sample after kCampione employees and the end of the import, in kB. It can
    // be negative if memory was freed in between.
    state.counters["heap_growth_kB"] = (double(heapFine) - double(heapCampione)) / 1024.0;
}

// Samples the heap when the first kCampione employees are done.
class Campionatore final : public scan::IProgresso
{
public:
    // Resets the step count at each new progress run. This lets a reused sampler start counting
    // again from zero.
    void Imposta(int, int, int) override { m_passi = 0; }
    void Avanza() override
    {
        // Compares before incrementing, so the sample is taken on the call after kCampione times
        // the month's days. For a 30-day month and 50 employees, that is the 1501st call.
        if (m_passi++ == kCampione * kPeriodo.GiorniDelMese())
            heap = heapInUso();
    }
    std::size_t heap = 0;

private:
    int m_passi = 0;
};

// Times the import component on the layer side. Each iteration uses a fresh transaction that is
// rolled back, so every run starts from the same empty month.
void BM_ImportLayer(benchmark::State &state)
{
    Fixture &f = fixture();
    std::int64_t giornalieri = 0, mensili = 0;
    std::size_t heapCampione = 0, heapFine = 0;
    for (auto _ : state) {
        // The transaction is created here and started explicitly. The import component receives it
        // already running.
        const auto tr = db::CreaTransazioneLettura(*f.layerDb);
        tr->start();
        Campionatore campionatore;
        {
            // Scoped so that heapFine is sampled while the component still holds its memory. The
            // component is destroyed before the untimed counting starts.
            TPresenzeImportComponent import(*tr);
            import.SetParamsTurni({15, 7});
            import.SetGiustificativi({QStringLiteral("STR"), QStringLiteral("FEG"), QStringLiteral("FNG"),
                                      QStringLiteral("RIT"), QStringLiteral("ASS")});
            import.SetPeriodo(kPeriodo);
            import.SetDipendenti(f.dipendenti);
            import.SetProgressBar(&campionatore);
            import.OnLog = [](const TZemDipData &, const QString &, const QDate &) {};
            import.Verifica();
            import.Esegui();
            // Taken inside the block for the same reason as the plain side's final sample, which
            // comes before its statements go out of scope.
            heapFine = heapInUso();
        }
        heapCampione = campionatore.heap;
        // Counting and collecting the rows is excluded from the time. Both must still run before
        // the rollback, because afterwards the rows are gone.
        state.PauseTiming();
        // TIPO_RECORD '1' marks daily rows and '2' marks monthly totals, the same values the plain
        // side writes.
        db::Statement conta(*tr, QStringLiteral("SELECT SUM(IIF(TIPO_RECORD='1', 1, 0)), SUM(IIF(TIPO_RECORD='2', 1, 0))"
                                                " FROM ZEMDIP_PRESENZE"));
        conta.execute();
        conta.fetch();
        giornalieri = conta.field(0).asInt64();
        mensili = conta.field(1).asInt64();
        conta.close();
        f.righeLayer.clear();
        db::Statement righe(*tr, QString::fromStdString(selectRighe()));
        righe.execute();
        while (righe.fetch())
            f.righeLayer.push_back(righe.field(0).asString().toStdString());
        righe.close();
        // Undoes the whole import. This is why every iteration finds the month empty and writes
        // the same rows.
        tr->rollback();
        f.collectGarbage();
        state.ResumeTiming();
    }
    contatori(state, f, giornalieri, mensili, heapCampione, heapFine);
    // Items are employees, so the reported rate is employees per second.
    state.SetItemsProcessed(state.iterations() * f.dipendenti.Count());
}

// ---------------------------------------------------------------- plain peer

using bench::Plain;

// Column order of the insert built below. The Colonna values are parameter positions in this list
// and must stay aligned with it. ID is skipped in the comparison because each run takes new values
// from the generator, and a rollback does not undo those.
const char *const kColonne[] = {
    "ID", "CODICE_DITTA", "INAIL_DIPE", "QUALIFICA_DIPE", "QUALIFICA2_DIPE", "MATRICOLA_DIPE", "CODICE_FISCALE_DIP",
    "TIPO_RECORD", "PERIODO_PAGHE_ANNO", "PERIODO_PAGHE_MESE", "DATA_GIORNO", "ORARIO_ENTRATA_1", "ORARIO_USCITA_1",
    "ORARIO_ENTRATA_2", "ORARIO_USCITA_2", "ORARIO_ENTRATA_3", "ORARIO_USCITA_3", "ORARIO_ENTRATA_4",
    "ORARIO_USCITA_4", "ORE_TEORICHE", "ORE_LAVORATE", "COD_GIUST_1", "ORE_GIUST_1", "COD_GIUST_2", "ORE_GIUST_2",
    "COD_GIUST_3", "ORE_GIUST_3", "COD_GIUST_4", "ORE_GIUST_4", "COD_GIUST_5", "ORE_GIUST_5", "COD_GIUST_6",
    "ORE_GIUST_6", "CARICA_CALEND_GIU_1", "CARICA_CALEND_GIU_2", "CARICA_CALEND_GIU_3", "CARICA_CALEND_GIU_4",
    "CARICA_CALEND_GIU_5", "CARICA_CALEND_GIU_6", "TIPO_GIORNO", "CAMPO_SPECIALE", "FLAG_IMPORT", "ORE_CONTRATTO",
    "PERC_PART_TIME", "CODICE_CANTIERE", "COD_FISCALE_FIGLIO", "PROGRESSIVO", "COD_GIUST_MENSILE",
    "TOT_ORE_GIUST_MENSILE", "DESCR_GIUSTIFICATIVO", "DATA_FINE_GIUST", "PREFISSO_VOCE", "CODICE_VOCE",
    "SUFFISSO_VOCE", "OG_VOCE", "CU_VOCE", "IMPORTO_VOCE",
};
// Positions in kColonne. cOrari spans four entry/exit pairs (8 columns). cGiust spans six
// code/hours pairs plus six calendar flags (18 columns), which places cTipoGiorno at 39.
// cProgressivo at 46 must match PROGRESSIVO's position.
enum Colonna : unsigned {
    cId, cDitta, cInail, cQualifica, cQualifica2, cMatricola, cCodiceFiscale, cTipo, cAnno, cMese, cData,
    cOrari, cTeoriche = cOrari + 8, cLavorate, cGiust, cTipoGiorno = cGiust + 18, cProgressivo = 46, cCodMensile,
    cTotMensile, cDescrizione
};

// One text per row for both sides: every column but the ID.
std::string selectRighe()
{
    // Every column from CODICE_DITTA onward is cast to text, with NULL shown as '-' and '|'
    // between values. This gives both sides one comparable string per row.
    std::string sql = "SELECT ";
    for (size_t i = 1; i < std::size(kColonne); ++i)
        sql += std::string(i > 1 ? " || '|' || " : "") + "COALESCE(CAST(" + kColonne[i] + " AS VARCHAR(40)), '-')";
    // A fixed order, so the two lists can be compared position by position.
    return sql + " FROM ZEMDIP_PRESENZE ORDER BY MATRICOLA_DIPE, TIPO_RECORD, DATA_GIORNO, PROGRESSIVO";
}

// "hh:nn" of a time of day in minutes (0 to 1439).
std::string hhnn(int minuti)
{
    // Builds each digit arithmetically. For example, 545 minutes gives 545/600 = 0, 545/60%10 = 9,
    // 545%60/10 = 0 and 545%10 = 5, i.e. "09:05".
    const char t[] = {char('0' + minuti / 600), char('0' + minuti / 60 % 10), ':', char('0' + minuti % 60 / 10),
                      char('0' + minuti % 10)};
    return std::string(t, sizeof t);
}

// The plain calculation of one reading against a day's turns: the shift
// with its ends rounded by step and tolerance inside the turn's ranges
// (extension before, ordinary turn, extension after), and its lateness and
// overtime in minutes.
class Calcolo
{
public:
    // Rounding step and tolerance in minutes. They are the same pair, {15, 7}, that BM_ImportLayer
    // passes to SetParamsTurni, so both sides round alike.
    static constexpr int kStep = 15, kTolleranza = 7;

    // std empty: holiday schedule, every minute is overtime.
    bool calcola(const Turni &std, const Turni &ecc, int entrata, int uscita)
    {
        // All results are reset first, because a false return leaves them as they are and the
        // caller skips that reading.
        turno = {};
        ritardo = straordinario = 0;
        std::optional<int> inizio;
        size_t scelto = 0;
        // Tries turn 0 and then turn 1, stopping at the first turn whose ranges take the entry
        // time. scelto keeps that turn for the lateness and overtime split.
        for (size_t t = 0; t < 2 && !inizio; ++t) {
            ranges(std[t], ecc[t]);
            inizio = cercaInizio(entrata);
            scelto = t;
        }
        if (!inizio)
            return false;
        // cercaFine uses the ranges of the chosen turn, the last ones set by ranges. Those are
        // never empty here, because cercaInizio only returns a value when at least one range
        // exists.
        turno = {*inizio, cercaFine(uscita)};
        if (!turno.valido())
            return false;
        const std::optional<Range> &s = std[scelto];
        const bool e = ecc[scelto].has_value();
        // No ordinary turn, as with the holiday schedule: the whole rounded shift is overtime and
        // ordinarie() returns 0.
        if (!s) {
            straordinario = turno.durata();
            return true;
        }
        // Example with ordinary 08:00–12:00: an entry at 08:20 (500) rounds to 495, so the span
        // 480–495 makes ritardo 15. An entry rounded to 480 or earlier gives no lateness. Time
        // before 480 then counts as overtime only if the turn has an extension.
        const int fineRitardo = std::min(turno.inizio, s->fine);
        const int fineAnticipo = std::min(s->inizio, turno.fine);
        if (Range{s->inizio, fineRitardo}.valido())
            ritardo = fineRitardo - s->inizio;
        else if (e && Range{turno.inizio, fineAnticipo}.valido())
            straordinario = fineAnticipo - turno.inizio;
        // Time past the end of the ordinary turn counts as overtime only with an extension.
        // Example: with extension 07:00–13:00, an exit at 12:20 (740) rounds to 735, so
        // straordinario gets 735−720 = 15.
        const int inizioProtratto = std::max(s->fine, turno.inizio);
        if (e && Range{inizioProtratto, turno.fine}.valido())
            straordinario += turno.fine - inizioProtratto;
        return true;
    }
    // Minutes of the rounded shift that are not overtime, never below zero. In the example above:
    // 480–735 is 255 minutes, minus 15, which gives 240.
    int ordinarie() const { return std::max(0, turno.durata() - straordinario); }

    Range turno;
    int ritardo = 0, straordinario = 0;

private:
    // Builds up to three consecutive ranges: the part of the extension before the ordinary start,
    // the ordinary turn, and the part after its end. Example: ordinary 480–720 with extension
    // 420–780 gives 420–480, 480–720 and 720–780. A side of the extension that does not reach past
    // the ordinary turn is left out.
    void ranges(const std::optional<Range> &s, const std::optional<Range> &e)
    {
        m_n = 0;
        if (!e) {
            if (s)
                m_ranges[m_n++] = *s;
            return;
        }
        if (!s) {
            m_ranges[m_n++] = *e;
            return;
        }
        if (Range{e->inizio, s->inizio}.valido())
            m_ranges[m_n++] = {e->inizio, s->inizio};
        m_ranges[m_n++] = *s;
        if (Range{s->fine, e->fine}.valido())
            m_ranges[m_n++] = {s->fine, e->fine};
    }
    // An entry before the first range is moved up to that range's start; for example, 06:50
    // becomes 07:00 above. An entry after the last range gives no value, so calcola tries the next
    // turn.
    std::optional<int> cercaInizio(int t) const
    {
        if (m_n == 0)
            return std::nullopt;
        if (t < m_ranges[0].inizio)
            return m_ranges[0].inizio;
        for (int i = 0; i < m_n; ++i)
            if (m_ranges[i].contiene(t))
                return arrotonda(m_ranges[i], t, +1);
        return std::nullopt;
    }
    // An exit after the last range is cut to its end. The search runs from the last range
    // backwards, so a boundary time goes to the later range. A time inside no range is kept as it
    // is.
    int cercaFine(int t) const
    {
        if (t > m_ranges[m_n - 1].fine)
            return m_ranges[m_n - 1].fine;
        for (int i = m_n - 1; i >= 0; --i)
            if (m_ranges[i].contiene(t))
                return arrotonda(m_ranges[i], t, -1);
        return t;
    }
    // Slots of kStep minutes from the range's start (verso +1) or back from
    // its end (verso -1).
    static int arrotonda(const Range &r, int t, int verso)
    {
        // Inclusive test that works in either direction, because the slot boundaries move down
        // when verso is -1.
        const auto tra = [t](int a, int b) { return std::min(a, b) <= t && t <= std::max(a, b); };
        // Walks slot boundaries every kStep minutes while they stay inside the range. A time
        // within kTolleranza past a boundary snaps back to it. Otherwise, a time before the next
        // boundary goes to that boundary, which must lie within the day. Example (+1, range from
        // 480): 485 gives 480, and 500 gives 495.
        for (int bordo = verso > 0 ? r.inizio : r.fine; r.contiene(bordo); bordo += verso * kStep) {
            if (tra(bordo, bordo + verso * kTolleranza))
                return bordo;
            const int altro = bordo + verso * kStep;
            if (tra(bordo, altro) && altro >= 0 && altro < 24 * 60)
                return altro;
        }
        return t;
    }

    std::array<Range, 3> m_ranges{};
    int m_n = 0;
};

// Minutes by code in the order the codes come in; zero adds nothing.
struct Totali
{
    // A vector keeps the order in which codes first appear. That order decides the giustificativo
    // slots of a daily row and the PROGRESSIVO of the monthly rows.
    std::vector<std::pair<std::string, int>> voci;
    void somma(const std::string &codice, int minuti)
    {
        // Zero minutes never create an entry. This is why a day with no overtime, lateness or
        // deficit writes no code at all.
        if (minuti == 0)
            return;
        for (auto &v : voci)
            if (v.first == codice) {
                v.second += minuti;
                return;
            }
        voci.emplace_back(codice, minuti);
    }
};

// Times the same import done by hand over the plain Firebird interface. Its prepared statements
// and integer calculation must produce exactly the rows of the layer side.
void BM_ImportPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
    Firebird::IUtil *util = Firebird::fb_get_master_interface()->getUtilInterface();
    // Snapshot (concurrency) isolation. With nowait, a lock conflict fails at once instead of
    // waiting.
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    const char *const codici[] = {"STR", "FEG", "FNG", "RIT", "ASS"};
    const unsigned anno = kPeriodo.Anno(), mese = kPeriodo.Mese();
    std::int64_t giornalieri = 0, mensili = 0;
    std::size_t heapCampione = 0, heapFine = 0;
    for (auto _ : state) {
        // One transaction for the whole import. The counters are reset here so they reflect only
        // this iteration.
        Firebird::ITransaction *tra = f.plainAtt->startTransaction(&st, sizeof tpb, tpb);
        giornalieri = mensili = 0;
        {
            Plain giust(st, f.plainAtt, tra, "SELECT * FROM ZEMDIP_GIUST WHERE CODICE=?");
            const int cDescr = giust.column("DESCRIZIONE");
            // The exact key of an employee's month: company, registration number, payroll year and
            // month. It is shared by the existence check and the delete.
            const char *const condizione = "WHERE\n  CODICE_DITTA=?\n  AND\n  MATRICOLA_DIPE=?\n  AND\n"
                                           "  PERIODO_PAGHE_ANNO=?\n  AND\n  PERIODO_PAGHE_MESE=?";
            Plain esiste(st, f.plainAtt, tra, (std::string("SELECT\n  *\nFROM\n  ZEMDIP_PRESENZE\n") + condizione).c_str());
            Plain cancella(st, f.plainAtt, tra, (std::string("DELETE FROM ZEMDIP_PRESENZE\n") + condizione).c_str());
            // A no-op update that takes a row lock on each employee for the rest of the
            // transaction.
            Plain blocca(st, f.plainAtt, tra, "UPDATE ZEMDIP SET\nID=ID\nWHERE\nID=?");
            Plain letture(st, f.plainAtt, tra,
                          "SELECT\n  *\nFROM\n  MELVORNLOG\nWHERE\n  DATOINPUT=?\n  AND\n  STATUS=?\n  AND\n"
                          "  CLASS_IN_CATENA=?\n  AND\n  ID_CATENA IS NOT NULL\n  AND\n  TIPO_CATENA=?\n  AND\n"
                          "  DATAORA>=CAST(? AS DATE)\n  AND\n  DATAORA<CAST(? AS DATE)\nORDER BY\n  DATAORA");
            const int lDataOra = letture.column("DATAORA"), lColl = letture.column("ID_CATENA_COLL");
            // Fetches the linked chain, whose first element by ID gives the exit time of the
            // reading.
            Plain catena(st, f.plainAtt, tra, "SELECT\n  *\nFROM\n  MELVORNLOG\nWHERE\n  ID_CATENA=?\nORDER BY\n  ID+0");
            const int kDataOra = catena.column("DATAORA");
            Plain gen(st, f.plainAtt, tra, "SELECT GEN_ID(ID_ZEMDIP_PRESENZE_COUNTER, 1) FROM RDB$DATABASE");
            std::string insert = "INSERT INTO ZEMDIP_PRESENZE(";
            std::string valori = "VALUES(";
            for (const char *c : kColonne) {
                // Recognises the last column by pointer identity with the array's last element,
                // which closes both lists.
                insert += std::string(c) + (c == kColonne[std::size(kColonne) - 1] ? ")\n" : ",");
                valori += c == kColonne[std::size(kColonne) - 1] ? "?)" : "?,";
            }
            Plain inserisci(st, f.plainAtt, tra, (insert + valori).c_str());

            // Starts every row from all-NULL, so a column left unset is stored as NULL and reads
            // back as '-'. It then fills the generator ID and the employee and period key fields.
            auto inserimento = [&](const Impiegato &d, const char *tipo) {
                for (unsigned i = 0; i < std::size(kColonne); ++i)
                    inserisci.setNull(i);
                gen.open(tra);
                gen.fetch();
                // Takes the next generator value as a 32-bit ID. Generators ignore the rollback,
                // so IDs differ between runs, which is why the comparison leaves ID out.
                inserisci.set(cId, std::int32_t(gen.get<std::int64_t>(0)));
                gen.close();
                inserisci.setText(cDitta, d.ditta);
                inserisci.setText(cInail, d.inail);
                inserisci.setText(cQualifica, d.qualifica);
                inserisci.set(cMatricola, d.matricola);
                inserisci.setText(cCodiceFiscale, d.codiceFiscale);
                inserisci.setText(cTipo, tipo);
                inserisci.set(cAnno, std::int16_t(anno));
                inserisci.set(cMese, std::int16_t(mese));
            };

            // Check of the codes, data of the month, locks.
            for (const char *c : codici) {
                giust.setText(0, c);
                giust.open(tra);
                // Each of the five codes must exist in ZEMDIP_GIUST. Otherwise the benchmark is
                // marked as failed and the loop goes on.
                if (!giust.fetch())
                    state.SkipWithError("code missing");
                giust.close();
            }
            auto chiave = [&](Plain &p, const Impiegato &d) {
                p.setText(0, d.ditta);
                p.set(1, d.matricola);
                p.set(2, std::int16_t(anno));
                p.set(3, std::int16_t(mese));
            };
            // All existence checks and locks are done before any employee is written, matching the
            // "check, data of the month, locks" step above.
            for (const Impiegato &d : f.impiegati) {
                chiave(esiste, d);
                esiste.open(tra);
                // The result is not used. Only the query's cost is part of the comparison.
                esiste.fetch();
                esiste.close();
                blocca.set(0, d.id);
                blocca.execute(tra);
            }

            std::map<std::string, std::string> descrizioni;
            // An empty ordinary schedule. It makes calcola book every minute of a holiday-schedule
            // shift as overtime.
            const Turni nessuno{};
            Calcolo calcolo;
            const int giorni = kPeriodo.GiorniDelMese();
            for (size_t k = 0; k < f.impiegati.size(); ++k) {
                if (k == kCampione)
                    heapCampione = heapInUso();
                const Impiegato &d = f.impiegati[k];
                Totali mensile;
                chiave(cancella, d);
                // Deletes any rows already present for the employee's month before writing the new
                // ones.
                cancella.execute(tra);
                for (int g = 1; g <= giorni; ++g) {
                    const QDate data = kPeriodo.Data(g);
                    // Up to four complete readings of the day, by start.
                    letture.setText(0, d.nomeUtente);
                    letture.setText(1, "CONFERMATO");
                    letture.setText(2, "DATO1");
                    letture.setText(3, "APERTURA");
                    // The day and the next one bound DATAORA, so only readings that open on this
                    // day are selected.
                    letture.set(4, util->encodeDate(unsigned(data.year()), unsigned(data.month()), unsigned(data.day())));
                    const QDate dopo = data.addDays(1);
                    letture.set(5, util->encodeDate(unsigned(dopo.year()), unsigned(dopo.month()), unsigned(dopo.day())));
                    letture.open(tra);
                    std::array<Range, 4> rilevate{};
                    int n = 0;
                    while (n < 4 && letture.fetch()) {
                        // ISC_TIME counts ten-thousandths of a second, so dividing by 600000 gives
                        // minutes of the day. The end stays 0 until the linked chain supplies it.
                        Range r{int(letture.get<ISC_TIMESTAMP>(lDataOra).timestamp_time / 600000), 0};
                        // A zero linked chain skips the lookup. The reading then stays incomplete
                        // and is dropped by valido.
                        if (const std::int32_t coll = letture.get<std::int32_t>(lColl)) {
                            catena.set(0, coll);
                            catena.open(tra);
                            if (catena.fetch())
                                r.fine = int(catena.get<ISC_TIMESTAMP>(kDataOra).timestamp_time / 600000);
                            catena.close();
                        }
                        // Readings without an exit, or whose exit is not after the entry, are
                        // dropped. Only valid ones count toward the limit of four.
                        if (r.valido())
                            rilevate[size_t(n++)] = r;
                    }
                    letture.close();
                    std::stable_sort(rilevate.begin(), rilevate.begin() + n,
                                     [](const Range &a, const Range &b) { return a.inizio < b.inizio; });

                    // Saturdays, Sundays and holidays go by the holiday schedule.
                    const int settimana = data.dayOfWeek();
                    const bool festivo = Festivo(data);
                    // Saturdays and Sundays use the holiday extensions even when they are not
                    // holidays. Only real holidays book FEG or FNG.
                    const bool orarioFestivo = festivo || settimana >= 6;
                    std::array<Range, 4> turni{};
                    int nt = 0, ordinarie = 0, straordinari = 0, ritardo = 0;
                    for (int i = 0; i < n; ++i) {
                        const bool ok = orarioFestivo
                            ? calcolo.calcola(nessuno, d.feEcc, rilevate[size_t(i)].inizio, rilevate[size_t(i)].fine)
                            : calcolo.calcola(d.std, d.ecc, rilevate[size_t(i)].inizio, rilevate[size_t(i)].fine);
                        if (!ok)
                            continue;
                        // Stores the rounded shift, not the raw reading. These rounded times are
                        // what the ORARIO columns receive.
                        turni[size_t(nt++)] = calcolo.turno;
                        ordinarie += calcolo.ordinarie();
                        straordinari += calcolo.straordinario;
                        ritardo += calcolo.ritardo;
                    }
                    // The comparison includes touching ends, so a shift ending at 12:00 and
                    // another starting at 12:00 also cancel the day.
                    for (int i = 0; i < nt; ++i)
                        for (int j = i + 1; j < nt; ++j)
                            if (turni[size_t(i)].inizio <= turni[size_t(j)].fine && turni[size_t(j)].inizio <= turni[size_t(i)].fine)
                                nt = 0; // overlapping shifts: none of the day's counts
                    // Clears the totals as well, so a cancelled day writes no times, no worked
                    // hours and no overtime or lateness.
                    if (nt == 0)
                        ordinarie = straordinari = ritardo = 0;

                    inserimento(d, "1");
                    inserisci.set(cData, util->encodeDate(unsigned(data.year()), unsigned(data.month()), unsigned(data.day())));
                    // Only the day of the week sets TIPO_GIORNO. A weekday holiday still gets
                    // "GL".
                    inserisci.setText(cTipoGiorno, settimana == 6 ? "SA" : settimana == 7 ? "DO" : "GL");
                    Totali giorno;
                    giorno.somma("STR", straordinari);
                    giorno.somma("RIT", ritardo);
                    int lavorate = 0;
                    for (int i = 0; i < nt; ++i) {
                        // Pair i fills ORARIO_ENTRATA_(i+1) and ORARIO_USCITA_(i+1). There are at
                        // most four pairs, the same as the array size.
                        inserisci.setText(cOrari + 2 * unsigned(i), hhnn(turni[size_t(i)].inizio));
                        inserisci.setText(cOrari + 2 * unsigned(i) + 1, hhnn(turni[size_t(i)].fine));
                        lavorate += turni[size_t(i)].durata();
                    }
                    // Hours are stored as fractions. For example, 255 minutes is 4.25. A day with
                    // no work leaves the column NULL.
                    if (lavorate)
                        inserisci.set(cLavorate, lavorate / 60.0);
                    if (festivo) {
                        // A holiday books the contract minutes as FNG on a Sunday and as FEG on
                        // any other day. Lateness, overtime and absence do not apply to it.
                        giorno.somma(settimana == 7 ? "FNG" : "FEG", d.minutiStd);
                    } else if (settimana < 6) {
                        if (d.minutiStd)
                            inserisci.set(cTeoriche, d.minutiStd / 60.0);
                        // Example: 480 contract minutes, 240 ordinary and 15 late give an ASS of
                        // 225 minutes, i.e. 3.75 hours. Zero adds nothing, and a surplus is
                        // ignored.
                        if (const int deficit = d.minutiStd - (ordinarie + ritardo); deficit >= 0)
                            giorno.somma("ASS", deficit);
                    }
                    // At most six codes fit in a daily row.
                    for (size_t i = 0; i < giorno.voci.size() && i < 6; ++i) {
                        inserisci.setText(cGiust + 2 * unsigned(i), giorno.voci[i].first);
                        inserisci.set(cGiust + 2 * unsigned(i) + 1, giorno.voci[i].second / 60.0);
                    }
                    inserisci.execute(tra);
                    ++giornalieri;
                    // OL comes first in every month, ahead of the codes, so its PROGRESSIVO is 1
                    // whenever the employee worked at all.
                    mensile.somma("OL", lavorate);
                    for (const auto &[codice, minuti] : giorno.voci)
                        mensile.somma(codice, minuti);
                }
                for (size_t i = 0; i < mensile.voci.size(); ++i) {
                    const std::string &codice = mensile.voci[i].first;
                    // Descriptions are looked up once per code and cached for all employees. OL
                    // gets a fixed text and needs no lookup.
                    auto descrizione = descrizioni.find(codice);
                    if (descrizione == descrizioni.end()) {
                        std::string testo = "ORE LAVORATE";
                        if (codice != "OL") {
                            giust.setText(0, codice);
                            giust.open(tra);
                            // The description is cut to 30 characters. A code missing from
                            // ZEMDIP_GIUST gets an empty text.
                            testo = giust.fetch() ? giust.text(cDescr).substr(0, 30) : std::string();
                            giust.close();
                        }
                        descrizione = descrizioni.emplace(codice, testo).first;
                    }
                    inserimento(d, "2");
                    // PROGRESSIVO numbers the monthly rows from 1, in the order codes first
                    // appeared in the month.
                    inserisci.set(cProgressivo, std::int32_t(i + 1));
                    inserisci.setText(cCodMensile, codice);
                    inserisci.set(cTotMensile, mensile.voci[i].second / 60.0);
                    inserisci.setText(cDescrizione, descrizione->second);
                    inserisci.execute(tra);
                    ++mensili;
                }
            }
            // Taken while the prepared statements are still open, matching the layer side's sample
            // taken while the component was alive.
            heapFine = heapInUso();
        }
        state.PauseTiming();
        {
            f.righePlain.clear();
            // Reads the rows inside the same transaction before the rollback discards them.
            Plain righe(st, f.plainAtt, tra, selectRighe().c_str());
            righe.open(tra);
            while (righe.fetch()) {
                const std::string testo = righe.text(0);
                // The plain interface returns raw Windows-1252 bytes. Decoding them gives the same
                // UTF-8 text the layer side obtains through QString.
                f.righePlain.push_back(win1252::decode(testo.data(), qsizetype(testo.size())).toStdString());
            }
        }
        tra->rollback(&st);
        f.collectGarbage();
        state.ResumeTiming();
    }
    st.dispose();
    contatori(state, f, giornalieri, mensili, heapCampione, heapFine);
    state.SetItemsProcessed(state.iterations() * std::int64_t(f.impiegati.size()));
}

// Both sides must have written the same rows.
void BM_SameRows(benchmark::State &state)
{
    Fixture &f = fixture();
    for (auto _ : state) {
        // An empty layer list also fails. The check cannot pass just because the import benchmarks
        // did not run before it.
        if (f.righeLayer.empty() || f.righeLayer != f.righePlain) {
            // Prints only the first differing row. A missing row on either side shows as "(none)".
            for (size_t i = 0; i < std::max(f.righeLayer.size(), f.righePlain.size()); ++i) {
                const std::string a = i < f.righeLayer.size() ? f.righeLayer[i] : "(none)";
                const std::string b = i < f.righePlain.size() ? f.righePlain[i] : "(none)";
                if (a != b) {
                    std::fprintf(stderr, "row %zu\n  layer: %s\n  plain: %s\n", i, a.c_str(), b.c_str());
                    break;
                }
            }
            state.SkipWithError("the two sides wrote different rows");
        }
    }
    state.counters["rows"] = double(f.righeLayer.size());
}

} // namespace

// Registration order is run order: the plain and layer imports fill the fixture's row lists before
// BM_SameRows compares them.
BENCHMARK(BM_ImportPlain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportLayer)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SameRows)->Iterations(1);

int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }
