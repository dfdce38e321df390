// Feeds arbitrary UTF-16LE text to the event script compiler with the game's script
// functions and two temporary strings; the only outcomes are statements or the
// compiler's and the functions' own errors.
#include "Resource/Exception.h"
#include "objects/types/ObjectType.h"
#include "objects/types/Vork.h"
#include "objects/VorkScript.h"
#include "objects/vork/ScriptFunctionTables.h"
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const bool ready = [] {
        Game::MergeScriptFunctions(Game::SharedScriptFunctions());
        Game::MergeScriptFunctions(Game::ClientScriptFunctions());
        return true;
    }();
    (void)ready;
    // The first byte chooses whether temporary strings are defined.
    Game::VorkTemporaryStrings().clear();
    if (size > 0 && (data[0] & 1) != 0) Game::VorkTemporaryStrings() = {L"zero", L"one"};
    const std::wstring text = Platform::WideFromUtf16Le(std::span(data, size));
    // The owner: a type without components, as a script's own type may be.
    static Game::ObjectType owner(L"Metadata/Fuzz");
    Game::VorkScript script;
    try {
        Game::ParseVorkScript(text, &owner, script);
    } catch (const Game::VORKParseError&) {
    } catch (const Resource::Exception&) {
        // A named animated object type that its reader refuses.
    } catch (const std::runtime_error&) {
        // Tables and types that the fuzzer has no pack for; the creators' runtime errors.
    } catch (const std::logic_error&) {
        // "invalid stol argument", "stol argument out of range".
    }
    return 0;
}
