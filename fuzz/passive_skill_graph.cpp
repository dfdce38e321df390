// Feeds arbitrary bytes to the passive skill graph (".psg") reader over a fixed table
// of passive skills, then asks a character's allocation rules about every node: the
// reader must load or fail with its own error, and the walks must end, whatever the
// links are.
#include "Resource/Exception.h"
#include "Resource/ResourceManager.h"
#include "actions/CharacterPassiveSkills.h"
#include "data/EmptyTargets.h"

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
        Data::TableWriter classes(100);
        for (int32_t c = 0; c < 2; ++c) {
            const uint32_t r = classes.AddRow();
            classes.String(r, 0, L"class");
            classes.I32(r, 44, c);
            classes.RefList(r, 60, {});
            classes.Ref(r, 72, Data::NoRowIndex);
            classes.Ref(r, 80, Data::NoRowIndex);
        }
        Put<Data::Characters_Row>(classes);
        Data::TableWriter passives(55);
        for (uint32_t id = 0; id <= 6; ++id) {
            const uint32_t r = passives.AddRow();
            passives.String(r, 0, id == 0 ? L"ROOT" : L"node");
            passives.RefList(r, 8, {});
            passives.U32(r, 32, id);
            const std::vector<uint32_t> starts = id == 1 ? std::vector<uint32_t>{0}
                                                 : id == 2 ? std::vector<uint32_t>{1}
                                                           : std::vector<uint32_t>{};
            passives.RefList(r, 40, starts);
        }
        Put<Data::PassiveSkills_Row>(passives);
    }

    template <class Row> void Put(const Data::TableWriter& writer)
    {
        Data::LoadEmptyTargets<Row>(held);
        held.emplace_back(Data::GetTableFromBytes<Row>(Resource::GetDefaultResourceManager(), writer.Bytes()).Get());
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
