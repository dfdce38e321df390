// The settings store: parsing, writing, typed access and change notifications.
#include "file/SettingsFile.h"

#include "app/Strings.h"
#include "file/FileAccess.h"
#include "platform/Files.h"
#include "platform/Text.h"

#include <iostream>
#include <locale>
#include <sstream>
#include <utility>

namespace File {

namespace {

// Turns INI-style text into a sorted map of categories and back, and tells subscribers when the
// setters change it. Load decodes the bytes and fills the map silently, while Save and Write both
// go through Format, which refuses a setting the reader would not take back. The getters look up
// through Find and convert the stored text on each call, so only text is held. The int, float and
// bool setters make text and hand it to SetString, as do CopyInto, Assign and Merge, so change
// notices come from that one place.
std::wstring DecodeSettingsText(const std::vector<uint8_t>& bytes)
{
    const std::span<const uint8_t> all(bytes);
    // The mark is cut off before decoding, so it does not end up as a character in front of the
    // first line.
    if (bytes.size() >= 2 && bytes[0] == 0xFF && bytes[1] == 0xFE) return Platform::WideFromUtf16Le(all.subspan(2));
    if (bytes.size() >= 3 && bytes[0] == 0xEF && bytes[1] == 0xBB && bytes[2] == 0xBF) {
        const std::span<const uint8_t> rest = all.subspan(3);
        return Platform::WideFromUtf8(std::string_view(reinterpret_cast<const char*>(rest.data()), rest.size()));
    }
    return Utility::WidenString(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// One byte per character while every unit fits in one, which is also what older
// builds read; otherwise UTF-16LE behind a byte-order mark, so nothing is lost.
std::vector<uint8_t> EncodeSettingsText(const std::wstring& text)
{
    bool fitsOneByte = true;
    for (const wchar_t c : text)
        if (static_cast<uint32_t>(c) > 0xFF) fitsOneByte = false;
    // One wide character switches the whole file: U+00E9 (233) still fits a byte, U+20AC (8364)
    // does not. Text from Format is empty or starts with '[', so the one-byte form cannot be
    // mistaken for one of the marks DecodeSettingsText looks for.
    if (fitsOneByte) {
        const std::string narrow = Utility::NarrowString(text);
        return std::vector<uint8_t>(narrow.begin(), narrow.end());
    }
    std::vector<uint8_t> bytes{0xFF, 0xFE};
    Platform::AppendUtf16Le(bytes, text);
    return bytes;
}

bool HasLineBreak(std::wstring_view text)
{
    return text.find_first_of(L"\r\n") != std::wstring_view::npos;
}

// Whether the reader would take the line back as the category it was written for.
bool CategoryReadsBack(const std::wstring& name)
{
    // Load needs the first ']' to be the last character of the line, so a name holding one would
    // make its own header a bad category.
    return !HasLineBreak(name) && name.find(L']') == std::wstring::npos;
}

// Whether the reader would take key=value back as a setting with that key. Losing
// white space at the line's two ends is tolerated; anything that changes the file's
// structure (or makes it unreadable, which loses every setting) is not.
bool SettingReadsBack(const std::wstring& key, const std::wstring& value)
{
    if (HasLineBreak(key) || HasLineBreak(value) || key.find(L'=') != std::wstring::npos) return false;
    // Builds the line as Load will see it after its trim. An empty key and value leave just "=",
    // which is under the two characters Load asks for, while an empty key with value "x" gives
    // "=x" and passes.
    const std::wstring line = Utility::TrimWhitespace(key + L"=" + value);
    if (line.size() < 2 || line == L"end" || line[0] == L';' || line[0] == L'[') return false;
    // Load splits at the first '=', which must therefore stand right after the key: " vol" and "5"
    // trim to "vol=5", with '=' at 3, the length of "vol".
    return line.find(L'=') == Utility::TrimLeadingWhitespace(key).size();
}

}  // namespace

// Assign runs on an empty store, so it only adds. Virtual calls made here stay with this class, so
// a derived class's overrides do not run for the copied settings.
SettingsFile::SettingsFile(const SettingsFile& other)
{
    Assign(other);
}

SettingsFile::~SettingsFile() = default;

SettingsFile::LoadResult SettingsFile::Load(std::wstring_view path)
{
    return Load(path, std::cerr);
}

SettingsFile::LoadResult SettingsFile::Load(std::wstring_view path, std::ostream& errors)
{
    // A settings file is a few kilobytes; a huge one would cost many times its size as text.
    if (const std::optional<Platform::PathInfo> info = Platform::StatPath(path);
        info && !info->isDirectory && info->size > kMaxFileBytes) {
        errors << "The file holds " << info->size << " bytes, more than a settings file may (" << kMaxFileBytes
               << ")\n";
        return kTooLarge;
    }
    // Reached for up to 4194304 bytes, and also when the path gave no info or names a directory; a
    // failed read then gives kCannotOpen.
    const std::optional<std::vector<uint8_t>> bytes = Platform::ReadWholeFile(path);
    if (!bytes) return kCannotOpen;
    const std::wstring text = DecodeSettingsText(*bytes);

    // Points into categories_. Map nodes stay put when others are inserted, so the pointer holds
    // until the next category line replaces it.
    Keys* current = nullptr;
    // After a bad category line its settings belong nowhere: they go with it.
    bool inBadCategory = false;
    bool failed = false;
    int lineNumber = 0;
    size_t start = 0;
    // Lines of any length are read: a long value that Save wrote must load again. A bad
    // line is reported and skipped, so that it costs only itself.
    while (start < text.size()) {
        size_t end = text.find(L'\n', start);
        // A last line without a line feed ends at the text's end; start then becomes size + 1,
        // which stops the loop.
        if (end == std::wstring::npos) end = text.size();
        const std::wstring line = Utility::TrimWhitespace(std::wstring_view(text).substr(start, end - start));
        start = end + 1;

        if (line.empty() || line[0] == L';') continue;
        // Counted after the skip above, so the number in an error message leaves out blank and
        // comment lines.
        ++lineNumber;
        // The end mark stops reading even inside a bad category; whatever follows it is ignored.
        if (line == L"end") break;
        if (line[0] == L'[') {
            // The first ']' has to close the line: "[Audio]" has it at 6 of 7 characters and
            // yields "Audio", while "[Audio" and "[a]b]" are refused.
            if (line.find(L']') != line.size() - 1) {
                errors << "Line " << lineNumber << ": Bad category specification\n";
                failed = true;
                current = nullptr;
                inBadCategory = true;
                continue;
            }
            // The category comes into being here even if no setting follows, and one that exists
            // already is continued, not emptied.
            current = &categories_[line.substr(1, line.size() - 2)];
            inBadCategory = false;
            continue;
        }
        if (inBadCategory) continue;
        if (!current) {
            errors << "Line " << lineNumber << ": No categories have been specified\n";
            failed = true;
            continue;
        }
        // Split at the first '=', so a value may hold more of them: "a=b=c" gives key "a" and
        // value "b=c".
        const size_t equals = line.find(L'=');
        if (line.size() < 2 || equals == std::wstring::npos) {
            errors << "Line " << lineNumber << ": Failed to parse setting\n";
            failed = true;
            continue;
        }
        (*current)[line.substr(0, equals)] = line.substr(equals + 1);
    }
    return failed ? kParseFailed : kLoaded;
}

// Appends in the map's sorted order, so equal contents give equal text. On false the text holds a
// partial result, which Write and Save drop without using it.
bool SettingsFile::Format(std::wstring& text) const
{
    for (const auto& [category, keys] : categories_) {
        if (!CategoryReadsBack(category)) return false;
        text += L"[" + category + L"]\r\n";
        for (const auto& [key, value] : keys) {
            if (!SettingReadsBack(key, value)) return false;
            text += key + L"=" + value + L"\r\n";
        }
    }
    return true;
}

bool SettingsFile::Writable(const std::wstring& category, const std::wstring& key, const std::wstring& value)
{
    return CategoryReadsBack(category) && SettingReadsBack(key, value);
}

bool SettingsFile::Write(std::wostream& out) const
{
    if (!out) return false;
    std::wstring text;
    // The whole text is made before the stream is touched, so a setting that cannot be written
    // leaves no half output.
    if (!Format(text)) return false;
    out << text;
    return static_cast<bool>(out);
}

bool SettingsFile::Save(std::wstring_view path, bool ownerOnly) const
{
    std::wstring text;
    // Comes before the folders are made, so a refused setting changes nothing on disk.
    if (!Format(text)) return false;
    const std::wstring folder = GetDirectoryPart(path);
    // A bare file name has no directory part, and there is then nothing to create.
    if (!folder.empty() && !CreateDirectories(folder)) {
        std::cerr << "Failed to create directory for file \"" << Platform::Utf8FromWide(path) << "\"\n";
        return false;
    }
    return Platform::ReplaceFile(path, EncodeSettingsText(text), ownerOnly);
}

bool SettingsFile::CreateEmpty(std::wstring_view path, bool ownerOnly) const
{
    // Saves a fresh, empty store; the settings of the object it is called on are not involved.
    return SettingsFile().Save(path, ownerOnly);
}

// The pointer leads into the map and holds only until that setting is removed; a null result is
// what the getters turn into kMissing.
const std::wstring* SettingsFile::Find(const std::wstring& category, const std::wstring& key) const
{
    const auto keys = categories_.find(category);
    if (keys == categories_.end()) return nullptr;
    const auto value = keys->second.find(key);
    return value == keys->second.end() ? nullptr : &value->second;
}

SettingsFile::GetResult SettingsFile::GetString(const std::wstring& category, const std::wstring& key,
                                                std::wstring& out) const
{
    // Cleared first, so a missing setting leaves an empty text rather than the caller's old one.
    out.clear();
    const std::wstring* value = Find(category, key);
    if (!value) return kMissing;
    out = *value;
    return kFound;
}

namespace {

// Stream extraction of a number from the start of the text, in the classic locale;
// the output stays 0 when the text does not begin with one that fits.
template <class T> SettingsFile::GetResult ReadNumber(const std::wstring* text, T& out)
{
    out = T{};
    if (!text) return SettingsFile::kMissing;
    // Extraction stops at the first character that does not fit: as an integer "12abc" gives 12
    // and "1.5" gives 1, both kFound.
    std::wistringstream in(*text);
    in.imbue(std::locale::classic());
    T value{};
    in >> value;
    // An integer out of range sets the fail bit but also stores the type's limit in value, so out
    // is written only past this check.
    if (in.fail()) return SettingsFile::kWrongType;
    out = value;
    return SettingsFile::kFound;
}

}  // namespace

SettingsFile::GetResult SettingsFile::GetInt(const std::wstring& category, const std::wstring& key,
                                             int32_t& out) const
{
    return ReadNumber(Find(category, key), out);
}

SettingsFile::GetResult SettingsFile::GetFloat(const std::wstring& category, const std::wstring& key,
                                               float& out) const
{
    return ReadNumber(Find(category, key), out);
}

SettingsFile::GetResult SettingsFile::GetBool(const std::wstring& category, const std::wstring& key,
                                              bool& out) const
{
    out = false;
    const std::wstring* value = Find(category, key);
    if (!value) return kMissing;
    // Compared exactly: "True" or "1" is kWrongType, with out left false.
    if (*value == L"true") {
        out = true;
        return kFound;
    }
    return *value == L"false" ? kFound : kWrongType;
}

// Announces the category before the key exists, then the key while its text is still empty.
// Writing through the returned reference raises no change notice; SetString does that itself. The
// reference lasts until the setting is removed.
std::wstring& SettingsFile::FindOrCreate(const std::wstring& category, const std::wstring& key)
{
    // Copies: the caller's strings may live in this map, and subscribers may change it.
    const std::wstring categoryName = category;
    const std::wstring keyName = key;
    if (categories_.find(categoryName) == categories_.end()) {
        categories_[categoryName];
        OnCategoryAdded(categoryName);
    }
    // Looked up by name again, since the category hook just called may have erased the category;
    // the index operator then makes it anew.
    Keys& keys = categories_[categoryName];
    if (keys.find(keyName) == keys.end()) {
        keys[keyName];
        OnSettingAdded(categoryName, keyName);
    }
    // Looked up again: a subscriber may have removed what was just made.
    return categories_[categoryName][keyName];
}

// A new setting given "5" raises added, then changed; a new one given an empty text raises added
// alone, as the stored text already matches.
bool SettingsFile::SetString(const std::wstring& category, const std::wstring& key, std::wstring_view text)
{
    const std::wstring categoryName = category;
    const std::wstring keyName = key;
    // Copied before FindOrCreate: the view may point at a stored value that a subscriber changes
    // or removes meanwhile.
    const std::wstring newValue(text);
    std::wstring& stored = FindOrCreate(categoryName, keyName);
    if (stored != newValue) {
        stored = newValue;
        // Hands over the local copies, not the stored reference, which a subscriber could
        // invalidate by removing the setting.
        OnSettingChanged(categoryName, keyName, newValue);
    }
    return true;
}

bool SettingsFile::SetInt(const std::wstring& category, const std::wstring& key, int32_t value)
{
    return SetString(category, key, std::to_wstring(value));
}

bool SettingsFile::SetFloat(const std::wstring& category, const std::wstring& key, float value)
{
    std::wostringstream text;
    text.imbue(std::locale::classic());
    // Changes are judged on the rounded text: 12.34 and 12.31 both become "12.3", so setting one
    // after the other announces nothing. 1234 becomes "1.23e+03".
    text.precision(3);
    text << value;
    if (!text) return false;
    return SetString(category, key, text.str());
}

bool SettingsFile::SetBool(const std::wstring& category, const std::wstring& key, bool value)
{
    return SetString(category, key, value ? L"true" : L"false");
}

// The last key takes its category with it. Both are erased before either hook runs, so subscribers
// see the final state, with the setting announced ahead of its category.
bool SettingsFile::Remove(const std::wstring& category, const std::wstring& key)
{
    // The arguments may be strings inside the map that the erase below destroys, and the hooks
    // still need the names.
    const std::wstring categoryName = category;
    const std::wstring keyName = key;
    const auto keys = categories_.find(categoryName);
    if (keys == categories_.end()) return false;
    const auto value = keys->second.find(keyName);
    if (value == keys->second.end()) return false;
    keys->second.erase(value);
    const bool categoryWent = keys->second.empty();
    if (categoryWent) categories_.erase(keys);
    OnSettingRemoved(categoryName, keyName);
    if (categoryWent) OnCategoryRemoved(categoryName);
    return true;
}

bool SettingsFile::RemoveCategory(const std::wstring& category)
{
    return categories_.erase(category) != 0;
}

// Works setting by setting, so a category without settings is not carried over.
void SettingsFile::CopyInto(SettingsFile& other) const
{
    // A snapshot: the other's subscribers may change this file as well.
    const Categories settings = categories_;
    for (const auto& [category, keys] : settings)
        for (const auto& [key, value] : keys) other.SetString(category, key, value);
}

void SettingsFile::Assign(const SettingsFile& other)
{
    if (&other == this) return;
    const Categories wanted = other.categories_;
    // Collected first because Remove erases from the very map this loop walks.
    std::vector<std::pair<std::wstring, std::wstring>> extra;
    for (const auto& [category, keys] : categories_) {
        const auto otherKeys = wanted.find(category);
        for (const auto& entry : keys)
            if (otherKeys == wanted.end() || otherKeys->second.find(entry.first) == otherKeys->second.end())
                extra.emplace_back(category, entry.first);
    }
    for (const auto& [category, key] : extra) Remove(category, key);
    for (const auto& [category, keys] : wanted)
        for (const auto& [key, value] : keys) SetString(category, key, value);
}

// Presence decides, not content: a key held here with an empty text is kept as it is.
void SettingsFile::Merge(const SettingsFile& other)
{
    const Categories offered = other.categories_;
    for (const auto& [category, keys] : offered)
        for (const auto& [key, value] : keys)
            if (!Find(category, key)) SetString(category, key, value);
}

bool SettingsFile::Equals(const SettingsFile& other) const
{
    // Counts categories, so a file with an extra empty category is not equal to one without it.
    if (categories_.size() != other.categories_.size()) return false;
    const auto contains = [](const Categories& in, const Categories& of) {
        for (const auto& [category, keys] : of) {
            const auto found = in.find(category);
            if (found == in.end()) return false;
            for (const auto& [key, value] : keys) {
                const auto entry = found->second.find(key);
                if (entry == found->second.end() || entry->second != value) return false;
            }
        }
        return true;
    };
    // Both directions are needed: if this file has only x in a category and the other has x and y,
    // the first check passes and the second fails.
    return contains(other.categories_, categories_) && contains(categories_, other.categories_);
}

// The names come out in the map's sorted order, as copies that stay valid when the store changes.
std::vector<std::wstring> SettingsFile::GetCategoryNames() const
{
    std::vector<std::wstring> names;
    names.reserve(categories_.size());
    for (const auto& entry : categories_) names.push_back(entry.first);
    return names;
}

void SettingsFile::OnCategoryAdded(const std::wstring&) {}

void SettingsFile::OnCategoryRemoved(const std::wstring&) {}

// The subscriber list is invoked here and in the two hooks below, so an override that does not
// call the base version silences the subscribers.
void SettingsFile::OnSettingAdded(const std::wstring& category, const std::wstring& key)
{
    settingAdded.Invoke(category, key);
}

void SettingsFile::OnSettingRemoved(const std::wstring& category, const std::wstring& key)
{
    settingRemoved.Invoke(category, key);
}

void SettingsFile::OnSettingChanged(const std::wstring& category, const std::wstring& key, const std::wstring& value)
{
    settingChanged.Invoke(category, key, value);
}

}  // namespace File
