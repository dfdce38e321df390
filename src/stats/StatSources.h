// The phrases that explain where a stat contribution comes from ("your base stats",
// "the %1% buff", ...), one format per source kind.
#pragma once

#include "stats/StatSource.h"

#include <optional>
#include <string>

namespace Stats {

// Names that the phrases of buffs and passive skills need; the panel that shows the
// phrases provides them from the object's buff list and the passive skill graph.
class StatSourceNames {
public:
    virtual ~StatSourceNames() = default;
    // The name text of the first buff with that id in the object's buff list.
    virtual std::optional<std::wstring> BuffName(uint32_t buffId) const = 0;
    // The name text of the passive skill with that id.
    virtual std::optional<std::wstring> PassiveSkillName(uint32_t skillId) const = 0;
};

class StatSourceDescriber {
public:
    // Without names, buffs and passive skills are described as unknown.
    explicit StatSourceDescriber(const StatSourceNames* names = nullptr) : names_(names) {}
    virtual ~StatSourceDescriber() = default;
    virtual std::wstring DescribeStatSource(const StatSource& source) const;

private:
    const StatSourceNames* names_;
};

// The slot phrases of item sources (24 slots); empty past the table.
const wchar_t* StatSourceSlotName(uint32_t slot);
const wchar_t* StatSourceSlotVerb(uint32_t slot);

}  // namespace Stats
