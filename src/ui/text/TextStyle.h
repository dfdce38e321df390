// Rich text as styled runs: the style of one nesting level of markup, and a stretch of
// plain text with the font and colours it is drawn in.
#pragma once

#include "platform/text/Shaping.h"
#include "ui/FontDescription.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UI {

struct TextStyle {
    std::wstring face;
    uint16_t size = 0;
    uint8_t bold = 0;
    uint8_t italic = 0;
    FontDescription font;
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t backgroundColour = 0;
    uint32_t outlineColour = 0;
    uint32_t shadowColour = 0;
};

enum class MarkupEffectKind : uint32_t { Outline = 1, Shadow = 2 };

struct MarkupEffect {
    uint32_t colour = 0;
    MarkupEffectKind kind = MarkupEffectKind::Outline;
};

struct MarkupRun {
    uint32_t start = 0;
    uint32_t length = 0;
    FontDescription font;
    uint32_t colour = 0xFFFFFFFFu;
    uint32_t backgroundColour = 0;
    // The outline when its colour has alpha, else the shadow when that has, else nothing.
    std::vector<MarkupEffect> effects;
    // Filled by the paragraph layout while shaping; a copied run starts without one.
    Platform::Text::ShapingCache cache;
};

}  // namespace UI
