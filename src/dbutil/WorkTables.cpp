/*
 * Picks and clears local work tables. StatoTabella walks the numbered names made by
 * NomeTabellaSuccessiva until one opens exclusively or is missing. ChiudiEliminaTabella drops a
 * table unless it still has the given name.
 */
#include "dbutil/WorkTables.h"

#include "dbutil/LocalTable.h"

namespace melvorn::dbutil {

QString StatoTabella(db::LocalTable &Table)
{
    if (!Table.exists())
        return StatoNonEsiste;
    // Empty until the first failure, so the state returned always describes the starting name.
    QString stato;
    for (;;) {
        Table.close();
        try {
            Table.openExclusive();
            Table.emptyTable();
            if (stato.isEmpty())
                stato = StatoEsisteLibera;
            return stato;
        } catch (const db::LocalTableError &) {
            // Held by someone else (or unusable): try the next numbered name.
            Table.close();
        }
        if (stato.isEmpty())
            stato = StatoEsisteOccupata;
        // Each failure moves on to the next name; a missing name ends the loop with the table
        // closed.
        Table.setTableName(NomeTabellaSuccessiva(Table.tableName()));
        if (!Table.exists())
            return stato;
    }
}

QString NomeTabellaSuccessiva(const QString &Name)
{
    const QString extension = QStringLiteral(".DB");
    QString base = Name;
    if (base.endsWith(extension, Qt::CaseInsensitive))
        base.chop(extension.size());
    const auto isDigit = [](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); };
    if (base.size() >= 2 && isDigit(base[base.size() - 2]) && isDigit(base[base.size() - 1])) {
        const int n = base.right(2).toInt();
        // Width 2 is only a minimum, so 99 + 1 gives "100".
        return base.left(base.size() - 2) + QStringLiteral("%1").arg(n + 1, 2, 10, QLatin1Char('0')) + extension;
    }
    // Also reached for names shorter than two characters; the extension is always appended as
    // ".DB".
    return base.left(5) + QStringLiteral("01") + extension;
}

void ChiudiEliminaTabella(db::LocalTable &Table, const QString &Name)
{
    if (Table.tableName().compare(Name, Qt::CaseInsensitive) == 0)
        return;
    Table.close();
    if (Table.exists())
        Table.deleteTable();
}

} // namespace melvorn::dbutil
