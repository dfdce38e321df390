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
#include "Resource/ResourceManager.h"
#include "app/MovedFiles.h"
#include "file/Exceptions.h"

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

namespace Detail {
// Nested getters (an edge type loading its ground types) let an inner failure pass
// through the outer getter unchanged: it is reported once, by the getter that met it.
class GetterScope {
public:
    GetterScope();
    ~GetterScope();
    GetterScope(const GetterScope&) = delete;
    GetterScope& operator=(const GetterScope&) = delete;
};
bool AlreadyReported(const std::exception& error);
void Report(const std::exception& error);

// A path that content names as one kind of file may already be loaded as another (a
// room dictionary naming a ground type where an edge type belongs): that is the
// content's error, never a reinterpretation of the record.
template <class Made> Made* AsKind(Resource::LoadedResource* found)
{
    if (Made* made = dynamic_cast<Made*>(found)) return made;
    Resource::Exception error(found->Name());
    error << L"Already loaded as another kind of terrain file";
    throw error;
}
}  // namespace Detail

// The handle of `path`: the loaded (or parked) resource, else the file read and
// registered. Every failure is reported through the error callback once and thrown
// on; a missing file is first looked for at its moved path while the moved-file index
// is on, and the resource is then registered under that path.
template <class Record> TerrainHandle<Record> GetTerrainResource(const std::wstring& path, Resource::ResourceManager& manager)
{
    using Made = TerrainResource<Record>;
    if (Resource::LoadedResource* found = manager.Find(path)) return TerrainHandle<Record>(Detail::AsKind<Made>(found));
    const Detail::GetterScope scope;
    std::unique_ptr<Made> made;
    try {
        made = std::make_unique<Made>(path, &manager);
    } catch (const File::FileNotFound& missing) {
        if (Detail::AlreadyReported(missing)) throw;
        Detail::Report(missing);
        const std::wstring moved = Utility::MovedFileIndexEnabled() ? Utility::ResolveMovedPath(path) : std::wstring();
        if (moved.empty()) throw;
        if (Resource::LoadedResource* found = manager.Find(moved))
            return TerrainHandle<Record>(Detail::AsKind<Made>(found));
        try {
            made = std::make_unique<Made>(moved, &manager);
        } catch (const std::exception& error) {
            if (!Detail::AlreadyReported(error)) Detail::Report(error);
            throw;
        }
    } catch (const std::exception& error) {
        if (!Detail::AlreadyReported(error)) Detail::Report(error);
        throw;
    }
    return TerrainHandle<Record>(manager.Add(std::move(made)));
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
