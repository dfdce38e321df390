// SPIR-V to GLSL through SPIRV-Cross's C API.
#include "platform/gfx/gl/GlShaders.h"

#include "platform/gfx/ConstantTable.h"

#include <spirv_cross/spirv_cross_c.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstring>
#include <memory>

namespace Platform::Gl {

namespace {

// Where the vertex stage leaves a position it writes as a plain output.
constexpr int kPositionLocation = 31;

// A shader value's semantic, split so that the tables below can compare the name and use the index
// as an offset. "TexCoord3" becomes TEXCOORD and 3; a semantic without digits has index 0, so
// COLOR and COLOR0 are the same.
struct Semantic {
    std::string name;  // upper case, without the index
    uint32_t index = 0;
};

// Upper-cases the text, then walks back over the trailing digits: in "TEXCOORD3" the walk stops at
// 8, which leaves the name TEXCOORD and the index 3. Null or empty text gives an empty name, which
// no table below matches.
Semantic ParseSemantic(const char* text)
{
    Semantic semantic;
    std::string all;
    for (const char* c = text; c && *c; ++c) all += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
    size_t digits = all.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(all[digits - 1]))) --digits;
    semantic.name = all.substr(0, digits);
    if (digits < all.size()) semantic.index = static_cast<uint32_t>(std::stoul(all.substr(digits)));
    return semantic;
}

// Where a value passed from the vertex to the pixel stage sits; -1 for none.
int VaryingLocation(const Semantic& s)
{
    // The ranges must not overlap, since two values at one location would not link: texture
    // coordinates hold 0 to 15, colours 16 to 19, normals 20 and 21, single values 22 to 26, and
    // further positions 28 to 30. Location 31 belongs to kPositionLocation. POSITION0 gets -1 here
    // because it is the vertex position, which TranslateShader handles by itself.
    if (s.name == "TEXCOORD" && s.index < 16) return static_cast<int>(s.index);
    if (s.name == "COLOR" && s.index < 4) return 16 + static_cast<int>(s.index);
    if (s.name == "NORMAL" && s.index < 2) return 20 + static_cast<int>(s.index);
    if (s.name == "TANGENT" && s.index == 0) return 22;
    if (s.name == "BINORMAL" && s.index == 0) return 23;
    if (s.name == "FOG" && s.index == 0) return 24;
    if (s.name == "BLENDWEIGHT" && s.index == 0) return 25;
    if (s.name == "BLENDINDICES" && s.index == 0) return 26;
    if (s.name == "POSITION" && s.index > 0 && s.index < 4) return 27 + static_cast<int>(s.index);
    return -1;
}

// The colour target a pixel shader output writes, under either spelling of its semantic. The
// result -1 makes SetLocations leave the output as it is.
int OutputLocation(const Semantic& s)
{
    if ((s.name == "COLOR" || s.name == "SV_TARGET") && s.index < 4) return static_cast<int>(s.index);
    return -1;
}

