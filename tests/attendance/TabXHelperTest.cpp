#include "attendance/TabXHelper.h"

#include <gtest/gtest.h>

using namespace melvorn::attendance;

// How the stored step and tolerance texts read. Reading and writing TABX
// itself is tested with the call context.
TEST(TabXHelper, StoredMinutes)
{
    struct Caso
    {
        const char *testo;
        quint16 minuti; // with a default of 15
    } casi[] = {
        {"30", 30},     {"0", 0},       {"007", 7},      {" 20 ", 20},   {"65535", 65535}, {"+5", 5},
        {"", 15},       {"abc", 15},    {"65536", 15},   {"-1", 15},     {"1.5", 15},      {"1,5", 15},
        {"0x10", 15},   {"10 min", 15}, {"99999999999999999999", 15},
    };
    for (const Caso &c : casi) {
        SCOPED_TRACE(c.testo);
        EXPECT_EQ(TTabXHelper::MinutiDaTesto(QString::fromUtf8(c.testo), 15), c.minuti);
    }
}

TEST(TabXHelper, DefaultsOfMissingOrBadSettings)
{
    EXPECT_EQ(TTabXHelper::MinutiDaTesto(QString(), TTabXHelper::DefaultMinutiStep), 15);
    EXPECT_EQ(TTabXHelper::MinutiDaTesto(QStringLiteral("abc"), TTabXHelper::DefaultMinutiStep), 15);
    EXPECT_EQ(TTabXHelper::MinutiDaTesto(QStringLiteral("-7"), TTabXHelper::DefaultMinutiTolleranza), 7);
    EXPECT_EQ(TTabXHelper::MinutiDaTesto(QStringLiteral("70000"), TTabXHelper::DefaultMinutiTolleranza), 7);
}
