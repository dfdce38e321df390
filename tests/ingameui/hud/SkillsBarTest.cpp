// The skills bar, its slot chooser, the skill pop-up's figures and the skill icon's
// support squares, over a session without a socket and a local player with a scripted
// skill table.
#include "ingameui/hud/SkillsBar.h"

#include "HudFixture.h"
#include "StatsTableFixture.h"
#include "actions/NameIds.h"
#include "actions/Skill.h"
#include "ingameui/hud/SkillIcon.h"
#include "ingameui/hud/SkillPopup.h"
#include "ingameui/hud/SkillSlotChooser.h"
#include "network/LayeredStatList.h"
#include "objects/Life.h"
#include "platform/Text.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

#include <numbers>
#include <string>
#include <vector>

namespace {

using Bytes = std::vector<uint8_t>;

// Level rows: 0 and 1 are active skills ("Fireball", "Clarity"), 2-6 supports with the
// letters A-E and the colour codes 1, 2, 0, 5, 4.
class SkillRows {
public:
    // Fills three linked tables: active skills, support effects and the level rows that point into
    // one or the other. The handle to the level rows is kept so that tests can give skills real
    // rows.
    SkillRows()
    {
        // Both active skills get the same set of columns and differ only by name. The list columns
        // are written empty and the last reference is set to no row, so nothing here points at a
        // further table.
        Data::TableWriter active(70);
        for (const wchar_t* id : {L"Fireball", L"Clarity"}) {
            const uint32_t row = active.AddRow();
            active.String(row, 0, id);
            active.String(row, 4, std::wstring(id) + L" shown");
            active.String(row, 8, L"Hurls a ball");
            active.String(row, 12, id);
            active.U32List(row, 32, {});
            active.U32List(row, 40, {});
            active.Ref(row, 57, Data::NoRowIndex);
        }
        Data::TableWriter effects(29);
        const int32_t colours[] = {1, 2, 0, 5, 4};
        // The loop index picks both letter and colour: row 3, for example, gets the letter D and
        // colour code 5. The support squares test relies on this pairing.
        for (int32_t i = 0; i < 5; ++i) {
            const uint32_t row = effects.AddRow();
            effects.String(row, 0, L"Support" + std::to_wstring(i));
            effects.U32(row, 9, 8);
            effects.String(row, 13, std::wstring(1, static_cast<wchar_t>(L'A' + i)));
            effects.I32(row, 17, colours[i]);
            effects.U32(row, 25, 8);
        }
        Data::TableWriter perLevel(124);
        // A level row refers either to a support effect or to an active skill, and the other
        // reference is NoRowIndex. Row 1 points at active skill 1 and no effect; row 4 points at
        // effect 4 - 2 = 2, the one with the letter C.
        for (uint32_t i = 0; i < 7; ++i) {
            const uint32_t r = perLevel.AddRow();
            perLevel.Ref(r, 0, i >= 2 ? i - 2 : Data::NoRowIndex);
            perLevel.RefList(r, 12, {});
            perLevel.Ref(r, 52, i < 2 ? i : Data::NoRowIndex);
            perLevel.RefList(r, 76, {});
            perLevel.U32(r, 88, 8);
            perLevel.RefList(r, 116, {});
        }
        tables_.Put<Data::GrantedEffects_Row>(effects);
        tables_.Put<Data::ActiveSkills_Row>(active);
        levels_ = tables_.Put<Data::GrantedEffectsPerLevel_Row>(perLevel);
    }
    // Rows 0 to 6 exist. Add gives skills row 0 unless told otherwise, so skills made through it
    // are "Fireball" until a test swaps the row.
    Actions::Skill::LevelRow Row(uint32_t index) const { return levels_->RowAt(index); }

private:
    // The other HUD tests keep tables in the default manager too.
    Data::Testing::Tables tables_{Resource::GetDefaultResourceManager()};
    Data::TableHandle<Data::GrantedEffectsPerLevel_Row> levels_;
};

// What a test says about a skill, with defaults for the rest. The cases use designated
// initialisers, so they must name the fields in the order declared here.
struct SkillSpec {
    uint16_t id = 0;
    // False makes a rowless skill such as "Move": Add then leaves levelRow unset and clears
    // hasRow, and the chooser gives it no entry.
    bool row = true;
    int32_t cost = 0;
    std::vector<uint32_t> types;
    // Pairs of stat id and value, put on the skill's own stat list by Add.
    std::vector<std::pair<Stats::StatId, int32_t>> stats;
    bool enabled = true;
    const char* action = "Spell";
};

// A fixture with a bar, a chooser and a local player whose skill table the tests fill through Add.
// The member initialisers run before the constructor body, so the stats table and the level rows
// stand before the player enters and the bar is built.
class SkillsBarTest : public HudTest::HudFixture {
protected:
    SkillsBarTest()
    {
        // The names share one sheet and one 31 by 31 rectangle; the tests check figures, notes and
        // positions, not what is drawn.
        const std::wstring ui = L"Art/2DArt/UIImages/";
        for (const wchar_t* name : {L"HUD/SkillsBarMouseButtons", L"HUD/AuraFrame", L"HUD/AuraCircle",
                                    L"Buttons/DetonateButtonNormal", L"Buttons/DetonateButtonHover", L"Skills/MoveOnly",
                                    L"Skills/SkillClear"})
            UI::RegisterImageDefinition(ui + name, L"Art/Hud.dds", 0, 0, 31, 31);
        // The layout constants are defined before the bar is constructed further down, like the
        // images above.
        UI::DefineNumberConstant(L"$skillsBarButtonSize", 60);
        UI::DefineNumberConstant(L"$skillsBarKeySkillsX", 200);
        TestObjects::RegisterStatsTable();
        buffs_ = areaTables_.Put<Data::BuffDefinitions_Row>(Data::TableWriter(75));
        actor_ = &EnterGameWithActor();
        bar_ = std::make_unique<UI::SkillsBar>();
        // The lambda reads the member at each call, so the bar's clock is whatever tick_ holds and
        // does not depend on real time.
        bar_->SetTickSource([this] { return tick_; });
    }

