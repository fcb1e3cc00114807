/*
 * Checks colori::toQColor and colori::isSystemColor against one table of values. A plain value is
 * read with its low byte as red, so 255 gives pure red and 0x00B4B4F3 gives (0xF3, 0xB4, 0xB4).
 * The system values listed must instead take their colour from the palette the test builds.
 */
#include "platform/Colori.h"

#include <QPalette>

#include <gtest/gtest.h>

#include <ostream>

using namespace melvorn;

namespace {

// One table row. An invalid rgb marks the row as a system colour, which changes both the expected
// colour and the expected isSystemColor result.
struct Caso
{
    std::uint32_t valore;
    QPalette::ColorGroup gruppo; // for a system colour
    QPalette::ColorRole ruolo;
    QColor rgb;                  // for a plain colour
};

// Lets gtest print a failing parameter as its value in hex instead of as raw bytes.
void PrintTo(const Caso &c, std::ostream *os) { *os << std::hex << c.valore; }

class Colori : public ::testing::TestWithParam<Caso>
{
};

TEST_P(Colori, SystemColoursComeFromThePaletteOthersAreBGR)
{
    // Sets exactly the group and role pairs the cases ask for, so each expected system colour is
    // fixed here rather than taken from the platform theme.
    QPalette palette;
    palette.setColor(QPalette::Active, QPalette::Base, QColor(1, 2, 3));
    palette.setColor(QPalette::Active, QPalette::Highlight, QColor(4, 5, 6));
    palette.setColor(QPalette::Disabled, QPalette::Text, QColor(7, 8, 9));
    const Caso &c = GetParam();
    const QColor atteso = c.rgb.isValid() ? c.rgb : palette.color(c.gruppo, c.ruolo);
    EXPECT_EQ(colori::toQColor(c.valore, palette), atteso);
    EXPECT_EQ(colori::isSystemColor(c.valore), !c.rgb.isValid());
}

const auto A = QPalette::Active;
INSTANTIATE_TEST_SUITE_P(
    Valori, Colori,
    ::testing::Values(Caso{255, A, QPalette::Base, QColor(255, 0, 0)},
                      Caso{65535, A, QPalette::Base, QColor(255, 255, 0)},
                      Caso{0x00B4B4F3, A, QPalette::Base, QColor(0xF3, 0xB4, 0xB4)},
                      Caso{0, A, QPalette::Base, QColor(0, 0, 0)},
                      Caso{colori::clWindow, A, QPalette::Base, {}},
                      Caso{0xFF000005, A, QPalette::Base, {}},
                      Caso{0x8000000D, A, QPalette::Highlight, {}},
                      Caso{0x80000011, QPalette::Disabled, QPalette::Text, {}},
                      // An index past the known system colours draws as a window.
                      Caso{0x80000063, A, QPalette::Base, {}}));

} // namespace
