#pragma once

#include <QColor>
#include <QPalette>

#include <cstdint>

// The system's colours are 32-bit values as the stored layouts and settings
// keep them: 0x00BBGGRR for a plain colour, 0x800000nn for system colour nn
// (drawn with the matching palette role of the widget).
namespace melvorn::colori {

inline constexpr std::uint32_t clWindow = 0x80000005;
inline constexpr std::uint32_t clBackground = 0x80000001;
inline constexpr std::uint32_t clWindowText = 0x80000008;

// True for 0x800000nn; also for 0xFF0000nn, the form later writers give
// the same system colours.
bool isSystemColor(std::uint32_t value);

// The colour to draw: the palette's colour for a system colour (an unknown
// index gives the window colour), else the RGB value.
QColor toQColor(std::uint32_t value, const QPalette &palette);

// A plain colour as the system keeps it: 0x00BBGGRR.
std::uint32_t fromQColor(const QColor &color);

} // namespace melvorn::colori
