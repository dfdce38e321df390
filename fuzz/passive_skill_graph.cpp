// Feeds arbitrary bytes to the passive skill graph (".psg") reader over a fixed table
// of passive skills, then asks a character's allocation rules about every node: the
// reader must load or fail with its own error, and the walks must end, whatever the
// links are.
#include "Resource/Exception.h"
#include "Resource/ResourceManager.h"
#include "actions/CharacterPassiveSkills.h"
#include "actions/GeneratedPassiveSkills.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <vector>

namespace {

void Quiet(const std::exception&)
{
}

// Every table the passive skills refer to, empty, and the passive skills: ROOT, then
// ids 1-6, of which 1 starts class 0 and 2 class 1.
struct Tables {
    Tables()
    {
        ErrorCallback = &Quiet;
        Actions::LoadGeneratedPassiveTables(held, Resource::GetDefaultResourceManager(), 6, {1, 2});
    }

    std::vector<Resource::ResourceHandle> held;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Tables tables;
    Resource::ResourceManager manager;
    try {
        const Actions::PassiveSkillGraphHandle graph(manager.Add(std::make_unique<Actions::PassiveSkillGraph>(
            L"Metadata/Fuzz.psg", nullptr, std::span<const uint8_t>(data, size))));
        Actions::CharacterPassiveSkills skills(graph);
        const uint16_t ids[] = {3, 4, 5, 6};
        try {
            skills.SetAllocated(4, 0, ids, 0, 0);
        } catch (const Skills::InvalidCharacter&) {
        }
        for (const auto& node : graph->Nodes()) {
            skills.CanAllocate(node->row);
            skills.CanRefund(node->row);
        }
    } catch (const Resource::Exception&) {
    }
    return 0;
}
