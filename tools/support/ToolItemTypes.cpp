// The item types of the pack for the tools.
#include "support/ToolItemTypes.h"

#include "data/BaseItemTypes.h"
#include "items/Item.h"
#include "objects/SettingsRecorder.h"
#include "objects/types/ObjectType.h"
#include "platform/Text.h"

#include <exception>
#include <stdexcept>
#include <string>

namespace Tools {

// Builds a throwaway type register from the base item table, loads each type through it, and
// copies what it learns into the global item register.
void RegisterItemTypes()
{
    const auto base = Data::GetItemTypeRegister();
    Game::SettingsRecorderRegistry recorder;
    Game::TypeRegister reg;
    // Passed by address, so the recorder is declared before `reg` and outlives it.
    reg.SetPrimary(L"ot", &recorder);
    // Every path is registered with its parent before the first Load, so a type may stand above
    // its parent in the table.
    for (const auto& entry : base->Entries()) reg.Add(std::wstring(entry.path), std::wstring(entry.parentPath));
    for (const auto& entry : base->Entries()) {
        const std::wstring path(entry.path);
        Game::ObjectType loaded(path);
        try {
            loaded.Load(path, reg);
        } catch (const std::exception&) {
            continue;  // Read as an unknown type.
        }
        Items::ItemType type;
        type.path = path;
        // This stands outside the try: a component of another kind ends the whole run, and the
        // types added before it stay registered.
        for (uint32_t i = 0; i < loaded.ComponentCount(); ++i) {
            const auto kind = Items::ItemComponentKindOf(loaded.ComponentName(i));
            if (!kind)
                throw std::runtime_error(Platform::Utf8FromWide(path) + ": " + loaded.ComponentName(i) +
                                         " is not an item component");
            type.components.push_back(*kind);
        }
        // A type without a table row is still added, with ItemType's own defaults for name and
        // size.
        if (const auto row = base->Table()->FindById(path)) {
            type.name = std::wstring(row->Name);
            type.width = static_cast<uint32_t>(row->Width);
            type.height = static_cast<uint32_t>(row->Height);
            type.worldObjectSize = row->WorldObjectSize;
        }
        Items::GetItemTypeRegister().Add(std::move(type));
    }
}

}  // namespace Tools
