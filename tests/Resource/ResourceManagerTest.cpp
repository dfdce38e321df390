/*
 * Drives resource managers through adding, handing out, parking, reviving, collecting and
 * destroying resources. A resource whose last handle goes is parked under the generation it was
 * last handed out in, unless that generation is at or below the garbage threshold, in which case
 * it is destroyed at once. CollectGarbage(n) moves the threshold to the current generation minus n
 * and destroys what is parked up to there. Generation and threshold are shared by all managers and
 * carry over from test to test, so the fixture starts a new generation first. Tests read the
 * outcome from a census of constructions and destructions and from the recorded error messages.
 */
#include "Resource/ResourceManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Resource;

namespace {

// Counts constructions and destructions by name, so tests can tell "revived" from
// "reloaded" and "parked" from "destroyed".
struct Census {
    std::map<std::wstring, int> made, destroyed;
};

class CountedResource : public LoadedResource {
public:
    CountedResource(std::wstring name, ResourceManager* manager, Census& census)
        : LoadedResource(std::move(name), manager), census_(census)
    {
        // Asks the base for the name, since the parameter has already been moved into it.
        ++census_.made[Name()];
    }
    ~CountedResource() override { ++census_.destroyed[Name()]; }

    ResourceHandle child;  // a handle this resource holds, as a table holds tables it refers to
    int payload = 0;

private:
    // Held by reference, so the census must outlive every resource that counts into it, including
    // those left in a manager.
    Census& census_;
};

// Outside the fixture because RecordError is a free function with no test object to reach; SetUp
// empties it for each test.
std::vector<std::string> reported;
void RecordError(const std::exception& error)
{
    // The text is copied, as the exception may be gone by the time a test looks.
    reported.emplace_back(error.what());
}

class ResourceManagerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Other tests leave the threshold at the current generation; a fresh generation
        // makes releases park again.
        StartResourceGeneration();
        reported.clear();
        // Kept so that TearDown can put back whatever callback was installed before the test.
        saved_ = ErrorCallback;
        ErrorCallback = &RecordError;
    }
    void TearDown() override { ErrorCallback = saved_; }

    // Adds a new resource and returns its first handle. A caller that ignores the result drops
    // that handle at the end of the statement, which parks the resource under the current
    // generation. Many tests below use this as the short way to get a parked resource.
    Handle<CountedResource> Make(ResourceManager& manager, const std::wstring& name)
    {
        return Handle<CountedResource>(manager.Add(std::make_unique<CountedResource>(name, &manager, census)));
    }

    Census census;
    ErrorCallbackFunction saved_ = nullptr;
};

}  // namespace

TEST_F(ResourceManagerTest, NewManagerIsEmptyWithTheCurrentGeneration)
{
    ResourceManager manager;
    EXPECT_EQ(manager.ResourceCount(), 0u);
    EXPECT_GE(manager.BucketCount(), 8u);  // the library may round 8 up to a prime
    const std::vector<std::pair<uint32_t, size_t>> expected = {{CurrentResourceGeneration(), 0}};
    EXPECT_EQ(manager.GarbageGenerations(), expected);
}

TEST_F(ResourceManagerTest, HandleCopyCountsAndStampsTheCurrentGeneration)
{
    ResourceManager manager;
    auto handle = Make(manager, L"Data/Stats.dat");
    EXPECT_EQ(handle->References(), 1);
    const uint32_t first = CurrentResourceGeneration();
    EXPECT_EQ(handle->Generation(), first);

    StartResourceGeneration();
    {
        Handle<CountedResource> copy = handle;
        EXPECT_EQ(handle->References(), 2);
        // Copying a handle stamps the resource with the generation current at that moment, so it
        // moves from first to first + 1 although its first handle is older.
        EXPECT_EQ(handle->Generation(), first + 1);
        Handle<CountedResource> moved = std::move(copy);
        EXPECT_FALSE(copy);
        // A move passes the reference on without counting it again. The emptied copy then has
        // nothing to release, so leaving the block lowers the count once, from 2 to 1.
        EXPECT_EQ(handle->References(), 2);
    }
    EXPECT_EQ(handle->References(), 1);
    EXPECT_FALSE(handle->IsParked());
}

