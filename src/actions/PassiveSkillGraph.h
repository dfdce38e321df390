// The passive skill graph: one node per PassiveSkills row plus the root, laid out in
// groups on orbits and linked as "Metadata/PassiveSkillGraph.psg" says. Built once and
// shared by path through a resource manager.
#pragma once

#include "Resource/ResourceManager.h"
#include "data/CharacterTables.h"
#include "platform/Bytes.h"
#include "stats/StatDescriptions.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Actions {

class PassiveSkillGraph;
class PassiveSkillNode;
struct PassiveSkillGroup;

inline constexpr std::wstring_view PassiveSkillGraphPath = L"Metadata/PassiveSkillGraph.psg";
inline constexpr std::wstring_view PassiveSkillStatDescriptionsPath = L"Metadata/passive_skill_stat_descriptions.txt";

// The graph file's messages (the file's path names the error).
inline constexpr std::wstring_view PsgCannotOpen = L"Passive skill graph file could not be opened";
inline constexpr std::wstring_view PsgTooSmall = L"Passive skill graph file is too small";
inline constexpr std::wstring_view PsgMissingData = L"Failed to load the passive skill graph (missing expected data)";
inline constexpr std::wstring_view PsgWrongVersion = L"Expected version 2 but found version ";
inline constexpr std::wstring_view PsgUnknownSkill = L"Encountered unknown skill in the passive skill graph";
// Groups keep a flag for orbits 0-4 only.
inline constexpr std::wstring_view PsgBadOrbit = L"Passive skill graph node orbit is not 0-4: ";

// A link carries no direction for the rules: each end is the other's neighbour.
struct PassiveSkillLink {
    PassiveSkillNode* first = nullptr;
    PassiveSkillNode* second = nullptr;
    uint32_t index = 0;  // place in the graph's link list
};

struct PassiveSkillGroup {
    static constexpr uint32_t OrbitCount = 5;
    float x = 0.0f;
    float y = 0.0f;
    uint8_t orbitInUse[OrbitCount] = {};
    std::vector<PassiveSkillNode*> nodes;  // file order
};

class PassiveSkillNode {
public:
    PassiveSkillNode(PassiveSkillGraph& graph, uint32_t index, Data::RowRef<Data::PassiveSkills_Row> row)
        : row(std::move(row)), index(index), graph(&graph) {}

    // The row's graph id; 0 for the root.
    uint32_t GraphId() const { return row ? row->GraphId : 0; }
    bool IsRoot() const { return !row; }
    // The first ends of the links in, then the second ends of the links out; a pair of
    // nodes that name each other are neighbours twice.
    std::span<PassiveSkillNode* const> Neighbours() const { return neighbours_; }

    // The text of the node's stats through the passive skill stat descriptions, made on
    // the first call that finds none.
    const std::vector<std::wstring>& GetDescriptionLines() const;

    Data::RowRef<Data::PassiveSkills_Row> row;  // null for the root
    uint32_t index = 0;                         // 0 for the root, then row order
    uint32_t orbit = 0;
    uint32_t orbitIndex = 0;
    std::shared_ptr<PassiveSkillGroup> group;  // empty when the file never places the node
    PassiveSkillGraph* graph = nullptr;
    std::vector<const PassiveSkillLink*> linksIn;
    std::vector<const PassiveSkillLink*> linksOut;

private:
    friend class PassiveSkillGraph;
    std::vector<PassiveSkillNode*> neighbours_;
    mutable std::vector<std::wstring> descriptionLines_;
};

class PassiveSkillGraph : public Resource::LoadedResource {
public:
    static constexpr uint8_t Version = 2;

    // Reads the file at the path (pack first, then disk) over the PassiveSkills table of
    // the manager (the default one when null). Resource::Exception named by the path on
    // a bad file; nothing of the graph remains then.
    PassiveSkillGraph(const std::wstring& path, Resource::ResourceManager* manager);
    // The same over the file's bytes.
    PassiveSkillGraph(const std::wstring& path, Resource::ResourceManager* manager, std::span<const uint8_t> file);
    ~PassiveSkillGraph() override;

    // The node of the row with that graph id, or null (never the root).
    const PassiveSkillNode* GetNode(uint32_t graphId) const;
    // The node of a row of the graph's table, the root for a null reference; null for a
    // row the graph does not hold.
    const PassiveSkillNode* GetNode(const Data::RowRef<Data::PassiveSkills_Row>& row) const;
    Data::RowRef<Data::PassiveSkills_Row> FindRowById(uint32_t graphId) const;
    Data::RowRef<Data::PassiveSkills_Row> FindRowByText(std::wstring_view id) const;
    const PassiveSkillNode& Root() const { return *nodes_.front(); }

    // Every node by index: the root first, then the rows in table order.
    const std::vector<std::unique_ptr<PassiveSkillNode>>& Nodes() const { return nodes_; }
    const std::deque<PassiveSkillLink>& Links() const { return links_; }
    const std::vector<std::shared_ptr<PassiveSkillGroup>>& Groups() const { return groups_; }
    const std::vector<uint32_t>& SkillsPerOrbit() const { return skillsPerOrbit_; }
    const std::wstring& Path() const { return path_; }

private:
    void Build(Resource::ResourceManager& manager);
    void LoadFile();
    void Parse(std::span<const uint8_t> file);
    void ReadLinks(Platform::ByteReader& in, PassiveSkillNode& from);
    [[noreturn]] void Fail(std::wstring_view message, const std::wstring& detail = {}) const;

    std::vector<uint32_t> skillsPerOrbit_;
    std::vector<std::unique_ptr<PassiveSkillNode>> nodes_;
    std::unordered_map<const Data::PassiveSkills_Row*, PassiveSkillNode*> nodesByRow_;
    std::deque<PassiveSkillLink> links_;
    std::wstring path_;
    uint8_t version_ = Version;
    Data::TableHandle<Data::PassiveSkills_Row> table_;
    std::unordered_map<uint32_t, Data::RowRef<Data::PassiveSkills_Row>> rowsById_;
    std::unordered_map<std::wstring_view, Data::RowRef<Data::PassiveSkills_Row>> rowsByText_;
    std::vector<std::shared_ptr<PassiveSkillGroup>> groups_;
};

using PassiveSkillGraphHandle = Resource::Handle<PassiveSkillGraph>;

// The graph registered under the path in the manager, else loaded and registered; a
// failure goes to the error callback and propagates.
PassiveSkillGraphHandle GetPassiveSkillGraph(Resource::ResourceManager& manager,
                                             const std::wstring& path = std::wstring(PassiveSkillGraphPath));

// "Metadata/passive_skill_stat_descriptions.txt" through the manager (the table is
// Data::GetPassiveSkillsTable).
Stats::StatDescriptionFileHandle GetPassiveSkillStatDescriptions(Resource::ResourceManager& manager);

}  // namespace Actions
