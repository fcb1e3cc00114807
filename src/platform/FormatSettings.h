#pragma once

#include <QChar>
#include <QString>

namespace melvorn::format {

// The process-wide formatting settings of the library. The entry points set
// them on every call; every conversion of numbers, dates and times to and
// from text in the library reads them. They never touch the C or Qt locale.
struct FormatSettings
{
    QChar decimalSeparator = QLatin1Char(',');
    QChar thousandSeparator = QLatin1Char('.');
    QChar dateSeparator = QLatin1Char('/');
    QString shortDateFormat = QStringLiteral("dd/MM/yyyy");
    QChar timeSeparator = QLatin1Char(':');
    QString longTimeFormat = QStringLiteral("hh:nn:ss");
};

FormatSettings &settings();
// Sets the settings the entry points use (the values above).
void applyItalianSettings();

} // namespace melvorn::format
