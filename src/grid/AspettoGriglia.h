#pragma once

#include <QString>
#include <QStringList>

#include <cstdint>
#include <optional>
#include <vector>

namespace melvorn::db {
class Database;
class Transaction;
} // namespace melvorn::db

// The data grid's settings tables: stored layouts and sort orders (STOASP1),
// per-user grid settings (SETGRID) and the switch DisabilitaMemPosGriglie
// (TABX). No widgets here: the grid applies what these routines read and
// hands them what it shows. Engine failures pass to the caller as DbError.
namespace melvorn::grid {

// Project, stored (signed) situation and user of one grid's rows.
struct ChiaveAspetto
{
    int Progetto = 0;
    int Situazione = 0;
    int Utente = 0;

    // "WHERE (CodiceSituazione=n)", "AND (CodiceUtente=n)", "AND (CodiceProgetto=n)".
    QStringList Righe() const;
};

// Fields that are not table columns and the SQL expression of each, at
// the same index. Names are compared without regard to case.
struct CampiPersonalizzati
{
    QStringList Nomi;
    QStringList Decodifiche;

    std::optional<QString> Decodifica(const QString &campo) const;
    bool Contiene(const QString &campo) const { return Decodifica(campo).has_value(); }
    // A field's SQL expression: its decoding; else its origin TABLE.COLUMN
    // upper-cased; else the field name.
    QString Espressione(const QString &campo, const QString &origine) const;
};

struct ChiaveOrdinamento
{
    QString Campo;       // upper-case field name
    QString Espressione; // SQL expression
    int Posizione = -1;  // column index
    int Direzione = 1;   // 1 ascending, 2 descending
};

// Sort state: mode 0 not yet known, 1 single key, 2 several keys.
struct StatoOrdinamento
{
    std::int16_t Modo = 0;
    QString Campo;   // CampoOrdinamento
    QString Origine; // OrigineOrdinamento
    int Posizione = -1;
    int Direzione = 1;
    std::vector<ChiaveOrdinamento> Chiavi; // ChiaviOrdinamento; NumeroChiavi is its size

    // ORDINAMENTO stored for a column of the field: the direction for the
    // single key, ±10·(k+1) for key k; nothing for any other column.
    std::optional<int> Codice(const QString &campo) const;
};

// From SETGRID, with the defaults where a value is missing.
struct ImpostazioniGriglia
{
    std::uint32_t ColoreRecordSelezionato = 0x80000001;
    std::uint32_t ColoreCampiIndicizzati = 65535;
    std::uint32_t ColoreCampoOrdinamento = 255;
    bool TimerRicerca = true;
    bool RicercaF5Sempre = false;
};

ImpostazioniGriglia LeggiImpostazioni(db::Database &db, const QString &tabella, int utente, int progetto);

// The TABX row DisabilitaMemPosGriglie of the user: true when its text is
// the number 1; a text that is no number means not disabled. Empty when
// there is no row.
std::optional<bool> LeggiMemPosDisabilitata(db::Database &db, int utente);

// Decides the mode when it is not known yet, then reloads the keys of the
// stored layout into s.
void LeggiOrdinamento(db::Database &db, const QString &tabella, const ChiaveAspetto &chiave,
                      const CampiPersonalizzati &personalizzati, StatoOrdinamento &s);

// The ORDER BY lines for the stored sort of a query: the keys that the
// statement sqlSonda really has (it is prepared and described in tr, never
// run); with no key at all, the primary key of tabellaPrincipale.
QStringList RigheOrderBy(const StatoOrdinamento &s, const CampiPersonalizzati &personalizzati,
                         db::Transaction &tr, const QString &sqlSonda, const QString &tabellaPrincipale);

// "TABLE.F1,TABLE.F2" of the primary key, empty when the table has none.
QString ChiavePrimaria(db::Transaction &tr, const QString &tabella);

// One stored row of a layout.
struct RigaAspetto
{
    QString NomeCampo;
    std::optional<double> Larghezza;
    std::optional<int> Posizione;
    std::optional<QString> NomeColonna;
    std::optional<int> Ordinamento;
    std::optional<int> Visibile;
    std::optional<std::int32_t> ColoreColonna;
    QString Origine;
};

// The stored rows in ascending POSIZIONE.
std::vector<RigaAspetto> LeggiAspetto(db::Database &db, const QString &tabella, const ChiaveAspetto &chiave);

// One column of the grid as it stands, in column order.
struct ColonnaAspetto
{
    QString NomeCampo;
    QString Origine; // the field's SQL expression
    QString Titolo;
    int Larghezza = 0;
    std::uint32_t Colore = 0;
    bool Visibile = true;
};

// Stores the columns and the sort codes in one transaction when they differ
// from the stored rows (count, names, positions, widths, sort codes); a
// failure leaves the stored layout as it was. True when it wrote.
bool SalvaAspetto(db::Database &db, const QString &tabella, const ChiaveAspetto &chiave,
                  const std::vector<ColonnaAspetto> &colonne, const StatoOrdinamento &s);

} // namespace melvorn::grid
