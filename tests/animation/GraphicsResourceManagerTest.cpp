// The graphics resource manager's registries, device events and reloads, and the
// texture getters over it.
#include "Resource/GraphicsResourceManager.h"
#include "animation/GraphicsResources.h"
#include "app/MovedFiles.h"
#include "file/Exceptions.h"

#include "TextureFiles.h"
#include "support/ReportedErrors.h"
#include "support/TestSupport.h"

#include <cwchar>

#include <gtest/gtest.h>

using namespace Animation;

namespace {

// Each probe writes "<name>:<event><d when a device came>" into one shared log.
std::vector<std::string>& Log()
{
    // Function-local static, so the log outlives each test; a test that reads it clears it first
    // and again before each step whose events it wants to see alone.
    static std::vector<std::string> log;
    return log;
}

struct Probe : Resource::LoadedResource {
    Probe(const std::wstring& name, Resource::ResourceManager* manager, bool reloads = true)
        : LoadedResource(name, manager), reloads(reloads) {}
    bool reloads;
};

// The number written is the enum's value: the tests expect 0 for created, 1 for reset, 2 for lost
// and 3 for destroyed. The cast is unchecked, so this callback may only be registered together
// with a Probe.
bool ProbeEvent(Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device)
{
    auto* probe = static_cast<Probe*>(resource);
    // The query is answered before anything is logged, so the log holds real device events and not
    // the questions asked during a reload.
    if (event == Resource::DeviceEventKind::ReloadQuery) return probe->reloads;
    // Narrows character by character, which is right only for ASCII names such as the ones used
    // here.
    std::string name(probe->Name().begin(), probe->Name().end());
    Log().push_back(name + ":" + std::to_string(int(event)) + (device ? "d" : ""));
    return true;
}

// Hands ownership to the manager and returns a plain pointer, which callers wrap in a Handle to
// hold a reference. With a device already present, the probe's first events are logged before this
// returns.
Probe* Add(Resource::GraphicsResourceManager& manager, const std::wstring& name, bool reloads = true)
{
    return manager.Register(std::make_unique<Probe>(name, &manager, reloads), ProbeEvent);
}

using Strings = std::vector<std::string>;

}  // namespace

TEST(GraphicsResourceManager, ResourcesCatchUpAndFollowTheDeviceInRegistrationOrder)
{
    Log().clear();
    Platform::Device device;
    Resource::GraphicsResourceManager manager;
    Resource::Handle<Probe> a(Add(manager, L"a"));
    Resource::Handle<Probe> b(Add(manager, L"b"));
    EXPECT_TRUE(Log().empty());  // no device yet
    manager.OnDeviceCreated(device);
    Resource::Handle<Probe> c(Add(manager, L"c"));  // created, not reset: event 0 only
    manager.OnDeviceReset(device);
    Resource::Handle<Probe> d(Add(manager, L"d"));  // reset: 0 then 1 at once
    // "a" and "b" waited for the device, "c" caught up with event 0 when it was added, and the
    // reset then swept all three. "d" came after the sweep, so both its events stand together at
    // the end.
    EXPECT_EQ(Log(), (Strings{"a:0d", "b:0d", "c:0d", "a:1d", "b:1d", "c:1d", "d:0d", "d:1d"}));
    EXPECT_EQ(manager.RegistrySize(Resource::GraphicsResourceManager::ResetDone), 4u);

    Log().clear();
    manager.OnDeviceLost();
    manager.OnDeviceDestroyed();
    // Each sweep finishes for every resource before the next begins. The lost event carries no
    // device, while the destroyed event still does, so a callback can use the device one last
    // time.
    EXPECT_EQ(Log(), (Strings{"a:2", "b:2", "c:2", "d:2", "a:3d", "b:3d", "c:3d", "d:3d"}));
    EXPECT_EQ(manager.RegistrySize(Resource::GraphicsResourceManager::NoDevice), 4u);
    EXPECT_EQ(manager.DeviceState(), Resource::GraphicsResourceManager::NoDevice);
    EXPECT_EQ(manager.GetDevice(), nullptr);
    // The handles are still held here. After this call a release destroys its resource at once, so
    // the probes go as the handles leave scope, before the manager, which was declared ahead of
    // them.
    Resource::CollectGarbage(0);
}

