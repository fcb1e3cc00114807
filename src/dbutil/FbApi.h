#pragma once

// Private to the database layer: the only place that includes fbclient.
#include <firebird/Interface.h>

#include <QString>

namespace melvorn::db::fb {

Firebird::IMaster *master();
Firebird::IProvider *provider();
Firebird::IUtil *util();

// A status vector for one call; check() throws DbError on failure.
class Status
{
public:
    Status();
    ~Status();
    Status(const Status &) = delete;
    Status &operator=(const Status &) = delete;

    Firebird::CheckStatusWrapper *operator&() { return &m_wrapper; }
    bool failed() const { return m_wrapper.getState() & Firebird::IStatus::STATE_ERRORS; }
    void clear() { m_wrapper.clearException(); }
    // Throws DbError naming `call` when the last call failed.
    void check(const char *call);
    [[noreturn]] void raise(const char *call);

private:
    Firebird::IStatus *m_status;
    Firebird::CheckStatusWrapper m_wrapper;
};

} // namespace melvorn::db::fb
