// The common getter of resources made from files: the registered resource of a path,
// else one made from the file and registered, with the moved-file fallback for a file
// that is missing.
#pragma once

#include <exception>
#include <memory>
#include <string>
#include <utility>

#include "Resource/Exception.h"
#include "Resource/ResourceManager.h"
#include "app/MovedFiles.h"
#include "file/Exceptions.h"

namespace Resource {

// Reports every failure through the error callback; true: go on to the fallback.
struct ReportEveryFailure {
    bool operator()(const std::exception& error) const
    {
        ErrorCallback(error);
        return true;
    }
};

// Nested getters (a material loading its textures, an edge type its ground types) let
// an inner failure pass through the outer getter unchanged: it is reported once, by
// the getter that met it. A getter opens a scope for as long as it runs.
class GetterScope {
public:
    GetterScope();
    ~GetterScope();
    GetterScope(const GetterScope&) = delete;
    GetterScope& operator=(const GetterScope&) = delete;
};

// Reports the failure unless a getter inside the outermost open scope already did;
// true when it was reported here. Outside every scope it always reports.
bool ReportOnce(const std::exception& error);

// The registered resource of `path`, else the one `make(path)` makes and keeps in the
// manager (it throws on failure). Every failure is handed to `report` and thrown on. A
// missing file is looked for at its moved path while the moved-file index is on,
// unless `report` answers false (a failure a nested getter has already dealt with):
// the resource of the moved path, kept under that path, is returned instead; when that
// fails too, its failure is reported and the first one is thrown on. `kind` names the
// resources of T in the error for a path registered as another kind.
template <class T, class Make, class Report = ReportEveryFailure>
Handle<T> GetOrMakeFile(ResourceManager& manager, const std::wstring& path, Make&& make, Report&& report = {},
                        const wchar_t* kind = L"resource")
{
    if (T* found = manager.FindAs<T>(path, kind)) return Handle<T>(found);
    try {
        return Handle<T>(make(path));
    } catch (const File::FileNotFound& missing) {
        if (!report(missing)) throw;
        const std::wstring moved = Utility::MovedFileIndexEnabled() ? Utility::ResolveMovedPath(path) : std::wstring();
        if (moved.empty()) throw;
        if (T* found = manager.FindAs<T>(moved, kind)) return Handle<T>(found);
        const std::exception_ptr first = std::current_exception();
        try {
            return Handle<T>(make(moved));
        } catch (const std::exception& error) {
            report(error);
            std::rethrow_exception(first);
        }
    } catch (const std::exception& error) {
        report(error);
        throw;
    }
}

// GetOrMakeFile for a resource that `load(path)` makes (it throws on failure) and the
// manager adds as it is.
template <class T, class Load, class Report = ReportEveryFailure>
Handle<T> GetOrLoadFile(ResourceManager& manager, const std::wstring& path, Load&& load, Report&& report = {},
                        const wchar_t* kind = L"resource")
{
    return GetOrMakeFile<T>(
        manager, path, [&](const std::wstring& from) { return manager.Add(load(from)); }, std::forward<Report>(report),
        kind);
}

}  // namespace Resource
