#pragma once

#include "dbutil/DbError.h"

#include <QString>

#include <stdexcept>

namespace melvorn::xlstemplates {

// A check or an operation on the import templates refused; message() is
// the Italian text the window shows after its own prefix.
class XlsTemplateError : public std::runtime_error
{
public:
    explicit XlsTemplateError(const QString &message)
        : std::runtime_error(message.toStdString()), m_message(message)
    {
    }

    const QString &message() const { return m_message; }

private:
    QString m_message;
};

// The text of a failure as the user reads it: ours, the engine's, or the
// exception's own.
inline QString TestoErrore(const std::exception &e)
{
    if (const auto *x = dynamic_cast<const XlsTemplateError *>(&e))
        return x->message();
    if (const auto *d = dynamic_cast<const db::DbError *>(&e); d && !d->message().isEmpty())
        return d->message();
    return QString::fromUtf8(e.what());
}

// Runs a save; its failure is thrown again as "Errore durante il
// salvataggio delle modifiche" + CR LF + its text. A text the database
// cannot hold passes as it is: the input is refused, nothing failed.
template <class Salva>
void SalvaORilancia(Salva &&salva)
{
    try {
        salva();
    } catch (const db::TestoNonMemorizzabile &) {
        throw;
    } catch (const std::exception &e) {
        throw XlsTemplateError(QStringLiteral("Errore durante il salvataggio delle modifiche\r\n") + TestoErrore(e));
    }
}

} // namespace melvorn::xlstemplates
