// The NPC dialogue: the menu's order and greying, a speech's scroll time, and the panel
// in the HUD over a session that the server's interaction messages open.
#include "ingameui/panels/NpcDialoguePanel.h"

#include "HudFixture.h"
#include "TableFixtures.h"
#include "data/TableWriter.h"
#include "objects/NPC.h"
#include "support/ui/UiHarness.h"
#include "ui/controls/ControlListBox.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

#include <array>
#include <tuple>
#include <string>
#include <vector>

namespace {

using TestSessions::Bytes;
using UI::NpcMenuEntry;
using UI::NpcMenuTalk;

// Turns a menu into one line, so that a single comparison covers order, dividers and greying. A
// greyed talk 0, a plain talk 1, a divider and the last entry give "0 grey, 1, divider, goodbye".
std::string NpcMenuText(const std::vector<NpcMenuEntry>& menu)
{
    std::string out;
    for (const NpcMenuEntry& entry : menu) {
        if (!out.empty()) out += ", ";
        if (entry.kind == NpcMenuEntry::Talk) out += std::to_string(entry.number) + (entry.greyed ? " grey" : "");
        if (entry.kind == NpcMenuEntry::Divider) out += "divider";
        if (entry.kind == NpcMenuEntry::Goodbye) out += "goodbye";
    }
    return out;
}

NpcMenuTalk MenuTalk(uint32_t category, uint32_t number, bool hasQuest, uint32_t optionFlag)
{
    NpcMenuTalk talk;
    talk.category = category;
    talk.number = number;
    talk.hasQuest = hasQuest;
    talk.optionFlag = optionFlag;
    return talk;
}

TEST(NpcMenu, CategoriesInOrderWithDividersAndGoodbyeLast)
{
    // {category, number, has quest, option flag}
    struct Case {
        const char* name;
        std::vector<NpcMenuTalk> talks;
        std::vector<uint32_t> flags;
        std::string menu;
    };
    // The expected menus follow a few rules. Categories come in ascending order, and talks within
    // one keep the order they were given: 1 before 0 in the second case. A divider follows the
    // talks of categories 0, 1, 4 and 5, but none follows category 3, so "category 3 then 5" gives
    // 0, 2, divider, goodbye.
    const Case cases[] = {
        {"no talks", {}, {}, "goodbye"},
        {"categories 0 and 4", {MenuTalk(4, 3, false, 9), MenuTalk(0, 1, false, 9), MenuTalk(0, 0, false, 9)}, {},
         "1, 0, divider, 3, divider, goodbye"},
        {"all in category 3", {MenuTalk(3, 0, false, 9), MenuTalk(3, 1, false, 9)}, {}, "0, 1, goodbye"},
        {"category 3 then 5", {MenuTalk(5, 2, false, 9), MenuTalk(3, 0, false, 9)}, {}, "0, 2, divider, goodbye"},
        {"category 6 is not listed", {MenuTalk(6, 0, false, 9), MenuTalk(1, 1, false, 9)}, {}, "1, divider, goodbye"},
        {"flag set: grey", {MenuTalk(0, 0, false, 9), MenuTalk(0, 1, false, 8)}, {9}, "0 grey, 1, divider, goodbye"},
        {"a quest's talk is never grey", {MenuTalk(0, 0, true, 9)}, {9}, "0, divider, goodbye"},
        {"flags 0 and 513 count as unset", {MenuTalk(0, 0, false, 0), MenuTalk(0, 1, false, 513)}, {1, 512},
         "0, 1, divider, goodbye"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::array<uint8_t, Data::QuestFlagSetBytes> flags{};
        // Flag ids start at 1, so id n is bit (n - 1) % 8 of byte (n - 1) / 8. Id 9 is bit 0 of
        // byte 1. Ids 1 and 512 are the neighbours of the out-of-range 0 and 513; with both set,
        // an index off by one would turn a talk grey.
        for (uint32_t id : c.flags) flags[(id - 1) / 8] |= static_cast<uint8_t>(1u << ((id - 1) % 8));
        EXPECT_EQ(NpcMenuText(UI::BuildNpcMenu(c.talks, flags)), c.menu);
    }
}

TEST(NpcMenu, SpeechDurationAndVoicePaths)
{
    // Without a voice the time depends on the number of spaces alone, about 0.3003 s for each: the
    // second text is nothing but ten spaces and lasts as long as the first. "a b c" would give
    // some 0.6 s, but its voice of 2.5 s is used instead.
    const struct {
        const wchar_t* text;
        double voice;
        double seconds;
    } durations[] = {
        {L"a b c d e f g h i j k", 0.0, 3.003003},  // ten spaces
        {L"          ", 0.0, 3.003003},
        {L"nospace", 0.0, 0.0},
        {L"a b c", 2.5, 2.5},  // the voice's length wins
    };
    for (const auto& d : durations) EXPECT_NEAR(UI::SpeechDuration(d.text, d.voice), d.seconds, 1e-6);

    // Backslashes and slashes both count as separators, and a run of them in any mix becomes one
    // slash. The second path has four in a row, escaped in the source, and still gives a single
    // one.
    const struct {
        const wchar_t* path;
        const wchar_t* normalised;
    } paths[] = {
        {L"Audio\\Dialogue\\\\Hello.ogg", L"Audio/Dialogue/Hello.ogg"},
        {L"Audio//\\/Dialogue/Hello.ogg", L"Audio/Dialogue/Hello.ogg"},
        {L"Hello.ogg", L"Hello.ogg"},
        {L"", L""},
    };
    for (const auto& p : paths) EXPECT_EQ(UI::VoicePath(p.path), p.normalised);
}

// The HUD over a session with the local player "Hero", NPCs "Aria" (two greetings) and
// "Brom" (none), and Aria's talks: 0 and 1 in category 0 (talk 1 greyed by flag 7), 2 in
// category 4, and talk 3 of category 3 with two passages (class 0 with a voice, class 1
// "one two three four five six seven eight nine ten eleven" without).
class NpcDialogueHud : public HudTest::LocalPlayerHud {
protected:
    // The number of the server's interaction message, and the option byte that asks for the menu
    // where a talk number would otherwise stand.
    static constexpr uint8_t kServerInteraction = 45;
    static constexpr uint8_t kMenu = 255;

    // The order of the steps below matters: tables first, then the object types that use their
    // rows, then the NPCs in the world, and last the HUD and its binding.
    NpcDialogueHud()
    {
        // Object files are read from the test's folder, the harness's layout and voices
        // from the content: the harness is made again once the files are in place.
        hud_.reset();

        areaTables_.Put<Data::Characters_Row>(Data::Testing::ClassRows({L"Metadata/Characters/C0", L"Metadata/Characters/C1"}));
        Data::TableWriter npcs(Data::NPCs_Row::RowBytes);
        for (const wchar_t* name : {L"Aria", L"Brom"}) {
            // The second argument of the writer calls is the field's byte offset in the row. Row 0
            // is Aria and row 1 is Brom; the string at offset 0 has to equal the object type path
            // used further down.
            const uint32_t r = npcs.AddRow();
            npcs.String(r, 0, std::wstring(L"Metadata/") + name);
            npcs.String(r, 4, name);
            std::vector<uint32_t> greetings;
            // The two greetings use backslashes and doubled slashes on purpose, so the voices only
            // have the expected paths if the panel normalises them. Brom's list is still written,
            // but empty.
            if (r == 0)
                for (const wchar_t* path : {L"Audio\\Dialogue\\Sample\\Aria_Greeting.ogg",
                                            L"Audio/Dialogue//Sample/Aria_Speech.ogg"})
                    greetings.push_back(npcs.AddText(path));
            npcs.U32List(r, 64, greetings);
        }
        const auto npcRows = areaTables_.Put<Data::NPCs_Row>(npcs);
        Data::TableWriter lines(Data::NPCTextAudio_Row::RowBytes);
        // Each line belongs to one character class, given by its row in the Characters table
        // above. Eleven words have ten spaces, which fixes the scroll time that the speech test
        // expects.
        for (const auto& [character, text, audio] :
             {std::tuple{0u, L"Hello hero.", std::wstring(L"Audio\\\\Dialogue/Sample\\Aria_Speech.ogg")},
              std::tuple{1u, L"one two three four five six seven eight nine ten eleven", std::wstring()}}) {
            const uint32_t r = lines.AddRow();
            lines.String(r, 0, L"line" + std::to_wstring(r));
            lines.Ref(r, 4, character);
            lines.String(r, 12, text);
            lines.String(r, 16, audio);
        }
        areaTables_.Put<Data::NPCTextAudio_Row>(lines);
        Data::TableWriter talks(Data::NPCTalk_Row::RowBytes);
        // The tuples hold number, category, flag and text. All four talks refer to NPC row 0, so
        // Brom has none, and talk 3 is the one that lists passages, namely both lines of the table
        // above.
        for (const auto& [number, category, flag, text] :
             {std::tuple{0u, 0u, 6u, L"Rumours"}, std::tuple{1u, 0u, 7u, L"Old news"},
              std::tuple{2u, 4u, 8u, L"Trade"}, std::tuple{3u, 3u, 9u, L"Story"}}) {
            const uint32_t r = talks.AddRow();
            talks.Ref(r, 0, 0);
            talks.U32(r, 8, number);
            talks.String(r, 12, text);
            talks.String(r, 36, L"");
            talks.String(r, 40, L"");
            talks.U32List(r, 16, {});
            talks.U32List(r, 24, {});
            talks.U32(r, 48, category);
            talks.Ref(r, 52, Data::NoRowIndex);
            talks.U32(r, 60, flag);
            talks.RefList(r, 64, {});
            talks.RefList(r, 72, number == 3 ? std::vector<uint32_t>{0, 1} : std::vector<uint32_t>{});
        }
        areaTables_.Put<Data::NPCTalk_Row>(talks);

        // The NPC component type has to be registered before the .ot files are read, because their
        // "NPC { }" block is resolved through the registry.
        ot_.Registry().Emplace<Game::SimpleComponentFactory<Game::NpcComponentType>>();
        for (uint32_t row = 0; row < 2; ++row) {
            const std::wstring path = row == 0 ? L"Metadata/Aria" : L"Metadata/Brom";
            // The path is narrowed character by character, which is correct here because it is
            // plain ASCII.
            Write(std::string(path.begin(), path.end()) + ".ot",
                  L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } NPC { }");
            const Game::GameObjectTypeHandle type = Game::GetGameObjectType(path, resources_, reg_);
            EXPECT_TRUE(Game::ApplyNpcRow(*Game::FindComponentTypeAs<Game::NpcComponentType>(type->Type(), "NPC"),
                                          npcRows->RowAt(row)));
            npcs_[row] = &Game::GameObject::CreateLocal(world_, type);
        }
        // The new NPCs are flushed into the world before the HUD is made, since the server's
        // messages name them by object id.
        world_.GetObjectManager().FlushPending();
        hud_ = std::make_unique<HudTest::HudHarness>();
        Bind();
        Sent();
    }

    UI::NpcDialoguePanel& Panel() { return *hud_->ui->GetNpcDialoguePanel(); }
    // The server opens an interaction with the NPC: its menu (255) or a talk.
    void Interact(Game::GameObject& npc, uint8_t option)
    {
        // The message is its number in one byte, the object id in four and the option in one.
        // Tick() then lets the UI act on it before the caller checks anything.
        TestPeers::ByteWriter message;
        message.U8(kServerInteraction).U32(npc.Id()).U8(option);
        Receive(message);
        Tick();
    }
    void Frame(uint32_t ms = 16)
    {
        // Sound and UI keep separate clocks, one in seconds and one in milliseconds, and both have
        // to advance by the same amount. The sound goes first, so a voice that ends is known to
        // the frame drawn after it.
        hud_->audio.Update(static_cast<float>(ms) / 1000.0f);
        hud_->harness.DrawFrame(ms);
    }
    // The entries of the shown list: their texts (dividers "-") with " grey" for greyed.
    std::vector<std::wstring> Entries()
    {
        // An entry without an option or without an AdvancedLabel is written as "-", which covers
        // more than menu dividers: a speech's list reads "-", "-", "Continue". With no list shown
        // the result is empty.
        std::vector<std::wstring> out;
        UI::ControlListBox* list = Panel().CurrentList();
        if (list == nullptr) return out;
        for (int32_t i = 0; i < list->GetItemCount(); ++i) {
            const auto* option = Panel().OptionOf(*list, i);
            const auto* label = dynamic_cast<UI::AdvancedLabel*>(list->Items()[size_t(i)].control);
            if (option == nullptr || label == nullptr) {
                out.push_back(L"-");
                continue;
            }
            out.push_back(label->GetText() + (option->greyed ? L" grey" : L""));
        }
        return out;
    }
    uint32_t LabelColour(int32_t index)
    {
        // The cast is unchecked, so the index has to be in range and belong to an entry whose
        // control is a Frame, such as a talk's label.
        return static_cast<UI::Frame*>(Panel().CurrentList()->Items()[size_t(index)].control)->GetForegroundColour();
    }
    // Chooses the entry of the current list as the list's release does, then runs a frame.
    void ClickEntry(int32_t index)
    {
        UI::ControlListBox& list = *Panel().CurrentList();
        // The event carries just the list, so the selection has to be set before it is raised for
        // the handler to find the chosen entry.
        list.SetSelectedIndex(index);
        list.ItemActivated.Invoke(&list);
        Frame();
    }
    // These point at objects that live in the world; the fixture does not own them.
    std::array<Game::GameObject*, 2> npcs_{};
};

TEST_F(NpcDialogueHud, MenuListsTheTalksByCategoryWithGreyAndHover)
{
    // The flags are set before the menu is opened, because greying is decided when its entries are
    // built. Flag 7 belongs to talk 1, "Old news".
    SetQuestFlags({7});
    Interact(*npcs_[0], kMenu);
    ASSERT_TRUE(Panel().IsVisible());
    EXPECT_EQ(Panel().NameLabel().GetText(), L"Aria");
    // Category 0 gives "Rumours" and "Old news" and then a divider, category 3 gives "Story" with
    // no divider after it, and category 4 gives "Trade" with one. "Goodbye" is therefore at index
    // 6, which the click below relies on.
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"Rumours", L"Old news grey", L"-", L"Story", L"Trade", L"-",
                                                    L"Goodbye"}));
    EXPECT_EQ(Panel().GetWidth(), UI::NpcDialoguePanel::MenuWidth);
    EXPECT_EQ(LabelColour(0), UI::NpcDialoguePanel::TextColour);
    EXPECT_EQ(LabelColour(1), UI::NpcDialoguePanel::GreyedColour);
    // Every entry of the sample look, the dividers sized to their art too, lies within
    // the menu.
    for (const auto& item : Panel().CurrentList()->Items()) {
        const UI::RectF entry = item.control->GetScreenRect(), menu = Panel().GetScreenRect();
        EXPECT_GE(entry.left, menu.left);
        EXPECT_LE(entry.right, menu.right);
    }

    // Hovering brightens by half; leaving restores.
    UI::ControlListBox& list = *Panel().CurrentList();
    list.SetSelectedIndex(1);
    // 0x90 is one and a half times 0x60, applied to red, green and blue alike, while alpha stays
    // at 0xFF.
    EXPECT_EQ(LabelColour(1), 0xFF909090u);
    list.SetSelectedIndex(0);
    EXPECT_EQ(LabelColour(1), UI::NpcDialoguePanel::GreyedColour);
    list.ClearSelection();
    EXPECT_EQ(LabelColour(0), UI::NpcDialoguePanel::TextColour);

    // A greyed talk can still be chosen: message 44 with its number.
    ClickEntry(1);
    EXPECT_EQ(Sent(), (Bytes{44, 1}));
    ClickEntry(6);  // "Goodbye"
    EXPECT_EQ(Sent(), (Bytes{46}));
    EXPECT_FALSE(Panel().IsVisible());
}

