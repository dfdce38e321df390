// The asset preload over recording sources.
#include "app/startup/Preload.h"
#include "app/startup/Startup.h"

#include "Resource/ResourceManager.h"
#include "animation/ParticleEffect.h"
#include "audio/SoundResources.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <filesystem>

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Startup;

namespace {

// A resource that is only its name and its place in its manager (no file is read): the
// preload's bookkeeping works on it as on any loaded resource.
class NamedResource : public Resource::LoadedResource {
public:
    NamedResource(std::wstring name, Resource::ResourceManager* manager) : LoadedResource(std::move(name), manager) {}
    static Resource::Handle<NamedResource> Get(Resource::ResourceManager& manager, const std::wstring& name)
    {
        // The factory runs for a name that the manager does not hold yet; a second request for the
        // same name gives a handle to the same object. The duplicate test below relies on this.
        return Resource::GetOrLoad<NamedResource>(manager, name,
                                                  [&] { return std::make_unique<NamedResource>(name, &manager); });
    }
};

// Sources over a private resource manager that record every request.
struct Recorder {
    // A manager for each recorder keeps reference counts apart from other tests. The tests declare
    // the recorder before their PreloadedAssets, so the handles are released before the manager
    // goes; keep that order.
    Resource::ResourceManager manager;
    std::vector<std::wstring> requests;
    int pumps = 0;
    // Pumps count up from 1, so -1 is not reached and means that the run does not quit.
    int quitAfterPumps = -1;
    // This is compared with the bare name, without its kind. Left empty, it makes a request for an
    // empty name throw, so the tests also notice if an empty table cell is requested.
    std::wstring failOn;

    PreloadSources::Getter Getter(const wchar_t* kind)
    {
        return [this, kind](const std::wstring& name) {
            // The request is recorded before the check for failure, so a failing one is in the
            // list too. The kind becomes part of the resource name, which keeps equal names of
            // different kinds apart.
            requests.push_back(std::wstring(kind) + L" " + name);
            if (name == failOn) throw std::runtime_error("missing");
            return Resource::ResourceHandle(NamedResource::Get(manager, std::wstring(kind) + name));
        };
    }

    PreloadSources Sources()
    {
        PreloadSources s;
        s.sound = Getter(L"sound");
        s.soundGroup = Getter(L"group");
        s.particle = Getter(L"particle");
        s.itemObjectType = Getter(L"item");
        s.itemVisual = Getter(L"visual");
        s.gameObjectType = Getter(L"object");
        s.animatedObjectType = Getter(L"animated");
        s.effectPack = Getter(L"pack");
        // The ring has neither an object file nor a picture, so its row must lead to one request
        // where the sword's leads to three.
        s.baseItemTypes = [] {
            return std::vector<ItemTypeToPreload>{{L"Metadata/Items/Sword", L"Metadata/Items/Sword.ao", L"Art/Sword.dds"},
                                                  {L"Metadata/Items/Ring", L"", L""}};
        };
        s.miscObjects = [] { return std::vector<std::wstring>{L"Metadata/Misc/Door"}; };
        s.projectiles = [] { return std::vector<std::wstring>{L"Metadata/Projectiles/Arrow"}; };
        s.miscAnimated = [] { return std::vector<std::wstring>{L"Metadata/Effects/Glow.ao"}; };
        s.buffEffectPacks = [] { return std::vector<std::wstring>{L"", L"Metadata/Effects/Aura.epk"}; };
        return s;
    }

    std::function<void()> Pump()
    {
        return [this] {
            // The counter is raised before the comparison, so with quitAfterPumps at 3 the third
            // call throws.
            if (++pumps == quitAfterPumps) throw UserQuitException();
        };
    }
};

}  // namespace

