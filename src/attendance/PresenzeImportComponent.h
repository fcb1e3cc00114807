#pragma once

#include "attendance/PresenzeComposer.h"
#include "attendance/PresenzeElabComponent.h"
#include "attendance/TurniCalculator.h"
#include "attendance/ZemDipData.h"

#include <QDate>
#include <QString>

#include <functional>
#include <memory>

namespace melvorn {
class TTabXForm;
}

namespace melvorn::db {
class TDBRecordLocker;
}

namespace melvorn::attendance {

class TRilevazioniLoader;
class TZemDipPresenzeDataAccess;

// The month's import of clock readings into ZEMDIP_PRESENZE for the
// selected employees.
//
// The whole run lives in the transaction it is given, which must be
// concurrency + no-wait (db::CreaTransazioneLettura): the caller runs
// Verifica, asks the user, runs Esegui and commits. Before anything is
// deleted the run holds row locks on the selected employees' ZEMDIP rows in
// that transaction, so that a second import of any of them fails at once
// instead of writing the month a second time; the locks go with the
// transaction. A failure of Esegui rolls the transaction back: the month's
// earlier records stay as they were.
//
// Checks throw AttendanceError with the Italian text to show; database
// failures pass as db::DbError.
class TPresenzeImportComponent final : public TPresenzeElabComponent
{
public:
    explicit TPresenzeImportComponent(db::Transaction &Transaction);
    ~TPresenzeImportComponent() override;

    // Step, tolerance and the five codes from the attendance settings.
    void CaricaImpostazioni(TTabXForm &TabX);
    void SetParamsTurni(const TTurniCalculatorParams &Params) { m_paramsTurni = Params; }
    const TTurniCalculatorParams &ParamsTurni() const { return m_paramsTurni; }
    void SetGiustificativi(const TPresenzeGiustificativiParams &Codici) { m_codici = Codici; }
    const TPresenzeGiustificativiParams &Giustificativi() const { return m_codici; }
    // The employees to import, in the order they are imported.
    void SetDipendenti(const TZemDipDataList &Dipendenti) { m_dipendenti = Dipendenti; }

    // Checks the settings and the employees and takes the locks; sets
    // DatiEsistenti. Nothing is written.
    void Verifica();
    // Composes and replaces each employee's month; sets TurniRilevati. The
    // progress bar steps once per employee and day.
    void Esegui();

    // Some selected employee already has records of the month.
    bool DatiEsistenti() const { return m_datiEsistenti; }
    // Some day of the run had a shift.
    bool TurniRilevati() const { return m_turniRilevati; }

    // Log lines of the run: the composer's and the reading loader's.
    TPresenzeLog OnLog;
    // Called after each record Esegui inserts, still in the run's transaction.
    std::function<void(const TZemDipPresenzeData &Record)> OnRecordInserito;
    // A log line as the import window shows it: "dd/mm/yyyy COGNOME NOME - text".
    static QString TestoLog(const TZemDipData &Dipendente, const QString &Messaggio, const QDate &Data);

    // Readings kept per day; later ones are logged and left out.
    static constexpr int MassimoRilevazioni = 4;

private:
    void verificaGiustificativi();
    void verificaDipendenti();
    void blocca();
    void caricaRilevazioni(const TZemDipData &dipendente, const QDate &data);
    void esegui();
    void log(const TZemDipData &dipendente, const QString &messaggio, const QDate &data) const;

    TTurniCalculatorParams m_paramsTurni;
    TPresenzeGiustificativiParams m_codici;
    TZemDipDataList m_dipendenti;
    bool m_datiEsistenti = false;
    bool m_turniRilevati = false;

    std::unique_ptr<TRilevazioniLoader> m_loader;
    std::unique_ptr<TPresenzeComposer> m_composer;
    std::unique_ptr<TZemDipPresenzeDataAccess> m_presenzeAccess;
    std::unique_ptr<TZemDipGiustDataAccess> m_giustAccess;
    std::unique_ptr<db::TDBRecordLocker> m_locker;
    TOrarioList m_rilevazioni;
};

} // namespace melvorn::attendance
