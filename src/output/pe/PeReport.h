#pragma once

#include <QString>
#include <QStringList>

#include <optional>

// The report descriptors of our second print engine: small INI texts that
// name what a report draws. Every descriptor has the section "Report" with
// "Formato=melvorn-pe 1" and "Tipo=Testo" or "Tipo=Grafico"; a chart names
// its kind in "Grafico".
namespace melvorn::pe {

enum class ReportKind { Text, Chart };

// "Horizontal" kinds put the labels on the vertical axis.
enum class ChartKind {
    Bar,                 // "Barre"
    HorizontalBar,       // "BarreOrizzontali"
    Stacked,             // "Pila"
    HorizontalStacked,   // "PilaOrizzontale"
    Percent,             // "Percentuali"
    HorizontalPercent,   // "PercentualiOrizzontali"
    Line,                // "Linee"
    HorizontalLine,      // "LineeOrizzontali"
    Area,                // "Area"
    HorizontalArea,      // "AreaOrizzontale"
    Pie,                 // "Torta": a slice per label
    PiesFixed,           // "TorteDimensioneFissa": a pie per label, one size
    PiesProportional,    // "TorteDimensioneProporzionale": a pie per label, sized by its total
};

struct ReportDescriptor
{
    ReportKind kind = ReportKind::Text;
    ChartKind chart = ChartKind::Bar;

    // The tables the report reads, numbered from 0.
    int tableCount() const { return kind == ReportKind::Text ? 2 : 1; }
    // The formulas it shows ("Titolo", "DescrizioneX", "DescrizioneY",
    // "DescrizioneZ" for charts; none for text pages).
    QStringList formulaNames() const;
};

// The descriptor in the file (a local path); nothing when the file is
// missing, unreadable, larger than a descriptor can be, or not one of ours.
std::optional<ReportDescriptor> readDescriptor(const QString &localPath);

} // namespace melvorn::pe
