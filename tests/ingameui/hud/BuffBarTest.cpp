// The buff bar over a session without a socket: which buffs it shows and in what order,
// their timers and stack numbers, the cancel request and the icon paths it accepts.
#include "ingameui/hud/BuffBar.h"

#include "ingame/CapturedLog.h"
#include "file/Exceptions.h"
#include "support/ReportedErrors.h"
#include "network/instance/SessionFixture.h"
#include "objects/Life.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/UiDevice.h"
#include "HudTextures.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

// Buff definitions by row: the flags the bar reads and the icon path.
struct Definition {
    const wchar_t* id;
    uint8_t hidden, cancellable, showsStacks, shownDespiteFlag;
    uint32_t stacking;
    const wchar_t* icon;
};
// The enumerators index both Definitions and the table built from it, so the two lists must keep
// the same order.
enum Row : uint32_t { Plain, Cancellable, Hidden, Summed, Flagged, FlaggedShown, Outside };
const Definition Definitions[] = {
    {L"plain", 0, 0, 0, 0, 0, L"Art/Icons/Plain.dds"},
    {L"cancellable", 0, 1, 0, 0, 0, L"Art/Icons/Cancel.dds"},
    {L"hidden", 1, 1, 0, 0, 0, L"Art/Icons/Hidden.dds"},
    {L"summed", 0, 0, 1, 0, 5, L"Art/Icons/Summed.dds"},
    {L"flagged", 0, 0, 0, 0, 0, L"Art/Icons/Flagged.dds"},
    {L"flagged_shown", 0, 0, 0, 1, 0, L"Art/Icons/Shown.dds"},
    {L"outside", 0, 0, 0, 0, 0, L"../../Secrets/Key.dds"},
};

// Enters a game with a hero whose life holds the buffs; a test adds buffs to that life and binds
// the bar to the session to see them.
class BuffBars : public TestSessions::Sessions {
protected:
    BuffBars()
    {
        UI::GetUIManager().SetBaseResolution(1920, 1080);
        UI::GetUIManager().SetScreenSize(1920, 1080);
        UI::GetUIManager().UpdateScale();
        const std::wstring hud = L"Art/2DArt/UIImages/HUD/";
        UI::RegisterImageDefinition(hud + L"BuffFrame", L"Art/Hud.dds", 0, 0, 100, 96);
        UI::RegisterImageDefinition(hud + L"BuffTimer", L"Art/Hud.dds", 0, 0, 60, 20);
        UI::RegisterImageDefinition(hud + L"BuffNumber", L"Art/Hud.dds", 0, 0, 24, 24);
        Data::TableWriter rows(75);
        for (const Definition& d : Definitions) {
            const uint32_t row = rows.AddRow();
            // Offsets grow by the size of the field: 4 for a string, 1 for a flag, and the U32 at
            // 31 ends where the flag at 35 begins.
            rows.String(row, 0, d.id);
            rows.String(row, 4, std::wstring(L"About ") + d.id);
            rows.U8(row, 8, d.hidden);
            rows.U8(row, 9, d.cancellable);
            rows.String(row, 10, std::wstring(L"Name of ") + d.id);
            rows.String(row, 14, d.icon);
            rows.U32(row, 31, d.stacking);
            rows.U8(row, 35, d.showsStacks);
            rows.Ref(row, 37, Data::NoRowIndex);
            rows.Ref(row, 45, Data::NoRowIndex);
            rows.Ref(row, 54, Data::NoRowIndex);
            rows.U8(row, 67, d.shownDespiteFlag);
        }
        buffs_ = areaTables_.Put<Data::BuffDefinitions_Row>(rows);
        // The object type must exist before EnterGame creates the hero from it, and its Life block
        // provides the component fetched below.
        Write("Metadata/Hero.ot", L"version 2 extends \"nothing\" BaseEvents { no_serialise = true } Stats { } Life { }");
        life_ = Game::GetLifeComponent(EnterGame(L"Metadata/Hero"));
    }
    ~BuffBars() override { Resource::CollectGarbage(0); }

