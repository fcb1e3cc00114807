#pragma once

#include "dbutil/LocalTable.h"
#include "dbutil/Value.h"
#include "query/CostruttoreSql.h"
#include "query/RispostaQuery.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace melvorn::db {
struct ColumnInfo;
}

// Running sums (SOMMAPROG) and integer parts (INTEROKVT): columns the
// statement cannot compute. The engine runs the statement without them,
// copies its rows into a local table with one float column per expression,
// fills those columns as the rows go by, and the answer shows the table.
namespace melvorn::query {

// The text with every blank removed.
QString EliminaSpazzi(const QString &Testo);
// The new column's name: what follows the word AS up to ")" or the end,
// blanks removed; "XXXXXX" without AS.
QString EstraiNomeCampoSommaProg(const QString &Espressione);
// The text between the first "(" after the keyword and the next ")",
// blanks removed; empty without brackets.
QString ArgomentiProcedura(const QString &Espressione, const QString &Parola);
// SOMMAPROG(field, sort list): the field to sum and the sort list (what
// follows the first comma, empty without one).
struct ArgomentiSommaProg
{
    QString Campo;
    QString Ordinamento;
};
ArgomentiSommaProg EstraiNomeCampoDaSommare(const QString &Espressione);
// INTEROKVT(field): the field whose integer part is taken.
QString EstraiNomeCampoDaCalcolareIntero(const QString &Espressione);

enum class Procedura { SommaProg, Intero };
// The word a procedure is asked for by, and the local table it fills
// (folder under the work folder, table name).
QString ParolaProcedura(Procedura P);
QString CartellaProcedura(Procedura P);
QString TabellaProcedura(Procedura P);

// A check of the expressions failed; the message is meant for the user.
class ErroreProcedura : public std::runtime_error
{
public:
    explicit ErroreProcedura(const QString &Messaggio);
    QString Messaggio() const { return QString::fromUtf8(what()); }
};

// A column that a procedure adds: its name and the answer column it reads.
struct ColonnaProcedura
{
    QString Nome;
    int Campo = 0;
};
// The columns of the list rows whose CALC expression holds the procedure's
// word, in list order. Throws ErroreProcedura when an expression names no
// field, names a field the answer lacks or that is no number, or would add
// a column whose name the answer (or an earlier expression) has.
std::vector<ColonnaProcedura> ColonneProcedura(Procedura P, const std::vector<RigaCampo> &Righe,
                                               const std::vector<ColonnaRisposta> &Colonne);
// The sort list of the running sums: that of the last row asking for one,
// blanks removed.
QString OrdinamentoSommaProg(const std::vector<RigaCampo> &Righe);

// An answer column as the answer shows it, and as the local table keeps it
// (a text over 255 characters becomes a memo, whole).
ColonnaRisposta ColonnaDaDescrizione(const db::ColumnInfo &Colonna);
db::LocalField CampoLocale(const ColonnaRisposta &Colonna, const db::ColumnInfo *Descrizione);

// A sum that adds integers and decimals exactly and floats as floats; NULL adds 0.
class SommaProgressiva
{
public:
    void Aggiungi(const db::Value &Valore);
    double Valore() const;

private:
    __int128 m_esatta = 0;
    int m_scala = 0;
    double m_float = 0;
};

// The integer part of a number, toward zero; NULL stays NULL.
db::Value ParteIntera(const db::Value &Valore);

// The local table of a procedure, written as its rows come, and the same
// rows kept for the answer.
class TTabellaProcedura
{
public:
    // Prepares the table in the folder (created when missing): an existing
    // table of the name is emptied and rebuilt; one held by another program
    // leaves it for the next free numbered name. Throws
    // db::LocalTableError or dbutil::FileError.
    TTabellaProcedura(const QString &Cartella, const QString &Nome, std::vector<ColonnaRisposta> Colonne,
                      const std::vector<db::LocalField> &Campi);
    // Removes what was written unless Chiudi() was reached.
    ~TTabellaProcedura();
    TTabellaProcedura(const TTabellaProcedura &) = delete;
    TTabellaProcedura &operator=(const TTabellaProcedura &) = delete;

    const QString &NomeTabella() const;
    void Aggiungi(std::vector<db::Value> Riga);
    // Writes the table out; its rows for the answer.
    TabellaRisposta Chiudi();

private:
    db::LocalTable m_tabella;
    TabellaRisposta m_risposta;
    bool m_chiusa = false;
};

} // namespace melvorn::query