    // Builds a skill from its spec and enters it in the local player's table. Adding an id again
    // replaces the earlier skill in the map, which lets a loop reuse the same id for one case
    // after another.
    std::shared_ptr<Actions::Skill> Add(const SkillSpec& spec)
    {
        auto skill = std::make_shared<Actions::Skill>();
        skill->id = spec.id;
        skill->actionType = Actions::NameId16(spec.action);
        skill->activeSkillTypes = spec.types;
        skill->manaCost = spec.cost;
        skill->enabled = spec.enabled;
        if (spec.row) skill->levelRow = rows_.Row(0);
        skill->hasRow = spec.row;
        // The list is detached, so it has no parent whose stats could add to the case's values.
        // The skill owns it through statList, while stats is a plain pointer to the same list and
        // must change with it if the list is ever replaced.
        skill->statList = std::make_shared<Network::LayeredStatList>(nullptr, Network::LayeredStatList::Detached{});
        for (const auto& [id, value] : spec.stats) skill->statList->Set(id, value);
        skill->stats = skill->statList.get();
        // The player's table keeps the skill alive. A slot holds it weakly, so a skill that is
        // bound but held nowhere else would vanish from the bar.
        actor_->table.skills[spec.id].skill = skill;
        actor_->table.Insert(skill);
        return skill;
    }
    // Message 33 with three mouse and five key ids, delivered.
    void Bind(const std::array<uint16_t, 8>& ids)
    {
        // The message has 17 bytes: the number 33, then eight ids with the low byte first, so
        // 0x1234 goes in as 34 12. A pick goes out the other way round, high byte first. An id of
        // 0 leaves its slot empty.
        Bytes message{33};
        for (const uint16_t id : ids) {
            message.push_back(static_cast<uint8_t>(id));
            message.push_back(static_cast<uint8_t>(id >> 8));
        }
        Receive(message);
        Tick();
    }
    void Pools(int32_t life, int32_t mana)
    {
        // The player pays from mana: the pool is the mana.
        bar_->SetPools(life, mana);
    }
    // Describes the note on a slot's icon as its name and text, or "-" when there is none. Tooltip
    // part 0 is the note and part 1 the tooltip proper, so a change of note can be checked without
    // touching the other. The cast relies on part 0 being an AdvancedLabel whenever it is set.
    std::string Note(int32_t slot) const
    {
        const UI::Control* part = bar_->Slot(slot).icon->GetTooltipPart(0);
        if (part == nullptr) return "-";
        const auto& label = static_cast<const UI::AdvancedLabel&>(*part);
        return Platform::Utf8FromWide(part->GetName() + L" " + label.GetText());
    }

    // The stats table before the level rows, whose stat columns refer to it.
    bool statsFirst_ = (TestObjects::RegisterStatsTable(), true);
    SkillRows rows_;
    Data::TableHandle<Data::BuffDefinitions_Row> buffs_;
    TestSessions::LocalActor* actor_ = nullptr;
    uint32_t tick_ = 100000;
    // Made once the art it takes is defined.
    std::unique_ptr<UI::SkillsBar> bar_;
    UI::SkillSlotChooser chooser_;
};

}  // namespace

