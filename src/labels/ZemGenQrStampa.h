#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

#include <memory>

namespace melvorn {
class TTabXForm;
}

namespace melvorn::db {
class Statement;
class TSemaforiSituazioni;
class Transaction;
} // namespace melvorn::db

namespace melvorn::labels {

// The label print of the QR codes: lists the images in the work table
// ST_ZEMGENQR of the main database, several rows per image, and hands the
// layout ZEMGENQR.LBL over that table to the report library. Failures
// throw LabelsError with the text the window shows.
//
// The table is one for every user: from Prepara until the component is
// freed (after the library's call has returned) it holds the named lock
// "ST_ZEMGENQR", so that no other print empties or refills the table under
// it.
class TZemGenQrStampa
{
public:
    static inline const QString NomeBlocco = QStringLiteral("ST_ZEMGENQR");

    explicit TZemGenQrStampa(TTabXForm &TabX, int RighePerImmagine = 1);
    ~TZemGenQrStampa(); // releases the lock
    TZemGenQrStampa(const TZemGenQrStampa &) = delete;
    TZemGenQrStampa &operator=(const TZemGenQrStampa &) = delete;

    // Takes the lock of the table (another print holding it: "Operazione
    // non consentita" naming its user, at once), makes the table when it is
    // missing, then empties it.
    void Prepara();
    void CreaTabella();
    void SvuotaTabella();

    // A print run: Inizia, AggiungiImmagine for each image, then Conferma;
    // rows of a run that is not confirmed are rolled back.
    void Inizia();
    void AggiungiImmagine(const QString &File);
    void Conferma();
    void Annulla();
    qint32 UltimoProgressivo() const { return m_ultimoProgressivo; }

    // The layout file: "Report\ZEMGENQR.LBL" in the company's bin folder,
    // found whatever the letter case.
    QString PercorsoReport() const;
    // The preview; "File %s non trovato" when the layout is missing.
    void Anteprima();
    // The layout designer (it makes a missing layout).
    void EditaReport();
    void Stampa(bool Designer);

private:
    void blocca();
    db::Transaction &transazione();
    // One statement in the component's transaction, committed; a failure
    // throws Errore.
    void eseguiEConferma(const QStringList &Sql, const QString &Errore);

    TTabXForm &m_tabX;
    int m_righePerImmagine;
    qint32 m_ultimoProgressivo = 0;
    std::unique_ptr<db::Transaction> m_transazione;
    std::unique_ptr<db::Statement> m_inserisci;
    std::unique_ptr<db::TSemaforiSituazioni> m_semaforo;
};

} // namespace melvorn::labels