TEST_F(ResourceManagerTest, LastReleaseParksAndFindRevivesTheSameObject)
{
    ResourceManager manager;
    auto handle = Make(manager, L"Data/Mods.dat");
    handle->payload = 42;
    // The raw pointer stays usable after the release because parking keeps the object alive; it
    // also lets the test prove that the same object comes back.
    CountedResource* original = handle.Get();
    const uint32_t generation = CurrentResourceGeneration();

    handle.Release();
    EXPECT_FALSE(handle);
    EXPECT_EQ(census.destroyed[L"Data/Mods.dat"], 0);
    EXPECT_TRUE(original->IsParked());
    const std::vector<std::pair<uint32_t, size_t>> parked = {{generation, 1}};
    EXPECT_EQ(manager.GarbageGenerations(), parked);

    auto revived = manager.FindHandle<CountedResource>(L"Data/Mods.dat");
    EXPECT_EQ(revived.Get(), original);
    EXPECT_EQ(revived->payload, 42);
    // Revival starts from a count of zero, so the new handle is the only reference.
    EXPECT_EQ(revived->References(), 1);
    EXPECT_FALSE(revived->IsParked());
    EXPECT_EQ(census.made[L"Data/Mods.dat"], 1);
    // The entry for the current generation stays in the list with a count of zero; it is not
    // removed when its last resource leaves.
    const std::vector<std::pair<uint32_t, size_t>> empty = {{generation, 0}};
    EXPECT_EQ(manager.GarbageGenerations(), empty);
}

TEST_F(ResourceManagerTest, FindIsExactAndCaseSensitive)
{
    ResourceManager manager;
    auto handle = Make(manager, L"Data/Stats.dat");
    EXPECT_EQ(manager.Find(L"Data/Stats.dat"), handle.Get());
    EXPECT_EQ(manager.Find(L"data/stats.dat"), nullptr);
    // One character short of the real name: a prefix is not a match.
    EXPECT_EQ(manager.Find(L"Data/Stats.da"), nullptr);
    EXPECT_EQ(manager.Find(L""), nullptr);
}

TEST_F(ResourceManagerTest, CollectGarbageKeepsTheLastNGenerations)
{
    ResourceManager manager;
    const uint32_t g = CurrentResourceGeneration();
    // One resource last handed out in each of five generations, then all released.
    std::vector<std::wstring> names;
    for (int i = 0; i < 5; ++i) {
        if (i > 0) StartResourceGeneration();
        names.push_back(L"Res" + std::to_wstring(i));
        // Res0 is stamped g, Res1 g + 1, and so on up to Res4 with g + 4.
        Make(manager, names.back());  // the temporary handle parks it at once
    }
    ASSERT_EQ(CurrentResourceGeneration(), g + 4);

    CollectGarbage(3);
    // The current generation is g + 4 and three are kept, so the threshold is g + 4 - 3 = g + 1.
    // Res0 and Res1 lie at or below it and are destroyed; the lists for g + 2 to g + 4 remain with
    // one resource each.
    EXPECT_EQ(GarbageThreshold(), g + 1);
    const std::vector<int> expectDestroyed = {1, 1, 0, 0, 0};
    for (int i = 0; i < 5; ++i) EXPECT_EQ(census.destroyed[names[i]], expectDestroyed[i]) << i;
    EXPECT_EQ(manager.ResourceCount(), 3u);
    EXPECT_EQ(manager.Find(names[0]), nullptr);
    const std::vector<std::pair<uint32_t, size_t>> left = {{g + 2, 1}, {g + 3, 1}, {g + 4, 1}};
    EXPECT_EQ(manager.GarbageGenerations(), left);
}

