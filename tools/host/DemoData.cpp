/*
 * Builds the demo host environment: the main database filled with sample data, the users database
 * that points to it, and the folders and report files the host expects. Each database is built
 * under a '.part' name and renamed only after its fill returns, so prepareDemo creates only the
 * files that are missing. fillDemoData draws all random choices from one fixed-seed generator. It
 * writes reference data, employees, scan events, vehicles and list rows in one transaction,
 * consolidates, writes the remaining events, then imports attendance months and seeds layouts and
 * templates.
 */
#include "host/DemoData.h"
#include "host/DemoFeatures.h"

#include "attendance/AnnoMese.h"
#include "dbutil/Database.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "grid/KVTGrid.h"
#include "platform/Win1252.h"
#include "scan/MelvornTimeConsolida.h"
#include "schema/ExternalTables.h"
#include "schema/UsersDatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <random>
#include <set>
#include <stdexcept>
#include <vector>

namespace melvorn::demo {

namespace {

// These credentials are used both to create the databases and to attach the users database later.
const QString kUser = QStringLiteral("SYSDBA");
const QString kPassword = QStringLiteral("quartzfen");

// The name pools are indexed modulo their size, so any employee, customer, vehicle or list-row
// count works, and names repeat once a pool wraps.
const char *const kCognomi[] = {
    "Rossi",    "Russo",   "Ferrari", "Esposito", "Bianchi", "Romano",   "Colombo",  "Ricci",
    "Marino",   "Greco",   "Bruno",   "Gallo",    "Conti",   "De Luca",  "Mancini",  "Costa",
    "Giordano", "Rizzo",   "Lombardi", "Moretti", "Barbieri", "Fontana", "Santoro",  "Mariani",
    "Rinaldi",  "Caruso",  "Ferrara", "Galli",    "Martini", "Leone",    "Longo",    "Gentile",
    "Martinelli", "Vitale", "Lombardo", "Serra",  "Coppola", "De Santis", "D'Angelo", "Marchetti",
};
const char *const kNomi[] = {
    "Marco",  "Giulia",   "Luca",    "Francesca", "Andrea", "Chiara",  "Matteo",  "Sara",
    "Paolo",  "Elena",    "Davide",  "Anna",      "Simone", "Laura",   "Stefano", "Valentina",
    "Giorgio", "Martina", "Roberto", "Silvia",    "Fabio",  "Alessia", "Nicola",  "Federica",
    "Enrico", "Paola",    "Alberto", "Cristina",  "Lorenzo", "Monica",
};
const char *const kClienti[] = {
    "Autotrasporti Ferri S.p.A.", "Edilnord S.r.l.", "Farmacia Centrale Dott. Sala", "Idraulica Pozzi & C.",
    "L'Officina del Legno S.n.c.", "Supermercati Valpadana S.p.A.", "Comune di Castelverde",
    "Tecnoservice S.r.l.", "Agricola Colle Verde", "Hotel Bellavista", "Cartiera Adda S.p.A.",
    "Studio Tecnico Riva",
};
const char *const kArticoli[] = {
    "Pallet EPAL 120x80", "Cartone doppia onda 60x40x40", "Film estensibile 23 my", "Etichetta termica 100x150",
    "Nastro adesivo avana 50 mm", "Reggia in PP 12 mm", "Sacco big bag 1 m3", "Angolare in cartone 35 mm",
};
const char *const kVeicoli[] = {
    "Fiat Ducato 2.3 Multijet", "Iveco Daily 35S14", "Renault Master dCi 150", "Ford Transit Custom",
    "Mercedes Sprinter 314", "Volkswagen Crafter 2.0", "Fiat Doblò Cargo", "Citroën Jumper 35",
};

struct Giustificativo
{
    const char *codice;
    const char *descrizione;
};
// The first five codes are the ones that the TABX settings below name for the import.
const Giustificativo kGiustificativi[] = {
    {"STR", "Straordinario"},        {"FEG", "Festività goduta"}, {"FNG", "Festività non goduta"},
    {"RIT", "Ritardo"},              {"ASS", "Assenza non giustificata"}, {"FER", "Ferie"},
    {"MAL", "Malattia"},             {"PER", "Permesso retribuito"},      {"L104", "Permesso legge 104"},
};

// The attendance settings the import reads from TABX.
const std::pair<const char *, const char *> kImpostazioni[] = {
    {"MelvornMinutiStep", "15"},
    {"MelvornMinutiTolleranza", "7"},
    {"MelvornCodGiustStraordinari", "STR"},
    {"MelvornCodGiustFestivitaGoduta", "FEG"},
    {"MelvornCodGiustFestivitaNonGoduta", "FNG"},
    {"MelvornCodGiustRitardo", "RIT"},
    {"MelvornCodGiustAssenza", "ASS"},
};

// Contract kinds: twelve "hh:nn" texts each (Std 1-2, Ecc 1-2, Fe.Ecc 1-2).
struct Contratto
{
    // Twelve times in the order of the ZEMDIP schedule columns INISTD1 to FINFEECC2. An empty text
    // is stored as NULL. Indexes 0 to 3 give the weekday turns and 8 to 9 the Saturday turn.
    const char *orari[12];
    // The number of weekday turns, 1 or 2, that aggiungiMese takes from orari[0..3].
    int turniStd;
    bool sabato; // Fe.Ecc schedule: may work on Saturday mornings
};
const Contratto kTempoPieno{{"08:00", "12:00", "13:00", "17:00", "07:00", "", "", "19:00", "08:00", "12:00", "", ""},
                            2, true};
const Contratto kPartTime{{"08:30", "12:30", "", "", "", "", "", "", "", "", "", ""}, 1, false};
const Contratto kTurnoMattina{{"06:00", "14:00", "", "", "05:30", "", "", "", "06:00", "12:00", "", ""}, 1, true};

// The contract depends on the last digit of the index: 13 and 17 give the part-time contract, 9
// and 19 the morning shift, and 10 or 14 full time.
const Contratto &contrattoDi(int i)
{
    if (i % 10 == 3 || i % 10 == 7)
        return kPartTime;
    if (i % 10 == 9)
        return kTurnoMattina;
    return kTempoPieno;
}

// Minutes since midnight, for example "08:30" gives 8*60+30 = 510. An empty text gives 0.
int minuti(const char *hhnn)
{
    const QString t = QString::fromLatin1(hhnn);
    return t.left(2).toInt() * 60 + t.mid(3, 2).toInt();
}

// Keeps only ASCII letters, so "De Luca" becomes "DeLuca" and "D'Angelo" becomes "DAngelo".
// Accented letters are dropped.
QString soloLettere(const QString &s)
{
    QString out;
    for (QChar c : s)
        if (c.isLetter() && c.unicode() < 0x80)
            out += c;
    return out;
}

// Builds a 16-character code from three letters of each name, two digits and a letter from i, the
// fixed "F205", and a check letter. For i=0, "Rossi" and "Marco" give "RSSMRC60A01F205X": the
// character codes of the first 15 characters sum to 959, and 959 % 26 = 23 gives 'X'.
QString codiceFiscale(const QString &cognome, const QString &nome, int i)
{
    auto tre = [](const QString &s) {
        QString consonanti, vocali;
        for (QChar c : soloLettere(s).toUpper())
            (QStringLiteral("AEIOU").contains(c) ? vocali : consonanti) += c;
        // Consonants come first, then vowels, then X padding: "Anna" gives "NNA" and "Luca" gives
        // "LCU".
        return (consonanti + vocali + QStringLiteral("XXX")).left(3);
    };
    const QString mesi = QStringLiteral("ABCDEHLMPRST");
    QString cf = tre(cognome) + tre(nome) + QStringLiteral("%1").arg(60 + i % 35, 2, 10, QLatin1Char('0'))
        + mesi[i % 12] + QStringLiteral("%1").arg(1 + (i * 7) % 28, 2, 10, QLatin1Char('0'))
        + QStringLiteral("F205");
    int somma = 0;
    for (QChar c : cf)
        somma += c.unicode();
    return cf + QChar(u'A' + somma % 26);
}

struct Dipendente
{
    // matricola is 101 plus the employee's index. It also serves as the user of each of the
    // employee's scan events.
    qint32 matricola = 0;
    QString nomeUtente;
    // Points to one of the static contract constants above, so it stays valid for the whole run.
    const Contratto *contratto = nullptr;
    bool sospeso = false;
};

struct Evento
{
    // id stays 0 here. The insert derives the real id from the event's position in the vector.
    qint64 id = 0;
    QDateTime dataOra;
    QString datoInput;
    const char *classe = "DATO1";
    const char *tipo = "APERTURA";
    // catena and catenaColl hold vector indexes until the insert adds the first reserved id to
    // them.
    qint64 catena = 0;
    qint64 catenaColl = -1; // -1: NULL
    qint32 utente = 0;
};

class Generatore
{
public:
    explicit Generatore(db::Transaction &tr) : m_tr(tr) {}

