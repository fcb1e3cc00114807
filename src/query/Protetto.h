#pragma once

#include <functional>

class QWidget;

namespace melvorn::query {

// Runs a command of the query window or of one of its dialogs: a failure
// (the engine's, or any other) is shown over Finestra as "Operazione
// fallita" with its text, and goes no further. False when it failed.
bool Protetto(QWidget *Finestra, const std::function<void()> &Comando);

} // namespace melvorn::query
