// dkrshader: looks at the shader system's inputs with the readers the game uses.
//   dkrshader parse DIR                      the eighteen fragment files of DIR/Shaders/Renderer/
//   dkrshader key DIR PROFILE [--macro NAME]... FRAGMENT...   the shader key
//   dkrshader cache find FILE KEY            a lookup in a shader cache table file
//   dkrshader cache check FILE               "ok N" when every record decodes, else "bad <reason>"
//   dkrshader hlsl DIR ENTRY FRAGMENT...     the HLSL written for the fragments
//   dkrshader compile-all DIR [--sm2]        compiles the static sets' programs: "compiled N failed F",
//                                            then "failed PROGRAM <first error line>" for each failure
//   dkrshader cache build DIR OUT            the cache table of those programs (both shader models)
//                                            and of the requests DIR/Shaders/Programs.txt lists:
//                                            "entries N bytes B skipped S"
//   dkrshader features                       "feature NAME 0x<set hash> FLAGS FORCED ORDER" for
//                                            each registered effect feature (FORCED "-" when none)
//   dkrshader feature NAME TEXT              the feature's parameter text read and written back
// Exit 0 on success, 1 on a content error ("error " + the error's text), 2 on bad usage.
#include "app/Sha256.h"
#include "support/ToolUsage.h"
#include "platform/Files.h"
#include "platform/Text.h"
#include "shaders/EffectFeatureParameters.h"
#include "shaders/EffectFeatureRegistry.h"
#include "shaders/HlslWriter.h"
#include "shaders/ShaderCache.h"
#include "shaders/ShaderFragments.h"
#include "shaders/ShaderKey.h"
#include "shaders/StaticPrograms.h"

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <string>
#include <vector>

