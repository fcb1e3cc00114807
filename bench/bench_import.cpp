// The month's import of clock readings for 500 demo employees (a month of
// confirmed chains, two readings on most working days) through the import
// component, against a plain fbclient loop that issues the same selects,
// locks, deletes and inserts with prepared statements in one transaction,
// in the same run on the same database. Each run is rolled back, so every
// iteration imports the same month into an empty one.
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
#include "scan/MelvornTimeConsolida.h"

#include "PlainFirebird.h"

#include <QTemporaryDir>

#include <benchmark/benchmark.h>
#include <firebird/Interface.h>
#include <malloc.h>

#include <array>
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
constexpr int kCampione = 50;
// The demo's payroll month is the one before its "today".
const QDate kOggi(2024, 12, 10);
const TAnnoMese kPeriodo(2024, 11);

std::size_t heapInUso()
{
    const struct mallinfo2 m = mallinfo2();
    return m.uordblks + m.hblkhd;
}

// A plain copy of what the peer needs of an employee.
struct Impiegato
{
    std::int32_t id = 0, matricola = 0;
    std::string nomeUtente, ditta, inail, qualifica, codiceFiscale;
    int minutiStd = 0;
};

std::string latin(const QString &s) { return s.toStdString(); }

struct Fixture
{
    QTemporaryDir dir;
    QString path = dir.filePath(QStringLiteral("bench.fdb"));
    std::optional<db::Database> layerDb;
    Firebird::IAttachment *plainAtt = nullptr;
    TZemDipDataList dipendenti;
    std::vector<Impiegato> impiegati;
    int letture = 0;

    Fixture()
    {
        demo::DemoSize size;
        size.employees = kDipendenti;
        demo::createMainDatabase(path, size, kOggi);
        layerDb.emplace();
        layerDb->attach(path, QStringLiteral("SYSDBA"), QStringLiteral("quartzfen"));
        db::Transaction tr(*layerDb);
        TZemDipDataAccess(tr).CaricaTutti(dipendenti);
        for (const TZemDipData &d : dipendenti) {
            const TOrarioGiorno *std = d.Contratto()->Giorno(TipoOrario::Std);
            impiegati.push_back({d.Id, d.Matricola, latin(d.NomeUtente), latin(d.CodiceDitta), latin(d.InailDip.left(1)),
                                 latin(d.Qualifica.left(1)), latin(d.CodiceFiscale), std ? std->TotaleMinuti() : 0});
        }
        db::Statement st(tr, QStringLiteral("SELECT COUNT(*) FROM MELVORNLOG WHERE TIPO_CATENA='APERTURA'"
                                            " AND CLASS_IN_CATENA='DATO1' AND DATAORA<'2024-12-01'"));
        st.execute();
        st.fetch();
        letture = st.field(0).asInt();
        tr.commit();
        plainAtt = bench::attachPlain(path);
    }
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
        db::Transaction tr(*layerDb);
        for (const char *sql : {"SELECT COUNT(*) FROM ZEMDIP_PRESENZE", "SELECT COUNT(*) FROM ZEMDIP"}) {
            db::Statement st(tr, QString::fromLatin1(sql));
            st.execute();
            st.fetch();
        }
        tr.commit();
    }
};

Fixture &fixture()
{
    static Fixture f;
    return f;
}

void contatori(benchmark::State &state, const Fixture &f, std::int64_t giornalieri, std::int64_t mensili,
               std::size_t heapCampione, std::size_t heapFine)
{
    state.counters["employees"] = double(f.dipendenti.Count());
    state.counters["readings"] = f.letture;
    state.counters["daily_records"] = double(giornalieri);
    state.counters["monthly_records"] = double(mensili);
    state.counters["heap_growth_kB"] = (double(heapFine) - double(heapCampione)) / 1024.0;
}

// Samples the heap when the first kCampione employees are done.
class Campionatore final : public scan::IProgresso
{
public:
    void Imposta(int, int, int) override { m_passi = 0; }
    void Avanza() override
    {
        if (m_passi++ == kCampione * kPeriodo.GiorniDelMese())
            heap = heapInUso();
    }
    std::size_t heap = 0;

private:
    int m_passi = 0;
};

void BM_ImportLayer(benchmark::State &state)
{
    Fixture &f = fixture();
    std::int64_t giornalieri = 0, mensili = 0;
    std::size_t heapCampione = 0, heapFine = 0;
    for (auto _ : state) {
        const auto tr = db::CreaTransazioneLettura(*f.layerDb);
        tr->start();
        Campionatore campionatore;
        {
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
            heapFine = heapInUso();
        }
        heapCampione = campionatore.heap;
        state.PauseTiming();
        db::Statement conta(*tr, QStringLiteral("SELECT SUM(IIF(TIPO_RECORD='1', 1, 0)), SUM(IIF(TIPO_RECORD='2', 1, 0))"
                                                " FROM ZEMDIP_PRESENZE"));
        conta.execute();
        conta.fetch();
        giornalieri = conta.field(0).asInt64();
        mensili = conta.field(1).asInt64();
        conta.close();
        tr->rollback();
        f.collectGarbage();
        state.ResumeTiming();
    }
    contatori(state, f, giornalieri, mensili, heapCampione, heapFine);
    state.SetItemsProcessed(state.iterations() * f.dipendenti.Count());
}

