/*
 * Test fixtures: HostFolderTest points MELVORN_HOST_DIR at a temporary folder for its lifetime and
 * attaches to databases with the test credentials to run statements or read one value;
 * DialogDriver polls for the modal server-and-drive dialog and acts on it once.
 */
#include "ContextFixture.h"

#include "dbutil/DbRoutines.h"
#include "dbutil/Statement.h"
#include "dbutil/Transaction.h"
#include "host/DemoData.h"
#include "support/TempDatabase.h"

#include <QApplication>
#include <QDir>
#include <QFile>

namespace melvorn::test {

// Code under test reads the host folder from this variable; the destructor unsets it rather than
// restoring an earlier value.
HostFolderTest::HostFolderTest() { qputenv("MELVORN_HOST_DIR", QFile::encodeName(m_host.path())); }

HostFolderTest::~HostFolderTest() { qunsetenv("MELVORN_HOST_DIR"); }

void HostFolderTest::createUsersDatabase(const QString &mainDatabase)
{
    demo::createUsersDatabase(usersDatabase(), mainDatabase, hostDir() + QStringLiteral("/bin"),
                              hostDir() + QStringLiteral("/tmp"));
}

std::unique_ptr<db::Database> HostFolderTest::attach(const QString &path) const
{
    auto db = std::make_unique<db::Database>();
    db->attach(path, kUser, kPassword);
    return db;
}

void HostFolderTest::exec(const QString &path, const QStringList &statements) const
{
    db::runStatements(*attach(path), statements);
}

QString HostFolderTest::one(const QString &path, const QString &sql) const
{
    // Each call attaches a fresh connection, so it sees only committed data.
    auto db = attach(path);
    db::Transaction tr(*db);
    db::Statement st(tr, sql);
    st.execute();
    if (!st.fetch())
        return QStringLiteral("<no row>");
    return st.field(0).isNull() ? QStringLiteral("<null>") : st.field(0).asString();
}

DialogDriver::DialogDriver(std::function<void(TUlmIn2Form &)> action)
{
    m_timer.setInterval(10);
    // Polls every 10 ms because the modal dialog blocks the caller; the timer stops before the
    // action, so the action runs only once.
    QObject::connect(&m_timer, &QTimer::timeout, [this, action] {
        if (auto *dialog = qobject_cast<TUlmIn2Form *>(QApplication::activeModalWidget())) {
            m_timer.stop();
            m_opened = true;
            action(*dialog);
        }
    });
    m_timer.start();
}

DialogDriver::~DialogDriver() { m_timer.stop(); }

} // namespace melvorn::test
