// The target frame over client objects written as files: the name in its rarity's colour
// and the lines beneath, the art grown in whole tiles to the name, the pool bars, and a
// target that goes away.
#include "ingameui/hud/EntityFrame.h"

#include "ClientObjectFixture.h"
#include "HudTextures.h"
#include "network/instance/SessionFixture.h"
#include "BarePlayer.h"
#include "PlayerState.h"
#include "StatsTableFixture.h"
#include "WorldFixture.h"
#include "ui/UiDevice.h"
#include "TableFixtures.h"
#include "items/ModSet.h"
#include "objects/Life.h"
#include "objects/Player.h"
#include "objects/components/ObjectMagicProperties.h"
#include "objects/types/ComponentLookup.h"
#include "support/MemoryStream.h"
#include "ui/UIManager.h"
#include "ui/controls/Label.h"
#include "ui/text/MarkupFormatter.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

namespace {

// The art's widths: every rarity's pieces alike, so the layout does not depend on it.
constexpr uint16_t kLeft = 40, kRepeat = 10, kMiddle = 30, kRight = 36, kHeight = 60;

// The frame's art on one sheet, and the UI at its base resolution.
void RegisterArt()
{
    // Screen and base resolution are the same, so the piece sizes registered below reach the
    // layout unscaled and the tests can add them up as they stand.
    UI::GetUIManager().SetBaseResolution(1920, 1080);
    UI::GetUIManager().SetScreenSize(1920, 1080);
    UI::GetUIManager().UpdateScale();
    const std::wstring hud = L"Art/2DArt/UIImages/HUD/";
    for (const wchar_t* rarity : {L"Normal", L"Magic", L"Rare", L"Unique"}) {
        const std::wstring frame = hud + L"EntityFrame" + rarity;
        // The pieces overlap at the sheet's corner. That does no harm, since the tests look at the
        // size, place and order of the quads and not at what is painted in them.
        UI::RegisterImageDefinition(frame + L"Left", L"Art/Hud.dds", 0, 0, kLeft, kHeight);
        UI::RegisterImageDefinition(frame + L"Repeat", L"Art/Hud.dds", 0, 0, kRepeat, kHeight);
        UI::RegisterImageDefinition(frame + L"Middle", L"Art/Hud.dds", 0, 0, kMiddle, kHeight);
        UI::RegisterImageDefinition(frame + L"Right", L"Art/Hud.dds", 0, 0, kRight, kHeight);
    }
    UI::RegisterImageDefinition(hud + L"EntityLifeBar", L"Art/Hud.dds", 0, 0, 100, 12);
    UI::RegisterImageDefinition(hud + L"EntityShieldBar", L"Art/Hud.dds", 0, 0, 100, 12);
}

// Holds the tables and the art that the name and detail tests draw on. Objects are made from type
// text, and Monster also feeds them a mod set in the form the server sends, so the names come out
// of the same reading path as in the game.
class EntityFrames : public TestSupport::ClientObjectFixture {
protected:
    EntityFrames()
    {
        // The sheet has to be at least as large as the widest piece registered on it, the bars of
        // 100 by 12.
        HudTest::WriteTexture(device_, Dir() / "Art/Hud.dds", 256, 256);
        RegisterArt();

        TestObjects::RegisterStatsTable();
        Data::TableWriter buffs(75);
        // One buff, row 0, which the second mod below refers to. Its text is the detail line
        // expected of a magic monster with that mod.
        buffs.String(buffs.AddRow(), 4, L"Moves faster");
        // These columns hold references to other rows. They are set to no row, because a zero left
        // there would read as a reference to row 0.
        for (uint32_t offset : {37u, 45u, 54u}) buffs.Ref(0, offset, Data::NoRowIndex);
        tables_.Put<Data::BuffDefinitions_Row>(buffs);
        Data::TableWriter words(28);
        // Name words are looked up by key and not by row: a monster sent the keys 21 and 22 is
        // called "Grimmaw", the two texts joined without a space.
        for (const auto& [text, key] : {std::pair{L"Grim", 21u}, std::pair{L"maw", 22u}}) {
            const uint32_t row = words.AddRow();
            words.String(row, 4, text);
            words.U32(row, 24, key);
        }
        tables_.Put<Data::Words_Row>(words);
        Data::TableWriter mods(140);
        // Generation 1 goes before the display text and generation 2 after it, which makes
        // "Burning Zombie of Haste". The last column is the buff's row: none for the first mod,
        // row 0 for the second, so a monster with both has one detail line.
        const struct {
            const wchar_t* name;
            uint32_t key, generation, buff;
        } rows[] = {{L"Burning", 11, 1, Data::NoRowIndex}, {L"of Haste", 12, 2, 0}};
        for (const auto& m : rows) {
            const uint32_t row = mods.AddRow();
            mods.String(row, 0, m.name);
            mods.U32(row, 4, m.key);
            for (uint32_t offset : {48u, 56u, 64u, 72u, 132u}) mods.Ref(row, offset, Data::NoRowIndex);
            mods.String(row, 84, m.name);
            mods.U32(row, 88, m.generation);
            mods.Ref(row, 112, m.buff);
        }
        // The handle is kept because Monster names its mods by row index and needs the rows
        // themselves to write them.
        modRows_ = tables_.Put<Data::Mods_Row>(mods);
        ot_.Registry().Emplace<Game::SimpleComponentFactory<TestObjects::BarePlayerType>>();
    }

