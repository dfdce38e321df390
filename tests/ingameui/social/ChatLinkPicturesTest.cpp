// The item pictures over chat links: over the blanks in front of a linked item's name in
// the log's rows and in the input line, living as long as the row is drawn or the link
// is typed.
#include "ChatWindowFixture.h"
#include "ingameui/items/ItemPicture.h"
#include "items/ChatRecords.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

using ChatTest::kBackspace;
using ChatTest::kOwnBag;
using ChatTest::kReturn;
using ChatTest::kUp;
using ChatTest::WindowChat;

// Checks where item pictures sit over chat links, how long they live and what hovering a link
// previews, all through a WindowChat. Received lines come in through ChatReceived with links from
// LinkAt, typed ones through InsertItemLink on items put in the bag with Own. The window is then
// given a frame, and its pictures are compared with positions measured from its own rows and input
// box, so no character width is written into the tests.
Items::ChatLink LinkAt(uint32_t key, std::shared_ptr<Items::Item> item)
{
    Items::ChatLink link;
    // The key is the index of the '_' that the link replaces: 5 in "look _ here", 0 in "_ for
    // sale".
    link.key = key;
    link.item.item = std::move(item);
    return link;
}

// The pointer form of dynamic_cast gives null for another kind of picture instead of throwing, and
// null converts to false.
bool IsFlaskPicture(const UI::ItemPicture& picture) { return dynamic_cast<const UI::FlaskItemPicture*>(&picture); }

