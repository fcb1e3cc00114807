#pragma once

#include <QDate>

namespace melvorn::db {
class Database;
}

namespace melvorn::demo {

// The demo's spreadsheet import templates: a price list read through two
// templates of one file (the current one active, with its worksheets and
// fields; the old one inactive), an active orders template and a customer
// template not finished yet; and the demo user's captions and widths for
// the template window's three grids. Needs the schema tables and STOASP1.
void fillDemoXlsTemplates(db::Database &db, const QDate &today);

} // namespace melvorn::demo