    // Several ids may share one row. Once the bar is bound it reacts within this call, so the
    // icons have changed, or a load failure has escaped, by the time Add ends.
    void Add(uint32_t id, Row row, float seconds, uint32_t stacks = 0, uint8_t flag = 0)
    {
        auto buff = std::make_unique<Game::Buff>(buffs_->RowAt(row), seconds, stacks, uint16_t(0), uint16_t(0),
                                                 uint16_t(0), nullptr, Game::BuffReservation{}, std::vector<int32_t>{});
        // Set before the hand-over, because a bound bar decides during AddBuff whether to show the
        // buff.
        buff->flag = flag;
        life_->AddBuff(id, std::move(buff));
    }
    std::vector<uint32_t> Ids() const
    {
        std::vector<uint32_t> ids;
        for (const UI::BuffIcon* icon : bar_.Icons()) ids.push_back(icon->buffId);
        return ids;
    }
    // The timer's text, or "hidden".
    static std::wstring Timer(const UI::BuffIcon& icon)
    {
        return icon.TimerLabel().IsVisible() ? icon.TimerLabel().GetText() : L"hidden";
    }
    // Presses the icon directly, without a mouse position or hit test; at() throws if there is no
    // such icon.
    void Click(size_t icon, int32_t button)
    {
        UI::MouseEvent event;
        event.button = button;
        bar_.Icons().at(icon)->OnMouseDown(event);
    }

    void WriteTexture(Platform::Device& device, const std::string& path, uint32_t size)
    {
        HudTest::WriteTexture(device, Dir() / path, size, size);
    }
    // The sheet of the icon frame art and a 32 x 32 icon of the plain buff.
    void WriteArt(Platform::Device& device)
    {
        WriteTexture(device, "Art/Hud.dds", 128);
        WriteTexture(device, "Art/Icons/Plain.dds", 32);
    }

    Data::TableHandle<Data::BuffDefinitions_Row> buffs_;
    Game::Life* life_ = nullptr;
    // Being a member of the derived fixture, the bar is destroyed before the base fixture's
    // session, to which it may still be bound.
    UI::BuffBar bar_;
};

constexpr float kNever = std::numeric_limits<float>::infinity();

}  // namespace

TEST_F(BuffBars, ShowOneIconPerShownBuffInTheLifesOrder)
{
    EXPECT_FALSE(bar_.IsVisible());
    Add(1, Plain, 10.0f);
    // Binding picks up the buffs the life already holds; those added later get their icons without
    // another call.
    bar_.SetSession(session_.get());
    EXPECT_TRUE(bar_.IsVisible());
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{1}));

    Add(2, Hidden, 10.0f);
    Add(3, Flagged, 10.0f, 0, 1);
    Add(4, FlaggedShown, 10.0f, 0, 1);
    Add(5, Flagged, 10.0f);  // the flag unset: shown
    Add(6, Cancellable, 10.0f);
    // Id 2 is hidden by its definition and id 3 by its set flag; id 4 has the same flag, but its
    // definition shows it regardless.
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{1, 4, 5, 6}));
    // Every icon after the first stands 10 units from the one before.
    for (size_t i = 0; i < bar_.Icons().size(); ++i)
        EXPECT_EQ(bar_.Icons()[i]->GetMargin().left, i == 0 ? 0.0f : 10.0f) << i;
    EXPECT_GT(bar_.Icons()[1]->GetX(), bar_.Icons()[0]->GetX() + bar_.Icons()[0]->GetWidth());
    EXPECT_EQ(bar_.Row().Children().Count(), 4);
    EXPECT_EQ(bar_.Icons()[3]->Tooltip().GetText(), L"Name of cancellable:\nAbout cancellable");

    life_->RemoveBuff(1);
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{4, 5, 6}));
    // Ids 2 and 3 have no icons, so the bar must also cope with the removal of buffs it does not
    // show.
    for (uint32_t id : {4u, 5u, 6u, 2u, 3u}) life_->RemoveBuff(id);
    EXPECT_TRUE(bar_.Icons().empty());
    EXPECT_EQ(bar_.Row().Children().Count(), 0);
    EXPECT_FALSE(bar_.IsVisible());
}