namespace {

const Tools::ToolUsage kUsage("dkrshader", {
    {"parse DIR", "the eighteen fragment files of DIR/Shaders/Renderer/"},
    {"key DIR PROFILE [--macro NAME]... FRAGMENT...", "the shader key of fragments"},
    {"hlsl DIR ENTRY FRAGMENT...", "the HLSL written for the fragments"},
    {"compile-all DIR [--sm2]", "compiles the static sets' programs"},
    {"cache find FILE KEY | check FILE | build DIR OUT", "a shader cache table: a lookup, a check, or built"},
    {"features", "every registered effect feature"},
    {"feature NAME TEXT", "a feature's parameter text read and written back"},
});

struct UsageError {};

std::string HexDigest(std::string_view text)
{
    return Platform::HexFromBytes(Utility::Sha256(text.data(), static_cast<uint32_t>(text.size())));
}

// The fragment files of DIR, read as the game reads them from its working folder.
Renderer::FragmentTables Load(const std::string& dir)
{
    std::filesystem::current_path(dir);
    Renderer::FragmentTables tables;
    Renderer::LoadFragmentFiles(tables);
    return tables;
}

template <class Map> std::vector<std::string> SortedNames(const Map& map)
{
    std::vector<std::string> names;
    for (const auto& [name, value] : map) names.push_back(name);
    std::sort(names.begin(), names.end());
    return names;
}

int Parse(const std::string& dir)
{
    const Renderer::FragmentTables tables = Load(dir);
    std::cout << "prologue " << HexDigest(tables.prologue) << '\n';
    for (const std::string& name : SortedNames(tables.declarations)) {
        const Renderer::NamedDeclaration& block = tables.declarations.at(name);
        std::string includes;
        for (const std::string& included : block.includes) includes += (includes.empty() ? "" : ",") + included;
        std::cout << "declaration " << name << ' ' << (includes.empty() ? "-" : includes) << ' '
                  << HexDigest(block.body) << '\n';
    }
    for (const std::string& name : SortedNames(tables.fragments)) {
        const Renderer::ShaderFragment& f = tables.fragments.at(name);
        std::cout << "fragment " << name << ' ' << f.fileIndex << ' ' << (f.counterTag.empty() ? "-" : f.counterTag)
                  << ' ' << f.inputs.size() << ' ' << f.outputs.size() << ' ' << HexDigest(f.body) << '\n';
    }
    return 0;
}

int Key(const std::vector<std::string>& args)
{
    if (args.size() < 4) throw UsageError{};
    Renderer::ShaderMacroTable macros;
    std::vector<std::string> fragments;
    for (size_t i = 3; i < args.size(); ++i) {
        if (args[i] == "--macro") {
            if (++i == args.size()) throw UsageError{};
            macros[args[i]] = "";
        } else {
            fragments.push_back(args[i]);
        }
    }
    if (fragments.empty()) throw UsageError{};
    const Renderer::FragmentTables tables = Load(args[1]);
    std::cout << Platform::Utf8FromWide(Renderer::ComputeShaderKey(tables, fragments, macros, args[2])) << '\n';
    return 0;
}

Renderer::ShaderCacheFile ReadTable(const std::string& file)
{
    const std::wstring path = Platform::WideFromUtf8(file);
    std::optional<std::vector<uint8_t>> bytes = Platform::ReadWholeFile(path);
    if (!bytes) throw std::runtime_error("Unable to read " + file);
    return Renderer::ShaderCacheFile(std::move(*bytes), path);
}

int CacheFind(const std::string& file, const std::string& key)
{
    Renderer::ShaderCacheFile table = ReadTable(file);
    const auto code = table.Find(Platform::WideFromUtf8(key));
    if (!code) {
        std::cout << "miss\n";
    } else {
        std::cout << "hit " << code->size() << ' ' << Platform::HexFromBytes(Utility::Sha256(*code)) << '\n';
    }
    return 0;
}

// The first line of an error text.
std::string FirstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

int CompileAll(const std::string& dir, bool shaderModel2)
{
    std::filesystem::current_path(dir);
    Renderer::ShaderSystem system;
    Renderer::LoadFragmentFiles(system);
    size_t compiled = 0;
    std::vector<std::string> failures;
    for (const Renderer::StaticProgramShader& shader : Renderer::StaticProgramShaders(system, !shaderModel2)) {
        try {
            Renderer::CompileShader(system, shader.entry, shader.fragments, shader.macros, shader.profile);
            ++compiled;
        } catch (const std::exception& error) {
            failures.push_back("failed " + shader.program + ' ' + FirstLine(error.what()));
        }
    }
    std::cout << "compiled " << compiled << " failed " << failures.size() << '\n';
    for (const std::string& line : failures) std::cout << line << '\n';
    return failures.empty() ? 0 : 1;
}

// The list of shader requests beside the fragment files: one line each as the client
// logs a request the table misses ("#" starts a comment line); no file is no list.
constexpr const char* kProgramList = "Shaders/Programs.txt";

std::vector<Renderer::ShaderRequest> ReadProgramList(const std::string& path)
{
    std::vector<Renderer::ShaderRequest> requests;
    std::ifstream in(path);
    if (!in) return requests;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty() || line[0] == '#') continue;
        std::optional<Renderer::ShaderRequest> request = Renderer::ParseShaderRequest(line);
        if (!request) throw std::runtime_error(path + " line " + std::to_string(number) + " is not a shader request");
        requests.push_back(std::move(*request));
    }
    return requests;
}

