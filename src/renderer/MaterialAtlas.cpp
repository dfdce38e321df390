// Material atlas files: a material path (optionally after a version 2 header with the
// atlas's pixel size), then group entries until the text runs out.
#include "renderer/MaterialAtlas.h"

#include "app/Strings.h"
#include "file/FileAccess.h"

#include <stdexcept>

namespace Materials {

// Turns atlas text into named groups of texture rectangles plus the material they are cut from.
// Load opens the file and Read parses it, in either the plain form or version 2, and both end up
// with rectangles in fractions of the texture. FindGroup then looks a group up for a caller.
std::unique_ptr<MaterialAtlas> MaterialAtlas::Load(const std::wstring& path, Resource::ResourceManager* manager,
                                                   const MaterialGetter& getMaterial)
{
    const std::unique_ptr<File::FileStream> stream = File::OpenFileStream(path);
    return Read(*stream, path, manager, getMaterial);
}

std::unique_ptr<MaterialAtlas> MaterialAtlas::Read(std::wistream& in, const std::wstring& path,
                                                   Resource::ResourceManager* manager, const MaterialGetter& getMaterial)
{
    auto atlas = std::make_unique<MaterialAtlas>(path, manager);
    std::wstring first;
    if (!(in >> first)) throw std::runtime_error("Couldn't read from MaterialAtlas");
    int version = 1;
    int width = 0;
    int height = 0;
    // Without the keyword, the first word is already the material path, which therefore can't
    // contain spaces; version 2 quotes it.
    if (first == L"version") {
        in >> version;
        const bool quoted = in && Utility::ReadQuotedString(in, atlas->materialPath);
        if (!quoted || !(in >> width >> height)) throw std::runtime_error("Couldn't read from MaterialAtlas");
        if (version != 2) throw std::runtime_error("Invalid version number detected");
    } else {
        atlas->materialPath = first;
    }
    // Without a getter the atlas still loads, with its path known and its material handle empty.
    if (getMaterial) atlas->material = getMaterial(atlas->materialPath);

    std::wstring name;
    while (in >> name) {
        AtlasRectangle rectangle;
        int32_t cellSize = 0;
        if (version == 2) {
            int x = 0;
            int y = 0;
            if (!(in >> x >> y >> cellSize)) break;
            const auto w = static_cast<float>(width);
            const auto h = static_cast<float>(height);
            // Pixels become fractions: in a 256 by 128 atlas, a cell of 32 at 64, 32 gives left
            // 0.25, top 0.25, right 0.375 and bottom 0.5.
            rectangle = {static_cast<float>(x) / w, static_cast<float>(y) / h,
                         (static_cast<float>(x) + static_cast<float>(cellSize)) / w,
                         (static_cast<float>(y) + static_cast<float>(cellSize)) / h};
        } else if (!(in >> rectangle.left >> rectangle.top >> rectangle.right >> rectangle.bottom)) {
            // An incomplete last entry ends the reading without an error. The group is only looked
            // up below, so a cut-off entry leaves no empty group behind.
            break;
        }
        // Creates the group at its first entry; later entries of that name add rectangles to it,
        // even when other groups stand between them.
        MaterialAtlasGroup& group = atlas->groups[name];
        group.rectangles.push_back(rectangle);
        group.name = name;
        group.cellSize = cellSize;
    }
    return atlas;
}

std::pair<Resource::Handle<MaterialAtlas>, const MaterialAtlasGroup*> FindGroup(
    const Resource::Handle<MaterialAtlas>& atlas, const std::wstring& name)
{
    if (!atlas) return {};
    const auto found = atlas->groups.find(name);
    if (found == atlas->groups.end()) return {};
    // The handle goes along because the group pointer leads into the atlas's own map and is good
    // only while the atlas lives.
    return {atlas, &found->second};
}

}  // namespace Materials
