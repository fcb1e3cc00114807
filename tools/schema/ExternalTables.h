#pragma once

#include <QString>
#include <QStringList>

namespace melvorn::schema {

// The text of external_tables.sql: the tables and generators that the system
// reads or writes in a main database but that other programs create.
QString externalTablesSql();

// The same statements one by one, comments removed, without their ';'.
QStringList externalTablesStatements();

// Splits a script into statements: a statement ends at a ';' that closes its
// line (blanks or a "--" comment may follow). Comments ("--" to the end of the
// line, "/* */") are removed; quoted texts and names are kept as they are;
// blank lines are dropped and lines lose their trailing blanks.
QStringList splitStatements(const QString &script);

} // namespace melvorn::schema
