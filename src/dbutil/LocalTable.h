#pragma once

#include "dbutil/FieldKind.h"
#include "dbutil/Value.h"

#include <QString>

#include <memory>
#include <stdexcept>
#include <vector>

namespace melvorn::db {

// A local table could not be created, opened, read or written; the message
// is meant for the user.
class LocalTableError : public std::runtime_error
{
public:
    explicit LocalTableError(const QString &message);
    QString message() const { return QString::fromUtf8(what()); }
};

// A field of a local table. The kinds map to the table format as follows:
//   String   text of `size` characters (1 to 255), Windows-1252
//   SmallInt, Integer   16- and 32-bit integers (the lowest value of each is
//            reserved by the format and refused)
//   LargeInt BCD with no decimals (read back as Bcd, scale 0)
//   Float    double
//   Bcd      BCD with `size` digits after the point (0 to 18);
//            values must fit a Decimal
//   Date, Time (milliseconds), DateTime (milliseconds)
//   Boolean  logical
//   Memo     text kept in a companion ".MB" file, the first `size`
//            characters (1 to 240, 0 = 10) also in the record; Blob likewise
//            for bytes
// Empty texts, memos and blobs are NULL in the table.
struct LocalField
{
    QString name;
    FieldKind kind = FieldKind::String;
    int size = 0;

    bool operator==(const LocalField &) const = default;
};

// A desktop table in the Paradox format: the file `tableName` (as "TMP05.DB")
// in the folder `databaseName`, with a companion ".MB" file for memo fields.
// Folder and file are paths as the system writes them (paths::toLocalPath).
//
// Use by several programs is governed by a lock on the table file: open()
// shares the table with other shared users, openExclusive() fails while
// anyone else holds it open (another program or another LocalTable), and
// emptying, replacing or deleting the table needs exclusive use too (taken
// for the moment when the table is closed). A table open in shared mode can
// be read and appended to in place; appends are meant for one writer at a
// time, as work tables are (each user has a work folder of their own).
//
// Whatever a table held exclusively writes (emptying, creating, appending)
// goes to files beside it and replaces the table whole at close(): others
// see the earlier table until then, and a process that ends before it, or a
// table left without close(), leaves the earlier table as it was. Creating,
// emptying or deleting a closed table likewise replaces it at once, whole.
class LocalTable
{
public:
    LocalTable();
    LocalTable(const QString &databaseName, const QString &tableName);
    ~LocalTable();
    LocalTable(const LocalTable &) = delete;
    LocalTable &operator=(const LocalTable &) = delete;

    // Names; they can change only while the table is closed.
    const QString &databaseName() const { return m_databaseName; }
    const QString &tableName() const { return m_tableName; }
    void setDatabaseName(const QString &name);
    void setTableName(const QString &name);
    // The local path of the table file.
    QString filePath() const;
    // Whether the table file exists.
    bool exists() const;

    // Creates the table with the fields, the first keyFields of them forming
    // the primary key (kept in the header; rows stay in the order they are
    // appended and no index file is written); an existing table of the name
    // is replaced. A closed table stays closed; a table held exclusively is
    // rebuilt (beside it, see above) and stays open.
    void createTable(const std::vector<LocalField> &fields, int keyFields = 0);
    // Creates the table as createTable() does and leaves it held
    // exclusively, empty: a table of the name is replaced at close(); where
    // there was none, an empty one has the name at once, held by this table.
    void createTableExclusive(const std::vector<LocalField> &fields, int keyFields = 0);
    // Removes the table's files; the table must be closed.
    void deleteTable();
    // Removes every row.
    void emptyTable();

    // Opening an open table again does nothing; openExclusive() on a table
    // open in shared mode is refused.
    void open();
    void openExclusive();
    // Writes out what was appended and gives up the lock; throws when the
    // data could not be written, the table then left as it was.
    void close();
    // Gives up the lock, and what was written while the table was held
    // exclusively, as the destructor does.
    void discardAndClose();
    bool isOpen() const;
    bool isExclusive() const;

    // Structure and rows of the open table.
    const std::vector<LocalField> &fields() const;
    int keyFieldCount() const;
    int fieldIndex(const QString &name) const; // without regard to case; -1 when absent
    int rowCount() const;
    // Appends one row: one value per field, in field order (NULL allowed).
    // Texts longer than their field are cut; numbers that do not fit their
    // field are refused.
    void appendRow(const std::vector<Value> &values);
    // Every row in the order of the file.
    std::vector<std::vector<Value>> rows() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d;
    QString m_databaseName;
    QString m_tableName;
};

} // namespace melvorn::db
