// The input line's item links: names, slots registered and cleared, edits, recall.
#include "ingameui/social/ItemLinkSet.h"
#include "support/ui/StubPanels.h"

#include <gtest/gtest.h>

namespace {

TEST(ItemLinks, NamesOfMagicUniqueAndSuperiorItems)
{
    struct Case {
        UI::LinkNameParts parts;
        std::wstring name;
    };
    // The second string goes before the base name with a comma, the third replaces the base name,
    // and the flag puts "Superior" in front. With an empty first string only a single space comes
    // back, without the four leading spaces the other names have.
    const std::vector<Case> cases = {
        {{L"Iron Ring", L"", L"Glinting Iron Ring of the Fox", false}, L"    Glinting Iron Ring of the Fox"},
        {{L"Iron Ring", L"Dusk Coil", L"", false}, L"    Dusk Coil, Iron Ring"},
        {{L"Iron Ring", L"", L"", true}, L"    Superior Iron Ring"},
        {{L"Iron Ring", L"", L"", false}, L"    Iron Ring"},
        {{L"", L"", L"", true}, L" "},
    };
    for (const Case& c : cases) EXPECT_EQ(UI::LinkDisplayName(c.parts), c.name);
}

struct Links {
    Links()
    {
        set.SetSession(&session.Session());
        session.TakeHex();
    }
    // Declared before the set so that it outlives it: members are destroyed in reverse order, and
    // the set was given this session's address.
    HudTest::RecordingSession session;
    UI::ItemLinkSet set;
};

TEST(ItemLinks, InsertingRegistersTheSlotAndAnEleventhIsRefused)
{
    Links links;
    // The message is the byte 03, then the slot, 0x0102 and 0x0304 as four big-endian bytes each,
    // then the flag as one byte.
    EXPECT_EQ(links.set.Insert({10, 5, true, 0x0102, 0x0304}), 0);
    EXPECT_EQ(links.session.TakeHex(), "03 00 00 00 00 00 00 01 02 00 00 03 04 01");
    EXPECT_EQ(links.set.Insert({0, 5, false, 7, 8}), 0);   // before the first: slot 0
    EXPECT_EQ(links.session.TakeHex(), "03 00 00 00 00 00 00 00 07 00 00 00 08 00");
    EXPECT_EQ(links.set.Insert({0, 3, false, 9, 9}), -1);   // an offset already linked
    // Eight more links, at offsets 40, 50 and so on up to 110, fill the set to its limit of ten.
    for (size_t k = 2; k < UI::ItemLinkSet::kMaxLinks; ++k) ASSERT_GE(links.set.Insert({20 + 10 * k, 5, true, 1, 1}), 0);
    links.session.TakeHex();
    // Offset 500 is free, so the refusal can only come from the full set.
    EXPECT_EQ(links.set.Insert({500, 5, true, 1, 1}), -1);
    EXPECT_EQ(links.session.TakeHex(), "");
    EXPECT_EQ(links.set.Links().size(), 10u);
}

TEST(ItemLinks, EditsMoveOrRemoveWholeLinks)
{
    using Edit = UI::ItemLinkSet::Edit;
    struct Case {
        const char* name;
        UI::ItemLinkSet::TextEdit edit;
        UI::ItemLinkSet::TextEdit widened;
        std::vector<size_t> offsets;   // of the links left
        std::string sent;
    };
    // Two links: slot 0 at 3 (length 5), slot 1 at 12 (length 4).
    const std::vector<Case> cases = {
        {"typing before both moves both", {Edit::Insertion, 0, 2}, {Edit::Insertion, 0, 2}, {5, 14}, ""},
        {"typing at a link's start moves it", {Edit::Insertion, 12, 1}, {Edit::Insertion, 12, 1}, {3, 13}, ""},
        {"deleting the first link's last character takes it whole; the second takes its slot",
         {Edit::Deletion, 7, 1}, {Edit::Deletion, 3, 5}, {7},
         "03 00 00 00 00 00 00 00 00 00 00 00 00 00 03 00 00 00 00 00 00 00 02 00 00 00 02 01"},
        {"deleting the second link's last character clears slot 1", {Edit::Deletion, 15, 1}, {Edit::Deletion, 12, 4},
         {3}, "03 00 00 00 01 00 00 00 00 00 00 00 00 00"},
        {"typing inside a link replaces the link", {Edit::Insertion, 14, 1}, {Edit::Insertion, 12, 1, 4}, {3},
         "03 00 00 00 01 00 00 00 00 00 00 00 00 00"},
        {"an edit after both touches nothing", {Edit::Deletion, 16, 3}, {Edit::Deletion, 16, 3}, {3, 12}, ""},
    };
    // Slot 0 covers 3 to 7 and slot 1 covers 12 to 15. Deleting position 7 therefore grows to five
    // characters from 3, and the second link moves from 12 to 7; slot 0 is cleared, then
    // registered with that link. Typing at 14 moves the insertion to 12 and asks for four
    // characters to be removed first.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Links links;
        links.set.Insert({3, 5, true, 1, 1});
        links.set.Insert({12, 4, true, 2, 2});
        links.session.TakeHex();
        // OnEdit widens its argument in place, so it gets a copy and the case keeps the edit as
        // typed.
        UI::ItemLinkSet::TextEdit edit = c.edit;
        links.set.OnEdit(edit);
        EXPECT_EQ(edit.start, c.widened.start);
        EXPECT_EQ(edit.length, c.widened.length);
        EXPECT_EQ(edit.removeFirst, c.widened.removeFirst);
        std::vector<size_t> offsets;
        for (const UI::ItemLink& link : links.set.Links()) offsets.push_back(link.offset);
        EXPECT_EQ(offsets, c.offsets);
        EXPECT_EQ(links.session.TakeHex(), c.sent);
    }
}

