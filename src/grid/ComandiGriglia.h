#pragma once

#include "dbutil/Transaction.h"

#include <QFont>
#include <QString>
#include <QStringList>

#include <functional>

namespace melvorn {
class TKVTGrid;
namespace db {
class Database;
} // namespace db
} // namespace melvorn

// The two commands of the grid's popup that reach higher layers: "Query"
// opens the query window, "Stampa" the grid print job. src/entry fills
// them; left empty, the item stops after the grid's own steps. A command
// reports a failure by throwing: the grid shows it and stays usable.
namespace melvorn::grid {

// What "Query" hands over: the grid's table (TabellaPrincipale, else the
// table its statement names), the query's database and the parameters of
// the query's transaction, and what the window passes on.
struct RichiestaQuery
{
    QString Tabella;
    db::Database *Database = nullptr;
    db::TpbSet ParametriTransazione;
    QString DirectoryBin;
    QString DirectoryLavoro;
    QString Ditta;
    bool EseguiSubito = false; // run the query at once
    QString FileIni;
    int Utente = 0;
};

// What "Stampa" hands over, after the grid stored its layout.
struct RichiestaStampa
{
    int CodiceProgetto = 0;
    // The stored (signed) situation: the layout just stored is under it.
    int Situazione = 0;
    int Utente = 0;
    QString TabellaPrincipale;
    QStringList SQL; // the statement the query runs now, with search and sort
    QString DirectoryBin;
    db::Database *DatabaseTabelle = nullptr;
    QFont Font;
    TKVTGrid *Griglia = nullptr; // the owner of the print job
};

using ComandoQuery = std::function<void(const RichiestaQuery &)>;
using ComandoStampa = std::function<void(const RichiestaStampa &)>;

void ImpostaComandoQuery(ComandoQuery Comando);
void ImpostaComandoStampa(ComandoStampa Comando);
const ComandoQuery &ComandoQueryImpostato();
const ComandoStampa &ComandoStampaImpostato();

} // namespace melvorn::grid
