/*
 * Runs a command and turns a thrown engine error or standard exception into one error box over
 * Finestra, so callers only test the returned flag.
 */
#include "query/Protetto.h"

#include "dbutil/DbError.h"
#include "platform/Messages.h"

namespace melvorn::query {

bool Protetto(QWidget *Finestra, const std::function<void()> &Comando)
{
    QString motivo;
    try {
        Comando();
        return true;
    } catch (const db::DbError &e) {
        // An engine error with an empty message falls back to its what() text.
        motivo = e.message().isEmpty() ? QString::fromUtf8(e.what()) : e.message();
    } catch (const std::exception &e) {
        motivo = QString::fromUtf8(e.what());
    }
    messages::error(QStringLiteral("Operazione fallita\r\n\r\n") + motivo, {}, Finestra);
    return false;
}

} // namespace melvorn::query