TEST_F(NpcDialogueHud, TheSameNpcTwiceGreetsOnce)
{
    // The panel remembers the last NPC, so the steps depend on one another. Brom has no greeting,
    // yet talking to him makes Aria a new partner again, and the fourth step greets.
    const struct {
        int npc;
        bool greets;
    } steps[] = {{0, true}, {0, false}, {1, false}, {0, true}};
    for (const auto& step : steps) {
        // A greeting is recognised by a voice that differs from the one held before the
        // interaction. Either of Aria's two files may be picked, so just the 27 characters they
        // share are compared.
        const Audio::StreamedSound* before = Panel().Voice();
        Interact(*npcs_[size_t(step.npc)], kMenu);
        const Audio::StreamedSound* after = Panel().Voice();
        EXPECT_EQ(after != nullptr && after != before, step.greets) << step.npc;
        if (step.greets) EXPECT_EQ(after->Path().substr(0, 27), L"Audio/Dialogue/Sample/Aria_");
    }
}

TEST_F(NpcDialogueHud, ASpeechWithoutAVoiceScrollsByItsSpacesAndEndsOnce)
{
    // Class 1: the passage without a voice; its ten spaces give 3.003003 s.
    Local().Type().characterClass = 1;
    Interact(*npcs_[0], 3);
    ASSERT_NE(Panel().Scroller(), nullptr);
    EXPECT_EQ(Panel().Voice(), nullptr);
    EXPECT_NEAR(Panel().Duration(), 3.003003, 1e-6);
    EXPECT_EQ(Panel().GetWidth(), UI::NpcDialoguePanel::SpeechWidth);
    // The speech has its own list, in which "Continue" is the third entry; the clicks on index 2
    // here and in the next test refer to it.
    EXPECT_EQ(Entries(), (std::vector<std::wstring>{L"-", L"-", L"Continue"}));

    UI::TextScroller& scroller = *Panel().Scroller();
    UI::Control& label = *scroller.Children().At(0);
    const float size = static_cast<float>(label.GetFont().PointSize());
    // The distance the label has to cover: the visible height less two lines of text, plus the
    // label's own height, less the fade's height. The speed is this distance divided by the
    // duration, so a longer text with the same number of spaces scrolls faster.
    const float travel = UI::NpcDialoguePanel::SpeechHeight - 2 * size + label.GetHeight() - scroller.Fade()->GetHeight();
    EXPECT_NEAR(scroller.speed * 3.003003f, travel, 0.01f);
    const float start = label.GetPosition().y;
    // One frame of a full second makes the distance moved equal to the speed, which is in units
    // per second.
    Frame(1000);
    EXPECT_NEAR(start - label.GetPosition().y, scroller.speed, 0.5f);
    EXPECT_EQ(Sent(), Bytes{});
    // Until the label is gone above the top, nothing ends.
    for (int i = 0; i < 400 && !scroller.finished; ++i) Frame(100);
    // The loop allows at most 400 frames of 100 ms, 40 seconds in all, so a scroller that never
    // finishes fails here instead of hanging the run.
    ASSERT_TRUE(scroller.finished);
    EXPECT_LE(label.GetPosition().y + label.GetHeight(), 0.0f);
    // The end of a speech is reported once, as message 46, even though the panel stays open until
    // "Continue" is chosen.
    EXPECT_EQ(Sent(), (Bytes{46}));
    // "Continue" after the speech ended sends nothing more, and closes.
    ClickEntry(2);
    EXPECT_EQ(Sent(), Bytes{});
    EXPECT_FALSE(Panel().IsVisible());
}