int CacheBuild(const std::string& dir, const std::string& out)
{
    const std::filesystem::path target = std::filesystem::absolute(out);
    std::filesystem::current_path(dir);
    Renderer::ShaderSystem system;
    Renderer::LoadFragmentFiles(system);
    std::map<Utility::Sha256Digest, std::vector<uint8_t>> codes;
    size_t skipped = 0;
    const auto add = [&](const std::string& entry, const std::vector<std::string>& fragments,
                         const Renderer::ShaderMacroTable& macros, const std::string& profile,
                         const std::wstring& keyText, uint32_t limit) {
        Utility::Sha256Digest key{};
        std::vector<uint8_t> keyBytes;
        Platform::BytesFromHex(Platform::Utf8FromWide(keyText), keyBytes);
        std::copy_n(keyBytes.begin(), std::min(keyBytes.size(), key.size()), key.begin());
        if (codes.contains(key)) return;
        const auto code = Renderer::CompileShader(system, entry, fragments, macros, profile);
        const std::span<const uint8_t> bytes = code->Bytes();
        if (bytes.size() > limit) {
            // Left to the disk cache; said once per shader.
            std::cerr << "skipped " << entry << ' ' << profile << ' ' << bytes.size() << " bytes\n";
            ++skipped;
            return;
        }
        codes.emplace(key, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    };
    for (bool shaderModel3 : {true, false})
        for (const Renderer::StaticProgramShader& shader : Renderer::StaticProgramShaders(system, shaderModel3))
            add(shader.entry, shader.fragments, shader.macros, shader.profile, shader.key,
                Renderer::kStaticProgramCodeLimit);
    // The shaders the game asks for beyond the static sets' (the scene's lights and
    // features, the objects' own parameters), as its log names them.
    for (const Renderer::ShaderRequest& request : ReadProgramList(kProgramList))
        add(request.entry, request.fragments, request.macros, request.profile,
            Renderer::ComputeShaderKey(system, request.fragments, request.macros, request.profile),
            Renderer::ShaderCacheFile::kMaxCodeSize);
    const std::vector<uint8_t> file = Renderer::BuildShaderCacheFile(codes);
    if (!Platform::ReplaceFile(target.wstring(), file)) throw std::runtime_error("Unable to write " + out);
    std::cout << "entries " << codes.size() << " bytes " << file.size() << " skipped " << skipped << '\n';
    return 0;
}

// Every record decodes, and the keys ascend strictly (lookups search them in halves).
int CacheCheck(const std::string& file)
{
    std::optional<Renderer::ShaderCacheFile> table;
    try {
        table.emplace(ReadTable(file));
    } catch (const std::exception& error) {
        std::cout << "bad " << error.what() << '\n';
        return 1;
    }
    if (table->StatedCount() < 0 || uint32_t(table->StatedCount()) != table->Count()) {
        std::cout << "bad records pass the end of the file\n";
        return 1;
    }
    for (uint32_t i = 0; i < table->Count(); ++i) {
        if (i > 0 && !(table->KeyAt(i - 1) < table->KeyAt(i))) {
            std::cout << "bad record " << i << " is out of order\n";
            return 1;
        }
        if (!table->DecodeAt(i)) {
            std::cout << "bad record " << i << " does not decode\n";
            return 1;
        }
    }
    std::cout << "ok " << table->Count() << '\n';
    return 0;
}

int Hlsl(const std::vector<std::string>& args)
{
    if (args.size() < 4) throw UsageError{};
    const Renderer::FragmentTables tables = Load(args[1]);
    std::cout << Renderer::GenerateHlsl(std::vector<std::string>(args.begin() + 3, args.end()), tables, args[2]);
    return 0;
}

int Features()
{
    const Renderer::EffectFeatureRegistry& registry = Renderer::GetEffectFeatureRegistry();
    for (std::string_view name : Renderer::kEffectFeatureNames) {
        const Renderer::FragmentSet& set = Renderer::FindEffectFeature(registry, name)->GetFragmentSet();
        const std::string forced = set.hasForcedBlend ? std::to_string(set.forcedBlendMode) : "-";
        std::printf("feature %s 0x%08X %u %s %d\n", set.name.c_str(), set.hash, unsigned(set.flags), forced.c_str(),
                    int(set.drawOrder));
    }
    return 0;
}

int Feature(const std::string& name, const std::string& text)
{
    const auto feature = Renderer::FindEffectFeature(Renderer::GetEffectFeatureRegistry(), name);
    if (feature == nullptr) throw std::runtime_error("no effect feature named " + name);
    Renderer::ReadEffectFeatureParameters(*feature, text);
    std::cout << Renderer::WriteEffectFeatureParameters(*feature) << '\n';
    return 0;
}

int Run(const std::vector<std::string>& args)
{
    if (args.size() == 1 && args[0] == "features") return Features();
    if (args.size() == 3 && args[0] == "feature") return Feature(args[1], args[2]);
    if (args.size() == 2 && args[0] == "parse") return Parse(args[1]);
    if (!args.empty() && args[0] == "key") return Key(args);
    if (args.size() == 4 && args[0] == "cache" && args[1] == "find") return CacheFind(args[2], args[3]);
    if (args.size() == 3 && args[0] == "cache" && args[1] == "check") return CacheCheck(args[2]);
    if (args.size() == 4 && args[0] == "cache" && args[1] == "build") return CacheBuild(args[2], args[3]);
    if (args.size() == 2 && args[0] == "compile-all") return CompileAll(args[1], false);
    if (args.size() == 3 && args[0] == "compile-all" && args[2] == "--sm2") return CompileAll(args[1], true);
    if (!args.empty() && args[0] == "hlsl") return Hlsl(args);
    throw UsageError{};
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    try {
        return Run(std::vector<std::string>(argv + 1, argv + argc));
    } catch (const UsageError&) {
        return kUsage.Bad();
    } catch (const std::exception& error) {
        std::cout << "error " << error.what() << '\n';
        return 1;
    }
}
