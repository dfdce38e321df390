// dkraction id and dkraction psg.
#include "SkillVerbs.h"

#include "actions/NameIds.h"
#include "actions/PassiveSkillGraph.h"
#include "file/FileAccess.h"
#include "platform/Text.h"
#include "support/ToolPack.h"

#include <cstdio>
#include <iostream>
#include <map>
#include <stdexcept>

namespace DkrAction {

// Prints the two 16-bit ids of each given name, or dumps a passive skill graph as text. The dump
// loads the graph through the default resource manager while a pack scope is in force, then writes
// the orbit sizes, the counts of groups and links, and one line per node.
int Id(const Args& args)
{
    if (args.empty()) return VerbUsage("id");
    for (const std::string& name : args) {
        char ids[16];
        std::snprintf(ids, sizeof ids, "%04x %04x", Actions::NameId16(name), Actions::EventNameId16(name));
        std::cout << name << ' ' << ids << '\n';
    }
    return 0;
}

int Psg(const Args& args)
{
    size_t at = 0;
    std::string packPath;
    if (at < args.size() && args[at] == "--pack") {
        if (at + 1 >= args.size()) return VerbUsage("psg");
        packPath = args[at + 1];
        at += 2;
    }
    // At most one argument, the graph's path, may follow the optional pack pair.
    if (args.size() > at + 1) return VerbUsage("psg");
    const std::wstring path =
        at < args.size() ? Platform::WideFromUtf8(args[at]) : std::wstring(Actions::PassiveSkillGraphPath);
    const std::wstring pack = Platform::WideFromUtf8(packPath);
    // Declared ahead of the graph, so the scope is in place before loading starts and outlives the
    // graph.
    const Tools::ProcessPackScope scope(pack);

    // Nodes point at their group, so this turns the pointer into a printable index.
    std::map<const Actions::PassiveSkillGroup*, size_t> groupPlaces;
    {
        const Actions::PassiveSkillGraph graph(path, &Resource::GetDefaultResourceManager());
        for (size_t i = 0; i < graph.Groups().size(); ++i) groupPlaces.emplace(graph.Groups()[i].get(), i);

        std::cout << "orbits=[";
        for (size_t i = 0; i < graph.SkillsPerOrbit().size(); ++i)
            std::cout << (i == 0 ? "" : ",") << graph.SkillsPerOrbit()[i];
        std::cout << "]\ngroups=" << graph.Groups().size() << "\nlinks=" << graph.Links().size() << '\n';
        for (const auto& node : graph.Nodes()) {
            // A node whose group is not in the graph's list prints -1.
            const auto place = groupPlaces.find(node->group.get());
            std::cout << "node " << node->index << ' ' << node->GraphId() << ' '
                      << (place == groupPlaces.end() ? std::string("-1") : std::to_string(place->second)) << ' '
                      << node->orbit << ' ' << node->orbitIndex << ' ';
            // The dash keeps the last column filled for a node without neighbours.
            if (node->Neighbours().empty()) std::cout << '-';
            for (size_t i = 0; i < node->Neighbours().size(); ++i)
                std::cout << (i == 0 ? "" : ",") << node->Neighbours()[i]->GraphId();
            std::cout << '\n';
        }
    }
    return 0;
}

}  // namespace DkrAction