TEST_F(SkillsBarTest, MessageThirtyThreeBindsTheSlotsAndAPickIsSent)
{
    Add({.id = 0x1234});
    Add({.id = 7});
    Add({.id = 9, .row = false, .action = "Move"});
    bar_->SetChooser(&chooser_);
    bar_->SetSession(session_.get());
    chooser_.SetSession(session_.get());
    Bind({7, 0, 0x1234, 9, 55, 0, 0, 7});
    const uint16_t expected[8] = {7, 0, 0x1234, 9, 0, 0, 0, 7};
    for (int32_t slot = 0; slot < 8; ++slot) {
        // The slot's pointer is weak and has to be locked; an empty slot yields null, which the
        // comparison below counts as id 0. Id 55 belongs to no skill in the table, so slot 4 stays
        // empty like the slots sent as 0, while id 7 may fill two slots at once.
        const auto skill = bar_->Slot(slot).skill.lock();
        EXPECT_EQ(skill ? skill->id : 0, expected[slot]) << slot;
    }
    // The rowless "Move" skill shows its image and a "Move only" pop-up.
    ASSERT_NE(bar_->Slot(3).icon->GetTooltipPart(1), nullptr);
    EXPECT_EQ(static_cast<UI::AdvancedLabel*>(bar_->Slot(3).icon->GetTooltipPart(1))->GetText(), L"Move only");
    EXPECT_NE(dynamic_cast<UI::SkillPopup*>(bar_->Slot(0).icon->GetTooltipPart(1)), nullptr);

    // Mouse buttons 1, 4 and 2 only; key slots 0-4.
    struct Button {
        int32_t button;
        uint16_t id;
    };
    // Buttons 1, 4 and 2 read slots 0, 1 and 2 in that order. Button 4 gives nothing because its
    // slot is empty; 32, 3 and 0 give nothing because they name no slot. 3 is not taken as buttons
    // 1 and 2 together.
    for (const Button b : {Button{1, 7}, Button{4, 0}, Button{2, 0x1234}, Button{32, 0}, Button{3, 0}, Button{0, 0}}) {
        const auto skill = bar_->GetMouseButtonSkill(b.button);
        EXPECT_EQ(skill ? skill->id : 0, b.id) << b.button;
    }
    // Key slots count from slot index 3, after the three mouse slots: key slot 0 is index 3 and
    // key slot 4 is index 7.
    EXPECT_EQ(bar_->GetKeySkill(0)->id, 9);
    EXPECT_EQ(bar_->GetKeySkill(4)->id, 7);

    // A pick on key slot 1 (slot index 3): applied at once and sent as 32, slot, id big-endian.
    Sent();
    bar_->OpenChooser(*bar_->Slot(3).icon);
    EXPECT_TRUE(chooser_.IsVisible());
    ASSERT_EQ(chooser_.Entries().size(), 4u);  // two skills with rows, "Move only", "Clear this slot"
    // The entry is looked up by its skill's id, so the check does not hang on the order in the
    // list. The two fixed entries carry no skill to match.
    UI::SkillIcon* pick = nullptr;
    for (UI::SkillIcon* entry : chooser_.Entries())
        if (chooser_.EntrySkill(*entry) && chooser_.EntrySkill(*entry)->id == 0x1234) pick = entry;
    ASSERT_NE(pick, nullptr);
    chooser_.OnEntryPressed(*pick);
    EXPECT_FALSE(chooser_.IsVisible());
    // Sent returns what went out since it was last called, hence the call before the chooser was
    // opened. The slot byte is the index over all eight slots, 3 here, not the key slot's number.
    EXPECT_EQ(Sent(), (Bytes{0x20, 0x03, 0x12, 0x34}));
    // No message came back in between, so the new binding is in force without waiting for an
    // answer.
    EXPECT_EQ(bar_->GetKeySkill(0)->id, 0x1234);
    // "Clear this slot" sends 0 and empties the slot.
    bar_->OpenChooser(*bar_->Slot(7).icon);
    // The clearing entry is the last one in the list.
    chooser_.OnEntryPressed(*chooser_.Entries().back());
    EXPECT_EQ(Sent(), (Bytes{0x20, 0x07, 0x00, 0x00}));
    EXPECT_EQ(bar_->GetKeySkill(4), nullptr);
}

