// dkrpanel: the in-game panels' files and rules, from a shell.
//   dkrpanel stats-file FILE    the character panel's row file (stat
//        names come from Data/Stats.dat): "context NAME" per context, "tab CONTEXT GROUP"
//        in tab order, "row CONTEXT GROUP TITLE STATID" per record, "rows N"; on an error
//        "error: " and the error's message, its detail text last.
//   dkrpanel passive-node GX GY RADIUS INDEX COUNT    a node's centre on its orbit: "X Y"
//        (three decimals).
//   dkrpanel passive-arc FROM TO COUNT    the arc between two indices of a COUNT-node
//        orbit: "start S end E" in degrees (four decimals).
//   dkrpanel passive-points N    the passive points text, or "hidden".
//   dkrpanel passive-layout [--pack PACK] [PATH]    the passive skill graph (the game's by
//        default) laid out with the UI constants of the content folder it runs in:
//        "node ID X Y" per node in a group (graph units, three decimals), then
//        "edge FROM TO arc|line" per drawn connection.
//   dkrpanel scene character --screenshot FILE   the character panel of a sample player,
//        drawn on the platform's device (DUSKREACH_PLATFORM=gl for a real picture) and
//        saved as a PNG (reads the sample content)
//   dkrpanel npc-menu [--talk CATEGORY:NUMBER:HASQUEST:FLAG]... [--flags ID,...] [--screenshot PNG]
//        the NPC dialogue's menu of those talks with those quest flags: "option NUMBER
//        normal|grey", "divider", "goodbye" in order; with --screenshot (reads the sample content)
//        the panel showing it ("Talk NUMBER" each) drawn on 1280 x 720.
//   dkrpanel npc-duration -- TEXT   "duration SECONDS" (six decimals) of a speech without a voice.
// Each domain's verbs live in a file of their own and take one line in the tables below.
// Exit status: 0 done, 1 a content error, 2 bad usage.
#include "NpcVerbs.h"
#include "PanelScene.h"
#include "PassiveVerbs.h"
#include "StatsVerbs.h"
#include "support/ToolPack.h"
#include "support/ToolUsage.h"

#include <exception>
#include <iostream>
#include <string>
#include <vector>

namespace {

using Args = std::vector<std::string>;

struct Verb {
    const char* name;
    int (*run)(const Args&);
};

constexpr Verb kVerbs[] = {
    {"stats-file", PanelTool::StatsFileVerb},
    {"passive-node", PanelTool::PassiveNodeVerb},
    {"passive-arc", PanelTool::PassiveArcVerb},
    {"passive-points", PanelTool::PassivePointsVerb},
    {"passive-layout", PanelTool::PassiveLayoutVerb},
    {"scene", PanelTool::SceneVerb},
    {"npc-menu", PanelTool::NpcMenuVerb},
    {"npc-duration", PanelTool::NpcDurationVerb},
};

const Tools::ToolUsage kUsage("dkrpanel", {
    {"stats-file FILE", "the character panel's row file: contexts, tabs and rows"},
    {"passive-node GX GY RADIUS INDEX COUNT", "a passive node's centre on its orbit"},
    {"passive-arc FROM TO COUNT", "the arc between two indices of an orbit"},
    {"passive-points N", "the passive points text"},
    {"passive-layout [--pack PACK] [PATH]", "the passive skill graph laid out: nodes and drawn edges"},
    {"scene character --screenshot FILE", "a picture of the character panel of a sample player"},
    {"npc-menu [--talk CATEGORY:NUMBER:HASQUEST:FLAG]... [--flags ID,...] [--screenshot PNG]",
     "the NPC dialogue's menu of those talks"},
    {"npc-duration -- TEXT", "how long a speech without a voice shows"},
});

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    // The sample content wherever the tool runs from: the working folder's own, else the
    // build's pack.
    const Tools::ProcessPackScope content(L"");
    if (argc < 2) return kUsage.Bad();
    const std::string verb = argv[1];
    for (const Verb& row : kVerbs)
        if (verb == row.name) {
            try {
                // A verb given bad words returns 2 and leaves the usage to the table above.
                const int status = row.run(Args(argv + 2, argv + argc));
                return status == 2 ? kUsage.Bad() : status;
            } catch (const std::exception& error) {
                std::cerr << "dkrpanel: " << error.what() << "\n";
                return 1;
            }
        }
    return kUsage.Bad();
}
