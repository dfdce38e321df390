// Event scripts attached to component settings: the compile error and the temporary
// strings that an object type block defines for the scripts of its settings.
//
// Only what the object type reader needs so far: the script compiler, its function
// registry and the runners come with the components that hold scripts.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace Game {

class VORKParseError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The temporary strings of the component block being read ("_string" + digit keys).
// One program-wide list, emptied at the start of every block; loading runs on the
// main thread only.
std::vector<std::wstring>& VorkTemporaryStrings();

// Replaces each argument that begins with "_string" by the temporary string its
// eighth character names (one digit). Nothing changes while the list is empty; an
// index not below the list's size raises VORKParseError
// "VORKParseError: temporary string index undefined".
void ResolveVorkTemporaryStrings(std::vector<std::wstring>& arguments);

}  // namespace Game
