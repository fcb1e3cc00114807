#include "scan/MelvornTimeConsolida.h"

#include "dbutil/DBRecordLocker.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/SemaforiSituazioni.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "scan/MelvornControlData.h"
#include "scan/MelvornTimeData.h"
#include "scan/ScanError.h"

#include <QStringList>

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <stdexcept>

namespace melvorn::scan {

namespace {

const QString kGiaInCorso = QStringLiteral(
    "Un altro consolidamento dei tempi è in corso (su un'altra postazione o in un'altra finestra).\r\n"
    "Riprovare al suo termine.");

QStringList istruzioneCatene()
{
    return {QStringLiteral("SELECT DISTINCT"),
            QStringLiteral("  A.ID_CATENA"),
            QStringLiteral("FROM"),
            QStringLiteral("  MELVORNLOG A"),
            QStringLiteral("WHERE"),
            QStringLiteral("  A.TIPO_CATENA='") + TMelvornLogData::NomeTipoCatena(TMelvornLogData::TipoChiusura)
                + QStringLiteral("'"),
            // A closing event without chain can never be consolidated: left
            // out, or it would stop every run.
            QStringLiteral("  AND"),
            QStringLiteral("  A.ID_CATENA IS NOT NULL"),
            QStringLiteral("  AND"),
            QStringLiteral("  CAST(A.DATAORA AS DATE)>=COALESCE(CAST(:DATA AS DATE),CAST(A.DATAORA AS DATE))"),
            QStringLiteral("  AND"),
            QStringLiteral("  NOT EXISTS("),
            QStringLiteral("    SELECT"),
            QStringLiteral("      *"),
            QStringLiteral("    FROM"),
            QStringLiteral("      MELVORNTIME B"),
            QStringLiteral("    WHERE"),
            QStringLiteral("      B.ID_CATENA_CHIUSURA=A.ID_CATENA"),
            QStringLiteral("  )"),
            QStringLiteral("ORDER BY"),
            QStringLiteral("  A.ID_CATENA")};
}

} // namespace

TMelvornTimeConsolida::TMelvornTimeConsolida(db::Transaction &Transaction) : m_tr(Transaction)
{
    if (!m_tr.params().has(db::Tpb::Nowait))
        throw std::invalid_argument("TMelvornTimeConsolida needs a no-wait transaction");
}

TMelvornTimeConsolida::~TMelvornTimeConsolida() = default;

std::int32_t TMelvornTimeConsolida::SecondiTra(const db::Timestamp &Da, const db::Timestamp &A)
{
    if (!Da.date.isValid() || !A.date.isValid())
        return 0;
    const std::int64_t ticks = std::llabs(Da.ticksTo(A));
    const std::int64_t secondi = (ticks + db::kTicksPerSecond - 1) / db::kTicksPerSecond;
    return std::int32_t(std::min<std::int64_t>(secondi, std::numeric_limits<std::int32_t>::max()));
}

void TMelvornTimeConsolida::Blocca()
{
    if (m_bloccato)
        return;
    m_tr.ensureStarted();
    if (!db::EsisteTabellaTrans(QStringLiteral("SEMAFORI_SITUAZIONI"), m_tr)) {
        db::TSemaforiSituazioni(m_tr.database(), 0).CreaTabelle();
        // A transaction cannot use a table younger than itself. Nothing has
        // been read or written in it yet, so a fresh start loses nothing.
        m_tr.rollback();
        m_tr.start();
        // Still missing: another user's run is making it right now.
        if (!db::EsisteTabellaTrans(QStringLiteral("SEMAFORI_SITUAZIONI"), m_tr))
            throw ScanError(kGiaInCorso);
    }
    // The lock row is updated to itself (or inserted) in the run's own
    // transaction: another active run holds it, and one that committed
    // after this snapshot began conflicts with it; either fails at once.
    db::TDBRecordLocker locker(QStringLiteral("SEMAFORI_SITUAZIONI"), {QStringLiteral("NOMESITUAZIONE")});
    locker.SetTransaction(m_tr);
    locker.Param(QStringLiteral("NOMESITUAZIONE")) = QString::fromLatin1(NomeBlocco);
    db::EsitoBlocco esito = locker.Blocca();
    if (esito == db::EsitoBlocco::NessunaRiga) {
        db::Statement ins(m_tr, QStringLiteral("INSERT INTO SEMAFORI_SITUAZIONI(NOMESITUAZIONE) VALUES(:NOME)"));
        ins.param(QStringLiteral("NOME")) = QString::fromLatin1(NomeBlocco);
        try {
            ins.execute();
            esito = db::EsitoBlocco::Bloccato;
        } catch (const db::DbError &e) {
            // The other run inserted the same key (not yet, or just, committed).
            if (!e.isLockConflict() && e.sqlState() != QLatin1String("23000"))
                throw;
        }
    }
    if (esito != db::EsitoBlocco::Bloccato)
        throw ScanError(kGiaInCorso);
    m_bloccato = true;
}

int TMelvornTimeConsolida::Verifica()
{
    Blocca();
    if (!m_timeAccess)
        m_timeAccess = std::make_unique<TMelvornTimeAccess>(m_tr);
    if (!m_catene) {
        m_catene = std::make_unique<db::Statement>(m_tr);
        m_catene->setSql(istruzioneCatene());
    }
    db::Value data;
    db::Timestamp maxFine;
    if (m_timeAccess->GetMaxDataOraFine(maxFine))
        data = maxFine.date;
    m_catene->param(QStringLiteral("DATA")) = data;

    m_daConsolidare = int(db::ContaRecordConParametri(*m_catene));
    m_catene->execute();
    m_verificato = true;
    return m_daConsolidare;
}

int TMelvornTimeConsolida::Consolida()
{
    if (!m_verificato)
        Verifica();
    m_verificato = false; // the cursor is used up by this run
    m_creati = 0;
    if (m_barra)
        m_barra->Imposta(0, m_daConsolidare, 1);
    if (!m_logAccess)
        m_logAccess = std::make_unique<TMelvornLogAccess>(m_tr);
    while (m_catene->fetch()) {
        const std::int32_t idChiusura = m_catene->field(0).asInt();
        if (m_barra)
            m_barra->Avanza();
        ConsolidaCatena(idChiusura);
        ++m_creati;
    }
    m_catene->close();
    return m_creati;
}

namespace {

// A chain's events, or the chain named in the failure: an event the engine
// cannot hand over stops the run.
bool caricaCatena(TMelvornLogAccess &access, std::int32_t id, TMelvornLogDataList &catena, const char *tipo)
{
    catena.Clear();
    try {
        return access.CaricaCatena(id, catena);
    } catch (const db::DbError &e) {
        throw ScanError(QStringLiteral("Catena %1 Id %2 non leggibile\r\n%3").arg(QLatin1String(tipo)).arg(id).arg(e.message()));
    }
}

} // namespace

void TMelvornTimeConsolida::ConsolidaCatena(std::int32_t IdChiusura)
{
    if (!caricaCatena(*m_logAccess, IdChiusura, m_chiusura, "chiusura"))
        throw ScanError(QStringLiteral("Catena chiusura Id %1 non trovata in archivio").arg(IdChiusura));
    const std::int32_t idApertura = m_chiusura.IdCatenaColl();
    if (idApertura == 0)
        throw ScanError(QStringLiteral("Catena chiusura Id %1 non ha una catena di apertura collegata").arg(IdChiusura));
    if (!caricaCatena(*m_logAccess, idApertura, m_apertura, "apertura"))
        throw ScanError(QStringLiteral("Catena apertura Id %1 non trovata in archivio").arg(idApertura));

    const int n = std::min(m_chiusura.Count(), 4);
    const TMelvornLogData &primo = m_apertura[0];
    const TMelvornLogData &ultimo = m_chiusura[n - 1];
    TMelvornTimeData tempo;
    tempo.Data = primo.DataOra.date;
    tempo.Secondi = SecondiTra(primo.DataOra, ultimo.DataOra);
    tempo.DataOraInizio = primo.DataOra;
    tempo.DataOraFine = ultimo.DataOra;
    tempo.UserAutenticaz = ultimo.UserAutenticaz;
    tempo.Flag1 = ultimo.Flag1;
    for (int k = 1; k <= n; ++k)
        tempo.SetDato(k, m_chiusura[k - 1].DatoInput);
    tempo.IdCatenaApertura = m_apertura.IdCatena();
    tempo.IdCatenaChiusura = m_chiusura.IdCatena();
    tempo.SetRagSoc(CaricaRagioneSociale(m_apertura));
    try {
        m_timeAccess->Salva(tempo);
    } catch (const db::DbError &e) {
        throw ScanError(QStringLiteral("Errore durante il salvataggio del record MelvornTime\r\n") + e.message());
    }
}

bool TMelvornTimeConsolida::TabelleClientiPresenti()
{
    if (!m_tabelleClienti)
        m_tabelleClienti = db::EsisteTabellaTrans(QStringLiteral("ORDC"), m_tr) && db::EsisteTabellaTrans(QStringLiteral("CLIENTI"), m_tr);
    return *m_tabelleClienti;
}

// Empty unless every event of the opening chain has the same situation and
// control code, that code's data rule is "order number at DATO2", the
// second event's value is an order of ORDC with a customer code, and that
// customer is in CLIENTI. A database without ORDC or CLIENTI gives empty
// names instead of stopping every run.
QString TMelvornTimeConsolida::CaricaRagioneSociale(const TMelvornLogDataList &Apertura)
{
    if (Apertura.IsEmpty())
        return {};
    const std::int32_t situazione = Apertura[0].CodiceSituazione;
    const QString &codice = Apertura[0].ControlloCodice;
    for (int i = 1; i < Apertura.Count(); ++i)
        if (Apertura[i].CodiceSituazione != situazione || Apertura[i].ControlloCodice != codice)
            return {};

    if (!m_chiaveControl || m_chiaveControl->first != situazione || m_chiaveControl->second != codice) {
        if (!m_controlAccess)
            m_controlAccess = std::make_unique<TMelvornControlAccess>(m_tr);
        auto riga = std::make_unique<TMelvornControlData>();
        m_control = m_controlAccess->Carica(situazione, codice, *riga) ? std::move(riga) : nullptr;
        m_chiaveControl.emplace(situazione, codice);
    }
    if (!m_control || m_control->RegolaZemData != TMelvornControlData::RegolaOrdineCliente)
        return {};
    if (Apertura.Count() < 2 || !TabelleClientiPresenti())
        return {};

    if (!m_ordine)
        m_ordine = std::make_unique<db::Statement>(m_tr, QStringLiteral("SELECT * FROM ORDC WHERE SERDOC=:SERDOC"));
    m_ordine->param(QStringLiteral("SERDOC")) = Apertura[1].DatoInput;
    m_ordine->execute();
    const QString cliente = m_ordine->fetch() ? m_ordine->field(QStringLiteral("CODICECLIENTE")).asString() : QString();
    m_ordine->close();
    if (cliente.isEmpty())
        return {};

    if (!m_cliente)
        m_cliente = std::make_unique<db::Statement>(m_tr, QStringLiteral("SELECT * FROM CLIENTI WHERE CODICE=:CODICE"));
    m_cliente->param(QStringLiteral("CODICE")) = cliente;
    m_cliente->execute();
    const QString ragSoc = m_cliente->fetch() ? m_cliente->field(QStringLiteral("RAGSOC")).asString() : QString();
    m_cliente->close();
    return ragSoc;
}

} // namespace melvorn::scan
