// Feeds arbitrary UTF-16LE text to the object type file reader, once with a registry
// that accepts every component and key (so settings and literals are reached), once
// with the game's "ot" registry and its client factories, and once with the client
// trigger (so the real setters, scripts and refusal paths are reached), and once with
// the client file's registry of animated objects, and once with the client object
// types' "otc" registry (Render, Targetable, SoundEmitter, ...). Parents
// resolve to virtual types of a small register; every other outcome must be the
// reader's error.
#include "Resource/Exception.h"
#include "animation/AnimatedRegistration.h"
#include "objects/types/ObjectTypeFile.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/SettingsRecorder.h"
#include "objects/components/ProximityTrigger.h"
#include "objects/registries/ClientComponentFactories.h"
#include "objects/vork/ScriptFunctionTables.h"
#include "platform/Text.h"
#include "scripting/ClientObjectTypes.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <sstream>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static Game::ObjectTypeRegistry strict;
    static Game::ClientComponentFactories client(strict);
    static Game::ComponentRegistry trigger;
    static Animation::ClientAnimatedObjectTypeRegistry animated;
    // Without the "ot" registry: its client Portal and Actor stay out of "strict".
    static Game::ClientObjectTypeRegistry otc;
    static Game::TypeRegister reg;
    static const bool ready = [] {
        trigger.Emplace<Game::SimpleComponentFactory<Game::ProximityTriggerType>>();
        Game::MergeScriptFunctions(Game::SharedScriptFunctions());
        Game::MergeScriptFunctions(Game::ClientScriptFunctions());
        reg.Add(L"Metadata/A", L"Metadata/B");
        reg.Add(L"Metadata/B", L"");
        reg.Add(L"Metadata/Loop", L"Metadata/Loop");
        return true;
    }();
    (void)ready;

    // Made per input: it keeps a factory for every name it is asked for.
    Game::SettingsRecorderRegistry recorder;
    std::wstring text = Platform::WideFromUtf16Le(std::span(data, size));
    // File access drops a leading byte-order mark before the reader sees the text.
    if (!text.empty() && text[0] == 0xFEFF) text.erase(0, 1);
    for (const Game::ComponentRegistry* registry : {static_cast<const Game::ComponentRegistry*>(&recorder),
                                                     static_cast<const Game::ComponentRegistry*>(&strict),
                                                     static_cast<const Game::ComponentRegistry*>(&trigger),
                                                     static_cast<const Game::ComponentRegistry*>(&animated),
                                                     static_cast<const Game::ComponentRegistry*>(&otc)}) {
        std::wistringstream stream(text);
        Game::ObjectType type(L"Metadata/Fuzz");
        try {
            Game::ParseObjectTypeFile(type, stream, L"Metadata/Fuzz", L"ot", *registry, reg);
        } catch (const Resource::Exception&) {
        } catch (const std::runtime_error&) {
            // "Too many components in object", script errors of component setters, and
            // the data tables, actor files and skeletons that the fuzzer has no pack for.
        } catch (const std::logic_error&) {
            // Script arguments that are not numbers ("invalid stol argument").
        }
    }
    return 0;
}
