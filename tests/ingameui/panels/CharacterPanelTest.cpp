// The character panel in the in-game UI over the sample content, bound to a local player
// with a Player, Stats (the server's values), Life and Actor, over a session without a
// socket.
#include "ingameui/panels/CharacterPanel.h"

#include "BarePlayer.h"
#include "network/instance/SessionFixture.h"
#include "StatsTableFixture.h"
#include "TableFixtures.h"
#include "actions/Skill.h"
#include "data/TableWriter.h"
#include "ingameui/hud/InGameUI.h"
#include "ingameui/panels/SkillSelector.h"
#include "objects/Stats.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Text.h"
#include "support/ui/HudHarness.h"
#include "ui/ImageReference.h"
#include "ui/controls/Picture.h"
#include "ui/controls/TabContainer.h"
#include "ui/controls/Table.h"

#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <string>

namespace {

// A test drives the panel from three sides: SetState for name and experience, Stats() for stat
// values, and Bind for the link between player and HUD. The constructor leaves the hero unbound,
// so a test that expects player data on the panel calls Bind first.
class CharacterPanelTest : public TestSessions::Sessions {
protected:
    CharacterPanelTest()
    {
        TestObjects::RegisterStatsTable();
        // What a Life component reads.
        areaTables_.Get<Data::BuffDefinitions_Row>();
        // Both component factories go into the registry before the hero's type is read, because
        // the file written next lists Stats and Player among its components.
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
        ot_.Registry().Emplace<Game::SimpleComponentFactory<Game::ClientStatsType>>();
        Write("Metadata/Hero.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Stats { } "
                                  L"Life { } Player { } Actor { }");
        // The type is asked for by its path without the ".ot" ending of the file just written.
        Game::GameObject& hero =
            Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Hero", resources_, reg_));
        world_.GetObjectManager().FlushPending();
        Assign(hero);
        hero_ = &hero;
        // Level L + 1 from L x 1,000,000 experience.
        for (uint32_t level = 0; level < levels_.size(); ++level) levels_[level] = level * 1000000;
        // The type keeps a pointer to the fixture's array and no copy, so levels_ has to outlive
        // every use of the thresholds.
        Player().Type().thresholds = &levels_;
        SetState(L"Hero", 0);
        hud_ = std::make_unique<HudTest::HudHarness>();
        // The cast gives null if the HUD holds another class in this place. The first test asserts
        // on it; the others use panel_ directly.
        panel_ = dynamic_cast<UI::CharacterPanel*>(hud_->Panel(UI::HudPanel::Character));
    }
    // Drops the HUD, and with it the panel behind panel_, before the other members and before the
    // base's session and world that the panel may be bound to.
    ~CharacterPanelTest() override { hud_.reset(); }

    Game::Player& Player() { return *Game::GetPlayerComponent(*hero_); }
    // Hands out the live list, so a Set on it counts as a change from the server. The cast is
    // unchecked and holds because the constructor registered ClientStatsType for the hero's Stats
    // component.
    Network::LayeredStatList& Stats()
    {
        return static_cast<Game::ClientStats*>(Game::GetStatsComponent(*hero_))->StatList();
    }
    // May be called repeatedly; a second call acts as a new binding of the same player, as on
    // entering another area.
    void Bind() { hud_->ui->BindPlayer(session_.get(), &world_); }
    // The server's full state of the player: name and experience.
    void SetState(const std::wstring& name, uint32_t experience)
    {
        // The fields must be written in the order and widths that ReadFull takes them back. Only
        // name and experience vary; the rest is constant filler, so a field added to ReadFull
        // needs a matching write here.
        auto out = TestSupport::WriteStream();
        out->WriteWideString(name);
        out->WriteU8(0);
        out->WriteU32(experience);
        out->WriteI32(1);
        // Three flag sets in a row, each QuestFlagSetBytes long, with no flag set.
        for (uint32_t i = 0; i < 3 * Data::QuestFlagSetBytes; ++i) out->WriteU8(0);
        out->WriteU8(0);
        auto in = TestSupport::StreamOf(TestSupport::Written(*out));
        Player().ReadFull(*in);
    }
    // A control that is not a label gives "?", so a wrong control fails the comparison with a
    // readable value and not with a null access.
    static std::string Text(const UI::Control& control)
    {
        auto* label = dynamic_cast<const UI::Label*>(&control);
        return label != nullptr ? Platform::Utf8FromWide(label->GetText()) : "?";
    }
    // "title=value" of a summary row, "hidden" when hidden.
    std::string SummaryRow(int32_t row)
    {
        UI::Table& table = panel_->SummaryTable();
        // Visibility is checked before the cells are read, and at() throws for a row that does not
        // exist, so a missing row is not mistaken for a hidden one.
        if (!table.Rows().at(size_t(row))->IsVisible()) return "hidden";
        // Column 0 holds the title and column 1 the value, giving for example "Life=55".
        return Platform::Utf8FromWide(table.GetCellLabel(row, 0)->GetText() + L"=" + table.GetCellLabel(row, 1)->GetText());
    }

