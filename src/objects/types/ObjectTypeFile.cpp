// Object type file reader.
#include "objects/types/ObjectTypeFile.h"

#include "Resource/Exception.h"
#include "app/Strings.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "objects/types/ComponentRegistry.h"
#include "objects/types/ObjectType.h"
#include "objects/types/Vork.h"

#include <memory>
#include <sstream>
#include <vector>

namespace Game {

namespace {

// The paths being loaded, outermost first, for one file kind: a path met again is a
// loop. Paths are compared as file access finds them (ASCII case folded, either
// separator).
using Chain = std::vector<std::wstring>;

// Serves comparison only; the chain keeps paths as they were written, for the error text.
// "Props\Lamp" and "props/lamp" give the same key.
std::wstring ChainKey(const std::wstring& path)
{
    std::wstring key = Utility::ToLower(path);
    for (auto& c : key)
        if (c == L'\\') c = L'/';
    return key;
}

// Throws the one exception type that LoadParent catches, so each error raised here gains a line
// for every derived type it passes through.
[[noreturn]] void Fail(const std::wstring& path, const std::wstring& text)
{
    Resource::Exception error(path);
    error << L"Error: " << text << L"\n";
    throw error;
}

std::wstring Wide(const std::string& narrow) { return Utility::WidenString(narrow); }

// Declared ahead because the functions call each other in a circle: ParseFile loads a parent
// through LoadParent and LoadFile, which parses that parent's file.
void ParseFile(ObjectType& type, std::wistream& stream, const std::wstring& path, const std::wstring& extension,
               const ComponentRegistry& registry, const TypeRegister& reg, Chain& chain);

void LoadFile(ObjectType& type, const std::wstring& path, const std::wstring& extension,
              const ComponentRegistry& registry, const TypeRegister& reg, Chain& chain);

// Loads a parent and, on its failure, passes its error on under this file's name
// with one line saying where it came from.
void LoadParent(ObjectType& type, const std::wstring& path, const std::wstring& parent,
                const std::wstring& extension, const ComponentRegistry& registry, const TypeRegister& reg,
                Chain& chain)
{
    // If A extends B and B extends C, an error in C gets a line naming C while B loads and another
    // naming B while A loads. Exceptions of other types, such as the one for too many components,
    // pass through unchanged.
    try {
        LoadFile(type, parent, extension, registry, reg, chain);
    } catch (const Resource::Exception& error) {
        Resource::Exception wrapped(path);
        wrapped << error.Details() << L"\nAbove errors are from base class: " << error.Name() << L"\n";
        throw wrapped;
    }
}

// Each inheritance level calls this with its own path after its parent is loaded, so inherited
// components are configured again and the most derived path comes last. Callers start at
// NetworkedComponentCount: 0 while the primary file loads, and past the primary components while
// the secondary one does.
void ConfigureFrom(ObjectType& type, uint32_t first, const ComponentRegistry& registry, const std::wstring& path)
{
    for (uint32_t index = first; index < type.ComponentCount(); ++index)
        type.ConfigureComponent(registry, index, path);
}

// Enters a path into the chain for the life of its load.
class ChainLink {
public:
    ChainLink(Chain& chain, const std::wstring& path) : chain_(chain)
    {
        const std::wstring key = ChainKey(path);
        bool loop = false;
        for (const auto& entry : chain) loop = loop || ChainKey(entry) == key;
        // Tested before the path is entered: when the constructor throws, the destructor does not
        // run, so nothing may have been pushed yet.
        if (loop || chain.size() >= MaxInheritanceDepth) {
            std::wstring text = loop ? std::wstring(L"Inheritance loop: ")
                                     : L"Inheritance deeper than " + std::to_wstring(MaxInheritanceDepth) + L" levels: ";
            // For a type a that extends b, which extends a again, this gives "Inheritance loop: a
            // -> b -> a".
            for (const auto& entry : chain) text += entry + L" -> ";
            Fail(path, text + path);
        }
        chain.push_back(path);
    }
    ~ChainLink() { chain_.pop_back(); }
    ChainLink(const ChainLink&) = delete;
    ChainLink& operator=(const ChainLink&) = delete;

private:
    Chain& chain_;
};

void LoadFile(ObjectType& type, const std::wstring& path, const std::wstring& extension,
              const ComponentRegistry& registry, const TypeRegister& reg, Chain& chain)
{
    // Lives until the function returns, so the path stays in the chain while its parents load.
    ChainLink link(chain, path);
    const std::wstring fileName = path + L"." + extension;
    std::unique_ptr<File::FileStream> stream;
    // Only a missing file leads on to the virtual types; other errors in opening it end the load.
    try {
        stream = File::OpenFileStream(fileName);
    } catch (const File::FileNotFound&) {
    }
    if (stream) {
        ParseFile(type, *stream, path, extension, registry, reg, chain);
        return;
    }
    // An existing file wins over a virtual entry. The key is made without case folding, so the
    // path must be spelled here as it was registered.
    const std::optional<std::wstring> parent = reg.VirtualParent(ObjectTypeKey(path));
    if (!parent) Fail(path, fileName + L" is non-virtual and does not have a physical file");
    if (!parent->empty()) LoadParent(type, path, *parent, extension, registry, reg, chain);
    // A virtual type has no blocks of its own, but its components still get the configure step
    // with its path, as ParseFile does for a real file.
    ConfigureFrom(type, type.NetworkedComponentCount(), registry, path);
}

// One value of a setting, already dispatched by kind.
enum class ValueKind { String, Bool, Int, Float };

// Only the member that matches kind is set; the others keep their defaults.
struct Value {
    ValueKind kind = ValueKind::String;
    std::wstring text;
    bool boolean = false;
    int32_t integer = 0;
    float real = 0.0f;
};

Value ReadValue(std::wistream& stream, const std::wstring& path)
{
    Value value;
    std::wstring token;
    if (!(stream >> token)) Fail(path, L"Unexpected end of file");
    if (token[0] == L'"') {
        // Tokens are joined with one space until one ends the string with a quote; a
        // quote inside a token does not end it.
        std::wstring text = token.substr(1);
        // An opening quote followed by a space leaves text empty, and the loop goes on to the next
        // token. Any run of white space, line ends included, becomes one space. An empty string ""
        // arrives as a lone closing quote and ends at once.
        while (text.empty() || text.back() != L'"') {
            std::wstring next;
            if (!(stream >> next)) Fail(path, L"Unexpected end of file in string literal");
            text += L" " + next;
        }
        text.pop_back();
        value.text = std::move(text);
        return value;
    }
    // Other spellings, such as TRUE, fall through to the number branch and fail there.
    if (token == L"true" || token == L"True" || token == L"false" || token == L"False") {
        value.kind = ValueKind::Bool;
        value.boolean = token[0] == L't' || token[0] == L'T';
        return value;
    }
    std::wistringstream number(token);
    // The dot alone decides the kind: 5 is an int and 5.0 a float. No conversion follows, so a
    // setting that takes only floats has to be written with a dot.
    if (token.find(L'.') == std::wstring::npos) {
        value.kind = ValueKind::Int;
        number >> value.integer;
    } else {
        value.kind = ValueKind::Float;
        number >> value.real;
    }
    // Also catches integers out of range, such as 3000000000, which does not fit 32 bits.
    if (number.fail()) Fail(path, L"Unknown literal type");
    return value;
}

// A refused string whose key begins with "_string" is a temporary of this block; the
// character after the prefix is its index. Returns false when the key is not one.
bool SetTemporary(const std::string& key, const std::wstring& text)
{
    static const std::string prefix = "_string";
    if (key.compare(0, prefix.size(), prefix) != 0 || key.size() <= prefix.size()) return false;
    // "_string3" gives index 3 and grows the list to four entries, with any gaps left empty. Only
    // one character is used, so "_string12" means index 1.
    const int index = static_cast<unsigned char>(key[prefix.size()]) - '0';
    if (index < 0) return false;
    auto& temporaries = VorkTemporaryStrings();
    if (temporaries.size() < static_cast<size_t>(index) + 1) temporaries.resize(static_cast<size_t>(index) + 1);
    temporaries[static_cast<size_t>(index)] = text;
    return true;
}

// The value as a setting's text: strings as written, the other kinds as read.
std::wstring ValueText(const Value& value)
{
    switch (value.kind) {
    case ValueKind::String: return value.text;
    case ValueKind::Bool: return value.boolean ? L"true" : L"false";
    case ValueKind::Int: return std::to_wstring(value.integer);
    case ValueKind::Float: break;
    }
    // The stream's default format gives six significant digits and drops trailing zeros: 0.50
    // becomes "0.5" and 1.0 becomes "1".
    std::wostringstream text;
    text << value.real;
    return text.str();
}

// Hands the setting to component `index`; what it accepts is recorded on the type
// (temporaries are not settings of the component).
void ApplySetting(ObjectType& type, uint32_t index, const std::string& key, const Value& value,
                  const std::wstring& path)
{
    ComponentType& component = type.GetComponentType(index);
    const wchar_t* typeName = L"string";
    bool accepted = false;
    switch (value.kind) {
    case ValueKind::String:
        accepted = component.SetString(key, value.text);
        // The component is asked first, so a key it knows is never taken as a temporary. Returning
        // here keeps temporaries out of the recorded settings.
        if (!accepted && SetTemporary(key, value.text)) return;
        break;
    case ValueKind::Bool:
        typeName = L"bool";
        accepted = component.SetBool(key, value.boolean);
        break;
    case ValueKind::Int:
        typeName = L"int";
        accepted = component.SetInt(key, value.integer);
        break;
    case ValueKind::Float:
        typeName = L"float";
        accepted = component.SetFloat(key, value.real);
        break;
    }
    // The type named is the one the value was read as: 5 given to a setting that takes only floats
    // is reported as not of type int.
    if (!accepted) Fail(path, L"Variable " + Wide(key) + L" does not exist or is not of type " + typeName);
    type.RecordSetting(index, key, ValueText(value), path, component.ListsSetting(key));
}

// Finds or creates the component a block names and returns its index.
uint32_t OpenComponent(ObjectType& type, const std::string& name, const ComponentRegistry& registry,
                       const std::wstring& path)
{
    // A block for an inherited component changes that component instead of adding another. Since
    // the type is searched before the registry, a secondary file can also open a component that
    // the primary file made.
    const int32_t existing = type.FindComponentByText(name);
    if (existing >= 0) return static_cast<uint32_t>(existing);
    const ComponentFactory* factory = registry.Find(name);
    if (factory == nullptr) Fail(path, L"Component " + Wide(name) + L" does not exist");
    // Added before its requirements are known, because only the component type can list them. They
    // must already be present, from a parent or an earlier block; they are not created here.
    const uint32_t index = CreateComponentType(type, *factory);
    std::vector<std::string> required;
    type.GetComponentType(index).GetRequiredComponents(required);
    for (const auto& requirement : required)
        if (type.FindComponentByText(requirement) < 0)
            Fail(path, L"Dependency " + Wide(requirement) + L" of " + Wide(name) + L" not satisfied");
    // Runs before the settings of the block are read, and only for new components; existing ones
    // had this step when the file's parent was done.
    type.ConfigureComponent(registry, index, path);
    return index;
}

void ParseFile(ObjectType& type, std::wistream& stream, const std::wstring& path, const std::wstring& extension,
               const ComponentRegistry& registry, const TypeRegister& reg, Chain& chain)
{
    std::wstring word;
    if (!(stream >> word) || word != L"version") Fail(path, L"Expected version ");
    int version = 0;
    if (!(stream >> version) || version != 2) Fail(path, L"Wrong version number");
    word.clear();
    if (!(stream >> word) || word != L"extends") Fail(path, L"Expected extends");

    // The parent: optional white space, then a quoted path that may hold spaces.
    std::wstring parent;
    // get() does not skip white space, so it is removed first.
    stream >> std::ws;
    // getline also succeeds when the text ends before a closing quote, but then sets the
    // end-of-file state, which good() refuses.
    if (stream.get() != L'"' || !std::getline(stream, parent, L'"') || !stream.good())
        Fail(path, L"Could not extract superclass");

    // The parent is read in full before any block of this file, so this file's settings are
    // applied over inherited ones. The word "nothing" marks a type without a parent.
    if (parent != L"nothing") LoadParent(type, path, parent, extension, registry, reg, chain);
    ConfigureFrom(type, type.NetworkedComponentCount(), registry, path);

    for (;;) {
        std::wstring nameText;
        // The text may end here, between blocks, and nowhere else.
        if (!(stream >> nameText)) break;
        const std::string name = Utility::NarrowString(nameText);
        const uint32_t index = OpenComponent(type, name, registry, path);

        std::wstring brace;
        if (!(stream >> brace) || brace != L"{") Fail(path, L"Expected {");
        // The temporaries are shared by all loads, so each block starts with none left from the
        // block or parent before it.
        VorkTemporaryStrings().clear();
        for (;;) {
            std::wstring keyText;
            // At the end of the text the key stays empty and the check for '=' below fails, so a
            // block without its closing brace ends in an error, not an endless loop.
            stream >> keyText;
            if (keyText == L"}") break;
            const std::string key = Utility::NarrowString(keyText);
            std::wstring equals;
            // Tokens are split at white space only: "x = 1" is read as three, while "x=1" is taken
            // whole as a key and fails here.
            if (!(stream >> equals) || equals != L"=") Fail(path, L"Expected an '=' after variable " + Wide(key));
            ApplySetting(type, index, key, ReadValue(stream, path), path);
        }
    }
}

}  // namespace

// Each call starts a new chain, so a path met in the primary load is no loop in the secondary one.
// Components and settings are added to the type as they are read, parents first, and are not taken
// back on an error, so a type whose load threw is only partly filled.
void LoadObjectTypeFile(ObjectType& type, const std::wstring& path, const std::wstring& extension,
                        const ComponentRegistry& registry, const TypeRegister& reg)
{
    Chain chain;
    LoadFile(type, path, extension, registry, reg, chain);
}

void ParseObjectTypeFile(ObjectType& type, std::wistream& stream, const std::wstring& path,
                         const std::wstring& extension, const ComponentRegistry& registry,
                         const TypeRegister& reg)
{
    Chain chain;
    // LoadFile normally enters the path, but this text is parsed directly; without the link, a
    // parent that leads back to this path would not be recognised at once.
    ChainLink link(chain, path);
    ParseFile(type, stream, path, extension, registry, reg, chain);
}

}  // namespace Game
