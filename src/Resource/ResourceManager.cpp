// The resource manager, its handles and the garbage generations.
#include "Resource/ResourceManager.h"

#include <algorithm>

namespace Resource {

namespace {

uint32_t currentGeneration = 1;
uint32_t garbageThreshold = 0;

// The live managers in the order they registered; a destroyed manager leaves its slot
// empty for the next one. Built on first use so that it outlives the default manager.
std::vector<ResourceManager*>& Registry()
{
    static std::vector<ResourceManager*> slots(2, nullptr);
    return slots;
}

// A copy, so that a manager made or destroyed while walking cannot disturb the walk.
std::vector<ResourceManager*> LiveManagers()
{
    std::vector<ResourceManager*> live;
    for (ResourceManager* manager : Registry()) {
        if (manager) live.push_back(manager);
    }
    return live;
}

}  // namespace

// ---------------------------------------------------------------------------------------

LoadedResource::LoadedResource(std::wstring name, ResourceManager* manager)
    : name_(std::move(name)), manager_(manager)
{
}

LoadedResource::~LoadedResource() = default;

void LoadedResource::Unpark()
{
    if (!garbagePosition_) return;
    garbageList_->erase(*garbagePosition_);
    garbagePosition_.reset();
    garbageList_ = nullptr;
}

// ---------------------------------------------------------------------------------------

// A handle may be taken on a parked resource straight from its pointer (not through
// Find): it leaves the garbage list then, or a collection would destroy it under the
// handle.
ResourceHandle::ResourceHandle(LoadedResource* resource) : resource_(resource)
{
    if (resource_) {
        resource_->Unpark();
        ++resource_->references_;
        resource_->generation_ = currentGeneration;
    }
}

ResourceHandle::ResourceHandle(const ResourceHandle& other) : ResourceHandle(other.resource_) {}

ResourceHandle::ResourceHandle(ResourceHandle&& other) noexcept : resource_(std::exchange(other.resource_, nullptr)) {}

ResourceHandle& ResourceHandle::operator=(const ResourceHandle& other)
{
    // The new reference is taken before the old one goes: when both name the same
    // resource its count never touches 0, so it is neither parked nor destroyed.
    ResourceHandle copy(other);
    std::swap(resource_, copy.resource_);
    return *this;
}

ResourceHandle& ResourceHandle::operator=(ResourceHandle&& other) noexcept
{
    if (this != &other) {
        ResourceHandle taken(std::move(other));
        std::swap(resource_, taken.resource_);
    }
    return *this;
}

ResourceHandle::~ResourceHandle()
{
    Release();
}

void ResourceHandle::Release()
{
    LoadedResource* resource = std::exchange(resource_, nullptr);
    if (!resource) return;
    if (--resource->references_ > 0) return;
    if (resource->manager_) {
        resource->manager_->Release(resource);
    } else {
        // Its manager is gone (it was reported as leaked then); nobody else can reach it.
        std::unique_ptr<LoadedResource> orphan(resource);
    }
}

// ---------------------------------------------------------------------------------------

ResourceManager::ResourceManager()
{
    resources_.max_load_factor(1.0f);
    resources_.rehash(8);
    auto& slots = Registry();
    auto freeSlot = std::find(slots.begin(), slots.end(), nullptr);
    if (freeSlot != slots.end()) {
        *freeSlot = this;
    } else {
        // More managers than the two the program uses (tests make their own): the
        // registry grows rather than leaving a manager out of collections.
        slots.push_back(this);
    }
    AddGeneration();
}

ResourceManager::~ResourceManager()
{
    CollectGarbage(0);

    // Whatever is still registered is still held somewhere. Report it in name order (a
    // stable order on every platform), free those that no handle holds, and let held ones
    // go with their last handle.
    std::vector<LoadedResource*> remaining;
    for (auto& [name, resource] : resources_) remaining.push_back(resource.get());
    std::sort(remaining.begin(), remaining.end(),
              [](const LoadedResource* a, const LoadedResource* b) { return a->Name() < b->Name(); });
    for (LoadedResource* resource : remaining) {
        try {
            Exception leak(resource->Name());
            leak << L"Reference count for loaded resource " << resource->Name() << L" is " << resource->References()
                 << L".";
            ErrorCallback(leak);
        } catch (...) {
            // A destructor reports; it never throws.
        }
    }
    // Detach everything first: deleting an unheld resource may release held ones, whose
    // last release must then neither reach this manager nor a map being cleared.
    std::vector<std::unique_ptr<LoadedResource>> unheld;
    for (auto& [name, resource] : resources_) {
        resource->garbageList_ = nullptr;
        resource->garbagePosition_.reset();
        resource->manager_ = nullptr;
        if (resource->references_ > 0) {
            (void)resource.release();
        } else {
            unheld.push_back(std::move(resource));
        }
    }
    resources_.clear();
    unheld.clear();
    generations_.clear();

    for (ResourceManager*& slot : Registry()) {
        if (slot == this) slot = nullptr;
    }
}

LoadedResource* ResourceManager::Find(const std::wstring& name)
{
    auto found = resources_.find(name);
    if (found == resources_.end()) return nullptr;
    LoadedResource* resource = found->second.get();
    // Revive a parked resource. A second find without a handle in between finds it no
    // longer parked and leaves the lists alone.
    resource->Unpark();
    return resource;
}

void ResourceManager::AddResource(std::unique_ptr<LoadedResource> resource)
{
    if (!resource) return;
    resource->manager_ = this;
    const std::wstring name = resource->Name();
    auto [where, added] = resources_.try_emplace(name, nullptr);
    if (!added) {
        // Two resources under one name would leave one of them unreachable and undeletable.
        Exception duplicate(name);
        duplicate << L"A resource of this name is already registered";
        throw duplicate;
    }
    where->second = std::move(resource);
}

void ResourceManager::Release(LoadedResource* resource)
{
    if (!resource || resource->references_ > 0 || resource->garbagePosition_) return;
    if (garbageThreshold < resource->generation_) {
        ParkInGarbage(resource);
    } else {
        Destroy(resource);
    }
}

void ResourceManager::ParkInGarbage(LoadedResource* resource)
{
    GarbageGeneration* generation = FindGeneration(resource->generation_);
    if (!generation) {
        // No list for its generation (it was collected already): nothing could revive it
        // in time, so it goes now rather than sit in a list that is never walked.
        Destroy(resource);
        return;
    }
    generation->parked.push_back(resource);
    resource->garbageList_ = &generation->parked;
    resource->garbagePosition_ = std::prev(generation->parked.end());
}

void ResourceManager::AddGeneration()
{
    if (!generations_.empty() && generations_.back().number == currentGeneration) return;
    generations_.push_back({currentGeneration, {}});
}

void ResourceManager::DestroyResources(std::list<LoadedResource*>& resources)
{
    for (LoadedResource* resource : resources) {
        resource->garbageList_ = nullptr;
        resource->garbagePosition_.reset();
        Destroy(resource);
    }
    resources.clear();
}

std::vector<std::pair<uint32_t, size_t>> ResourceManager::GarbageGenerations() const
{
    std::vector<std::pair<uint32_t, size_t>> result;
    for (const auto& generation : generations_) result.emplace_back(generation.number, generation.parked.size());
    return result;
}

std::vector<LoadedResource*> ResourceManager::Resources() const
{
    std::vector<LoadedResource*> all;
    all.reserve(resources_.size());
    for (const auto& [name, resource] : resources_) all.push_back(resource.get());
    return all;
}

bool ResourceManager::DestroyUnheld(LoadedResource* resource)
{
    if (resource == nullptr || resource->references_ > 0) return false;
    const auto found = resources_.find(resource->Name());
    if (found == resources_.end() || found->second.get() != resource) return false;
    if (resource->garbagePosition_) {
        resource->garbageList_->erase(*resource->garbagePosition_);
        resource->garbagePosition_.reset();
        resource->garbageList_ = nullptr;
    }
    Destroy(resource);
    return true;
}

std::unique_ptr<LoadedResource> ResourceManager::Unregister(LoadedResource* resource)
{
    auto found = resources_.find(resource->Name());
    if (found == resources_.end() || found->second.get() != resource) return nullptr;
    std::unique_ptr<LoadedResource> owned = std::move(found->second);
    resources_.erase(found);
    return owned;
}

void ResourceManager::Destroy(LoadedResource* resource)
{
    // Out of the map before it is deleted: its destructor may release handles of other
    // resources of this manager, and they must not meet a half-deleted entry.
    std::unique_ptr<LoadedResource> owned = Unregister(resource);
    owned.reset();
}

ResourceManager::GarbageGeneration* ResourceManager::FindGeneration(uint32_t number)
{
    for (auto& generation : generations_) {
        if (generation.number == number) return &generation;
    }
    return nullptr;
}

void ResourceManager::CollectUpTo(uint32_t threshold)
{
    // Detach the old generations first: destroying a resource can release others, which
    // then park in the younger generations that stay.
    std::list<GarbageGeneration> old;
    auto end = generations_.begin();
    while (end != generations_.end() && end->number <= threshold) ++end;
    old.splice(old.begin(), generations_, generations_.begin(), end);
    for (auto& generation : old) DestroyResources(generation.parked);
}

// ---------------------------------------------------------------------------------------

ResourceManager& GetDefaultResourceManager()
{
    static ResourceManager manager;
    return manager;
}

void StartResourceGeneration()
{
    ++currentGeneration;
    for (ResourceManager* manager : LiveManagers()) manager->AddGeneration();
}

void CollectGarbage(uint32_t generationsToKeep)
{
    if (currentGeneration < generationsToKeep) return;
    garbageThreshold = currentGeneration - generationsToKeep;
    for (ResourceManager* manager : LiveManagers()) manager->CollectUpTo(garbageThreshold);
    if (generationsToKeep == 0) {
        for (ResourceManager* manager : LiveManagers()) manager->AddGeneration();
    }
}

uint32_t CurrentResourceGeneration()
{
    return currentGeneration;
}

uint32_t GarbageThreshold()
{
    return garbageThreshold;
}

}  // namespace Resource