    Game::GameObject* hero_ = nullptr;
    Data::ExperienceThresholds levels_{};
    std::unique_ptr<HudTest::HudHarness> hud_;
    // Points into hud_ and is not owned; it dangles once hud_ is reset.
    UI::CharacterPanel* panel_ = nullptr;
};

}  // namespace

// Binds twice with nothing changed in between. Rows or tabs that were appended and not replaced
// would show up as six where three are expected.
TEST_F(CharacterPanelTest, ReplacesItsStandInAndFillsTheSummaryAndTabsFromTheRowFile)
{
    ASSERT_NE(panel_, nullptr);
    Bind();
    // Sample rows: "Summary" of life, mana and energy shield; tabs "Skill", then "Defence"
    // and "Offence".
    ASSERT_EQ(panel_->SummaryTable().Rows().size(), 3u);
    UI::TabContainerItemPopup& tabs = panel_->StatTabs();
    ASSERT_EQ(tabs.GetTabCount(), 3);
    EXPECT_EQ(tabs.Tabs()[0].name, L"Skill");
    EXPECT_EQ(tabs.Tabs()[1].name, L"Defence");
    EXPECT_EQ(tabs.Tabs()[2].name, L"Offence");
    // The name was set by the constructor before any binding, so binding has to pick up the state
    // that is already there.
    EXPECT_EQ(Text(panel_->NameLabel()), "Hero");

    // Binding again (another area) leaves one set of tabs and rows.
    Bind();
    EXPECT_EQ(tabs.GetTabCount(), 3);
    EXPECT_EQ(panel_->SummaryTable().Rows().size(), 3u);
}

// Each step changes one stat and then checks all three attributes and all three summary rows, so a
// change that lands in the wrong place is caught too.
TEST_F(CharacterPanelTest, RowsAndAttributesFollowTheServersStatChanges)
{
    Bind();
    struct Case {
        Stats::StatId stat;
        int32_t value;
        std::array<std::string, 3> attributes;  // strength, dexterity, intelligence
        std::array<std::string, 3> summary;
    };
    // The cases build on each other, since no stat is reset between them. Life=55 from the first
    // case stays until the last sets stat 248 to 0, which hides the row again, while mana is never
    // set and stays hidden throughout. Reordering them changes the expected texts.
    const std::vector<Case> cases = {
        {248, 55, {"0", "0", "0"}, {"Life=55", "hidden", "hidden"}},
        {584, 30, {"30", "0", "0"}, {"Life=55", "hidden", "hidden"}},
        {590, 20, {"30", "20", "0"}, {"Life=55", "hidden", "hidden"}},
        {587, 10, {"30", "20", "10"}, {"Life=55", "hidden", "hidden"}},
        {250, 7, {"30", "20", "10"}, {"Life=55", "hidden", "Energy Shield=7"}},
        {248, 0, {"30", "20", "10"}, {"hidden", "hidden", "Energy Shield=7"}},
    };
    for (const Case& c : cases) {
        // No binding or frame comes between the change and the checks, so the change itself must
        // reach the labels.
        Stats().Set(c.stat, c.value);
        for (int32_t i = 0; i < 3; ++i) {
            EXPECT_EQ(Text(panel_->AttributeLabel(i)), c.attributes[size_t(i)]) << c.stat << " " << i;
            EXPECT_EQ(SummaryRow(i), c.summary[size_t(i)]) << c.stat << " " << i;
        }
    }
    // Once unbound, changes reach nothing of the panel.
    hud_->ui->BindPlayer(nullptr, nullptr);
    // Stat 584 stood at 30 from the second case; the label must keep that text although the list
    // now holds 99.
    Stats().Set(584, 99);
    EXPECT_EQ(Text(panel_->AttributeLabel(0)), "30");
}

TEST_F(CharacterPanelTest, TheLevelTooltipGroupsItsNumbersAndReadsMaxLevelAtTheTop)
{
    Bind();
    struct Case {
        uint32_t experience;
        std::string level;
        std::wstring tooltip;
    };
    // With 1,234,567 experience the player is past 1,000,000 but short of 2,000,000. That is level
    // 2, the next threshold is levels_[2], and 2,000,000 - 1,234,567 leaves 765,433. The last two
    // cases sit on either side of levels_[99], where the tooltip changes to "Max Level".
    const std::vector<Case> cases = {
        {0, "1", L"Next level (2) requires 1,000,000 experience \n\t1,000,000 remaining"},
        {1234567, "2", L"Next level (3) requires 2,000,000 experience \n\t765,433 remaining"},
        // Exactly at a threshold: the next level, and its threshold.
        {2000000, "3", L"Next level (4) requires 3,000,000 experience \n\t1,000,000 remaining"},
        {98999999, "99", L"Next level (100) requires 99,000,000 experience \n\t1 remaining"},
        {99000000, "100", L"Max Level"},
    };
    for (const Case& c : cases) {
        // The panel is bound once, before the loop, so each new state must reach the level label
        // and tooltip by itself.
        SetState(L"Hero", c.experience);
        EXPECT_EQ(Text(panel_->LevelLabel()), c.level) << c.experience;
        EXPECT_EQ(panel_->LevelTooltip(), c.tooltip) << c.experience;
    }
}