TEST_F(ResourceManagerTest, CollectGarbageAboveTheCurrentGenerationDoesNothing)
{
    ResourceManager manager;
    Make(manager, L"Parked");
    const uint32_t threshold = GarbageThreshold();
    // Keeping more generations than have passed would put the threshold below zero, which an
    // unsigned number cannot hold. The call must leave both threshold and resources alone.
    CollectGarbage(CurrentResourceGeneration() + 1);
    EXPECT_EQ(GarbageThreshold(), threshold);
    EXPECT_EQ(census.destroyed[L"Parked"], 0);
    EXPECT_EQ(manager.ResourceCount(), 1u);
}

TEST_F(ResourceManagerTest, ReleaseAtOrBelowTheThresholdDestroysAtOnce)
{
    ResourceManager manager;
    auto old = Make(manager, L"Old");
    auto young = Make(manager, L"Young");
    StartResourceGeneration();
    // The new handle is made before the old one is released, so the count never reaches zero.
    // Young now carries the new generation while Old keeps the previous one.
    young = Handle<CountedResource>(young.Get());  // restamped in the new generation
    CollectGarbage(1);
    // With Old stamped g and the current generation g + 1, keeping one generation gives the
    // threshold g, exactly Old's stamp. The comparison includes equality, so Old's release
    // destroys it, while Young at g + 1 is parked.
    ASSERT_EQ(GarbageThreshold(), old->Generation());

    old.Release();
    EXPECT_EQ(census.destroyed[L"Old"], 1);
    EXPECT_EQ(manager.Find(L"Old"), nullptr);
    young.Release();
    EXPECT_EQ(census.destroyed[L"Young"], 0);
    EXPECT_NE(manager.Find(L"Young"), nullptr);
}

TEST_F(ResourceManagerTest, CollectEverythingLeavesOneFreshGeneration)
{
    ResourceManager manager;
    Make(manager, L"A");
    StartResourceGeneration();
    Make(manager, L"B");
    // Keeping zero generations puts the threshold at the current one, so even B, parked a moment
    // ago, is destroyed. The manager still ends with an empty entry for the current generation
    // rather than no entry.
    CollectGarbage(0);
    EXPECT_EQ(census.destroyed[L"A"], 1);
    EXPECT_EQ(census.destroyed[L"B"], 1);
    EXPECT_EQ(manager.ResourceCount(), 0u);
    const std::vector<std::pair<uint32_t, size_t>> fresh = {{CurrentResourceGeneration(), 0}};
    EXPECT_EQ(manager.GarbageGenerations(), fresh);
}

TEST_F(ResourceManagerTest, GenerationsAndCollectionsReachEveryManager)
{
    ResourceManager first, second;
    Make(first, L"One");
    Make(second, L"Two");
    const uint32_t g = CurrentResourceGeneration();
    StartResourceGeneration();
    // Both managers get an entry for g + 1 from a single call, and both keep their own parked
    // resource under g. The collection that follows has the threshold g and empties that entry in
    // each.
    const std::vector<std::pair<uint32_t, size_t>> both = {{g, 1}, {g + 1, 0}};
    EXPECT_EQ(first.GarbageGenerations(), both);
    EXPECT_EQ(second.GarbageGenerations(), both);
    CollectGarbage(1);
    EXPECT_EQ(census.destroyed[L"One"], 1);
    EXPECT_EQ(census.destroyed[L"Two"], 1);
}