TEST(ChatLinkPictures, AReceivedLinkShowsItsItemOverTheBlanksInFrontOfItsName)
{
    struct Case {
        const char* name;
        int32_t w, h, itemClass;
        bool flask;
    };
    const std::vector<Case> cases = {
        {"a square item takes the width of three characters", 1, 1, 5, false},
        {"a wide item as well, and is flatter", 2, 1, 5, false},
        {"a tall flask takes a tenth more than the row's height", 1, 2, 1, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new chat for each case, so that exactly one row and one picture are there to measure.
        WindowChat chat;
        chat.session.Session().ChatReceived.Invoke(L"#Anna", L"look _ here",
                                                   {LinkAt(5, chat.MakeItem(c.w, c.h, c.itemClass, L"Thing"))}, 0);
        chat.Frame(0);
        const std::vector<UI::ItemPicture*> pictures = chat.window.LogLinkPictures();
        ASSERT_EQ(pictures.size(), 1u);
        const UI::ItemPicture& picture = *pictures[0];
        EXPECT_EQ(IsFlaskPicture(picture), c.flask);
        EXPECT_EQ(picture.GetParent(), &chat.window);
        EXPECT_EQ(picture.GetName(), L"item_image");
        EXPECT_FALSE(picture.IsMouseEnabled());
        EXPECT_FALSE(picture.StackLabel().IsVisible());

        const std::vector<const UI::ChatLine*> rows = chat.window.ShownRows();
        ASSERT_EQ(rows.size(), 1u);
        const UI::ChatLine& line = *rows[0];
        // The placeholder is shown as four blanks and the name. The picture covers the first
        // three, from `at` to `at + 3`, and the fourth keeps it off the name.
        const size_t at = line.text.find(L"    Thing");
        ASSERT_NE(at, std::wstring::npos);
        const float left = chat.window.RowTextX(line, at), right = chat.window.RowTextX(line, at + 3);
        const float row = chat.window.RowHeight(), top = chat.window.RowTop(0, 1, row);
        // Guards the checks below: if all characters measured the same x, the width and centre
        // comparisons would prove little.
        ASSERT_GT(right, left);
        EXPECT_GT(left, chat.window.RowTextX(line, at - 1));
        EXPECT_NEAR(picture.GetX() + picture.GetWidth() / 2.0f, (left + right) / 2.0f, 0.01f);
        EXPECT_NEAR(picture.GetY() + picture.GetHeight() / 2.0f, top + row / 2.0f, 0.01f);
        EXPECT_NEAR(picture.GetWidth() / picture.GetHeight(), float(c.w) / float(c.h), 0.001f);
        // Items no taller than wide are sized by width, so a 2x1 item is half as high as the three
        // blanks are wide. Taller ones are sized by height: with a row of 20 units a 1x2 flask is
        // 22 high and 11 wide.
        if (c.w >= c.h) {
            EXPECT_NEAR(picture.GetWidth(), right - left, 0.01f);
        } else {
            EXPECT_NEAR(picture.GetHeight(), 1.1f * row, 0.01f);
        }
    }
}

TEST(ChatLinkPictures, APictureLivesWhileItsRowIsDrawnAndFadesWithIt)
{
    WindowChat chat;
    chat.session.Session().ChatReceived.Invoke(L"#Anna", L"_ for sale", {LinkAt(0, chat.MakeItem(1, 1, 5, L"Ring"))},
                                               0);
    chat.Frame(0);
    ASSERT_EQ(chat.window.LogLinkPictures().size(), 1u);
    // Kept only to compare addresses; it is not dereferenced, as later steps remove the picture.
    const UI::ItemPicture* first = chat.window.LogLinkPictures()[0];
    struct Step {
        const char* name;
        std::function<void()> act;
        size_t pictures;
        float opacity;   // of the picture when there is one
    };
    // The steps share one chat and depend on their order. A line stays 13000 ms and fades over
    // 1500, so 13750 ms is 750 into the fade, opacity 0.5, and another 1000 ms is past its end.
    const std::vector<Step> steps = {
        {"the same picture frame after frame", [] {}, 1, 1.0f},
        {"halfway through the closed chat's fade", [&] { chat.Frame(13750); }, 1, 0.5f},
        {"faded away", [&] { chat.Frame(1000); }, 0, 0.0f},
        {"the open chat shows it again", [&] { chat.window.OpenInput(); chat.Frame(400); }, 1, 1.0f},
        {"newer lines push its row out",
         [&] {
             // These go to the local channel, so hiding the global one later takes away the linked
             // row and not these.
             for (int i = 0; i < 60; ++i) chat.window.AddMessage(L"line " + std::to_wstring(i), UI::kLocalChannel, L"");
         },
         0, 0.0f},
        {"scrolled back to", [&] { chat.window.ScrollBy(1000); }, 1, 1.0f},
        {"its channel hidden", [&] { chat.window.SetChannelShown(UI::kGlobalChannel, false); }, 0, 0.0f},
        {"its channel shown", [&] { chat.window.SetChannelShown(UI::kGlobalChannel, true); }, 1, 1.0f},
        {"the log cleared", [&] { chat.window.Chat().log.Clear(); }, 0, 0.0f},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        step.act();
        // A frame without elapsed time lets the window act on the step's change while the fade
        // stays where it was.
        chat.Frame(0);
        const std::vector<UI::ItemPicture*> pictures = chat.window.LogLinkPictures();
        ASSERT_EQ(pictures.size(), step.pictures);
        size_t children = 0;
        // Counts the window's real children as well, so a picture that left the list but stayed in
        // the window would be noticed.
        chat.window.Children().ForEach([&](UI::Control* child) { children += child->GetName() == L"item_image"; });
        EXPECT_EQ(children, step.pictures);
        if (step.pictures == 0) continue;
        EXPECT_NEAR(pictures[0]->GetOpacity(), step.opacity, 0.01f);
        if (std::string(step.name) == "the same picture frame after frame") {
            EXPECT_EQ(pictures[0], first);
        }
    }
}

TEST(ChatLinkPictures, TypedLinksShowTheirItemsAndFollowTheLine)
{
    WindowChat chat;
    chat.Own(7, 1, 1, 5, L"Ring");
    chat.Own(8, 1, 2, 1, L"Flask");
    chat.Start(L"#look ");
    ASSERT_TRUE(chat.window.InsertItemLink(true, kOwnBag, 7));
    chat.Type(L" and ");
    ASSERT_TRUE(chat.window.InsertItemLink(true, kOwnBag, 8));
    chat.Frame(0);
    UI::ChatInputBox& box = chat.window.Input();

    // Each link's picture over its first three characters: centred on the third one's
    // left edge and in the box, keeping the item's shape.
    const auto expectPlaced = [&](const std::vector<bool>& flasks) {
        const std::vector<UI::ItemPicture*> pictures = chat.window.InputLinkPictures();
        const std::vector<UI::ItemLink>& links = chat.window.Chat().links.Links();
        // A failed ASSERT leaves only this lambda, not the test. Both sizes must match before the
        // loop indexes pictures, links and flasks together.
        ASSERT_EQ(pictures.size(), flasks.size());
        ASSERT_EQ(links.size(), flasks.size());
        for (size_t k = 0; k < pictures.size(); ++k) {
            SCOPED_TRACE(k);
            const UI::ItemPicture& picture = *pictures[k];
            EXPECT_EQ(picture.GetParent(), &box);
            EXPECT_TRUE(picture.IsVisible());
            EXPECT_EQ(IsFlaskPicture(picture), flasks[k]);
            float start = 0, third = 0, end = 0;
            const int32_t offset = int32_t(links[k].offset);
            ASSERT_TRUE(box.GetCharacterX(offset, false, start, false));
            // The centre is the left edge of the third character, not the middle of the three as
            // in the log. With characters 4 units wide a ring is 12 wide and centred at 8, so it
            // spans 2 to 14.
            ASSERT_TRUE(box.GetCharacterX(offset + 2, false, third, false));
            ASSERT_TRUE(box.GetCharacterX(offset + 3, false, end, false));
            EXPECT_NEAR(picture.GetX() + picture.GetWidth() / 2.0f, third, 0.01f);
            EXPECT_NEAR(picture.GetY() + picture.GetHeight() / 2.0f, box.GetHeight() / 2.0f, 0.01f);
            // A flask (taller than wide) takes the box's height, a ring the three's width.
            if (flasks[k]) {
                EXPECT_NEAR(picture.GetHeight(), box.GetHeight(), 0.01f);
            } else {
                EXPECT_NEAR(picture.GetWidth(), end - start, 0.01f);
            }
            EXPECT_NEAR(picture.GetWidth() / picture.GetHeight(), flasks[k] ? 0.5f : 1.0f, 0.001f);
        }
    };
    expectPlaced({false, true});

    // Deleting the ring link's last character takes the whole link and its picture; the
    // flask's picture moves with its link.
    const UI::ItemLink ring = chat.window.Chat().links.Links()[0];
    // Both ends are equal, which makes a caret right behind the ring link, so one Backspace hits
    // the link's last character.
    box.SetSelection(int32_t(ring.offset + ring.length), int32_t(ring.offset + ring.length));
    chat.Key(kBackspace);
    expectPlaced({true});

    // Sending drops them; a recalled line has its picture again while its item is there,
    // none once the item is gone ("[stale link]" is plain text).
    chat.Key(kReturn, L'\r');
    EXPECT_TRUE(chat.window.InputLinkPictures().empty());
    chat.window.OpenInput();
    // Up brings back the line just sent, whose only remaining link is the flask's.
    chat.Key(kUp);
    expectPlaced({true});
    chat.window.CloseInput();
    // Removed while the input is closed, so that the next recall has to look for the item again
    // and does not find it.
    chat.bag->RemoveItem(8);
    chat.window.OpenInput();
    chat.Key(kUp);
    EXPECT_NE(chat.Text().find(L"[stale link]"), std::wstring::npos);
    EXPECT_TRUE(chat.window.InputLinkPictures().empty());
    size_t children = 0;
    box.Children().ForEach([&](UI::Control* child) { children += child->GetName() == L"item_image"; });
    EXPECT_EQ(children, 0u);
}

TEST(ChatLinkPictures, HoveringALinkInTheOpenChatShowsItsItem)
{
    WindowChat chat;
    // The typed staff is 1x2 and the received belt 2x1, so the preview's size tells which link it
    // came from.
    chat.Own(7, 1, 2, 5, L"Staff");
    chat.session.Session().ChatReceived.Invoke(L"#Anna", L"look _ here", {LinkAt(5, chat.MakeItem(2, 1, 5, L"Belt"))},
                                               0);
    chat.Start(L"#mine ");
    ASSERT_TRUE(chat.window.InsertItemLink(true, kOwnBag, 7));
    chat.Frame(400);
    chat.Frame(0);
    // The rows must be fully shown before hovering is tried.
    ASSERT_EQ(chat.window.CurrentAlpha(), 255);

    // Screen points (pixels) over the row's link, over its plain text and over the typed link.
    const UI::PointF scale = chat.window.GetScale();
    const UI::RectF window = chat.window.GetScreenRect();
    const std::vector<const UI::ChatLine*> rows = chat.window.ShownRows();
    ASSERT_EQ(rows.size(), 1u);
    const UI::ChatLine& line = *rows[0];
    const size_t at = line.text.find(L"    Belt");
    ASSERT_NE(at, std::wstring::npos);
    const float row = chat.window.RowHeight();
    // RowTop and RowHeight are in the window's own units: they are scaled to pixels first and then
    // moved by the window's screen position.
    const float rowY = window.top + (chat.window.RowTop(0, 1, row) + row / 2.0f) * scale.y;
    // Four blanks precede the name, so `at + 5` is the second letter of "Belt".
    const UI::PointF overRowLink{window.left + chat.window.RowTextX(line, at + 5) * scale.x, rowY};
    // In "#Anna: look" index 8 is the first 'o' of "look", well before the link.
    const UI::PointF overRowText{window.left + chat.window.RowTextX(line, 8) * scale.x, rowY};
    UI::ChatInputBox& box = chat.window.Input();
    const UI::ItemLink typed = chat.window.Chat().links.Links().at(0);
    float typedX = 0;
    ASSERT_TRUE(box.GetCharacterX(int32_t(typed.offset + 5), false, typedX, true));
    const UI::RectF boxRect = box.GetScreenRect();
    // The x is measured inside the box and needs scaling; the y comes from the screen rectangle
    // and is in pixels already.
    const UI::PointF overTypedLink{boxRect.left + typedX * box.GetScale().x, (boxRect.top + boxRect.bottom) / 2.0f};

    UiTest::UiDriver input(chat.ui);
    struct Step {
        const char* name;
        UI::PointF at;
        bool close;
        int32_t w, h;   // the previewed item's cells (0: no preview)
    };
    const std::vector<Step> steps = {
        {"over the received link", overRowLink, false, 2, 1},
        {"over the line's plain text", overRowText, false, 0, 0},
        {"over the typed link", overTypedLink, false, 1, 2},
        {"the closed chat previews nothing", overRowLink, true, 0, 0},
    };
    // The closing step comes last because nothing reopens the chat. It reuses the point that gave
    // a preview in the first step, so only the closed chat can explain its absence.
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.close) {
            chat.window.CloseInput();
            chat.Frame(400);
        }
        input.MoveTo(int(step.at.x), int(step.at.y));
        chat.Frame(0);
        const UI::ItemPreview* preview = chat.window.LinkPreview();
        ASSERT_EQ(preview != nullptr, step.w != 0);
        if (preview == nullptr) continue;
        // The preview hangs on the root frame, not on the chat window as the row pictures do.
        EXPECT_EQ(preview->GetParent(), &chat.ui.RootFrame());
        EXPECT_TRUE(preview->IsVisible());
        EXPECT_EQ(preview->Picture().GetWidth(), UI::ItemPreview::CellSize * float(step.w));
        EXPECT_EQ(preview->Picture().GetHeight(), UI::ItemPreview::CellSize * float(step.h));
    }
}

}  // namespace