// The handles are named after the device state at registration, not at release. What counts on
// release is the registry the resource is in by then, so the test moves the device down one state
// between releases.
TEST(GraphicsResourceManager, UnregisteringGivesBackWhatEachRegistryHolds)
{
    Log().clear();
    Platform::Device device;
    Resource::GraphicsResourceManager manager;
    Resource::Handle<Probe> none(Add(manager, L"none"));
    manager.OnDeviceCreated(device);
    Resource::Handle<Probe> created(Add(manager, L"created"));
    manager.OnDeviceReset(device);
    manager.OnDeviceLost();
    manager.OnDeviceDestroyed();
    manager.OnDeviceCreated(device);
    Resource::Handle<Probe> stillCreated(Add(manager, L"still"));
    // Moves the three earlier probes to the reset registry as well, so every probe starts the
    // releases from the same place.
    manager.OnDeviceReset(device);
    Resource::Handle<Probe> reset(Add(manager, L"reset"));
    EXPECT_EQ(manager.RegistryOf(reset.Get()), Resource::GraphicsResourceManager::ResetDone);
    Log().clear();
    // Past the garbage threshold: released resources are destroyed at once.
    Resource::CollectGarbage(0);
    reset.Release();
    // Leaving the reset registry undoes both steps, lost then destroyed. Neither event has the
    // "d", unlike the destroyed event of a device sweep.
    EXPECT_EQ(Log(), (Strings{"reset:2", "reset:3"}));
    EXPECT_EQ(manager.Find(L"reset"), nullptr);
    Log().clear();
    // Drops the remaining probes to the created registry, where only the destroyed event is still
    // owed.
    manager.OnDeviceLost();
    Log().clear();
    stillCreated.Release();
    EXPECT_EQ(Log(), (Strings{"still:3"}));
    manager.OnDeviceDestroyed();
    Log().clear();
    none.Release();
    created.Release();
    // With the device gone both probes have already had their destroyed event, so releasing them
    // must not send it again.
    EXPECT_TRUE(Log().empty());
    EXPECT_EQ(manager.ResourceCount(), 0u);
}

// A reload takes each resource all the way down and up again before it touches the next, where a
// device sweep sends one event to all of them.
TEST(GraphicsResourceManager, ReloadRebuildsOnlyWhatAsksToBeRebuilt)
{
    Log().clear();
    Platform::Device device;
    Resource::GraphicsResourceManager manager;
    manager.OnDeviceCreated(device);
    Resource::Handle<Probe> texture(Add(manager, L"texture"));
    // Answers no to the reload query, so it must be missing from both logs below.
    Resource::Handle<Probe> mesh(Add(manager, L"mesh", false));
    manager.OnDeviceReset(device);
    Resource::Handle<Probe> late(Add(manager, L"late"));
    manager.OnDeviceLost();
    Resource::Handle<Probe> lost(Add(manager, L"lost"));  // created registry
    // The extra reset and lost rounds carry the probes back and forth between registries; the log
    // below shows that their registration order survives this.
    manager.OnDeviceReset(device);
    manager.OnDeviceLost();
    manager.OnDeviceReset(device);
    Log().clear();
    manager.ReloadResources();
    EXPECT_EQ(Log(), (Strings{"texture:2", "texture:3", "texture:0d", "texture:1d", "late:2", "late:3", "late:0d",
                              "late:1d", "lost:2", "lost:3", "lost:0d", "lost:1d"}));
    manager.OnDeviceLost();
    Log().clear();
    manager.ReloadResources();
    // From the created registry a reload goes only one step down and one up: no lost event first,
    // and no reset until the device is reset.
    EXPECT_EQ(Log(), (Strings{"texture:3", "texture:0d", "late:3", "late:0d", "lost:3", "lost:0d"}));
    manager.OnDeviceDestroyed();
    Resource::CollectGarbage(0);
}

TEST(GraphicsResourceManager, AFailedCatchUpRegistersNothing)
{
    TestSupport::ReportedErrors errors;
    Platform::Device device;
    Resource::GraphicsResourceManager manager;
    manager.OnDeviceCreated(device);
    const auto failing = [](Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device*) {
        // Fails only on the created event. The device already exists, so Register itself runs into
        // the failure while catching the resource up.
        if (event == Resource::DeviceEventKind::Created) Resource::FailFile(resource->Name(), L"broken");
        return true;
    };
    EXPECT_THROW(manager.Register(std::make_unique<Probe>(L"bad", &manager), failing), Resource::Exception);
    // The failure is reported once, with the resource's name in quotes, as well as thrown to the
    // caller.
    EXPECT_EQ(errors.texts(), std::vector<std::string>{"\"bad\": broken"});
    EXPECT_EQ(manager.Find(L"bad"), nullptr);
    EXPECT_EQ(manager.RegistrySize(Resource::GraphicsResourceManager::Created), 0u);
    manager.OnDeviceDestroyed();
}

