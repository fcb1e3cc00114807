#include "platform/Colori.h"

#include <array>
#include <utility>

namespace melvorn::colori {

namespace {

using Group = QPalette::ColorGroup;
using Role = QPalette::ColorRole;

// System colour index (the Windows COLOR_* numbering) to a palette colour.
constexpr std::array<std::pair<Group, Role>, 31> kSystemColors{{
    {Group::Active, Role::Button},          // 0 scroll bar
    {Group::Active, Role::Window},          // 1 desktop
    {Group::Active, Role::Highlight},       // 2 active caption
    {Group::Inactive, Role::Highlight},     // 3 inactive caption
    {Group::Active, Role::Window},          // 4 menu
    {Group::Active, Role::Base},            // 5 window
    {Group::Active, Role::Shadow},          // 6 window frame
    {Group::Active, Role::WindowText},      // 7 menu text
    {Group::Active, Role::Text},            // 8 window text
    {Group::Active, Role::HighlightedText}, // 9 caption text
    {Group::Active, Role::Button},          // 10 active border
    {Group::Inactive, Role::Button},        // 11 inactive border
    {Group::Active, Role::Dark},            // 12 application workspace
    {Group::Active, Role::Highlight},       // 13 highlight
    {Group::Active, Role::HighlightedText}, // 14 highlight text
    {Group::Active, Role::Button},          // 15 button face
    {Group::Active, Role::Mid},             // 16 button shadow
    {Group::Disabled, Role::Text},          // 17 grey text
    {Group::Active, Role::ButtonText},      // 18 button text
    {Group::Inactive, Role::WindowText},    // 19 inactive caption text
    {Group::Active, Role::Light},           // 20 button highlight
    {Group::Active, Role::Shadow},          // 21 3D dark shadow
    {Group::Active, Role::Midlight},        // 22 3D light
    {Group::Active, Role::ToolTipText},     // 23 info text
    {Group::Active, Role::ToolTipBase},     // 24 info background
    {Group::Active, Role::Base},            // 25 (unused index)
    {Group::Active, Role::Link},            // 26 hot light
    {Group::Active, Role::Highlight},       // 27 gradient active caption
    {Group::Inactive, Role::Highlight},     // 28 gradient inactive caption
    {Group::Active, Role::Highlight},       // 29 menu highlight
    {Group::Active, Role::Window},          // 30 menu bar
}};

} // namespace

bool isSystemColor(std::uint32_t value)
{
    const std::uint32_t high = value & 0xFFFFFF00u;
    return high == 0x80000000u || high == 0xFF000000u;
}

QColor toQColor(std::uint32_t value, const QPalette &palette)
{
    if (isSystemColor(value)) {
        const std::uint32_t index = value & 0xFFu;
        if (index >= kSystemColors.size())
            return palette.color(Group::Active, Role::Base);
        const auto &[group, role] = kSystemColors[index];
        return palette.color(group, role);
    }
    return QColor(int(value & 0xFFu), int((value >> 8) & 0xFFu), int((value >> 16) & 0xFFu));
}

std::uint32_t fromQColor(const QColor &color)
{
    const QColor rgb = color.toRgb();
    return std::uint32_t(rgb.red()) | std::uint32_t(rgb.green()) << 8 | std::uint32_t(rgb.blue()) << 16;
}

} // namespace melvorn::colori
