// The effect-file pre-parser: finds the technique and pass blocks, the texture
// declarations and the sampler_state initialisers of an effect's HLSL text, records
// them, and blanks them out of the code (spaces, line breaks kept) so that the rest
// compiles as plain HLSL with its line numbers unchanged.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace Platform {

// One "Name = value;" assignment of a pass or sampler block, the value as written
// (trimmed).
using EffectState = std::pair<std::string, std::string>;

struct EffectShaderText {
    std::string profile;  // empty: the pass sets no shader of this kind
    std::string entry;
};

struct EffectPassText {
    std::string name;
    EffectShaderText vertex;
    EffectShaderText pixel;
    std::vector<EffectState> states;  // every other assignment, in order
};

struct EffectTechniqueText {
    std::string name;
    std::vector<EffectPassText> passes;
};

// A sampler declared with a sampler_state block: its effect parameter is the texture
// the block names.
struct EffectSamplerText {
    std::string name;
    std::string texture;
    std::vector<EffectState> states;  // every assignment but the texture, in order
};

struct EffectText {
    std::string code;  // the source with the recorded parts blanked; as long as the source
    std::vector<EffectTechniqueText> techniques;
    std::vector<EffectSamplerText> samplers;
    std::vector<std::string> textures;  // declared texture parameters, in order
};

// Parses the source. False with a one-line message ("line N: ...") for text that
// opens a technique, pass or sampler block it does not close or fills it with
// something other than assignments, for a shader given arguments, and for a pass
// or sampler block that repeats a shader. Comments, strings and preprocessor lines
// are skipped; function bodies are not looked into.
bool ParseEffectText(std::string_view source, EffectText& out, std::string& error);

}  // namespace Platform