TEST(GraphicsResources, TexturesLoadWhenTheDeviceComesAndReloadWithANewQuality)
{
    TestSupport::TempDir dir;
    // Textures are asked for by relative path, so the test works from inside its temporary folder
    // and goes back at the end.
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Platform::Device device;
    TestSupport::WriteFileBytes(dir / "t.dds", AnimationTest::DdsFile(device, 64));
    // This manager is shared with other tests, so the device and the resources must be gone from
    // it before the test ends.
    Resource::GraphicsResourceManager& manager = Resource::GetGraphicsResourceManager();
    {
        auto texture = GetTexture(L"t.dds");
        auto again = GetTexture(L"t.dds");
        EXPECT_EQ(texture.Get(), again.Get());
        EXPECT_EQ(texture->References(), 2);
        // Without a device the getter only registers the texture; the file is loaded on the
        // created event.
        EXPECT_EQ(texture->Texture(), nullptr);
        manager.OnDeviceCreated(device);
        manager.OnDeviceReset(device);
        ASSERT_NE(texture->Texture(), nullptr);
        // A full chain for a width of 64 is 64, 32, 16, 8, 4, 2, 1, which makes 7 levels.
        EXPECT_EQ(texture->Texture()->GetLevelCount(), 7u);
        // The quality is read while a texture loads, so it takes a reload to apply it. It can be
        // put back right after, as the loaded texture keeps its 7 - 2 = 5 levels.
        Resource::SetTextureQuality(2);
        manager.ReloadResources();
        Resource::SetTextureQuality(0);
        EXPECT_EQ(texture->Texture()->GetLevelCount(), 5u);

        TestSupport::ReportedErrors errors;
        // The device is up, so the getter opens the file at once and the failure reaches the
        // caller.
        EXPECT_THROW(GetTexture(L"missing.dds"), File::FileNotFound);
        // The missing file surfaces from the catch-up and is reported like any other.
        EXPECT_EQ(errors.texts().size(), 1u);
        EXPECT_EQ(manager.Find(L"missing.dds"), nullptr);
        manager.OnDeviceLost();
        manager.OnDeviceDestroyed();
        EXPECT_EQ(texture->Texture(), nullptr);
    }
    // Runs after the block has let go of its handles, so the textures are destroyed and not left
    // for the next test.
    Resource::CollectGarbage(0);
    std::filesystem::current_path(previous);
}

TEST(GraphicsResources, AMissingTextureIsTakenFromItsMovedPathWhileTheIndexIsOn)
{
    TestSupport::TempDir dir;
    const auto previous = std::filesystem::current_path();
    std::filesystem::current_path(dir.Path());
    Platform::Device device;
    std::filesystem::create_directories(dir / "New");
    TestSupport::WriteFileBytes(dir / "New" / "moss.dds", AnimationTest::DdsFile(device, 8));
    Resource::GraphicsResourceManager& manager = Resource::GetGraphicsResourceManager();
    // With the device created first, each getter call in the loop loads at once, so a missing file
    // shows itself there.
    manager.OnDeviceCreated(device);
    struct Case {
        bool enabled;
        std::vector<std::wstring> indexed;
        const wchar_t* missing;
        const wchar_t* found;  // null: the first failure is thrown on
        // Errors reported by one getter call that has to look for the missing path.
        size_t reports;
    };
    const Case cases[] = {
        // The switch off: nothing is looked up.
        {false, {L"New/moss.dds"}, L"Old/moss.dds", nullptr, 1},
        {true, {L"New/moss.dds"}, L"Old/moss.dds", L"New/moss.dds", 1},
        // The file name is what is matched, without regard to case.
        {true, {L"New/moss.dds"}, L"Art/MOSS.DDS", L"New/moss.dds", 1},
        // No file of that name, or two: no replacement.
        {true, {L"New/moss.dds"}, L"Old/grass.dds", nullptr, 1},
        {true, {L"New/moss.dds", L"Other/moss.dds"}, L"Old/moss.dds", nullptr, 1},
        // The moved file is missing too: both reported, the first thrown on.
        {true, {L"Gone/moss.dds"}, L"Old/moss.dds", nullptr, 2},
    };
    for (const Case& c : cases) {
        // The index and its switch are global, so each case starts from an empty index.
        Utility::ClearMovedFileIndex();
        Utility::SetMovedFileIndexEnabled(c.enabled);
        for (const std::wstring& path : c.indexed) Utility::AddToMovedFileIndex(path);
        TestSupport::ReportedErrors errors;
        const std::string label(c.missing, c.missing + std::wcslen(c.missing));
        if (c.found != nullptr) {
            const auto texture = GetTexture(c.missing);
            // The resource goes by the path it was found at, not the one asked for.
            EXPECT_EQ(texture->Name(), c.found) << label;
            EXPECT_NE(texture->Texture(), nullptr) << label;
            // Asked again, the moved resource is shared.
            EXPECT_EQ(GetTexture(c.missing).Get(), texture.Get()) << label;
            EXPECT_EQ(GetTexture(c.found).Get(), texture.Get()) << label;
            // Of the three getter calls, the two for the missing path each report the failed open
            // again, as that path is never registered. The call for the found path reports
            // nothing, so one report per call gives 2 * 1 = 2.
            EXPECT_EQ(errors.texts().size(), 2 * c.reports) << label;
        } else {
            try {
                GetTexture(c.missing);
                ADD_FAILURE() << label;
            } catch (const File::FileNotFound& error) {
                // The message must name the path first asked for, even in the last case, where the
                // replacement fails as well.
                EXPECT_NE(std::string(error.what()).find(label), std::string::npos) << error.what();
            }
            EXPECT_EQ(errors.texts().size(), c.reports) << label;
        }
        ASSERT_FALSE(errors.texts().empty());
        EXPECT_NE(errors.texts()[0].find(label), std::string::npos) << errors.texts()[0];
        EXPECT_EQ(manager.Find(c.missing), nullptr) << label;
        // The case's handle is gone by now, so "New/moss.dds" is destroyed and the next case has
        // to load it afresh.
        Resource::CollectGarbage(0);
    }
    Utility::SetMovedFileIndexEnabled(false);
    Utility::ClearMovedFileIndex();
    manager.OnDeviceDestroyed();
    Resource::CollectGarbage(0);
    std::filesystem::current_path(previous);
}

