// The kinds of `dkrhud text KIND ARG...`: each prints the text the HUD shows for the
// arguments, one line (some a line per notice). A kind's arguments that do not fit give
// nullopt: bad usage.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace HudTool {

struct TextKind {
    const char* name;
    const char* usage;  // the arguments, for the usage text
    std::optional<std::string> (*run)(const std::vector<std::string>& args);
};

// A whole unsigned decimal number, nothing else (the kinds' counts).
std::optional<uint32_t> WholeCount(const std::string& text);

// article, points, friend, party (NoticeTextKinds.cpp).
std::span<const TextKind> NoticeTextKinds();
// pvp-timer, pips, round-end, skull (PvpTextKinds.cpp).
std::span<const TextKind> PvpTextKinds();

}  // namespace HudTool
