#include <gtest/gtest.h>

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

#include "platform/Clock.h"

using namespace platform;

namespace {

// Runs the test in a zone with summer time, given as a rule so no zone database is needed.
class Clock : public testing::Test {
protected:
    void SetUp() override
    {
        if (const char* tz = getenv("TZ"))
            saved = tz;
        setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
        tzset();
    }
    void TearDown() override
    {
        if (saved)
            setenv("TZ", saved->c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

    std::optional<std::string> saved;
};

TEST_F(Clock, LocalTimeRoundTripsInWinterAndSummer)
{
    struct Case {
        std::time_t utc;
        CLocalTime local;
    };
    const Case cases[] = {
        {1610712000, {2021, 1, 15, 13, 0, 0}},    // 12:00 UTC in winter: one hour ahead
        {1625140800, {2021, 7, 1, 14, 0, 0}},     // 12:00 UTC in summer: two hours ahead
        {1640995199, {2022, 1, 1, 0, 59, 59}},    // the year turns locally, not in UTC
    };
    for (const auto& [utc, local] : cases) {
        const CLocalTime got = ToLocalTime(utc);
        EXPECT_EQ(got.year, local.year);
        EXPECT_EQ(got.month, local.month);
        EXPECT_EQ(got.day, local.day);
        EXPECT_EQ(got.hour, local.hour);
        EXPECT_EQ(got.minute, local.minute);
        EXPECT_EQ(got.second, local.second);
        EXPECT_EQ(FromLocalTime(local), utc);
    }
}

}  // namespace
