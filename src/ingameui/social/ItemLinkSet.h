// The item links of the chat input line: each a stretch of the typed text standing for
// an item, ordered by offset, at most 10. The k-th link is the server's link slot k:
// inserting one registers it (game message 3), an edit that touches a link removes the
// whole link and clears its slot, and an edit before a link moves it. Sending collapses
// each link to one "_" and hands the offsets on. Also the text and colour an item is
// shown with in chat.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Items {
class Item;
}

namespace Network {
class InstanceSession;
}

namespace UI {

struct ItemLink {
    size_t offset = 0;
    size_t length = 0;
    bool ownInventory = false;
    uint32_t inventoryId = 0;
    uint32_t itemId = 0;
    bool operator==(const ItemLink&) const = default;
};

// What a link's name is built from.
struct LinkNameParts {
    std::wstring baseName;     // the base item type's name
    std::wstring title;        // the unique or rare name, when identified
    std::wstring magicName;    // the magic item's name with its prefixes and suffixes
    bool superior = false;     // quality above 0 on a normal or unidentified item
};
// Four blanks, then title and ", " when there is a title, then the magic name or else
// the base name, with "Superior " in front for a superior item; " " without any name.
std::wstring LinkDisplayName(const LinkNameParts& parts);
LinkNameParts LinkNamePartsOf(const Items::Item& item);
std::wstring LinkDisplayName(const Items::Item& item);
// The colour of an item's link in a chat line.
uint32_t LinkColour(const Items::Item& item);
inline constexpr uint32_t kQuestLinkColour = 0xFF4AE63A;
inline constexpr uint32_t kDefaultLinkColour = 0xFFAA9E82;
inline constexpr uint32_t kGemLinkColour = 0xFF1BA29B;
// By rarity 0 to 3 (normal, magic, rare, unique).
inline constexpr uint32_t kRarityLinkColours[4] = {0xFFC8C8C8, 0xFF8888FF, 0xFFFFFF77, 0xFFAF6025};

class ItemLinkSet {
public:
    static constexpr size_t kMaxLinks = 10;

    // The session the slots are registered with (none: nothing is sent).
    void SetSession(Network::InstanceSession* session) { session_ = session; }

    bool Full() const { return links_.size() >= kMaxLinks; }
    // Inserts the link unless the set is full or a link has that offset, and registers
    // it under its index. The index, or -1 when refused.
    int Insert(const ItemLink& link);
    void Clear() { links_.clear(); }
    const std::vector<ItemLink>& Links() const { return links_; }
    bool Empty() const { return links_.empty(); }

    // An edit of the text about to happen: insertion of `length` characters at `start`,
    // or deletion of `length` characters from `start`. Links after it move; a link it
    // touches goes whole (its slot cleared with zeros) and the edit widens to take the
    // link's characters with it: `start` may move left, a deletion's `length` grows, and
    // an insertion's `removeFirst` says how many characters go at `start` before the
    // insertion. A link whose index changed is registered again under its new index, so
    // that the server's slots always match the line's links.
    enum class Edit { Insertion, Deletion };
    struct TextEdit {
        Edit kind = Edit::Insertion;
        size_t start = 0;
        size_t length = 0;
        size_t removeFirst = 0;
    };
    void OnEdit(TextEdit& edit);

    // The caret moved one step left (right) from `caret`: a caret at a link's end
    // (start) goes to its start (end).
    size_t SkipLeft(size_t caret) const;
    size_t SkipRight(size_t caret) const;

    // The text to send: each link's characters replaced by one "_", and each link's
    // position in that text. A link past the text's end ends the collapse.
    struct Collapsed {
        std::wstring text;
        std::vector<uint32_t> offsets;
    };
    static Collapsed Collapse(const std::wstring& text, const std::vector<ItemLink>& links);

    // A line recalled from the history: each link whose item `exists` no longer finds
    // becomes plain text, its first four characters replaced by "[stale link]"; the set
    // becomes the remaining links, each registered again under its new index. The text.
    std::wstring Restore(const std::wstring& text, const std::vector<ItemLink>& links,
                         const std::function<bool(const ItemLink&)>& exists);

private:
    void Register(size_t index, const ItemLink& link);

    Network::InstanceSession* session_ = nullptr;
    std::vector<ItemLink> links_;   // by offset
};

}  // namespace UI
