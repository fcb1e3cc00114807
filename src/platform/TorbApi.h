#pragma once

#include <cstdint>

// The one export of the report library ("Torb.dll", libTorb.so), found by
// name at the moment of use:
//   ShowTorb11UniFormD(user, 0, request)
// request is the zero-terminated UTF-8 text of a KVTForm request (the layout
// file, the select whose rows it prints, a title, preview or designer). The
// call is modal: it returns once the library's window has closed, and
// nothing of the library outlives it, so the caller may unload the library
// afterwards. Its result means nothing to the caller.
extern "C" std::int32_t ShowTorb11UniFormD(std::int32_t user, std::int32_t zero, const char *request);

namespace melvorn::torb {

using ShowTorb11UniFormDFn = decltype(&ShowTorb11UniFormD);

inline constexpr const char *kLibreria = "Torb.dll";
inline constexpr const char *kShowTorb11UniFormD = "ShowTorb11UniFormD";

} // namespace melvorn::torb
