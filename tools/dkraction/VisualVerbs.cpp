// The verbs over the client's presentation classes: which class a name makes for a
// main-hand weapon, and how many names start-up knows.
#include "SkillVerbs.h"
#include "ToolWorld.h"

#include "actions/ActionRegistration.h"
#include "app/Log.h"
#include "objects/ClientActor.h"
#include "objects/GameObject.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/World.h"
#include "skillvisuals/SkillVisualRegistration.h"
#include "support/ToolScene.h"

#include <cstdio>
#include <iostream>
#include <set>
#include <string>

namespace DkrAction {

// The registrations start-up makes: the shared ones, then the presentation classes. Their
// log lines go to the error stream, away from the verb's answer.
void RegisterAsStartUp()
{
    Utility::ConsoleLog log("dkraction", 0, false, std::cerr);
    Utility::SetCurrentLog(&log);
    Actions::RegisterActionTypes();
    Skills::SkillVisualRegistration();
    // The log lives on this stack frame, so the current log is set back to null before the return;
    // otherwise it would point at a destroyed object.
    Utility::SetCurrentLog(nullptr);
}

int Which(const Args& args)
{
    if (args.size() != 2 || args[0].empty()) return VerbUsage("which");
    const std::string& name = args[0];
    const auto kind = Tools::ParseInteger(args[1], 0, 0xFFFF);
    if (!kind) return VerbUsage("which");
    // Fills the registry before Find is asked.
    RegisterAsStartUp();
    const uint16_t type = Actions::NameId16(name);
    const uint32_t mainHand = static_cast<uint32_t>(*kind);
    const Actions::ActionFactory factory = Actions::ActionFactoryRegistry::Instance().Find(type, mainHand);
    const int side = Actions::ActionFactoryRegistry::SideFor(mainHand);
    // Stays the name's own id when there is no factory; otherwise the made action's typeId
    // replaces it, and the two can differ.
    uint16_t carried = type;
    if (factory != nullptr) {
        // Declared outside the block below so that the skill and the made action, which was given
        // the actor, are destroyed before the world.
        ToolActorWorld scene("which");
        {
            Game::ClientActor& actor = scene.Actor();
            // Gives the actor the same main-hand kind that Find was asked for above, before the
            // action is made, so that both lookups are about the same weapon.
            actor.GetActionTable().SetWeaponKinds(mainHand, Actions::WeaponKind::Nothing);
            Actions::Skill skill;
            skill.actionType = type;
            const std::unique_ptr<Actions::Action> made = Actions::CreateActionFromRegistry(type, actor, &skill);
            if (made == nullptr) {
                std::cerr << "error: the factory of " << name << " made no action\n";
                return 1;
            }
            carried = made->typeId;
        }
    }
    const char* presentation = Skills::PresentationClassOf(factory);
    char id[8];
    std::snprintf(id, sizeof id, "%04x", carried);
    std::cout << name << " side " << side << " id 0x" << id << " class " << (presentation ? presentation : "none")
              << '\n';
    return 0;
}

int Names(const Args& args)
{
    if (!args.empty()) return VerbUsage("names");
    RegisterAsStartUp();
    // A set, so a name in both tables counts once; so would two different names with equal 16-bit
    // ids.
    std::set<uint16_t> ids;
    for (const Actions::ActionRegistration& row : Actions::ActionRegistrations()) ids.insert(Actions::NameId16(row.name));
    // A row without a factory adds no id of its own.
    for (const Skills::SkillVisualRow& row : Skills::SkillVisualRows())
        if (Skills::FactoryOf(row) != nullptr) ids.insert(Actions::NameId16(row.name));
    std::cout << "names " << ids.size() << '\n';
    return 0;
}

}  // namespace DkrAction