    // A monster of the stats (the body of a Stats block) with the mod set as the server
    // sends it: rarity, the name word keys and the explicit mod rows.
    Game::GameObject& Monster(const std::string& name, const std::wstring& stats, uint8_t rarity,
                              const std::vector<uint32_t>& wordKeys, const std::vector<uint32_t>& modRows)
    {
        // Alive at full life unless the stats say otherwise.
        const std::wstring life = stats.find(L"stat_248") == std::wstring::npos ? L"stat_248 = 100 " : L"";
        // The caller's stats are searched as text: stat_248 is put in front of them unless they
        // hold it already, so a test can give its own maximum without the stat appearing twice.
        Game::GameObject& object =
            Make(Type(name, L"Stats { " + life + stats + L" }\r\nLife { }\r\nObjectMagicProperties { }\r\n",
                      L"Render { display_text = \"Zombie\" }\r\n"));
        // A life of 0 would add the corpse mark to the name, so the monster is filled up to
        // whatever maximum its stats gave.
        LifeOf(object).LifeOf().SetCurrent(LifeOf(object).LifeOf().Maximum());
        auto out = TestSupport::WriteStream();
        // The order and widths here are those ReadDelta expects: rarity in one byte, identified
        // and the implicit count in four each, the word count in one, four for each key, then the
        // explicit mods. A field added or resized on one side shifts whatever follows it.
        out->WriteU8(rarity);
        out->WriteU32(1);  // identified
        out->WriteU32(0);  // no implicit mods
        out->WriteU8(static_cast<uint8_t>(wordKeys.size()));
        for (uint32_t key : wordKeys) out->WriteU32(key);
        Items::ModSet written;
        // The mod's values stay empty; the row alone gives the name and the buff line.
        for (uint32_t row : modRows) written.explicitMods.push_back({{}, modRows_->RowAt(row)});
        WriteExplicitMods(*out, written);
        auto in = TestSupport::StreamOf(TestSupport::Written(*out));
        Game::GetObjectMagicPropertiesComponent(object)->ReadDelta(*in);
        return object;
    }
    // The explicit mods as a mod set writes them after its name words.
    static void WriteExplicitMods(Network::SocketStream& out, const Items::ModSet& mods)
    {
        // The explicit mods are moved to a fresh set so that it has no implicit mods and no name
        // words. With either present the part before the explicit mods would be longer than the
        // ten bytes cut off below, and the rest would start in the wrong place.
        Items::ModSet plain = {};
        plain.explicitMods = mods.explicitMods;
        plain.identified = true;
        auto whole = TestSupport::WriteStream();
        plain.Write(*whole);
        // rarity (1), identified (4), implicit count (4), word count (1): the rest is the mods.
        const std::vector<uint8_t> bytes = TestSupport::Written(*whole);
        out.Write(bytes.data() + 10, static_cast<uint32_t>(bytes.size() - 10));
    }
    // The object's type must have a Life block: the component pointer is followed without a check.
    static Game::Life& LifeOf(Game::GameObject& object) { return *Game::GetLifeComponent(object); }

