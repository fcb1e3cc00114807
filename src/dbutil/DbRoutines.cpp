/*
 * Shared helpers that open short transactions, ask one-value questions of the engine and turn
 * values into SQL text. Every question funnels through singleInt64, which runs a statement and
 * reads the first column of its first row. System-table lookups bind the name as a positional
 * parameter, while counts and generator reads paste their text. Helpers given a Database make
 * their own transaction and roll it back after reading, those given a Transaction leave it as it
 * is, and the literal builders quote texts and names by doubling the quote character.
 */
#include "dbutil/DbRoutines.h"

#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/Statement.h"
#include "platform/Format.h"

#include <limits>

namespace melvorn::db {

namespace {

// The first column of the only row of a statement that must give one.
std::int64_t singleInt64(Statement &st)
{
    st.execute();
    // Only the first row is read; any others are ignored.
    if (!st.fetch())
        throw DbError(QStringLiteral("fetch"), QStringLiteral("the statement gave no row: %1").arg(st.sql()));
    return st.field(0).asInt64();
}

// A count of the system table's rows named `name`. The name is bound to the
// one '?', never pasted into the text; the cast lets a name longer than any
// identifier simply match nothing.
std::int64_t countByName(Transaction &t, const QString &sql, const QString &name)
{
    Statement st(t, sql + QStringLiteral("=CAST(? AS VARCHAR(255))"));
    // Parsing is off, so the text is sent with its '?' as it stands instead of being scanned for
    // :NAME parameters.
    st.setParseParams(false);
    st.param(0) = name;
    return singleInt64(st);
}

// The one value a text sent as it stands gives (a count, a generator value).
std::int64_t singleValue(Transaction &t, const QString &sql)
{
    Statement st(t, sql);
    st.setParseParams(false);
    return singleInt64(st);
}

// The separators are written out: SQL literals never follow the process settings.
const QString kDateSql = QStringLiteral("mm'/'dd'/'yyyy");
const QString kTimeSql = QStringLiteral("hh':'nn':'ss'.'zzz");

} // namespace

// ---------------------------------------------------------------- transactions

void ImpostaParametriTransazione(Transaction &t, TpbSet bits) { t.setParams(bits); }

std::unique_ptr<Transaction> CreaTransazione(Database &db, TpbSet bits)
{
    auto t = std::make_unique<Transaction>(db, bits);
    t->start();
    return t;
}

std::unique_ptr<Transaction> CreaTransazioneNowait(Database &db) { return CreaTransazione(db, kConcurrencyNowait); }

// Unlike CreaTransazione this one is not started, so each caller here calls start() itself before
// use.
std::unique_ptr<Transaction> CreaTransazioneLettura(Database &db)
{
    return std::make_unique<Transaction>(db, kConcurrencyNowait);
}

// ---------------------------------------------------------------- existence

bool EsisteTabellaTrans(const QString &tabella, Transaction &t)
{
    return countByName(t, QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  RDB$RELATIONS\nWHERE\n  RDB$RELATION_NAME"),
                       tabella) > 0;
}

bool EsisteTabella(const QString &tabella, Database &db)
{
    Transaction t(db);
    const bool found = EsisteTabellaTrans(tabella, t);
    // The transaction is only read from here, so it is rolled back rather than committed.
    t.rollback();
    return found;
}

bool TabellaEsistenteTrans(Transaction &t, const QString &tabella)
{
    return countByName(t, QStringLiteral("SELECT\n  COUNT(*)\nFROM\n  RDB$RELATIONS\nWHERE\n  RDB$RELATION_NAME"),
                       tabella) > 0;
}

bool TabellaEsistente(Database &db, const QString &tabella)
{
    const auto t = CreaTransazioneLettura(db);
    t->start();
    const bool found = TabellaEsistenteTrans(*t, tabella);
    t->rollback();
    return found;
}

bool EsisteGeneratore(const QString &generatore, Transaction &t)
{
    return countByName(t, QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  RDB$GENERATORS\nWHERE\n  RDB$GENERATOR_NAME"),
                       generatore) > 0;
}

// ---------------------------------------------------------------- counts

std::int64_t ContaRecordSQL(const QString &select, Transaction &t)
{
    // The select becomes a derived table, SELECT COUNT(*) AS TOT FROM ( <select> ), so a select
    // with its own WHERE or joins is counted whole.
    return singleValue(t, QStringLiteral("SELECT\n  COUNT(*) AS TOT\nFROM\n  (\n") + select + QStringLiteral("\n  )"));
}

std::int64_t ContaRecordQuery(const QStringList &righe, Transaction &t)
{
    return singleValue(t, QStringLiteral("SELECT COUNT(*) FROM(\n") + righe.join(QLatin1Char('\n'))
                            + QStringLiteral("\n)"));
}

std::int64_t ContaRecordTrans(Transaction &t, const QString &tabella)
{
    // The table name is pasted as given, with no quoting.
    return singleValue(t, QStringLiteral("SELECT COUNT(*) FROM ") + tabella);
}

std::int64_t ContaRecord(Database &db, const QString &tabella)
{
    const auto t = CreaTransazioneLettura(db);
    t->start();
    const std::int64_t n = ContaRecordTrans(*t, tabella);
    t->rollback();
    return n;
}

std::int64_t ContaRecordConParametri(Statement &st)
{
    Statement count(st.transaction(), QStringLiteral("SELECT COUNT(*) FROM(\n") + st.sql() + QStringLiteral("\n)"));
    // Same parsing mode as st, so both texts see the same parameters.
    count.setParseParams(st.parseParams());
    // Values exist only once the statement is prepared; before that its
    // parameters are unset and the text is counted with them NULL.
    if (st.isPrepared()) {
        const int n = st.paramCount();
        // Equal counts confirm that the wrapper added no parameter; otherwise values could land in
        // the wrong slots.
        if (count.paramCount() != n)
            throw DbError(QStringLiteral("ContaRecordConParametri"),
                          QStringLiteral("parameter count mismatch: %1 and %2").arg(n).arg(count.paramCount()));
        // The counted text is the statement's text behind a prefix without
        // parameters, so the parameters come in the same order.
        for (int i = 0; i < n; ++i)
            count.param(i) = st.param(i).value();
    }
    return singleInt64(count);
}

// ---------------------------------------------------------------- generators

std::int64_t LeggiGeneratore(const QString &generatore, Database &db, std::int64_t passo)
{
    Transaction t(db);
    const std::int64_t v = singleValue(
        t, QStringLiteral("SELECT\n  GEN_ID(%1,%2) AS VALORE\nFROM\n  RDB$DATABASE").arg(generatore).arg(passo));
    t.rollback();
    return v;
}

std::int32_t LeggiGenID(Database &db, const QString &generatore, std::int64_t passo)
{
    const auto t = CreaTransazioneLettura(db);
    t->start();
    const std::int64_t v =
        singleValue(*t, QStringLiteral("SELECT GEN_ID(%1,%2) FROM RDB$DATABASE").arg(generatore).arg(passo));
    t->rollback();
    // Checked after the rollback, so for example 2147483648 throws even though the read itself
    // succeeded.
    if (v < std::numeric_limits<std::int32_t>::min() || v > std::numeric_limits<std::int32_t>::max())
        throw DbError(QStringLiteral("LeggiGenID"),
                      QStringLiteral("Il valore %1 del generatore %2 supera i limiti di un numero intero a 32 bit")
                          .arg(v)
                          .arg(generatore));
    return std::int32_t(v);
}

// ---------------------------------------------------------------- literals

QString DataSQL(const QDate &d)
{
    return QLatin1Char('\'') + format::formatDateTime(kDateSql, d) + QLatin1Char('\'');
}

QString TestoSQL(const QString &s)
{
    QString out = s;
    // O'Brien becomes 'O''Brien'.
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return QLatin1Char('\'') + out + QLatin1Char('\'');
}

QString NomeSQL(const QString &nome)
{
    QString out = nome;
    // A name a"b becomes "a""b".
    out.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + out + QLatin1Char('"');
}

QString LetteraleSQL(const Value &v)
{
    switch (v.type()) {
    case Value::Type::Null: return QStringLiteral("NULL");
    case Value::Type::Date: return DataSQL(v.toDate());
    case Value::Type::Time:
        // The date is an invalid QDate, since the pattern holds only time fields.
        return QLatin1Char('\'') + format::formatDateTime(kTimeSql, QDate(), v.toTime().toQTime()) + QLatin1Char('\'');
    case Value::Type::Timestamp: {
        const Timestamp ts = v.toTimestamp();
        return QLatin1Char('\'') + format::formatDateTime(kDateSql + QLatin1Char(' ') + kTimeSql, ts.date, ts.time.toQTime())
            + QLatin1Char('\'');
    }
    case Value::Type::Double: return v.toString();
    // Every type not listed above is quoted through TestoSQL from its text form.
    default: return TestoSQL(v.toString());
    }
}

int TipoCampoDaFieldType(FieldKind kind)
{
    switch (kind) {
    case FieldKind::String: return 9;
    case FieldKind::SmallInt: return 3;
    case FieldKind::Integer: return 1;
    case FieldKind::Float: return 4;
    case FieldKind::Bcd: return 7;
    case FieldKind::Date: return 5;
    case FieldKind::Time: return 6;
    case FieldKind::DateTime: return 8;
    case FieldKind::Memo:
    case FieldKind::Blob: return 12;
    case FieldKind::LargeInt: return 2;
    case FieldKind::Boolean:
    case FieldKind::Unknown: return 0;
    }
    // Reached only for a value outside the enumerators.
    return 0;
}

void runStatements(Database &db, const QStringList &statements)
{
    Transaction tr(db);
    TransactionGuard guard(tr);
    for (const QString &sql : statements) {
        Statement st(tr, sql);
        st.setParseParams(false);
        st.execute();
        // Each statement is committed while the transaction stays open, so the next one sees what
        // it created.
        tr.commitRetaining();
    }
    // Reached only when every statement ran; a throw leaves the loop before it.
    guard.commit();
}

} // namespace melvorn::db
