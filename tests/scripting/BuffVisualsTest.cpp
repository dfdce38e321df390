// Buff looks through Render: effect packs on the shown object and the charge orbs that
// circle it, over buffs added to and removed from the object's Life.
#include "ClientObjectFixture.h"

#include "animation/EffectPack.h"
#include "app/Random.h"
#include "data/DataTable.h"
#include "data/TableWriter.h"
#include "objects/AttachedAnimatedObject.h"
#include "objects/Life.h"
#include "scripting/Render.h"

#include <cmath>
#include <stdexcept>

using namespace TestSupport;

namespace {

// The values are used as row indexes into the buff table, so their order must match the rows
// written in the constructor.
enum Definition : uint32_t { TightOrbs, WideOrbs, HeldOrbs, SwitchedOrbs };

// Builds an object with Life and Render and a table of four buff definitions. Tests change the
// buffs through Life, or a buff's charges directly, and then read the result from the shown
// object's packs and attachments and from Render's own entries.
class BuffOrbs : public ClientObjectFixture {
protected:
    BuffOrbs()
    {
        Write(Narrow(Path("glow.epk")), L"");
        Write(Narrow(Path("alt.epk")), L"");
        // The only clip is "orb_finish", half a second long and played once; Finishing() looks for
        // it by name.
        orb_ = WriteAo("orb", L"version 1 1\r\n\"orb_finish\" once 500 0\r\n", L"");
        WriteAoc("orb", L"");
        // Replaces the inherited body before the object is made, with one that carries the
        // AttachedAnimatedObject and EffectPack components which Attached() and PackCount() read.
        body_ = WriteAo("packed", BodyMetadata, L"", L"AttachedAnimatedObject { }\r\n");
        WriteAoc("packed", L"AnimatedRender { } FixedMesh { fixed_mesh = \"" + Path("body.fmt") +
                               L"\" } BoneGroups { } ParticleEffects { } EffectPack { }");

        Resource::ResourceManager& manager = Resource::GetDefaultResourceManager();
        held_.push_back(Data::GetTableFromBytes<Data::Stats_Row>(manager, Data::TableWriter(28).Bytes()));
        // Written before the buff table, whose reference at offset 54 points at row 0 here, the
        // row that names the orb object.
        Data::TableWriter misc(8);
        const uint32_t orbRow = misc.AddRow();
        misc.String(orbRow, 0, L"Orb");
        misc.String(orbRow, 4, orb_);
        held_.push_back(Data::GetTableFromBytes<Data::MiscAnimated_Row>(manager, misc.Bytes()));
        Data::TableWriter buffs(75);
        // All four have orbs and the same normal pack. They differ in the number at offset 31, in
        // "switched" having its alternate orbs off, and in "held" alone having an alternate pack.
        const struct {
            const wchar_t* id;
            uint32_t kind;
            bool orbs;
            uint8_t alternateOrbs;
            const wchar_t* alternatePack;
        } rows[] = {{L"tight", 0, true, 1, L""},
                    {L"wide", 4, true, 1, L""},
                    {L"held", 3, true, 1, L"alt.epk"},
                    {L"switched", 0, true, 0, L""}};
        for (const auto& d : rows) {
            const uint32_t row = buffs.AddRow();
            buffs.String(row, 0, d.id);
            buffs.String(row, 26, Path("glow.epk"));
            buffs.U32(row, 31, d.kind);
            buffs.Ref(row, 37, Data::NoRowIndex);
            buffs.Ref(row, 45, Data::NoRowIndex);
            buffs.Ref(row, 54, d.orbs ? 0 : Data::NoRowIndex);
            buffs.String(row, 62, *d.alternatePack == 0 ? std::wstring() : Path(Narrow(d.alternatePack)));
            buffs.U8(row, 67, d.alternateOrbs);
            buffs.U32(row, 71, 100 + row);
        }
        table_ = Data::GetTableFromBytes<Data::BuffDefinitions_Row>(manager, buffs.Bytes());

        object_ = &Make(Type("buffed", L"Stats { } Life { }\r\n", L"Render { }\r\n"));
        render_ = Game::GetRenderComponent(*object_);
        life_ = Game::GetLifeComponent(*object_);
        // Thrown because gtest's fatal assertions return from the function and so cannot be used
        // in a constructor.
        if (render_ == nullptr || life_ == nullptr) throw std::logic_error("no Render or Life");
    }

