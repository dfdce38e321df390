// The decal set reader (version 2) and the choice.
#include "terrain/DecalSet.h"

namespace Terrain {

// Parses a decal set through the shared frame and turns each line's atlas and group names into an
// image while reading, so the finished set holds images and no names. The choice works on the two
// lists as read.
DecalSet DecalSet::Read(std::wistream& in, const std::wstring& path, const DecalAtlasLoader& loadAtlas)
{
    TextReader reader(in, path);
    DecalSet set;
    const auto checkVersion = [&](uint32_t version) {
        if (version != 2) throw reader.Error(L"Wrong version: expected: 2, actual: ") << version;
    };
    const auto readLine = [&](uint32_t line, const std::wstring& section) {
        const std::wstring where = L" #" + std::to_wstring(line) + L" for " + section;
        DecalChoice choice;
        choice.weight = reader.RequireUnsigned(L"Could not read weight" + where);
        // A missing quote gives an empty name, which still goes to the loader; only an unclosed
        // quote fails here.
        const std::wstring atlas = ReadOptionalQuoted(reader);
        if (reader.Failed()) reader.Fail(L"Could not read atlas filename" + where);
        const std::wstring group = ReadOptionalQuoted(reader);
        if (reader.Failed()) reader.Fail(L"Could not read group" + where);
        if (!ReadFloatWord(in, choice.size)) reader.Fail(L"Could not read size" + where);
        // Called after the line's last field is read, so a malformed line throws before its atlas
        // is loaded.
        choice.image = loadAtlas(atlas, group);
        // Lets go of the atlas handle too when the group was not found. The choice stays in the
        // list with its weight and can still be drawn.
        if (choice.image.group < 0) choice.image = DecalImage();
        return choice;
    };
    ReadDecorationFile(reader, set.density, L"Could not read decal density", set.defaultList, set.byGroundType,
                       checkVersion, readLine, [](const std::wstring&) {});
    return set;
}

DecalSet DecalSet::ReadFile(const std::wstring& path, const DecalAtlasLoader& loadAtlas)
{
    const std::unique_ptr<File::FileStream> stream = OpenTextFile(path);
    return Read(*stream, path, loadAtlas);
}

const DecalChoice& ChooseDecal(const DecalSet& set, const GroundTypeHandle& ground)
{
    return ChooseDecoration(set.defaultList, set.byGroundType, ground);
}

}  // namespace Terrain
