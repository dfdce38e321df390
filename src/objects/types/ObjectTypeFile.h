// The reader of object type text files: a version line, an extends line naming the
// parent, then component blocks of key = value settings.
#pragma once

#include <istream>
#include <string>

namespace Game {

class ComponentRegistry;
class ObjectType;
class TypeRegister;

// Inheritance deeper than this is refused; a longer chain is almost surely a loop
// that the path comparison could not see.
constexpr size_t MaxInheritanceDepth = 64;

// Loads one file kind (path + "." + extension) of a type, parents first. A path
// without a file must be a virtual type of the register; its parent is loaded and
// its components are configured with the path. Errors raise Resource::Exception
// named after `path`; an inheritance loop is refused with the chain in the text.
void LoadObjectTypeFile(ObjectType& type, const std::wstring& path, const std::wstring& extension,
                        const ComponentRegistry& registry, const TypeRegister& reg);

// Reads one object type file from a wide text stream.
void ParseObjectTypeFile(ObjectType& type, std::wistream& stream, const std::wstring& path,
                         const std::wstring& extension, const ComponentRegistry& registry,
                         const TypeRegister& reg);

}  // namespace Game
