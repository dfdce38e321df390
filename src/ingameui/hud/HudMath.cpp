/*
 * Works out the figures and texts behind the orbs, the experience bar and the buff timers, in
 * functions that share no state and return plain values. An orb takes two steps:
 * ComputeOrbReservation splits the pool, and its result then feeds both the geometry and the
 * tooltip texts, so picture and text rest on the same split. Experience works alike, with one
 * progress record filled first and the tooltip written from it. Divisors that could be zero are
 * tested before the division.
 */
#include "ingameui/hud/HudMath.h"

#include "app/MathHelpers.h"
#include "app/Strings.h"
#include "platform/System.h"

#include <cmath>
#include <limits>

namespace UI {

namespace {

// Limits to [0, 1]; NaN gives 0.
float Unit(float value)
{
    // NaN fails this comparison and so lands here. Written as value <= 0, the test would let NaN
    // past both lines and return 1, a full gauge.
    if (!(value > 0.0f)) return 0.0f;
    return value < 1.0f ? value : 1.0f;
}

std::wstring Number(int64_t value)
{
    return std::to_wstring(value);
}

// Opens a brace that OrbLifeText and OrbManaText close at the end of their last line.
const wchar_t* const OrbTextStart = L"<outlinecolour:argb(220,0,0,0)>{";

}  // namespace

std::wstring FormatUInt64(uint64_t value)
{
    return std::to_wstring(value);
}

OrbReservation ComputeOrbReservation(int32_t maximum, int32_t flatReserved, int32_t percentReserved)
{
    OrbReservation result;
    // The product is formed in 64 bits so that large pools cannot overflow it.
    const float product = static_cast<float>(static_cast<int64_t>(maximum) * percentReserved);
    // Rounded up, so a fraction of a point is reserved whole: a pool of 150 with 35 percent gives
    // 52.5, hence 53. With 20 flat on top, 77 stay unreserved and the total is 73.
    result.percentAmount = Utility::CheckedFloatToInt<int32_t>(std::ceil(product * 0.01f));
    const int64_t unreserved = static_cast<int64_t>(maximum) - flatReserved - result.percentAmount;
    // The upper limit matters when the reservations are negative: the unreserved part still cannot
    // exceed the pool.
    result.unreserved = unreserved > 0 ? static_cast<int32_t>(std::min<int64_t>(unreserved, maximum)) : 0;
    // Taken back from the clamped value, not summed from the two reservations: a pool of 100 with
    // 150 reserved reports 100.
    result.total = static_cast<int32_t>(static_cast<int64_t>(maximum) - result.unreserved);
    return result;
}

OrbGeometry ComputeOrbGeometry(const OrbReservation& reservation, int32_t maximum, int32_t current,
                               float contentHeight, float trimImageWidth)
{
    OrbGeometry g;
    // A maximum of 0 reserves nothing rather than dividing by zero.
    g.reservedFraction = maximum > 0 ? Unit(static_cast<float>(reservation.total) / static_cast<float>(maximum)) : 0.0f;
    g.reservedHeight = contentHeight * g.reservedFraction;
    // Measured against the unreserved part, so an orb with 80 unreserved and 40 left is half full
    // whatever the maximum.
    g.fillFraction = reservation.unreserved > 0
                         ? Unit(static_cast<float>(current) / static_cast<float>(reservation.unreserved))
                         : 0.0f;
    // Runs from the reserve's lower edge when full to the bottom when empty. With height 300, a
    // quarter reserved and half filled: 225 * 0.5 + 75 = 187.5.
    g.contentOffset = (contentHeight - g.reservedHeight) * (1.0f - g.fillFraction) + g.reservedHeight;
    if (g.reservedFraction > 0.0f && g.reservedHeight >= 3.0f) {
        g.drawsReserved = true;
        g.trimY = g.reservedHeight - 3.0f;
        // Half the circle's chord at the reserve's edge, as a share of the radius. At height 31.5
        // the edge is 126 from the centre, the half chord is 94.5 and the share 0.6. Below the
        // circle the root's argument would turn negative, hence the clamp to 0.
        const float offCentre = g.reservedHeight - OrbTrimRadius;
        const float halfWidth =
            Unit(std::sqrt(std::max(0.0f, OrbTrimRadius * OrbTrimRadius - offCentre * offCentre)) / OrbTrimRadius);
        g.trimWidth = trimImageWidth * halfWidth;
        // Puts the trim's right end on the chord's right end: a 300 wide image at share 0.6 is 180
        // wide and starts at 157.5 + 94.5 - 180 = 72.
        g.trimX = OrbTrimRadius + OrbTrimRadius * halfWidth - trimImageWidth * halfWidth;
    }
    return g;
}

std::wstring OrbLifeText(const OrbReservation& reservation, int32_t maximum, int32_t current,
                         int32_t shield, int32_t shieldMaximum)
{
    std::wstring text = OrbTextStart;
    if (reservation.unreserved != maximum) text += L"Reserved Life: " + Number(reservation.total) + L"\n";
    text += L"Life: " + Number(current) + L" / " + Number(maximum);
    text += L"\nShield: " + Number(shield) + L" / " + Number(shieldMaximum) + L"}";
    return text;
}

std::wstring OrbManaText(const OrbReservation& reservation, int32_t maximum, int32_t current)
{
    std::wstring text = OrbTextStart;
    if (reservation.unreserved != maximum) text += L"Mana Reserved: " + Number(reservation.total) + L"\n";
    text += L"Mana: " + Number(current) + L" / " + Number(maximum) + L"}";
    return text;
}

ExperienceProgress ComputeExperienceProgress(const Data::ExperienceThresholds& thresholds, uint32_t experience)
{
    ExperienceProgress p;
    p.experience = experience;
    // Levels count from 1 and thresholds[level] is where the next one starts. With 0, 100, 300 and
    // 150 experience, the loop stops at level 2, a quarter of the way to 300. The level is tested
    // before the table is read, so index MaxCharacterLevel is not touched.
    uint32_t level = 1;
    while (level < Data::MaxCharacterLevel && experience >= thresholds[level]) ++level;
    p.level = level;
    p.levelStart = thresholds[level - 1];
    p.nextLevel = level != Data::MaxCharacterLevel ? thresholds[level] : 0;
    if (p.nextLevel > p.levelStart && experience >= p.levelStart)
        p.fraction = static_cast<double>(experience - p.levelStart) / static_cast<double>(p.nextLevel - p.levelStart);
    const double percent = p.fraction * 100.0;
    const float shown = static_cast<float>(percent);
    // Some progress below one percent reads "<1", while none at all reads "0".
    p.percentText = percent > 0.0 && shown < 1.0f ? L"<1" : Number(Utility::CheckedFloatToInt<int32_t>(shown));
    return p;
}

bool IsTopLevel(const ExperienceProgress& progress)
{
    return progress.level == Data::MaxCharacterLevel;
}

std::wstring ExperienceTooltipText(const ExperienceProgress& progress, const std::locale& locale)
{
    // The totals run into the millions: written as the user groups digits.
    const auto grouped = [&](int64_t value) { return Platform::FormatGroupedNumber(value, locale); };
    std::wstring text = L"Level " + grouped(progress.level) + L" (" + progress.percentText + L"%)\nCurrent Exp: " +
                        grouped(progress.experience);
    if (IsTopLevel(progress)) return text + L" / Top level reached";
    return text + L" / Next Level: " + grouped(progress.nextLevel);
}

float ExperienceBarWidth(float screenWidth, float scale, float leftMargin, float rightMargin)
{
    if (!(scale > 0.0f)) return 0.0f;
    // Margins are in units and the screen in pixels: 1600 pixels at scale 0.8 with margins 100 and
    // 150 leave 1750 units.
    return (screenWidth - scale * rightMargin - scale * leftMargin) / scale;
}

std::vector<float> ExperienceBarTickPositions(float barWidth, int32_t sections, float tickWidth)
{
    std::vector<float> positions;
    if (sections < 2) return positions;
    const float spacing = barWidth / static_cast<float>(sections);
    // Each tick is centred on its boundary: width 1000 in 4 sections with ticks 2 wide gives 249,
    // 499 and 749.
    for (int32_t k = 1; k < sections; ++k) positions.push_back(static_cast<float>(k) * spacing - tickWidth / 2.0f);
    return positions;
}

std::wstring BuffTimerText(float remainingSeconds)
{
    if (std::isinf(remainingSeconds) && remainingSeconds > 0.0f) return {};
    // Always one above the whole part, so exactly 2 seconds left shows as 3.
    const double whole = std::trunc(static_cast<double>(remainingSeconds)) + 1.0;
    return Utility::FormatMinutesSeconds(Utility::CheckedFloatToInt<uint32_t>(whole));
}

}  // namespace UI
