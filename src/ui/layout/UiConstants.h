// UI constants: the named values that layout files define, in six kinds, with one set
// of every name defined so far. The first definition of a name wins across all kinds
// until the tables are cleared. Main thread only.
#pragma once

#include "app/MathHelpers.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <utility>

namespace UI {

struct UiSize {
    float width = 0.0f;
    float height = 0.0f;
    friend bool operator==(const UiSize&, const UiSize&) = default;
};

// Each returns false, changing nothing, when the name is already defined in any kind.
bool DefineTextConstant(const std::wstring& name, const std::wstring& text);
bool DefineNumberConstant(const std::wstring& name, float value);
bool DefineColourConstant(const std::wstring& name, uint32_t argb);
bool DefinePointConstant(const std::wstring& name, float x, float y);
bool DefineSizeConstant(const std::wstring& name, float width, float height);
bool DefineBooleanConstant(const std::wstring& name, bool value);

// Whether a name is defined, whatever its kind.
bool IsConstantDefined(std::wstring_view name);

// (found, value); a missing constant gives (false, empty or 0).
std::pair<bool, std::wstring> GetConstantText(std::wstring_view name);
// The number truncated toward zero to 32 bits, of which the low 16 bits are kept.
std::pair<bool, int16_t> GetConstantInt16(std::wstring_view name);
std::pair<bool, uint32_t> GetConstantColour(std::wstring_view name);

// The entry of a kind, or null.
const float* FindNumberConstant(std::wstring_view name);
const uint32_t* FindColourConstant(std::wstring_view name);
const Utility::PointF* FindPointConstant(std::wstring_view name);
const UiSize* FindSizeConstant(std::wstring_view name);
const bool* FindBooleanConstant(std::wstring_view name);

// Empties all seven tables at once.
void ClearUiConstants();

}  // namespace UI
