// Hull triangles read from and written to text.
#include "objects/components/Hull.h"

#include "Resource/Exception.h"
#include "objects/Animated.h"
#include "objects/AnimatedObjectType.h"
#include "objects/types/ComponentLookup.h"
#include "objects/GameObject.h"
#include "objects/Positioned.h"

#include <sstream>

namespace Game {

// Collects walk and projectile triangles on the type from repeated text settings, writes them back
// in the same form, and joins them with a placed object's pose into a stamp. The stamp points at
// the type's own lists, so the type must outlive it.
std::unique_ptr<Component> HullType::CreateInstance(ObjectInstance& owner)
{
    return std::make_unique<AnimatedComponent>(owner);
}

bool HullType::SetString(const std::string& key, const std::wstring& value)
{
    std::vector<Terrain::HullTriangle>* list = nullptr;
    if (key == "walk_tri") list = &walk_;
    else if (key == "proj_tri") list = &projectile_;
    else return false;
    std::wistringstream in(value);
    Terrain::HullTriangle t;
    in >> t.x1 >> t.y1 >> t.x2 >> t.y2 >> t.x3 >> t.y3;
    // Checked before the list grows, so a bad value adds nothing. Text after the sixth number is
    // ignored: "0 0 10 0 0 10 7" gives (0,0), (10,0), (0,10).
    if (in.fail()) throw Resource::Exception(L"") << L" Couldn't read triangle";
    list->push_back(t);
    return true;
}

void HullType::WriteSettings(std::wostream& out, std::string_view name) const
{
    if (walk_.empty() && projectile_.empty()) return;
    // A list of pairs, because a key repeats once for each of its triangles.
    std::vector<std::pair<std::string, std::wstring>> settings;
    auto add = [&](const char* key, const Terrain::HullTriangle& t) {
        std::wostringstream text;
        text << t.x1 << L' ' << t.y1 << L' ' << t.x2 << L' ' << t.y2 << L' ' << t.x3 << L' ' << t.y3;
        settings.emplace_back(key, text.str());
    };
    for (const auto& t : walk_) add("walk_tri", t);
    for (const auto& t : projectile_) add("proj_tri", t);
    WriteSettingsBlock(out, name, settings);
}

std::optional<Terrain::HullStamp> ShownHullStamp(const GameObject& object)
{
    const Animated* animated = GetAnimatedComponent(object);
    const AnimatedObject* shown = animated ? animated->GetAnimatedObject() : nullptr;
    if (shown == nullptr) return std::nullopt;
    // The hull belongs to the shown animated object's type, not to the game object's own type.
    const auto* hull = FindComponentTypeAs<HullType>(shown->Type(), HullType::ComponentName);
    if (hull == nullptr) return std::nullopt;
    // Unchecked cast: the object's positioned component must be a Positioned.
    const auto& positioned = static_cast<const Positioned&>(object.GetPositioned());
    Terrain::HullStamp stamp;
    stamp.walk = &hull->WalkTriangles();
    stamp.projectile = &hull->ProjectileTriangles();
    stamp.position = positioned.Position();
    stamp.angle = positioned.Rotation();
    // The scales multiply: 2 on the object and 3 on its type give 6.
    stamp.scale = positioned.Scale() * positioned.Type().Scale();
    stamp.mirrored = (positioned.Flags() & Positioned::Flipped) != 0;
    return stamp;
}

}  // namespace Game
