#pragma once

#include <QString>

namespace melvorn {

// For the edge of an export, inside a catch (...) block: shows the failure
// being handled as one error message, Prefisso first (the engine's text for
// a database error, the exception's otherwise). A ReportedError has been
// shown already and shows nothing more.
void MostraEccezioneCorrente(const QString &Prefisso) noexcept;

} // namespace melvorn
