#pragma once

#include "platform/stampa/Documento.h"

namespace torb {

struct RigheStampa;

// The rows as a table under the select's column names: the title and the
// column names on every page, the page number at its foot. The sheet is A4,
// turned when the columns need the width; columns wider than the sheet
// share it and their texts are cut.
melvorn::stampa::Documento ImpaginaTabella(const RigheStampa &Righe, const QString &Titolo);

} // namespace torb