TEST_F(SkillsBarTest, NotesAndDrawParametersFollowTownWeaponsAndCost)
{
    // One skill in one situation, with the icon's brightness and saturation and the note in the
    // form that Note returns.
    struct Case {
        const char* name;
        SkillSpec skill;
        bool town;
        int32_t life, mana;
        float brightness, saturation;
        std::string note;
    };
    // Costs worked out: 90 at -50 % is 45, one more than the 44 mana at hand. With type 17 the
    // cost is a percentage, so 50 % of 200 is 100: 99 mana is short and 100 is enough. With type
    // 16 stat 871 counts and 796 does not: 60 at -50 % is 30 against 29 mana, where 796 at -100
    // would have made it free. Stat 869 moves the cost to life, so 500 mana does not help. The
    // weapon note wins over the cost note.
    const Case cases[] = {
        {"usable", {.id = 5, .cost = 20}, false, 100, 50, 1.0f, 1.0f, "-"},
        {"usable in town", {.id = 5, .cost = 20}, true, 100, 50, 0.66f, 0.0f, "disabled_note [Skills disabled in town]"},
        {"too dear", {.id = 5, .cost = 60}, false, 100, 50, 0.58f, 0.7f, "insufficient_mana [Not enough mana]"},
        {"from life", {.id = 5, .cost = 120, .stats = {{869, 1}}}, false, 100, 500, 0.58f, 0.7f,
         "insufficient_mana [Not enough life]"},
        {"from life, affordable", {.id = 5, .cost = 90, .stats = {{869, 1}}}, false, 100, 0, 1.0f, 1.0f, "-"},
        {"-100 % makes it free", {.id = 5, .cost = 900, .stats = {{796, -100}}}, false, 100, 0, 1.0f, 1.0f, "-"},
        {"-50 %", {.id = 5, .cost = 90, .stats = {{796, -50}}}, false, 100, 44, 0.58f, 0.7f,
         "insufficient_mana [Not enough mana]"},
        {"percentage of mana", {.id = 5, .cost = 50, .types = {17}, .stats = {{249, 200}}}, false, 100, 99, 0.58f, 0.7f,
         "insufficient_mana [Not enough mana]"},
        {"percentage affordable", {.id = 5, .cost = 50, .types = {17}, .stats = {{249, 200}}}, false, 100, 100, 1.0f,
         1.0f, "-"},
        {"reserving reads 871", {.id = 5, .cost = 60, .types = {16}, .stats = {{871, -50}, {796, -100}}}, false, 100,
         29, 0.58f, 0.7f, "insufficient_mana [Not enough mana]"},
        {"weapon", {.id = 5, .cost = 0, .enabled = false}, false, 100, 50, 0.58f, 0.7f,
         "equip_disabled_note [Skill can't be used with the equipped weapon(s)]"},
        {"weapon and cost", {.id = 5, .cost = 600, .enabled = false}, false, 100, 50, 0.58f, 0.7f,
         "equip_disabled_note [Skill can't be used with the equipped weapon(s)]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Without this a case would still see the skill of the one before it, as they share the id
        // 5.
        actor_->table.skills.clear();
        Add(c.skill);
        // The area is set before the bar gets its session, and the skill is bound last, so the
        // slot is judged with the case's town flag and pools already in place.
        world_.SetCurrentArea(Game::CurrentArea{L"Area", L"Area", 1, L"Normal", c.town});
        bar_->SetSession(session_.get());
        Pools(c.life, c.mana);
        Bind({0, 0, 0, c.skill.id, 0, 0, 0, 0});
        EXPECT_FLOAT_EQ(bar_->Slot(3).icon->GetBrightness(), c.brightness);
        EXPECT_FLOAT_EQ(bar_->Slot(3).icon->GetSaturation(), c.saturation);
        EXPECT_EQ(Note(3), c.note);
        // Taking the session away unbinds the slots and takes their notes off, so the next case
        // starts from an empty bar.
        bar_->SetSession(nullptr);
    }
}

TEST_F(SkillsBarTest, TheCostNoteComesAndGoesWithThePoolsAndNamesThePoolThatPays)
{
    Add({.id = 5, .cost = 60});
    // This skill is paid from life, so its note turns on 120 against the life pool: 100 is short
    // and 130 is enough, whatever the mana.
    Add({.id = 6, .cost = 120, .stats = {{869, 1}}});
    world_.SetCurrentArea(Game::CurrentArea{L"Field", L"Field", 1, L"Normal", false});
    bar_->SetSession(session_.get());
    struct Step {
        const char* name;
        uint16_t bound;  // 0: the binding stays
        int32_t life, mana;
        bool town;
        std::string note;
    };
    // The steps build on one another. A bound id of 0 sends no message, so in those steps the note
    // has to follow the pools or the town flag alone. On the way back from town the life note
    // returns by itself, which shows that the binding outlives the change of area.
    const Step steps[] = {
        {"too dear", 5, 100, 50, false, "insufficient_mana [Not enough mana]"},
        {"affordable", 0, 100, 70, false, "-"},
        {"too dear again", 0, 100, 10, false, "insufficient_mana [Not enough mana]"},
        {"affordable again", 0, 100, 70, false, "-"},
        {"a skill paid with life", 6, 100, 70, false, "insufficient_mana [Not enough life]"},
        {"enough life", 0, 130, 70, false, "-"},
        {"short of life", 0, 100, 70, false, "insufficient_mana [Not enough life]"},
        {"the town note replaces it", 0, 100, 70, true, "disabled_note [Skills disabled in town]"},
        {"back in the field", 0, 100, 70, false, "insufficient_mana [Not enough life]"},
        {"life again", 0, 130, 70, false, "-"},
        {"back to a skill paid with mana, short of it", 5, 130, 10, false, "insufficient_mana [Not enough mana]"},
        {"mana once more", 0, 130, 70, false, "-"},
    };
    // Matches the area set above, so the first steps leave area and session alone.
    bool town = false;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.name);
        if (step.town != town) {
            town = step.town;
            world_.SetCurrentArea(Game::CurrentArea{L"Area", L"Area", 1, L"Normal", town});
            bar_->SetSession(session_.get());
        }
        // The pools go first so that a skill bound in the same step is judged by that step's
        // values and not by those of the step before.
        Pools(step.life, step.mana);
        if (step.bound != 0) Bind({0, 0, 0, step.bound, 0, 0, 0, 0});
        EXPECT_EQ(Note(3), step.note);
    }
    // Unbinding takes the note off; a bar without a session keeps one until it goes.
    bar_->SetSession(nullptr);
    EXPECT_EQ(Note(3), "-");
    auto unbound = std::make_unique<UI::SkillsBar>();
    // Assigned straight to the slot, since this bar has no session through which a binding could
    // arrive. 60 mana is asked and 10 is there, so the note appears all the same.
    unbound->AssignChosenSkill(0, unbound->Slot(0), Add({.id = 7, .cost = 60}));
    unbound->SetPools(100, 10);
    ASSERT_NE(unbound->Slot(0).icon->GetTooltipPart(0), nullptr);
    EXPECT_EQ(unbound->Slot(0).icon->GetTooltipPart(0)->GetName(), L"insufficient_mana");
    // The bar is destroyed while its cost note is still on the icon; tearing it down must cope
    // with that.
    unbound.reset();
}

// A slot that shows the cost note, bound to another skill it cannot afford either, names
// the pool of the skill bound now.
TEST_F(SkillsBarTest, ARebindToAnotherUnaffordableSkillNamesItsPool)
{
    Add({.id = 5, .cost = 60});
    Add({.id = 6, .cost = 120, .stats = {{869, 1}}});
    Add({.id = 7, .cost = 80});
    world_.SetCurrentArea(Game::CurrentArea{L"Field", L"Field", 1, L"Normal", false});
    bar_->SetSession(session_.get());
    // Set once, before the first binding. With the pools fixed, a rebind is the one thing that can
    // change the note: 5 to 6 goes from mana to life, while 5 to 7 stays with mana and must keep
    // its text.
    Pools(100, 10);
    const struct {
        uint16_t bound;
        std::string note;
    } steps[] = {
        {5, "insufficient_mana [Not enough mana]"},
        {6, "insufficient_mana [Not enough life]"},
        {5, "insufficient_mana [Not enough mana]"},
        {7, "insufficient_mana [Not enough mana]"},
        {6, "insufficient_mana [Not enough life]"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.bound);
        Bind({0, 0, 0, step.bound, 0, 0, 0, 0});
        EXPECT_EQ(Note(3), step.note);
        // The slot stays dim through the rebind, as none of the three skills can be afforded with
        // 100 life and 10 mana.
        EXPECT_FLOAT_EQ(bar_->Slot(3).icon->GetBrightness(), 0.58f);
    }
    bar_->SetSession(nullptr);
}