// The usage number of a vertex input's semantic; -1 for none.
int UsageOf(const Semantic& s)
{
    // The numbers are Direct3D's D3DDECLUSAGE values, so an entry made from them can be compared
    // with the usage of a vertex element.
    static constexpr struct {
        const char* name;
        uint8_t usage;
    } kUsages[] = {{"POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2}, {"NORMAL", 3}, {"PSIZE", 4},
                   {"TEXCOORD", 5}, {"TANGENT", 6},     {"BINORMAL", 7},     {"COLOR", 10}};
    for (const auto& usage : kUsages)
        if (s.name == usage.name) return usage.usage;
    return -1;
}

// The usual place of an element; -1 for elements without one (positions and normals
// past the first, which take a place the shader leaves free).
int UsualLocation(uint8_t usage, uint8_t usageIndex)
{
    // The places given here fill 0 to 15 without overlap, which is all of kAttributeLocations: a
    // new usual place would have to displace another. Point size, a third colour or a ninth
    // texture coordinate set also yield -1 and compete for a free place.
    switch (usage) {
    case 0: return usageIndex == 0 ? 0 : -1;  // position
    case 1: return usageIndex == 0 ? 1 : -1;  // blend weight
    case 2: return usageIndex == 0 ? 2 : -1;  // blend indices
    case 3: return usageIndex == 0 ? 3 : -1;  // normal
    case 10: return usageIndex < 2 ? 4 + usageIndex : -1;  // colour
    case 6: return usageIndex == 0 ? 6 : -1;  // tangent
    case 7: return usageIndex == 0 ? 7 : -1;  // binormal
    case 5: return usageIndex < 8 ? 8 + usageIndex : -1;  // texture coordinates
    default: return -1;
    }
}

// Places the vertex shader's inputs: each at its usual place, then a second position or
// normal (and their like) at the first place no input of the shader holds.
void PlaceInputs(spvc_compiler compiler, std::span<const spvc_reflected_resource> list, TranslatedShader& out)
{
    // Inputs without a usual place wait here until the first loop has marked every usual place
    // that is in use. Placing them at once could give away a location that a later input of the
    // list needs.
    std::vector<std::pair<const spvc_reflected_resource*, Semantic>> extra;
    std::array<bool, kAttributeLocations> taken{};
    for (const spvc_reflected_resource& resource : list) {
        const Semantic semantic =
            ParseSemantic(spvc_compiler_get_decoration_string(compiler, resource.id, SpvDecorationUserSemantic));
        const int usage = UsageOf(semantic);
        // An input with an unknown semantic or an index past 15 gets no location and no entry in
        // `inputs`, so InputLocation never reports it.
        if (usage < 0 || semantic.index > 15) continue;
        const int location = UsualLocation(uint8_t(usage), uint8_t(semantic.index));
        if (location < 0) {
            extra.emplace_back(&resource, semantic);
            continue;
        }
        // The location is set in the shader and recorded in `inputs` together; the two must agree,
        // or vertex data would be bound to a place the shader does not read.
        taken[size_t(location)] = true;
        spvc_compiler_set_decoration(compiler, resource.id, SpvDecorationLocation, unsigned(location));
        out.inputs.push_back({uint8_t(usage), uint8_t(semantic.index), location});
    }
    for (const auto& [resource, semantic] : extra) {
        // With POSITION0, NORMAL0 and POSITION1, places 0 and 3 are taken and POSITION1 goes to 1;
        // if the shader also reads BLENDWEIGHT0, which holds 1, it goes to 2. The result depends
        // on the shader, so it has to be looked up with InputLocation.
        const auto free = std::find(taken.begin(), taken.end(), false);
        // With all 16 places held, the remaining extras stay unplaced and InputLocation answers -1
        // for them.
        if (free == taken.end()) break;
        *free = true;
        const int location = int(free - taken.begin());
        spvc_compiler_set_decoration(compiler, resource->id, SpvDecorationLocation, unsigned(location));
        out.inputs.push_back({uint8_t(UsageOf(semantic)), uint8_t(semantic.index), location});
    }
}

using Resources = const spvc_reflected_resource*;

// The span points into memory of the SPIRV-Cross context and is valid only while that context
// lives. A failed query gives an empty span, so the callers' loops simply do nothing.
std::span<const spvc_reflected_resource> ResourceList(spvc_resources resources, spvc_resource_type type)
{
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;
    if (spvc_resources_get_resource_list_for_type(resources, type, &list, &count) != SPVC_SUCCESS) return {};
    return {list, count};
}

// Gives each value the location `place` derives from its semantic; a negative answer leaves the
// value's decoration untouched. Vertex outputs and pixel inputs both go through VaryingLocation,
// and that shared rule is what lets separately translated shaders meet at the same locations.
void SetLocations(spvc_compiler compiler, std::span<const spvc_reflected_resource> list, int (*place)(const Semantic&))
{
    for (const spvc_reflected_resource& resource : list) {
        const char* text = spvc_compiler_get_decoration_string(compiler, resource.id, SpvDecorationUserSemantic);
        const int location = place(ParseSemantic(text));
        if (location >= 0) spvc_compiler_set_decoration(compiler, resource.id, SpvDecorationLocation, location);
    }
}

// The program's own `main` runs first, then the stage's addition.
bool WrapMain(std::string& glsl, const std::string& declarations, const std::string& body)
{
    // Renaming the translated main, rather than adding text to its end, keeps the addition working
    // when the shader returns early: the return only leaves dkr_main, and the new main goes on.
    // False, with the text unchanged, when there is no main to rename.
    const size_t at = glsl.find("void main()");
    if (at == std::string::npos) return false;
    glsl.replace(at, std::strlen("void main()"), "void dkr_main()");
    glsl += "\n" + declarations + "void main()\n{\n    dkr_main();\n" + body + "}\n";
    return true;
}

}  // namespace

// Searches the entries PlaceInputs recorded. Pixel shaders have none, so for them the answer is
// always -1.
int InputLocation(const TranslatedShader& shader, uint8_t usage, uint8_t usageIndex)
{
    for (const InputPlace& place : shader.inputs)
        if (place.usage == usage && place.usageIndex == usageIndex) return place.location;
    return -1;
}