// ---------------------------------------------------------------- plain peer

using bench::Plain;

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
enum Colonna : unsigned {
    cId, cDitta, cInail, cQualifica, cQualifica2, cMatricola, cCodiceFiscale, cTipo, cAnno, cMese, cData,
    cOrari, cTeoriche = cOrari + 8, cLavorate, cGiust, cTipoGiorno = cGiust + 18, cProgressivo = 46, cCodMensile,
    cTotMensile, cDescrizione
};

// "hh:nn" of a time of day in minutes (0 to 1439).
std::string hhnn(int minuti)
{
    const char t[] = {char('0' + minuti / 600), char('0' + minuti / 60 % 10), ':', char('0' + minuti % 60 / 10),
                      char('0' + minuti % 10)};
    return std::string(t, sizeof t);
}

void BM_ImportPlain(benchmark::State &state)
{
    Fixture &f = fixture();
    Firebird::ThrowStatusWrapper st(Firebird::fb_get_master_interface()->getStatus());
    Firebird::IUtil *util = Firebird::fb_get_master_interface()->getUtilInterface();
    const unsigned char tpb[] = {isc_tpb_version3, isc_tpb_concurrency, isc_tpb_nowait};
    const char *const codici[] = {"STR", "FEG", "FNG", "RIT", "ASS"};
    const unsigned anno = kPeriodo.Anno(), mese = kPeriodo.Mese();
    std::int64_t giornalieri = 0, mensili = 0;
    std::size_t heapCampione = 0, heapFine = 0;
    for (auto _ : state) {
        Firebird::ITransaction *tra = f.plainAtt->startTransaction(&st, sizeof tpb, tpb);
        giornalieri = mensili = 0;
        {
            Plain giust(st, f.plainAtt, tra, "SELECT * FROM ZEMDIP_GIUST WHERE CODICE=?");
            const int cDescr = giust.column("DESCRIZIONE");
            const char *const condizione = "WHERE\n  CODICE_DITTA=?\n  AND\n  MATRICOLA_DIPE=?\n  AND\n"
                                           "  PERIODO_PAGHE_ANNO=?\n  AND\n  PERIODO_PAGHE_MESE=?";
            Plain esiste(st, f.plainAtt, tra, (std::string("SELECT\n  *\nFROM\n  ZEMDIP_PRESENZE\n") + condizione).c_str());
            Plain cancella(st, f.plainAtt, tra, (std::string("DELETE FROM ZEMDIP_PRESENZE\n") + condizione).c_str());
            Plain blocca(st, f.plainAtt, tra, "UPDATE ZEMDIP SET\nID=ID\nWHERE\nID=?");
            Plain letture(st, f.plainAtt, tra,
                          "SELECT\n  *\nFROM\n  MELVORNLOG\nWHERE\n  DATOINPUT=?\n  AND\n  STATUS=?\n  AND\n"
                          "  CLASS_IN_CATENA=?\n  AND\n  ID_CATENA IS NOT NULL\n  AND\n  TIPO_CATENA=?\n  AND\n"
                          "  DATAORA>=CAST(? AS DATE)\n  AND\n  DATAORA<CAST(? AS DATE)\nORDER BY\n  DATAORA");
            const int lDataOra = letture.column("DATAORA"), lColl = letture.column("ID_CATENA_COLL");
            Plain catena(st, f.plainAtt, tra, "SELECT\n  *\nFROM\n  MELVORNLOG\nWHERE\n  ID_CATENA=?\nORDER BY\n  ID+0");
            const int kDataOra = catena.column("DATAORA");
            Plain gen(st, f.plainAtt, tra, "SELECT GEN_ID(ID_ZEMDIP_PRESENZE_COUNTER, 1) FROM RDB$DATABASE");
            std::string insert = "INSERT INTO ZEMDIP_PRESENZE(";
            std::string valori = "VALUES(";
            for (const char *c : kColonne) {
                insert += std::string(c) + (c == kColonne[std::size(kColonne) - 1] ? ")\n" : ",");
                valori += c == kColonne[std::size(kColonne) - 1] ? "?)" : "?,";
            }
            Plain inserisci(st, f.plainAtt, tra, (insert + valori).c_str());

            auto inserimento = [&](const Impiegato &d, const char *tipo) {
                for (unsigned i = 0; i < std::size(kColonne); ++i)
                    inserisci.setNull(i);
                gen.open(tra);
                gen.fetch();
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
            for (const Impiegato &d : f.impiegati) {
                chiave(esiste, d);
                esiste.open(tra);
                esiste.fetch();
                esiste.close();
                blocca.set(0, d.id);
                blocca.execute(tra);
            }

            std::map<std::string, std::string> descrizioni;
            const int giorni = kPeriodo.GiorniDelMese();
            for (size_t k = 0; k < f.impiegati.size(); ++k) {
                if (k == kCampione)
                    heapCampione = heapInUso();
                const Impiegato &d = f.impiegati[k];
                // Minutes by code in the order codes come in.
                std::vector<std::pair<std::string, int>> totali;
                auto somma = [&](const std::string &codice, int minuti) {
                    if (minuti == 0)
                        return;
                    for (auto &t : totali)
                        if (t.first == codice) {
                            t.second += minuti;
                            return;
                        }
                    totali.emplace_back(codice, minuti);
                };
                chiave(cancella, d);
                cancella.execute(tra);
                for (int g = 1; g <= giorni; ++g) {
                    const QDate data = kPeriodo.Data(g);
                    letture.setText(0, d.nomeUtente);
                    letture.setText(1, "CONFERMATO");
                    letture.setText(2, "DATO1");
                    letture.setText(3, "APERTURA");
                    letture.set(4, util->encodeDate(unsigned(data.year()), unsigned(data.month()), unsigned(data.day())));
                    const QDate dopo = data.addDays(1);
                    letture.set(5, util->encodeDate(unsigned(dopo.year()), unsigned(dopo.month()), unsigned(dopo.day())));
                    letture.open(tra);
                    std::array<std::pair<int, int>, 4> turni{};
                    int n = 0;
                    while (n < 4 && letture.fetch()) {
                        const int inizio = int(letture.get<ISC_TIMESTAMP>(lDataOra).timestamp_time / 600000);
                        int fine = 0;
                        if (const std::int32_t coll = letture.get<std::int32_t>(lColl)) {
                            catena.set(0, coll);
                            catena.open(tra);
                            if (catena.fetch())
                                fine = int(catena.get<ISC_TIMESTAMP>(kDataOra).timestamp_time / 600000);
                            while (catena.fetch()) {
                            }
                            catena.close();
                        }
                        if (inizio > 0 && fine > inizio)
                            turni[size_t(n++)] = {inizio, fine};
                    }
                    letture.close();

                    inserimento(d, "1");
                    inserisci.set(cData, util->encodeDate(unsigned(data.year()), unsigned(data.month()), unsigned(data.day())));
                    const int settimana = data.dayOfWeek();
                    inserisci.setText(cTipoGiorno, settimana == 6 ? "SA" : settimana == 7 ? "DO" : "GL");
                    int lavorate = 0;
                    for (int i = 0; i < n; ++i) {
                        inserisci.setText(cOrari + 2 * unsigned(i), hhnn(turni[size_t(i)].first));
                        inserisci.setText(cOrari + 2 * unsigned(i) + 1, hhnn(turni[size_t(i)].second));
                        lavorate += turni[size_t(i)].second - turni[size_t(i)].first;
                    }
                    if (lavorate)
                        inserisci.set(cLavorate, lavorate / 60.0);
                    somma("OL", lavorate);
                    std::pair<std::string, int> giustificativo;
                    if (Festivo(data)) {
                        giustificativo = {settimana == 7 ? "FNG" : "FEG", d.minutiStd};
                    } else if (settimana < 6) {
                        inserisci.set(cTeoriche, d.minutiStd / 60.0);
                        giustificativo = lavorate >= d.minutiStd ? std::pair<std::string, int>("STR", lavorate - d.minutiStd)
                                                                 : std::pair<std::string, int>("ASS", d.minutiStd - lavorate);
                    } else {
                        giustificativo = {"STR", lavorate};
                    }
                    if (giustificativo.second) {
                        inserisci.setText(cGiust, giustificativo.first);
                        inserisci.set(cGiust + 1, giustificativo.second / 60.0);
                        somma(giustificativo.first, giustificativo.second);
                    }
                    inserisci.execute(tra);
                    ++giornalieri;
                }
                for (size_t i = 0; i < totali.size(); ++i) {
                    const std::string &codice = totali[i].first;
                    auto descrizione = descrizioni.find(codice);
                    if (descrizione == descrizioni.end()) {
                        std::string testo = "ORE LAVORATE";
                        if (codice != "OL") {
                            giust.setText(0, codice);
                            giust.open(tra);
                            testo = giust.fetch() ? giust.text(cDescr).substr(0, 30) : std::string();
                            giust.close();
                        }
                        descrizione = descrizioni.emplace(codice, testo).first;
                    }
                    inserimento(d, "2");
                    inserisci.set(cProgressivo, std::int32_t(i + 1));
                    inserisci.setText(cCodMensile, codice);
                    inserisci.set(cTotMensile, totali[i].second / 60.0);
                    inserisci.setText(cDescrizione, descrizione->second);
                    inserisci.execute(tra);
                    ++mensili;
                }
            }
            heapFine = heapInUso();
        }
        state.PauseTiming();
        tra->rollback(&st);
        f.collectGarbage();
        state.ResumeTiming();
    }
    st.dispose();
    contatori(state, f, giornalieri, mensili, heapCampione, heapFine);
    state.SetItemsProcessed(state.iterations() * std::int64_t(f.impiegati.size()));
}

} // namespace

BENCHMARK(BM_ImportPlain)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_ImportLayer)->Unit(benchmark::kMillisecond)->Iterations(3);

int main(int argc, char **argv) { return bench::runBenchmarks(argc, argv); }