TEST_F(SkillsBarTest, LeavingTownTakesOnlyTheTownNote)
{
    Add({.id = 5, .cost = 20});
    world_.SetCurrentArea(Game::CurrentArea{L"Town", L"Town", 1, L"Normal", true});
    bar_->SetSession(session_.get());
    // 50 mana covers the cost of 20, so the town is the sole reason for a note here and nothing
    // should be left of it in the field.
    Pools(100, 50);
    Bind({5, 0, 0, 0, 0, 0, 0, 0});
    EXPECT_EQ(Note(0), "disabled_note [Skills disabled in town]");
    EXPECT_EQ(Note(4), "disabled_note [Skills disabled in town]");  // an empty slot too
    ASSERT_NE(bar_->DetonateButton().GetTooltipPart(0), nullptr);
    EXPECT_EQ(bar_->DetonateButton().GetTooltipPart(0)->GetName(), L"disabled_note");
    ASSERT_NE(bar_->DetonateButton().GetTooltipPart(1), nullptr);  // its own tooltip stays

    world_.SetCurrentArea(Game::CurrentArea{L"Field", L"Field", 1, L"Normal", false});
    // The same session is handed over again after the change of area. The binding of slot 0 stays,
    // and the notes and the dimming have to go.
    bar_->SetSession(session_.get());
    EXPECT_EQ(Note(0), "-");
    EXPECT_EQ(Note(4), "-");
    EXPECT_EQ(bar_->DetonateButton().GetTooltipPart(0), nullptr);
    EXPECT_NE(bar_->DetonateButton().GetTooltipPart(1), nullptr);
    EXPECT_FLOAT_EQ(bar_->Slot(0).icon->GetBrightness(), 1.0f);
    EXPECT_FLOAT_EQ(bar_->Slot(0).icon->GetSaturation(), 1.0f);
    bar_->SetSession(nullptr);
}

// Works on the plain function: how many uses are still to come back, how dark the clock is now and
// after the next use returns, and how far its hand has swept.
TEST(RechargeClock, PendingUsesDarkenTheClock)
{
    // The ready tick is when all uses are back; theta is compared as a fraction of a full turn.
    struct Case {
        uint32_t uses;
        int32_t cooldown;
        uint32_t ready, now;
        int32_t pending;
        int darkNow, darkNext;
        float thetaTurns;
    };
    // The expected darkness fits 160 * pending / uses + 75 with the fraction cut, and 0 when
    // nothing is pending. For two of three uses that is 106.67 + 75, so 181, and with one left
    // 53.33 + 75, so 128. One of two gives 80 + 75 = 155.
    const Case cases[] = {
        {3, 1000, 11500, 10000, 2, 181, 128, 0.5f},   // 1500 ms left: two pending, half swept
        {3, 1000, 10000, 10000, 0, 0, 0, 0.0f},       // all back
        {3, 1000, 9000, 10000, 0, 0, 0, 0.0f},        // long back
        {1, 4000, 13000, 10000, 1, 235, 0, 0.25f},    // one use: 160 + 75
        {2, 1000, 10001, 10000, 1, 155, 0, 0.999f},   // a tick left
        {3, 0, 20000, 10000, 0, 0, 0, 0.0f},          // cooldown 0: nothing, no division
        {2, 1000, 0x00000100u, 0xFFFFFF00u, 1, 155, 0, 0.488f},  // ticks wrap: 512 ms left
    };
    // Pending is the time left divided by the cooldown, rounded up: 1500 ms at 1000 ms each is 2.
    // The sweep is the part of the running cooldown already past: 3000 ms left of 4000 gives a
    // quarter turn. The ticks are subtracted with wrap, so 0x100 minus 0xFFFFFF00 is 512 ms left,
    // not a moment long gone.
    for (const Case& c : cases) {
        const UI::RechargeClock clock = UI::ComputeRechargeClock(c.uses, c.cooldown, c.ready, c.now, true);
        EXPECT_EQ(clock.pending, c.pending) << c.ready;
        EXPECT_EQ(clock.darkNow, c.darkNow) << c.ready;
        EXPECT_EQ(clock.darkNext, c.darkNext) << c.ready;
        EXPECT_NEAR(clock.theta / (2.0f * std::numbers::pi_v<float>), c.thetaTurns, 0.002f) << c.ready;
    }
    // A skill without a level row has nothing pending.
    EXPECT_EQ(UI::ComputeRechargeClock(3, 1000, 11500, 10000, false).pending, 0);
}

