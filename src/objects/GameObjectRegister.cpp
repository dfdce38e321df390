// The game object register.
#include "objects/GameObjectRegister.h"

#include "app/Strings.h"
#include "file/FileAccess.h"

#include <cwctype>

namespace Game {


// Fills the register that leads from a path or key to a loaded object type. Both constructors hand
// their sources to Fill, which enters the table rows first and then each word of the register file
// as a type without a parent. AddDerivedType adds numbered entries later, and like FindByHash it
// loads the type through this same register. GetGameObjectRegister shares one instance per default
// resource manager.
bool ReadRegisterWord(std::wistream& stream, std::wstring& word, size_t limit)
{
    word.clear();
    stream >> std::ws;
    for (;;) {
        const auto c = stream.peek();
        if (c == std::wistream::traits_type::eof() || Utility::IsWhitespace(static_cast<wchar_t>(c))) break;
        // The rest stays in the stream for the next call: with a limit of 254, a word of 300 units
        // comes back as 254 and then 46.
        if (word.size() == limit) break;
        word.push_back(static_cast<wchar_t>(stream.get()));
    }
    return !word.empty();
}

GameObjectRegister::GameObjectRegister(const std::wstring& path, Resource::ResourceManager* manager)
    : LoadedResource(path, manager)
{
    std::vector<RegisterRows> rows = ObjectTableRows(Resource::GetDefaultResourceManager());
    const auto file = File::OpenFileStream(path);
    Fill(std::move(rows), *file);
}

GameObjectRegister::GameObjectRegister(const std::wstring& path, Resource::ResourceManager* manager,
                                       std::vector<RegisterRows> rows, std::wistream& registerFile)
    : LoadedResource(path, manager)
{
    Fill(std::move(rows), registerFile);
}

GameObjectRegister::~GameObjectRegister()
{
    // The set holds bare row addresses, so it is emptied before the handles that keep those tables
    // loaded.
    derivedTypes_.clear();
    derivedBases_.clear();
    // Tables go in reverse order of registration.
    while (!tables_.empty()) tables_.pop_back();
}

void GameObjectRegister::Fill(std::vector<RegisterRows> rows, std::wistream& registerFile)
{
    for (auto& table : rows) {
        for (const auto& [path, parent] : table.entries) Add(path, parent);
        tables_.push_back(std::move(table.table));
    }
    std::wstring word;
    while (ReadRegisterWord(registerFile, word, MaxWordLength)) Add(word, L"");
}

GameObjectTypeHandle GameObjectRegister::AddDerivedType(const DerivedTypeBase& base, uint32_t number)
{
    const std::wstring path = base.path + L"@" + std::to_wstring(number);
    // The insert succeeds only for a new pair of row and number, so a repeated call goes straight
    // to the lookup. The entry is added before the event, so listeners can already find it.
    if (derivedTypes_.insert({base.row, number}).second) {
        Add(path, base.path);
        derivedBases_.push_back(base.table);
        derivedTypeAdded.Invoke(&base);
    }
    return GetGameObjectType(path, *Manager(), *this);
}

GameObjectTypeHandle GameObjectRegister::FindByHash(uint32_t key)
{
    const Entry* entry = Find(key);
    if (entry == nullptr) return {};
    return GetGameObjectType(entry->path, *Manager(), *this);
}

GameObjectRegisterHandle GetGameObjectRegister()
{
    Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
    return Resource::GetOrLoad<GameObjectRegister>(manager, GameObjectRegister::DefaultPath, [&] {
        return std::make_unique<GameObjectRegister>(GameObjectRegister::DefaultPath, &manager);
    });
}

}  // namespace Game
