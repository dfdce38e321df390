// The hull of an animated object type: the triangles, in the object's own world units,
// that block walking ("walk_tri") and projectiles ("proj_tri") where the object
// stands. Its instances carry nothing.
#pragma once

#include "objects/types/ObjectType.h"
#include "objects/components/StatelessComponents.h"
#include "terrain/TileMap.h"

#include <optional>
#include <vector>

namespace Game {

class GameObject;

class HullType : public ComponentType {
public:
    static constexpr const char* ComponentName = ComponentNames::Hull;

    explicit HullType(ObjectType& owner) : owner_(&owner) {}
    std::unique_ptr<Component> CreateInstance(ObjectInstance& owner) override;
    // Six numbers "x1 y1 x2 y2 x3 y3"; Resource::Exception " Couldn't read triangle"
    // when they do not read.
    bool SetString(const std::string& key, const std::wstring& value) override;
    bool ListsSetting(const std::string& key) const override { return key == "walk_tri" || key == "proj_tri"; }
    // Nothing at all when both lists are empty.
    void WriteSettings(std::wostream& out, std::string_view name) const override;

    ObjectType& Owner() const { return *owner_; }
    const std::vector<Terrain::HullTriangle>& WalkTriangles() const { return walk_; }
    const std::vector<Terrain::HullTriangle>& ProjectileTriangles() const { return projectile_; }

private:
    ObjectType* owner_;
    std::vector<Terrain::HullTriangle> walk_;
    std::vector<Terrain::HullTriangle> projectile_;
};

// The hull of the object's shown animated object, standing as the object stands
// (its rotation, its scale times its type's scale, its mirror flag and position);
// none without a shown animated object with a hull.
std::optional<Terrain::HullStamp> ShownHullStamp(const GameObject& object);

}  // namespace Game
