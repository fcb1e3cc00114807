#pragma once

#include "attendance/AnnoMese.h"
#include "attendance/Giustificativo.h"
#include "attendance/Orario.h"
#include "attendance/TurniCalculator.h"
#include "attendance/ZemDipData.h"
#include "attendance/ZemDipGiustData.h"
#include "attendance/ZemDipPresenzeData.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

namespace melvorn {
class TTabXForm;
}

namespace melvorn::db {
class Transaction;
}

namespace melvorn::attendance {

// The five configured justification codes; empty when not set.
struct TPresenzeGiustificativiParams
{
    QString Straordinari;
    QString FestivitaGoduta;
    QString FestivitaNonGoduta;
    QString Ritardo;
    QString Assenza;

    // From the attendance settings in TABX.
    void Carica(TTabXForm &TabX);
};

// A line of the import's log: the employee, the text and the day it is about.
using TPresenzeLog = std::function<void(const TZemDipData &Dipendente, const QString &Messaggio, const QDate &Data)>;

// Composes an employee's attendance records of one month: one daily record
// per day from the day's readings, then one monthly record per
// justification code with the month's total. Minutes are summed exactly and
// turned into hours only in the records.
class TPresenzeComposer
{
public:
    // Descriptions of justification codes are read through Transaction.
    explicit TPresenzeComposer(db::Transaction &Transaction);
    ~TPresenzeComposer();
    TPresenzeComposer(const TPresenzeComposer &) = delete;
    TPresenzeComposer &operator=(const TPresenzeComposer &) = delete;

    void SetPeriodo(const TAnnoMese &Periodo) { m_periodo = Periodo; }
    void SetParams(const TTurniCalculatorParams &Params) { m_params = Params; }
    void SetGiustificativi(const TPresenzeGiustificativiParams &Codici) { m_codici = Codici; }
    // Also builds the employee's contract for the calculator.
    void SetDipendente(const TZemDipData &Dipendente);
    const TZemDipData &Dipendente() const { return m_dipendente; }

    // Clears the month's justifications and both record lists.
    void Azzera();
    // Day Giorno (from 1) of the period from its readings, each a reading
    // with both ends. A day that fails (the message goes to the caller)
    // leaves no record, no shift and nothing in the month's totals.
    void ComponiGiorno(int Giorno, const TOrarioList &Rilevazioni);
    // The monthly records, in the order in which the codes first came in.
    void ComponiMese();

    // Fits the readings into the contract; the three totals in minutes.
    // False when no shift is left (none fitted, or two of them overlap).
    bool CalcolaTurni(const TOrarioList &Rilevazioni, int &Ordinarie, int &Straordinari, int &Ritardo);

    // Shifts of the last day composed.
    const TOrarioList &Turni() const { return m_turni; }
    // The records composed since Azzera; the caller stores them (and their IDs).
    TZemDipPresenzeDataList &RecordGiorni() { return m_recordGiorni; }
    TZemDipPresenzeDataList &RecordMese() { return m_recordMese; }
    const TZemDipPresenzeDataList &RecordGiorni() const { return m_recordGiorni; }
    const TZemDipPresenzeDataList &RecordMese() const { return m_recordMese; }
    const TGiustificativoList &GiustificativiMese() const { return m_mese.Lista(); }

    // Code under which the worked hours are summed in the month.
    static constexpr QLatin1String CodiceOreLavorate{"OL"};
    static constexpr QLatin1String DescrizioneOreLavorate{"ORE LAVORATE"};

    TPresenzeLog OnLog;

private:
    void log(const QString &messaggio) const;
    void aggiungi(const QString &codice, int minuti, const char *nomeCodice);
    void AddStraordinari(int Minuti);
    void AddFestivitaGoduta(int Minuti);
    void AddFestivitaNonGoduta(int Minuti);
    void AddRitardo(int Minuti);
    void AddAssenza(int Minuti);
    QString descrizione(const QString &codice);

    TAnnoMese m_periodo{0, 0};
    TZemDipData m_dipendente;
    int m_giorno = 0;
    bool m_festivo = false;
    int m_tipoGiorno = 0; // 0 working day, 1 Saturday, 2 Sunday
    TZemDipGiustDataAccess m_giustAccess;
    TTurniCalculatorParams m_params;
    TPresenzeGiustificativiParams m_codici;
    TGiustificativoMap m_giornoMap;
    TGiustificativoMap m_mese;
    TZemDipPresenzeDataList m_recordGiorni;
    TZemDipPresenzeDataList m_recordMese;
    TTurniCalculator m_calculator{&m_params};
    TOrarioList m_turni;
    TZemDipGiustDataList m_descrizioni; // cache, also of codes not found
    std::shared_ptr<const TOrariContratto> m_contratto;
};

} // namespace melvorn::attendance
