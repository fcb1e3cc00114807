#pragma once

#include "output/CopiaRisposta.h"

#include "dbutil/FieldKind.h"
#include "dbutil/Value.h"

#include <QFont>
#include <QString>

#include <functional>
#include <vector>

class QAbstractItemModel;

namespace melvorn::db {
class MemTable;
}

namespace melvorn::output {

// One column of a query answer as printing, export and charts see it.
struct CampoRisposta
{
    QString Nome;      // the answer's field name
    QString Etichetta; // the column's title on screen
    db::FieldKind Tipo = db::FieldKind::Unknown;
    int Larghezza = 0; // display width in characters
    bool Visibile = true;
    int Posizione = 0; // place on screen, 0 = first
    int Codice = 0;    // sort and totals code (five digits, see the query tool)
    int Decimali = 0;  // digits after the point of a BCD field
};

// What the query window hands to printing, export and charts, which never
// see the window itself. Pointers stay valid while the window is open.
struct DescrizioneRisposta
{
    // The answer's statement and transaction, or the local table that holds it.
    SorgenteRisposta Sorgente;
    // The rows as the answer grid shows them.
    const QAbstractItemModel *Righe = nullptr;
    // In the statement's order, hidden ones included.
    std::vector<CampoRisposta> Campi;

    // The one-record view (NomeCampo, Dato: the shown fields in the order
    // shown) and its longest Dato. While it is shown, Campi keep the
    // statement's order and all count as visible.
    bool RecordSingolo = false;
    const db::MemTable *TabellaRecord = nullptr;
    int LunghezzaMassimaDato = 0;

    QFont FontQuery;
    QString Ditta;
    QString NomeTabella;
    QString DirectoryLavoro;
    QString DirectoryBin;

    // The one-record view's own columns (NomeCampo, Dato) with the display
    // widths its grid gives them; empty while the answer is shown.
    std::vector<CampoRisposta> CampiRecord;

    // The rows the window holds, read in place in the order shown (charts):
    // LeggiTutto reads the rows not yet fetched and answers how many there
    // are (an engine failure passes as db::DbError); Valore is the value of
    // a field (statement order) in a row.
    std::function<int()> LeggiTutto;
    std::function<db::Value(int Riga, int Campo)> Valore;
};

} // namespace melvorn::output