TEST_F(CharacterPanelTest, ALongNameIsShrunkToFitButNeverBelowSizeTen)
{
    Bind();
    // Taken while the short name "Hero" is shown, this is the unshrunk size that the cases compare
    // against.
    const uint16_t full = panel_->NameLabel().GetFont().PointSize();
    struct Case {
        std::wstring name;
        bool smaller;
    };
    // The 120 wide letters press the size toward its minimum. Even then the label must hold the
    // full text, whether or not it fits.
    const std::vector<Case> cases = {
        {L"Hero", false},
        {L"Wanderer of the Shattered Shoreline", true},
        {std::wstring(120, L'W'), true},
    };
    for (const Case& c : cases) {
        SetState(c.name, 0);
        // Binding again after each name means the size read next comes from a fresh fit; "Hero" as
        // the first case shows that refitting alone does not shrink it.
        Bind();
        const uint16_t size = panel_->NameLabel().GetFont().PointSize();
        EXPECT_EQ(size < full, c.smaller) << Platform::Utf8FromWide(c.name) << " " << size;
        EXPECT_GE(size, UI::CharacterPanel::kNameMinimumSize);
        // Shown whole, never cut.
        EXPECT_EQ(Text(panel_->NameLabel()), Platform::Utf8FromWide(c.name));
    }
}

TEST_F(CharacterPanelTest, OnlyADifferentSkillBarRebuildsTheSkillStrip)
{
    Bind();
    // Builds the message from its number and eight ids, low byte first, so id 7 becomes 07 00.
    // Tick then lets the session handle it before the count is read.
    const auto send = [&](const std::array<uint16_t, 8>& ids) {
        TestSessions::Bytes message{33};
        for (const uint16_t id : ids) {
            message.push_back(static_cast<uint8_t>(id));
            message.push_back(static_cast<uint8_t>(id >> 8));
        }
        Receive(message);
        Tick();
    };
    struct Case {
        std::array<uint16_t, 8> ids;
        int32_t rebuilds;
    };
    // Binding may already have built the strip, so the cases count from here.
    const int32_t before = panel_->SkillRebuilds();
    // The counts are running totals. Sending the same eight ids again adds nothing, while a change
    // in the last id alone (4 to 5) or the first alone (7 to 8) adds one, so all positions have to
    // be compared.
    const std::vector<Case> cases = {
        {{7, 0, 3, 9, 1, 2, 3, 4}, 1},
        {{7, 0, 3, 9, 1, 2, 3, 4}, 1},
        {{7, 0, 3, 9, 1, 2, 3, 5}, 2},
        {{8, 0, 3, 9, 1, 2, 3, 5}, 3},
        {{8, 0, 3, 9, 1, 2, 3, 5}, 3},
    };
    for (const Case& c : cases) {
        send(c.ids);
        EXPECT_EQ(panel_->SkillRebuilds() - before, c.rebuilds) << c.ids[0] << " " << c.ids[7];
    }
}

TEST_F(CharacterPanelTest, TheAreasDifficultyPicksItsIconAndAnUnknownOneLeavesItAlone)
{
    ASSERT_NE(panel_->DifficultyIcon(), nullptr);
    struct Case {
        uint32_t difficulty;  // the area's difficulty row number, from 1
        std::wstring shown;   // the art the icon then shows
    };
    // Order matters: 4 and 0 have no icon, so they must keep the one from the case before,
    // Merciless after 3 and Cruel after 2.
    const std::vector<Case> cases = {
        {1, L"Art/2DArt/UIImages/Social/DifficultyNormal"},
        {3, L"Art/2DArt/UIImages/Social/DifficultyMerciless"},
        {4, L"Art/2DArt/UIImages/Social/DifficultyMerciless"},
        {2, L"Art/2DArt/UIImages/Social/DifficultyCruel"},
        {0, L"Art/2DArt/UIImages/Social/DifficultyCruel"},
    };
    for (const Case& c : cases) {
        // Each case gets its own area name, so the label check proves that the binding took effect
        // even where the icon stays as it was.
        world_.SetCurrentArea(Game::CurrentArea{L"a", L"Area " + std::to_wstring(c.difficulty), c.difficulty, L"", false});
        Bind();
        const UI::ImageReference expected = UI::GetImageReference(c.shown);
        EXPECT_EQ(panel_->DifficultyIcon()->GetImage().X(), expected.X()) << c.difficulty;
        EXPECT_EQ(panel_->DifficultyIcon()->GetImage().Y(), expected.Y()) << c.difficulty;
        EXPECT_EQ(Text(panel_->AreaLabel()), "Area " + std::to_string(c.difficulty));
    }
}
