/*
 * Maps errno codes to short Italian causes and builds the sentence "action \"path\": cause" for
 * messages shown to the user.
 */
#include "platform/ErroreSistema.h"

#include <cerrno>

namespace melvorn::sistema {

QString causa(int errnum)
{
    // Codes that mean the same thing to the user share one text, e.g. ENOSPC and EDQUOT both read
    // as a full disk, and EWOULDBLOCK reads as a file in use.
    switch (errnum) {
    case ENOENT:
    case ENOTDIR:
        return QStringLiteral("cartella o file inesistente");
    case EACCES:
    case EPERM:
        return QStringLiteral("permesso negato");
    case ENOSPC:
    case EDQUOT:
        return QStringLiteral("disco pieno");
    case EROFS:
        return QStringLiteral("file system di sola lettura");
    case ENAMETOOLONG:
        return QStringLiteral("nome troppo lungo");
    case EBUSY:
    case ETXTBSY:
    case EWOULDBLOCK:
        return QStringLiteral("file in uso");
    case EISDIR:
        return QStringLiteral("il nome è quello di una cartella");
    // What a file opened without following a link at its name meets there.
    case ELOOP:
        return QStringLiteral("il nome è un collegamento");
    default:
        // Any code without a case shows its number, e.g. 5 gives "errore di sistema 5".
        return QStringLiteral("errore di sistema %1").arg(errnum);
    }
}

QString frase(const QString &azione, const QString &percorso, int errnum)
{
    return QStringLiteral("%1 \"%2\": %3").arg(azione, percorso, causa(errnum));
}

} // namespace melvorn::sistema
