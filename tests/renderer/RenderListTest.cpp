// Render lists: the command stream kept beside the sorted entries through inserts,
// removals, hiding and rebuilding, checked against the stream the entries call for,
// and drawn ranges read from the recorded device stream.
#include <gtest/gtest.h>

#include "ProgramFixtures.h"
#include "renderer/DrawCall.h"
#include "renderer/RenderList.h"
#include "shaders/EffectFeatureClasses.h"
#include "shaders/ShaderProgramLibrary.h"

#include <memory>
#include <random>
#include <utility>
#include <vector>

using namespace Renderer;
using namespace Platform;

namespace {

using Command_ = std::pair<ShaderParameterId, const ShaderParameter*>;

// The commands of each entry's run that the invariant asks for, compared with the
// list's stream run by run (the order inside a run carries no meaning).
void ExpectStreamFollowsEntries(const RenderList& list)
{
    auto c = list.GetCommands().begin();
    const DrawCall* previous = nullptr;
    size_t index = 0;
    for (const auto& [drawCall, position] : list.GetEntries()) {
        SCOPED_TRACE(testing::Message() << "entry " << index++);
        const bool binds = previous == nullptr || previous->Key() != drawCall->Key() ||
                           previous->CombinedHash() != drawCall->CombinedHash();
        std::vector<Command_> expected;
        SlotCursor own(*drawCall), before = binds ? SlotCursor() : SlotCursor(*previous);
        for (; own.Get() != nullptr; own.Next(), before.Next()) {
            const ShaderParameter* parameter = own.Parameter();
            if (parameter == nullptr) continue;
            if (!binds && before.Parameter() != nullptr && before.Parameter()->Equal(*parameter)) continue;
            expected.emplace_back(own.Get()->Id(), parameter);
        }
        ASSERT_NE(c, list.GetCommands().end());
        if (binds) {
            ASSERT_EQ(c->id, CHANGE_DRAW_CALL_TYPE);
            EXPECT_EQ(c->binding->drawCall, drawCall);
            ++c;
        }
        EXPECT_TRUE(c == RenderList::CommandPosition(position)) << "stored position";
        std::vector<Command_> actual;
        for (; c != list.GetCommands().end() && c->id != PERFORM_DRAW; ++c) {
            ASSERT_NE(c->id, CHANGE_DRAW_CALL_TYPE);
            actual.emplace_back(c->id, c->parameter);
        }
        ASSERT_NE(c, list.GetCommands().end());
        ++c;
        std::sort(expected.begin(), expected.end());
        std::sort(actual.begin(), actual.end());
        EXPECT_EQ(actual, expected);
        previous = drawCall;
    }
    EXPECT_TRUE(c == list.GetCommands().end());
}

// A draw call with a float slot (9, orders the group), a shared vector slot (113), an
// index buffer (80) and its own per-instance world transform (82); null slots stay empty.
struct TestCall {
    explicit TestCall(const FragmentSet& layout) : call(std::make_unique<DrawCall>(layout)) {}
    std::unique_ptr<DrawCall> call;
    std::unique_ptr<ParameterSlot> order, material, indices;
    EmbeddedSlot<MatrixParameter> world{WORLD_TRANSFORM, SlotInstance::Matrix};
};

struct ListScene {
    Device device;
    ShaderProgramLibrary library;
    Resource::Handle<ShaderProgram> program = ProgramFixtures::ReadyProgram(
        device, "render_list_program", {"specular_exponent", "fog_vals", "world_transform"});
    FragmentSet layoutA{"layoutA"}, layoutB{"layoutB"};
    FloatParameter orders[4];
    VectorParameter materials[2];
    IndexBufferParameter indexBuffer;
    std::vector<std::unique_ptr<TestCall>> calls;
    RenderList list;
    DrawCall sentinel{FragmentSet::Error()};