    // Declared before the handle, so the handle is let go first and the tables it came from after
    // it.
    Data::Testing::Tables tables_{Resource::GetDefaultResourceManager()};
    Data::TableHandle<Data::Mods_Row> modRows_;
};

}  // namespace

TEST_F(EntityFrames, NameTheTargetInItsRaritysColourWithItsLines)
{
    struct Case {
        const char* name;
        std::wstring stats;
        uint8_t rarity;
        std::vector<uint32_t> words, mods;
        std::wstring text, detail;
        uint32_t colour;
    };
    // The stats 313, 314 and 315 are the three elements and 316 is chaos. Three positive elements
    // fold into one line, as in the rare case; with two positive, as in the unique case, each has
    // its own line. A negative value gives a "Vulnerable" line instead, and the resisted lines
    // come before the vulnerable ones.
    const Case cases[] = {
        {"magic: the display text between its prefix and suffix, the buff's line", L"", 1, {}, {0, 1},
         L"Burning Zombie of Haste", L"Moves faster\n", 0xFF8888FFu},
        {"rare: its name words; all elements resisted and chaos negative",
         L"stat_314 = 20 stat_313 = 20 stat_315 = 20 stat_316 = -10", 2, {21, 22}, {}, L"Grimmaw",
         L"Resists Elemental Damage\nVulnerable to Chaos\n", 0xFFFFFF77u},
        {"unique: fire and cold alone, lightning negative", L"stat_314 = 5 stat_313 = 5 stat_315 = -5", 3, {21}, {},
         L"Grim", L"Resists Fire\nResists Cold\nVulnerable to Lightning\n", 0xFFFF9037u},
        {"normal: the display text alone", L"stat_316 = 1", 0, {}, {}, L"Zombie", L"Resists Chaos\n", 0xFFFFFFFFu},
        {"unknown rarity: white", L"", 7, {}, {}, L"Zombie", L"", 0xFFFFFFFFu},
    };
    // One frame serves the whole list, so a case also fails if text or colour from the target
    // before it is left standing.
    UI::EntityFrame frame;
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The counter gives each monster a type name of its own, so no case meets the type text
        // written for another.
        Game::GameObject& monster = Monster("monster" + std::to_string(n++), c.stats, c.rarity, c.words, c.mods);
        frame.SetEntity(&monster);
        EXPECT_EQ(frame.NameLabel().GetText(), c.text);
        EXPECT_EQ(frame.NameLabel().GetForegroundColour(), c.colour);
        EXPECT_EQ(frame.DetailLabel().GetText(), c.detail);
        // An unknown rarity keeps the art shown before.
        EXPECT_EQ(frame.ArtRarity(), c.rarity < 4 ? c.rarity : 0);
    }
    frame.SetEntity(nullptr);
    EXPECT_EQ(frame.NameLabel().GetText(), L"");
    EXPECT_EQ(frame.DetailLabel().GetText(), L"");
}

TEST_F(EntityFrames, NamePlayersWithTheirLevelAndMarkTheDead)
{
    Game::GameObject& hero = Make(Type("hero", L"Stats { stat_248 = 50 }\r\nLife { }\r\nPlayer { }\r\n", L""));
    auto* player = Game::GetPlayerComponent(hero);
    ASSERT_NE(player, nullptr);
    TestObjects::ReadPlayerState(*player, L"Ayla");
    // The level is whatever the player state helper sent, so it is read back from the component
    // and not written out here.
    const std::wstring level = std::to_wstring(player->Level());

    UI::EntityFrame frame;
    LifeOf(hero).LifeOf().SetCurrent(20);
    frame.SetEntity(&hero);
    EXPECT_EQ(frame.NameLabel().GetText(), L"Ayla (Level " + level + L")");
    LifeOf(hero).LifeOf().SetCurrent(0);
    // The target is the same object as before. Setting it again has to build the name anew, or the
    // corpse mark would be missing.
    frame.SetEntity(&hero);
    EXPECT_EQ(frame.NameLabel().GetText(), L"Ayla (Level " + level + L") (Corpse)");

    // Neither a player nor magic: a dead one shows only the mark.
    Game::GameObject& crate = Make(Type("crate", L"Stats { }\r\nLife { }\r\n", L""));
    // Its stats give no life and none is set, so it counts as dead. The space at the front belongs
    // to the mark, since there is no name before it.
    frame.SetEntity(&crate);
    EXPECT_EQ(frame.NameLabel().GetText(), L" (Corpse)");
}