TEST_F(BuffBars, TimersShowTheSecondsStartedAndNoneForBuffsThatNeverEnd)
{
    // The timer shows the whole seconds plus one, not the time rounded up: 59.5 gives 59 + 1 = 60,
    // so 1:00, while 125.0 gives 126, so 2:06, where rounding up would give 2:05.
    const struct {
        float seconds;
        const wchar_t* timer;
    } cases[] = {{59.5f, L"1:00"}, {0.2f, L"0:01"}, {125.0f, L"2:06"}, {kNever, L"hidden"}};
    uint32_t id = 1;
    for (const auto& c : cases) Add(id++, Plain, c.seconds);
    bar_.SetSession(session_.get());
    ASSERT_EQ(bar_.Icons().size(), std::size(cases));
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(Timer(*bar_.Icons()[i]), cases[i].timer) << i;
        EXPECT_FALSE(bar_.Icons()[i]->NumberFrame().IsVisible());
    }

    // Each frame rewrites the texts from the life's list.
    life_->Buffs()[0].buff->timeLeft = 61.0f;
    life_->Buffs()[3].buff->timeLeft = 3.0f;
    // The times were changed behind the bar's back, so only Update brings them in. It does not
    // first take the 0.016 off: 60.984 would show 1:01, not 1:02.
    bar_.Update(0.0f, 0.016f);
    EXPECT_EQ(Timer(*bar_.Icons()[0]), L"1:02");
    EXPECT_EQ(Timer(*bar_.Icons()[3]), L"0:04");
    life_->Buffs()[3].buff->timeLeft = kNever;
    bar_.Update(0.0f, 0.016f);
    EXPECT_EQ(Timer(*bar_.Icons()[3]), L"hidden");
}

TEST_F(BuffBars, EntriesOfASummedDefinitionShowOnceWithTheSumAndTheirStackCount)
{
    // The times add up, 10 + 20 + 5 = 35, shown as 0:36 with the extra second, but the stacks do
    // not: three entries of 3 show 3, not 9. The one icon carries the id of the first entry.
    Add(1, Summed, 10.0f, 3);
    Add(2, Summed, 20.0f, 3);
    Add(3, Summed, 5.0f, 3);
    bar_.SetSession(session_.get());
    ASSERT_EQ(Ids(), (std::vector<uint32_t>{1}));
    // This reference is used again after Update, which must therefore rewrite the icon in place
    // and not build a new one.
    const UI::BuffIcon& icon = *bar_.Icons()[0];
    EXPECT_EQ(Timer(icon), L"0:36");
    EXPECT_FLOAT_EQ(icon.remaining, 35.0f);
    EXPECT_TRUE(icon.NumberFrame().IsVisible());
    EXPECT_EQ(icon.NumberLabel().GetText(), L"3");

    // A negative count on the wire shows as its unsigned 64-bit pattern, as it always has.
    life_->Buffs()[0].buff->value2 = 0xFFFFFFFFu;
    bar_.Update(0.0f, 0.016f);
    EXPECT_EQ(icon.NumberLabel().GetText(), L"18446744073709551615");
}

TEST_F(BuffBars, ARightClickOnACancellableBuffAsksTheServerToEndIt)
{
    Add(7, Plain, 10.0f);
    Add(9, Cancellable, 10.0f);
    bar_.SetSession(session_.get());
    // Drops whatever was sent so far, so that the checks below see only what the clicks send.
    Sent();
    Click(0, UI::kMouseRight);  // may not be cancelled
    Click(1, UI::kMouseLeft);
    EXPECT_TRUE(Sent().empty());
    Click(1, UI::kMouseRight);
    // After the leading 29 comes the buff's id, 9, in four bytes with the high byte first.
    EXPECT_EQ(Sent(), (TestSessions::Bytes{29, 0, 0, 0, 9}));

    // Unbound, the bar forgets the icons and sends nothing.
    UI::BuffIcon detached;
    // The icon allows cancelling and the button is the right one, so only the missing session can
    // hold the request back.
    detached.cancellable = true;
    bar_.SetSession(nullptr);
    EXPECT_TRUE(bar_.Icons().empty());
    UI::MouseEvent right;
    right.button = UI::kMouseRight;
    bar_.OnIconMouseDown(&detached, &right);
    EXPECT_TRUE(Sent().empty());
    // Nor does it hear the life any more.
    Add(10, Cancellable, 5.0f);
    EXPECT_TRUE(bar_.Icons().empty());
}

