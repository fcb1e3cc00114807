/*
 * Sets up a folder that refuses new files for tests. It first tries a subfolder of a temporary
 * directory: an earlier file is written there, then write permission is removed, and a real probe
 * write checks that the folder now refuses files. If that probe still succeeds, /sys is used
 * instead, provided it also refuses a probe; otherwise m_why holds the reason. The destructor
 * gives write permission back.
 */
#include "support/CartellaSolaLettura.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace melvorn::test {

namespace {

// True when a new file can be made in the folder (and removes it).
bool scrivibile(const QString &cartella)
{
    // Only a successful open counts as writable. The probe is removed at once so the folder's
    // listing stays unchanged.
    QFile prova(cartella + QStringLiteral("/.prova-scrittura"));
    if (!prova.open(QIODevice::WriteOnly))
        return false;
    prova.close();
    prova.remove();
    return true;
}

} // namespace

CartellaSolaLettura::CartellaSolaLettura(const QString &nomeFile)
{
    if (m_dir.isValid()) {
        const QString cartella = m_dir.path() + QStringLiteral("/sola lettura");
        QDir().mkpath(cartella);
        QFile prima(cartella + QLatin1Char('/') + nomeFile);
        // The earlier file must exist before permissions drop. A failed or short write skips
        // straight to the /sys fallback.
        if (prima.open(QIODevice::WriteOnly) && prima.write(kPrima) == kPrima.size()) {
            prima.close();
            QFile::setPermissions(cartella, QFile::ReadOwner | QFile::ExeOwner);
            // A real write is tested rather than the permission bits, since a user the bits do not
            // stop can still write. In that case m_percorso stays empty and the fallback runs.
            if (!scrivibile(cartella)) {
                m_percorso = cartella;
                m_filePrima = prima.fileName();
                return;
            }
        }
    }
    const QString sistema = QStringLiteral("/sys");
    if (QFileInfo(sistema).isDir() && !scrivibile(sistema)) {
        m_percorso = sistema;
        return;
    }
    // m_percorso is still empty here, so valid() is false.
    m_why = QStringLiteral("no folder here refuses writing to this user");
}

CartellaSolaLettura::~CartellaSolaLettura()
{
    // The members are destroyed after this body runs. The temporary directory could not delete the
    // subfolder's contents without write permission on it.
    if (m_dir.isValid())
        QFile::setPermissions(m_dir.path() + QStringLiteral("/sola lettura"),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

bool CartellaSolaLettura::rifiuto(const QString &testo) const
{
    const QString inizio = QStringLiteral("Impossibile scrivere nella cartella \"%1\": ").arg(m_percorso);
    // Only exact matches count. For "/sys", the text must be the prefix naming "/sys" followed by
    // one of the two causes.
    return testo == inizio + QStringLiteral("permesso negato") || testo == inizio + QStringLiteral("file system di sola lettura");
}

QStringList CartellaSolaLettura::contenuto() const
{
    // Always empty for /sys, so no system folder is ever listed.
    if (m_filePrima.isEmpty())
        return {};
    return QDir(m_percorso).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

} // namespace melvorn::test
