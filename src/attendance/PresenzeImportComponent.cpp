/*
 * Imports the attendance readings of the selected employees for one payroll month. Settings must
 * be loaded first with CaricaImpostazioni. Verifica checks the shift parameters, each configured
 * justification code, and each employee's required fields, contract and unique company code and
 * number pair; it notes whether the month already has records and locks each employee's ZEMDIP row
 * in the transaction. Esegui locks again, and for each employee and day it loads the readings,
 * capped at MassimoRilevazioni, and composes the day; it then composes the month and replaces the
 * month's records. Any exception during Esegui rolls the transaction back before being rethrown.
 */
#include "attendance/PresenzeImportComponent.h"

#include "attendance/AttendanceError.h"
#include "attendance/RilevazioniLoader.h"
#include "attendance/TabXHelper.h"
#include "attendance/ZemDipGiustData.h"
#include "attendance/ZemDipPresenzeData.h"
#include "dbutil/DBRecordLocker.h"
#include "dbutil/DbError.h"
#include "dbutil/Transaction.h"

#include <map>
#include <utility>

namespace melvorn::attendance {

namespace {

// %1 and %2 take the employee's surname and name.
const QString kImportInCorso = QStringLiteral(
    "Un altro import delle presenze degli stessi dipendenti è in corso (su un'altra postazione o in un'altra "
    "finestra): il dipendente %1 %2 non è disponibile.\r\nRiprovare al suo termine.");

AttendanceError erroreDipendente(const TZemDipData &d, const QString &messaggio)
{
    return AttendanceError(QStringLiteral("Dipendente %1 %2 - %3").arg(d.Cognome, d.Nome, messaggio));
}

} // namespace

TPresenzeImportComponent::TPresenzeImportComponent(db::Transaction &Transaction) : TPresenzeElabComponent(Transaction) {}

TPresenzeImportComponent::~TPresenzeImportComponent() = default;

void TPresenzeImportComponent::CaricaImpostazioni(TTabXForm &TabX)
{
    m_paramsTurni.MinutiStep = TTabXHelper::ValoreMinutiStep(TabX);
    m_paramsTurni.MinutiTolleranza = TTabXHelper::ValoreMinutiTolleranza(TabX);
    m_codici.Carica(TabX);
}

// Builds "date (dd/MM/yyyy) surname name - message".
QString TPresenzeImportComponent::TestoLog(const TZemDipData &Dipendente, const QString &Messaggio, const QDate &Data)
{
    return QStringLiteral("%1 %2 %3 - %4")
        .arg(Data.toString(QStringLiteral("dd/MM/yyyy")), Dipendente.Cognome, Dipendente.Nome, Messaggio);
}

void TPresenzeImportComponent::log(const TZemDipData &dipendente, const QString &messaggio, const QDate &data) const
{
    // With no handler set, log messages are dropped.
    if (OnLog)
        OnLog(dipendente, messaggio, data);
}

void TPresenzeImportComponent::Verifica()
{
    // Reset so that a repeated Verifica reports only the current employees and month.
    m_datiEsistenti = false;
    m_paramsTurni.Verifica();
    verificaGiustificativi();
    verificaDipendenti();
    blocca();
}

void TPresenzeImportComponent::verificaGiustificativi()
{
    if (!m_giustAccess)
        m_giustAccess = std::make_unique<TZemDipGiustDataAccess>(m_tr);
    // The codes come from m_codici, which only CaricaImpostazioni fills.
    const std::pair<const char *, const QString *> codici[] = {
        {"straordinari", &m_codici.Straordinari},
        {"festività goduta", &m_codici.FestivitaGoduta},
        {"festività non goduta", &m_codici.FestivitaNonGoduta},
        {"ritardo", &m_codici.Ritardo},
        {"assenza", &m_codici.Assenza},
    };
    for (const auto &[nome, codice] : codici) {
        // An empty code is treated as not configured, so it is neither checked nor looked up.
        if (codice->isEmpty())
            continue;
        // A longer code does not fit the records: its hours would be lost.
        if (codice->size() > TGiustificativo::LunghezzaMassimaCodice)
            throw AttendanceError(QStringLiteral("Giustificativo %1 \"%2\" troppo lungo (massimo %3 caratteri)")
                                      .arg(QString::fromUtf8(nome), *codice)
                                      .arg(TGiustificativo::LunghezzaMassimaCodice));
        TZemDipGiustData trovato;
        bool codificato = false;
        try {
            codificato = m_giustAccess->CaricaPerCodice(*codice, trovato);
        } catch (const db::DbError &e) {
            throw AttendanceError(QStringLiteral("Giustificativo %1 \"%2\" non leggibile\r\n%3")
                                      .arg(QString::fromUtf8(nome), *codice, e.message()));
        }
        if (!codificato)
            throw AttendanceError(
                QStringLiteral("Giustificativo %1 \"%2\" non codificato").arg(QString::fromUtf8(nome), *codice));
    }
}

void TPresenzeImportComponent::verificaDipendenti()
{
    if (!m_presenzeAccess)
        m_presenzeAccess = std::make_unique<TZemDipPresenzeDataAccess>(m_tr);
    // A month is replaced by company code and number: two selected employees
    // sharing both would delete each other's records.
    std::map<std::pair<QString, std::int32_t>, const TZemDipData *> matricole;
    for (const TZemDipData &d : m_dipendenti) {
        if (d.NomeUtente.isEmpty())
            throw erroreDipendente(d, QStringLiteral("NomeUtente non valorizzato"));
        if (d.CodiceDitta.isEmpty())
            throw erroreDipendente(d, QStringLiteral("Codice ditta non valorizzato"));
        if (d.Matricola == 0)
            throw erroreDipendente(d, QStringLiteral("N° Matricola non valorizzato"));
        try {
            d.Contratto()->Valida();
        } catch (const AttendanceError &e) {
            throw erroreDipendente(d, e.message());
        }
        // On a duplicate, emplace returns the existing entry. doppio->second is then the first
        // employee who holds that code and number, and that employee is named in the error.
        const auto [doppio, nuovo] = matricole.emplace(std::pair(d.CodiceDitta, d.Matricola), &d);
        if (!nuovo)
            throw erroreDipendente(d, QStringLiteral("N° Matricola %1 della ditta %2 già assegnato a %3")
                                          .arg(d.Matricola)
                                          .arg(d.CodiceDitta, doppio->second->NomeCompleto()));
        // Once one employee has records for the month, Esiste is not queried for the rest. Their
        // other checks still run.
        if (!m_datiEsistenti)
            m_datiEsistenti = m_presenzeAccess->Esiste(d.CodiceDitta, d.Matricola, m_periodo);
    }
}

void TPresenzeImportComponent::blocca()
{
    if (!m_locker) {
        m_locker = std::make_unique<db::TDBRecordLocker>(QStringLiteral("ZEMDIP"), QStringList{QStringLiteral("ID")});
        m_locker->SetTransaction(m_tr);
    }
    // The transaction is started before the locks are taken, so the locks belong to it.
    m_tr.ensureStarted();
    // The parameter is bound once and reassigned with each employee's Id before each lock.
    db::ParamRef id = m_locker->Param(QStringLiteral("ID"));
    for (const TZemDipData &d : m_dipendenti) {
        id = d.Id;
        // The first employee who cannot be locked, or who no longer exists, stops the whole check
        // with that employee named.
        switch (m_locker->Blocca()) {
        case db::EsitoBlocco::Bloccato:
            break;
        case db::EsitoBlocco::Fallito:
            throw AttendanceError(kImportInCorso.arg(d.Cognome, d.Nome));
        case db::EsitoBlocco::NessunaRiga:
            throw erroreDipendente(d, QStringLiteral("non più presente in archivio"));
        }
    }
}

void TPresenzeImportComponent::caricaRilevazioni(const TZemDipData &dipendente, const QDate &data)
{
    // Cleared so the previous day's readings do not carry over.
    m_rilevazioni.Clear();
    m_loader->Apri(dipendente.NomeUtente, data);
    while (!m_loader->Eof()) {
        QString errore;
        // An invalid reading is logged and skipped, and it does not count toward the cap.
        if (m_loader->Rilevazione().Valido(&errore))
            m_rilevazioni.Add(m_loader->Rilevazione());
        else
            log(dipendente, QStringLiteral("Individuata una rilevazione non valida - ") + errore, data);
        m_loader->Avanti();
        // The cap is tested after each step. When more rows remain once it is reached, one message
        // is logged and the rest of the day is ignored.
        if (m_rilevazioni.Count() == MassimoRilevazioni) {
            if (!m_loader->Eof())
                log(dipendente,
                    QStringLiteral("Rilevati più di %1 turni - I turni in esubero non vengono considerati")
                        .arg(MassimoRilevazioni),
                    data);
            break;
        }
    }
    m_loader->Chiudi();
    m_rilevazioni.Ordina();
}

void TPresenzeImportComponent::Esegui()
{
    try {
        esegui();
    } catch (...) {
        // Nothing half-written: the deletes and inserts made so far go too.
        if (m_tr.isActive())
            m_tr.rollback();
        throw;
    }
}

void TPresenzeImportComponent::esegui()
{
    m_turniRilevati = false;
    // The progress maximum is employees × days; for example, 3 employees in a 30-day month give 90
    // steps, one per day in the loop.
    const int giorni = m_periodo.GiorniDelMese();
    ImpostaProgresso(m_dipendenti.Count() * giorni);
    // Locked again here, so the run does not depend on the locks taken in Verifica still being
    // held.
    blocca();

    if (!m_loader)
        m_loader = std::make_unique<TRilevazioniLoader>(m_tr);
    if (!m_composer)
        m_composer = std::make_unique<TPresenzeComposer>(m_tr);
    if (!m_presenzeAccess)
        m_presenzeAccess = std::make_unique<TZemDipPresenzeDataAccess>(m_tr);
    TPresenzeComposer &composer = *m_composer;
    composer.SetPeriodo(m_periodo);
    composer.SetParams(m_paramsTurni);
    composer.SetGiustificativi(m_codici);
    // The composer's messages reach the same handler as the component's own.
    composer.OnLog = OnLog;

    for (const TZemDipData &d : m_dipendenti) {
        composer.SetDipendente(d);
        // Azzera clears the composer's state before each employee.
        composer.Azzera();
        for (int giorno = 1; giorno <= giorni; ++giorno) {
            AvanzaProgresso();
            const QDate data = m_periodo.Data(giorno);
            // Database failures end the run; only the day's own checks are
            // logged and skipped. A reading that cannot be read is named.
            try {
                caricaRilevazioni(d, data);
            } catch (const db::DbError &e) {
                throw erroreDipendente(d, QStringLiteral("rilevazioni del %1 non leggibili\r\n%2")
                                              .arg(data.toString(QStringLiteral("dd/MM/yyyy")), e.message()));
            }
            try {
                composer.ComponiGiorno(giorno, m_rilevazioni);
            } catch (const AttendanceError &e) {
                // The day's composition error is logged and the run moves on to the next day.
                log(d, QStringLiteral("%1 - tutti i turni del giorno sono stati esclusi").arg(e.message()), data);
            }
            // Set if any day of any employee produced shifts.
            if (!composer.Turni().IsEmpty())
                m_turniRilevati = true;
        }
        composer.ComponiMese();
        // The month's records for this company code and number are deleted, then the day records
        // and the month records are inserted in that order. This is why verificaDipendenti refuses
        // duplicate pairs.
        m_presenzeAccess->Cancella(d.CodiceDitta, d.Matricola, m_periodo);
        for (auto *records : {&composer.RecordGiorni(), &composer.RecordMese()})
            for (TZemDipPresenzeData &r : *records) {
                m_presenzeAccess->Inserisci(r);
                if (OnRecordInserito)
                    OnRecordInserito(r);
            }
    }
}

} // namespace melvorn::attendance