    ListScene()
    {
        const float values[4] = {0.0f, 0.00005f, 0.5f, 1.0f};
        for (int i = 0; i < 4; ++i) orders[i].value = values[i];
        indexBuffer.primitiveCount = 2;
        device.BeginScene();
    }
    // order/material: an index, or -1 for an empty slot.
    DrawCall& Add(const FragmentSet& layout, int blend, int order, int material)
    {
        auto& t = *calls.emplace_back(std::make_unique<TestCall>(layout));
        t.order = std::make_unique<ParameterSlot>(9, SlotInstance::Plain, order < 0 ? nullptr : &orders[order]);
        t.material =
            std::make_unique<ParameterSlot>(113, SlotInstance::Plain, material < 0 ? nullptr : &materials[material]);
        t.indices = std::make_unique<ParameterSlot>(INDEX_BUFFER, SlotInstance::Plain, &indexBuffer);
        for (ParameterSlot* slot : {t.order.get(), t.material.get(), t.indices.get(), static_cast<ParameterSlot*>(&t.world)})
            t.call->LinkSlot(*slot);
        t.call->SetBlendMode(blend);
        library.GetDescription(*t.call).programs[ShaderProgramDescription::Lit] = program;
        return *t.call;
    }
    uint32_t Draw(RenderList::CommandPosition first, RenderList::CommandPosition end)
    {
        const DrawContext source{.device = &device, .programLibrary = &library};
        return RenderList::DrawRange(source, first, end, false, {});
    }
    uint32_t DrawAll() { return Draw(list.Begin(), list.End()); }
    size_t Count(Command command, uint32_t a = ~0u) const
    {
        return size_t(std::count_if(device.Stream().begin(), device.Stream().end(), [&](const Record& r) {
            return r.command == command && (a == ~0u || r.a == a);
        }));
    }
    std::vector<const DrawCall*> Drawn() const
    {
        std::vector<const DrawCall*> order;
        for (const auto& entry : list.GetEntries()) order.push_back(entry.first);
        return order;
    }
};

}  // namespace

TEST(RenderLists, SeededInsertsRemovesAndHidesKeepTheStreamOfTheEntries)
{
    ListScene scene;
    std::mt19937 random(20261215);
    std::vector<DrawCall*> calls;
    for (int i = 0; i < 40; ++i) {
        const FragmentSet& layout = random() % 2 ? scene.layoutA : scene.layoutB;
        calls.push_back(&scene.Add(layout, 1 + int(random() % 2), int(random() % 5) - 1, int(random() % 3) - 1));
    }
    std::vector<bool> member(calls.size(), false);
    for (int step = 0; step < 400; ++step) {
        const size_t i = random() % calls.size();
        const int action = int(random() % 8);
        if (action == 0) {
            calls[i]->Hide(0);
        } else if (action == 1) {
            calls[i]->Show(0);
        } else if (member[i]) {
            scene.list.Remove(*calls[i]);
            member[i] = false;
        } else {
            scene.list.Insert(*calls[i]);
            member[i] = true;
        }
        SCOPED_TRACE(testing::Message() << "step " << step);
        ExpectStreamFollowsEntries(scene.list);
        if (testing::Test::HasFailure()) return;
    }
    // Every entry draws once; rebuilding gives the same entries and a valid stream.
    EXPECT_EQ(scene.DrawAll(), scene.list.GetEntries().size());
    const auto before = scene.Drawn();
    scene.list.Rebuild();
    EXPECT_EQ(scene.Drawn(), before);
    ExpectStreamFollowsEntries(scene.list);
    for (size_t i = 0; i < calls.size(); ++i) {
        if (member[i]) scene.list.Remove(*calls[i]);
        EXPECT_TRUE(calls[i]->memberships.empty());
    }
    EXPECT_TRUE(scene.list.GetCommands().empty());
}

TEST(RenderLists, SharedParametersAreAppliedOncePerRun)
{
    // Same sets and key, one material, two world transforms: one binding, the
    // material and the index buffer once, two transforms, two draws.
    ListScene scene;
    DrawCall& a = scene.Add(scene.layoutA, 1, 2, 0);
    DrawCall& b = scene.Add(scene.layoutA, 1, 2, 0);
    scene.list.Insert(a);
    scene.list.Insert(b);
    ExpectStreamFollowsEntries(scene.list);
    EXPECT_EQ(scene.DrawAll(), 2u);
    EXPECT_EQ(scene.Count(Command::SetVertexShader), 1u);
    EXPECT_EQ(scene.Count(Command::SetIndices), 1u);
    EXPECT_EQ(scene.Count(Command::SetVertexShaderConstantF, 0), 1u);  // specular_exponent
    EXPECT_EQ(scene.Count(Command::SetVertexShaderConstantF, 1), 1u);  // fog_vals
    EXPECT_EQ(scene.Count(Command::SetVertexShaderConstantF, 2), 2u);  // world_transform
    EXPECT_EQ(scene.Count(Command::DrawIndexedPrimitive), 2u);
    EXPECT_EQ(scene.list.GetCommands().size(), 1u + 4u + 1u + 1u + 1u);
}

