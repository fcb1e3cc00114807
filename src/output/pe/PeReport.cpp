/*
 * Reads a report descriptor: a small INI file whose Report section must give Formato as melvorn-pe
 * 1 and Tipo as Testo or Grafico. For charts, a Grafico key must name one of the kinds in
 * kChartKinds. A file that is missing, too large or unreadable, has another format, or names an
 * unknown type or chart gives nothing, and the caller then opens no job.
 */
#include "output/pe/PeReport.h"

#include "platform/IniFile.h"

#include <QFileInfo>

#include <array>
#include <utility>

namespace melvorn::pe {
namespace {

const QString kSection = QStringLiteral("Report");
const QString kFormat = QStringLiteral("melvorn-pe 1");
// A descriptor is a few lines: a larger file (a report of another engine) is not read.
constexpr qint64 kMaxSize = 64 * 1024;

// The descriptor's Grafico value is compared with each name regardless of case, and the first
// match gives the kind.
const std::array<std::pair<const char *, ChartKind>, 13> kChartKinds = {{
    {"Barre", ChartKind::Bar},
    {"BarreOrizzontali", ChartKind::HorizontalBar},
    {"Pila", ChartKind::Stacked},
    {"PilaOrizzontale", ChartKind::HorizontalStacked},
    {"Percentuali", ChartKind::Percent},
    {"PercentualiOrizzontali", ChartKind::HorizontalPercent},
    {"Linee", ChartKind::Line},
    {"LineeOrizzontali", ChartKind::HorizontalLine},
    {"Area", ChartKind::Area},
    {"AreaOrizzontale", ChartKind::HorizontalArea},
    {"Torta", ChartKind::Pie},
    {"TorteDimensioneFissa", ChartKind::PiesFixed},
    {"TorteDimensioneProporzionale", ChartKind::PiesProportional},
}};

} // namespace

QStringList ReportDescriptor::formulaNames() const
{
    // Text reports take no formulas; charts take the four texts that fill ChartTexts.
    if (kind == ReportKind::Text)
        return {};
    return {QStringLiteral("Titolo"), QStringLiteral("DescrizioneX"), QStringLiteral("DescrizioneY"),
            QStringLiteral("DescrizioneZ")};
}

std::optional<ReportDescriptor> readDescriptor(const QString &localPath)
{
    const QFileInfo info(localPath);
    if (!info.isFile() || info.size() > kMaxSize)
        return std::nullopt;
    try {
        const IniFile ini(localPath);
        // The Formato value is compared exactly after trimming, so here case matters, unlike for
        // Tipo and Grafico.
        if (ini.readString(kSection, QStringLiteral("Formato")).trimmed() != kFormat)
            return std::nullopt;
        const QString tipo = ini.readString(kSection, QStringLiteral("Tipo")).trimmed();
        ReportDescriptor report;
        if (tipo.compare(QStringLiteral("Testo"), Qt::CaseInsensitive) == 0) {
            report.kind = ReportKind::Text;
            // A text report needs no further keys.
            return report;
        }
        if (tipo.compare(QStringLiteral("Grafico"), Qt::CaseInsensitive) != 0)
            return std::nullopt;
        report.kind = ReportKind::Chart;
        const QString grafico = ini.readString(kSection, QStringLiteral("Grafico")).trimmed();
        for (const auto &[name, chart] : kChartKinds)
            if (grafico.compare(QLatin1String(name), Qt::CaseInsensitive) == 0) {
                report.chart = chart;
                return report;
            }
        // A Grafico value matching no name means the file is not taken as a descriptor.
        return std::nullopt;
    } catch (const IniFileError &) {
        // An unreadable file is no descriptor: the caller gets no job.
        return std::nullopt;
    }
}

} // namespace melvorn::pe
