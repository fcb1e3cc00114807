#pragma once

#include <QString>

#include <initializer_list>

namespace melvorn::db {
class Database;
}

namespace melvorn::demo {

// One column a grid shows in the demo: field name, caption, width in pixels.
struct DemoColumn
{
    const char *field;
    const char *caption;
    int width;
};

// Stores the demo user's layout of one grid (STOASP1, project 534, the
// grid's situation number) as an installation sets it up: the listed
// fields first, in that order, with their captions and widths; every other
// field of `select` (the grid's statement, only described here) after them,
// hidden. A window with a grid seeds it from its Demo<Feature>.cpp.
void seedGridLayout(db::Database &db, int situation, const QString &select, std::initializer_list<DemoColumn> shown);

} // namespace melvorn::demo