// Decodes the blob, lets SPIRV-Cross reflect it, fixes locations, bindings and names, and only
// then compiles, because the decorations and names shape the GLSL that is written. The last step
// wraps main with the stage's addition. On failure `out` may be partly filled, so only the return
// value tells whether it can be used.
bool TranslateShader(std::span<const uint8_t> code, TranslatedShader& out, std::string& error)
{
    ShaderBlob blob;
    if (!DecodeShaderBlob(code, blob) || blob.spirv.empty()) {
        error = "shader code is not a compiled blob";
        return false;
    }
    // Clears what an earlier translation left, since inputs and copies are appended below. A blob
    // that does not decode returns before this and leaves `out` as it was.
    out = TranslatedShader{};
    out.pixel = blob.profile->pixel;

    spvc_context context = nullptr;
    if (spvc_context_create(&context) != SPVC_SUCCESS) {
        error = "SPIRV-Cross has no context";
        return false;
    }
    // The context owns the compiler, the resource lists and the strings SPIRV-Cross hands out, so
    // this one owner frees them on every return path. Nothing that points into them may leave the
    // function.
    const std::unique_ptr<spvc_context_s, void (*)(spvc_context)> owner(context, spvc_context_destroy);
    // Copies SPIRV-Cross's message into `error` while the context still lives. It returns false so
    // that a failing step can end with a single return.
    const auto fail = [&](const char* what) {
        error = std::string(what) + ": " + spvc_context_get_last_error_string(context);
        return false;
    };
    spvc_parsed_ir ir = nullptr;
    if (spvc_context_parse_spirv(context, blob.spirv.data(), blob.spirv.size(), &ir) != SPVC_SUCCESS)
        return fail("SPIR-V not parsed");
    spvc_compiler compiler = nullptr;
    // The compiler takes over the parsed module, so `ir` must not be used after this call.
    if (spvc_context_create_compiler(context, SPVC_BACKEND_GLSL, ir, SPVC_CAPTURE_MODE_TAKE_OWNERSHIP, &compiler) !=
        SPVC_SUCCESS)
        return fail("no GLSL compiler");
    spvc_compiler_options options = nullptr;
    spvc_compiler_create_compiler_options(compiler, &options);
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 450);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    // Vulkan semantics would write descriptor sets and separate samplers, which OpenGL's GLSL does
    // not accept.
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_VULKAN_SEMANTICS, SPVC_FALSE);
    spvc_compiler_install_compiler_options(compiler, options);
    // OpenGL's GLSL has no separate texture and sampler objects, so each pair the shader uses
    // together becomes one combined sampler. This has to happen before the compile.
    if (spvc_compiler_build_combined_image_samplers(compiler) != SPVC_SUCCESS) return fail("samplers not combined");

    spvc_resources resources = nullptr;
    if (spvc_compiler_create_shader_resources(compiler, &resources) != SPVC_SUCCESS) return fail("no resources");
    // Uniforms of the same name in the two stages of a linked program are one uniform and must
    // agree in type. A prefix for each stage keeps unrelated constants and samplers apart.
    const std::string prefix = out.pixel ? "dkr_ps_" : "dkr_vs_";

    if (out.pixel) {
        SetLocations(compiler, ResourceList(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT), VaryingLocation);
        SetLocations(compiler, ResourceList(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT), OutputLocation);
    } else {
        PlaceInputs(compiler, ResourceList(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT), out);
        SetLocations(compiler, ResourceList(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT), VaryingLocation);
    }

    // Constants: one block per stage, its members filled from their registers.
    for (const spvc_reflected_resource& block : ResourceList(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER)) {
        spvc_type type = spvc_compiler_get_type_handle(compiler, block.base_type_id);
        size_t size = 0;
        spvc_compiler_get_declared_struct_size(compiler, type, &size);
        // The declared size is the length FillConstantBlock gives its buffer; it stays 0 for a
        // shader without a constant block.
        out.blockSize = static_cast<uint32_t>(size);
        for (unsigned member = 0; member < spvc_type_get_num_member_types(type); ++member) {
            const char* name = spvc_compiler_get_member_name(compiler, block.base_type_id, member);
            unsigned offset = 0;
            size_t memberSize = 0;
            spvc_compiler_type_struct_member_offset(compiler, type, member, &offset);
            spvc_compiler_get_declared_struct_member_size(compiler, type, member, &memberSize);
            // The block's layout says where a member lies, the constant table says which registers
            // feed it, and the name joins the two. A member without a matching constant gets no
            // copy and stays zero in the filled block.
            for (const ID3DXConstantTable::Constant& constant : blob.constants) {
                const D3DXREGISTER_SET set = constant.desc.RegisterSet;
                if (constant.name != name || set == D3DXRS_SAMPLER) continue;
                const RegisterCopy::Kind kind = set == D3DXRS_BOOL   ? RegisterCopy::Kind::Bool
                                                : set == D3DXRS_INT4 ? RegisterCopy::Kind::Int
                                                                     : RegisterCopy::Kind::Float;
                out.copies.push_back({constant.desc.RegisterIndex, constant.desc.RegisterCount, offset,
                                      static_cast<uint32_t>(memberSize), kind});
            }
        }
        spvc_compiler_set_name(compiler, block.base_type_id, (prefix + "Constants").c_str());
        spvc_compiler_set_name(compiler, block.id, (prefix + "constants").c_str());
        spvc_compiler_set_decoration(compiler, block.id, SpvDecorationBinding,
                                     out.pixel ? kPixelConstantBlock : kVertexConstantBlock);
        spvc_compiler_set_decoration(compiler, block.id, SpvDecorationDescriptorSet, 0);
        break;  // the compiler makes one block of the globals
    }

    // Samplers: each combined sampler on the unit of its register.
    const spvc_combined_image_sampler* combined = nullptr;
    size_t combinedCount = 0;
    spvc_compiler_get_combined_image_samplers(compiler, &combined, &combinedCount);
    const auto registerOf = [&](const char* name) -> int {
        for (const ID3DXConstantTable::Constant& constant : blob.constants)
            if (constant.desc.RegisterSet == D3DXRS_SAMPLER && constant.name == name)
                return static_cast<int>(constant.desc.RegisterIndex);
        return -1;
    };
    // Register 2 is unit 2 for a pixel shader and unit 18 for a vertex shader, so the stages do
    // not share units for registers below 16.
    const uint32_t firstUnit = out.pixel ? 0 : kVertexSamplerUnit;
    for (const spvc_reflected_resource& sampler : ResourceList(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE)) {
        // The register is looked up by the sampler's own name, so this has to come before the
        // renaming below. A name the table does not have falls back to the stage's first unit.
        const int reg = registerOf(spvc_compiler_get_name(compiler, sampler.id));
        spvc_compiler_set_decoration(compiler, sampler.id, SpvDecorationBinding, firstUnit + std::max(reg, 0));
        spvc_compiler_set_name(compiler, sampler.id, (prefix + std::to_string(sampler.id)).c_str());
    }
    for (size_t i = 0; i < combinedCount; ++i) {
        // Separate textures and samplers: the register of either names the unit.
        int reg = registerOf(spvc_compiler_get_name(compiler, combined[i].sampler_id));
        // The sampler's name is tried first and the texture's second, so the sampler's register
        // wins when the table has both.
        if (reg < 0) reg = registerOf(spvc_compiler_get_name(compiler, combined[i].image_id));
        spvc_compiler_set_decoration(compiler, combined[i].combined_id, SpvDecorationBinding,
                                     firstUnit + std::max(reg, 0));
        spvc_compiler_set_name(compiler, combined[i].combined_id,
                               (prefix + "combined" + std::to_string(combined[i].combined_id)).c_str());
    }

    // The pixel stage's first colour, the vertex stage's position when the compiler left
    // it a plain output.
    std::string outputName;
    // Stays false when the translated code writes gl_Position itself; the wrapper then adds only
    // the offset and copies nothing.
    bool position = false;
    for (const spvc_reflected_resource& output : ResourceList(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT)) {
        if (out.pixel) {
            // Only the colour at location 0 feeds the alpha test. The check relies on the
            // locations SetLocations gave the outputs above, so it cannot move before that call.
            if (spvc_compiler_get_decoration(compiler, output.id, SpvDecorationLocation) != 0) continue;
            outputName = "dkr_colour0";
            spvc_compiler_set_name(compiler, output.id, outputName.c_str());
            continue;
        }
        const Semantic semantic =
            ParseSemantic(spvc_compiler_get_decoration_string(compiler, output.id, SpvDecorationUserSemantic));
        // SetLocations gave POSITION0 no location, so it receives the reserved one here, and a
        // fixed name by which the wrapper can read it.
        if ((semantic.name == "POSITION" || semantic.name == "SV_POSITION") && semantic.index == 0 && !position) {
            position = true;
            spvc_compiler_set_name(compiler, output.id, "dkr_position");
            spvc_compiler_set_decoration(compiler, output.id, SpvDecorationLocation, kPositionLocation);
        }
    }

    const char* source = nullptr;
    if (spvc_compiler_compile(compiler, &source) != SPVC_SUCCESS) return fail("GLSL not written");
    // Copies the text out of the context's memory, which is freed when the function returns.
    out.glsl = source;
    bool wrapped = true;
    // Alpha is rounded to the 0..255 scale before it is compared: 0.5 gives floor(127.5 + 0.5) =
    // 128, so an equality test against a whole reference can hit. A pixel shader without a first
    // colour has nothing to test and keeps its own main. In the vertex branch the offset is
    // multiplied by w because the later division by w takes that factor out again, which leaves
    // the same shift on screen at every depth.
    if (out.pixel && !outputName.empty()) {
        // The alpha test: comparison function (0 off) and reference value 0..255.
        wrapped = WrapMain(out.glsl, "uniform int dkr_alphaFunc;\nuniform float dkr_alphaRef;\n",
                           "    float a = floor(clamp(" + outputName +
                               ".a, 0.0, 1.0) * 255.0 + 0.5);\n"
                               "    bool pass = true;\n"
                               "    switch (dkr_alphaFunc) {\n"
                               "    case 1: pass = false; break;\n"
                               "    case 2: pass = a < dkr_alphaRef; break;\n"
                               "    case 3: pass = a == dkr_alphaRef; break;\n"
                               "    case 4: pass = a <= dkr_alphaRef; break;\n"
                               "    case 5: pass = a > dkr_alphaRef; break;\n"
                               "    case 6: pass = a != dkr_alphaRef; break;\n"
                               "    case 7: pass = a >= dkr_alphaRef; break;\n"
                               "    default: break;\n"
                               "    }\n"
                               "    if (!pass) discard;\n");
    } else if (!out.pixel) {
        // Pixel centres sit on whole coordinates in the original rasterizer.
        wrapped = WrapMain(out.glsl, "uniform vec2 dkr_pixelOffset;\n",
                           std::string(position ? "    gl_Position = dkr_position;\n" : "") +
                               "    gl_Position.xy += dkr_pixelOffset * gl_Position.w;\n");
    }
    if (!wrapped) {
        error = "GLSL without a main function";
        return false;
    }
    return true;
}