    void Add(uint32_t id, Definition definition, uint32_t charges, uint8_t flag = 0)
    {
        auto buff = std::make_unique<Game::Buff>(Data::RowRef<Data::BuffDefinitions_Row>(table_, &table_->Rows()[definition]),
                                                 10.0f, charges, 0, 0, 0, nullptr, Game::BuffReservation{},
                                                 std::vector<int32_t>{});
        // Set before the buff is handed to Life: the pack is applied during AddBuff, without
        // waiting for an update, so a flag set later would come too late for that choice.
        buff->flag = flag;
        life_->AddBuff(id, std::move(buff));
    }
    Game::Buff& BuffOf(uint32_t id)
    {
        // Searches by id, since a buff's place in the list shifts as others come and go.
        for (const auto& entry : life_->Buffs())
            if (entry.id == id) return *entry.buff;
        throw std::logic_error("no such buff");
    }
    Game::AnimatedObject& Shown() const { return *Game::GetAnimatedComponent(*object_)->GetAnimatedObject(); }
    Game::AttachedAnimatedObject& Attached() const
    {
        return Get<Game::AttachedAnimatedObject>(Shown(), Game::AttachedAnimatedObjectType::ComponentName);
    }
    // How often the pack of that file is applied.
    uint32_t PackCount(const char* file = "glow.epk") const
    {
        // Fetching the same file again gives the same resource, so comparing the pointers is
        // enough to find the pack.
        const auto pack = Animation::GetEffectPack(Path(file));
        for (const auto& applied :
             Get<Animation::EffectPack>(Shown(), Animation::EffectPackType::ComponentName).AppliedPacks())
            if (applied.pack.Get() == pack.Get()) return applied.count;
        return 0;
    }
    // Entries are numbered in the order they were made and are not buff ids. at() throws if the
    // entry has gone already.
    const std::vector<std::unique_ptr<Game::Orb>>& Orbs(size_t entry = 0) const
    {
        return render_->Buffs().Entries().at(entry).orbs;
    }
    // The orbs finishing: attached still, their animation playing.
    size_t Finishing() const
    {
        size_t count = 0;
        // Looks at attachments, not at entries, because a finishing orb has left its entry but
        // stays attached while its clip plays.
        for (const auto& [object, attachment] : Attached().Attachments()) {
            const Game::AnimationController* controller = Game::GetAnimationControllerComponent(*attachment.child);
            if (controller != nullptr && controller->State().index == controller->FindAnimation("orb_finish")) ++count;
        }
        return count;
    }

