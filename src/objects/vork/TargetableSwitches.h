// The targetable and highlight switches of the client's "Targetable" component, which
// lives in a library above this one: that library installs the setter while its
// component type is registered. Until it does, the script functions change nothing.
#pragma once

namespace Game {

class Component;

enum class TargetableSwitch { Targetable, Highlighting };

using TargetableSwitchSetter = void (*)(Component& targetable, TargetableSwitch which, bool on);

// Null while no Targetable component type is registered.
TargetableSwitchSetter& InstalledTargetableSwitchSetter();

}  // namespace Game
