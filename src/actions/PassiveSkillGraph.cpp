// The passive skill graph and its ".psg" reader.
#include "actions/PassiveSkillGraph.h"

#include "Resource/Exception.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "stats/SortedStatList.h"

#include <utility>

namespace Actions {

namespace {

// The smallest records: a group is x, y and a node count; a node is its id, orbit,
// orbit index and link count; a link is one id.
constexpr uint64_t GroupRecordBytes = 12;
constexpr uint64_t NodeRecordBytes = 16;
constexpr uint64_t LinkBytes = 4;

// Stats of a node that no Stats row names.
constexpr Stats::StatId UnknownStatId = 1235;

// The handler Parse hands to its ByteReader. It turns the reader's report of too few bytes into a
// Resource::Exception that carries the file's path, so a short file fails with the same type as
// the other format errors. The other two arguments are not used.
[[noreturn]] void FailMissingData(const std::wstring& path, uint64_t, const std::string&)
{
    Resource::Exception error(path);
    error << PsgMissingData;
    throw error;
}

}  // namespace

// An empty list counts as not yet made, so a node whose stats yield no text works it out again on
// each call. The root has no row and returns its empty list at once.
const std::vector<std::wstring>& PassiveSkillNode::GetDescriptionLines() const
{
    if (!descriptionLines_.empty() || !row) return descriptionLines_;
    Stats::SortedStatList stats;
    const auto& values = row->Bytes16;
    // The 16 bytes hold four 32-bit values, one per stat in the same order, so a fifth stat would
    // have no value to read.
    for (size_t i = 0; i < row->Stats.size() && i < 4; ++i) {
        // The low byte comes first: 0A 00 00 00 gives 10, and FF FF FF FF gives -1 after the cast
        // below. Each byte is widened to unsigned before its shift, so a top byte of 0x80 or more
        // cannot run into the sign bit of an int.
        const uint32_t raw = static_cast<uint32_t>(values[4 * i]) | (static_cast<uint32_t>(values[4 * i + 1]) << 8) |
                             (static_cast<uint32_t>(values[4 * i + 2]) << 16) |
                             (static_cast<uint32_t>(values[4 * i + 3]) << 24);
        const int32_t value = static_cast<int32_t>(raw);
        if (value == 0) continue;
        const Data::RowRef<Data::Stats_Row>& stat = row->Stats[i];
        // Stat ids here count from 1 while rows count from 0, so the stat in row 0 has id 1.
        stats.Set(stat ? static_cast<Stats::StatId>(stat.Index() + 1) : UnknownStatId, value);
    }
    Resource::ResourceManager* manager = graph->Manager();
    const Stats::StatDescriptionFileHandle descriptions =
        GetPassiveSkillStatDescriptions(manager != nullptr ? *manager : Resource::GetDefaultResourceManager());
    descriptionLines_ = descriptions->DescribeAll(stats);
    return descriptionLines_;
}

PassiveSkillGraph::PassiveSkillGraph(const std::wstring& path, Resource::ResourceManager* manager)
    : LoadedResource(path, manager), path_(path)
{
    // Build has to come first: Parse turns the graph ids in the file into nodes through the maps
    // that Build fills.
    Build(manager != nullptr ? *manager : Resource::GetDefaultResourceManager());
    LoadFile();
}

PassiveSkillGraph::PassiveSkillGraph(const std::wstring& path, Resource::ResourceManager* manager,
                                     std::span<const uint8_t> file)
    : LoadedResource(path, manager), path_(path)
{
    Build(manager != nullptr ? *manager : Resource::GetDefaultResourceManager());
    // Tested ahead of Parse so that empty input is reported as too small, not as missing data.
    if (file.empty()) Fail(PsgTooSmall);
    Parse(file);
}

PassiveSkillGraph::~PassiveSkillGraph() = default;

void PassiveSkillGraph::Build(Resource::ResourceManager& manager)
{
    // The root goes in before the rows, which makes it index 0 and nodes_.front(). Its null key is
    // what lets GetNode answer a null row reference with the root.
    nodes_.push_back(std::make_unique<PassiveSkillNode>(*this, 0, Data::RowRef<Data::PassiveSkills_Row>()));
    nodesByRow_.emplace(nullptr, nodes_.back().get());
    table_ = Data::GetPassiveSkillsTable(manager);
    for (uint32_t i = 0; i < table_->RowCount(); ++i) {
        Data::RowRef<Data::PassiveSkills_Row> row = table_->RowAt(i);
        // Node 0 already stands for the root, so its row gets no second node. Node indices
        // therefore differ from row indices: with the root in row 3, row 2 is node 3 and row 4 is
        // node 4.
        if (row->Id == Data::PassiveRootId) continue;
        const auto index = static_cast<uint32_t>(nodes_.size());
        nodes_.push_back(std::make_unique<PassiveSkillNode>(*this, index, row));
        nodesByRow_.emplace(row.Get(), nodes_.back().get());
        // When a graph id or text repeats, the later row wins the lookup; the earlier row keeps
        // its node, which can still be found by the row itself.
        rowsById_.insert_or_assign(row->GraphId, row);
        rowsByText_.insert_or_assign(row->Id, row);
    }
}

void PassiveSkillGraph::LoadFile()
{
    std::unique_ptr<File::FileStream> stream;
    try {
        stream = File::OpenFileStream(path_);
    } catch (const File::FileNotFound&) {
        Fail(PsgCannotOpen);
    }
    if (!*stream) Fail(PsgCannotOpen);
    // The span points into the stream's bytes, so the stream has to stay alive until Parse
    // returns.
    const std::span<const uint8_t> bytes = stream->Bytes();
    if (bytes.empty()) Fail(PsgTooSmall);
    Parse(bytes);
}

void PassiveSkillGraph::Parse(std::span<const uint8_t> file)
{
    Platform::ByteReader in(file, path_, Platform::ByteOrder::Little, &FailMissingData);
    const uint8_t version = in.U8();
    if (version != Version) Fail(PsgWrongVersion, std::to_wstring(version));
    version_ = version;

    const uint8_t orbits = in.U8();
    for (const uint8_t count : in.Bytes(orbits)) skillsPerOrbit_.push_back(count);

    // The root has no node record of its own; its links stand ahead of the groups, and its group
    // stays empty.
    ReadLinks(in, *nodes_.front());

    const uint32_t groupCount = in.U32();
    // Checks the least size the groups can take before any is made, so a corrupt count fails
    // early. The product needs 64 bits: 0x40000000 groups times 12 would wrap to 0 in 32 bits and
    // pass.
    in.Require(uint64_t(groupCount) * GroupRecordBytes);
    for (uint32_t g = 0; g < groupCount; ++g) {
        auto group = std::make_shared<PassiveSkillGroup>();
        group->x = in.F32();
        group->y = in.F32();
        const uint32_t nodeCount = in.U32();
        in.Require(uint64_t(nodeCount) * NodeRecordBytes);
        groups_.push_back(group);
        for (uint32_t n = 0; n < nodeCount; ++n) {
            const auto found = rowsById_.find(in.U32());
            // An unknown id ends the load here, while ReadLinks merely drops one: a placed node
            // must have a row behind it.
            if (found == rowsById_.end()) Fail(PsgUnknownSkill);
            PassiveSkillNode& node = *nodesByRow_.at(found->second.Get());
            // A node that the file lists twice keeps the later group and orbit, but stands in the
            // node list of both and collects the links of both records.
            node.group = group;
            node.orbit = in.U32();
            node.orbitIndex = in.U32();
            // Must precede the write to orbitInUse, whose last slot is 4; an orbit of 5 would land
            // past its end.
            if (node.orbit >= PassiveSkillGroup::OrbitCount) Fail(PsgBadOrbit, std::to_wstring(node.orbit));
            group->nodes.push_back(&node);
            group->orbitInUse[node.orbit] = 1;
            ReadLinks(in, node);
        }
    }

    // Waits until the whole file is read, because a later node can still add to the linksIn of an
    // earlier one.
    for (const auto& node : nodes_) {
        for (const PassiveSkillLink* link : node->linksIn) node->neighbours_.push_back(link->first);
        for (const PassiveSkillLink* link : node->linksOut) node->neighbours_.push_back(link->second);
    }
}

// Records each link once in links_ and points both ends at that record. This relies on links_
// being a deque: push_back leaves its existing elements in place, where a growing vector would
// move them and leave the stored pointers dangling.
void PassiveSkillGraph::ReadLinks(Platform::ByteReader& in, PassiveSkillNode& from)
{
    const uint32_t count = in.U32();
    in.Require(uint64_t(count) * LinkBytes);
    for (uint32_t i = 0; i < count; ++i) {
        const auto found = rowsById_.find(in.U32());
        // The id has been read by now, so skipping it keeps the reader in step. A dropped link
        // takes no index, and the indices stay without gaps.
        if (found == rowsById_.end()) continue;  // links to unknown skills are dropped
        PassiveSkillNode& to = *nodesByRow_.at(found->second.Get());
        links_.push_back({&from, &to, static_cast<uint32_t>(links_.size())});
        from.linksOut.push_back(&links_.back());
        to.linksIn.push_back(&links_.back());
    }
}

void PassiveSkillGraph::Fail(std::wstring_view message, const std::wstring& detail) const
{
    Resource::Exception error(path_);
    error << message << detail;
    throw error;
}

const PassiveSkillNode* PassiveSkillGraph::GetNode(uint32_t graphId) const
{
    const auto found = rowsById_.find(graphId);
    return found == rowsById_.end() ? nullptr : GetNode(found->second);
}

const PassiveSkillNode* PassiveSkillGraph::GetNode(const Data::RowRef<Data::PassiveSkills_Row>& row) const
{
    const auto found = nodesByRow_.find(row.Get());
    return found == nodesByRow_.end() ? nullptr : found->second;
}

// A miss gives a null reference, which GetNode would take for the root, so test the result before
// passing it on.
Data::RowRef<Data::PassiveSkills_Row> PassiveSkillGraph::FindRowById(uint32_t graphId) const
{
    const auto found = rowsById_.find(graphId);
    return found == rowsById_.end() ? Data::RowRef<Data::PassiveSkills_Row>() : found->second;
}

Data::RowRef<Data::PassiveSkills_Row> PassiveSkillGraph::FindRowByText(std::wstring_view id) const
{
    const auto found = rowsByText_.find(id);
    return found == rowsByText_.end() ? Data::RowRef<Data::PassiveSkills_Row>() : found->second;
}

PassiveSkillGraphHandle GetPassiveSkillGraph(Resource::ResourceManager& manager, const std::wstring& path)
{
    // The graph gets this same manager, so its skill table and its stat descriptions come from
    // there too.
    return Resource::GetOrLoad<PassiveSkillGraph>(manager, path,
                                                  [&] { return std::make_unique<PassiveSkillGraph>(path, &manager); });
}

Stats::StatDescriptionFileHandle GetPassiveSkillStatDescriptions(Resource::ResourceManager& manager)
{
    return Stats::LoadStatDescriptions(std::wstring(PassiveSkillStatDescriptionsPath), manager);
}

}  // namespace Actions
