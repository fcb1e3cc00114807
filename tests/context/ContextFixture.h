#pragma once

#include "context/UlmIn2Form.h"
#include "dbutil/Database.h"
#include "platform/MessageRecorder.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStringList>
#include <QTemporaryDir>
#include <QTimer>

#include <gtest/gtest.h>

#include <functional>
#include <memory>

#include <ostream>

// Readable QString values in test failures.
inline void PrintTo(const QString &s, std::ostream *os) { *os << '"' << s.toStdString() << '"'; }

namespace melvorn::test {

// A host folder of its own (MELVORN_HOST_DIR) with a recorder for messages.
class HostFolderTest : public ::testing::Test
{
protected:
    HostFolderTest();
    ~HostFolderTest() override;

    QString hostDir() const { return m_host.path(); }
    QString usersDatabase() const { return m_host.path() + QStringLiteral("/user/user.fdb"); }
    // <host>/user/user.fdb with the host's tables and the demo user (1,
    // "Demo", company "Dell'Orto S.r.l.") whose "Archivio" is mainDatabase.
    void createUsersDatabase(const QString &mainDatabase = {});
    std::unique_ptr<db::Database> attach(const QString &path) const;
    // Runs statements in one transaction and commits.
    void exec(const QString &path, const QStringList &statements) const;
    // The first column of the first row as text; "<no row>" or "<null>".
    QString one(const QString &path, const QString &sql) const;
    std::vector<messages::RecordedMessage> messages() const { return recorder.messages(); }

    messages::ScopedMessageRecorder recorder;

private:
    QTemporaryDir m_host;
};

// Acts on the server-and-drive dialog once it opens modally.
class DialogDriver
{
public:
    explicit DialogDriver(std::function<void(TUlmIn2Form &)> action);
    ~DialogDriver();
    bool opened() const { return m_opened; }

private:
    QTimer m_timer;
    bool m_opened = false;
};

} // namespace melvorn::test