TEST_F(ResourceManagerTest, ResourcesAreListedAndOnlyUnheldOnesAreDestroyedOnRequest)
{
    ResourceManager manager, other;
    auto held = Make(manager, L"Held");
    Make(manager, L"Parked");  // its handle goes at once
    auto* loose = manager.Add(std::make_unique<CountedResource>(L"Loose", &manager, census));  // never handed out
    auto elsewhere = Make(other, L"Elsewhere");

    // Listing revives nothing.
    std::vector<std::wstring> names;
    LoadedResource* parked = nullptr;
    // Unlike Find, which takes a resource off its garbage list, walking the list must leave Parked
    // parked; the assertion after the loop checks this.
    for (LoadedResource* resource : manager.Resources()) {
        names.push_back(resource->Name());
        if (resource->Name() == L"Parked") parked = resource;
    }
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::wstring>{L"Held", L"Loose", L"Parked"}));
    ASSERT_TRUE(parked != nullptr && parked->IsParked());

    // Refused because a handle still points to it. The resource of the other manager and the null
    // pointer are refused as well, without an exception.
    EXPECT_FALSE(manager.DestroyUnheld(held.Get()));
    EXPECT_FALSE(manager.DestroyUnheld(elsewhere.Get()));
    EXPECT_FALSE(manager.DestroyUnheld(nullptr));
    EXPECT_TRUE(manager.DestroyUnheld(parked));
    // Loose has no references and was never parked, so it can be destroyed without being on a
    // garbage list.
    EXPECT_TRUE(manager.DestroyUnheld(loose));
    EXPECT_EQ(census.destroyed[L"Parked"], 1);
    EXPECT_EQ(census.destroyed[L"Loose"], 1);
    EXPECT_EQ(census.destroyed[L"Held"], 0);
    EXPECT_EQ(manager.ResourceCount(), 1u);
    // The parked one left its garbage list: collecting everything finds nothing of it.
    for (const auto& [generation, count] : manager.GarbageGenerations()) EXPECT_EQ(count, 0u) << generation;
    CollectGarbage(0);
    // Still 1: a pointer left behind in the garbage list would have been destroyed a second time
    // here.
    EXPECT_EQ(census.destroyed[L"Parked"], 1);
}

TEST_F(ResourceManagerTest, DestroyingAManagerReportsEveryHeldResourceInNameOrder)
{
    // Held through a pointer so that the test can choose the moment of destruction while handles
    // are still alive.
    auto manager = std::make_unique<ResourceManager>();
    auto stats = Make(*manager, L"Data/Stats.dat");
    Handle<CountedResource> second = stats;
    auto mods = Make(*manager, L"Data/Mods.dat");
    Make(*manager, L"Data/Parked.dat");  // parked: collected quietly

    manager.reset();
    // Mods was added after Stats but is reported first, by name. Stats shows 2 because a second
    // handle was copied from the first; Parked gives no message.
    const std::vector<std::string> expected = {
        "\"Data/Mods.dat\": Reference count for loaded resource Data/Mods.dat is 1.",
        "\"Data/Stats.dat\": Reference count for loaded resource Data/Stats.dat is 2.",
    };
    EXPECT_EQ(reported, expected);
    EXPECT_EQ(census.destroyed[L"Data/Parked.dat"], 1);

    // Held resources outlive the manager and go with their last handle.
    EXPECT_EQ(census.destroyed[L"Data/Stats.dat"], 0);
    stats.Release();
    // One of two handles is gone, so the count is 1 and the resource lives on without its manager.
    EXPECT_EQ(census.destroyed[L"Data/Stats.dat"], 0);
    second.Release();
    mods.Release();
    EXPECT_EQ(census.destroyed[L"Data/Stats.dat"], 1);
    EXPECT_EQ(census.destroyed[L"Data/Mods.dat"], 1);
}

TEST_F(ResourceManagerTest, AResourceAddedButNeverHandedOutIsReportedAndFreed)
{
    auto manager = std::make_unique<ResourceManager>();
    // The returned pointer is ignored and no handle is made, so the count stays 0 and nothing
    // parks the resource. No handle will ever free it, which leaves that to the manager's
    // destructor.
    manager->Add(std::make_unique<CountedResource>(L"Unused", manager.get(), census));
    manager.reset();
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "\"Unused\": Reference count for loaded resource Unused is 0.");
    EXPECT_EQ(census.destroyed[L"Unused"], 1);
}

