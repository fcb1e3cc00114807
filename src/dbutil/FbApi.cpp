#include "dbutil/FbApi.h"

#include "dbutil/DbError.h"

#include <ibase.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace melvorn::db::fb {

Firebird::IMaster *master()
{
    static Firebird::IMaster *m = Firebird::fb_get_master_interface();
    return m;
}

Firebird::IProvider *provider()
{
    static Firebird::IProvider *p = master()->getDispatcher();
    return p;
}

Firebird::IUtil *util()
{
    static Firebird::IUtil *u = master()->getUtilInterface();
    return u;
}

// Every call into the client starts with errno cleared. When the client
// opens its shared files (on attaching and detaching) it repeats an fstat
// for as long as errno says "interrupted", without looking at whether the
// fstat failed: an EINTR left by any interrupted system call of the program
// (a signal arriving while the event loop waits) made the next detach spin
// for ever.
Status::Status() : m_status(master()->getStatus()), m_wrapper(m_status) { errno = 0; }

Status::~Status() { m_status->dispose(); }

void Status::check(const char *call)
{
    if (failed())
        raise(call);
}

namespace {

QString engineText(const char *bytes)
{
    // Engine messages are UTF-8 in Firebird 3, but may quote object names in
    // the connection's character set.
    const QByteArray raw(bytes);
    const QString utf8 = QString::fromUtf8(raw);
    return utf8.contains(QChar::ReplacementCharacter) ? QString::fromLatin1(raw) : utf8;
}

} // namespace

void Status::raise(const char *call)
{
    const intptr_t *errors = m_wrapper.getErrors();
    std::vector<std::intptr_t> vec;
    for (const intptr_t *p = errors; *p != isc_arg_end;) {
        const intptr_t kind = *p++;
        vec.push_back(kind);
        if (kind == isc_arg_cstring) { // length, pointer
            vec.push_back(*p++);
            vec.push_back(*p++);
        } else {
            vec.push_back(*p++);
        }
    }
    vec.push_back(isc_arg_end);

    char text[2048];
    fb::util()->formatStatus(text, sizeof(text) - 1, &m_wrapper);
    text[sizeof(text) - 1] = 0;

    // "I/O error during open ... No such file or directory": an errno when
    // the engine runs here, its text when it comes from a server.
    bool noEntry = false, ioError = false;
    for (size_t i = 0; i + 1 < vec.size();) {
        const intptr_t kind = vec[i], value = vec[i + 1];
        if (kind == isc_arg_end)
            break;
        if (kind == isc_arg_gds && value == isc_io_error)
            ioError = true;
        if (kind == isc_arg_unix && value == ENOENT)
            noEntry = true;
        if (kind == isc_arg_win32 && (value == 2 || value == 3)) // file or path not found
            noEntry = true;
        if (kind == isc_arg_interpreted) {
            const QByteArray text(reinterpret_cast<const char *>(value));
            if (text == std::strerror(ENOENT) || text == "No such file or directory"
                || text.startsWith("The system cannot find the"))
                noEntry = true;
        }
        i += kind == isc_arg_cstring ? 3 : 2;
    }

    std::vector<ISC_STATUS> isc(vec.begin(), vec.end());
    const int sqlCode = isc_sqlcode(isc.data());
    char state[FB_SQLSTATE_SIZE] = {};
    fb_sqlstate(state, isc.data());

    // String pointers in the copy would dangle once the status is cleared.
    for (size_t i = 0; i + 1 < vec.size();) {
        const intptr_t kind = vec[i];
        if (kind == isc_arg_end)
            break;
        if (kind == isc_arg_cstring) {
            vec[i + 2] = 0;
            i += 3;
            continue;
        }
        if (kind == isc_arg_string || kind == isc_arg_interpreted || kind == isc_arg_sql_state)
            vec[i + 1] = 0;
        i += 2;
    }
    m_wrapper.clearException();
    DbError error(QString::fromLatin1(call), engineText(text).trimmed(), std::move(vec), sqlCode,
                  QString::fromLatin1(state));
    error.setFileMissing(noEntry && ioError);
    throw error;
}

} // namespace melvorn::db::fb
