// HLSL generation: fragments wired through user semantics, system semantics lifted into
// the function's parameters.
#include "shaders/HlslWriter.h"

#include <algorithm>
#include <map>
#include <set>

namespace Renderer {

bool IsSystemSemantic(std::string_view semantic)
{
    static constexpr std::string_view kNames[] = {"BINORMAL", "BLENDINDICES", "BLENDWEIGHT", "COLOR", "NORMAL",
                                                   "POSITION", "POSITIONT",    "PSIZE",       "TANGENT", "TEXCOORD",
                                                   "FOG",      "TESSFACTOR",   "VFACE",       "VPOS",    "DEPTH"};
    // Only trailing digits go: "TEXCOORD12" leaves "TEXCOORD", while "POSITIONT" needs its own
    // entry in the list. A semantic made of digits alone leaves an empty stem, which matches
    // nothing and so counts as a user semantic.
    size_t end = semantic.size();
    while (end > 0 && semantic[end - 1] >= '0' && semantic[end - 1] <= '9') --end;
    const std::string_view stem = semantic.substr(0, end);
    return std::find(std::begin(kNames), std::end(kNames), stem) != std::end(kNames);
}

std::string DeclareParameter(std::string_view type, std::string_view name)
{
    const size_t bracket = type.find('[');
    if (bracket == std::string_view::npos) return std::string(type) + " " + std::string(name);
    return std::string(type.substr(0, bracket)) + " " + std::string(name) + std::string(type.substr(bracket));
}

namespace {

// Besides filling error messages, this text is what GenerateHlsl compares to decide whether two
// system outputs agree, so type, name and semantic all take part.
std::string Display(const FragmentParameter& p)
{
    return p.type + " " + p.name + " : " + p.semantic;
}

// Appends `name` after the blocks it includes; `visiting` holds the chain being
// collected, so that a block reached again through its own includes is reported
// instead of recursing without end.
void CollectDeclaration(const FragmentTables& tables, const std::string& name, std::vector<std::string>& needed,
                        std::set<std::string>& visiting)
{
    // Tested before the cycle check: a block that two others include is already listed when it is
    // reached the second time, and is no error.
    if (std::find(needed.begin(), needed.end(), name) != needed.end()) return;
    const auto found = tables.declarations.find(name);
    if (found == tables.declarations.end()) throw ShaderCompileError("Named declaration not found \"" + name + "\"");
    // If A includes B and B includes A, the second visit to A finds it still in `visiting` and
    // throws. A block leaves the set once its includes are done, so the set holds just the current
    // chain.
    if (!visiting.insert(name).second) {
        throw ShaderCompileError("Named declaration \"" + name + "\" includes itself");
    }
    for (const std::string& included : found->second.includes) CollectDeclaration(tables, included, needed, visiting);
    visiting.erase(name);
    // Added after its includes, so A including B is listed as B, A, and the HLSL defines B before
    // A uses it.
    needed.push_back(name);
}

// A list of parameters kept in the order first recorded, found by a key.
class ParameterList {
public:
    const FragmentParameter* Find(const std::string& key) const
    {
        for (const auto& [k, p] : entries_) {
            if (k == key) return &p;
        }
        return nullptr;
    }
    // Replacing an entry keeps its place, so the order of the function's parameters depends on
    // when each key was first recorded.
    void Set(const std::string& key, const FragmentParameter& parameter)
    {
        for (auto& [k, p] : entries_) {
            if (k == key) {
                p = parameter;
                return;
            }
        }
        entries_.emplace_back(key, parameter);
    }
    const std::vector<std::pair<std::string, FragmentParameter>>& Entries() const { return entries_; }

private:
    std::vector<std::pair<std::string, FragmentParameter>> entries_;
};

}  // namespace

void FindNamedDeclaration(const FragmentTables& tables, const std::vector<std::string>& names,
                          std::vector<std::string>& needed)
{
    // One set serves all the names; it is empty again after each of them, as every finished block
    // removes itself. `needed` belongs to the caller and may already hold blocks from earlier
    // calls.
    std::set<std::string> visiting;
    for (const std::string& name : names) CollectDeclaration(tables, name, needed, visiting);
}

// One pass over the fragments checks the wiring and gathers parameters, declaration blocks and
// body text. The function's text is put together only afterwards, because its parameter list is
// not complete until the last fragment has been read.
std::string GenerateHlsl(const std::vector<std::string>& fragmentNames, const FragmentTables& tables,
                         std::string_view entryName)
{
    const std::string entry(entryName);
    ParameterList inputs;   // by parameter name
    ParameterList outputs;  // by semantic
    // User semantics written so far, each with the first parameter that wrote it; that parameter's
    // type binds every later reader and writer.
    std::map<std::string, FragmentParameter> passed;
    std::map<std::string, int> counters;
    std::vector<std::string> needed;
    std::string body;

    for (const std::string& name : fragmentNames) {
        const auto found = tables.fragments.find(name);
        if (found == tables.fragments.end()) throw ShaderCompileError("Fragment " + name + " was not found.");
        const ShaderFragment& fragment = found->second;
        FindNamedDeclaration(tables, fragment.includes, needed);

        // Three pieces of text for three places: `locals` goes before the fragment's braces so
        // that later fragments can see the variables, `inputLines` opens the block and
        // `outputLines` closes it after the fragment's own code.
        std::string locals, inputLines, outputLines;
        // Inputs are wired before this fragment's outputs are recorded, so a fragment cannot read
        // a user semantic that it is the first to write.
        for (const FragmentParameter& p : fragment.inputs) {
            if (!IsSystemSemantic(p.semantic)) {
                const auto producer = passed.find(p.semantic);
                if (producer == passed.end()) {
                    throw ShaderCompileError(entry + ": Parameter \"" + Display(p) + "\" of fragment " + name +
                                             " was not an output of a previous fragment.");
                }
                if (producer->second.type != p.type) {
                    throw ShaderCompileError(entry + ": Parameter \"" + Display(p) + "\" of fragment " + name +
                                             " is not compatible with the output parameter \"" +
                                             Display(producer->second) + "\" from a previous fragment");
                }
                // An input "float4 c : Tint" becomes "float4 c = Tint_local;", a copy that the
                // fragment can change without touching the shared local.
                inputLines += "\t\t" + DeclareParameter(p.type, p.name) + " = " + p.semantic + "_local;\n";
                continue;
            }
            // A system input becomes a parameter of the function and needs no line in the block,
            // since the fragment's code refers to it by name. Fragments may share one parameter if
            // type and semantic agree as well.
            const FragmentParameter* existing = inputs.Find(p.name);
            if (existing == nullptr) {
                inputs.Set(p.name, p);
            } else if (existing->type != p.type || existing->semantic != p.semantic) {
                throw ShaderCompileError(entry + ": Parameter of fragment " + name + ", \"" + Display(p) +
                                         "\" clashes with parameter \"" + Display(*existing) +
                                         "\" defined in a previous fragment.");
            }
        }
        for (const FragmentParameter& p : fragment.outputs) {
            if (IsSystemSemantic(p.semantic)) {
                // System outputs are found by semantic, so two fragments that write COLOR0 must
                // also use the same parameter name; both then assign the same `out` parameter.
                const FragmentParameter* existing = outputs.Find(p.semantic);
                if (existing != nullptr && Display(*existing) != Display(p)) {
                    throw ShaderCompileError(entry + ": Output parameter \"" + Display(p) +
                                             "\" clashes with previously defined output parameter \"" +
                                             Display(*existing) + "\"");
                }
                outputs.Set(p.semantic, p);
                continue;
            }
            // The first writer declares the shared local. Later writers of the same type store
            // into it again, so a reader gets the value from the nearest writer before it.
            const auto producer = passed.find(p.semantic);
            if (producer == passed.end()) {
                locals += "\t" + DeclareParameter(p.type, p.semantic + "_local") + ";\n";
                passed.emplace(p.semantic, p);
            } else if (producer->second.type != p.type) {
                throw ShaderCompileError(entry + ": User semantic \"" + Display(p) +
                                         "\" clashes with previously defined user semantic \"" +
                                         Display(producer->second) + "\"");
            }
            // The fragment writes a variable of its own inside the block, and the line added to
            // `outputLines` copies it to the shared local once the fragment's code has run.
            inputLines += "\t\t" + DeclareParameter(p.type, p.name) + ";\n";
            outputLines += "\t\t" + p.semantic + "_local = " + p.name + ";\n";
        }
        if (!fragment.counterTag.empty()) {
            // Numbers the fragments that share a tag: the first sees the tag defined as 0, the
            // next as 1. The #undef after the code lets the next fragment define the tag again.
            const int n = counters[fragment.counterTag]++;
            inputLines += "#define " + fragment.counterTag + " " + std::to_string(n) + "\n";
            outputLines += "#undef " + fragment.counterTag + "\n";
        }
        // The braces give each fragment its own scope, so different fragments can use the same
        // names for their variables.
        body += "\n\t//" + name + "\n" + locals + "\t{\n" + inputLines + "\n" + fragment.body + "\n" + outputLines +
                "\t}\n";
    }

    std::string text = tables.prologue + "\n";
    // The lookup cannot miss: a name enters `needed` only after CollectDeclaration has found it in
    // this table.
    for (const std::string& block : needed) text += tables.declarations.at(block).body + "\n";
    text += "void " + entry + "(";
    // Carried across both loops, so the first output gets a comma exactly when there is an input
    // before it.
    bool first = true;
    for (const auto& [key, p] : inputs.Entries()) {
        text += (first ? "" : ",") + std::string("\n\t") + DeclareParameter(p.type, p.name) + " : " + p.semantic;
        first = false;
    }
    for (const auto& [key, p] : outputs.Entries()) {
        text += (first ? "" : ",") + std::string("\n\tout ") + DeclareParameter(p.type, p.name) + " : " + p.semantic;
        first = false;
    }
    text += ")\n{\n" + body + "}\n";
    return text;
}

}  // namespace Renderer
