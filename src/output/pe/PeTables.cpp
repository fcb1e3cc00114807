/*
 * Splits the location at its last backslash or slash into folder and file name, so both path
 * styles work, then opens the table and copies out only the requested columns of every row. Every
 * failure reaches the caller as a PeError whose message names the table in native separators.
 */
#include "output/pe/PeTables.h"

#include "dbutil/LocalTable.h"

#include <QDir>

namespace melvorn::pe {

std::vector<std::vector<db::Value>> readTable(const QString &location, const QStringList &fields)
{
    // With no separator at all, separator is -1: the folder is empty and mid(0) keeps the whole
    // location as the file name.
    const qsizetype separator = std::max(location.lastIndexOf(QLatin1Char('\\')), location.lastIndexOf(QLatin1Char('/')));
    db::LocalTable table(separator < 0 ? QString() : location.left(separator + 1), location.mid(separator + 1));
    const QString shown = QDir::toNativeSeparators(table.filePath());
    if (!table.exists())
        throw PeError(QStringLiteral("Tabella non trovata:\r\n%1").arg(shown));
    std::vector<std::vector<db::Value>> out;
    try {
        table.open();
        std::vector<int> indexes;
        for (const QString &field : fields) {
            // Each field is resolved before any row is read, so a missing field stops the read
            // without fetching data.
            const int index = table.fieldIndex(field);
            if (index < 0)
                throw PeError(QStringLiteral("Nella tabella %1 manca il campo \"%2\"").arg(shown, field));
            indexes.push_back(index);
        }
        // All rows are fetched and the table closed before they are reshaped, so the table is
        // given up while the copying still runs.
        std::vector<std::vector<db::Value>> rows = table.rows();
        table.close();
        out.reserve(rows.size());
        for (auto &row : rows) {
            std::vector<db::Value> values;
            values.reserve(indexes.size());
            for (int index : indexes)
                values.push_back(std::move(row[std::size_t(index)]));
            out.push_back(std::move(values));
        }
    } catch (const db::LocalTableError &e) {
        throw PeError(QStringLiteral("Impossibile leggere la tabella %1:\r\n%2").arg(shown, e.message()));
    }
    return out;
}

} // namespace melvorn::pe
