/*
 * Reads and writes each attendance setting of TTabXHelper through TTabXForm under its fixed key.
 * Minute readers pass the stored text through MinutiDaTesto with the matching default, and code
 * readers return the text as stored. Minute writers store decimal text, code writers store the
 * code unchanged, and every writer passes on SettaValoreTabX's result.
 */
#include "attendance/TabXHelper.h"

#include "context/TabXForm.h"

namespace melvorn::attendance {

quint16 TTabXHelper::ValoreMinutiStep(TTabXForm &TabX)
{
    // A missing or unparsable step reads as 15 and a missing tolerance as 7, so two defaults
    // together pass TTurniCalculatorParams::Verifica (both nonzero, 7 ≤ 15).
    return MinutiDaTesto(TabX.ValoreTabX(ChiaveMinutiStep), DefaultMinutiStep);
}

quint16 TTabXHelper::ValoreMinutiTolleranza(TTabXForm &TabX)
{
    return MinutiDaTesto(TabX.ValoreTabX(ChiaveMinutiTolleranza), DefaultMinutiTolleranza);
}

QString TTabXHelper::ValoreCodGiustStraordinari(TTabXForm &TabX)
{
    // No trimming or check: the code comes back exactly as ValoreTabX gives it.
    return TabX.ValoreTabX(ChiaveCodGiustStraordinari);
}

QString TTabXHelper::ValoreCodGiustFestivitaGoduta(TTabXForm &TabX)
{
    return TabX.ValoreTabX(ChiaveCodGiustFestivitaGoduta);
}

QString TTabXHelper::ValoreCodGiustFestivitaNonGoduta(TTabXForm &TabX)
{
    return TabX.ValoreTabX(ChiaveCodGiustFestivitaNonGoduta);
}

QString TTabXHelper::ValoreCodGiustRitardo(TTabXForm &TabX)
{
    return TabX.ValoreTabX(ChiaveCodGiustRitardo);
}

QString TTabXHelper::ValoreCodGiustAssenza(TTabXForm &TabX)
{
    return TabX.ValoreTabX(ChiaveCodGiustAssenza);
}

bool TTabXHelper::SettaMinutiStep(TTabXForm &TabX, int Minuti)
{
    // Minuti is stored without a range check; a value MinutiDaTesto rejects, such as -5 or 70000,
    // later reads back as DefaultMinutiStep.
    return TabX.SettaValoreTabX(ChiaveMinutiStep, QString::number(Minuti));
}

bool TTabXHelper::SettaMinutiTolleranza(TTabXForm &TabX, int Minuti)
{
    return TabX.SettaValoreTabX(ChiaveMinutiTolleranza, QString::number(Minuti));
}

bool TTabXHelper::SettaCodGiustStraordinari(TTabXForm &TabX, const QString &Codice)
{
    // Stored as given, with no lookup of the code in ZEMDIP_GIUST.
    return TabX.SettaValoreTabX(ChiaveCodGiustStraordinari, Codice);
}

bool TTabXHelper::SettaCodGiustFestivitaGoduta(TTabXForm &TabX, const QString &Codice)
{
    return TabX.SettaValoreTabX(ChiaveCodGiustFestivitaGoduta, Codice);
}

bool TTabXHelper::SettaCodGiustFestivitaNonGoduta(TTabXForm &TabX, const QString &Codice)
{
    return TabX.SettaValoreTabX(ChiaveCodGiustFestivitaNonGoduta, Codice);
}

bool TTabXHelper::SettaCodGiustRitardo(TTabXForm &TabX, const QString &Codice)
{
    return TabX.SettaValoreTabX(ChiaveCodGiustRitardo, Codice);
}

bool TTabXHelper::SettaCodGiustAssenza(TTabXForm &TabX, const QString &Codice)
{
    return TabX.SettaValoreTabX(ChiaveCodGiustAssenza, Codice);
}

} // namespace melvorn::attendance