TEST_F(NpcDialogueHud, ContinueSendsOneEndAndSilencesTheVoicesEnd)
{
    Interact(*npcs_[0], 3);
    ASSERT_NE(Panel().Voice(), nullptr);
    // The table's path had doubled and mixed separators, so this also shows that a passage's voice
    // goes through the same normalising as a greeting.
    EXPECT_EQ(Panel().Voice()->Path(), L"Audio/Dialogue/Sample/Aria_Speech.ogg");
    EXPECT_EQ(Panel().VoiceTalkNumber(), 3);
    ClickEntry(2);
    EXPECT_EQ(Sent(), (Bytes{46}));
    EXPECT_FALSE(Panel().IsVisible());
    // -1 means that no talk is tied to a voice any more. With the link gone, a voice that ends
    // later has no talk to report.
    EXPECT_EQ(Panel().VoiceTalkNumber(), -1);
    // Five seconds of sound and frames pass, to give the silenced voice time to run out; a second
    // 46 would show up in Sent().
    for (int i = 0; i < 100; ++i) Frame(50);
    EXPECT_EQ(Sent(), Bytes{});
}

TEST_F(NpcDialogueHud, StopVoiceStopsAtOnceInTheDelayElseFades)
{
    const struct {
        uint32_t waitMs;
        bool registered;
        Audio::FadeState fade;
    } cases[] = {
        {100, false, Audio::FadeState::None},  // still in the 0.5 s delay: stopped at once
        {700, true, Audio::FadeState::Out},    // playing: fades for a second
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.waitMs);
        Interact(*npcs_[0], 3);
        // The pointer is taken before the stop because the checks after it look at the sound
        // itself. The sound is registered from the start, even while its delay runs, so the first
        // case can see it drop out.
        Audio::StreamedSound* voice = Panel().Voice();
        ASSERT_NE(voice, nullptr);
        EXPECT_TRUE(voice->IsRegistered());
        // Only the sound clock moves here. 100 ms falls inside the delay and 700 ms lies 200 ms
        // past it, which decides between the two ways of stopping.
        hud_->audio.Update(static_cast<float>(c.waitMs) / 1000.0f);
        Panel().StopVoice();
        EXPECT_EQ(voice->IsRegistered(), c.registered);
        EXPECT_EQ(voice->Fade(), c.fade);
        EXPECT_EQ(Panel().VoiceTalkNumber(), -1);
        // Whatever the voice does next, its end sends nothing.
        for (int i = 0; i < 60; ++i) hud_->audio.Update(0.1f);
        EXPECT_EQ(Sent(), Bytes{});
    }
}

}  // namespace