TEST(RenderLists, BindingsMoveWithTheFirstEntryOfARun)
{
    ListScene scene;
    // Three entries of one group, ordered by their float slot.
    DrawCall& second = scene.Add(scene.layoutA, 1, 2, 0);
    DrawCall& third = scene.Add(scene.layoutA, 1, 3, 0);
    DrawCall& fourth = scene.Add(scene.layoutA, 1, 3, 1);
    for (DrawCall* call : {&second, &third, &fourth}) scene.list.Insert(*call);
    ExpectStreamFollowsEntries(scene.list);
    const RenderCommand& binding = scene.list.GetCommands().front();
    EXPECT_EQ(binding.binding->drawCall, &second);

    // In front of the run: the binding is retargeted (the same command), and the
    // former first keeps only what is not Equal to the new entry's (0.00005 ~ 0).
    DrawCall& first = scene.Add(scene.layoutA, 1, 0, 0);
    DrawCall& almost = scene.Add(scene.layoutA, 1, 1, 0);
    scene.list.Insert(almost);
    scene.list.Insert(first);
    EXPECT_EQ(&scene.list.GetCommands().front(), &binding);
    EXPECT_EQ(binding.binding->drawCall, &first);
    ExpectStreamFollowsEntries(scene.list);
    const auto& entries = scene.list.GetEntries();
    auto run = std::next(entries.begin())->second;  // almost's run: only its transform
    EXPECT_EQ(run->id, WORLD_TRANSFORM);
    EXPECT_EQ(std::next(run)->id, PERFORM_DRAW);

    // Removing the first gives its binding to the next, which carries everything again.
    scene.list.Remove(first);
    EXPECT_EQ(&scene.list.GetCommands().front(), &binding);
    EXPECT_EQ(binding.binding->drawCall, &almost);
    ExpectStreamFollowsEntries(scene.list);
    EXPECT_EQ(std::distance(scene.list.Begin(), RenderList::CommandPosition(entries.begin()->second)), 1);
    size_t runLength = 0;
    for (auto c = entries.begin()->second; c->id != PERFORM_DRAW; ++c) ++runLength;
    EXPECT_EQ(runLength, 4u);

    // An entry of another key between groups binds on its own; the neighbours' runs stay.
    const std::vector<RenderCommand*> streamBefore = [&] {
        std::vector<RenderCommand*> s;
        for (auto& c : const_cast<RenderList::Commands&>(scene.list.GetCommands())) s.push_back(&c);
        return s;
    }();
    DrawCall& other = scene.Add(scene.layoutB, 3, 2, 0);
    scene.list.Insert(other);
    ExpectStreamFollowsEntries(scene.list);
    const auto& commands = scene.list.GetCommands();
    std::vector<RenderCommand*> streamAfter;
    for (auto& c : const_cast<RenderList::Commands&>(commands)) streamAfter.push_back(&c);
    ASSERT_EQ(streamAfter.size(), streamBefore.size() + 6);
    EXPECT_TRUE(std::equal(streamBefore.begin(), streamBefore.end(), streamAfter.begin()));
    EXPECT_EQ(streamAfter[streamBefore.size()]->binding->drawCall, &other);
}

