/*
 * Checks the calendar helpers: Pasqua against a table of known Easter dates, Festivo against fixed
 * and movable holidays, and TAnnoMese's month length and day-to-date mapping. Each loop uses
 * SCOPED_TRACE so that a failure names the year, date or month that failed.
 */
#include "attendance/AnnoMese.h"

#include <gtest/gtest.h>

using namespace melvorn::attendance;

// Reference dates from the published Gregorian tables, including the
// earliest (22 March) and latest (25 April) Easters and the years in which
// the formula's two corrections apply (1954, 1981, 2049, 2076).
TEST(Calendario, EasterOverSeveralCenturies)
{
    const QDate attese[] = {
        {1583, 4, 10}, {1600, 4, 2},  {1700, 4, 11}, {1713, 4, 16}, {1761, 3, 22}, {1800, 4, 13},
        {1818, 3, 22}, {1886, 4, 25}, {1900, 4, 15}, {1943, 4, 25}, {1954, 4, 18}, {1961, 4, 2},
        {1981, 4, 19}, {2000, 4, 23}, {2008, 3, 23}, {2011, 4, 24}, {2019, 4, 21}, {2024, 3, 31},
        {2025, 4, 20}, {2038, 4, 25}, {2049, 4, 18}, {2076, 4, 19}, {2100, 3, 28}, {2106, 4, 18},
        {2200, 4, 6},  {2201, 4, 19}, {2285, 3, 22}, {2400, 4, 16}, {3000, 4, 13}, {4099, 4, 19},
    };
    for (const QDate &attesa : attese) {
        SCOPED_TRACE(attesa.year());
        EXPECT_EQ(Pasqua(attesa.year()), attesa);
        // Each expected date must itself be a Sunday, which also guards the table against a
        // mistyped entry.
        EXPECT_EQ(attesa.dayOfWeek(), Qt::Sunday);
    }
}

TEST(Calendario, Holidays)
{
    // Easter Sunday and the Monday after it count as holidays, while the Saturday before and the
    // Tuesday after do not. An invalid QDate must not be a holiday.
    struct Caso
    {
        QDate data;
        bool festivo;
    } casi[] = {
        {{2024, 3, 31}, true},   {{2024, 4, 1}, true},    {{2025, 4, 20}, true},  {{2025, 4, 21}, true},
        {{2024, 4, 2}, false},   {{2024, 3, 30}, false},  {{2025, 4, 1}, false},  {{1999, 1, 1}, true},
        {{2023, 1, 6}, true},    {{2023, 4, 25}, true},   {{2023, 5, 1}, true},   {{2023, 6, 2}, true},
        {{1950, 6, 2}, true},    {{2100, 6, 2}, true},    {{2023, 8, 15}, true},  {{2023, 11, 1}, true},
        {{2023, 12, 8}, true},   {{2023, 12, 25}, true},  {{2023, 12, 26}, true}, {{2023, 12, 24}, false},
        {{2023, 1, 2}, false},   {{2023, 6, 1}, false},   {{2023, 11, 2}, false}, {{2023, 8, 14}, false},
        {{2023, 4, 24}, false},  {{2023, 12, 31}, false}, {QDate(), false},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.data.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(Festivo(c.data), c.festivo);
    }
}

TEST(Calendario, PayrollMonth)
{
    struct Caso
    {
        quint16 anno;
        quint16 mese;
        int giorni;
    } casi[] = {
        {2024, 2, 29}, {2023, 2, 28}, {1900, 2, 28}, {2000, 2, 29}, {2024, 4, 30}, {2024, 12, 31}, {2025, 1, 31},
    };
    // 1900 and 2000 cover the century rule: divisible by 100 but not by 400 gives 28 days in
    // February, divisible by 400 gives 29. Data is checked at both the first and the last day of
    // each month.
    for (const Caso &c : casi) {
        const TAnnoMese periodo(c.anno, c.mese);
        SCOPED_TRACE(testing::Message() << c.anno << "-" << c.mese);
        EXPECT_EQ(periodo.GiorniDelMese(), c.giorni);
        EXPECT_EQ(periodo.Data(1), QDate(c.anno, c.mese, 1));
        EXPECT_EQ(periodo.Data(c.giorni), QDate(c.anno, c.mese, c.giorni));
    }
}
