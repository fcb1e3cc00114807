#pragma once

#include <QStringList>

namespace melvorn::schema {

// The statement that creates the settings table TABX, exactly as the data
// grid issues it. Its generator CODICETABXCOUNTER is in external_tables.sql.
QStringList tabxStatements();

} // namespace melvorn::schema
