// The ".psg" writer, field by field in the reader's order.
#include "actions/PassiveSkillGraphWriter.h"

#include "platform/Bytes.h"

namespace Actions {

namespace {

// An empty list still writes its count, four zero bytes, because the reader expects one after the
// root's header and after each node.
void WriteLinks(Platform::ByteWriter& out, const std::vector<uint32_t>& links)
{
    out.U32(static_cast<uint32_t>(links.size()));
    for (const uint32_t id : links) out.U32(id);
}

}  // namespace

std::vector<uint8_t> WritePassiveSkillGraph(const PsgFile& file)
{
    Platform::ByteWriter out;
    out.U8(file.version);
    // The count is a single byte, so a file meant to be readable needs at most 255 orbits. One
    // group holding one node, without orbits or links, comes to 10 + 12 + 16 = 38 bytes.
    out.U8(static_cast<uint8_t>(file.skillsPerOrbit.size()));
    out.Bytes(file.skillsPerOrbit);
    WriteLinks(out, file.rootLinks);
    out.U32(static_cast<uint32_t>(file.groups.size()));
    for (const PsgGroupRecord& group : file.groups) {
        out.F32(group.x);
        out.F32(group.y);
        out.U32(static_cast<uint32_t>(group.nodes.size()));
        for (const PsgNodeRecord& node : group.nodes) {
            out.U32(node.graphId);
            out.U32(node.orbit);
            out.U32(node.orbitIndex);
            WriteLinks(out, node.links);
        }
    }
    return out.Take();
}

}  // namespace Actions