    std::wstring orb_;
    // Keeps the tables the buff rows refer to loaded for as long as the fixture lives.
    std::vector<Resource::ResourceHandle> held_;
    Data::TableHandle<Data::BuffDefinitions_Row> table_;
    Game::GameObject* object_ = nullptr;
    Game::Render* render_ = nullptr;
    Game::Life* life_ = nullptr;
};

// Going from 3 to 1 removes from the end, so the first orb object is kept and the other two start
// finishing in the same update. A removed buff behaves differently: its orbs go one by one.
TEST_F(BuffOrbs, ChargesFallingFromThreeToOneFinishTheLastTwoAtOnce)
{
    Add(7, TightOrbs, 3);
    EXPECT_EQ(PackCount(), 1u);
    render_->Update(0.01f);
    ASSERT_EQ(Orbs().size(), 3u);
    EXPECT_EQ(Attached().Attachments().size(), 3u);
    const Game::AnimatedObject* first = Orbs()[0]->object.get();

    // value2 is the charge count passed to Add. Writing it sends no event; the next Update notices
    // the difference.
    BuffOf(7).value2 = 1;
    render_->Update(0.01f);
    ASSERT_EQ(Orbs().size(), 1u);
    EXPECT_EQ(Orbs()[0]->object.get(), first);
    EXPECT_EQ(Finishing(), 2u);
    // Charges coming back add orbs again; a count beyond reason adds no more than the
    // limit, and a negative one none.
    BuffOf(7).value2 = 2;
    render_->Update(0.01f);
    EXPECT_EQ(Orbs().size(), 2u);
    BuffOf(7).value2 = 0x7FFFFFFF;
    render_->Update(0.01f);
    EXPECT_EQ(Orbs().size(), Game::BuffVisuals::MaxOrbs);
    // Read as a signed number this is -1, so it has to count as no charges and not as the largest
    // count.
    BuffOf(7).value2 = 0xFFFFFFFF;
    render_->Update(0.01f);
    EXPECT_TRUE(Orbs().empty());
}

// Life's removal takes the pack away at once but leaves all three orbs in the entry, each with a
// waiting time of its own.
TEST_F(BuffOrbs, ARemovedBuffsOrbsFinishOneAfterAnother)
{
    Add(7, TightOrbs, 3);
    render_->Update(0.01f);
    life_->RemoveBuff(7);
    EXPECT_EQ(PackCount(), 0u);
    ASSERT_EQ(Orbs().size(), 3u);
    // The waits are 0.05 s plus 0.15 s for each orb before it: 0.05, 0.20 and 0.35.
    EXPECT_FLOAT_EQ(Orbs()[0]->fade, 0.05f);
    EXPECT_FLOAT_EQ(Orbs()[1]->fade, 0.20f);
    EXPECT_FLOAT_EQ(Orbs()[2]->fade, 0.35f);
    // Steps of 0.06 s: the orbs go at 0.06, 0.24 and 0.36 s, and the entry with the last.
    const size_t left[] = {2, 2, 2, 1, 1};
    for (const size_t expected : left) {
        render_->Update(0.06f);
        EXPECT_EQ(Orbs().size(), expected);
    }
    render_->Update(0.06f);
    EXPECT_TRUE(render_->Buffs().Entries().empty());
    // The first orb began finishing at 0.06 s and it is now 0.36 s, so only 0.30 s of its 0.5 s
    // clip have passed and all three are still attached.
    EXPECT_EQ(Finishing(), 3u);
}

TEST_F(BuffOrbs, ASupersededBuffShowsNothingUntilItIsPromoted)
{
    Add(1, HeldOrbs, 1);
    // The same definition a second time: Life keeps the buff but marks it suppressed, so neither
    // the pack count nor the number of entries goes up.
    Add(2, HeldOrbs, 1);
    EXPECT_EQ(life_->Buffs()[1].state, Game::BuffEntry::SuppressedLongest);
    EXPECT_EQ(PackCount(), 1u);
    EXPECT_EQ(render_->Buffs().Entries().size(), 1u);
    // The first goes: its pack with it; the second is promoted and its pack applied.
    life_->RemoveBuff(1);
    EXPECT_EQ(PackCount(), 1u);
    EXPECT_EQ(render_->Buffs().Entries().size(), 1u);
    // The one entry is no longer tied to a buff, while the pack counted above belongs to the
    // promoted buff.
    EXPECT_FALSE(render_->Buffs().Entries()[0].buff.has_value());
    // With the alternate flag a superseded buff shows, in its alternate pack when it has
    // one; a switched-off alternate has no orbs.
    Add(3, HeldOrbs, 1, 1);
    EXPECT_EQ(life_->Buffs().back().state, Game::BuffEntry::SuppressedLongest);
    EXPECT_EQ(PackCount(), 1u);
    EXPECT_EQ(PackCount("alt.epk"), 1u);
    EXPECT_EQ(render_->Buffs().Entries().size(), 2u);
    Add(4, SwitchedOrbs, 2, 1);
    // Entries are there for orbs, so a buff whose alternate orbs are off adds none. It has no
    // alternate pack either and applies the normal one, which makes 2 together with the promoted
    // buff's.
    EXPECT_EQ(render_->Buffs().Entries().size(), 2u);
    EXPECT_EQ(PackCount(), 2u);
}

// Runs 200 frames of 0.037 s, about 7.4 s, and checks the bounds in each, as a drift or a bad
// start would show only in some of them.
TEST_F(BuffOrbs, OrbsCircleWithinTheirLayout)
{
    // A fixed seed makes a failure repeatable.
    Utility::SetRandomState(11);
    Add(7, WideOrbs, 3);
    Add(8, TightOrbs, 2);
    for (int frame = 0; frame < 200; ++frame) {
        render_->Update(0.037f);
        // Entry 0 is the wide buff, which was added first. Row 3 of the matrix is the orb's
        // offset: at most 50 out from the centre and at most 80 up or down.
        for (const auto& orb : Orbs(0)) {
            const auto& m = orb->transform.m;
            EXPECT_LE(std::hypot(m[3][0], m[3][1]), 50.0f + 1e-3f);
            EXPECT_LE(std::fabs(m[3][2]), 30.0f + 50.0f);
        }
        for (const auto& orb : Orbs(1)) {
            const auto& m = orb->transform.m;
            // The tight orbs keep a fixed radius of 26, unlike the wide ones, which may be
            // anywhere within 50.
            EXPECT_NEAR(std::hypot(m[3][0], m[3][1]), 26.0f, 1e-3f);
            // Their height is measured from the negative of the selection height, so adding it
            // back leaves only the sway, at most 12 either way.
            const float off = m[3][2] + render_->SelectionHeight();
            EXPECT_LE(std::fabs(off), 2.0f + 10.0f);
        }
    }
    // The attachment follows the orb's own transform.
    const Game::Orb& orb = *Orbs(0).front();
    // The addresses are compared, not the values: the attachment reads the matrix in place, so an
    // update that rewrites it moves the orb without attaching it again. Orbs are held by
    // unique_ptr, so the address stays the same when their vector grows.
    EXPECT_EQ(Attached().Attachments().at(orb.object.get()).transform, &orb.transform.m[0][0]);
}

}  // namespace
