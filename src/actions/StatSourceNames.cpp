// The buff and passive skill names of stat source phrases.
#include "actions/StatSourceNames.h"

#include "objects/Life.h"

namespace Actions {

std::optional<std::wstring> ObjectStatSourceNames::BuffName(uint32_t buffId) const
{
    return life_ != nullptr ? Game::BuffSourceName(*life_, buffId) : std::nullopt;
}

std::optional<std::wstring> ObjectStatSourceNames::PassiveSkillName(uint32_t skillId) const
{
    if (!graph_) return std::nullopt;
    const Data::RowRef<Data::PassiveSkills_Row> row = graph_->FindRowById(skillId);
    if (!row) return std::nullopt;
    return std::wstring(row->Text1);
}

}  // namespace Actions