TEST(Preload, LoadsTheListsThenTheTableRowsInOrderAndHoldsEveryItem)
{
    Recorder r;
    PreloadedAssets assets;
    PreloadAssets(assets, r.Sources(), r.Pump());

    // The first three sizes are those of the fixed lists. The rest come from the recorder's rows:
    // the two animated types, for example, are the sword's file and the glow effect.
    EXPECT_EQ(assets.sounds.size(), 20u);
    EXPECT_EQ(assets.soundGroups.size(), 15u);
    EXPECT_EQ(assets.particles.size(), 41u);
    EXPECT_EQ(assets.itemObjectTypes.size(), 2u);
    EXPECT_EQ(assets.itemVisuals.size(), 1u);
    EXPECT_EQ(assets.animatedObjectTypes.size(), 2u);
    EXPECT_EQ(assets.gameObjectTypes.size(), 2u);
    EXPECT_EQ(assets.effectPacks.size(), 1u);
    // One pump per list item and per table row (two item rows, four other rows).
    EXPECT_EQ(r.pumps, 20 + 15 + 41 + 2 + 1 + 1 + 1 + 2);

    // The tail of the requests: item rows, then misc objects, projectiles, misc
    // animated, buff effect packs (the empty one loads nothing).
    const std::vector<std::wstring> tail(r.requests.end() - 8, r.requests.end());
    const std::vector<std::wstring> expected{
        L"item Metadata/Items/Sword", L"animated Metadata/Items/Sword.ao", L"visual Art/Sword.dds",
        L"item Metadata/Items/Ring", L"object Metadata/Misc/Door", L"object Metadata/Projectiles/Arrow",
        L"animated Metadata/Effects/Glow.ao", L"pack Metadata/Effects/Aura.epk"};
    EXPECT_EQ(tail, expected);
    EXPECT_EQ(r.requests.front(), L"sound Audio/Sound Effects/StereoLevelUp.ogg");
    // The positions follow from the list sizes: groups start at 20, particles at 20 + 15 = 35, and
    // the last of the 41 particles is at 35 + 40 = 75.
    EXPECT_EQ(r.requests[20], L"group Audio/Sound Effects/Elemental/Fire$(#).oggSG");
    EXPECT_EQ(r.requests[35], L"particle Metadata/Particles/bloodzombiedeath.pet");
    EXPECT_EQ(r.requests[75], L"particle Metadata/Particles/elemental_damages/default_phy_damage3.pet");
}

TEST(Preload, DuplicateNamesAreLoadedOnceAndHeldTwice)
{
    Recorder r;
    PreloadedAssets assets;
    PreloadAssets(assets, r.Sources(), r.Pump());
    // Twelve names that stand once and four that stand twice give the list's 20 entries.
    const std::set<std::wstring> distinct(kPreloadSounds.begin(), kPreloadSounds.end());
    EXPECT_EQ(distinct.size(), 16u);   // four names stand twice
    std::map<Resource::LoadedResource*, int> holds;
    for (const auto& handle : assets.sounds) ++holds[handle.Get()];
    EXPECT_EQ(holds.size(), 16u);
    const auto twice = std::count_if(holds.begin(), holds.end(), [](const auto& entry) { return entry.second == 2; });
    EXPECT_EQ(twice, 4);
    // Each resource has as many references as the preload holds handles to it, so the manager's
    // own entry does not count as one.
    for (const auto& [resource, count] : holds) EXPECT_EQ(resource->References(), count);
    assets.Clear();
    EXPECT_TRUE(assets.Empty());
}

TEST(Preload, QuitDuringThePreloadStopsAtOnceAndKeepsWhatWasLoaded)
{
    Recorder r;
    r.quitAfterPumps = 3;
    PreloadedAssets assets;
    EXPECT_THROW(PreloadAssets(assets, r.Sources(), r.Pump()), UserQuitException);
    // The third pump throws, yet three items are held, which shows that each item is stored before
    // its pump. A pump moved ahead of the load would leave two.
    EXPECT_EQ(assets.Count(), 3u);
    EXPECT_EQ(r.requests.size(), 3u);
}

