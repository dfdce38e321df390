// The skill pop-up stat filter list: per key, the heading text and the sorted stat
// identifiers to show, with named groups of identifiers shared between entries.
#pragma once

#include "Resource/ResourceManager.h"

#include <istream>
#include <map>
#include <string>
#include <vector>

namespace Stats {

class SkillStatList : public Resource::LoadedResource {
public:
    // Loads the file at the path (pack first, then disk).
    SkillStatList(const std::wstring& path, Resource::ResourceManager* manager);
    // Reads from a stream already open; the path names errors.
    SkillStatList(const std::wstring& path, Resource::ResourceManager* manager, std::wistream& in);

    // The key's list and text, or the defaults (those of the file's first entry).
    const std::vector<std::wstring>& ListFor(const std::wstring& key) const;
    const std::wstring& TextFor(const std::wstring& key) const;

    const std::map<std::wstring, std::wstring, std::less<>>& Texts() const { return texts_; }
    const std::map<std::wstring, std::vector<std::wstring>, std::less<>>& Lists() const { return lists_; }
    const std::map<std::wstring, std::vector<std::wstring>, std::less<>>& Groups() const { return groups_; }
    const std::wstring& DefaultText() const { return defaultText_; }
    const std::vector<std::wstring>& DefaultList() const { return defaultList_; }

private:
    void Read(std::wistream& in);
    std::vector<std::wstring> ReadBraceList(std::wistream& in);

    std::map<std::wstring, std::wstring, std::less<>> texts_;
    std::wstring defaultText_;
    std::map<std::wstring, std::vector<std::wstring>, std::less<>> lists_;
    std::vector<std::wstring> defaultList_;
    std::map<std::wstring, std::vector<std::wstring>, std::less<>> groups_;
};

using SkillStatListHandle = Resource::Handle<SkillStatList>;

// The manager's entry for the path, else the file loaded and registered; a load error
// is reported through the error callback and propagates.
SkillStatListHandle LoadSkillStatList(const std::wstring& path, Resource::ResourceManager& manager);

}  // namespace Stats
