#pragma once

#include "dbutil/FieldKind.h"
#include "grid/AspettoGriglia.h"

#include <QDate>
#include <QString>
#include <QStringList>

#include <optional>
#include <vector>

namespace melvorn::db {
class Database;
} // namespace melvorn::db

// The text of the grid's searches and the stored options of its search
// dialog. No widgets here: the grid reads the dialog and runs what these
// routines write.
namespace melvorn::grid {

// Kind of the searched field.
enum class TipoCampoRicerca { Testo = 1, Numero = 2, Data = 3, Blob = 4 };
TipoCampoRicerca TipoCampoRicercaDi(db::FieldKind kind);

// "AND" when a line of the statement, upper-cased, holds "WHERE"; else "WHERE".
QString Congiunzione(const QStringList &sql);

// A value as it goes between the apostrophes of a search literal: each
// apostrophe becomes "´", so that no value can end the literal.
QString ValoreRicerca(const QString &testo);

// A date typed as dd/mm/yyyy (exactly ten characters, after 30/12/1899).
std::optional<QDate> DataRicerca(const QString &testo);

// What the dialog holds when a search runs on one field.
struct ParametriRicerca
{
    QString Espressione; // the field's SQL expression
    TipoCampoRicerca Tipo = TipoCampoRicerca::Testo;
    bool DataOra = false; // a date-time column (Tipo Data)
    QString Testo;        // the text box
    QString Data1;        // the date edits (Tipo Data)
    QString Data2;
    bool Upper = false;
    int TipoRicerca = 0; // 0 ">=", 1 "LIKE %%" (contains), 2 "LIKE %" (starts with)
};

// The condition line of a search: empty when there is nothing to search
// for (empty text, or no first date); nothing when the input cannot be
// searched (a date that is no dd/mm/yyyy date, a ">=" on a number with a
// text that is no number), so that the previous result stays.
std::optional<QString> RigaCondizione(const QString &connettore, const ParametriRicerca &p);

// The ORDER BY line of the dialog's "Cresc." (1) and "Decres." (2); none
// for another choice.
QStringList RigheOrdineRicerca(int ordine, const ParametriRicerca &p);

// A field a search on every field looks at.
struct CampoGenerico
{
    QString Origine; // TABLE.COLUMN
    bool Testo = true; // a text or blob column; a number, date or time is not
};

// The lines a search on every field adds: one CONTAINING per field with an
// origin, in the order given; none when no field is left. A number, date
// or time never holds a character outside ASCII (and the engine refuses to
// compare it with one): with such a character in the text, those fields
// are left out.
QStringList RigheRicercaGenerica(const QStringList &sqlIniziale, const std::vector<CampoGenerico> &campi,
                                 const QString &testo);

// The search dialog's place and options for one grid and user (STOPOS1).
struct PosizioneRicerca
{
    int X = 0;
    int Y = 0;
    int TipoRicerca = 0; // INFO3
    bool Upper = false;  // INFO4 = 1
    int Ordine = 0;      // INFO1
};

// Empty when the grid has no row yet.
std::optional<PosizioneRicerca> LeggiPosizioneRicerca(db::Database &db, const QString &tabella,
                                                      const ChiaveAspetto &chiave);
// Writes the row when it is missing or differs; commits. True when it wrote.
bool SalvaPosizioneRicerca(db::Database &db, const QString &tabella, const ChiaveAspetto &chiave,
                           const PosizioneRicerca &p);

} // namespace melvorn::grid
