#pragma once

#include <QDate>
#include <QString>

namespace melvorn::db {
class Database;
}

// What the demo holds of each feature beyond the raw data: the work the
// office already did with the window, and the stored grid layouts an
// installation sets up. One Demo<Feature>.cpp each; fillDemoData calls them.
namespace melvorn::demo {

struct DemoEnvironment;

// Attendance (DemoAttendance.cpp): the month of `periodo` imported for every
// active employee through the import component, with the settings in TABX,
// as the import window does it; committed.
void importAttendanceMonth(db::Database &db, const QDate &periodo);
void seedAttendanceLayouts(db::Database &db);

// Scan times (DemoScan.cpp).
void seedScanLayouts(db::Database &db);

// Labels (DemoLabels.cpp): the list grid's layout, and the templates
// ZemLista.txt and ZemLabelTerm.txt in the report folder unless they are there.
void seedLabelsLayouts(db::Database &db);
void writeLabelTemplates(const QString &reportDir);

// Our second print engine (DemoPrintEngine.cpp): the report descriptors the
// project ships (the text pages and the chart layouts) in the report
// folder, each unless it is there.
void writePrintEngineReports(const QString &reportDir);

// QR codes (DemoQr.cpp): a folder for the images under the demo, the
// window's settings in TABX (numbers 1 to 12, prefix "A", two digits) and
// the label layout ZEMGENQR.LBL in bin/Report; the settings are written
// with the layout, the first time, so that a prepared demo's main database
// is left alone.
void prepareDemoQr(const DemoEnvironment &env);

// Spreadsheet import templates (DemoXlsTemplates.cpp): a price list read
// through two templates of one file (the current one active, with its
// worksheets and fields; the old one inactive), an active orders template
// and a customer template not finished yet; the three grids' layouts.
void fillDemoXlsTemplates(db::Database &db, const QDate &today);

} // namespace melvorn::demo
