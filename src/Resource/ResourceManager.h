// Named, counted, shared resources: the resource manager, the resource base class,
// counted handles and the garbage generations that keep released resources revivable.
#pragma once

#include <cstdint>
#include <list>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

#include "Resource/Exception.h"

namespace Resource {

class ResourceManager;

// Base of everything that is loaded once and shared by name. Resources belong to the
// main thread: counts are plain integers.
class LoadedResource {
public:
    LoadedResource(std::wstring name, ResourceManager* manager);
    virtual ~LoadedResource();
    LoadedResource(const LoadedResource&) = delete;
    LoadedResource& operator=(const LoadedResource&) = delete;

    const std::wstring& Name() const { return name_; }
    uint32_t Generation() const { return generation_; }
    int32_t References() const { return references_; }
    ResourceManager* Manager() const { return manager_; }
    bool IsParked() const { return garbagePosition_.has_value(); }

private:
    friend class ResourceManager;
    friend class ResourceHandle;

    // Takes a parked resource out of its garbage list (nothing for one not parked).
    void Unpark();

    // Where the resource waits while parked: its generation's list and its place there.
    std::list<LoadedResource*>* garbageList_ = nullptr;
    std::optional<std::list<LoadedResource*>::iterator> garbagePosition_;
    std::wstring name_;
    uint32_t generation_ = 0;
    int32_t references_ = 0;
    ResourceManager* manager_;
};

// One counted reference to a resource, or null. Taking a reference stamps the
// resource with the current generation; dropping the last hands it back to its manager.
class ResourceHandle {
public:
    ResourceHandle() = default;
    // Takes a reference to the resource (null gives a null handle).
    explicit ResourceHandle(LoadedResource* resource);
    ResourceHandle(const ResourceHandle& other);
    ResourceHandle(ResourceHandle&& other) noexcept;
    ResourceHandle& operator=(const ResourceHandle& other);
    ResourceHandle& operator=(ResourceHandle&& other) noexcept;
    ~ResourceHandle();

    // Drops the reference (possibly handing the resource back); the handle becomes null.
    void Release();
    // The same for handles of the graphics resource manager: its unregistration is a
    // virtual operation of the manager, so one path serves both.
    void Reset() { Release(); }

    LoadedResource* Get() const { return resource_; }
    explicit operator bool() const { return resource_ != nullptr; }
    friend bool operator==(const ResourceHandle& a, const ResourceHandle& b) { return a.resource_ == b.resource_; }

private:
    LoadedResource* resource_ = nullptr;
};

// A handle that knows the resource class it holds.
template <class T> class Handle : public ResourceHandle {
public:
    Handle() = default;
    explicit Handle(T* resource) : ResourceHandle(resource) {}
    T* Get() const { return static_cast<T*>(ResourceHandle::Get()); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }
};

// A derived manager (the graphics resource manager) overrides Unregister and
// DestroyResources; it calls CollectGarbage(0) in its own destructor, while its
// overrides still run, since this base destructor can only reach its own versions.
class ResourceManager {
public:
    ResourceManager();
    // Collects every manager's garbage, reports each resource still registered through
    // the error callback ("Reference count for loaded resource <name> is <n>."), and
    // leaves held resources to their last handle.
    virtual ~ResourceManager();
    ResourceManager(const ResourceManager&) = delete;
    ResourceManager& operator=(const ResourceManager&) = delete;

