/*
 * Looks up named UI constants and falls back to zero for a missing one, so callers need no null
 * check.
 */
#include "ingameui/windows/WindowConstants.h"

#include "ui/layout/UiConstants.h"

namespace UI {

float WindowNumber(const wchar_t* name)
{
    const float* value = FindNumberConstant(name);
    return value != nullptr ? *value : 0.0f;
}

uint32_t WindowColour(const wchar_t* name)
{
    const uint32_t* value = FindColourConstant(name);
    return value != nullptr ? *value : 0u;
}

FontDescription WindowFont(const wchar_t* face, const wchar_t* size)
{
    const float points = WindowNumber(size);
    // The fraction is dropped (12.9 gives 12), and sizes that don't fit 16 bits, or aren't
    // positive, become 0 before the cast.
    const uint16_t whole = points > 0.0f && points < 65535.0f ? static_cast<uint16_t>(points) : 0;
    return FontDescription(GetConstantText(face).second, false, false, whole, 1.0f, false);
}

}  // namespace UI
