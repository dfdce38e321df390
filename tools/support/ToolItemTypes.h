// The item types of the current pack (or of the disk below the current folder) for the
// tools that read items.
#pragma once

namespace Tools {

// Every base item type whose ".ot" chain loads becomes an item type of the register,
// its components in file order; one naming a component that is not an item component
// raises.
void RegisterItemTypes();

}  // namespace Tools
