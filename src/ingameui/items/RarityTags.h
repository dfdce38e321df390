// The tagged spans that give item texts their colours: a rarity's word (also part of
// art names) and tag, and the tag of a description value's kind. A span is the tag, an
// opening brace, the text and a closing brace; the text goes in as it is (braces or tags
// in it are not escaped: the markup parser treats unknown tags literally and bounds the
// nesting).
#pragma once

#include "items/DescriptionLines.h"

#include <cstdint>
#include <string>

namespace UI {

// Rarity: 0 normal, 1 magic, 2 rare, 3 unique, 4 gem, 5 currency, 6 quest. Value kind:
// 0 and 3 default, 1 augmented, 2 unmet, 4 fire, 5 cold, 6 lightning, 7 chaos.

// "White", "Magic", "Rare", "Unique", "Gem", "Currency", "Quest"; empty for any other.
std::wstring RarityName(int32_t rarity);
// The rarity's tag around the text; empty for any other rarity (the text is dropped).
std::wstring TagItemName(int32_t rarity, const std::wstring& text);
// The kind's tag around the text; empty for a kind outside 0 to 7.
std::wstring TagValueText(int32_t valueKind, const std::wstring& text);
// The value's text in the tag of its kind.
std::wstring ValueText(const Items::DescriptionValue& value);

}  // namespace UI
