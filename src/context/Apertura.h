#pragma once

#include <cstdint>

namespace melvorn {
class TDataModuleMelvorn;
class TFinestraFunzione;
} // namespace melvorn

namespace melvorn {

// Builds a feature window over the data module of an entry-point call.
using CreaFinestra = TFinestraFunzione *(*)(TDataModuleMelvorn &DataModule);

// The opening sequence: call context for the user, data module (which
// connects the main database), then, when the main database is connected,
// the window: its id goes into the host's window log row IdFinestra, it
// takes over the call context and the data module and shows modelessly.
// Otherwise everything built is freed. Throws what the steps throw.
void ApriFinestraFunzione(std::int32_t UserNum, std::int32_t IdFinestra, CreaFinestra Crea);

// What every export does: the library's formats, then the opening sequence.
// Lets no exception out: a failure frees what was built, is shown in one
// message, and the result is 0 as always.
std::int32_t EseguiEntryPoint(std::int32_t UserNum, std::int32_t IdFinestra, CreaFinestra Crea) noexcept;

} // namespace melvorn
