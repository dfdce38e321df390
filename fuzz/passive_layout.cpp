// Lays out random passive skill graphs written by the project's writer: the bytes choose
// the per-orbit node counts (0 among them), the groups' places, each node's orbit and
// orbit index (beyond its orbit's count too) and its links. Every node centre must be
// finite, and every link along an orbit must give an arc whose pieces lie in [0, 3 pi].
#include "Resource/Exception.h"
#include "Resource/ResourceManager.h"
#include "actions/GeneratedPassiveSkills.h"
#include "actions/PassiveSkillGraph.h"
#include "actions/PassiveSkillGraphWriter.h"
#include "ingameui/panels/PassiveSkillGraphView.h"

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <vector>

namespace {

constexpr uint32_t kIds = 40;

void Quiet(const std::exception&)
{
}

// ROOT and ids 1-40; id 1 starts class 0.
struct Tables {
    Tables()
    {
        ErrorCallback = &Quiet;
        Actions::LoadGeneratedPassiveTables(held, Resource::GetDefaultResourceManager(), kIds, {1});
    }

    std::vector<Resource::ResourceHandle> held;
};

class Feed {
public:
    explicit Feed(std::span<const uint8_t> bytes) : bytes_(bytes) {}
    uint8_t Next() { return at_ < bytes_.size() ? bytes_[at_++] : 0; }
    bool Empty() const { return at_ >= bytes_.size(); }

private:
    std::span<const uint8_t> bytes_;
    size_t at_ = 0;
};

void Check(bool holds)
{
    if (!holds) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const Tables tables;
    Feed in({data, size});
    Actions::PsgFile file;
    for (int orbit = 0; orbit < 5; ++orbit) file.skillsPerOrbit.push_back(in.Next() % 41);
    file.rootLinks = {1};
    const uint32_t groups = 1 + in.Next() % 6;
    uint32_t id = 1;
    for (uint32_t g = 0; g < groups && id <= kIds; ++g) {
        Actions::PsgGroupRecord group;
        group.x = float(int8_t(in.Next())) * 100.0f;
        group.y = float(int8_t(in.Next())) * 100.0f;
        const uint32_t nodes = 1 + in.Next() % 10;
        for (uint32_t n = 0; n < nodes && id <= kIds; ++n, ++id) {
            const uint32_t orbit = in.Next() % 5;
            uint32_t index = in.Next();
            // Now and then an index far past any orbit's count.
            if (index == 0xFF) index = uint32_t(in.Next()) << 24 | uint32_t(in.Next()) << 16 | in.Next();
            Actions::PsgNodeRecord node{id, orbit, index, {}};
            const uint8_t links = in.Next() % 3;
            for (uint8_t l = 0; l < links; ++l) node.links.push_back(1 + in.Next() % kIds);
            group.nodes.push_back(node);
        }
        file.groups.push_back(group);
    }
    const std::array<float, 5> radii{0.0f, 88.0f, 168.0f, 341.0f, 499.0f};
    Resource::ResourceManager manager;
    try {
        const Actions::PassiveSkillGraph graph(L"Metadata/Fuzz.psg", nullptr, Actions::WritePassiveSkillGraph(file));
        const auto& counts = graph.SkillsPerOrbit();
        const auto centre = [&](const Actions::PassiveSkillNode& node) {
            const uint32_t count = node.orbit < counts.size() ? counts[node.orbit] : 0;
            return UI::PassiveNodeCentre({node.group->x, node.group->y}, radii[node.orbit], node.orbitIndex, count);
        };
        for (const auto& node : graph.Nodes()) {
            if (!node->group) continue;
            const UI::PointF at = centre(*node);
            Check(std::isfinite(at.x) && std::isfinite(at.y));
            for (const Actions::PassiveSkillLink* link : node->linksOut) {
                const Actions::PassiveSkillNode& to = *link->second;
                if (!to.group || to.group != node->group || to.orbit != node->orbit) continue;
                const uint32_t count = node->orbit < counts.size() ? counts[node->orbit] : 0;
                const UI::PassiveArc arc = UI::PassiveArcBetween(node->orbitIndex, to.orbitIndex, count);
                Check(arc.start >= 0.0f && arc.start < 360.0f && arc.end >= 0.0f && arc.end < 360.0f);
                for (const UI::PassiveArcPiece& piece : UI::PassiveArcPieces(arc.start, arc.end))
                    Check(piece.start >= 0.0f && piece.end <= 9.43f && piece.start <= piece.end);
            }
        }
    } catch (const Resource::Exception&) {
    }
    return 0;
}
