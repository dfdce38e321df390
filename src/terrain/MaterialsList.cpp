// The ground materials list reader (version 5) and its lookups.
#include "terrain/MaterialsList.h"

#include "terrain/TextReader.h"

namespace Terrain {

namespace {

// Reads one list front to back: the version, the unnamed default section, then named sections up
// to the end of the file. TextReader and direct stream calls share the same stream, so the order
// of reads is the file format. The finished list is moved out of the reader, so a reader serves
// for one Read.
class MaterialsReader {
public:
    MaterialsReader(std::wistream& in, const std::wstring& path, const MaterialLoaders& loaders)
        : in_(in), reader_(in, path), loaders_(loaders)
    {
    }

    MaterialsList Read()
    {
        if (!reader_.Expect(L"version")) reader_.Fail(L"Error: Expected: \"version\"");
        uint32_t version = 0;
        reader_.Unsigned(version);
        if (version != 5) throw reader_.Error(L"Error: Wrong version number. Expected: 5, actual: ") << version;
        ReadSection(0, list_.defaultMaterials);
        // A file may end after the default section; list_ is a member, so without std::move it
        // would be copied on return.
        if (SkipWhitespace(in_) == WEOF) return std::move(list_);
        std::wstring name;
        for (uint32_t sections = 0;; ++sections) {
            if (!reader_.Quoted(name)) throw reader_.Error(L"Could not read GroundType name ") << sections;
            GroundTypeMaterials section;
            // Index 0 is the default section, so the first named one reports its errors as 1.
            ReadSection(sections + 1, section);
            // A ground type named twice keeps its last section; the earlier one is replaced as a
            // whole, not merged.
            list_.byGroundType[name] = std::move(section);
            // Another quote means another section name. Anything else leaves the loop, and only
            // the end of the file is accepted after it.
            if (SkipWhitespace(in_) != L'"') break;
        }
        if (SkipWhitespace(in_) != WEOF) reader_.Fail(L"Extra data found after GroundType \"" + name + L"\"");
        return std::move(list_);
    }

private:
    std::wstring Quoted(const std::wstring& message)
    {
        std::wstring text;
        if (!reader_.Quoted(text)) reader_.Fail(message);
        return text;
    }

    // Skips spaces (code 32 only) and a "!"; true when a quote follows.
    bool LayerFollows()
    {
        // Works on the buffer to look ahead without skipping line breaks. A skip over all
        // whitespace would reach the quoted material on the next line and take it for this
        // material's layer.
        std::wstreambuf* buffer = in_.rdbuf();
        if (!in_.good()) return false;
        while (buffer->sgetc() == L' ') buffer->sbumpc();
        if (buffer->sgetc() == L'!') buffer->sbumpc();
        return buffer->sgetc() == L'"';
    }

    // Both counts come first, then the mix lines, weights, sprinkle settings and sprinkle lines.
    // The index only serves the messages.
    void ReadSection(uint32_t index, GroundTypeMaterials& section)
    {
        const std::wstring i = std::to_wstring(index);
        const uint32_t mixCount = reader_.RequireUnsigned(L"Could not read number of mix materials " + i);
        const uint32_t sprinkleCount = reader_.RequireUnsigned(L"Could not read number of sprinkle materials " + i);
        for (uint32_t m = 0; m < mixCount; ++m) {
            section.mixMaterials.push_back(loaders_.material(Quoted(L"Could not read material " + i)));
            Resource::ResourceHandle layer;
            if (LayerFollows()) layer = loaders_.doodadLayer(Quoted(L"Could not read doodad layer properties " + i));
            // Pushed even when unset, so that layer m stays beside material m.
            section.mixDoodadLayers.push_back(std::move(layer));
        }
        // One material has nothing to blend with, so the file holds neither weights nor an
        // increment for it. With 3 materials, four numbers follow: three weights and the
        // increment.
        if (mixCount >= 2) {
            for (uint32_t w = 0; w < mixCount; ++w)
                section.mixWeights.push_back(
                    reader_.RequireUnsigned(L"Could not read material weight " + i + L" " + std::to_wstring(w)));
            section.weightIncrement = reader_.RequireUnsigned(L"Could not read material weight increment " + i);
        }
        if (sprinkleCount != 0) {
            section.sprinkleDensity = reader_.RequireUnsigned(L"Could not read sprinkle density " + i);
            section.sprinkleAdjacency = reader_.RequireBoolean(L"Could not read sprinkle adjacency " + i);
        }
        for (uint32_t s = 0; s < sprinkleCount; ++s) {
            section.sprinkleMaterials.push_back(loaders_.material(Quoted(L"Could not read sprinkle material " + i)));
            Resource::ResourceHandle layer;
            if (LayerFollows()) {
                // A sprinkle line opens its layer path with two quotes.
                in_.rdbuf()->sbumpc();
                layer = loaders_.doodadLayer(Quoted(L"Could not read sprinkle doodad layer properties " + i));
            }
            section.sprinkleDoodadLayers.push_back(std::move(layer));
        }
    }

    std::wistream& in_;
    TextReader reader_;
    const MaterialLoaders& loaders_;
    MaterialsList list_;
};

}  // namespace

// Empties the three parallel vectors together so their indexes can't drift apart; weightIncrement
// keeps its value.
void GroundTypeMaterials::DestroyMixLayers()
{
    mixMaterials.clear();
    mixDoodadLayers.clear();
    mixWeights.clear();
}

void GroundTypeMaterials::DestroySprinkleLayers()
{
    sprinkleMaterials.clear();
    sprinkleDoodadLayers.clear();
}

// Starts with room for at least 8 buckets; the map still grows beyond that.
MaterialsList::MaterialsList() : byGroundType(8)
{
}

// Looks up by the name inside the ground type's record, not by its resource path. The reference
// points into this list and must not outlive it.
const GroundTypeMaterials& MaterialsList::FindGroundType(const GroundTypeHandle& ground) const
{
    if (!ground) return defaultMaterials;
    const auto found = byGroundType.find(ground->data.name);
    return found == byGroundType.end() ? defaultMaterials : found->second;
}

const GroundTypeMaterials& MaterialsList::FindByName(const std::wstring& name) const
{
    // One shared empty section for every miss, static so that the returned reference stays valid
    // after the call.
    static const GroundTypeMaterials empty;
    const auto found = byGroundType.find(name);
    return found == byGroundType.end() ? empty : found->second;
}

MaterialsList MaterialsList::Read(std::wistream& in, const std::wstring& path, const MaterialLoaders& loaders)
{
    return MaterialsReader(in, path, loaders).Read();
}

MaterialsList MaterialsList::ReadFile(const std::wstring& path, const MaterialLoaders& loaders)
{
    const std::unique_ptr<File::FileStream> stream = OpenTextFile(path);
    return Read(*stream, path, loaders);
}

}  // namespace Terrain
