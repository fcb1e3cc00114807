/*
 * Turns a Windows library name into its Linux file name and loads it with dlopen. The copy in the
 * host folder is tried first, then the loader's own search. Each failed attempt appends its reason
 * to the error, and a success clears it. The handle is closed on destruction unless keepLoaded was
 * called.
 */
#include "platform/SiblingLibrary.h"

#include "platform/Paths.h"

#include <QFile>
#include <QFileInfo>

#include <dlfcn.h>

namespace melvorn::sibling {

namespace {

void *load(const QString &path, QString &error)
{
    // RTLD_NOW resolves every symbol at load, so a missing dependency fails here rather than at
    // the first call; RTLD_LOCAL keeps the library's symbols out of later lookups by other
    // libraries.
    void *handle = dlopen(QFile::encodeName(path).constData(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char *reason = dlerror();
        if (!error.isEmpty())
            error += QLatin1Char('\n');
        error += reason ? QString::fromLocal8Bit(reason) : path;
    }
    return handle;
}

} // namespace

QString fileName(const QString &windowsName)
{
    QString base = windowsName;
    // "Kampel.DLL" loses its four-letter suffix and gives "libKampel.so"; a name without ".dll" is
    // kept whole, as "Torb" gives "libTorb.so".
    if (base.endsWith(QLatin1String(".dll"), Qt::CaseInsensitive))
        base.chop(4);
    return QStringLiteral("lib") + base + QStringLiteral(".so");
}

Library::Library(const QString &windowsName)
{
    const QString file = fileName(windowsName);
    const QString inHost = paths::toLocalPath(paths::joinPath(paths::hostDir(), file));
    if (QFileInfo(inHost).isFile())
        m_handle = load(inHost, m_error);
    // A bare name (no '/') makes the loader search its own path.
    if (!m_handle)
        m_handle = load(file, m_error);
    if (m_handle)
        m_error.clear();
}

Library::~Library()
{
    if (m_handle && !m_keep)
        dlclose(m_handle);
}

void *Library::symbol(const char *name) const { return m_handle ? dlsym(m_handle, name) : nullptr; }

} // namespace melvorn::sibling
