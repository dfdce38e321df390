// The skill pop-up stat filter list.
#include "stats/SkillStatList.h"

#include "Resource/Exception.h"
#include "app/Strings.h"
#include "stats/TextFiles.h"

#include <algorithm>

namespace Stats {

namespace {

}  // namespace

// Parses a token stream into a heading and a list of stat names per key, and answers lookups from
// them with a fallback. Both constructors end in Read, which leaves each braced list to
// ReadBraceList. Groups are expanded there as they are met, so a group must stand before the
// entries that use it. Lookups return references into this object.
SkillStatList::SkillStatList(const std::wstring& path, Resource::ResourceManager* manager)
    : LoadedResource(path, manager)
{
    Read(*OpenTextFile(path));
}

SkillStatList::SkillStatList(const std::wstring& path, Resource::ResourceManager* manager, std::wistream& in)
    : LoadedResource(path, manager)
{
    Read(in);
}

void SkillStatList::Read(std::wistream& in)
{
    std::wstring token;
    while (Utility::ReadToken(in, token)) {
        if (token == L"group") {
            std::wstring name;
            Utility::ReadToken(in, name);
            // A group read again under the same name replaces the earlier one, but entries already
            // read keep the names they copied.
            groups_[name] = ReadBraceList(in);
            continue;
        }
        std::wstring text;
        if (!Utility::ReadQuotedString(in, text)) FailResource(Name(), L"SkillStatList file is improperly formatted.");
        // A repeated key replaces both its list and its text.
        std::vector<std::wstring>& list = lists_[token] = ReadBraceList(in);
        texts_[token] = text;
        // Each default is filled on its own, by the first list or the first text that is not
        // empty.
        if (defaultList_.empty()) defaultList_ = list;
        if (defaultText_.empty()) defaultText_ = text;
    }
}

std::vector<std::wstring> SkillStatList::ReadBraceList(std::wistream& in)
{
    std::wstring token;
    Utility::ReadToken(in, token);
    if (token != L"{") FailResource(L"", L"Encountered undexpected \"" + token + L"\"");
    std::vector<std::wstring> names;
    while (Utility::ReadToken(in, token) && token != L"}") {
        if (!token.empty() && token[0] == L'$') {
            const auto group = groups_.find(std::wstring_view(token).substr(1));
            if (group == groups_.end()) FailResource(L"", L"The stat group \"" + token.substr(1) + L"\" is not defined.");
            names.insert(names.end(), group->second.begin(), group->second.end());
        } else {
            names.push_back(token);
        }
    }
    // std::unique drops only equal neighbours, so the sort must come first: with g holding b and
    // a, { $g c a } becomes a, b, c.
    std::sort(names.begin(), names.end());
    names.erase(std::unique(names.begin(), names.end()), names.end());
    return names;
}

const std::vector<std::wstring>& SkillStatList::ListFor(const std::wstring& key) const
{
    const auto it = lists_.find(key);
    return it != lists_.end() ? it->second : defaultList_;
}

const std::wstring& SkillStatList::TextFor(const std::wstring& key) const
{
    const auto it = texts_.find(key);
    return it != texts_.end() ? it->second : defaultText_;
}

SkillStatListHandle LoadSkillStatList(const std::wstring& path, Resource::ResourceManager& manager)
{
    return Resource::GetOrLoad<SkillStatList>(manager, path,
                                              [&] { return std::make_unique<SkillStatList>(path, &manager); });
}

}  // namespace Stats
