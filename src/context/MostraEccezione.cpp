#include "context/MostraEccezione.h"

#include "context/ReportedError.h"
#include "dbutil/DbError.h"
#include "platform/Messages.h"

#include <exception>

namespace melvorn {

void MostraEccezioneCorrente(const QString &Prefisso) noexcept
{
    try {
        try {
            throw;
        } catch (const ReportedError &) {
            // already shown to the user
        } catch (const db::DbError &e) {
            messages::error(Prefisso + (e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message()));
        } catch (const std::exception &e) {
            messages::error(Prefisso + QString::fromUtf8(e.what()));
        } catch (...) {
            messages::error(Prefisso + QStringLiteral("errore sconosciuto"));
        }
    } catch (...) {
        // Showing the message failed too: nothing more can be said.
        qWarning("melvorn: a failure could not be shown");
    }
}

} // namespace melvorn
