// Feeds arbitrary bytes to the fragment file parser as one stored file, then writes
// the HLSL of every fragment it kept: each input must end in the parser's or the
// writer's error, or in tables and text.
#include "shaders/HlslWriter.h"
#include "shaders/ShaderFragments.h"

#include <cstddef>
#include <cstdint>
#include <span>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Renderer::FragmentTables tables;
    try {
        Renderer::ParseFragmentFileBytes(tables, L"Shaders/Renderer/Fuzz.ffx", std::span(data, size));
    } catch (const Renderer::FragmentFileParseError&) {
    }
    std::vector<std::string> all;
    for (const auto& [name, fragment] : tables.fragments) all.push_back(name);
    for (const std::vector<std::string>& list : {all, std::vector<std::string>(all.rbegin(), all.rend())}) {
        try {
            Renderer::GenerateHlsl(list, tables, "fuzz");
        } catch (const Renderer::ShaderCompileError&) {
        }
    }
    return 0;
}
