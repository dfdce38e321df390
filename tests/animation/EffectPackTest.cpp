// Effect packs: the ".epk" reader with its errors, and packs applied to and removed
// from one object by count (effects, particle effects on bone groups, attached objects).
#include "animation/AnimatedRender.h"
#include "animation/AnimatedTypeFixture.h"
#include "animation/EffectPack.h"
#include "animation/ParticleEffects.h"
#include "animation/ParticleTestSupport.h"
#include "objects/AttachedAnimatedObject.h"

#include <gtest/gtest.h>

#include <sstream>

using namespace Animation;
using namespace TestSupport;

namespace {

// Every pack names the same small effect and an empty object type, without files.
EffectPackLoaders StandInLoaders(const Game::AnimatedObjectTypeHandle& objectType)
{
    // Both loaders ignore the path. The first makes a new effect per call; the second returns its
    // captured handle, which may be empty for tests that read a pack without applying it.
    return {[](const std::wstring&) { return ParticleTest::Effect({ParticleTest::EmitterText{}}); },
            [objectType](const std::wstring&) { return objectType; }};
}

// Fills a new resource from text instead of a file, through the reader under test. The name is
// what that reader's errors carry.
Resource::Handle<EffectPackResource> Pack(const std::wstring& text, const EffectPackLoaders& loaders,
                                          const std::wstring& name = L"test.epk")
{
    Resource::Handle<EffectPackResource> pack(new EffectPackResource(name, nullptr));
    std::wistringstream in(text);
    ReadEffectPack(*pack, in, loaders);
    return pack;
}

TEST(EffectPackFile, EntriesAreReadInFileOrder)
{
    const EffectPackLoaders loaders = StandInLoaders({});
    // The text mixes line breaks, a blank within a quoted path and two quoted strings with no
    // blank between them, all of which the reader has to take.
    const auto pack = Pack(L"EffectFirstPass \"Expand\" \"1.5\"\r\nParticleEffect \"hand\" \"fire glow.pet\"\r\n"
                           L"AttachedObject \"*\" \"Metadata/Aura.ao\" EffectSecondPass \"NoLighting\" \"\"\r\n"
                           L"AttachedObject \"\" \"b.ao\" Effect \"Expand\"\"2\"",
                           loaders);
    ASSERT_EQ(pack->effects.size(), 3u);
    EXPECT_EQ(pack->effects[0].name, "Expand");
    EXPECT_EQ(pack->effects[0].data, "1.5");
    EXPECT_FALSE(pack->effects[0].secondPass) << "EffectFirstPass does not end with SecondPass";
    EXPECT_TRUE(pack->effects[1].secondPass);
    EXPECT_FALSE(pack->effects[2].secondPass);
    ASSERT_EQ(pack->particles.size(), 1u);
    EXPECT_EQ(pack->particles[0].boneGroup, "hand");
    EXPECT_EQ(pack->particles[0].path, L"fire glow.pet");
    ASSERT_EQ(pack->attached.size(), 2u);
    EXPECT_EQ(pack->attached[0].bone, "*");
    EXPECT_EQ(pack->attached[1].bone, "");
    using K = EffectPackResource::EntryKind;
    // A pair is a kind and an index into that kind's own list, so the order across the three lists
    // is kept. EffectSecondPass is the fourth entry but the second effect, hence {Effect, 1}.
    const std::vector<std::pair<K, size_t>> order = {{K::Effect, 0},   {K::Particle, 0}, {K::Attached, 0},
                                                     {K::Effect, 1},   {K::Attached, 1}, {K::Effect, 2}};
    EXPECT_EQ(pack->order, order);

    const auto empty = Pack(L"  \r\n", loaders);
    EXPECT_TRUE(empty->effects.empty() && empty->particles.empty() && empty->attached.empty());
}

TEST(EffectPackFile, ErrorsAreNamedByThePack)
{
    const EffectPackLoaders loaders = StandInLoaders({});
    // A quote that is not closed counts as a string that could not be read. Keywords are matched
    // with case, and a missing blank after Effect shifts the complaint from the name to the data.
    const std::pair<const wchar_t*, const wchar_t*> cases[] = {
        {L"Effect", L"Unable to read effect name"},
        {L"Effect Expand \"1\"", L"Unable to read effect name"},
        {L"Effect\"Expand\" \"1\"", L"Unable to read effect data"},
        {L"EffectSecondPass \"Expand\"", L"Unable to read effect data"},
        {L"Effect \"Expand\" \"1", L"Unable to read effect data"},
        {L"Effect \"Glitter\" \"\"", L"No such effect Glitter"},
        {L"ParticleEffect", L"Unable to read bone group name"},
        {L"ParticleEffect \"hand\"", L"Unable to read particle effect name"},
        {L"AttachedObject \"hand", L"Unable to read bone group name"},
        {L"AttachedObject \"hand\" x.ao", L"Unable to read attached object filename"},
        {L"Effec \"Expand\" \"1\"", L"Unexpected token Effec"},
        {L"particleeffect \"a\" \"b\"", L"Unexpected token particleeffect"},
    };
    for (const auto& [text, detail] : cases) {
        try {
            Pack(text, loaders, L"Metadata/bad.epk");
            ADD_FAILURE() << "no error for " << Platform::Utf8FromWide(text);
        } catch (const Resource::Exception& error) {
            EXPECT_EQ(error.Name(), L"Metadata/bad.epk");
            EXPECT_EQ(error.Details(), detail) << Platform::Utf8FromWide(text);
        }
    }
}

// A host with one bone group and everything at the origin. It keeps the addresses of the effects
// it is given and does not own them.
class PackHost : public ParticleEffectsHost {
public:
    size_t BoneGroupCount() const override { return 1; }
    std::vector<D3DXVECTOR3> BoneGroupPoints(int32_t) const override { return {{0, 0, 0}}; }
    D3DXMATRIX WorldTransform() const override { return ParticleTest::Identity(); }
    D3DXVECTOR3 BonePosition(int32_t) const override { return {0, 0, 0}; }
    void AddParticleEffect(ParticleEffectInstance& e) override { shown.push_back(&e); }
    void RemoveParticleEffect(ParticleEffectInstance& e) override { std::erase(shown, &e); }
    std::vector<ParticleEffectInstance*> shown;
};

class EffectPacks : public ::testing::Test, public AnimatedTypeFixture {
protected:
    // The skeleton has to be on disk before the types that name it are loaded, and child_ has to
    // be loaded before Read hands it out as the type of attached objects. The component pointers
    // are taken once object_ exists, and pack_ is pointed at the fixture's own particles_, where
    // the tests can look at the effects a pack adds.
    EffectPacks()
    {
        WriteSkeleton(Narrow(Path("rig.ast")));
        child_ = Load(WriteTypes("child", L""));
        const std::wstring ao = WriteAo("packed", Metadata, L"", L"AttachedAnimatedObject { }");
        WriteAoc("packed", L"AnimatedRender { } ClientAnimationController { skeleton = \"" + Path("rig.ast") +
                               L"\" } BoneGroups { bone_group = \"hand false R_Weapon\" } ParticleEffects { } "
                               L"EffectPack { }");
        types_.push_back(Load(ao));
        object_ = std::make_shared<Game::AnimatedObject>(AsObjectType(types_.back()));
        pack_ = GetEffectPackComponent(*object_);
        render_ = dynamic_cast<AnimatedRender*>(object_->GetComponent(ComponentNames::AnimatedRender));
        attached_ = dynamic_cast<Game::AttachedAnimatedObject*>(
            object_->GetComponent(Game::AttachedAnimatedObjectType::ComponentName));
        pack_->SetParticleEffects(&particles_);
    }
    // Ends the object before any member goes, while types_ and the particles_ its component points
    // to still live.
    ~EffectPacks() override { object_.reset(); }