TEST(GraphicsResourceManager, ResourcesMadeDuringASweepCatchUpOnceAndAFailureStopsTheSweepInPlace)
{
    Log().clear();
    Platform::Device device;
    Resource::GraphicsResourceManager manager;
    // Both variables are static so that the loader below can use them without capturing anything.
    static Resource::GraphicsResourceManager* current = nullptr;
    static std::vector<Resource::Handle<Probe>> made;
    current = &manager;
    // Like a material that loads its textures when the device comes.
    const auto loader = [](Resource::DeviceEventKind event, Resource::LoadedResource* resource, Platform::Device* device) {
        ProbeEvent(event, resource, device);
        // The check on `made` keeps it to one inner probe. That probe uses the plain ProbeEvent,
        // so adding it does not start another.
        if (event == Resource::DeviceEventKind::Created && made.empty()) made.emplace_back(Add(*current, L"inner"));
        // Thrown after the event was logged, so "outer:1d" still appears although its reset fails.
        if (event == Resource::DeviceEventKind::Reset) Resource::FailFile(resource->Name(), L"no reset");
        return true;
    };
    Resource::Handle<Probe> first(Add(manager, L"first"));
    Resource::Handle<Probe> outer(manager.Register(std::make_unique<Probe>(L"outer", &manager), loader));
    Resource::Handle<Probe> last(Add(manager, L"last"));
    manager.OnDeviceCreated(device);
    // "inner" catches up inside the callback of "outer", and the sweep that is still running does
    // not send it the event a second time.
    EXPECT_EQ(Log(), (Strings{"first:0d", "outer:0d", "inner:0d", "last:0d"}));
    EXPECT_EQ(manager.RegistrySize(Resource::GraphicsResourceManager::Created), 4u);

    Log().clear();
    EXPECT_THROW(manager.OnDeviceReset(device), Resource::Exception);
    // "inner" landed behind "first" in the created registry while "outer" was being built.
    EXPECT_EQ(Log(), (Strings{"first:1d", "inner:1d", "outer:1d"}));
    EXPECT_EQ(manager.RegistryOf(first.Get()), Resource::GraphicsResourceManager::ResetDone);
    EXPECT_EQ(manager.RegistryOf(made[0].Get()), Resource::GraphicsResourceManager::ResetDone);
    // The failed resource stays where it was, and "last" was never reached. The two before them
    // keep the reset they already had.
    EXPECT_EQ(manager.RegistryOf(outer.Get()), Resource::GraphicsResourceManager::Created);
    EXPECT_EQ(manager.RegistryOf(last.Get()), Resource::GraphicsResourceManager::Created);
    // `made` outlives the test, so its handle has to be let go while the manager still exists.
    made.clear();
    manager.OnDeviceLost();
    manager.OnDeviceDestroyed();
    Resource::CollectGarbage(0);
}