TEST_F(ResourceManagerTest, AddingATakenNameIsRefused)
{
    ResourceManager manager;
    auto first = Make(manager, L"Same");
    // The second object is fully built before Add sees it, and Add owns it by then, so the refusal
    // also destroys it. The census counts by name, so the 1 below is this object and not the
    // first.
    EXPECT_THROW(manager.Add(std::make_unique<CountedResource>(L"Same", &manager, census)), Exception);
    EXPECT_EQ(census.destroyed[L"Same"], 1);  // the refused one
    EXPECT_EQ(manager.Find(L"Same"), first.Get());
    EXPECT_EQ(first->References(), 1);
}

TEST_F(ResourceManagerTest, TwoFindsWithoutAHandleLeaveTheGarbageListsIntact)
{
    ResourceManager manager;
    Make(manager, L"Twice");
    ASSERT_NE(manager.Find(L"Twice"), nullptr);
    // The first Find already took the resource off its garbage list without giving it a reference.
    // The second must notice that and not take it off again, or the list and its count would go
    // wrong.
    LoadedResource* again = manager.Find(L"Twice");
    ASSERT_NE(again, nullptr);
    EXPECT_FALSE(again->IsParked());
    {
        ResourceHandle handle(again);
    }
    EXPECT_TRUE(again->IsParked());
    // The last entry is the current generation. Exactly one shows that the handle's release parked
    // the resource once, after both finds.
    EXPECT_EQ(manager.GarbageGenerations().back().second, 1u);
    CollectGarbage(0);
    EXPECT_EQ(census.destroyed[L"Twice"], 1);
}

// A handle taken on a parked resource's pointer (not found by name) revives it too: a
// collection leaves it to the handle, and the handle's last release, at or below the
// collected generation, destroys it.
TEST_F(ResourceManagerTest, AHandleTakenOnAParkedPointerRevivesIt)
{
    ResourceManager manager;
    // The temporary handle dies at the end of this statement, so the pointer refers to a resource
    // that is already parked.
    LoadedResource* parked = Make(manager, L"Parked").Get();
    ASSERT_TRUE(parked->IsParked());
    {
        ResourceHandle handle(parked);
        EXPECT_FALSE(parked->IsParked());
        EXPECT_EQ(manager.GarbageGenerations().back().second, 0u);
        CollectGarbage(0);
        EXPECT_EQ(census.destroyed[L"Parked"], 0);
        EXPECT_EQ(handle.Get()->References(), 1);
    }
    // The collection raised the threshold to the generation this resource is stamped with, so the
    // release destroys it instead of parking it again.
    EXPECT_EQ(census.destroyed[L"Parked"], 1);
}

TEST_F(ResourceManagerTest, AssigningFromAHandleOwnedByTheReleasedResourceIsSafe)
{
    ResourceManager manager;
    auto parent = Make(manager, L"Parent");
    // The temporary handle is moved or copied into the parent and then gone, so the parent holds
    // the only reference to Child.
    parent->child = Make(manager, L"Child");
    // Releases from now on destroy at once, so a release-before-copy would read the
    // child handle out of a deleted parent.
    CollectGarbage(0);
    ResourceHandle holder = parent;
    parent.Release();
    // Parent is now held only by holder, and Child only by Parent. The assignment must take its
    // reference on Child first, raising it to 2; dropping Parent then destroys it and brings Child
    // back to 1.
    holder = static_cast<CountedResource*>(holder.Get())->child;
    EXPECT_EQ(census.destroyed[L"Parent"], 1);
    EXPECT_EQ(census.destroyed[L"Child"], 0);
    ASSERT_TRUE(holder);
    EXPECT_EQ(holder.Get()->Name(), L"Child");
    EXPECT_EQ(holder.Get()->References(), 1);

    const auto& same = holder;
    // Releasing first would take the count from 1 to 0 and destroy Child at once, as the threshold
    // is at its generation.
    holder = same;  // self-assignment changes nothing
    EXPECT_EQ(holder.Get()->References(), 1);
    holder.Release();
    EXPECT_EQ(census.destroyed[L"Child"], 1);
}

