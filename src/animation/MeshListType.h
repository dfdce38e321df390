// The type side shared by the components that show a list of mesh files (skinned and
// fixed): one key that appends a mesh, a path table's entry that replaces them all, the
// block written back, and the object's AnimatedRender found once loaded.
#pragma once

#include "animation/ClientComponentTypes.h"

#include <string>
#include <vector>

namespace Animation {

template <class Data> class MeshListType : public Game::ComponentType {
public:
    using Getter = Resource::Handle<Data> (*)(const std::wstring& path);

    // `key` appends the mesh that `get` gives for its value (load errors pass on);
    // `writtenEmpty`: the block is written even without meshes.
    MeshListType(Game::ObjectType& owner, const char* key, Getter get, bool writtenEmpty)
        : owner_(&owner), key_(key), get_(get), writtenEmpty_(writtenEmpty)
    {
    }

    bool SetString(const std::string& key, const std::wstring& value) override
    {
        if (key != key_) return false;
        meshes_.push_back(get_(value));
        return true;
    }
    void Finalise() override { renderIndex_ = owner_->FindComponent(ComponentNames::AnimatedRender); }
    void WriteSettings(std::wostream& out, std::string_view name) const override
    {
        if (meshes_.empty() && !writtenEmpty_) return;
        std::vector<std::pair<std::string, std::wstring>> lines;
        for (const auto& mesh : meshes_) lines.emplace_back(key_, mesh->Name());
        Game::WriteSettingsBlock(out, name, lines);
    }
    // A path table's entry: the only mesh from now on (the others are let go).
    void ReplaceFromTable(const std::wstring& path)
    {
        Resource::Handle<Data> mesh = get_(path);
        meshes_.clear();
        meshes_.push_back(std::move(mesh));
    }

    const std::vector<Resource::Handle<Data>>& Meshes() const { return meshes_; }
    int32_t RenderIndex() const { return renderIndex_; }

private:
    Game::ObjectType* owner_;
    const char* key_;
    Getter get_;
    bool writtenEmpty_;
    std::vector<Resource::Handle<Data>> meshes_;
    int32_t renderIndex_ = -1;
};

}  // namespace Animation