TEST(RenderLists, EqualEntriesDrawInInsertionOrderAndTheSentinelEndsRanges)
{
    ListScene scene;
    DrawCall& a = scene.Add(scene.layoutA, 1, -1, -1);
    DrawCall& b = scene.Add(scene.layoutA, 1, -1, -1);
    DrawCall& c = scene.Add(scene.layoutA, 1, -1, -1);
    DrawCall& blended = scene.Add(scene.layoutA, 5, 2, 0);
    for (DrawCall* call : {&blended, &b, &a, &c}) scene.list.Insert(*call);
    // a, b and c differ only in their transforms, which never order.
    EXPECT_EQ(scene.Drawn(), (std::vector<const DrawCall*>{&b, &a, &c, &blended}));
    ExpectStreamFollowsEntries(scene.list);

    // Ranges by blend mode: up to key 0x00ff nothing, up to 0x01ff the three opaque
    // entries; an empty range draws and binds nothing.
    const auto boundAt = [&](uint16_t key) {
        scene.sentinel.SetKey(key);
        return scene.list.UpperBound(scene.sentinel);
    };
    const auto zero = boundAt(0x00ff);
    const auto one = boundAt(0x01ff);
    const auto four = boundAt(0x04ff);
    EXPECT_TRUE(zero == scene.list.Begin());
    scene.device.ClearStream();
    EXPECT_EQ(scene.Draw(zero, zero), 0u);
    EXPECT_TRUE(scene.device.Stream().empty());
    EXPECT_EQ(scene.Draw(zero, one), 3u);
    EXPECT_TRUE(one == four);
    EXPECT_EQ(one->id, CHANGE_DRAW_CALL_TYPE);
    EXPECT_EQ(one->binding->drawCall, &blended);
    EXPECT_TRUE(boundAt(0x05ff) == scene.list.End());
    EXPECT_EQ(scene.Draw(four, boundAt(0x09ff)), 1u);
}

TEST(RenderLists, TheSentinelPlacesEntriesOfItsOwnHashByTheirFirstSlots)
{
    // Entries of the sentinel's very key and hash: before the bound while their first
    // four slots in walk order are empty, after it once one holds a parameter.
    ListScene scene;
    FragmentSet error = FragmentSet::Error().Copy();
    error.drawOrder = 0xff;
    DrawCall& empty = scene.Add(error, 1, -1, -1);
    DrawCall& ordered = scene.Add(error, 1, 2, -1);
    DrawCall& opaque = scene.Add(scene.layoutA, 1, -1, -1);
    for (DrawCall* call : {&ordered, &empty, &opaque}) scene.list.Insert(*call);
    ASSERT_EQ(scene.Drawn(), (std::vector<const DrawCall*>{&opaque, &empty, &ordered}));
    scene.sentinel.SetKey(0x01ff);
    ASSERT_EQ(scene.sentinel.CombinedHash(), 0xFFFFFFFFu);
    // The bound is inside the group: the run of `ordered` has no binding of its own.
    const auto bound = scene.list.UpperBound(scene.sentinel);
    EXPECT_TRUE(bound == RenderList::CommandPosition(std::prev(scene.list.GetEntries().end())->second));
    EXPECT_EQ(scene.Draw(scene.list.Begin(), bound), 2u);
    scene.sentinel.SetKey(0x01fe);
    EXPECT_EQ(scene.list.UpperBound(scene.sentinel)->binding->drawCall, &empty);
}

TEST(RenderLists, ARangeEndsWithTheStatesItsLastProgramLeavesBehind)
{
    // The outlined object's marking pass, then its rim (drawn last: order 5), each with
    // the stencil states of its set. Whatever is drawn after the range (the post-processed
    // picture, the interface) must not be stencil-tested against the marking, or it is
    // cut out wherever the object stands.
    ListScene scene;
    FragmentSet marking = EffectFeatureSet("Outlined")->Copy(), rim = EffectFeatureSet("Outline")->Copy();
    DrawCall& marked = scene.Add(marking, 1, -1, -1);
    DrawCall& outlined = scene.Add(rim, 1, -1, -1);
    for (DrawCall* call : {&outlined, &marked}) scene.list.Insert(*call);
    ASSERT_EQ(scene.Drawn(), (std::vector<const DrawCall*>{&marked, &outlined}));
    scene.device.ClearStream();
    EXPECT_EQ(scene.DrawAll(), 2u);
    // The stencil test is on for each draw and off between them and once the range is drawn.
    std::vector<uint32_t> stencilStates;
    for (const Record& record : scene.device.Stream())
        if (record.command == Command::SetRenderState && record.a == D3DRS_STENCILENABLE)
            stencilStates.push_back(record.b);
    EXPECT_EQ(stencilStates, (std::vector<uint32_t>{1, 0, 1, 0}));
    uint32_t stencil = 1;
    ASSERT_EQ(scene.device.GetRenderState(D3DRS_STENCILENABLE, &stencil), S_OK);
    EXPECT_EQ(stencil, 0u);
}
