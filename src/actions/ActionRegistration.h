// The action names registered at start-up and the class each makes.
#pragma once

#include "actions/ActionFactoryRegistry.h"
#include "app/Registration.h"

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string_view>
#include <vector>

namespace Actions {

// One row of the registration table: the name, the sides it fills (0 both, 1 the
// ordinary side, 2 the bow-or-wand side), the class it makes and its factory. Curses and
// auras are one class each, with a row per name.
struct ActionRegistration {
    const char* name;
    uint32_t kind;
    const char* className;
    ActionFactory factory;
};

// A place in the start-up order: the name and the sides of its registration.
struct RegistrationSlot {
    std::string_view name;
    uint32_t kind;
};

// The 132 registrations of the 128 action names in start-up order: every name for both
// sides, except the last four, each for the ordinary side and then for the bow-or-wand
// side. No two names share a type id.
extern const std::array<RegistrationSlot, 132> RegistrationOrder;

// The name whose type id the actions of a registration carry: "Emerge2" and "Emerge3"
// carry Emerge's, "Puncture" Melee's; every other name its own.
std::string_view CarriedTypeName(std::string_view name);

// The table in registration order: each family appends its rows in a block, and the
// table is put into the start-up order. Only names whose class is built have a row;
// the registry has no factory for the others, so they make no action.
std::span<const ActionRegistration> ActionRegistrations();
// The places of the start-up order that have no row yet.
std::vector<RegistrationSlot> MissingRegistrations();

// Enters every row of the table into the process-wide registry, once per process; the
// holder marks the step.
std::unique_ptr<Utility::Registration> RegisterActionTypes();

}  // namespace Actions
