#pragma once

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

namespace melvorn {
class TTabXForm;
}

namespace melvorn::attendance {

// The attendance settings kept in TABX, global to the database (never per
// user). Numbers are stored as decimal text.
class TTabXHelper
{
public:
    static constexpr QLatin1String ChiaveMinutiStep{"MelvornMinutiStep"};
    static constexpr QLatin1String ChiaveMinutiTolleranza{"MelvornMinutiTolleranza"};
    static constexpr QLatin1String ChiaveCodGiustStraordinari{"MelvornCodGiustStraordinari"};
    static constexpr QLatin1String ChiaveCodGiustFestivitaGoduta{"MelvornCodGiustFestivitaGoduta"};
    static constexpr QLatin1String ChiaveCodGiustFestivitaNonGoduta{"MelvornCodGiustFestivitaNonGoduta"};
    static constexpr QLatin1String ChiaveCodGiustRitardo{"MelvornCodGiustRitardo"};
    static constexpr QLatin1String ChiaveCodGiustAssenza{"MelvornCodGiustAssenza"};

    static constexpr quint16 DefaultMinutiStep = 15;
    static constexpr quint16 DefaultMinutiTolleranza = 7;

    // A stored count of minutes: a decimal number from 0 to 65535 (blanks
    // around it allowed); anything else, missing text included, is Default.
    static quint16 MinutiDaTesto(const QString &Testo, quint16 Default);

    static quint16 ValoreMinutiStep(TTabXForm &TabX);
    static quint16 ValoreMinutiTolleranza(TTabXForm &TabX);
    static QString ValoreCodGiustStraordinari(TTabXForm &TabX);
    static QString ValoreCodGiustFestivitaGoduta(TTabXForm &TabX);
    static QString ValoreCodGiustFestivitaNonGoduta(TTabXForm &TabX);
    static QString ValoreCodGiustRitardo(TTabXForm &TabX);
    static QString ValoreCodGiustAssenza(TTabXForm &TabX);

    // Writers return whether the setting was stored.
    static bool SettaMinutiStep(TTabXForm &TabX, int Minuti);
    static bool SettaMinutiTolleranza(TTabXForm &TabX, int Minuti);
    static bool SettaCodGiustStraordinari(TTabXForm &TabX, const QString &Codice);
    static bool SettaCodGiustFestivitaGoduta(TTabXForm &TabX, const QString &Codice);
    static bool SettaCodGiustFestivitaNonGoduta(TTabXForm &TabX, const QString &Codice);
    static bool SettaCodGiustRitardo(TTabXForm &TabX, const QString &Codice);
    static bool SettaCodGiustAssenza(TTabXForm &TabX, const QString &Codice);
};

} // namespace melvorn::attendance
