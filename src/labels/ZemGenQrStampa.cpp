/*
 * Implements the QR label print over the shared work table ST_ZEMGENQR. A named lock in the
 * situation semaphores guards the table, and a single transaction, created on first use with
 * db::kConcurrencyNowait, carries every write. The one-statement steps (create, empty) are each
 * committed at once, while the insert run stays open until Conferma or Annulla. The expected order
 * is Prepara (lock, create if missing, empty), then Inizia, AggiungiImmagine for each image,
 * Conferma, then Anteprima or EditaReport. The destructor drops the statement and transaction
 * before it releases the lock, and every failure reaches the caller as LabelsError.
 */
#include "labels/ZemGenQrStampa.h"

#include "context/TabXForm.h"
#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/SemaforiSituazioni.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "labels/LabelsError.h"
#include "labels/RichiestaReport.h"
#include "platform/Paths.h"

#include <QFileInfo>

namespace melvorn::labels {

namespace {

// Used only for the existence check and the log text; the SQL strings below spell the same name
// themselves, so a rename must touch each statement.
const QString kTabella = QStringLiteral("ST_ZEMGENQR");

// Ends a transaction that a failed step left open, without hiding that failure.
void annulla(db::Transaction &t)
{
    try {
        // A transaction that never started or was already ended has nothing to roll back; a
        // rollback failure is only logged, so the caller still throws the error of the failed
        // step.
        if (t.isActive())
            t.rollback();
    } catch (const db::DbError &e) {
        qWarning("melvorn: rollback after a failed step of the QR print: %s", e.what());
    }
}

} // namespace

TZemGenQrStampa::TZemGenQrStampa(TTabXForm &TabX, int RighePerImmagine)
    : m_tabX(TabX), m_righePerImmagine(RighePerImmagine)
{
}

TZemGenQrStampa::~TZemGenQrStampa()
{
    // The table's rows go before the lock that keeps them.
    m_inserisci.reset();
    m_transazione.reset();
    // Releases the lock only when this component holds it; a component never prepared, or whose
    // Occupa failed, releases nothing.
    if (!m_semaforo || !m_semaforo->Occupato())
        return;
    try {
        m_semaforo->Libera();
    } catch (const db::DbError &e) {
        // The lock itself went with the transaction; only its log stamp is missing.
        qWarning("melvorn: release of the QR print lock not logged: %s", e.what());
    }
}

void TZemGenQrStampa::blocca()
{
    const QString nonConsentita = QStringLiteral("Operazione non consentita\r\n");
    const QString inCorso = QStringLiteral("Un'altra stampa dei QR Codes è in corso (%1su un'altra postazione o in un'altra "
                                           "finestra).\r\nRiprovare al suo termine.");
    try {
        // The semaphore is built once, with its tables made, and reused when blocca runs again;
        // the user number is narrowed to quint16.
        if (!m_semaforo) {
            m_semaforo = std::make_unique<db::TSemaforiSituazioni>(m_tabX.IBDatabase1, quint16(m_tabX.GetNumUser()));
            m_semaforo->CreaTabelle();
        }
        // When Occupato already reports the lock, a second Prepara goes on without calling Occupa
        // again.
        if (m_semaforo->Occupato() || m_semaforo->Occupa(NomeBlocco, m_tabX.GetNomeUser()))
            return;
        // With no known holder, or one without detail, chi stays empty and the text reads "(su
        // un'altra postazione...)"; otherwise it becomes e.g. "(utente U1, dalle 14:05, su
        // un'altra postazione...)".
        QString chi;
        if (const auto occupante = m_semaforo->UltimoOccupante(NomeBlocco); occupante && !occupante->dettaglio.isEmpty())
            chi = QStringLiteral("utente %1, dalle %2, ")
                      .arg(occupante->dettaglio, occupante->dataOra.toString(QStringLiteral("HH:mm")));
        throw LabelsError(nonConsentita + inCorso.arg(chi));
    } catch (const db::DbError &e) {
        // Only DbError is caught here, so the LabelsError thrown just above reaches the caller
        // unchanged.
        throw LabelsError(nonConsentita + MotivoErrore(e));
    }
}

db::Transaction &TZemGenQrStampa::transazione()
{
    // One transaction for the component: the DDL, the DELETE and the inserts all run in it, and
    // the destructor frees it.
    if (!m_transazione)
        m_transazione = std::make_unique<db::Transaction>(m_tabX.IBDatabase1, db::kConcurrencyNowait);
    return *m_transazione;
}

void TZemGenQrStampa::Prepara()
{
    blocca();
    bool esiste = false;
    try {
        // The database cause is only logged; the window gets the generic creation message.
        esiste = db::EsisteTabella(kTabella, m_tabX.IBDatabase1);
    } catch (const db::DbError &e) {
        qWarning("melvorn: cannot look for %s: %s", qUtf8Printable(kTabella), e.what());
        throw LabelsError(QStringLiteral("Errore durante la creazione della tabella ST_ZEMGENQR"));
    }
    if (!esiste)
        CreaTabella();
    // Runs even right after the table was made, so each print starts with no rows.
    SvuotaTabella();
}

void TZemGenQrStampa::CreaTabella()
{
    eseguiEConferma({QStringLiteral("CREATE TABLE ST_ZEMGENQR"), QStringLiteral("("),
                     QStringLiteral("  PROGRESSIVO Integer NOT NULL,"), QStringLiteral("  CODICE Varchar(40),"),
                     QStringLiteral("  IMMAGINE Varchar(256),"),
                     QStringLiteral("  CONSTRAINT ST_ZEMGENQR_PK PRIMARY KEY (PROGRESSIVO)"), QStringLiteral(")")},
                    QStringLiteral("Errore durante la creazione della tabella ST_ZEMGENQR"));
}

void TZemGenQrStampa::SvuotaTabella()
{
    eseguiEConferma({QStringLiteral("DELETE FROM ST_ZEMGENQR")},
                    QStringLiteral("Errore durante l'azzeramento della tabella ST_ZEMGENQR"));
}

void TZemGenQrStampa::eseguiEConferma(const QStringList &Sql, const QString &Errore)
{
    db::Transaction &t = transazione();
    try {
        // Restarts the transaction after an earlier commit, so CreaTabella and SvuotaTabella each
        // commit on their own.
        t.ensureStarted();
        db::Statement st(t, Sql);
        st.execute();
        t.commit();
    } catch (const db::DbError &e) {
        qWarning("melvorn: %s: %s", qUtf8Printable(Errore), e.what());
        // Rolled back before throwing so the shared transaction is not left active for the next
        // step.
        annulla(t);
        throw LabelsError(Errore);
    }
}

void TZemGenQrStampa::Inizia()
{
    // Numbering restarts at 1 each run; it relies on Prepara having emptied the table, or
    // PROGRESSIVO would clash with the primary key.
    m_ultimoProgressivo = 0;
    db::Transaction &t = transazione();
    try {
        t.ensureStarted();
    } catch (const db::DbError &e) {
        throw LabelsError(QStringLiteral("Errore durante il popolamento tabella di stampa\r\n") + MotivoErrore(e));
    }
}

void TZemGenQrStampa::AggiungiImmagine(const QString &File)
{
    try {
        // Prepared once on the shared transaction and reused for every image of the run.
        if (!m_inserisci)
            m_inserisci = std::make_unique<db::Statement>(
                transazione(), QStringList{QStringLiteral("INSERT INTO ST_ZEMGENQR("), QStringLiteral("  PROGRESSIVO,"),
                                           QStringLiteral("  CODICE,"), QStringLiteral("  IMMAGINE"), QStringLiteral(")"),
                                           QStringLiteral("VALUES("), QStringLiteral("  :PROGRESSIVO,"),
                                           QStringLiteral("  :CODICE,"), QStringLiteral("  :IMMAGINE"), QStringLiteral(")")});
        // CODICE is the file name without folder and last suffix: "C:/qr/A0001.jpg" gives "A0001".
        m_inserisci->param(QStringLiteral("CODICE")) = QFileInfo(File).completeBaseName();
        m_inserisci->param(QStringLiteral("IMMAGINE")) = File;
        // With RighePerImmagine 3 and two images, rows 1 to 3 carry the first image and 4 to 6 the
        // second; a value of 0 or less inserts nothing.
        for (int i = 0; i < m_righePerImmagine; ++i) {
            m_inserisci->param(QStringLiteral("PROGRESSIVO")) = m_ultimoProgressivo + 1;
            m_inserisci->execute();
            // Advanced only after execute succeeds, so UltimoProgressivo counts the rows actually
            // inserted.
            ++m_ultimoProgressivo;
        }
    } catch (const db::DbError &e) {
        throw LabelsError(QStringLiteral("Errore durante il popolamento tabella di stampa\r\n") + MotivoErrore(e));
    }
}

void TZemGenQrStampa::Conferma()
{
    try {
        transazione().commit();
    } catch (const db::DbError &e) {
        annulla(transazione());
        throw LabelsError(QStringLiteral("Errore durante il popolamento tabella di stampa\r\n") + MotivoErrore(e));
    }
}

void TZemGenQrStampa::Annulla() { annulla(transazione()); }

QString TZemGenQrStampa::PercorsoReport() const
{
    // The layout path is built from the "Directory bin" parameter and converted to a local path.
    return paths::toLocalPath(
        paths::joinPath(m_tabX.CaricaParametro(QStringLiteral("Directory bin")), QStringLiteral("Report\\ZEMGENQR.LBL")));
}

void TZemGenQrStampa::Anteprima()
{
    const QString percorso = PercorsoReport();
    // Only the preview checks the file; EditaReport goes to the designer even when the layout is
    // missing.
    if (!QFileInfo::exists(percorso))
        throw LabelsError(QStringLiteral("File %1 non trovato").arg(percorso));
    Stampa(false);
}

void TZemGenQrStampa::EditaReport() { Stampa(true); }

void TZemGenQrStampa::Stampa(bool Designer)
{
    TRichiestaReport richiesta;
    richiesta.NomeReport = PercorsoReport();
    richiesta.TitoloStampa = QStringLiteral("Stampa QRCodes");
    richiesta.NascondiOpzioniPrint = true;
    // PROGRESSIVO order keeps the copies of each image together, in the order the images were
    // added.
    richiesta.SQLStampa = QStringLiteral("SELECT * FROM ST_ZEMGENQR ORDER BY PROGRESSIVO");
    richiesta.EditaReportDiretto = Designer;
    InviaRichiestaReport(richiesta, m_tabX.GetNumUser());
}

} // namespace melvorn::labels