TEST_F(SkillsBarTest, AuraAngleAdvancesInWholeDegrees)
{
    struct Step {
        float elapsed;
        uint32_t angle;
    };
    // One second is a full turn, so half a second gives 180. 0.0026 s is 0.936 of a degree and
    // does not show in the angle. From 270 another half second passes 360 and comes out at 90, and
    // a whole second returns to the same angle.
    for (const Step s : {Step{0.5f, 180}, Step{0.0026f, 180}, Step{0.25f, 270}, Step{0.5f, 90}, Step{1.0f, 90}})
    {
        bar_->Update(0.0f, s.elapsed);
        EXPECT_EQ(bar_->AuraAngle(), s.angle) << s.elapsed;
    }
}

TEST_F(SkillsBarTest, TheChooserListsRowSkillsThenTheTwoFixedEntries)
{
    // The y given here is the bottom edge that the chooser must keep as it grows upwards: one row
    // of 96 puts its top at 1286, three rows at 1094.
    chooser_.SetPosition(102, 1382);
    struct Case {
        int skills;
        size_t entries;
        float height;
    };
    // The table grows from case to case; a rowless skill never gets an entry.
    Add({.id = 90, .row = false, .action = "Melee"});
    int added = 0;
    // Entries are the skills with a row plus the two fixed ones, three to a row of 96: 5 skills
    // make 7 entries, which need three rows and a height of 288.
    for (const Case c : {Case{0, 2, 96}, Case{1, 3, 96}, Case{4, 6, 192}, Case{5, 7, 288}, Case{7, 9, 288}}) {
        // The session is taken off before the table grows and set again afterwards, so the list is
        // built anew from the larger table.
        chooser_.SetSession(nullptr);
        // The counter runs on across the cases, so skills are added and never repeated. The second
        // one, id 11, is the disabled skill that entries[1] is expected to show.
        for (; added < c.skills; ++added) Add({.id = static_cast<uint16_t>(10 + added), .enabled = added != 1});
        chooser_.SetSession(session_.get());
        const std::vector<UI::SkillIcon*> entries = chooser_.Entries();
        ASSERT_EQ(entries.size(), c.entries) << c.skills;
        EXPECT_FLOAT_EQ(chooser_.GetHeight(), c.height);
        EXPECT_FLOAT_EQ(chooser_.GetWidth(), 288.0f);
        EXPECT_FLOAT_EQ(chooser_.GetY() + chooser_.GetHeight(), 1382.0f) << "the bottom edge stays";
        EXPECT_EQ(static_cast<UI::AdvancedLabel*>(entries.back()->GetTooltipPart(1))->GetText(), L"Clear this slot");
        EXPECT_EQ(static_cast<UI::AdvancedLabel*>(entries[c.entries - 2]->GetTooltipPart(1))->GetText(), L"Move only");
        // The column is the last index modulo 3: with 7 entries it is 6 % 3 = 0, so the entry
        // starts a new row at x 0; with 6 it is 5 % 3 = 2, so x is 192.
        EXPECT_FLOAT_EQ(entries.back()->GetX(), 96.0f * ((c.entries - 1) % 3));
        if (c.skills >= 2) {
            // The disabled one is dimmed with its note but still picked.
            EXPECT_FLOAT_EQ(entries[1]->GetBrightness(), 0.3f);
            EXPECT_FLOAT_EQ(entries[1]->GetSaturation(), 0.7f);
            ASSERT_NE(entries[1]->GetTooltipPart(0), nullptr);
            EXPECT_EQ(entries[1]->GetTooltipPart(0)->GetName(), L"equip_disabled_note");
            std::shared_ptr<Actions::Skill> chosen;
            chooser_.SetVisible(true);
            // The closed callback may be empty. The chosen one receives the skill even though it
            // is disabled; being dimmed does not block the pick.
            chooser_.SetCallbacks([&](std::shared_ptr<Actions::Skill> s) { chosen = std::move(s); }, nullptr);
            chooser_.OnEntryPressed(*entries[1]);
            ASSERT_NE(chosen, nullptr);
            EXPECT_EQ(chosen->id, 11);
        }
    }
    chooser_.SetSession(nullptr);
}

TEST_F(SkillsBarTest, AChooserHiddenWithoutAPickRunsItsClosedCallbackOnce)
{
    chooser_.SetSession(session_.get());
    chooser_.SetVisible(true);
    int closed = 0, chosen = 0;
    chooser_.SetCallbacks([&](std::shared_ptr<Actions::Skill>) { ++chosen; }, [&] { ++closed; });
    UI::MouseEvent outside;
    // The point is left of the chooser's own area, so the press closes it without a pick.
    outside.local = {-5.0f, 10.0f};
    chooser_.OnMouseDown(outside);
    EXPECT_FALSE(chooser_.IsVisible());
    // Opened again without new callbacks it reports nothing.
    chooser_.SetVisible(true);
    chooser_.SetVisible(false);
    chooser_.SetVisible(true);
    chooser_.OnEntryPressed(*chooser_.Entries().front());
    // Callbacks serve one opening: hiding the chooser a second time and pressing an entry after
    // that left both counters as they were.
    EXPECT_EQ(closed, 1);
    EXPECT_EQ(chosen, 0);
    chooser_.SetSession(nullptr);

    // A pick that hides the chooser itself still runs to its end.
    chooser_.SetSession(session_.get());
    chooser_.SetVisible(true);
    int picks = 0;
    // The callback hides the chooser from inside the pick and only then counts. Hiding ends the
    // callbacks' use, so the function being run has to stay alive until it returns, or the
    // increment would touch captures that are gone.
    chooser_.SetCallbacks([&](std::shared_ptr<Actions::Skill>) {
        chooser_.SetVisible(false);
        ++picks;
    }, [&] { ++closed; });
    chooser_.OnEntryPressed(*chooser_.Entries().front());
    EXPECT_EQ(picks, 1);
    // The second closing comes from the hiding inside the pick, which runs the closed callback as
    // well.
    EXPECT_EQ(closed, 2);
    chooser_.SetSession(nullptr);
}