// Builds the block's bytes from the copies TranslateShader recorded. Every copy is cut to what the
// registers hold and what the block can take, so registers that are not there leave zeros instead
// of reading or writing past an end.
void FillConstantBlock(const TranslatedShader& shader, std::span<const float> registers,
                       std::span<const float> bools, std::span<const int32_t> ints, std::vector<uint8_t>& block)
{
    block.assign(shader.blockSize, 0);
    for (const RegisterCopy& copy : shader.copies) {
        if (copy.kind == RegisterCopy::Kind::Int) {
            // An int4 register is 16 bytes in the block, as a float4 is.
            const size_t first = size_t(copy.firstRegister) * 4;
            // These checks also guard the subtractions below: both are unsigned and would wrap
            // round to huge sizes if the start lay past the end.
            if (first >= ints.size() || copy.offset >= block.size()) continue;
            const size_t bytes = std::min({size_t(copy.registers) * 16, size_t(copy.size), (ints.size() - first) * 4,
                                           block.size() - copy.offset});
            std::memcpy(block.data() + copy.offset, ints.data() + first, bytes);
            continue;
        }
        if (copy.kind == RegisterCopy::Kind::Bool) {
            // A bool in the block is a 32-bit value; the elements of an array are 16 bytes apart.
            for (uint32_t i = 0; i < copy.registers; ++i) {
                const size_t reg = size_t(copy.firstRegister) + i, offset = size_t(copy.offset) + size_t(i) * 16;
                // The last check keeps a constant inside its own member: for a single bool of 4
                // bytes the second step would need 16 + 4 = 20 bytes and stops.
                if (reg >= bools.size() || offset + 4 > block.size() || size_t(i) * 16 + 4 > copy.size) break;
                // The bool registers arrive as floats, while the block needs an integer 0 or 1;
                // copying the float's bits would store something else.
                const uint32_t value = bools[reg] != 0.0f ? 1u : 0u;
                std::memcpy(block.data() + offset, &value, 4);
            }
            continue;
        }
        const size_t first = size_t(copy.firstRegister) * 4;
        if (first >= registers.size() || copy.offset >= block.size()) continue;
        // The smallest limit wins. A float3 in one register has 16 bytes of register but 12 bytes
        // in the block, so 12 are copied and a member packed into the remaining 4 bytes is not
        // overwritten.
        const size_t bytes = std::min({size_t(copy.registers) * 16, size_t(copy.size), (registers.size() - first) * 4,
                                       block.size() - copy.offset});
        std::memcpy(block.data() + copy.offset, registers.data() + first, bytes);
    }
}

}  // namespace Platform::Gl