TEST_F(BuffBars, IconPathsOutsideTheContentAreRefusedWithOneLogLine)
{
    UiTest::BatchOnDevice gpu;
    WriteArt(gpu.device);
    // The capture must start before the bar is bound, since binding loads the icons and logs the
    // refusal.
    InGameTesting::CapturedLog log;
    Add(1, Outside, 10.0f);
    Add(2, Plain, 10.0f);
    bar_.SetSession(session_.get());
    ASSERT_EQ(Ids(), (std::vector<uint32_t>{1, 2}));
    // The refused path costs the buff only its picture: its icon keeps its place in the row, and
    // the next buff's texture still loads.
    EXPECT_FALSE(bar_.Icons()[0]->IconPicture().GetImage().Texture());
    ASSERT_TRUE(bar_.Icons()[1]->IconPicture().GetImage().Texture());
    EXPECT_EQ(bar_.Icons()[1]->IconPicture().GetImage().Texture()->Path(), L"Art/Icons/Plain.dds");
    // A 32 x 32 icon is drawn 64 x 64.
    EXPECT_EQ(bar_.Icons()[1]->IconPicture().GetSize(), (UI::PointF{64.0f, 64.0f}));
    ASSERT_EQ(log.lines.size(), 1u);
    // Finding the prefix at position 0 means that the line starts with it.
    EXPECT_EQ(log.lines[0].rfind("WARN ", 0), 0u);
    EXPECT_NE(log.lines[0].find("../../Secrets/Key.dds"), std::string::npos);
    // One path for each refused form: from the root, with a drive letter, with a parent step in
    // the middle, and a network share.
    for (const wchar_t* path : {L"/etc/passwd", L"C:\\Windows\\win.ini", L"Art/../../x.dds", L"\\\\host\\share\\x.dds"})
        EXPECT_FALSE(UI::IsBuffIconPathAllowed(path)) << path;
    EXPECT_TRUE(UI::IsBuffIconPathAllowed(L"Art/2DArt/BuffIcons/Haste.dds"));
}

TEST_F(BuffBars, AnIconTextureThatFailsToLoadLeavesTheRowWhole)
{
    UiTest::BatchOnDevice gpu;
    // Only the plain icon is written, so the cancellable buff's texture is missing when its icon
    // is built.
    WriteArt(gpu.device);
    TestSupport::ReportedErrors errors;
    Add(1, Plain, 10.0f);
    bar_.SetSession(session_.get());
    // The failure is reported and propagates, and the row is neither held nor half built.
    EXPECT_THROW(Add(2, Cancellable, 10.0f), File::FileNotFound);
    EXPECT_EQ(errors.texts().size(), 1u);
    // A layout lock left behind by the exception would show up here as a count above zero.
    EXPECT_EQ(bar_.Row().LayoutLockCount(), 0);
    EXPECT_EQ(bar_.Row().Children().Count(), static_cast<int32_t>(bar_.Icons().size()));

    WriteTexture(gpu.device, "Art/Icons/Cancel.dds", 32);
    // The life kept buff 2 although its icon failed, so once the file exists a rebuild shows both
    // buffs without adding it again.
    bar_.Rebuild();
    EXPECT_EQ(Ids(), (std::vector<uint32_t>{1, 2}));
    EXPECT_TRUE(bar_.IsVisible());
}
