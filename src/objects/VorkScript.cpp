// The event script compiler and runners.
#include "objects/VorkScript.h"

#include "actions/NameIds.h"
#include "app/Strings.h"
#include "objects/GameObject.h"
#include "objects/types/Vork.h"

#include <algorithm>
#include <cwctype>

namespace Game {

uint32_t VorkNameKey(std::wstring_view name)
{
    return Actions::AssociationKeyOf(name);
}

uint32_t ParentKey()
{
    return Actions::AssociationKey::Parent;
}

uint32_t TriggererKey()
{
    return Actions::AssociationKey::Triggerer;
}

std::vector<ScriptFunction>& ScriptFunctionRegistry()
{
    // Built on the first call, so code running during static initialisation can already register
    // functions.
    static std::vector<ScriptFunction> registry;
    return registry;
}

namespace {

// Ordinal order of UTF-16 units, whatever wchar_t's signedness.
bool UnitLess(const std::wstring& a, std::wstring_view b)
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](wchar_t x, wchar_t y) {
        return static_cast<uint16_t>(x) < static_cast<uint16_t>(y);
    });
}

// Binary search, which relies on the registry staying sorted by UnitLess. The result is the place
// where the name is or would be inserted, possibly end(), so callers still have to compare the
// name found.
std::vector<ScriptFunction>::iterator FindFirstNotLess(std::wstring_view name)
{
    auto& registry = ScriptFunctionRegistry();
    return std::partition_point(registry.begin(), registry.end(),
                                [&](const ScriptFunction& entry) { return UnitLess(entry.name, name); });
}

[[noreturn]] void Fail(const std::string& message) { throw VORKParseError("VORKParseError: " + message); }

std::string Narrow(std::wstring_view text) { return Utility::NarrowString(text); }

// A single forward pass over text of the form target.name(arguments); where the target and its dot
// are optional. at_ is the one cursor and never moves back; each Statement call consumes one
// script call and appends one entry to script_. The text is held as a view and must outlive the
// compiler.
class Compiler {
public:
    Compiler(std::wstring_view text, ObjectType* context, VorkScript& script)
        : text_(text), context_(context), script_(script)
    {
    }

    void Run()
    {
        for (;;) {
            SkipSpace();
            if (AtEnd()) return;
            Statement();
        }
    }

private:
    bool AtEnd() const { return at_ >= text_.size(); }
    wchar_t Peek() const { return text_[at_]; }
    std::string From(size_t start) const { return Narrow(text_.substr(start)); }
    void SkipSpace()
    {
        while (!AtEnd() && Utility::IsWhitespace(static_cast<wchar_t>(Peek()))) ++at_;
    }
    // May return an empty name without moving the cursor; that is no error at this point.
    std::wstring Identifier()
    {
        const size_t start = at_;
        while (!AtEnd() && std::iswalnum(static_cast<wint_t>(Peek()))) ++at_;
        return std::wstring(text_.substr(start, at_ - start));
    }
    static bool IsWordUnit(wchar_t c)
    {
        return std::iswalnum(static_cast<wint_t>(c)) || c == L'/' || c == L'_' || c == L'-' || c == L'.' ||
               c == L'%' || c == L'!';
    }

