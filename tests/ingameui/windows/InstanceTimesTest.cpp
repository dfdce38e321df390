// The instance manager's time texts: time left before an empty instance closes, and the
// creation time told against today, in UTC and the C locale.
#include "ingameui/windows/InstanceManagerWindow.h"
#include "ingameui/windows/InstanceTimes.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>

namespace {

// Seconds since 1970 of a UTC date and time.
int64_t Utc(int year, int month, int day, int hour, int minute, int second)
{
    std::tm when{};
    when.tm_year = year - 1900;
    when.tm_mon = month - 1;
    when.tm_mday = day;
    when.tm_hour = hour;
    when.tm_min = minute;
    when.tm_sec = second;
    return static_cast<int64_t>(timegm(&when));
}

class InUtc : public ::testing::Test {
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        if (zone != nullptr) saved_ = zone, hadZone_ = true;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (hadZone_) setenv("TZ", saved_.c_str(), 1);
        else unsetenv("TZ");
        tzset();
    }

private:
    std::string saved_;
    bool hadZone_ = false;
};

}  // namespace

TEST(InstanceTimes, TimeLeftShowsAtMostTwoUnitsThatAreExceededStrictly)
{
    const std::wstring nb(1, L'\u00A0');
    struct Case {
        double seconds;
        std::wstring text;
    } const cases[] = {
        {510, L"8" + nb + L"minutes 30" + nb + L"seconds"},
        {3600, L"60" + nb + L"minutes 0" + nb + L"seconds"},  // an hour is not exceeded
        {60, L"60" + nb + L"seconds"},
        {61, L"1" + nb + L"minute 1" + nb + L"second"},
        {90061, L"1" + nb + L"day 1" + nb + L"hour "},  // two units used: no seconds, trailing blank
        {0, L"0" + nb + L"seconds"},
        {1.9, L"1" + nb + L"second"},  // truncated towards zero
        {86400, L"24" + nb + L"hours 0" + nb + L"seconds"},  // a day is not exceeded
        {172800.5, L"2" + nb + L"days 0" + nb + L"seconds"},
    };
    for (const Case& c : cases) EXPECT_EQ(UI::FormatTimeLeft(c.seconds), c.text) << c.seconds;
}

TEST(InstanceTimes, CountdownsThatHavePassedSayClosed)
{
    EXPECT_EQ(UI::CountdownText(-0.5), L"Closed");
    EXPECT_EQ(UI::CountdownText(0.0), UI::FormatTimeLeft(0.0));
}

TEST_F(InUtc, CreationTimeIsToldAgainstToday)
{
    const int64_t now = Utc(2013, 3, 14, 16, 0, 0);
    struct Case {
        int64_t created;
        std::wstring text;
    } const cases[] = {
        {Utc(2013, 3, 14, 14, 5, 9), L"Today at 14:05:09"},
        {Utc(2013, 3, 11, 9, 0, 0), L"Mon at 09:00:00"},
        {Utc(2013, 3, 7, 16, 0, 0), L"Thu at 16:00:00"},  // seven days earlier, same month
        {Utc(2013, 2, 3, 17, 30, 0), L"03 February, 17:30:00"},
        {Utc(2012, 12, 28, 23, 59, 59), L"28 December 2012, 23:59:59"},
        {Utc(2012, 3, 14, 14, 5, 9), L"14 March 2012, 14:05:09"},  // same day a year ago: the year shows
        {Utc(2013, 3, 15, 1, 0, 0), L"Fri at 01:00:00"},            // tomorrow is another day of the month
    };
    for (const Case& c : cases) EXPECT_EQ(UI::FormatCreationTime(c.created, now), c.text) << c.created;
}

TEST_F(InUtc, CreationTimesTheLocalConversionRejectsAreEmpty)
{
    EXPECT_EQ(UI::FormatCreationTime(INT64_MAX, 0), L"");
    EXPECT_EQ(UI::FormatCreationTime(0, INT64_MAX), L"");
}
