/*
 * Holds the query window's answer in one of two modes: a database cursor read in pages into a
 * packed row store, or a local in-memory table sorted in memory. Open runs the statement or, for a
 * local table, sorts its rows by the ORDER BY lines. Close and Svuota tear down either mode. Every
 * structure change is wrapped in StrutturaInCambio/StrutturaCambiata and every page of rows in
 * RigheInArrivo/RigheArrivate, so a model can reset or insert in step.
 */
#include "query/RispostaQuery.h"

#include "dbutil/DbError.h"
#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "platform/Win1252.h"

#include <QRegularExpression>

#include <algorithm>
#include <limits>
#include <numeric>
#include <stdexcept>

namespace melvorn::query {

namespace {

// A column of the sort: its index and direction.
struct Chiave
{
    int Campo = 0;
    bool Decrescente = false;
};

db::DbError ErroreOrdinamento(const QString &testo)
{
    return db::DbError(QStringLiteral("TRispostaQuery::Open"),
                       QStringLiteral("Dynamic SQL Error\nInvalid ORDER BY: ") + testo);
}

// The sort lines after the statement of a local table: the column numbers
// (from 1) with their direction. Empty when there are none.
std::vector<Chiave> ChiaviOrdinamento(const QStringList &sql, int colonne)
{
    // The last line that is exactly ORDER BY wins; the lines after it, joined, form the sort list.
    qsizetype inizio = -1;
    for (qsizetype i = 0; i < sql.size(); ++i)
        if (sql[i].trimmed().compare(QLatin1String("ORDER BY"), Qt::CaseInsensitive) == 0)
            inizio = i;
    if (inizio < 0)
        return {};
    const QString testo = sql.mid(inizio + 1).join(QLatin1Char(' '));
    static const QRegularExpression termine(
        QStringLiteral("^\\s*([0-9]+)(?:\\s+(ASC|ASCENDING|DESC|DESCENDING))?\\s*$"),
        QRegularExpression::CaseInsensitiveOption);
    std::vector<Chiave> chiavi;
    for (const QString &t : testo.split(QLatin1Char(','))) {
        const QRegularExpressionMatch m = termine.match(t);
        // Example with 3 columns: "2 DESC, 1" gives keys {1 descending, 0 ascending}. A term such
        // as "4" or "NAME" throws, since a term that is not a number counts as 0. A bare trailing
        // ORDER BY also throws, for its one empty term.
        const int colonna = m.hasMatch() ? m.captured(1).toInt() : 0;
        if (colonna < 1 || colonna > colonne)
            throw ErroreOrdinamento(t.trimmed());
        chiavi.push_back({colonna - 1, m.captured(2).startsWith(QLatin1String("DESC"), Qt::CaseInsensitive)});
    }
    return chiavi;
}

bool numero(db::Value::Type t)
{
    return t == db::Value::Type::Int || t == db::Value::Type::Decimal || t == db::Value::Type::Double;
}

template <typename T>
int confronta(const T &a, const T &b)
{
    return a < b ? -1 : (b < a ? 1 : 0);
}

// -1, 0, 1 as the database orders two values of a column (NULL smallest).
int ConfrontaValori(const db::Value &a, const db::Value &b, const QByteArray *ta, const QByteArray *tb)
{
    // NULL sorts before any value; two NULLs are equal.
    if (a.isNull() || b.isNull())
        return a.isNull() == b.isNull() ? 0 : (a.isNull() ? -1 : 1);
    const auto tipoA = a.type(), tipoB = b.type();
    if (ta && tb)
        return confronta(*ta, *tb);
    if (numero(tipoA) && numero(tipoB)) {
        // Two integers, or two decimals of the same scale, compare exactly; any other numeric mix
        // is compared as doubles.
        if (tipoA == db::Value::Type::Int && tipoB == db::Value::Type::Int)
            return confronta(a.toInt64(), b.toInt64());
        if (tipoA == db::Value::Type::Decimal && tipoB == db::Value::Type::Decimal
            && a.toDecimal().scale == b.toDecimal().scale)
            return confronta(a.toDecimal().value, b.toDecimal().value);
        return confronta(a.toDouble(), b.toDouble());
    }
    switch (tipoA) {
    case db::Value::Type::Bool: return confronta(a.toBool(), b.toBool());
    case db::Value::Type::Date:
    case db::Value::Type::Timestamp: {
        // A positive ticksTo result is read as a coming before b.
        const std::int64_t d = a.toTimestamp().ticksTo(b.toTimestamp());
        return d > 0 ? -1 : (d < 0 ? 1 : 0);
    }
    case db::Value::Type::Time: return confronta(a.toTime().ticks, b.toTime().ticks);
    case db::Value::Type::Bytes: return confronta(a.toBytes(), b.toBytes());
    // Remaining types compare by their Windows-1252 bytes, without the trailing-blank trim that
    // TestoOrdinamento applies.
    default: return confronta(win1252::encode(a.toString()), win1252::encode(b.toString()));
    }
}

// A text as the database compares it: its bytes, trailing blanks ignored.
QByteArray TestoOrdinamento(const db::Value &v)
{
    QByteArray b = win1252::encode(v.toString());
    qsizetype n = b.size();
    // Example: "AB  " and "AB" give the same bytes and so compare equal; leading blanks are kept.
    while (n > 0 && b[n - 1] == ' ')
        --n;
    b.truncate(n);
    return b;
}

} // namespace

QStringList StatementTabellaLocale(const QString &Nome)
{
    return {QStringLiteral("SELECT *"), QStringLiteral("FROM ") + db::NomeSQL(Nome)};
}

// The statements run in the transaction, on its database.
TRispostaQuery::TRispostaQuery(db::Database &, db::Transaction &Transaction, QObject *parent)
    : QObject(parent), m_tr(&Transaction)
{
}

// The answer closes silently: whoever listened is going too.
TRispostaQuery::~TRispostaQuery() = default;

// Close first so listeners see the old answer go, then forget any local table: the next Open runs
// Righe on the engine.
void TRispostaQuery::NuovoStatement(const QStringList &Righe)
{
    Close();
    m_locale.reset();
    m_ordine.clear();
    m_sql = Righe;
}

void TRispostaQuery::Open()
{
    // An answer already open is left as it is; Close first to run it again.
    if (Active())
        return;
    if (m_locale) {
        ApriLocale();
        return;
    }
    // The cursor is built and executed before any signal, so a failing statement throws before the
    // model is told anything.
    auto cursore = std::make_unique<db::Statement>(*m_tr);
    cursore->setSql(m_sql);
    cursore->execute();

    emit StrutturaInCambio();
    m_cursore = std::move(cursore);
    m_righe.reset(m_cursore->columns());
    m_righeAnnunciate = 0;
    m_fine = false;
    m_attiva = true;
    emit StrutturaCambiata();
    try {
        // A failure on the first page empties the answer again before rethrowing, so Open ends
        // either open with a page or closed.
        CaricaRighe(RighePerPagina);
    } catch (const db::DbError &) {
        Svuota();
        throw;
    }
}

void TRispostaQuery::ApriLocale()
{
    // Sort lines that do not fit the table throw here, before anything changes.
    const std::vector<Chiave> chiavi = ChiaviOrdinamento(m_sql, int(m_locale->Colonne.size()));
    const auto &righe = m_locale->Righe;
    std::vector<int> ordine(righe.size());
    std::iota(ordine.begin(), ordine.end(), 0);
    if (!chiavi.empty()) {
        // Texts compare by their bytes: worked out once per row.
        std::vector<std::vector<QByteArray>> testi(chiavi.size());
        for (size_t k = 0; k < chiavi.size(); ++k) {
            if (m_locale->Colonne[size_t(chiavi[k].Campo)].Tipo != db::FieldKind::String
                && m_locale->Colonne[size_t(chiavi[k].Campo)].Tipo != db::FieldKind::Memo)
                continue;
            testi[k].reserve(righe.size());
            for (const auto &r : righe)
                testi[k].push_back(TestoOrdinamento(r[size_t(chiavi[k].Campo)]));
        }
        // The stable sort keeps the table's own order among rows with equal keys; with no keys the
        // order stays 0, 1, 2 and so on.
        std::stable_sort(ordine.begin(), ordine.end(), [&](int a, int b) {
            for (size_t k = 0; k < chiavi.size(); ++k) {
                const size_t campo = size_t(chiavi[k].Campo);
                const bool conTesti = !testi[k].empty();
                int c = ConfrontaValori(righe[size_t(a)][campo], righe[size_t(b)][campo],
                                        conTesti ? &testi[k][size_t(a)] : nullptr,
                                        conTesti ? &testi[k][size_t(b)] : nullptr);
                // Descending negates the whole comparison, so NULLs, first when ascending, go
                // last.
                if (chiavi[k].Decrescente)
                    c = -c;
                if (c != 0)
                    return c < 0;
            }
            return false;
        });
    }
    emit StrutturaInCambio();
    m_ordine = std::move(ordine);
    m_localeAttiva = true;
    emit StrutturaCambiata();
}

void TRispostaQuery::Close()
{
    // A local table is only deactivated; m_locale stays, so the next Open sorts it again.
    if (m_localeAttiva) {
        emit StrutturaInCambio();
        m_localeAttiva = false;
        m_ordine.clear();
        emit StrutturaCambiata();
    }
    if (m_attiva)
        Svuota();
}

void TRispostaQuery::Svuota()
{
    emit StrutturaInCambio();
    m_cursore.reset();
    m_righe.reset({});
    m_righeAnnunciate = 0;
    m_fine = true;
    m_attiva = false;
    emit StrutturaCambiata();
}

void TRispostaQuery::MostraTabella(TabellaRisposta Tabella)
{
    // The table replaces the statement; its two-line statement is set, so a later Close and Open
    // reads it again, unsorted unless sort lines are added.
    Close();
    m_sql = StatementTabellaLocale(Tabella.Nome);
    m_locale = std::move(Tabella);
    ApriLocale();
}

void TRispostaQuery::MostraTabella(const db::MemTable &Righe)
{
    TabellaRisposta t;
    for (int c = 0; c < Righe.fieldCount(); ++c) {
        const db::MemField &f = Righe.fieldDef(c);
        // Each column's width comes from the field's kind and size with 0 decimals; the values are
        // then copied row by row.
        t.Colonne.push_back({f.name, f.kind, db::displayWidthOf(f.kind, unsigned(f.size), 0)});
    }
    t.Righe.reserve(size_t(Righe.rowCount()));
    for (int r = 0; r < Righe.rowCount(); ++r) {
        std::vector<db::Value> riga;
        for (int c = 0; c < Righe.fieldCount(); ++c)
            riga.push_back(Righe.value(r, c));
        t.Righe.push_back(std::move(riga));
    }
    MostraTabella(std::move(t));
}

int TRispostaQuery::FieldCount() const
{
    // A closed local table reports no columns, yet FieldName and FieldKind still read its columns
    // by index.
    if (m_locale)
        return m_localeAttiva ? int(m_locale->Colonne.size()) : 0;
    return m_righe.columnCount();
}

QString TRispostaQuery::FieldName(int campo) const
{
    if (m_locale)
        return m_locale->Colonne.at(size_t(campo)).Nome;
    const db::ColumnInfo &c = m_righe.columns().at(size_t(campo));
    return c.alias.isEmpty() ? c.name : c.alias;
}

db::FieldKind TRispostaQuery::FieldKind(int campo) const
{
    return m_locale ? m_locale->Colonne.at(size_t(campo)).Tipo : m_righe.columns().at(size_t(campo)).kind();
}

int TRispostaQuery::DisplayWidth(int campo) const
{
    return m_locale ? m_locale->Colonne.at(size_t(campo)).Larghezza
                    : m_righe.columns().at(size_t(campo)).displayWidth();
}

// The stored scale is negated: a scale of -2 reports 2 decimals.
int TRispostaQuery::Decimali(int campo) const { return m_locale ? 0 : -m_righe.columns().at(size_t(campo)).scale; }

// A local table has every row present; a cursor counts only the rows already announced, not rows
// stored but not yet signalled.
int TRispostaQuery::RecordCount() const { return m_locale ? int(m_ordine.size()) : m_righeAnnunciate; }

bool TRispostaQuery::TuttoLetto() const { return m_locale || !m_attiva || m_fine; }

int TRispostaQuery::CaricaRighe(int massimo)
{
    // A finished answer or a non-positive maximum reads nothing.
    if (TuttoLetto() || massimo <= 0)
        return 0;
    // Rows land in the store beyond the count, where nobody looks, and
    // count only once the listeners have been told they are coming.
    return db::fetchRows(
        *m_cursore, massimo, m_fine, [this] { m_righe.append(*m_cursore); },
        [this](int lette) {
            // Example: with 256 rows known and 100 read, rows 256 to 355 are announced, then the
            // count becomes 356.
            emit RigheInArrivo(m_righeAnnunciate, m_righeAnnunciate + lette - 1);
            m_righeAnnunciate += lette;
            emit RigheArrivate();
        });
}

void TRispostaQuery::CaricaTutto() { CaricaRighe(std::numeric_limits<int>::max()); }

db::Value TRispostaQuery::Valore(int riga, int campo) const
{
    // Local rows are reached through m_ordine, so row 0 is the first row in sorted order; at()
    // throws out_of_range for a bad row or column.
    if (m_locale)
        return m_locale->Righe.at(size_t(m_ordine.at(size_t(riga)))).at(size_t(campo));
    // Rows stored but not yet announced are refused like rows never read.
    if (riga < 0 || riga >= m_righeAnnunciate)
        throw std::out_of_range("TRispostaQuery::Valore");
    return m_righe.value(riga, campo);
}

QString TRispostaQuery::TestoCampo(int riga, int campo) const { return db::displayText(Valore(riga, campo)); }

} // namespace melvorn::query
