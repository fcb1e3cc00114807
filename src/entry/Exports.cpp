/*
 * Defines the seven C exports. Each one passes its user number and window id to EseguiEntryPoint,
 * together with the creation function of its own feature window, and returns whatever
 * EseguiEntryPoint returns. extern "C" keeps the names unmangled, so a host can look them up by
 * the strings in kEntryPoints.
 */
#include "context/Apertura.h"
#include "entry/EntryPoints.h"
#include "entry/Finestre.h"

using melvorn::EseguiEntryPoint;
namespace finestre = melvorn::entry;

extern "C" {

// The creation function needs a data module, so EseguiEntryPoint must supply one before the window
// exists.
MELVORN_API std::int32_t MELVORN_STDCALL ShowZemGenQrFormX(std::int32_t UserNum, std::int32_t IdFinestra)
{
    return EseguiEntryPoint(UserNum, IdFinestra, &finestre::CreaZemGenQrForm);
}

MELVORN_API std::int32_t MELVORN_STDCALL ShowZemLabelTermFormX(std::int32_t UserNum, std::int32_t IdFinestra)
{
    return EseguiEntryPoint(UserNum, IdFinestra, &finestre::CreaZemLabelTermForm);
}

MELVORN_API std::int32_t MELVORN_STDCALL ShowMelvornTimeFormX(std::int32_t UserNum, std::int32_t IdFinestra)
{
    return EseguiEntryPoint(UserNum, IdFinestra, &finestre::CreaMelvornTimeForm);
}

MELVORN_API std::int32_t MELVORN_STDCALL ShowZemListaFormX(std::int32_t UserNum, std::int32_t IdFinestra)
{
    return EseguiEntryPoint(UserNum, IdFinestra, &finestre::CreaZemListaForm);
}

MELVORN_API std::int32_t MELVORN_STDCALL ShowZemXlsTemplateFormX(std::int32_t UserNum, std::int32_t IdFinestra)
{
    return EseguiEntryPoint(UserNum, IdFinestra, &finestre::CreaZemXlsTemplateForm);
}

MELVORN_API std::int32_t MELVORN_STDCALL ShowInizializzazioniFormX(std::int32_t UserNum, std::int32_t IdFinestra)
{
    return EseguiEntryPoint(UserNum, IdFinestra, &finestre::CreaInizializzazioniForm);
}

MELVORN_API std::int32_t MELVORN_STDCALL ShowPresenzeControlFormX(std::int32_t UserNum, std::int32_t IdFinestra)
{
    return EseguiEntryPoint(UserNum, IdFinestra, &finestre::CreaPresenzeControlForm);
}

} // extern "C"