    void Statement()
    {
        size_t start = at_;
        std::wstring name = Identifier();
        SkipSpace();
        if (AtEnd()) Fail("Unexpected end of line after: " + From(start));
        uint32_t target = 0;
        bool targeted = false;
        // The first identifier is a target only if a dot follows; otherwise it is already the
        // function name. For a.b(1); the key is made from "a", then name and start are read again,
        // so later messages quote from "b".
        if (Peek() == L'.') {
            // An empty target name hashes to 0: the call runs on the object itself.
            target = name.empty() ? 0 : VorkNameKey(name);
            targeted = target != 0;
            ++at_;
            SkipSpace();
            start = at_;
            name = Identifier();
            SkipSpace();
            if (AtEnd()) Fail("Unexpected end of line after: " + From(start));
        }
        if (Peek() != L'(') Fail("Expected ( or . after: " + From(start));
        ++at_;
        std::vector<std::wstring> arguments;
        for (;;) {
            SkipSpace();
            // Testing for the bracket before each argument lets f() pass with no arguments, and
            // also lets f(1,) pass with one. In f(,1) the first argument is an empty string.
            if (!AtEnd() && Peek() == L')') {
                ++at_;
                break;
            }
            const size_t argumentStart = at_;
            if (!AtEnd() && Peek() == L'"') {
                // A quoted argument runs to the next quote, without escapes. Commas, brackets and
                // spaces inside it are kept and the quotes are dropped.
                const size_t close = text_.find(L'"', at_ + 1);
                if (close == std::wstring_view::npos) Fail("unclosed string in argument: " + From(at_ + 1));
                arguments.emplace_back(text_.substr(at_ + 1, close - at_ - 1));
                at_ = close + 1;
            } else {
                const size_t wordStart = at_;
                while (!AtEnd() && IsWordUnit(Peek())) ++at_;
                arguments.emplace_back(text_.substr(wordStart, at_ - wordStart));
            }
            SkipSpace();
            if (AtEnd() || (Peek() != L',' && Peek() != L')'))
                Fail("Expected , or ) after argument: " + From(argumentStart));
            const wchar_t closing = Peek();
            ++at_;
            // Reading stops after the tenth argument even when a comma follows it, so an eleventh
            // argument fails at the semicolon check below.
            if (closing == L')' || arguments.size() == 10) break;
        }
        SkipSpace();
        if (AtEnd() || Peek() != L';') Fail("Expected ; after function call");
        ++at_;
        // Names are looked up while compiling, so a function must be registered before a script
        // that calls it is parsed.
        const auto entry = FindFirstNotLess(name);
        if (entry == ScriptFunctionRegistry().end() || entry->name != name)
            Fail("Function " + Narrow(name) + " does not exist.");
        // Has to run before the maker, which binds the arguments as this call leaves them.
        ResolveVorkTemporaryStrings(arguments);
        const VorkMaker& maker = targeted ? entry->indirect : entry->direct;
        if (!maker) Fail("Function " + Narrow(name) + " can not be called indirectly.");
        // The statement keeps the call the maker returned, not the registry entry, so replacing or
        // removing the entry later does not change which call it holds.
        script_.push_back({target, maker(context_, arguments)});
    }

    std::wstring_view text_;
    size_t at_ = 0;
    ObjectType* context_;
    VorkScript& script_;
};

template <class Resolve> void Run(const VorkScript& script, GameObject& object, Resolve&& resolve)
{
    for (const auto& statement : script) {
        // A target that cannot be resolved skips its own statement and the rest still run. The
        // script is walked in place, so a call must not add to or clear it.
        GameObject* target = statement.targetKey == 0 ? &object : resolve(statement.targetKey);
        if (target != nullptr) statement.call(*target);
    }
}

}  // namespace

void MergeScriptFunctions(const std::vector<ScriptFunction>& table)
{
    auto& registry = ScriptFunctionRegistry();
    for (const auto& entry : table) {
        // Searched afresh for each entry, because an insertion shifts the registry and invalidates
        // iterators. If a table holds a name twice, the later entry wins.
        const auto at = FindFirstNotLess(entry.name);
        if (at != registry.end() && at->name == entry.name)
            *at = entry;
        else
            registry.insert(at, entry);
    }
}

void RemoveScriptFunctions(const std::vector<std::wstring>& names)
{
    auto& registry = ScriptFunctionRegistry();
    for (const auto& name : names) {
        const auto at = FindFirstNotLess(name);
        // Names that are not registered are passed over; erasing keeps the others in order.
        if (at != registry.end() && at->name == name) registry.erase(at);
    }
}

void ParseVorkScript(std::wstring_view text, ObjectType* context, VorkScript& script)
{
    Compiler(text, context, script).Run();
}

void RunVorkScript(const VorkScript& script, GameObject& object)
{
    Run(script, object, [&](uint32_t key) { return object.FindAssociated(key); });
}

void RunVorkScriptWithTriggerer(const VorkScript& script, GameObject& object, GameObject& triggerer)
{
    // The given triggerer is checked first, so it takes precedence over an object associated under
    // the same key.
    Run(script, object, [&](uint32_t key) { return key == TriggererKey() ? &triggerer : object.FindAssociated(key); });
}

}  // namespace Game