TEST_F(ResourceManagerTest, DestroyingAResourceReleasesWhatItHolds)
{
    ResourceManager manager;
    auto parent = Make(manager, L"Parent");
    parent->child = Make(manager, L"Child");
    parent.Release();
    EXPECT_EQ(manager.GarbageGenerations().back().second, 1u);  // only the parent is parked
    // Destroying Parent releases Child in the middle of the collection. Child is at or below the
    // new threshold, so it goes in the same call and a second collection is not needed.
    CollectGarbage(0);
    EXPECT_EQ(census.destroyed[L"Parent"], 1);
    EXPECT_EQ(census.destroyed[L"Child"], 1);
    EXPECT_EQ(manager.ResourceCount(), 0u);
    EXPECT_TRUE(reported.empty());
}

TEST_F(ResourceManagerTest, GetOrLoadLoadsOnceAndReportsFailures)
{
    ResourceManager manager;
    int loads = 0;
    auto load = [&] {
        ++loads;
        return std::make_unique<CountedResource>(L"Data/Table.dat", &manager, census);
    };
    auto first = GetOrLoad<CountedResource>(manager, L"Data/Table.dat", load);
    auto second = GetOrLoad<CountedResource>(manager, L"Data/Table.dat", load);
    EXPECT_EQ(first.Get(), second.Get());
    // The second call finds the resource under its name and never runs the loader; it only adds a
    // reference.
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(first->References(), 2);

    auto failing = []() -> std::unique_ptr<CountedResource> {
        Exception error(L"Data/Broken.dat");
        error << L"Data file too small";
        throw error;
    };
    // A failed load is both reported through the callback and thrown on to the caller, and it
    // leaves nothing behind under the name.
    EXPECT_THROW(GetOrLoad<CountedResource>(manager, L"Data/Broken.dat", failing), Exception);
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "\"Data/Broken.dat\": Data file too small");
    EXPECT_EQ(manager.Find(L"Data/Broken.dat"), nullptr);
}

TEST_F(ResourceManagerTest, ANameTakenByAnotherClassIsRefusedNotMiscast)
{
    struct OtherResource : LoadedResource {
        using LoadedResource::LoadedResource;
    };
    ResourceManager manager;
    auto texture = GetOrLoad<CountedResource>(manager, L"Art/a.dds", [&] {
        return std::make_unique<CountedResource>(L"Art/a.dds", &manager, census);
    });
    texture.Release();  // parked: the refusal must leave it parked and collectable
    auto asOther = [&] { return std::make_unique<OtherResource>(L"Art/a.dds", &manager); };
    EXPECT_THROW(GetOrLoad<OtherResource>(manager, L"Art/a.dds", asOther), Exception);
    EXPECT_THROW(manager.FindHandle<OtherResource>(L"Art/a.dds"), Exception);
    // Both calls threw, yet only one message was recorded.
    ASSERT_EQ(reported.size(), 1u);
    EXPECT_EQ(reported[0], "\"Art/a.dds\": Already loaded as another kind of resource");
    CollectGarbage(0);
    // Had a refused request taken the resource off its garbage list, the collection would have
    // missed it.
    EXPECT_EQ(census.destroyed[L"Art/a.dds"], 1);
}

TEST_F(ResourceManagerTest, DefaultManagerIsOneObject)
{
    EXPECT_EQ(&GetDefaultResourceManager(), &GetDefaultResourceManager());
    auto handle = Make(GetDefaultResourceManager(), L"DefaultManagerTest");
    EXPECT_EQ(handle->Manager(), &GetDefaultResourceManager());
    handle.Release();
    // The default manager outlives this test but the census does not, so the resource has to be
    // destroyed before the test ends.
    CollectGarbage(0);
    EXPECT_EQ(census.destroyed[L"DefaultManagerTest"], 1);
}