    // The registered resource of that exact name, or null. A parked resource is taken
    // out of its garbage list: the caller takes a handle to it at once.
    LoadedResource* Find(const std::wstring& name);
    // The same, for a resource of class T. One name space serves every class, so a name
    // registered for another class (content naming one kind of file where another
    // belongs) is refused with a Resource::Exception, "Already loaded as another kind of
    // <kind>", never reinterpreted; a parked one stays parked.
    template <class T> T* FindAs(const std::wstring& name, const wchar_t* kind = L"resource")
    {
        auto found = resources_.find(name);
        if (found == resources_.end()) return nullptr;
        T* resource = dynamic_cast<T*>(found->second.get());
        if (!resource) {
            Exception error(name);
            error << L"Already loaded as another kind of " << kind;
            throw error;
        }
        // As Find does, without looking the name up again.
        found->second->Unpark();
        return resource;
    }
    template <class T> Handle<T> FindHandle(const std::wstring& name) { return Handle<T>(FindAs<T>(name)); }

    // Registers the resource under its name and takes ownership of it. A name that is
    // already registered is refused with a Resource::Exception.
    template <class T> T* Add(std::unique_ptr<T> resource)
    {
        T* raw = resource.get();
        AddResource(std::unique_ptr<LoadedResource>(std::move(resource)));
        return raw;
    }

    // Called when the last handle of one of this manager's resources went away.
    void Release(LoadedResource* resource);
    void ParkInGarbage(LoadedResource* resource);
    // Appends an empty garbage generation for the current generation.
    void AddGeneration();
    // Unregisters and deletes each resource, in list order.
    virtual void DestroyResources(std::list<LoadedResource*>& resources);

    // Every registered resource, parked ones included, in no particular order (a copy:
    // the caller may destroy resources while walking it).
    std::vector<LoadedResource*> Resources() const;
    // Destroys a registered resource that no handle holds, parked or not (taking it out
    // of its garbage list first); false, and nothing done, for a held resource or one
    // registered elsewhere.
    bool DestroyUnheld(LoadedResource* resource);

    size_t ResourceCount() const { return resources_.size(); }
    size_t BucketCount() const { return resources_.bucket_count(); }
    // Generation numbers of the garbage lists, oldest first, with how many each holds.
    std::vector<std::pair<uint32_t, size_t>> GarbageGenerations() const;

protected:
    // Takes the resource out of this manager's lookup (the name map here; the graphics
    // manager also drops it from its device-event tables). The caller deletes it.
    // Returns the resource's ownership; null when it was not registered here.
    virtual std::unique_ptr<LoadedResource> Unregister(LoadedResource* resource);
    // Unregisters and deletes one resource.
    void Destroy(LoadedResource* resource);

private:
    friend void CollectGarbage(uint32_t generationsToKeep);
    friend void StartResourceGeneration();

    struct GarbageGeneration {
        uint32_t number;
        std::list<LoadedResource*> parked;
    };

    void AddResource(std::unique_ptr<LoadedResource> resource);
    GarbageGeneration* FindGeneration(uint32_t number);
    void CollectUpTo(uint32_t threshold);

    std::unordered_map<std::wstring, std::unique_ptr<LoadedResource>> resources_;
    std::list<GarbageGeneration> generations_;
};

// The program's default manager, created on first call and destroyed at process exit.
ResourceManager& GetDefaultResourceManager();

// Starts a new generation in every manager.
void StartResourceGeneration();
// Destroys, in every manager, what was last handed out more than the given number of
// generations ago; 0 destroys every parked resource.
void CollectGarbage(uint32_t generationsToKeep);
uint32_t CurrentResourceGeneration();
uint32_t GarbageThreshold();

// The usual getter: the registered resource of that name, or else a new one made by
// `load` (which throws on failure) and registered. A failure, or the name taken by a
// resource of another class, is reported through the error callback and rethrown.
template <class T, class Load> Handle<T> GetOrLoad(ResourceManager& manager, const std::wstring& name, Load&& load)
{
    std::unique_ptr<T> made;
    try {
        if (T* found = manager.FindAs<T>(name)) return Handle<T>(found);
        made = load();
    } catch (const std::exception& error) {
        NoteContentFailure(name, error.what());
        ErrorCallback(error);
        throw;
    }
    return Handle<T>(manager.Add(std::move(made)));
}

}  // namespace Resource