// A player's name is the server's: markup in it shows as its characters.
TEST_F(EntityFrames, APlayersNameShowsAsItsCharactersOutlinedNeverAsMarkup)
{
    UI::EntityFrame frame;
    int n = 0;
    // A tag with braces around its text, a tag with an argument that is not closed, and a closing
    // brace that nothing opened: three ways in which a parser could swallow characters of the
    // name.
    for (const std::wstring name : {L"<b>{x}", L"<colour:rgb(255,0,0)>{Red", L"a}b"}) {
        Game::GameObject& hero = Make(Type("named" + std::to_string(n++), L"Stats { }\r\nLife { }\r\nPlayer { }\r\n", L""));
        TestObjects::ReadPlayerState(*Game::GetPlayerComponent(hero), name);
        LifeOf(hero).LifeOf().SetCurrent(20);
        frame.SetEntity(&hero);
        // The level follows the name in the label, so the name is compared with the start of the
        // text. The next check covers the rest: had anything been read as markup, the plain text
        // would be shorter than the text that was set.
        EXPECT_EQ(frame.NameLabel().GetPlainText().substr(0, name.size()), name);
        EXPECT_EQ(frame.NameLabel().GetPlainText(), frame.NameLabel().GetText());
    }
    // Both labels outline their text in opaque black, whatever it holds.
    for (UI::AdvancedLabel* label : {&frame.NameLabel(), &frame.DetailLabel()}) {
        std::vector<UI::MarkupRun> runs;
        std::wstring plain;
        label->GetFormatter()->Parse(runs, plain, L"Resists Fire");
        ASSERT_FALSE(runs.empty());
        // One effect and no more: a second would mean that the outline is added on top of another.
        ASSERT_EQ(runs[0].effects.size(), 1u);
        EXPECT_EQ(runs[0].effects[0].colour, 0xFF000000u);
        EXPECT_EQ(runs[0].effects[0].kind, UI::MarkupEffectKind::Outline);
    }
}

// The fraction is cut to whole hundredths, not rounded: 50 of 101 is 49.5 hundredths and gives
// 0.49. A current above its maximum is full even where the maximum is zero or negative, and 0 of 0
// is empty. For 2000000000 of 2100000000, a hundred times the current does not fit in 32 bits, so
// the sum needs a wider type.
TEST_F(EntityFrames, BarsShowThePoolsInHundredths)
{
    const struct {
        int32_t current, maximum;
        float fraction;
    } cases[] = {{50, 100, 0.5f}, {1, 3, 0.33f}, {150, 100, 1.0f}, {0, 0, 0.0f}, {5, 0, 1.0f}, {-3, 0, 0.0f},
                 {2000000000, 2100000000, 0.95f}, {50, 101, 0.49f}, {-50, 100, 0.0f}, {-5, -10, 1.0f}};
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(UI::EntityPoolFraction(c.current, c.maximum), c.fraction) << c.current << "/" << c.maximum;

    // The frame follows its target's pools while it shows it.
    Game::GameObject& monster = Monster("bars", L"stat_248 = 200", 0, {}, {});
    UI::EntityFrame frame;
    LifeOf(monster).LifeOf().SetCurrent(50);
    frame.SetEntity(&monster);
    // 50 of 200. The stats have no shield, so its pool is 0 of 0 and its bar is empty.
    EXPECT_FLOAT_EQ(frame.LifeFraction(), 0.25f);
    EXPECT_FLOAT_EQ(frame.ShieldFraction(), 0.0f);
    LifeOf(monster).LifeOf().SetCurrent(100);
    // SetEntity is not called again. Marking the pools and a tick of zero length are what stand
    // between the new value and the frame, which must then show 100 of 200.
    LifeOf(monster).MarkPoolsChanged();
    LifeOf(monster).Tick(0.0f);
    EXPECT_FLOAT_EQ(frame.LifeFraction(), 0.5f);
}

