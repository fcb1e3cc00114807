#pragma once

#include "dbutil/FieldKind.h"

#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

// The statement builder of the query tool: turns rows of the field list into
// the lines of one SELECT. No database, no widgets: the engine hands it the
// field types.
namespace melvorn::query {

// One row of the field list.
struct RigaCampo
{
    int Numero = 0;
    QString Nome;
    int Mostra = 0;
    QString Condizione;

    bool operator==(const RigaCampo &) const = default;
};

// Row kinds (Mostra).
namespace mostra {
inline constexpr int Nascosto = 0;        // not shown; its condition still filters
inline constexpr int Mostrato = 1;        // shown in the answer
inline constexpr int Successiva = 4;      // "QUERY SUCCESSIVA" / "QUERY PRECEDENTE" of the archive
inline constexpr int MostratoAltro = 5;   // shown, like 1
inline constexpr int Affiancato = 6;      // shown, in the first query of a side-by-side list
inline constexpr int Blocco = 7;          // "QUERY BLOCCATA"
inline constexpr int Collegamento = 8;    // link of a joined table to the main table
inline constexpr int TestataLeft = 9;     // header of a LEFT-joined table, or of a side-by-side query
inline constexpr int TestataRight = 3;    // header of a RIGHT-joined table

inline bool Mostrata(int m) { return m == Mostrato || m == MostratoAltro || m == Affiancato; }
inline bool Testata(int m) { return m == TestataLeft || m == TestataRight; }
} // namespace mostra

// The framework's field-type ordinals, as the query tool speaks of them.
namespace tipo {
inline constexpr int Sconosciuto = 0;
inline constexpr int Stringa = 1;
inline constexpr int Smallint = 2;
inline constexpr int Intero = 3;
inline constexpr int Word = 4;
inline constexpr int Booleano = 5;
inline constexpr int Float = 6;
inline constexpr int Valuta = 7;
inline constexpr int Bcd = 8;
inline constexpr int Data = 9;
inline constexpr int Ora = 10;
inline constexpr int DataOra = 11;
inline constexpr int Blob = 15;
inline constexpr int Memo = 16;
inline constexpr int Largeint = 25;
} // namespace tipo

int TipoCampoDaKind(db::FieldKind kind);
// The numeric codes of the field-list keys (2, 3, 4, 6), large integer with them.
bool TipoNumerico(int Tipo);

// What the builder needs to know of a field.
struct InfoCampo
{
    int Tipo = tipo::Sconosciuto;
    int Lunghezza = 0; // declared characters of a text field
};

// "A.CODICE": a letter, the alias, then a point.
bool NomeQualificato(const QString &Nome);
// A field of the list as the statement names it: "XX." before a field of the
// main table; a name that is no plain upper-case identifier between double
// quotes (XX."Set").
QString RiferimentoCampo(const QString &Nome);

// The CALC expression of a condition: everything after the word CALC, as
// written, up to the ")" that closes the bracket CALC stands in. Empty when
// the condition holds no CALC (a whole word outside quoted text).
QString EstraiCalc(const QString &Condizione);
// The condition in upper case when it holds the word EXTRACT, else empty.
QString EstraiExtract(const QString &Condizione);
// Whether the expression calls an aggregate: SUM, COUNT, MIN, MAX, AVG or
// SUMNOGROUP as a whole word followed by "(" (blanks allowed before it).
bool TestGroupBy(const QString &Espressione);

// Prefixes every whole, unquoted occurrence of Nome (exact case) with "XX.",
// except a name that follows AS. Quoted text and quoted names stay as written.
QString PrefissaNome(const QString &Testo, const QString &Nome);

// The contains-match of a field: its text, cast when it is no memo, holds
// Valore in any letter case. Valore is put into a literal that it cannot end.
QString CondizioneContiene(const QString &Nome, const QString &Valore, const InfoCampo &Info);

// The lines of one SELECT over the rows of the field list, with the marks
// that the run reads.
struct StatementQuery
{
    QStringList Righe;
    bool SommaProg = false; // a CALC expression asks for running sums
    bool Intero = false;    // a CALC expression asks for integer parts
};

class TCostruttoreSql
{
public:
    using CercaCampo = std::function<InfoCampo(const QString &Nome)>;

    // Tabella: the main table, which gets the alias XX.
    TCostruttoreSql(QString Tabella, CercaCampo Cerca) : m_tabella(std::move(Tabella)), m_cerca(std::move(Cerca)) {}

    StatementQuery Costruisci(const std::vector<RigaCampo> &Righe) const;

private:
    // A WHERE or ON term from a row's condition.
    QString Termine(const RigaCampo &Riga) const;

    QString m_tabella;
    CercaCampo m_cerca;
};

// The queries of a list with side-by-side queries: the Numero of the first
// and the last row of each, in list order.
struct Segmento
{
    int Primo = 0;
    int Ultimo = 0;
    bool operator==(const Segmento &) const = default;
};
std::vector<Segmento> SegmentiAffiancati(const std::vector<RigaCampo> &Righe);
// The rows whose Numero lies between Primo and Ultimo.
std::vector<RigaCampo> RigheTra(const std::vector<RigaCampo> &Righe, int Primo, int Ultimo);
// The segments' statements joined by lines "UNION".
QStringList UnisciSegmenti(const std::vector<QStringList> &Segmenti);
// The statement as the copy command shows it: every apostrophe doubled.
QStringList RigheMemo(const QStringList &Righe);

} // namespace melvorn::query