TEST(Preload, AMissingItemLeavesThePreload)
{
    Recorder r;
    r.failOn = L"Metadata/Particles/bonehit.pet";
    PreloadedAssets assets;
    EXPECT_THROW(PreloadAssets(assets, r.Sources(), r.Pump()), std::runtime_error);
    // The failing name is the second particle, so one particle is held, and the sounds loaded
    // earlier stay. The exception comes out of the preload unchanged.
    EXPECT_EQ(assets.particles.size(), 1u);
    EXPECT_EQ(assets.sounds.size(), 20u);
}

TEST(PreloadContent, TheSampleParticleEffectsReadThroughTheRealSource)
{
    // The real sources open files by relative path, so the test works from the content folder and
    // goes back afterwards.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(TestSupport::SourceDir() / "content" / "files");
    const PreloadSources sources = DefaultPreloadSources();
    std::set<Animation::EmitterType> shapes;
    std::set<Animation::BlendType> blends;
    for (const wchar_t* path : kPreloadParticles) {
        // The handle is declared outside the check so that it still holds the effect when
        // GetParticleEffect asks for the same path below.
        Resource::ResourceHandle handle;
        EXPECT_NO_THROW(handle = sources.particle(path)) << Platform::Utf8FromWide(path);
        const auto effect = Animation::GetParticleEffect(path);  // the one the preload made
        ASSERT_FALSE(effect->Templates().empty());
        for (const Animation::ParticleTemplate& t : effect->Templates()) {
            shapes.insert(t.emitterType);
            blends.insert(t.blendType);
        }
    }
    std::filesystem::current_path(previous);
    // Every shape that an object can show, and every blend.
    EXPECT_EQ(shapes.size(), 6u);
    EXPECT_EQ(blends.size(), 5u);
}

namespace {

TEST(PreloadContent, TheSampleSoundsAndGroupsReadThroughTheRealSource)
{
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(TestSupport::SourceDir() / "content" / "files");
    const PreloadSources sources = DefaultPreloadSources();
    // The handles are kept to the end of the test, so the sounds and groups stay referenced after
    // the working directory has gone back.
    std::vector<Resource::ResourceHandle> held;
    for (const wchar_t* path : kPreloadSounds)
        EXPECT_NO_THROW(held.push_back(sources.sound(path))) << Platform::Utf8FromWide(path);
    std::map<std::wstring, size_t> keys;
    for (const wchar_t* name : kPreloadSoundGroups) {
        Resource::ResourceHandle handle;
        EXPECT_NO_THROW(handle = sources.soundGroup(name)) << Platform::Utf8FromWide(name);
        // The source returns a general handle, so the cast is needed to reach the group's keys.
        if (const auto* group = dynamic_cast<const Audio::SoundGroup*>(handle.Get())) keys[name] = group->Keys().size();
        held.push_back(std::move(handle));
    }
    std::filesystem::current_path(previous);
    // The sample files: two fires, one key for each elemental group, and the weapon
    // impacts filed by weapon, armour and hit.
    const auto fire = Audio::GetSoundGroup(kPreloadSoundGroups[0], Resource::GetDefaultResourceManager());
    EXPECT_EQ(fire->Sounds(Audio::DefaultClassificationKey())->size(), 2u);
    EXPECT_EQ(keys[kPreloadSoundGroups[1]], 1u);
    EXPECT_EQ(keys[kPreloadSoundGroups[4]], 4u);
    const auto impacts = Audio::GetSoundGroup(kPreloadSoundGroups[4], Resource::GetDefaultResourceManager());
    EXPECT_EQ(impacts->Sounds({1, 6, 0, 3, 0})->size(), 2u) << "slashing, flesh, hit";
    // The first group's name has "$(#)", where the number sign stands for the varying part.
    // Without the dollar sign the text is taken as it is, so this group loads without an error but
    // stays empty.
    EXPECT_EQ(keys[kPreloadSoundGroups[11]], 0u) << "\"(#)\" is literal: no sample file has it in its name";
}

}  // namespace