TEST_F(EntityFrames, GrowInWholeTilesToTheName)
{
    // 2 tiles while the name fits 4 tiles and the middle (70), then the fewest from 3.
    const struct {
        // The count is for one side of the middle piece, so n tiles make 2n x 10 + 30 of room. A
        // name of 70.5 needs 3 (90 wide), one of 90.5 needs 4 (110), and one of 400 needs 19 (410,
        // where 18 would give 390).
        float width, count;
    } cases[] = {{0.5f, 2}, {70.0f, 2}, {70.5f, 3}, {90.0f, 3}, {90.5f, 4}, {400.0f, 19}};
    for (const auto& c : cases)
        EXPECT_EQ(UI::EntityFrameRepeatCount(c.width, kRepeat, kMiddle), c.count) << c.width;
    EXPECT_EQ(UI::EntityFrameRepeatCount(500.0f, 0.0f, kMiddle), 3.0f);  // no tile width: no endless count

    Game::GameObject& monster = Monster("wide", L"", 1, {}, {});
    UI::EntityFrame frame;
    frame.SetEntity(&monster);
    // The name's size is set by hand, so the result does not hang on a font: 75 is more than the
    // 70 that two tiles a side allow and less than the 90 of three.
    frame.NameLabel().SetSize(75.0f, 20.0f);
    frame.UpdateLayout();
    EXPECT_EQ(frame.RepeatCount(), 3.0f);
    // 40 + 36 + 30 + 60 = 166, three tiles on either side of the middle piece.
    EXPECT_EQ(frame.GetWidth(), kLeft + kRight + kMiddle + 2 * 3 * kRepeat);
    EXPECT_EQ(frame.GetHeight(), kHeight);
    EXPECT_EQ(frame.DetailLabel().GetY(), kHeight + 10.0f);
    // An unmeasured name leaves the size as it was.
    frame.NameLabel().SetSize(0.0f, 20.0f);
    frame.UpdateLayout();
    EXPECT_EQ(frame.GetWidth(), kLeft + kRight + kMiddle + 2 * 3 * kRepeat);
}

TEST_F(EntityFrames, ATargetThatGoesAwayLeavesTheFrame)
{
    Game::GameObject& monster = Monster("doomed", L"stat_248 = 10", 0, {}, {});
    UI::EntityFrame frame;
    // This frame has no session, so the test itself signs it up for news of removed objects.
    world_.GetObjectManager().AddListener(&frame);
    frame.SetEntity(&monster);
    ASSERT_EQ(frame.GetEntity(), &monster);
    // The removal is a request that the flush carries out. The reference to the monster is not
    // used after that.
    monster.RequestRemoval();
    world_.GetObjectManager().FlushPending();
    EXPECT_EQ(frame.GetEntity(), nullptr);
    EXPECT_EQ(frame.NameLabel().GetText(), L"");
    // The frame is local and goes before the world does, so it leaves the listener list while it
    // still exists.
    world_.GetObjectManager().RemoveListener(&frame);
}

namespace {

// The frame drawn on a device: which quads each draw holds and the blending it ran with.
class EntityFrameDrawing : public ::testing::Test, public TestObjects::WorldFixture {
protected:
    using Quad = HudTest::DrawnQuad;

    EntityFrameDrawing()
    {
        RegisterArt();
        HudTest::WriteTexture(on_.device, Dir() / "Art/Hud.dds", 256, 256);
        TestObjects::RegisterStatsTable();
        tables_.Get<Data::BuffDefinitions_Row>();
    }
    // Runs before the members and the world fixture are torn down, so the objects go while the
    // tables and the device are still there.
    ~EntityFrameDrawing() override { world_.GetObjectManager().Clear(); }

