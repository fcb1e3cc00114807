#pragma once

#include <QString>

// The cause of a failed system call as the user reads it: Italian, from our
// own table, never the C library's English text.
namespace melvorn::sistema {

// "cartella o file inesistente", "permesso negato", ...; a code outside the
// table gives "errore di sistema N".
QString causa(int errnum);

// "<azione> \"<percorso>\": <causa>", e.g.
// Impossibile scrivere il file "/x/a.csv": cartella o file inesistente
QString frase(const QString &azione, const QString &percorso, int errnum);

} // namespace melvorn::sistema
