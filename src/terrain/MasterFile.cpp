// The master file reader.
#include "terrain/MasterFile.h"

#include "terrain/TextReader.h"

namespace Terrain {

namespace {

// Reads a master file, a version followed by keys with values, into one MasterFile.
// MasterReader::Read checks the version and passes key after key to ReadKey, which handles a few
// keys itself and finds the others in kKeys, a table that ties a key to its value kind and its
// member. Keys may come in any order, and a repeated key overwrites the earlier value. Unreadable
// values and unknown keys end the reading with an error.
enum class Value { Unsigned, Path, Text };

// Keys in the order they are tried; `Path` values are made relative to the file's folder.
struct Key {
    std::wstring_view name;
    Value kind;
    // One of the two member pointers is set in each row, and it must fit the kind: number for
    // Unsigned, text for Path and Text. ReadKey follows the pointer the kind calls for without a
    // null test.
    std::wstring MasterFile::*text = nullptr;
    uint32_t MasterFile::*number = nullptr;
};

// A plain key needs only a row here; keys with rules of their own are handled in ReadKey.
constexpr Key kKeys[] = {
    {L"StoreyHeight", Value::Unsigned, nullptr, &MasterFile::storeyHeight},
    {L"RoomOverlap", Value::Unsigned, nullptr, &MasterFile::roomOverlap},
    {L"OuterBufferSize", Value::Unsigned, nullptr, &MasterFile::outerBufferSize},
    {L"MaterialsList", Value::Path, &MasterFile::materialsList},
    {L"RoomSet", Value::Path, &MasterFile::roomSet},
    {L"EdgeCombination", Value::Path, &MasterFile::edgeCombination},
    {L"FillTiles", Value::Path, &MasterFile::fillTiles},
    {L"Doodads", Value::Path, &MasterFile::doodads},
    {L"TileSet", Value::Path, &MasterFile::tileSet},
    {L"OuterGroundType", Value::Path, &MasterFile::outerGroundType},
    {L"Decals", Value::Path, &MasterFile::decals},
    {L"Critters", Value::Path, &MasterFile::critters},
    {L"OuterEdgeType", Value::Path, &MasterFile::outerEdgeType},
    {L"ChestData", Value::Path, &MasterFile::chestData},
    {L"MonsterData", Value::Path, &MasterFile::monsterData},
    {L"Reskin", Value::Text, &MasterFile::reskin},
    {L"RestrictedGTs", Value::Text, &MasterFile::restrictedGroundTypes},
};

constexpr std::wstring_view kEnvironment = L"Environment";

std::wstring DirectoryOfMaster(const std::wstring& path)
{
    // A backslash counts only when there is no slash at all. The separator stays in the result so
    // that a file name can be appended: "a/b.txt" gives "a/", and a bare name gives an empty
    // string.
    size_t cut = path.rfind(L'/');
    if (cut == std::wstring::npos) cut = path.rfind(L'\\');
    return cut == std::wstring::npos ? std::wstring() : path.substr(0, cut + 1);
}

class MasterReader {
public:
    MasterReader(std::wistream& in, const std::wstring& path) : reader_(in, path) {}

    [[noreturn]] void CouldNotRead(std::wstring_view label) const
    {
        reader_.Fail(L"Error: could not read data for \"" + std::wstring(label) + L"\"");
    }
    uint32_t Number(std::wstring_view label)
    {
        uint32_t value = 0;
        if (!reader_.Unsigned(value)) CouldNotRead(label);
        return value;
    }
    std::wstring Quoted(std::wstring_view label)
    {
        std::wstring value;
        if (!reader_.Quoted(value)) CouldNotRead(label);
        return value;
    }

    MasterFile Read()
    {
        MasterFile master;
        if (reader_.Failed()) reader_.Fail(L"Error: could not open file");
        // Set before the keys are read, because ReadKey puts this folder in front of path values.
        master.directory = DirectoryOfMaster(reader_.Path());
        if (!reader_.Expect(L"version")) reader_.Fail(L"Error: expected \"version\"");
        uint32_t version = 0;
        if (!reader_.Unsigned(version) || (version != 2 && version != 3))
            reader_.Fail(L"Error: Wrong version found. Expected: [2-3]");

        std::wstring key;
        while (reader_.Word(key)) ReadKey(master, key, version);

        // The list is as long as the highest zone given, with empty texts for skipped zones. Zone
        // 1 is required once any zone is given: a file with zone 2 alone has an empty first slot
        // and fails here.
        if (!master.environments.empty() && master.environments[0].empty())
            reader_.Fail(L"Error: environment zone 1 wasn't specified");
        return master;
    }

private:
    void ReadKey(MasterFile& master, const std::wstring& key, uint32_t version)
    {
        if (key == L"RoomUnitSize") {
            if (version == 2) {
                // An X and a Y size, both read into the one value: Y stays.
                master.roomUnitSize = Number(L"RoomUnitSizeX");
                master.roomUnitSize = Number(L"RoomUnitSizeY");
            } else {
                master.roomUnitSize = Number(key);
            }
            return;
        }
        if (key == L"OverrideSpawns") {
            const std::wstring value = Quoted(key);
            if (value != L"Dungeon" && value != L"Outdoor")
                reader_.Fail(L"Error: expected \"Dungeon\" or \"Outdoor\" after OverrideSpawns.");
            // Both flags are written, so a later OverrideSpawns fully replaces an earlier one.
            master.spawnOverride.dungeon = value == L"Dungeon";
            master.spawnOverride.outdoor = value == L"Outdoor";
            return;
        }
        for (const Key& k : kKeys) {
            if (key != k.name) continue;
            if (k.kind == Value::Unsigned) {
                master.*k.number = Number(key);
            } else {
                std::wstring value = Quoted(key);
                // Only a bare file name gets the master's folder: with the folder "maps/", "a.txt"
                // becomes "maps/a.txt", while "x/a.txt" stays as written. Text values are stored
                // unchanged.
                if (k.kind == Value::Path && value.find_first_of(L"/\\") == std::wstring::npos)
                    value = master.directory + value;
                master.*k.text = std::move(value);
            }
            return;
        }
        if (key.starts_with(kEnvironment)) {
            const uint32_t zone = ParseUnsigned(std::wstring_view(key).substr(kEnvironment.size()));
            // Zones count from 1 and slots from 0, so zone 0 has no slot.
            if (zone == 0) reader_.Fail(L"Error: cannot use environment zone 0");
            // Tested before the resize below, so a large number in a key cannot ask for a huge
            // list.
            if (zone > MaxEnvironmentZone) {
                throw reader_.Error(L"Error: environment zone ") << zone << L" is above " << MaxEnvironmentZone;
            }
            std::wstring value = Quoted(key);
            // The list grows but never shrinks, so zones may come in any order: zone 3 first makes
            // three slots and fills slot 2, and zone 1 then fills slot 0.
            if (master.environments.size() < zone) master.environments.resize(zone);
            master.environments[zone - 1] = std::move(value);
            return;
        }
        // Reached only when no branch above took the key, so a misspelt key stops the load instead
        // of being ignored.
        reader_.Fail(L"Error: unknown data type: \"" + key + L"\"");
    }

    TextReader reader_;
};

}  // namespace

MasterFile MasterFile::Read(std::wistream& in, const std::wstring& path)
{
    return MasterReader(in, path).Read();
}

MasterFile MasterFile::ReadFile(const std::wstring& path)
{
    return ReadTextFile<MasterFile>(path);
}

MasterFileHandle GetMasterResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    return GetTerrainResource<MasterFile>(path, manager);
}

}  // namespace Terrain
