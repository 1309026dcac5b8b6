#include <gtest/gtest.h>

#include <limits>

#include "game/Scripts/Utility/Statics.h"

TEST(StaticsFormatNumber, ShortFormsOfCoinAmounts) {
    struct Case {
        std::int64_t num;
        const char* text;
    };
    const Case cases[] = {
        {0, "0"},
        {999, "999"},
        {9'999, "9,999"},
        {-12'345, "-12,345"},
        {-1'000'000'000, "-1,000,000,000"},
        {10'000, "10k"},
        {10'005, "10.01k"},  // a half goes away from zero
        {10'004, "10k"},
        {12'340, "12.34k"},
        {12'300, "12.3k"},
        {99'999, "100k"},
        {100'000, "100k"},
        {123'456, "123.5k"},
        {100'050, "100.1k"},
        {999'999, "1000k"},
        {1'000'000, "1M"},
        {2'500'000, "2.5M"},
        {1'005'000, "1.01M"},
        {9'999'999, "10M"},
        {99'999'999, "100M"},
        {100'000'000, "100M"},
        {123'456'789, "123.5M"},
        {2'147'483'647, "2147.5M"},
        {std::numeric_limits<std::int64_t>::max(), "9223372036854.8M"},
        {std::numeric_limits<std::int64_t>::min(), "-9,223,372,036,854,775,808"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.num);
        EXPECT_EQ(Statics::FormatNumber(c.num), c.text);
    }
}

TEST(StaticsValues, FixedValues) {
    EXPECT_FLOAT_EQ(Statics::goldenAspect, 9.f / 16.f);
    EXPECT_EQ(Statics::freeSpinResetTime, 86400);
    EXPECT_EQ(Statics::resetDateTime.Ticks(), 630'823'248'000'000'000);
    EXPECT_EQ(Statics::resetDateTime.KindBits(), 0u);
}