TEST(ItemLinks, LeftAndRightSkipALink)
{
    Links links;
    links.set.Insert({4, 6, true, 1, 1});
    // The link covers 4 to 9, so 10 is the position just behind it. A caret jumps only from the
    // matching edge: 7, inside the link, and 3, before it, stay.
    EXPECT_EQ(links.set.SkipLeft(10), 4u);
    EXPECT_EQ(links.set.SkipRight(4), 10u);
    EXPECT_EQ(links.set.SkipLeft(7), 7u);
    EXPECT_EQ(links.set.SkipRight(3), 3u);
}

TEST(ItemLinks, ARecalledLinkToAGoneItemReadsStaleLink)
{
    Links links;
    // "ab", a link of 8, " c", a link of 7: the first item was sold.
    const std::wstring text = L"ab    Ring c    Axe";
    const std::vector<UI::ItemLink> sent = {{2, 8, true, 1, 11}, {12, 7, true, 1, 22}};
    // The four leading spaces of the lost link give way to the twelve characters of "[stale
    // link]", and its name stays as plain text. The text grows by eight, which moves the second
    // link from 12 to 20; as the only one left it is registered in slot 0.
    const std::wstring restored = links.set.Restore(text, sent, [](const UI::ItemLink& link) { return link.itemId != 11; });
    EXPECT_EQ(restored, L"ab[stale link]Ring c    Axe");
    ASSERT_EQ(links.set.Links().size(), 1u);
    EXPECT_EQ(links.set.Links()[0].offset, 20u);
    EXPECT_EQ(links.session.TakeHex(), "03 00 00 00 00 00 00 00 01 00 00 00 16 01");
}

TEST(ItemLinks, CollapseStopsAtALinkPastTheText)
{
    // The second link would end at 14 in a text of six characters, so the collapse ends before it:
    // the "f" stays and no offset is reported. The first link's "bc" becomes one underscore.
    const auto collapsed = UI::ItemLinkSet::Collapse(L"abcdef", {{1, 2, true, 1, 1}, {5, 9, true, 1, 2}});
    EXPECT_EQ(collapsed.text, L"a_def");
    EXPECT_EQ(collapsed.offsets, (std::vector<uint32_t>{1}));
}

}  // namespace
