// Shader keys.
#include "shaders/ShaderKey.h"

#include "app/Strings.h"
#include "platform/Text.h"

namespace Renderer {

// Feeds the fragment names, the digests of their files, the macros, the profile and the compile
// flags into one running SHA-256 and returns it as text. The order of the fragment names counts,
// while the macro map supplies its own sorted order.
std::wstring ComputeShaderKey(const FragmentTables& tables, const std::vector<std::string>& fragmentNames,
                              const ShaderMacroTable& macros, std::string_view profile)
{
    Utility::Sha256Context context;
    const auto add = [&context](std::string_view text) {
        Utility::Sha256Update(context, std::span(reinterpret_cast<const uint8_t*>(text.data()), text.size()));
    };
    for (const std::string& name : fragmentNames) {
        const auto found = tables.fragments.find(name);
        if (found == tables.fragments.end()) throw ShaderCompileError("Fragment " + name + " was not found.");
        add(name);
        const auto index = static_cast<size_t>(found->second.fileIndex);
        // The digest covers a whole file, so editing one fragment changes the keys of the others
        // defined beside it. A negative index turns huge in the cast and takes the fallback.
        const Utility::Sha256Digest digest = index < tables.files.size() ? tables.files[index].digest
                                                                          : Utility::Sha256Digest{};
        Utility::Sha256Update(context, digest);
    }
    for (const auto& [name, value] : macros) {
        add(name);
        add(value);
    }
    add(profile);
    // Split by shifts so that the key does not depend on the machine's byte order: 0x00008000 is
    // hashed as 00 80 00 00.
    const uint8_t flags[4] = {kShaderCompileFlags & 0xFF, (kShaderCompileFlags >> 8) & 0xFF,
                              (kShaderCompileFlags >> 16) & 0xFF, kShaderCompileFlags >> 24};
    Utility::Sha256Update(context, flags);
    Utility::Sha256Digest key;
    Utility::Sha256Finish(context, key);
    return Utility::WidenString(Platform::HexFromBytes(key));
}

}  // namespace Renderer