    // Reserves n values of a generator; returns the first.
    qint64 riserva(const char *generatore, qint64 n)
    {
        db::Statement st(m_tr, QStringLiteral("SELECT GEN_ID(%1, %2) FROM RDB$DATABASE")
                                   .arg(QString::fromLatin1(generatore))
                                   .arg(n));
        st.execute();
        if (!st.fetch())
            throw std::runtime_error("generator gave no value");
        return st.field(0).asInt64() - n + 1;
    }

private:
    db::Transaction &m_tr;
};

// A piece of work from `inizio` to `fine`: an opening chain and a closing
// chain of confirmed events, linked both ways; `ordine` adds a DATO2 event
// with a customer-order number to both chains.
void aggiungiCatene(std::vector<Evento> &eventi, const Dipendente &d, const QDateTime &inizio,
                    const QDateTime &fine, const QString &ordine, bool chiusa)
{
    const qint64 base = qint64(eventi.size());
    const int perCatena = ordine.isEmpty() ? 1 : 2;
    // The opening chain holds perCatena events, so the closing chain's first event sits perCatena
    // places later.
    const qint64 apertura = base; // ids are set later; these are indexes
    const qint64 chiusura = base + perCatena;
    auto aggiungi = [&](const QDateTime &quando, const QString &dato, const char *classe, const char *tipo,
                        qint64 catena, qint64 coll) {
        Evento e;
        e.dataOra = quando;
        e.datoInput = dato;
        e.classe = classe;
        e.tipo = tipo;
        e.catena = catena;
        e.catenaColl = coll;
        e.utente = d.matricola;
        eventi.push_back(e);
    };
    // With base 10 and an order, events 10 and 11 form the opening chain 10, linked to 12, and
    // events 12 and 13 form the closing chain 12, linked to 10. An open chain gets -1, which is
    // stored as NULL.
    aggiungi(inizio, d.nomeUtente, "DATO1", "APERTURA", apertura, chiusa ? chiusura : -1);
    if (!ordine.isEmpty())
        aggiungi(inizio.addSecs(4), ordine, "DATO2", "APERTURA", apertura, chiusa ? chiusura : -1);
    if (!chiusa)
        return;
    aggiungi(fine, d.nomeUtente, "DATO1", "CHIUSURA", chiusura, apertura);
    if (!ordine.isEmpty())
        aggiungi(fine.addSecs(3), ordine, "DATO2", "CHIUSURA", chiusura, apertura);
}

// A month of confirmed chains of one employee: both turns of most working
// days with some lateness and overtime, a few absences, some Saturday
// mornings on contracts that have them; about a third carry an order.
template <typename Tra, typename Probabile>
void aggiungiMese(std::vector<Evento> &eventi, const Dipendente &d, const attendance::TAnnoMese &mese,
                  const QStringList &ordini, Tra &tra, Probabile &probabile)
{
    // Suspended employees get no scans in any month.
    if (d.sospeso)
        return;
    const Contratto &c = *d.contratto;
    for (int g = 1; g <= mese.GiorniDelMese(); ++g) {
        const QDate giorno = mese.Data(g);
        const int settimana = giorno.dayOfWeek();
        // Sundays and holidays never get scans.
        if (settimana == 7 || attendance::Festivo(giorno))
            continue;
        struct Turno
        {
            int inizio, fine;
        };
        std::vector<Turno> turni;
        if (settimana == 6) {
            // Only Saturday contracts work Saturdays, and then on about one Saturday in five, with
            // the single morning turn from orari[8] and orari[9].
            if (!c.sabato || !probabile(20))
                continue;
            turni.push_back({minuti(c.orari[8]), minuti(c.orari[9])});
        } else {
            if (probabile(5))
                continue; // absent
            turni.push_back({minuti(c.orari[0]), minuti(c.orari[1])});
            if (c.turniStd == 2)
                turni.push_back({minuti(c.orari[2]), minuti(c.orari[3])});
        }
        for (size_t t = 0; t < turni.size(); ++t) {
            // Entry falls between 9 minutes early and 3 late; about 7% of turns are instead 8 to
            // 25 minutes late. For example, a start of 480 with a draw of -4 gives 476, that is
            // 07:56.
            int entra = turni[t].inizio + tra(-9, 3);
            if (probabile(7))
                entra = turni[t].inizio + tra(8, 25); // late
            int esce = turni[t].fine + tra(-2, 9);
            // Overtime applies only to the last turn of a weekday, never to a Saturday.
            if (t + 1 == turni.size() && settimana != 6 && probabile(12))
                esce = turni[t].fine + tra(35, 110); // overtime
            // A random second from 0 to 59 is added so that events do not all fall on whole
            // minutes.
            const QDateTime inizio(giorno, QTime(0, 0).addSecs(entra * 60 + tra(0, 59)));
            const QDateTime fine(giorno, QTime(0, 0).addSecs(esce * 60 + tra(0, 59)));
            const QString ordine =
                !ordini.isEmpty() && probabile(30) ? ordini[tra(0, int(ordini.size()) - 1)] : QString();
            aggiungiCatene(eventi, d, inizio, fine, ordine, true);
        }
    }
}

// Two letters of an Italian number plate (no I, O, Q, U); distinct for n < 484.
QString lettere(int n)
{
    static const QString ammesse = QStringLiteral("ABCDEFGHJKLMNPRSTVWXYZ");
    // Uses 22 letters, so n and n+484 give the same pair. For example, 25 gives index 1 and then
    // 3, which is "BD".
    return QString(ammesse[(n / 22) % 22]) + ammesse[n % 22];
}

// Builds a database under a temporary name and renames it when complete.
template <typename Fill>
void creaCompleto(const QString &path, Fill fill)
{
    const QString parziale = path + QStringLiteral(".part");
    // A leftover '.part' from a failed earlier run is removed first.
    QFile::remove(parziale);
    QDir().mkpath(QFileInfo(path).path());
    {
        // The block ends the Database object's lifetime before the file is renamed. If fill
        // throws, the rename never happens and the final path is left untouched.
        db::Database db;
        db.create(parziale, kUser, kPassword);
        fill(db);
    }
    // QFile::rename fails when the target exists, so an old file at the final path is removed
    // first.
    QFile::remove(path);
    if (!QFile::rename(parziale, path))
        throw std::runtime_error(("cannot rename " + parziale + " to " + path).toStdString());
}

} // namespace

void fillDemoData(db::Database &db, const DemoSize &size, const QDate &today)
{
    // A fixed seed means that the same size and day give the same data on the same build.
    std::mt19937 caso(534);
    // tra draws from the closed range [a, b]. probabile(p) is true when a draw from 1 to 100 is at
    // most p, which is about p percent of the time.
    auto tra = [&](int a, int b) { return std::uniform_int_distribution<int>(a, b)(caso); };
    auto probabile = [&](int percento) { return tra(1, 100) <= percento; };

    db::Transaction tr(db);
    // Everything up to the first half of the scan events is written in this one transaction, so a
    // failure leaves none of it.
    db::TransactionGuard guard(tr);
    Generatore gen(tr);

    // Justification codes and the attendance settings.
    {
        db::Statement st(tr, QStringLiteral("INSERT INTO ZEMDIP_GIUST (CODICE, DESCRIZIONE) VALUES (:CODICE, :DESCRIZIONE)"));
        for (const Giustificativo &g : kGiustificativi) {
            st.param(QStringLiteral("CODICE")) = g.codice;
            st.param(QStringLiteral("DESCRIZIONE")) = g.descrizione;
            st.execute();
        }
        // Each settings row takes its CODICE from CODICETABXCOUNTER, one value per row.
        db::Statement tabx(tr, QStringLiteral(
            "INSERT INTO TABX (CODICE, NOME, TESTO) VALUES (GEN_ID(CODICETABXCOUNTER, 1), :NOME, :TESTO)"));
        for (const auto &[nome, testo] : kImpostazioni) {
            tabx.param(QStringLiteral("NOME")) = nome;
            tabx.param(QStringLiteral("TESTO")) = testo;
            tabx.execute();
        }
    }

    // Customers, their orders, and the scanner configuration whose data
    // rule 1 reads the order number of a chain's DATO2.
    QStringList ordini;
    {
        db::Statement cliente(tr, QStringLiteral("INSERT INTO CLIENTI (CODICE, RAGSOC) VALUES (:CODICE, :RAGSOC)"));
        // At least one customer is written, so the random customer of each order below always
        // exists.
        const int clienti = qMax(1, size.customers);
        for (int i = 0; i < clienti; ++i) {
            cliente.param(QStringLiteral("CODICE")) = QStringLiteral("C%1").arg(i + 1, 4, 10, QLatin1Char('0'));
            const QString nome = QString::fromUtf8(kClienti[i % std::size(kClienti)]);
            // Customers past the name pool reuse a name with their number appended, for example
            // customer 13 gets the first name followed by " (13)".
            cliente.param(QStringLiteral("RAGSOC")) =
                i < qsizetype(std::size(kClienti)) ? nome : nome + QStringLiteral(" (%1)").arg(i + 1);
            cliente.execute();
        }
        db::Statement ordine(tr, QStringLiteral("INSERT INTO ORDC (SERDOC, CODICECLIENTE) VALUES (:SERDOC, :CLIENTE)"));
        for (int i = 0; i < size.orders; ++i) {
            // The document number is "OC", today's year, a slash and the order number padded to
            // five digits.
            const QString serdoc = QStringLiteral("OC%1/%2").arg(today.year()).arg(i + 1, 5, 10, QLatin1Char('0'));
            ordine.param(QStringLiteral("SERDOC")) = serdoc;
            ordine.param(QStringLiteral("CLIENTE")) = QStringLiteral("C%1").arg(tra(1, clienti), 4, 10, QLatin1Char('0'));
            ordine.execute();
            ordini << serdoc;
        }
        db::Statement controllo(tr, QStringLiteral(
            "INSERT INTO MELVORNCONTROL (CODICESITUAZIONE, CONTROLLOCODICE, CONTROLLOATTIVI, CONTROLLOETICHETTA,"
            " CONTROLLOTIPOFUNZIONE, REGOLAZEMDATA, BUTTONCOLOR) VALUES (1, 'PRESENZE', 2, 'Entrata / uscita',"
            " 'PRESENZA', 1, 'clGreen')"));
        controllo.execute();
    }

    // Employees with their contracts.
    std::vector<Dipendente> dipendenti;
    {
        // One block of ids is reserved for all employees, and the id of employee i is primoId + i.
        const qint64 primoId = gen.riserva("ID_ZEMDIP_COUNTER", qMax(1, size.employees));
        db::Statement st(tr, QStringLiteral(
            "INSERT INTO ZEMDIP (ID, MATRICOLA, NOMEUTENTE, COGNOME, NOME, CODICE_FISCALE, CODICE_DITTA, INAIL_DIP,"
            " QUALIFICA, QUALIFICA2, STATUS, INISTD1, FINSTD1, INISTD2, FINSTD2, INIECC1, FINECC1, INIECC2, FINECC2,"
            " INIFEECC1, FINFEECC1, INIFEECC2, FINFEECC2) VALUES (:ID, :MATRICOLA, :NOMEUTENTE, :COGNOME, :NOME,"
            " :CF, :DITTA, :INAIL, :QUALIFICA, :QUALIFICA2, :STATUS, :O0, :O1, :O2, :O3, :O4, :O5, :O6, :O7, :O8,"
            " :O9, :O10, :O11)"));
        std::set<QString> nomiUtente;
        for (int i = 0; i < size.employees; ++i) {
            const QString cognome = QString::fromUtf8(kCognomi[i % std::size(kCognomi)]);
            // The i/40 term shifts the first name each time the surnames wrap: i=0 gives Marco
            // Rossi, while i=40 gives Anna Rossi.
            const QString nome = QString::fromUtf8(kNomi[(i * 7 + i / int(std::size(kCognomi))) % std::size(kNomi)]);
            Dipendente d;
            d.matricola = 101 + i;
            // The user name is the first letter of the first name followed by the surname's
            // letters, for example "mrossi". A repeat gets the employee number appended, such as
            // "mrossi141".
            d.nomeUtente = (nome.left(1) + soloLettere(cognome)).toLower().left(24);
            if (!nomiUtente.insert(d.nomeUtente).second)
                d.nomeUtente += QString::number(d.matricola);
            d.contratto = &contrattoDi(i);
            // Every twentieth employee, starting at index 17, is suspended and marked by the
            // status text; all others have a NULL status.
            d.sospeso = i % 20 == 17;
            st.param(QStringLiteral("ID")) = primoId + i;
            st.param(QStringLiteral("MATRICOLA")) = d.matricola;
            st.param(QStringLiteral("NOMEUTENTE")) = d.nomeUtente;
            st.param(QStringLiteral("COGNOME")) = cognome;
            st.param(QStringLiteral("NOME")) = nome;
            st.param(QStringLiteral("CF")) = codiceFiscale(cognome, nome, i);
            st.param(QStringLiteral("DITTA")) = kDemoPayrollCompany;
            st.param(QStringLiteral("INAIL")) = QStringLiteral("1");
            st.param(QStringLiteral("QUALIFICA")) = i % 6 == 0 ? QStringLiteral("I") : QStringLiteral("O");
            st.param(QStringLiteral("QUALIFICA2")) = db::Value();
            st.param(QStringLiteral("STATUS")) = d.sospeso ? db::Value(QStringLiteral("sospeso")) : db::Value();
            for (int k = 0; k < 12; ++k) {
                const QString orario = QString::fromLatin1(d.contratto->orari[k]);
                st.param(QStringLiteral("O%1").arg(k)) = orario.isEmpty() ? db::Value() : db::Value(orario);
            }
            st.execute();
            dipendenti.push_back(d);
        }
    }

    // Confirmed scan chains of the months before today's, the oldest first:
    // the last is the payroll month the attendance window opens on.
    std::vector<Evento> eventi;
    // mese is the month before today's; the consolidation cut and the window's payroll month are
    // taken from it.
    const QDate primo = today.addMonths(-1);
    const attendance::TAnnoMese mese(quint16(primo.year()), quint16(primo.month()));
    // Months are generated oldest first, so within each month events follow employee and day order
    // in the vector.
    for (int indietro = size.readingMonths; indietro >= 1; --indietro) {
        const QDate inizioMese = today.addMonths(-indietro);
        const attendance::TAnnoMese periodo(quint16(inizioMese.year()), quint16(inizioMese.month()));
        for (const Dipendente &d : dipendenti)
            aggiungiMese(eventi, d, periodo, ordini, tra, probabile);
    }
    // Work opened today and not closed yet, whatever day today is.
    for (size_t i = 0; i < dipendenti.size() && i < 5; ++i)
        if (!dipendenti[i].sospeso)
            aggiungiCatene(eventi, dipendenti[i], QDateTime(today, QTime(7, 55 + int(i))), {}, {}, false);
    // The work of the first half of the month was consolidated before the
    // rest was scanned: the scan-times window shows both, and has closed
    // chains left to consolidate.
    const QDate consolidatoFinoA = mese.Data(15);
    // All event ids are reserved in one block, so positions in the vector map to ids by adding
    // primoEvento. With no events, nothing is reserved.
    const qint64 primoEvento = eventi.empty() ? 0 : gen.riserva("ID_MELVORNLOG_COUNTER", qint64(eventi.size()));
    auto inserisciEventi = [&](db::Transaction &t, bool primaDelConsolidamento) {
        db::Statement st(t, QStringLiteral(
            "INSERT INTO MELVORNLOG (ID, DATAORA, CERTIFICATO, USER_AUTENTICAZ, DATOINPUT, STATUS, MESSAGGIO,"
            " CLASS_IN_CATENA, ID_CATENA, TIPO_CATENA, ID_CATENA_COLL, FLAG1, CODICESITUAZIONE, CONTROLLOCODICE)"
            " VALUES (:ID, :DATAORA, 'DEMO-SCANNER-01', :UTENTE, :DATOINPUT, 'CONFERMATO', NULL, :CLASSE, :CATENA,"
            " :TIPO, :COLL, 0, 1, 'PRESENZE')"));
        for (size_t i = 0; i < eventi.size(); ++i) {
            const Evento &e = eventi[i];
            // Both chains of a piece of work fall on the same day.
            if ((e.dataOra.date() < consolidatoFinoA) != primaDelConsolidamento)
                continue;
            // A chain is named after the id of its first event.
            st.param(QStringLiteral("ID")) = primoEvento + qint64(i);
            st.param(QStringLiteral("DATAORA")) = e.dataOra;
            st.param(QStringLiteral("UTENTE")) = e.utente;
            st.param(QStringLiteral("DATOINPUT")) = e.datoInput;
            st.param(QStringLiteral("CLASSE")) = e.classe;
            // The chain's vector index becomes the id of its first event, and the linked chain's
            // index is mapped the same way.
            st.param(QStringLiteral("CATENA")) = primoEvento + e.catena;
            st.param(QStringLiteral("TIPO")) = e.tipo;
            st.param(QStringLiteral("COLL")) = e.catenaColl < 0 ? db::Value() : db::Value(primoEvento + e.catenaColl);
            st.execute();
        }
    };
    // The first pass runs inside the main transaction, before the consolidation.
    inserisciEventi(tr, true);

    // Vehicles and list rows.
    {
        db::Statement st(tr, QStringLiteral("INSERT INTO RET_VEICOLI (CODICE, DESCRIZIONE) VALUES (:CODICE, :DESCRIZIONE)"));
        for (int i = 0; i < size.vehicles; ++i) {
            // unique: the number and the first letters count the vehicles
            const QString targa = QStringLiteral("%1%2%3")
                                      .arg(lettere(5 + i / 1000), QStringLiteral("%1").arg(i % 1000, 3, 10, QLatin1Char('0')),
                                           lettere(i * 3 + 11));
            st.param(QStringLiteral("CODICE")) = targa;
            st.param(QStringLiteral("DESCRIZIONE")) = QString::fromUtf8(kVeicoli[i % std::size(kVeicoli)]);
            st.execute();
        }
        const qint64 primoId = gen.riserva("ID_ZEMLISTA_COUNTER", qMax(1, size.listRows));
        db::Statement riga(tr, QStringLiteral(
            "INSERT INTO ZEMLISTA (ID, DATO1, DATO2, DATO3, DATO4, DATO5, DATO6)"
            " VALUES (:ID, :D1, :D2, :D3, :D4, :D5, :D6)"));
        for (int i = 0; i < size.listRows; ++i) {
            const int articolo = i % int(std::size(kArticoli));
            riga.param(QStringLiteral("ID")) = primoId + i;
            // The article code is 1000 plus 17 times the article index, padded to five digits, so
            // article 2 gives "ART-01034".
            riga.param(QStringLiteral("D1")) = QStringLiteral("ART-%1").arg(1000 + articolo * 17, 5, 10, QLatin1Char('0'));
            riga.param(QStringLiteral("D2")) = QString::fromUtf8(kArticoli[articolo]);
            // The lot is "L", today's two-digit year and month, a dash and the row number padded
            // to three digits.
            riga.param(QStringLiteral("D3")) = QStringLiteral("L%1-%2").arg(today.toString(QStringLiteral("yyMM"))).arg(i + 1, 3, 10, QLatin1Char('0'));
            riga.param(QStringLiteral("D4")) = QString::number(tra(1, 48));
            riga.param(QStringLiteral("D5")) = today.addMonths(tra(6, 30)).toString(QStringLiteral("dd/MM/yyyy"));
            // The code is "8" followed by a 12-digit number, so row 0 gives "8012000000000".
            riga.param(QStringLiteral("D6")) = QStringLiteral("8%1").arg(qint64(12000000000LL) + i * 7919, 12, 10, QLatin1Char('0'));
            riga.execute();
        }
    }
    // The consolidation below runs in a transaction of its own, so the first half of the events
    // must be committed before it.
    guard.commit();

    {
        db::Transaction t(db, db::kConcurrencyNowait);
        db::TransactionGuard g(t);
        scan::TMelvornTimeConsolida consolidamento(t);
        // Verifica runs before Consolida on the same component.
        consolidamento.Verifica();
        consolidamento.Consolida();
        g.commit();
    }
    {
        db::Transaction t(db);
        db::TransactionGuard g(t);
        // The second pass writes the events skipped so far, with the ids already reserved. They
        // arrive after the consolidation.
        inserisciEventi(t, false);
        g.commit();
    }

    // Only months that have scans are imported, oldest first, and each import runs in its own
    // transaction.
    for (int indietro = std::min(size.importedMonths, size.readingMonths); indietro >= 1; --indietro)
        importAttendanceMonth(db, today.addMonths(-indietro));
    seedAttendanceLayouts(db);
    seedScanLayouts(db);
    seedLabelsLayouts(db);
    fillDemoXlsTemplates(db, today);
}

void createMainDatabase(const QString &path, const DemoSize &size, const QDate &today)
{
    // The schema and the grid tables are created before the data that fills them.
    creaCompleto(path, [&](db::Database &db) {
        db::runStatements(db, schema::externalTablesStatements());
        TKVTGrid::CreaTabelle(db);
        fillDemoData(db, size, today);
    });
}

void createUsersDatabase(const QString &path, const QString &mainDatabase, const QString &binDir,
                         const QString &tempDir)
{
    creaCompleto(path, [&](db::Database &db) {
        db::runStatements(db, schema::usersDatabaseStatements());
        db::Transaction tr(db);
        db::TransactionGuard guard(tr);
        db::Statement utente(tr, QStringLiteral(
            "INSERT INTO UTENTI (CODICE, NOMEUTENTE, PWDUTENTE, DITTA, PROFILOSICUREZZA)"
            " VALUES (:CODICE, :NOME, NULL, :DITTA, 0)"));
        utente.param(QStringLiteral("CODICE")) = kDemoUser;
        utente.param(QStringLiteral("NOME")) = kDemoUserName;
        utente.param(QStringLiteral("DITTA")) = kDemoCompany;
        utente.execute();
        db::Statement parametro(tr, QStringLiteral(
            "INSERT INTO TABQUORVEL (UTENTE, INTESTAZIONE, PARAMETRO, VALORE, PROGRESSIVO)"
            " VALUES (:UTENTE, :DITTA, :PARAMETRO, :VALORE, :PROGRESSIVO)"));
        // The main database's path is stored as a parameter, so the users database can be created
        // whether or not that file exists yet.
        const std::pair<QString, QString> parametri[] = {
            {QStringLiteral("Archivio"), mainDatabase},
            {QStringLiteral("Directory bin"), binDir},
            {QStringLiteral("Directory tabelle temporanee"), tempDir},
        };
        int progressivo = 0;
        for (const auto &[nome, valore] : parametri) {
            parametro.param(QStringLiteral("UTENTE")) = QString::number(kDemoUser);
            parametro.param(QStringLiteral("DITTA")) = kDemoCompany;
            parametro.param(QStringLiteral("PARAMETRO")) = nome;
            // As the host stores a path: "?" where its code page has no character.
            parametro.param(QStringLiteral("VALORE")) = win1252::encode(valore);
            // The three parameters get PROGRESSIVO 1, 2 and 3 in the order listed.
            parametro.param(QStringLiteral("PROGRESSIVO")) = ++progressivo;
            parametro.execute();
        }
        guard.commit();
    });
}

DemoEnvironment prepareDemo(const QString &folder, const DemoSize &size, const QDate &today)
{
    DemoEnvironment env;
    env.hostDir = QDir(folder).absolutePath();
    env.usersDatabase = env.hostDir + QStringLiteral("/user/user.fdb");
    env.mainDatabase = env.hostDir + QStringLiteral("/dati/archivio.fdb");
    const QString bin = env.hostDir + QStringLiteral("/bin");
    const QString temp = env.hostDir + QStringLiteral("/tmp");
    QDir().mkpath(bin + QStringLiteral("/Report"));
    QDir().mkpath(temp);
    // Each database is built only when its file is missing. A rerun keeps the existing data even
    // when size or today differ.
    if (!QFileInfo::exists(env.mainDatabase))
        createMainDatabase(env.mainDatabase, size, today);
    if (!QFileInfo::exists(env.usersDatabase))
        createUsersDatabase(env.usersDatabase, env.mainDatabase, bin, temp);
    // The QR setup and the report files are written again on every call.
    prepareDemoQr(env);
    writeLabelTemplates(bin + QStringLiteral("/Report"));
    writePrintEngineReports(bin + QStringLiteral("/Report"));
    return env;
}

qint32 addWindowLogRow(const QString &usersDatabase, qint32 user, const QString &function)
{
    db::Database db;
    db.attach(usersDatabase, kUser, kPassword);
    db::Transaction tr(db);
    db::TransactionGuard guard(tr);
    // The next generator value becomes the window's id and is returned to the caller.
    db::Statement id(tr, QStringLiteral("SELECT GEN_ID(ID_NELPOLOGFUNZ_COUNTER, 1) FROM RDB$DATABASE"));
    id.execute();
    id.fetch();
    const qint32 idFinestra = id.field(0).asInt();
    id.close();
    db::Statement st(tr, QStringLiteral(
        "INSERT INTO NELPOLOGFUNZ (IDFINESTRA, UTENTE, FUNZIONE, DATAORA) VALUES (:ID, :UTENTE, :FUNZIONE, CURRENT_TIMESTAMP)"));
    st.param(QStringLiteral("ID")) = idFinestra;
    st.param(QStringLiteral("UTENTE")) = user;
    st.param(QStringLiteral("FUNZIONE")) = function;
    st.execute();
    guard.commit();
    return idFinestra;
}

QString windowHandle(const QString &usersDatabase, qint32 idFinestra)
{
    db::Database db;
    db.attach(usersDatabase, kUser, kPassword);
    db::Transaction tr(db);
    db::Statement st(tr, QStringLiteral("SELECT HANDLEFINESTRA FROM NELPOLOGFUNZ WHERE IDFINESTRA = :ID"));
    st.param(QStringLiteral("ID")) = idFinestra;
    st.execute();
    // An id with no row gives an empty string.
    return st.fetch() ? st.field(0).asString() : QString();
}

} // namespace melvorn::demo
