// The settings store kept at a path.
#include "file/ConfigFile.h"

#include "file/FileAccess.h"

#include <iostream>
#include <sstream>

namespace File {

// Ties a settings store to one path and skips writes that would change nothing. Construction makes
// a missing file and loads it; afterwards the change hooks set the flag that Save tests.
ConfigFile::ConfigFile(std::wstring path, bool& loaded) : ConfigFile(std::move(path), loaded, false) {}

ConfigFile::ConfigFile(std::wstring path, bool& loaded, bool ownerOnly) : path_(std::move(path)), ownerOnly_(ownerOnly)
{
    if (!PathExists(NormalisePath(path_, L'/'))) CreateEmpty(path_, ownerOnly_);
    loaded = Load();
}

bool ConfigFile::Load()
{
    // Parsing goes into a separate store, so a failed read cannot disturb the current settings.
    // The result and error text are replaced even then.
    SettingsFile fresh;
    std::ostringstream errors;
    lastLoad_ = fresh.Load(path_, errors);
    loadErrors_ = errors.str();
    std::cerr << loadErrors_;
    // What parsed of a file with bad lines is kept: a bad line costs only itself.
    if (lastLoad_ != kLoaded && lastLoad_ != kParseFailed) return false;
    Assign(fresh);
    return true;
}

bool ConfigFile::Save()
{
    if (!changed_) return true;
    if (!SettingsFile::Save(path_, ownerOnly_)) return false;
    // Cleared only after a successful write, so a failed Save is tried again by the next call.
    // Clearing before the callbacks run keeps the flag set if one of them changes a setting.
    changed_ = false;
    saved.Invoke();
    return true;
}

void ConfigFile::OnCategoryAdded(const std::wstring& category)
{
    // The flag is set before the base handler runs, so code reached from there already sees
    // Changed() as true.
    changed_ = true;
    SettingsFile::OnCategoryAdded(category);
}

void ConfigFile::OnCategoryRemoved(const std::wstring& category)
{
    changed_ = true;
    SettingsFile::OnCategoryRemoved(category);
}

void ConfigFile::OnSettingAdded(const std::wstring& category, const std::wstring& key)
{
    changed_ = true;
    SettingsFile::OnSettingAdded(category, key);
}

void ConfigFile::OnSettingRemoved(const std::wstring& category, const std::wstring& key)
{
    changed_ = true;
    SettingsFile::OnSettingRemoved(category, key);
}

void ConfigFile::OnSettingChanged(const std::wstring& category, const std::wstring& key, const std::wstring& value)
{
    changed_ = true;
    SettingsFile::OnSettingChanged(category, key, value);
}

}  // namespace File
