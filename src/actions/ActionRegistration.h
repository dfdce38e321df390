// The action names registered at start-up and the class each makes.
#pragma once

#include "actions/ActionFactoryRegistry.h"
#include "app/Registration.h"

#include <cstdint>
#include <memory>
#include <span>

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

// The table in registration order. Only names whose class is built have a row; the
// registry has no factory for the others, so they make no action.
std::span<const ActionRegistration> ActionRegistrations();

// Enters every row of the table into the process-wide registry, once per process; the
// holder marks the step.
std::unique_ptr<Utility::Registration> RegisterActionTypes();

}  // namespace Actions
