// `dkrhud trade-panel` (a trade panel's accept button after one update) and the "trade"
// scene of `dkrhud scene` (the trade window mid-countdown).
#pragma once

#include "WindowScenes.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace UI {
class Frame;
}

namespace HudTool {

// `trade-panel --flags F --own N --partner N --viewed N [--removal] [--sell] [--elapsed T]`:
// `accept "TEXT" enabled E status "TEXT" glow OWN PARTNER colour 0xAARRGGBB timer T
// sound PATH`, or none for bad usage. Runs in the content.
std::optional<std::string> TradePanelVerb(const std::vector<std::string>& args);

// The trade window with trades with Ada and Bo; Ada has just taken an item back, so the
// accept button counts down under her offer's red glow. The clock must then run 1.2 s.
std::unique_ptr<WindowScene> AddTradeScene(UI::Frame& top);

}  // namespace HudTool
