#pragma once

#include <cstdint>

namespace melvorn::grid {

// The export of the company-registry library, found by name:
//   ShowKVTRicercheFormY(user, 0, request, result, resultSize)
// The request and the result are UTF-8 and zero-terminated; the library
// shows its search window modally and returns when the user has chosen or
// cancelled, leaving the chosen record's value in result (empty when
// nothing was chosen). Its own return value means nothing to the caller.
using ShowKVTRicercheFormYFn = std::int32_t (*)(std::int32_t user, std::int32_t zero, const char *request,
                                                char *result, std::int32_t resultSize);

inline constexpr const char *kKampelLibreria = "Kampel.dll";
inline constexpr const char *kShowKVTRicercheFormY = "ShowKVTRicercheFormY";

} // namespace melvorn::grid
