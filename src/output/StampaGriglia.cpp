/*
 * Opens the options dialog of a grid print on a new TKVTGridStampa job, filled from the grid's
 * data, and waits for the dialog to close.
 */
#include "output/StampaGriglia.h"

#include "output/KVTGridStampa.h"
#include "output/StKVTGridForm.h"

#include <QFont>
#include <QWidget>

#include <memory>

namespace melvorn::output {

void StampaGriglia(qint32 CodiceProgetto, qint32 Situazione, qint32 Utente, const QString &TabellaPrincipale,
                   const QStringList &SQL, const QString &DirectoryBin, db::Database *Database, const QFont &Font,
                   QWidget *Owner)
{
    // The owner keeps the job; without one it goes with the dialog.
    std::unique_ptr<TKVTGridStampa> senzaOwner;
    auto *stampa = new TKVTGridStampa(Owner);
    // Without an owner the job is deleted on return. senzaOwner is declared before the form, so
    // the form, which refers to the job, is destroyed first.
    if (!Owner)
        senzaOwner.reset(stampa);
    stampa->CodiceProgetto = CodiceProgetto;
    stampa->Situazione = Situazione;
    stampa->Utente = Utente;
    stampa->Titolo = TabellaPrincipale;
    // Each line, the last included, ends with CRLF.
    for (const QString &riga : SQL)
        stampa->SQLStampa += riga + QStringLiteral("\r\n");
    stampa->Cartella = DirectoryBin;
    stampa->Database = Database;

    TStKVTGridForm form(Owner, *stampa);
    form.setFont(Font);
    form.exec();
}

} // namespace melvorn::output
