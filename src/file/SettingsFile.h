// The INI-style settings store: categories of key=value texts kept sorted in memory,
// read from and written to a small text file, with typed getters and setters that
// announce additions, removals and changes.
#pragma once

#include "app/CallbackList.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace File {

class SettingsFile {
public:
    // Results of the getters.
    enum GetResult : int { kFound = 0, kWrongType = 1, kMissing = 2 };
    // Results of Load.
    // kParseFailed keeps every line that did parse; kTooLarge reads nothing.
    enum LoadResult : int { kCannotOpen = 1, kParseFailed = 2, kLoaded = 3, kTooLarge = 4 };
    // The largest file Load reads.
    static constexpr uint64_t kMaxFileBytes = uint64_t{4} << 20;

    using Keys = std::map<std::wstring, std::wstring>;
    using Categories = std::map<std::wstring, Keys>;

    // (category, key); each subscriber gets its own copies of the texts.
    Utility::CallbackList<std::wstring, std::wstring> settingAdded;
    Utility::CallbackList<std::wstring, std::wstring> settingRemoved;
    // (category, key, new value)
    Utility::CallbackList<std::wstring, std::wstring, std::wstring> settingChanged;

    SettingsFile() = default;
    // A copy holds the other's settings and no subscribers.
    SettingsFile(const SettingsFile& other);
    SettingsFile& operator=(const SettingsFile&) = delete;
    virtual ~SettingsFile();

    // Merges the file into the current contents without notifications; later lines
    // for a key replace earlier ones. Parse errors are written to `errors` as
    // "Line <n>: <problem>"; the line in error (a bad category line: its whole
    // section) is left out and the rest is read. Text files are read as UTF-16LE after a FF FE mark, as
    // UTF-8 after an EF BB BF mark, else one byte per character (Latin-1).
    LoadResult Load(std::wstring_view path);
    LoadResult Load(std::wstring_view path, std::ostream& errors);
    // Creates the file's folders and replaces the file as a whole (written beside it,
    // then renamed over it), so an interrupted save leaves the old file. The file is one
    // byte per character while every character fits, else UTF-16LE with a FF FE mark.
    // False when the file cannot be written or a setting could not be read back as it
    // is (see Write); the old file is then untouched. With `ownerOnly` the file is
    // readable and writable by its owner alone (it holds a secret).
    bool Save(std::wstring_view path, bool ownerOnly = false) const;
    bool CreateEmpty(std::wstring_view path, bool ownerOnly = false) const;
    // The text form, lines ended by CR LF. False when the stream has failed, or when a
    // name or value would not read back as the same setting (a line break anywhere, a
    // ']' in a category, a '=' in a key, a line that would read as a comment, a
    // category, the end mark or nothing): such a file would lose settings on loading.
    bool Write(std::wostream& out) const;
    // Whether Write can hold this setting (see above).
    static bool Writable(const std::wstring& category, const std::wstring& key, const std::wstring& value);

    GetResult GetString(const std::wstring& category, const std::wstring& key, std::wstring& out) const;
    GetResult GetInt(const std::wstring& category, const std::wstring& key, int32_t& out) const;
    GetResult GetFloat(const std::wstring& category, const std::wstring& key, float& out) const;
    GetResult GetBool(const std::wstring& category, const std::wstring& key, bool& out) const;

    // Stores the text, creating what is missing; announces a change when the text differs.
    bool SetString(const std::wstring& category, const std::wstring& key, std::wstring_view text);
    bool SetInt(const std::wstring& category, const std::wstring& key, int32_t value);
    // General notation with 3 significant digits: 0.75, 12.3.
    bool SetFloat(const std::wstring& category, const std::wstring& key, float value);
    bool SetBool(const std::wstring& category, const std::wstring& key, bool value);

    // The stored value, after creating the category and the key (empty) when missing.
    std::wstring& FindOrCreate(const std::wstring& category, const std::wstring& key);
    bool Remove(const std::wstring& category, const std::wstring& key);
    // Drops a whole category without any notification.
    bool RemoveCategory(const std::wstring& category);

    // SetString on `other` for every setting of this file; the other's extras stay.
    void CopyInto(SettingsFile& other) const;
    // Makes this file hold exactly the other's settings, announcing real changes only.
    void Assign(const SettingsFile& other);
    // SetString for every setting of the other that this file lacks.
    void Merge(const SettingsFile& other);
    bool Equals(const SettingsFile& other) const;

    std::vector<std::wstring> GetCategoryNames() const;
    const Categories& All() const { return categories_; }

protected:
    virtual void OnCategoryAdded(const std::wstring& category);
    virtual void OnCategoryRemoved(const std::wstring& category);
    virtual void OnSettingAdded(const std::wstring& category, const std::wstring& key);
    virtual void OnSettingRemoved(const std::wstring& category, const std::wstring& key);
    virtual void OnSettingChanged(const std::wstring& category, const std::wstring& key, const std::wstring& value);

private:
    bool Format(std::wstring& text) const;
    const std::wstring* Find(const std::wstring& category, const std::wstring& key) const;

    Categories categories_;
};

}  // namespace File
