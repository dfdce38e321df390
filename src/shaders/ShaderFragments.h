// The shader fragment files: the tables that every generated program is written from
// (prologue, named declaration blocks, fragments, one record per file read), the
// parser that fills them and the two errors of the shader system.
#pragma once

#include "app/Sha256.h"

#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

namespace Renderer {

class ShaderSystem;

// A fragment file that does not follow the grammar. Path and message are kept as
// given; what() is path + ": " + message, narrowed unit by unit.
class FragmentFileParseError : public std::exception {
public:
    FragmentFileParseError(std::wstring path, std::wstring message);
    const char* what() const noexcept override { return text_.c_str(); }
    const std::wstring& Path() const { return path_; }
    const std::wstring& Message() const { return message_; }

private:
    std::wstring path_;
    std::wstring message_;
    std::string text_;
};

// Anything that stops a shader from being written or compiled; what() is the message.
class ShaderCompileError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// One parameter of a fragment. The type may end in an array suffix ("float4[3]").
struct FragmentParameter {
    std::string type;
    std::string name;
    std::string semantic;
};

struct ShaderFragment {
    std::vector<FragmentParameter> inputs;
    std::vector<FragmentParameter> outputs;
    // The code between "{{" and "}}", a tab inserted after every line feed.
    std::string body;
    // The AUTOINCREMENT tag in force when the fragment was read; empty if none.
    std::string counterTag;
    // Named declaration blocks the fragment needs.
    std::vector<std::string> includes;
    // Index of the record of the file that defined it.
    int32_t fileIndex = 0;
};

struct NamedDeclaration {
    std::string body;
    // Blocks that must precede this one.
    std::vector<std::string> includes;
};

struct FragmentFileRecord {
    std::wstring path;
    // SHA-256 of the whole file as stored, a byte-order mark included.
    Utility::Sha256Digest digest{};
};

// The fragment tables. Filled once at start-up, read afterwards by the main thread
// (keys) and the compile worker (HLSL) without locks.
class FragmentTables {
public:
    FragmentTables() { Clear(); }

    // Empties every table and sets the prologue to the two CONCAT lines.
    void Clear();

    std::string prologue;
    std::unordered_map<std::string, NamedDeclaration> declarations;
    std::unordered_map<std::string, ShaderFragment> fragments;
    std::vector<FragmentFileRecord> files;
};

// The eighteen fragment files, in load order: anonymous blocks reach the prologue in
// this order, file indexes follow it, and a repeated name is reported on the later file.
inline constexpr std::wstring_view kFragmentFileNames[] = {
    L"Common",   L"DynamicInput", L"Grass",  L"Ground",  L"Lighting", L"NormalMapping",
    L"Projection", L"Skinning",  L"Texturing", L"Particles", L"Outline", L"Fog",
    L"Shadows",  L"Decals",       L"Trails", L"Water",   L"Flipbook", L"RoofFade", L"Tint"};

// "Shaders/Renderer/" + name + ".ffx".
std::wstring FragmentFilePath(std::wstring_view name);

// Parses one file, opened through the file opener (pack first, then disk), into the
// tables. A missing file raises File::FileNotFound; a grammar fault raises
// FragmentFileParseError, leaving whatever was stored before the failing block.
void ParseFragmentFile(FragmentTables& tables, const std::wstring& path);
// The same over bytes already read (`stored`: the whole file as stored).
void ParseFragmentFileBytes(FragmentTables& tables, const std::wstring& path, std::span<const uint8_t> stored);

// Parses the eighteen fragment files in their order.
void LoadFragmentFiles(FragmentTables& tables);
// Parses the eighteen fragment files, then opens "ShaderCache.dat" unless the shader
// system already holds a cache table.
void LoadShaderFragmentFiles(ShaderSystem& system);

}  // namespace Renderer
