// Description records and cost list accessors.
#include "items/DescriptionLines.h"

#include <span>
#include <stdexcept>
#include <string>

namespace Items {

namespace {

// The bound is the list's own size, so an index equal to the size raises, and an empty list raises
// even for index 0. The name only goes into the message, to tell which cost list was asked.
template <class T> T At(std::span<const T> list, uint32_t index, const char* name)
{
    if (index >= list.size()) throw std::range_error(std::string("Attempted to get invalid index for '") + name + "'");
    return list[index];
}

}  // namespace

// Unmet outranks augmented for the colour: a value with both flags gets kind 2, yet both flags
// stay set for readers that test them. Kinds 4 to 7 never come from here.
DescriptionValue::DescriptionValue(std::wstring text, bool augmented, bool unmet)
    : text(std::move(text)), colourKind(unmet ? 2 : augmented ? 1 : 0), augmented(augmented), unmet(unmet)
{
}

DescriptionLine::DescriptionLine(int32_t kind, std::wstring label, std::wstring value, bool augmented, bool unmet)
    : kind(kind), label(std::move(label))
{
    values.emplace_back(std::move(value), augmented, unmet);
}

// The progress is stored as given, without clamping, so the caller keeps it within 0 to 1.
DescriptionLine::DescriptionLine(std::wstring label, std::wstring value, float progress, bool augmented)
    : kind(Progress), label(std::move(label)), progress(progress)
{
    values.emplace_back(std::move(value), augmented, false);
}

// Leaves the values empty and progress at 0.
DescriptionLine::DescriptionLine(int32_t kind, std::wstring label) : kind(kind), label(std::move(label)) {}

const Data::BaseItemTypes_Row* NormalCostItem(const Data::BaseItemTypes_Row& row, uint32_t index)
{
    return At(row.Types1, index, "_normal_cost_items");
}

uint32_t NormalCostQuantity(const Data::BaseItemTypes_Row& row, uint32_t index)
{
    return At(row.Values1, index, "_normal_cost_quantities");
}

const Data::BaseItemTypes_Row* MagicCostItem(const Data::BaseItemTypes_Row& row, uint32_t index)
{
    return At(row.Types2, index, "_magic_cost_items");
}

uint32_t MagicCostQuantity(const Data::BaseItemTypes_Row& row, uint32_t index)
{
    return At(row.Values2, index, "_magic_cost_quantities");
}

}  // namespace Items