TEST(SkillPopupFigures, TimeCostAndDamageTexts)
{
    struct Case {
        SkillSpec skill;
        std::wstring cost, timeCaption, time, dps;
    };
    // Times are 100 divided by the speed stat and cut to two places: 100 / 150 gives 0.66, and a
    // speed of 0 gives no text. Stat 443 switches to the cast time, read from 695 and not 691.
    // Stat 692 holds hundredths, cut to one place: 1299 gives 12.9, and 9 is too little to show. A
    // cost of 1 at -50 % stays 1, while -100 % leaves no text. Reserving reads 871: 35 at -20 % is
    // 28 %.
    const Case cases[] = {
        {{.cost = 10, .stats = {{691, 100}}}, L"10", L"Attack Time", L"1 sec", L""},
        {{.cost = 10, .stats = {{691, 150}}}, L"10", L"Attack Time", L"0.66 secs", L""},
        {{.cost = 10, .stats = {{443, 1}, {695, 200}, {691, 100}}}, L"10", L"Cast Time", L"0.5 secs", L""},
        {{.cost = 10, .stats = {{691, 0}}}, L"10", L"Attack Time", L"", L""},
        {{.cost = 10, .stats = {{692, 1299}}}, L"10", L"Attack Time", L"", L"12.9"},
        {{.cost = 10, .stats = {{692, 10}}}, L"10", L"Attack Time", L"", L"0.1"},
        {{.cost = 10, .stats = {{692, 9}}}, L"10", L"Attack Time", L"", L""},
        {{.cost = 10, .stats = {{796, -100}}}, L"", L"Attack Time", L"", L""},
        {{.cost = 10, .stats = {{796, -50}}}, L"5", L"Attack Time", L"", L""},
        {{.cost = 1, .stats = {{796, -50}}}, L"1", L"Attack Time", L"", L""},
        {{.cost = 0, .stats = {{796, 0}}}, L"", L"Attack Time", L"", L""},
        {{.cost = 35, .types = {16, 17}, .stats = {{871, -20}}}, L"28%", L"Attack Time", L"", L""},
    };
    for (const Case& c : cases) {
        Actions::Skill skill;
        skill.manaCost = c.skill.cost;
        skill.activeSkillTypes = c.skill.types;
        Network::LayeredStatList stats(nullptr, Network::LayeredStatList::Detached{});
        for (const auto& [id, value] : c.skill.stats) stats.Set(id, value);
        skill.stats = &stats;
        const UI::SkillPopupFigures figures = UI::ComputeSkillPopupFigures(skill);
        EXPECT_EQ(figures.costValue, c.cost);
        EXPECT_EQ(figures.costShown, !c.cost.empty());
        EXPECT_EQ(figures.timeCaption, c.timeCaption);
        EXPECT_EQ(figures.timeValue, c.time);
        EXPECT_EQ(figures.dpsValue, c.dps);
        // The single case with skill types is the reserving one, so an empty list is enough to
        // tell which caption belongs.
        EXPECT_EQ(figures.costCaption, c.skill.types.empty() ? L"Mana Cost" : L"Mana Reserved");
    }
}

TEST_F(SkillsBarTest, SupportSquaresRunDownTheRightEdgeThenANewColumn)
{
    auto skill = Add({.id = 5});
    for (uint32_t i = 2; i < 7; ++i) skill->supports.push_back(rows_.Row(i));
    skill->supports.push_back(rows_.Row(1));  // an active skill among the supports is skipped
    UI::SkillIcon icon(skill);
    // Squares are 24 units here, a quarter of the side. Four fill the right edge from top to
    // bottom at x 72, and the fifth starts the next column at x 48.
    icon.SetSize(96.0f, 96.0f);
    const auto squares = icon.SupportSquares();
    ASSERT_EQ(squares.size(), 5u);
    struct Expected {
        float left, top;
        uint32_t fill;
        wchar_t letter;
    };
    // The fills follow the colour codes 1, 2, 0, 5 and 4 of the support rows: codes 0 and 5 yield
    // no fill, but their squares keep their place and letter.
    const Expected expected[] = {{72, 0, 0x8CFF2E10u, L'A'}, {72, 24, 0x8C01D901u, L'B'}, {72, 48, 0u, L'C'},
                                 {72, 72, 0u, L'D'},         {48, 0, 0x8CFFFFFFu, L'E'}};
    for (size_t i = 0; i < squares.size(); ++i) {
        EXPECT_FLOAT_EQ(squares[i].rect.left, expected[i].left) << i;
        EXPECT_FLOAT_EQ(squares[i].rect.top, expected[i].top) << i;
        EXPECT_FLOAT_EQ(squares[i].rect.right - squares[i].rect.left, 24.0f) << i;
        EXPECT_EQ(squares[i].fill, expected[i].fill) << i;
        EXPECT_EQ(squares[i].letter, expected[i].letter) << i;
    }
    // A named image drops the skill and its squares.
    icon.SetImage(L"Art/2DArt/UIImages/Skills/MoveOnly");
    EXPECT_TRUE(icon.SupportSquares().empty());
}

