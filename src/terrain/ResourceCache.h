// The terrain resource cache: every terrain content file is read once into its record
// and shared by counted handles from a resource manager (the default one unless a
// caller says otherwise). One getter serves every kind; a kind is a record type with
// a static ReadFile(path).
#pragma once

#include <cstdint>
#include <exception>
#include <memory>
#include <string>

#include "Resource/Exception.h"
#include "Resource/FileResource.h"
#include "Resource/ResourceManager.h"

namespace Terrain {

// A cached file: the resource part (name = the path as requested) and the record.
template <class Record> class TerrainResource : public Resource::LoadedResource {
public:
    TerrainResource(std::wstring path, Resource::ResourceManager* manager)
        : LoadedResource(std::move(path), manager), data(Record::ReadFile(Name()))
    {
    }

    Record data;
};

template <class Record> using TerrainHandle = Resource::Handle<TerrainResource<Record>>;

// The handle of `path`: the loaded (or parked) resource, else the file read and
// registered, through the common getter; every failure is reported once.
template <class Record> TerrainHandle<Record> GetTerrainResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    const Resource::GetterScope scope;
    return Resource::GetOrLoadFile<TerrainResource<Record>>(
        manager, path,
        [&](const std::wstring& from) { return std::make_unique<TerrainResource<Record>>(from, &manager); },
        &Resource::ReportOnce, L"terrain file");
}

// The short-read failure of binary terrain files: a Resource::Exception named by the
// file, saying where the bytes ran out.
[[noreturn]] void ThrowFileTooShort(const std::wstring& where, uint64_t offset, const std::string& problem);

// dest := src as a counted copy; nothing when both are the same handle.
inline void AssignResourceHandle(Resource::ResourceHandle& dest, const Resource::ResourceHandle& src)
{
    if (&dest != &src) dest = src;
}

}  // namespace Terrain