    Resource::Handle<EffectPackResource> Read(const std::wstring& text) { return Pack(text, StandInLoaders(child_)); }
    // Attachment points as sorted numbers, because the order of the attachments is not part of
    // what is tested. "*" shows as -2, "" as -1 and a named bone as its index, so R_Weapon is 1.
    std::vector<int32_t> Points() const
    {
        std::vector<int32_t> points;
        for (const auto& [child, attachment] : attached_->Attachments()) points.push_back(attachment.point);
        std::sort(points.begin(), points.end());
        return points;
    }

    // Declared before particles_, which is constructed with a reference to it; members are built
    // in this order and destroyed in reverse.
    PackHost host_;
    ParticleEffects particles_{host_, {}};
    Game::AnimatedObjectTypeHandle child_;
    std::vector<Game::AnimatedObjectTypeHandle> types_;
    std::shared_ptr<Game::AnimatedObject> object_;
    // This and the next two pointers are borrowed from object_ and dangle once it is gone.
    EffectPack* pack_ = nullptr;
    AnimatedRender* render_ = nullptr;
    Game::AttachedAnimatedObject* attached_ = nullptr;
};

TEST_F(EffectPacks, ApplyCountsAndOnlyTheLastRemovalUndoes)
{
    ASSERT_NE(pack_, nullptr);
    // The object can have first pass effects of its own, so the tests compare against the count
    // before a pack is applied.
    const size_t firstPass = render_->FirstPassEffects().size();
    const auto pack = Read(L"Effect \"Expand\" \"1.5\" EffectSecondPass \"NoLighting\" \"\" ParticleEffect \"hand\" "
                           L"\"a.pet\" AttachedObject \"*\" \"c.ao\" AttachedObject \"\" \"c.ao\" AttachedObject "
                           L"\"R_Weapon\" \"c.ao\"");
    EffectPack::Apply(*pack_, pack);
    // The second call raises the record's count to 2 and adds no second copy of the effects or
    // attachments.
    EffectPack::Apply(*pack_, pack);
    ASSERT_EQ(pack_->AppliedPacks().size(), 1u);
    EXPECT_EQ(pack_->AppliedPacks()[0].count, 2u);
    // Compares the object with what one application gives, or none. Removing the pack stops its
    // emitters but leaves the instance in the list, so one entry is expected in both states. A
    // failed ASSERT leaves just this lambda, not the test.
    const auto check = [&](bool applied) {
        EXPECT_EQ(render_->FirstPassEffects().size(), firstPass + (applied ? 1 : 0));
        EXPECT_EQ(render_->SecondPassEffects().size(), applied ? 1u : 0u);
        EXPECT_EQ(Points(), applied ? (std::vector<int32_t>{-2, -1, 1}) : std::vector<int32_t>{});
        ASSERT_EQ(particles_.PackEffects().size(), 1u) << "stopped effects run out by themselves";
        for (const auto& emitter : particles_.PackEffects()[0].instance->emitters)
            EXPECT_EQ(emitter->Stopped(), !applied);
    };
    check(true);
    // The count goes from 2 to 1, so everything stays; the next removal takes it to 0 and undoes
    // the pack.
    EffectPack::Remove(*pack_, pack);
    check(true);
    EffectPack::Remove(*pack_, pack);
    check(false);
    EXPECT_TRUE(pack_->AppliedPacks().empty());
    // Removing a pack that is not applied does nothing.
    EffectPack::Remove(*pack_, pack);
    EXPECT_TRUE(pack_->AppliedPacks().empty());
}

TEST_F(EffectPacks, AnEmptyPackAppliesARecordAndChangesNothing)
{
    const size_t firstPass = render_->FirstPassEffects().size();
    const auto empty = Read(L"");
    // A pack without entries still gets a record, because applications are counted whatever the
    // pack holds.
    EffectPack::Apply(*pack_, empty);
    ASSERT_EQ(pack_->AppliedPacks().size(), 1u);
    EXPECT_EQ(render_->FirstPassEffects().size(), firstPass);
    EXPECT_TRUE(attached_->Attachments().empty());
    EXPECT_TRUE(particles_.PackEffects().empty());
}

TEST_F(EffectPacks, APackNamingAMissingBoneOrGroupAppliesNothing)
{
    const size_t firstPass = render_->FirstPassEffects().size();
    // Both packs begin with a valid effect, so applying entries one after another and stopping at
    // the error would leave it behind. The second also has a valid particle effect and attachment
    // before r_weapon, whose case differs from the bone's.
    const std::pair<std::wstring, std::string> cases[] = {
        {L"Effect \"Expand\" \"1\" ParticleEffect \"foot\" \"a.pet\"",
         "Unable to add particle effect to bone group named foot"},
        {L"Effect \"Expand\" \"1\" ParticleEffect \"hand\" \"a.pet\" AttachedObject \"*\" \"c.ao\" AttachedObject "
         L"\"r_weapon\" \"c.ao\"",
         "Unable to attach attached object to bone named \"r_weapon\""},
    };
    for (const auto& [text, message] : cases) {
        const auto pack = Read(text);
        try {
            EffectPack::Apply(*pack_, pack);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& error) {
            EXPECT_EQ(std::string(error.what()), message);
        }
        EXPECT_TRUE(pack_->AppliedPacks().empty());
        EXPECT_EQ(render_->FirstPassEffects().size(), firstPass);
        EXPECT_TRUE(particles_.PackEffects().empty());
        EXPECT_TRUE(attached_->Attachments().empty());
    }
}

TEST_F(EffectPacks, AttachmentsFollowTheParentAsTheirBoneSays)
{
    const auto pack = Read(L"AttachedObject \"*\" \"c.ao\" AttachedObject \"\" \"c.ao\"");
    EffectPack::Apply(*pack_, pack);
    D3DXMATRIX world, turn, move;
    Platform::D3DXMatrixRotationZ(&turn, 1.0f);
    Platform::D3DXMatrixTranslation(&move, 5, 6, 7);
    // With row vectors the left matrix acts first: rotate, then move. The other order would turn
    // the offset as well, and the place would no longer be (5, 6, 7).
    Platform::D3DXMatrixMultiply(&world, &turn, &move);
    render_->SetWorldTransform(world);
    for (const auto& [child, attachment] : attached_->Attachments()) {
        const D3DXMATRIX placed = render_->AttachmentTransform(attachment);
        // Row 3 holds the translation, which both kinds of attachment take from the parent.
        EXPECT_FLOAT_EQ(placed.m[3][0], 5.0f);
        EXPECT_FLOAT_EQ(placed.m[3][2], 7.0f);
        // "*": the position only, no rotation; "": the whole transform.
        EXPECT_NEAR(placed.m[0][0], attachment.point == -2 ? 1.0f : std::cos(1.0f), 1e-6f) << attachment.point;
        // A turn by 1 radian gives about 0.540 in m[0][0] and 0.841 in m[0][1]; without rotation
        // they are 1 and 0.
        EXPECT_NEAR(placed.m[0][1], attachment.point == -2 ? 0.0f : std::sin(1.0f), 1e-6f) << attachment.point;
    }
}

TEST_F(EffectPacks, TheTypesPacksAreAppliedWhenTheObjectIsMadeAndWrittenBack)
{
    Write(Narrow(Path("glow.epk")), L"Effect \"Expand\" \"2\"\r\n");
    // The same pack is named twice: that makes one record with count 2 on the object, while the
    // type writes both lines back.
    auto type = Load(WriteTypes("typed", L"AnimatedRender { } ClientAnimationController { skeleton = \"" +
                                             Path("rig.ast") + L"\" } BoneGroups { } ParticleEffects { } EffectPack { "
                                             L"effect_pack = \"" + Path("glow.epk") + L"\" effect_pack = \"" +
                                             Path("glow.epk") + L"\" }"));
    std::wostringstream out;
    const auto& objectType = AsObjectType(type)->Type();
    objectType.GetComponentType(uint32_t(objectType.FindComponentByText("EffectPack"))).WriteSettings(out, "EffectPack");
    EXPECT_EQ(out.str(), L"EffectPack\r\n{\r\n\teffect_pack = \"" + Path("glow.epk") + L"\"\r\n\teffect_pack = \"" +
                             Path("glow.epk") + L"\"\r\n}\r\n");
    auto object = std::make_shared<Game::AnimatedObject>(AsObjectType(type));
    const EffectPack* component = GetEffectPackComponent(*object);
    ASSERT_EQ(component->AppliedPacks().size(), 1u);
    EXPECT_EQ(component->AppliedPacks()[0].count, 2u);
    // Compares addresses: asking for the path again has to give the resource the component already
    // holds.
    EXPECT_EQ(component->AppliedPacks()[0].pack.Get(), GetEffectPack(Path("glow.epk")).Get());
    // component points into the object and must not be used after this.
    object.reset();
    // A missing pack fails the type.
    EXPECT_NE(LoadError("nopack", L"AnimatedRender { } ClientAnimationController { skeleton = \"" + Path("rig.ast") +
                                      L"\" } BoneGroups { } ParticleEffects { } EffectPack { effect_pack = \"" +
                                      Path("none.epk") + L"\" }")
                  .find("none.epk"),
              std::string::npos);
}

}  // namespace
