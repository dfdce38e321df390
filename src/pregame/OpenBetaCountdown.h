// The open-beta countdown of the login screen: the fixed launch time, the UTC times it is
// built from, the split of a duration into days, hours, minutes and seconds, and the
// OpenBetaTimer control that counts down to the launch and then hides for good.
#pragma once

#include "ui/Frame.h"

#include <cstdint>
#include <functional>
#include <string>

namespace UI {
class AdvancedLabel;
}

namespace States {

// Seconds since 1970-01-01 00:00 UTC of the hour of the day of January 2013 (UTC). Hours
// and days outside their range carry over as a calendar does: hour -3 of day 24 is 21:00
// on 23 January.
constexpr int64_t MakeLaunchTime(int32_t hour, int32_t day)
{
    constexpr int64_t kFirstOfJanuary2013 = 1356998400;
    return kFirstOfJanuary2013 + (int64_t(day) - 1) * 86400 + int64_t(hour) * 3600;
}

// 21:00 UTC on 23 January 2013.
constexpr int64_t OpenBetaLaunchTime = MakeLaunchTime(-3, 24);
// The login screen shows the countdown from 21:00 UTC on 3 January 2013 on.
constexpr int64_t OpenBetaCountdownStart = MakeLaunchTime(-3, 4);

struct Duration {
    uint32_t days = 0;
    uint32_t hours = 0;
    uint32_t minutes = 0;
    uint32_t seconds = 0;
    friend bool operator==(const Duration&, const Duration&) = default;
};
Duration SplitDuration(uint32_t seconds);

// Whole seconds from `now` (seconds since 1970, UTC) to the launch; 0 once it is reached.
// A wait beyond 32 bits (a clock far in the past) is held at the largest.
uint32_t OpenBetaSecondsLeft(int64_t now);
// Whether the login screen shows the countdown at `now`.
inline bool IsOpenBetaCountdownShown(int64_t now)
{
    return now >= OpenBetaCountdownStart && OpenBetaSecondsLeft(now) != 0;
}
// One field of the countdown in decimal, at least two digits.
std::wstring CountdownField(uint32_t value);

class OpenBetaTimer : public UI::Frame {
public:
    static constexpr const wchar_t* BackgroundArt = L"Art/2DArt/UIImages/openbetatimer";
    // Seconds since 1970 (UTC).
    using Clock = std::function<int64_t()>;

    // The background art must be defined (Resource::Exception otherwise).
    OpenBetaTimer();
    ~OpenBetaTimer() override;

    // The launch is reached once: the login screen makes a new timer.
    std::unique_ptr<UI::Control> Clone() const override { return nullptr; }
    // Counts down while shown; hides once nothing remains.
    void Update(float now, float elapsed) override;

    // The wall clock unless replaced (tests and tools).
    void SetClock(Clock clock) { clock_ = std::move(clock); }
    // Days, hours, minutes, seconds.
    UI::AdvancedLabel& Field(int index) const { return *fields_[index]; }

private:
    UI::AdvancedLabel* fields_[4] = {};
    Clock clock_;
};

}  // namespace States
