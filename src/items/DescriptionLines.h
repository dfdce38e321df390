// The records an item description is built from, and the vendor cost lists of a base
// item type read with checked indexes.
#pragma once

#include "data/BaseItemTypes.h"

#include <cstdint>
#include <string>
#include <vector>

namespace Items {

// One value of a description line. Colour kind: 2 unmet, else 1 augmented, else 0;
// 4 to 7 the added damage kinds of a weapon.
struct DescriptionValue {
    DescriptionValue(std::wstring text, bool augmented, bool unmet);
    std::wstring text;
    int32_t colourKind = 0;
    bool augmented = false;
    bool unmet = false;
};

struct DescriptionLine {
    // 0 plain, 1 attribute requirement, 2 progress, 3 template ("%0", "%1" in the label).
    enum Kind : int32_t { Plain = 0, Attribute = 1, Progress = 2, Template = 3 };

    DescriptionLine(int32_t kind, std::wstring label, std::wstring value, bool augmented, bool unmet);
    // A progress line: kind 2, one value, augmented or not.
    DescriptionLine(std::wstring label, std::wstring value, float progress, bool augmented);
    DescriptionLine(int32_t kind, std::wstring label);

    int32_t kind = Plain;
    std::wstring label;
    std::vector<DescriptionValue> values;
    // 0 to 1, used by progress lines.
    float progress = 0;
};

// Entry `index` of a base item type's cost lists; an index not below the list's count
// raises std::range_error naming the list.
const Data::BaseItemTypes_Row* NormalCostItem(const Data::BaseItemTypes_Row& row, uint32_t index);
uint32_t NormalCostQuantity(const Data::BaseItemTypes_Row& row, uint32_t index);
const Data::BaseItemTypes_Row* MagicCostItem(const Data::BaseItemTypes_Row& row, uint32_t index);
uint32_t MagicCostQuantity(const Data::BaseItemTypes_Row& row, uint32_t index);

}  // namespace Items
