/*
 * Saves and restores a window's position and size in one STOPOS1 row keyed by user, situation and
 * project. Both functions select that row through openPositionRow with the WHERE lines from
 * keyLines. Saving clamps the window's four values to their columns' integer ranges, compares them
 * with the stored ones, writes only when the row is missing or a value differs, and commits.
 * Loading keeps the window's current value for each NULL column and rolls its read-only
 * transaction back.
 */
#include "dbutil/PosizioneForm.h"

#include "dbutil/BufferedQuery.h"
#include "dbutil/Database.h"
#include "dbutil/DbError.h"
#include "dbutil/Transaction.h"

#include <QWidget>

#include <algorithm>
#include <array>
#include <cstdint>
#include <limits>

namespace melvorn::db {

namespace {

const QString kTable = QStringLiteral("STOPOS1");

// The same three lines follow the SELECT and, when saving, are appended to the update's modifySql,
// so that both address the same row.
QStringList keyLines(int utente, int situazione, int progetto)
{
    return {QStringLiteral("WHERE (CodiceSituazione=%1)").arg(situazione),
            QStringLiteral("AND (CodiceUtente=%1)").arg(utente),
            QStringLiteral("AND (CodiceProgetto=%1)").arg(progetto)};
}

void openPositionRow(BufferedQuery &q, int utente, int situazione, int progetto)
{
    q.setSql(QStringList{QStringLiteral("SELECT * FROM \"%1\"").arg(kTable)} + keyLines(utente, situazione, progetto));
    q.open();
}

// A window far off screen or larger than a small integer must not make the
// write fail while the window closes: the value is kept at the column's limit.
std::int64_t clampToColumn(std::int64_t v, const ColumnInfo &c)
{
    // Example: a window at x = 40000 whose column is SmallInt is stored as 32767. Kinds other than
    // SmallInt and Integer pass unchanged.
    switch (c.kind()) {
    case FieldKind::SmallInt:
        return std::clamp<std::int64_t>(v, std::numeric_limits<std::int16_t>::min(),
                                        std::numeric_limits<std::int16_t>::max());
    case FieldKind::Integer:
        return std::clamp<std::int64_t>(v, std::numeric_limits<std::int32_t>::min(),
                                        std::numeric_limits<std::int32_t>::max());
    default: return v;
    }
}

// Names match without regard to case. A missing column throws DbError, so the save stops before
// anything is written.
const ColumnInfo &columnOf(BufferedQuery &q, const QString &name)
{
    for (const ColumnInfo &c : q.columns())
        if (c.name.compare(name, Qt::CaseInsensitive) == 0)
            return c;
    throw DbError(QStringLiteral("SalvaPosizioneForm"), QStringLiteral("Campo %1 non trovato in %2").arg(name, kTable));
}

const std::array<QString, 4> kValueFields{QStringLiteral("PosX"), QStringLiteral("PosY"), QStringLiteral("DimX"),
                                          QStringLiteral("DimY")};

} // namespace

void SalvaPosizioneForm(const QWidget &form, int utente, int situazione, Database &db, int progetto)
{
    Transaction tr(db);
    TransactionGuard guard(tr);
    BufferedQuery q(tr);
    openPositionRow(q, utente, situazione, progetto);

    const std::array<std::int64_t, 4> raw{form.pos().x(), form.pos().y(), form.size().width(), form.size().height()};
    std::array<std::int64_t, 4> values{};
    for (size_t i = 0; i < values.size(); ++i)
        values[i] = clampToColumn(raw[i], columnOf(q, kValueFields[i]));

    const bool exists = !q.isEmpty();
    // A missing row always counts as changed. Otherwise the loop stops at the first stored value
    // that is NULL or differs from the clamped one.
    bool changed = !exists;
    for (size_t i = 0; i < values.size() && !changed; ++i) {
        const Value &stored = q.field(kValueFields[i]);
        changed = stored.isNull() || stored.toInt64() != values[i];
    }
    if (changed) {
        UpdateSql update;
        ImpostaUpdateSQL(q, kTable, QStringLiteral("UPDATE"), update);
        ImpostaUpdateSQL(q, kTable, QStringLiteral("INSERT"), update);
        update.modifySql += keyLines(utente, situazione, progetto);
        q.setUpdateObject(&update);
        if (exists) {
            q.edit();
        } else {
            q.append();
            // A new row also needs its three key columns; an edited row already has them.
            q.setValue(QStringLiteral("CodiceProgetto"), progetto);
            q.setValue(QStringLiteral("CodiceSituazione"), situazione);
            q.setValue(QStringLiteral("CodiceUtente"), utente);
        }
        for (size_t i = 0; i < values.size(); ++i)
            q.setValue(kValueFields[i], values[i]);
        q.post();
    }
    q.close();
    guard.commit();
}

void CaricaPosizioneForm(QWidget &form, int utente, int situazione, Database &db, int progetto)
{
    Transaction tr(db);
    BufferedQuery q(tr);
    openPositionRow(q, utente, situazione, progetto);
    if (!q.isEmpty()) {
        auto valueOr = [&](int i, int current) {
            const Value &v = q.field(kValueFields[size_t(i)]);
            return v.isNull() ? current : int(v.toInt64());
        };
        form.move(valueOr(0, form.pos().x()), valueOr(1, form.pos().y()));
        form.resize(valueOr(2, form.size().width()), valueOr(3, form.size().height()));
    }
    q.close();
    // Loading writes nothing, so its transaction is rolled back rather than committed.
    tr.rollback();
}

} // namespace melvorn::db
