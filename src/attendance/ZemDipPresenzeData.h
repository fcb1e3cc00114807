#pragma once

#include <QChar>
#include <QDate>
#include <QString>
#include <QtGlobal>

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

namespace melvorn::db {
class Statement;
class Transaction;
} // namespace melvorn::db

namespace melvorn::attendance {

class TAnnoMese;
class TOrario;
struct TZemDipData;

// Positions of the ZEMDIP_PRESENZE columns in a statement's answer, looked
// up by name once; a missing column throws db::DbError naming it.
class TZemDipPresenzeColonne
{
public:
    static constexpr int Numero = 57;

    explicit TZemDipPresenzeColonne(db::Statement &St);
    int operator[](int Colonna) const { return m_indici[size_t(Colonna)]; }

private:
    std::array<int, Numero> m_indici{};
};

// One attendance record (a ZEMDIP_PRESENZE row): a daily record (type '1')
// or a month's total of one justification code (type '2'). Fields follow the
// columns in order. A character field holds one character or none (null
// QChar); an empty date is an invalid QDate; NULL reads as empty or 0.
struct TZemDipPresenzeData
{
    static constexpr QChar TipoGiornaliero{u'1'};
    static constexpr QChar TipoMensile{u'2'};
    static constexpr int NumeroTurni = 4;
    static constexpr int NumeroGiustificativi = 6;

    std::int32_t Id = 0;
    QString CodiceDitta;
    QChar InailDipe;
    QChar QualificaDipe;
    QChar Qualifica2Dipe;
    std::int32_t MatricolaDipe = 0;
    QString CodiceFiscaleDip;
    QChar TipoRecord;
    quint16 PeriodoPagheAnno = 0;
    quint16 PeriodoPagheMese = 0;
    QDate DataGiorno;
    // ORARIO_ENTRATA_n and ORARIO_USCITA_n as "hh:nn", interleaved in the table.
    std::array<QString, NumeroTurni> OrarioEntrata;
    std::array<QString, NumeroTurni> OrarioUscita;
    double OreTeoriche = 0;
    double OreLavorate = 0;
    // COD_GIUST_n and ORE_GIUST_n, interleaved in the table.
    std::array<QString, NumeroGiustificativi> CodGiust;
    std::array<double, NumeroGiustificativi> OreGiust{};
    std::array<QChar, NumeroGiustificativi> CaricaCalendGiu;
    QString TipoGiorno; // "GL", "SA" or "DO"
    QString CampoSpeciale;
    QChar FlagImport;
    double OreContratto = 0;
    double PercPartTime = 0;
    QString CodiceCantiere; // digits
    QString CodFiscaleFiglio;
    std::int32_t Progressivo = 0;
    QString CodGiustMensile;
    double TotOreGiustMensile = 0;
    QString DescrGiustificativo;
    QDate DataFineGiust;
    QChar PrefissoVoce;
    QString CodiceVoce;
    QChar SuffissoVoce;
    double OgVoce = 0;
    double CuVoce = 0;
    double ImportoVoce = 0;

    // The employee's company code, INAIL and qualification characters,
    // number and fiscal code.
    void SetDipendente(const TZemDipData &Dipendente);
    void SetPeriodo(const TAnnoMese &Periodo);
    // Entry and exit Indice (0 to 3) from a shift's ends.
    void SetTurno(int Indice, const TOrario &Turno);

    // Hours of a count of minutes: the only place minutes become hours.
    static double Ore(int Minuti) { return Minuti / 60.0; }
    // "hh:nn" of a time of day in minutes; 0 (no time) is empty.
    static QString TestoOrario(int Minuti);
    // The first character of a text, or none for an empty text.
    static QChar PrimoCarattere(const QString &Testo);

    // Every field from the current row of a statement over ZEMDIP_PRESENZE.
    void CaricaDaCampi(db::Statement &St);
    void CaricaDaCampi(db::Statement &St, const TZemDipPresenzeColonne &Colonne);

    bool operator==(const TZemDipPresenzeData &) const = default;
};

class TZemDipPresenzeDataList
{
public:
    void Clear() { m_items.clear(); }
    TZemDipPresenzeData &Add(const TZemDipPresenzeData &Record)
    {
        m_items.push_back(Record);
        return m_items.back();
    }
    int Count() const { return int(m_items.size()); }
    bool IsEmpty() const { return m_items.empty(); }
    // Item by index; throws std::out_of_range past the end.
    TZemDipPresenzeData &operator[](int Indice) { return m_items.at(size_t(Indice)); }
    const TZemDipPresenzeData &operator[](int Indice) const { return m_items.at(size_t(Indice)); }
    std::vector<TZemDipPresenzeData>::iterator begin() { return m_items.begin(); }
    std::vector<TZemDipPresenzeData>::iterator end() { return m_items.end(); }
    std::vector<TZemDipPresenzeData>::const_iterator begin() const { return m_items.begin(); }
    std::vector<TZemDipPresenzeData>::const_iterator end() const { return m_items.end(); }

private:
    std::vector<TZemDipPresenzeData> m_items;
};

// Writes and checks ZEMDIP_PRESENZE in the transaction it is given (started
// when needed, never committed here); statements are prepared on first use
// and kept. Engine failures pass to the caller as db::DbError.
class TZemDipPresenzeDataAccess
{
public:
    explicit TZemDipPresenzeDataAccess(db::Transaction &Transaction);
    ~TZemDipPresenzeDataAccess();
    TZemDipPresenzeDataAccess(const TZemDipPresenzeDataAccess &) = delete;
    TZemDipPresenzeDataAccess &operator=(const TZemDipPresenzeDataAccess &) = delete;

    // Inserts the record under a new ID from ID_ZEMDIP_PRESENZE_COUNTER,
    // which is also stored in Record.Id. Company code, record type and
    // period are always written; any other empty or 0 value as NULL.
    void Inserisci(TZemDipPresenzeData &Record);
    // Deletes the employee's daily and monthly records of the period.
    void Cancella(const QString &CodiceDitta, std::int32_t Matricola, const TAnnoMese &Periodo);
    // Whether the employee has any record of the period.
    bool Esiste(const QString &CodiceDitta, std::int32_t Matricola, const TAnnoMese &Periodo);

private:
    std::int32_t nuovoId();
    void impostaChiave(db::Statement &St, const QString &CodiceDitta, std::int32_t Matricola,
                       const TAnnoMese &Periodo);

    struct Inserimento;
    db::Transaction &m_tr;
    std::unique_ptr<db::Statement> m_generatore;
    std::unique_ptr<Inserimento> m_inserisci;
    std::unique_ptr<db::Statement> m_cancella;
    std::unique_ptr<db::Statement> m_esiste;
};

} // namespace melvorn::attendance
