#pragma once

#include <QDate>
#include <QString>

namespace melvorn::db {
class Database;
}

// The demo environment of a small company: users database, company
// parameters and a main database with data. Used by melvorn-host, by the
// tests and by the benchmarks.
namespace melvorn::demo {

// How much data: the benchmarks grow it, the tests shrink it.
struct DemoSize
{
    int employees = 40;
    int listRows = 60;
    int vehicles = 8;
    int customers = 12;
    int orders = 30;
    // Months of confirmed readings before the month of "today", and how many
    // of the latest of them are imported already. The demo keeps one month
    // whose readings the import has still to take.
    int readingMonths = 2;
    int importedMonths = 1;
};

inline constexpr qint32 kDemoUser = 1;
inline const QString kDemoUserName = QStringLiteral("Demo");
inline const QString kDemoCompany = QStringLiteral("Dell'Orto S.r.l.");
// The payroll company code of every demo employee.
inline const QString kDemoPayrollCompany = QStringLiteral("DELLORT");

struct DemoEnvironment
{
    QString hostDir;       // the folder that stands for the host program's folder
    QString usersDatabase; // <host>/user/user.fdb
    QString mainDatabase;  // <host>/dati/archivio.fdb
};

// Creates the users database (UTENTI, TABQUORVEL, NELPOLOGFUNZ) with the
// demo user, whose company parameters name the main database and the folders.
void createUsersDatabase(const QString &path, const QString &mainDatabase, const QString &binDir,
                         const QString &tempDir);

// Creates a main database with the schema tables, TABX and the demo data.
void createMainDatabase(const QString &path, const DemoSize &size, const QDate &today);

// Fills a main database that has the schema tables and the grid's tables
// (STOASP1, TABX, ...): employees with contracts, justification codes, the
// attendance settings, confirmed scan chains of the months before `today`
// (the latest, the month before `today`, is the one the attendance window
// opens on), consolidated into scan times up to the 15th of that month, a
// few pieces of work opened `today` and not closed, customers, orders,
// vehicles, list rows; then the latest months imported into attendance
// records, and the demo user's grid layouts.
// Deterministic for a given size and date.
void fillDemoData(db::Database &db, const DemoSize &size, const QDate &today);

// Prepares the demo in `folder` unless it is there already: both databases
// are built under temporary names and renamed once complete.
DemoEnvironment prepareDemo(const QString &folder, const DemoSize &size = {},
                            const QDate &today = QDate::currentDate());

// Adds the host's window-log row for one call and returns its IDFINESTRA.
qint32 addWindowLogRow(const QString &usersDatabase, qint32 user, const QString &function);
// HANDLEFINESTRA of a window-log row (empty when none was written).
QString windowHandle(const QString &usersDatabase, qint32 idFinestra);

} // namespace melvorn::demo
