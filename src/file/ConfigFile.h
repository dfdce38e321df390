// A settings store kept at one path: remembers whether anything changed since it was
// loaded or written, and writes itself only then.
#pragma once

#include "file/SettingsFile.h"

#include <string>

namespace File {

class ConfigFile : public SettingsFile {
public:
    // Creates an empty file (and its folders) when none exists at the path, then loads
    // it; `loaded` tells whether that worked. The changed flag starts clear and is set
    // by loading a file that holds any setting.
    ConfigFile(std::wstring path, bool& loaded);
    // With `ownerOnly` every write leaves the file readable by its owner alone.
    ConfigFile(std::wstring path, bool& loaded, bool ownerOnly);

    // Reads the file again; when it loads, this store becomes equal to it (true),
    // otherwise the contents stay as they were (false). A file with bad lines loads
    // without them (LastLoad() then says kParseFailed).
    bool Load();
    LoadResult LastLoad() const { return lastLoad_; }
    // The problems the last Load met, one "Line <n>: <problem>" a line.
    const std::string& LoadErrors() const { return loadErrors_; }
    // Writes the file when something changed since the last write (true when nothing
    // needed writing); a successful write clears the flag and fires `saved`.
    bool Save();

    bool Changed() const { return changed_; }
    void SetChanged(bool changed) { changed_ = changed; }
    const std::wstring& Path() const { return path_; }

    Utility::CallbackList<> saved;

protected:
    void OnCategoryAdded(const std::wstring& category) override;
    void OnCategoryRemoved(const std::wstring& category) override;
    void OnSettingAdded(const std::wstring& category, const std::wstring& key) override;
    void OnSettingRemoved(const std::wstring& category, const std::wstring& key) override;
    void OnSettingChanged(const std::wstring& category, const std::wstring& key, const std::wstring& value) override;

private:
    std::wstring path_;
    bool ownerOnly_ = false;
    bool changed_ = false;
    LoadResult lastLoad_ = kCannotOpen;
    std::string loadErrors_;
};

}  // namespace File
