#pragma once

#include <cstdint>

// The seven exports of libmelvorn.so. Each sets the library's formats, opens
// its feature window modelessly and returns 0, whatever happened.
#if defined(_WIN32)
#define MELVORN_STDCALL __stdcall
#define MELVORN_API __declspec(dllexport)
#else
#define MELVORN_STDCALL
#define MELVORN_API __attribute__((visibility("default")))
#endif

extern "C" {
MELVORN_API std::int32_t MELVORN_STDCALL ShowZemGenQrFormX(std::int32_t UserNum, std::int32_t IdFinestra);
MELVORN_API std::int32_t MELVORN_STDCALL ShowZemLabelTermFormX(std::int32_t UserNum, std::int32_t IdFinestra);
MELVORN_API std::int32_t MELVORN_STDCALL ShowMelvornTimeFormX(std::int32_t UserNum, std::int32_t IdFinestra);
MELVORN_API std::int32_t MELVORN_STDCALL ShowZemListaFormX(std::int32_t UserNum, std::int32_t IdFinestra);
MELVORN_API std::int32_t MELVORN_STDCALL ShowZemXlsTemplateFormX(std::int32_t UserNum, std::int32_t IdFinestra);
MELVORN_API std::int32_t MELVORN_STDCALL ShowInizializzazioniFormX(std::int32_t UserNum, std::int32_t IdFinestra);
MELVORN_API std::int32_t MELVORN_STDCALL ShowPresenzeControlFormX(std::int32_t UserNum, std::int32_t IdFinestra);
}

namespace melvorn::entry {

// An export as a host finds it by name.
using EntryPoint = std::int32_t(MELVORN_STDCALL *)(std::int32_t UserNum, std::int32_t IdFinestra);

inline constexpr const char *kEntryPoints[] = {
    "ShowZemGenQrFormX",        "ShowZemLabelTermFormX",     "ShowMelvornTimeFormX", "ShowZemListaFormX",
    "ShowZemXlsTemplateFormX", "ShowInizializzazioniFormX", "ShowPresenzeControlFormX",
};

} // namespace melvorn::entry
