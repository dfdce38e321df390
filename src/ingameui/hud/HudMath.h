// The numbers behind the heads-up display's gauges: how much of a pool is reserved and
// where an orb's layers are cut, how far the experience bar has come within a level and
// where its ticks sit, and the texts of counters and buff timers. The widgets draw from
// these; the command-line tool prints them.
#pragma once

#include "data/ExperienceTables.h"
#include "platform/System.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UI {

// The value as an unsigned decimal. A signed count passed sign-extended prints as its
// unsigned 64-bit pattern (-1 gives twenty digits), as the buff stack counts do.
std::wstring FormatUInt64(uint64_t value);

// How much of a pool of maximum M is kept back by a flat amount F and a percentage R.
struct OrbReservation {
    int32_t percentAmount = 0;  // p = ceil(M * R * 0.01)
    int32_t unreserved = 0;     // U = M - F - p, at least 0
    int32_t total = 0;          // T = M - U
};
OrbReservation ComputeOrbReservation(int32_t maximum, int32_t flatReserved, int32_t percentReserved);

// Where an orb cuts its content, reserved and trim layers, in the orb's pixels.
struct OrbGeometry {
    float reservedFraction = 0.0f;  // r
    float fillFraction = 0.0f;      // f
    float reservedHeight = 0.0f;    // h = H * r
    float contentOffset = 0.0f;     // v: the content shows below this row
    // The reserved layer is drawn from the orb's top edge over its first h - 3 rows; a
    // reserve under 3 rows high draws no layer and no trim.
    bool drawsReserved = false;
    float trimX = 0.0f;
    float trimY = 0.0f;
    float trimWidth = 0.0f;
};
// The radius of the orb's circle that the trim follows.
inline constexpr float OrbTrimRadius = 157.5f;
OrbGeometry ComputeOrbGeometry(const OrbReservation& reservation, int32_t maximum, int32_t current,
                               float contentHeight, float trimImageWidth);

// The tooltip text of an orb: the life orb adds the shield line, both add the reserved line
// while anything is reserved.
std::wstring OrbLifeText(const OrbReservation& reservation, int32_t maximum, int32_t current,
                         int32_t shield, int32_t shieldMaximum);
std::wstring OrbManaText(const OrbReservation& reservation, int32_t maximum, int32_t current);

// The experience bar's view of a character's total experience.
struct ExperienceProgress {
    uint32_t experience = 0;
    uint32_t level = 1;
    uint32_t levelStart = 0;
    uint32_t nextLevel = 0;   // 0 at the top level
    double fraction = 0.0;    // of the way from levelStart to nextLevel, 0 at the top level
    std::wstring percentText; // "<1" below one percent, else the whole percent
};
// At the top level (and for a table whose next threshold does not lie above the start)
// the fraction and percentage are 0 rather than a quotient over a wrapped difference.
ExperienceProgress ComputeExperienceProgress(const Data::ExperienceThresholds& thresholds, uint32_t experience);
bool IsTopLevel(const ExperienceProgress& progress);
// The numbers in the user's digit grouping (the locale's, by default the user's own).
std::wstring ExperienceTooltipText(const ExperienceProgress& progress,
                                  const std::locale& locale = Platform::UserLocale());

// The experience bar spans the screen from leftMargin units from its left edge to
// rightMargin units from its right edge.
float ExperienceBarWidth(float screenWidth, float scale, float leftMargin, float rightMargin);
// The left edges of the section ticks (sections - 1 of them, none at the ends, none for
// fewer than two sections).
std::vector<float> ExperienceBarTickPositions(float barWidth, int32_t sections, float tickWidth);

// A buff's remaining time as the buff bar shows it: whole seconds rounded up past the
// current one ("0:01" for half a second left); no text (empty) for a buff without end.
std::wstring BuffTimerText(float remainingSeconds);

}  // namespace UI
