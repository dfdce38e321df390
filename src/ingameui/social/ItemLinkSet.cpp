/*
 * Keeps the item links of a chat line sorted by offset and in step with the session's numbered
 * slots, and works out the name and colour an item is shown with. Insert, OnEdit and Restore
 * change the set and send slots through Register. OnEdit has to run before the text changes,
 * because it may widen the edit the caller is about to make. Collapse turns a line and its links
 * into the text to send, and Restore rebuilds the set from a recalled line.
 */
#include "ingameui/social/ItemLinkSet.h"

#include "items/Components.h"
#include "items/Item.h"
#include "items/ItemComponentTypes.h"
#include "network/instance/InstanceSession.h"

#include <algorithm>

namespace UI {

std::wstring LinkDisplayName(const LinkNameParts& parts)
{
    // "Superior " is added before the four blanks, so the blanks stay in front: a superior "Ring"
    // gives "    Superior Ring". An item with neither title nor name returns early and gets no
    // such prefix.
    const std::wstring& name = parts.magicName.empty() ? parts.baseName : parts.magicName;
    if (parts.title.empty() && name.empty()) return L" ";
    std::wstring text = parts.title.empty() ? std::wstring() : parts.title + L", ";
    text += name;
    if (parts.superior) text = L"Superior " + text;
    return L"    " + text;
}

LinkNameParts LinkNamePartsOf(const Items::Item& item)
{
    LinkNameParts parts;
    // The base name is read first because the magic name is built from it.
    if (const auto* base = item.TypeOf<Items::BaseType>()) parts.baseName = base->typeName;
    if (const auto* mods = item.Get<Items::Mods>()) {
        // An unidentified item keeps title and magicName empty, so its link shows the base name
        // and does not give away its properties.
        if (mods->mods.identified) {
            parts.title = Items::JoinNameWords(mods->mods.nameWords);
            if (mods->mods.rarity == 1) parts.magicName = Items::BuildMagicItemName(parts.baseName, mods->mods);
        }
        // With quality 10, an identified rare item is not superior, but the same item unidentified
        // is. An item without a Mods component never gets here and stays not superior.
        parts.superior = (mods->mods.rarity == 0 || !mods->mods.identified) && Items::QualityOf(item) != 0 &&
                         item.Get<Items::Quality>() != nullptr;
    }
    return parts;
}

std::wstring LinkDisplayName(const Items::Item& item) { return LinkDisplayName(LinkNamePartsOf(item)); }

uint32_t LinkColour(const Items::Item& item)
{
    // Tested first, so a quest item keeps the quest colour even when it also has a rarity.
    if (const auto* quest = item.Get<Items::Quest>(); quest != nullptr && quest->value != 0) return kQuestLinkColour;
    if (const auto* mods = item.Get<Items::Mods>()) {
        // The bound keeps a rarity of 4 or more from reading past the four-entry table. An item
        // with Mods returns here, so the gem test below is for items without them.
        return mods->mods.rarity < 4 ? kRarityLinkColours[mods->mods.rarity] : kDefaultLinkColour;
    }
    if (item.Get<Items::SkillGem>() != nullptr) return kGemLinkColour;
    return kDefaultLinkColour;
}

void ItemLinkSet::Register(size_t index, const ItemLink& link)
{
    if (session_ == nullptr) return;
    // A default ItemLink is how OnEdit asks for a slot to be cleared. The link's offset and length
    // are not sent in either case.
    if (link.inventoryId == 0 && link.itemId == 0 && !link.ownInventory) {
        session_->SendChatItemLink(static_cast<uint32_t>(index), 0, 0, 0);
        return;
    }
    session_->SendChatItemLink(static_cast<uint32_t>(index), link.inventoryId, link.itemId, link.ownInventory ? 1 : 0);
}

int ItemLinkSet::Insert(const ItemLink& link)
{
    if (Full()) return -1;
    // Finds the first held link at or after the new offset, so inserting there keeps the order.
    // With links at 3 and 20, a new one at 12 gets index 1. A refused link changes neither the set
    // nor a slot.
    const auto at = std::lower_bound(links_.begin(), links_.end(), link.offset,
                                     [](const ItemLink& held, size_t offset) { return held.offset < offset; });
    if (at != links_.end() && at->offset == link.offset) return -1;
    const size_t index = static_cast<size_t>(at - links_.begin());
    links_.insert(at, link);
    Register(index, link);
    return static_cast<int>(index);
}

void ItemLinkSet::OnEdit(TextEdit& edit)
{
    if (links_.empty()) return;
    // The copy is needed twice: the loop erases from links_ while walking the old links, and the
    // last loop compares new indexes with the old ones.
    const std::vector<ItemLink> before = links_;
    std::vector<ItemLink> moved;
    size_t removedTotal = 0;
    for (const ItemLink& link : before) {
        // An edit at or after a link's end does not touch it, so typing directly behind a link
        // leaves it whole.
        if (edit.start >= link.offset + link.length) continue;
        const auto found = std::find(links_.begin(), links_.end(), link);
        const size_t index = static_cast<size_t>(found - links_.begin());
        links_.erase(found);
        const bool insertion = edit.kind == Edit::Insertion;
        if ((insertion && edit.start <= link.offset) || (!insertion && edit.start + edit.length <= link.offset)) {
            ItemLink shifted = link;
            // Links are visited by offset, so the edit is already widened by the touched links
            // before this one. Take links at 5 and 12, the first 4 long. Inserting 1 character at
            // 7 removes the first link and moves the second to 12 + 1 - 4 = 9. Deleting 1
            // character at 8 widens to 4 characters from 5 and moves it to 8.
            shifted.offset = insertion ? link.offset + edit.length - removedTotal : link.offset - edit.length;
            moved.push_back(shifted);
            continue;
        }
        Register(index, ItemLink{});
        // The end is taken before start moves left, since a deletion's length is measured from the
        // new start. A deletion of 8 to 14 that touches a link at 5 to 9 becomes 5 to 14, length
        // 9.
        const size_t end = std::max(edit.start + (insertion ? 0 : edit.length), link.offset + link.length);
        edit.start = std::min(edit.start, link.offset);
        if (insertion) {
            removedTotal += link.length;
            edit.removeFirst += link.length;
        } else {
            edit.length = end - edit.start;
        }
    }
    for (const ItemLink& link : moved) {
        const auto at = std::lower_bound(links_.begin(), links_.end(), link.offset,
                                         [](const ItemLink& held, size_t offset) { return held.offset < offset; });
        links_.insert(at, link);
    }
    // A link now at another index than before the edit: its slot is that index's now.
    for (size_t index = 0; index < links_.size(); ++index) {
        const ItemLink& link = links_[index];
        // The offset is left out of the comparison because the edit may have changed it.
        const auto was = std::find_if(before.begin(), before.end(), [&](const ItemLink& old) {
            return old.inventoryId == link.inventoryId && old.itemId == link.itemId &&
                   old.ownInventory == link.ownInventory && old.length == link.length;
        });
        if (was != before.end() && static_cast<size_t>(was - before.begin()) != index) Register(index, link);
    }
}

size_t ItemLinkSet::SkipLeft(size_t caret) const
{
    // A caret that is not at a link's end comes back unchanged. Where links at 5 to 9 and 9 to 13
    // meet, SkipLeft(9) gives 5 and SkipRight(9) gives 13.
    for (const ItemLink& link : links_)
        if (caret == link.offset + link.length) return link.offset;
    return caret;
}

size_t ItemLinkSet::SkipRight(size_t caret) const
{
    for (const ItemLink& link : links_)
        if (caret == link.offset) return link.offset + link.length;
    return caret;
}

ItemLinkSet::Collapsed ItemLinkSet::Collapse(const std::wstring& text, const std::vector<ItemLink>& links)
{
    Collapsed collapsed{text, {}};
    // Counts the characters removed so far, since offsets refer to the full text. Links at 3
    // (length 6) and 12 (length 5) give offsets 3 and 12 - 5 = 7.
    size_t shift = 0;
    for (const ItemLink& link : links) {
        // Either case would wrap an unsigned subtraction below. Stopping here leaves fewer offsets
        // than links.
        if (link.offset < shift || link.length == 0) break;
        const size_t at = link.offset - shift;
        if (at + link.length > collapsed.text.size()) break;
        collapsed.text.replace(at, link.length, L"_");
        collapsed.offsets.push_back(static_cast<uint32_t>(at));
        shift += link.length - 1;
    }
    return collapsed;
}

std::wstring ItemLinkSet::Restore(const std::wstring& text, const std::vector<ItemLink>& links,
                                  const std::function<bool(const ItemLink&)>& exists)
{
    static constexpr std::wstring_view kStale = L"[stale link]";
    std::wstring restored = text;
    std::vector<ItemLink> kept = links;
    size_t shift = 0;
    for (const ItemLink& link : links) {
        if (exists(link)) continue;
        // Looked up by item, not by offset, because the offsets in kept may already have moved.
        const auto found = std::find_if(kept.begin(), kept.end(), [&](const ItemLink& held) {
            return held.ownInventory == link.ownInventory && held.inventoryId == link.inventoryId &&
                   held.itemId == link.itemId;
        });
        const size_t at = shift + link.offset;
        // The four characters replaced are the blanks LinkDisplayName puts in front, so "    Ring"
        // becomes "[stale link]Ring". The check matters because replace throws for a position past
        // the end.
        if (at <= restored.size()) restored.replace(at, std::min<size_t>(4, restored.size() - at), kStale);
        if (found != kept.end()) kept.erase(found);
        // The marker has 12 characters, so each stale link lengthens the text by 8. The offsets in
        // links stay as they were and need shift, while those in kept are moved here: a link at 10
        // behind a stale one at 2 goes to 18.
        shift += kStale.size() - 4;
        for (ItemLink& rest : kept)
            if (rest.offset > link.offset) rest.offset += kStale.size() - 4;
    }
    links_.clear();
    // Links past the tenth are left out of the set, but their characters stay in the returned
    // text.
    for (size_t k = 0; k < kept.size() && k < kMaxLinks; ++k) {
        Register(k, kept[k]);
        links_.push_back(kept[k]);
    }
    return restored;
}

}  // namespace UI