    // The textured quads that drawing the frame sends, in order.
    std::vector<Quad> Draw(UI::EntityFrame& frame)
    {
        // Forgets what earlier draws sent, so the quads returned belong to this call.
        on_.device.ClearStream();
        EXPECT_EQ(on_.batch.Begin(), Platform::S_OK);
        frame.DrawBorder(context_);
        on_.batch.End();
        // The shield is drawn with additive blending. Ordinary alpha blending has to be back
        // afterwards, or whatever is drawn next would be added to the screen too.
        EXPECT_EQ(on_.device.RenderState(Platform::D3DRS_DESTBLEND), Platform::D3DBLEND_INVSRCALPHA);
        return HudTest::DrawnQuads(on_.device, on_.batch);
    }

    Data::Testing::Tables tables_{Resource::GetDefaultResourceManager()};
    UiTest::BatchOnDevice on_;
    // Origin zero and scale one, so the quads come back in the frame's own coordinates. It stands
    // after on_ because it takes the address of its batch.
    UI::DrawContext context_{{0, 0}, {1, 1}, &on_.batch};
};

}  // namespace

TEST_F(EntityFrameDrawing, LifeThenShieldAddedOverItThenTheArt)
{
    UI::EntityFrame frame;
    EXPECT_TRUE(Draw(frame).empty());  // nothing without a target

    Game::GameObject& target = Make(Type("Metadata/Target", L"Stats { stat_248 = 100 stat_250 = 40 }\r\nLife { }"));
    Game::Life& life = *Game::GetLifeComponent(target);
    life.LifeOf().SetCurrent(50);
    life.EnergyShield().SetCurrent(40);
    frame.SetEntity(&target);
    // Without a measured name there are no repeat tiles: the bars are 172 wide at most.
    const std::vector<Quad> quads = Draw(frame);
    // Two bars and three pieces of art. The count is asserted because the checks below index the
    // list up to 4.
    ASSERT_EQ(quads.size(), 5u);
    const auto expect = [&](size_t i, float left, float right, bool additive) {
        EXPECT_FLOAT_EQ(quads[i].left, left) << i;
        EXPECT_FLOAT_EQ(quads[i].right, right) << i;
        EXPECT_EQ(quads[i].additive, additive) << i;
    };
    // Bars start at 54. Half of 172 is 86, so life ends at 140, while the full shield runs on to
    // 226 on top of it.
    expect(0, 54.0f, 54.0f + 86.0f, false);   // life at half
    expect(1, 54.0f, 54.0f + 172.0f, true);   // shield full, added
    expect(2, 0.0f, kLeft, false);            // left piece
    expect(3, kLeft, kLeft + kMiddle, false);  // middle piece
    expect(4, kLeft + kMiddle, kLeft + kMiddle + kRight, false);
}

namespace {

class EntityFrameSessions : public TestSessions::Sessions {
protected:
    EntityFrameSessions()
    {
        RegisterArt();
        TestObjects::RegisterStatsTable();
        areaTables_.Get<Data::BuffDefinitions_Row>();
        // The type text has to be on disk before Mob first asks for the type.
        Write("Metadata/Mob.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Stats { } Life { }");
    }
    Game::GameObject& Mob()
    {
        Game::GameObject& mob = Game::GameObject::CreateLocal(world_, Game::GetGameObjectType(L"Metadata/Mob", resources_, reg_));
        world_.GetObjectManager().FlushPending();
        return mob;
    }
};

}  // namespace

TEST_F(EntityFrameSessions, FollowTheBoundSessionsObjects)
{
    UI::EntityFrame frame;
    // Unlike the test above that adds the frame as a listener itself, here binding the session has
    // to do it: nothing else tells the frame that an object has gone.
    frame.SetSession(session_.get());
    Game::GameObject& first = Mob();
    frame.SetEntity(&first);
    first.RequestRemoval();
    world_.GetObjectManager().FlushPending();
    EXPECT_EQ(frame.GetEntity(), nullptr);

    // Another session (or none) lets the target go.
    Game::GameObject& second = Mob();
    frame.SetEntity(&second);
    // The second object is still in the world. The target is dropped because the session changed,
    // not because the object was removed.
    frame.SetSession(nullptr);
    EXPECT_EQ(frame.GetEntity(), nullptr);
    EXPECT_EQ(frame.NameLabel().GetText(), L"");
    frame.SetEntity(nullptr);
}
