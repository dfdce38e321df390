// The UI constant tables.
#include "ui/layout/UiConstants.h"

#include <functional>
#include <unordered_map>
#include <unordered_set>

namespace UI {

namespace {

// Looked up by any text without a copy of it: controls read constants by literal names,
// often once per item of a long list.
struct NameHash {
    using is_transparent = void;
    // A wstring and a wstring_view of the same characters hash alike, which lookup by view relies
    // on. The tables accept a view only because both this hash and std::equal_to<> are
    // transparent.
    size_t operator()(std::wstring_view name) const { return std::hash<std::wstring_view>()(name); }
};
template <class Value> using Table = std::unordered_map<std::wstring, Value, NameHash, std::equal_to<>>;

// `names` holds the names of all kinds together, while each value table holds only its own kind.
// Every name in a value table is also in `names`.
struct Tables {
    std::unordered_set<std::wstring, NameHash, std::equal_to<>> names;
    Table<std::wstring> texts;
    Table<float> numbers;
    Table<uint32_t> colours;
    Table<Utility::PointF> points;
    Table<UiSize> sizes;
    Table<bool> booleans;
};

// Built on the first call, so constants can be defined even while other files' static objects are
// being initialised.
Tables& Constants()
{
    static Tables tables;
    return tables;
}

// The first definition of a name wins across all kinds: once "Gap" is a number, defining "Gap" as
// a colour returns false and leaves the number as it was.
template <class Map, class Value> bool Define(Map& table, const std::wstring& name, Value&& value)
{
    if (!Constants().names.insert(name).second) return false;
    table.emplace(name, std::forward<Value>(value));
    return true;
}

// The pointer leads into the table itself. Later definitions do not move it, since unordered_map
// keeps its elements in place when it grows, but ClearUiConstants() leaves it dangling. Null means
// no constant of this kind, though the name may exist as another.
template <class Map> const typename Map::mapped_type* Find(const Map& table, std::wstring_view name)
{
    const auto at = table.find(name);
    return at == table.end() ? nullptr : &at->second;
}

}  // namespace

bool DefineTextConstant(const std::wstring& name, const std::wstring& text)
{
    return Define(Constants().texts, name, text);
}

bool DefineNumberConstant(const std::wstring& name, float value)
{
    return Define(Constants().numbers, name, value);
}

bool DefineColourConstant(const std::wstring& name, uint32_t argb)
{
    return Define(Constants().colours, name, argb);
}

bool DefinePointConstant(const std::wstring& name, float x, float y)
{
    return Define(Constants().points, name, Utility::PointF{x, y});
}

bool DefineSizeConstant(const std::wstring& name, float width, float height)
{
    return Define(Constants().sizes, name, UiSize{width, height});
}

bool DefineBooleanConstant(const std::wstring& name, bool value)
{
    return Define(Constants().booleans, name, value);
}

bool IsConstantDefined(std::wstring_view name)
{
    return Constants().names.find(name) != Constants().names.end();
}

// Returns a copy, which outlives a clearing of the tables; the flag tells an empty text from a
// missing one.
std::pair<bool, std::wstring> GetConstantText(std::wstring_view name)
{
    const std::wstring* text = Find(Constants().texts, name);
    return text ? std::pair<bool, std::wstring>{true, *text} : std::pair<bool, std::wstring>{false, {}};
}

std::pair<bool, int16_t> GetConstantInt16(std::wstring_view name)
{
    const float* number = FindNumberConstant(name);
    if (!number) return {false, 0};
    // Layout expressions can make any float, 1/0 and NaN included: the checked
    // conversion saturates them instead of leaving the result undefined.
    const int32_t whole = Utility::CheckedFloatToInt<int32_t>(*number);
    // Keeps the low 16 bits, so values outside the int16 range wrap round: 70000 becomes 70000 -
    // 65536 = 4464, and 40000 becomes -25536.
    return {true, static_cast<int16_t>(static_cast<uint16_t>(static_cast<uint32_t>(whole)))};
}

// The flag tells a constant whose colour is 0 from a missing one.
std::pair<bool, uint32_t> GetConstantColour(std::wstring_view name)
{
    const uint32_t* colour = FindColourConstant(name);
    return colour ? std::pair<bool, uint32_t>{true, *colour} : std::pair<bool, uint32_t>{false, 0};
}

const float* FindNumberConstant(std::wstring_view name)
{
    return Find(Constants().numbers, name);
}

const uint32_t* FindColourConstant(std::wstring_view name)
{
    return Find(Constants().colours, name);
}

const Utility::PointF* FindPointConstant(std::wstring_view name)
{
    return Find(Constants().points, name);
}

const UiSize* FindSizeConstant(std::wstring_view name)
{
    return Find(Constants().sizes, name);
}

const bool* FindBooleanConstant(std::wstring_view name)
{
    return Find(Constants().booleans, name);
}

// `names` has to be emptied along with the values: a name left in it would be refused by Define()
// yet found in no table. Pointers obtained from the Find functions are invalid afterwards.
void ClearUiConstants()
{
    Tables& tables = Constants();
    tables.names.clear();
    tables.texts.clear();
    tables.numbers.clear();
    tables.colours.clear();
    tables.points.clear();
    tables.sizes.clear();
    tables.booleans.clear();
}

}  // namespace UI
