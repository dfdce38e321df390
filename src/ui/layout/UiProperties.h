// The property statements of layout files: one row per property keyword, each with the
// controls it applies to, how its value is read, and what it sets.
#pragma once

#include "ui/layout/UiScanner.h"

#include <array>
#include <cstdint>
#include <string>

namespace UI {

class Control;
class UiParser;

// What a statement's value reading leaves for its apply step.
struct PropertyValue {
    std::array<float, 4> numbers{};
    std::array<bool, 2> percent{};
    // Keyword-list codes, or for coordinates how the number is to be taken.
    std::array<int32_t, 2> codes{};
    std::array<bool, 2> flags{};
    std::wstring text;
    std::array<std::wstring, 8> names;
    uint32_t colour = 0;
    bool given = false;  // an optional part was there
};

// One statement while it runs.
struct PropertyStatement {
    UiParser& parser;
    Control& control;
    Control* reference;  // what percentages and position words refer to; null: the screen
    PropertyValue value;
};

// Which controls a property applies to.
enum class PropertyScope : uint8_t {
    EveryControl,
    Frame,      // every control whose class chain holds Frame
    Interface,  // the row's interface getter answers
    TypeName,   // Control::GetTypeName is the row's type name exactly
};

struct PropertyRow {
    UiToken keyword;
    PropertyScope scope;
    bool (*hasInterface)(Control&);  // Interface rows
    const wchar_t* typeName;         // TypeName rows
    void (*read)(PropertyStatement&);
    // Null while the control type that has the property has no operation for it yet:
    // the value is still read, and the statement reports the missing property.
    void (*apply)(PropertyStatement&);
};

// True for the 59 property keywords.
bool IsPropertyKeyword(UiToken kind);
const PropertyRow* FindPropertyRow(UiToken keyword);
// Runs the statement of the lookahead's property keyword on the control (the ";" is
// left for the caller).
void RunPropertyStatement(UiParser& parser, Control& control, Control* reference);

}  // namespace UI
