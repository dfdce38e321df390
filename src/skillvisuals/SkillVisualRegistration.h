// The client's presentation classes, registered over the shared actions' factories, and
// the event and size identifiers the presentation classes compare with.
#pragma once

#include "actions/ActionFactoryRegistry.h"
#include "actions/NameIds.h"
#include "app/Registration.h"

#include <cstdint>
#include <memory>
#include <span>

namespace Skills {

// Animation events the presentation classes act on.
inline constexpr uint16_t ContactEventId = Actions::EventNameId16("contact");
inline constexpr uint16_t ArrowAppearEventId = Actions::EventNameId16("arrow_appear");
inline constexpr uint16_t PortalOpenEventId = Actions::EventNameId16("portal_open");
inline constexpr uint16_t PortalBlastEventId = Actions::EventNameId16("portal_blast");
// The lightning arrow effect's size in world units (320 render units, truncated).
inline constexpr int32_t LightningArrowEffectBaseSize = 29;

// One registration: the action name, its sides (0 both, 1 the ordinary side, 2 the
// bow-or-wand side), the presentation class it makes and its factory. A row without a
// class registers the shared factory of its name again.
struct SkillVisualRow {
    const char* name;
    uint32_t kind;
    const char* className;
    Actions::ActionFactory factory;
};

// The 86 rows in registration order.
std::span<const SkillVisualRow> SkillVisualRows();

// The factory a row registers: its own, or the shared factory of the name for the row's
// sides; null when the shared table has none.
Actions::ActionFactory FactoryOf(const SkillVisualRow& row);

// The presentation class a factory makes: its row's class name, "shared" for a factory of
// the shared table only, null for a factory that is neither.
const char* PresentationClassOf(Actions::ActionFactory factory);

// Registers every row into the registry, replacing what the shared table put there.
void RegisterSkillVisuals(Actions::ActionFactoryRegistry& registry);

// Registers the rows into the process-wide registry, each row once per process: a row
// whose registration threw is tried again by the next call. The holder marks the step.
std::unique_ptr<Utility::Registration> SkillVisualRegistration();

}  // namespace Skills