TEST_F(SkillsBarTest, OnlyALeftPressAndReleaseInsideClicks)
{
    UI::UIRoot root;
    UI::Frame& screen = *root.GetRootFrame();
    auto owned = std::make_unique<UI::SkillIcon>();
    // Taken before release, because owned is empty once the pointer has gone to the child list.
    UI::SkillIcon& icon = *owned;
    screen.Children().Append(owned.release());
    icon.SetMouseEnabled(true);
    icon.SetPosition(10, 10);
    icon.SetSize(50, 50);
    int clicks = 0;
    icon.Clicked.AddFixed([&](UI::Control*) { ++clicks; });
    // Pixels of a point in the icon's units.
    const UI::RectF rect = icon.GetBorderRect(false, true);
    const UI::PointF scale = icon.GetScale();
    // Mouse events carry window pixels while the icon's rectangle is in its own units, so the
    // offset is added first and the sum is scaled. A point of 25, 25 is then the middle of the 50
    // by 50 icon at whatever scale applies.
    const auto pixel = [&](float x, float y) { return UI::PointF{(rect.left + x) * scale.x, (rect.top + y) * scale.y}; };
    struct Case {
        int32_t button;
        float upX;
        int clicks;
    };
    // Press and release use the same button. The press is at the centre each time, and an upX of
    // 200 releases well outside the icon, which must not click.
    for (const Case c : {Case{UI::kMouseLeft, 25, 1}, Case{UI::kMouseRight, 25, 0}, Case{UI::kMouseLeft, 200, 0},
                         Case{UI::kMouseMiddle, 25, 0}}) {
        clicks = 0;
        UI::MouseEvent down;
        down.button = c.button;
        down.window = pixel(25, 25);
        icon.OnMouseDown(down);
        EXPECT_EQ(down.handled, c.button == UI::kMouseLeft);
        UI::MouseEvent release;
        release.button = c.button;
        release.window = pixel(c.upX, 25);
        icon.OnMouseUp(release);
        EXPECT_EQ(clicks, c.clicks) << c.button << " " << c.upX;
        // The capture must be free after the release, also when it happened outside; otherwise the
        // icon would go on taking the mouse.
        EXPECT_EQ(root.GetCapture(), nullptr);
    }
}

TEST_F(SkillsBarTest, APopUpWaitsWhileHiddenFollowsCostChangesAndFallsBackToTheFirstFilterEntry)
{
    // Each entry names a skill, a description file and the stats it lets through. The order
    // matters: the first entry is the fallback, and it lets through stat 5 alone.
    Write("Metadata/skillpopup_stat_filters.txt", L"Fireball \"Metadata/skill_lines.txt\" { five }\r\n"
                                                  L"Other \"Metadata/skill_lines.txt\" { six five }\r\n");
    Write("Metadata/skill_lines.txt", L"\"skill_lines\"\r\nhas_identifiers\r\n"
                                      L"description five 1 stat_5 1\r\n# \"Five is %1%\"\r\n"
                                      L"description six 1 stat_6 1\r\n# \"Six is %1%\"\r\n");
    // Row 0 is "Fireball"; row 1, "Clarity", is not in the file and takes the first entry's.
    for (const uint32_t row : {0u, 1u}) {
        // Both stats are set on the skill, so a line for stat 6 would show up if the fallback took
        // the second entry or no filter at all.
        auto skill = Add({.id = 5, .cost = 10, .stats = {{5, 3}, {6, 4}}});
        // Replaces the row that Add chose. It has to happen before the pop-up is constructed from
        // the skill.
        skill->levelRow = rows_.Row(row);
        UI::SkillPopup popup(skill);
        popup.SetRefreshPending(true);
        popup.SetWidth(920.0f);
        popup.Update(0.0f, 0.1f);
        EXPECT_TRUE(popup.StatLinesDirty()) << "nothing is built while hidden";
        EXPECT_TRUE(popup.SingleLines().empty());

        // Cost changes reach the pop-up while hidden.
        EXPECT_EQ(popup.CostValue().GetText(), L"10");
        // No update runs between the change and the check: the pop-up must hear of the stat change
        // itself. 10 at -50 % is 5, and at -100 % the whole cost row goes.
        skill->statList->Set(796, -50);
        EXPECT_EQ(popup.CostValue().GetText(), L"5");
        EXPECT_TRUE(popup.CostRow().IsVisible());
        skill->statList->Set(796, -100);
        EXPECT_FALSE(popup.CostRow().IsVisible());

        // Showing the pop-up builds the stat lines held back until now, so both flags are down as
        // soon as the call returns.
        popup.OnTooltipShown(true);
        EXPECT_FALSE(popup.StatLinesDirty());
        EXPECT_FALSE(popup.RefreshPending());
        std::vector<std::wstring> lines;
        for (const UI::AdvancedLabel* label : popup.SingleLines()) lines.push_back(label->GetText());
        EXPECT_EQ(lines, std::vector<std::wstring>{L"Five is 3"}) << row;
        EXPECT_TRUE(popup.PairedLines().empty());
        EXPECT_TRUE(popup.StatLinesFrame().IsVisible());
        EXPECT_FALSE(popup.NeedsLayout());
        // Hiding marks a refresh as due again, so the next showing does not rely on lines built
        // for this one.
        popup.OnTooltipShown(false);
        EXPECT_TRUE(popup.RefreshPending());
    }
}
