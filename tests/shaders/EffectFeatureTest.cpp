// Effect features: the group operations forwarded to their users, the slot list, and
// the registry of names.
#include <gtest/gtest.h>

#include "renderer/DrawCall.h"
#include "shaders/EffectFeatureRegistry.h"

#include <set>

namespace Renderer {
namespace {

// Records every group operation it receives, into one shared log.
struct Recorder : DrawCallGroup {
    Recorder(std::string name, std::vector<std::string>& log) : name(std::move(name)), log(log) {}
    void Hide(int kind) override { log.push_back(name + " hide " + std::to_string(kind)); }
    void Show(int kind) override { log.push_back(name + " show " + std::to_string(kind)); }
    void AddFragmentSet(EffectFeature& f) override { log.push_back(name + " add " + f.GetFragmentSet().name); }
    void RemoveFragmentSet(EffectFeature& f) override { log.push_back(name + " remove " + f.GetFragmentSet().name); }
    std::string name;
    std::vector<std::string>& log;
};

TEST(EffectFeature, ForwardsEachGroupOperationToEveryUserOnceInOrder)
{
    const FragmentSet set("Glow"), other("Other");
    EffectFeature feature(set), added(other);
    std::vector<std::string> log;
    // Without users nothing happens.
    feature.Hide(0);
    feature.AddFragmentSet(added);
    EXPECT_TRUE(log.empty());
    EXPECT_FALSE(feature.IsRoof());
    EXPECT_EQ(feature.ParameterDescriptorsBegin(), feature.ParameterDescriptorsEnd());

    Recorder second("b", log), first("a", log);
    feature.users = {&first, &second};
    feature.Hide(1);
    feature.Show(0);
    feature.AddFragmentSet(added);
    feature.RemoveFragmentSet(added);
    EXPECT_EQ(log, (std::vector<std::string>{"a hide 1", "b hide 1", "a show 0", "b show 0", "a add Other",
                                             "b add Other", "a remove Other", "b remove Other"}));

    // Real draw calls: a feature standing for them hides and shows both.
    DrawCall d1(set), d2(set);
    feature.users = {&d1, &d2};
    feature.Hide(0);
    EXPECT_EQ(d1.HideCount(), 1);
    EXPECT_EQ(d2.HideCount(), 1);
    feature.AddFragmentSet(added);
    EXPECT_EQ(d2.Features(), std::vector<EffectFeature*>{&added});
    feature.Show(0);
    EXPECT_EQ(d1.HideCount(), 0);
}

// A feature with slots of equal ids, linked out of id order.
struct SlottedFeature : EffectFeature {
    explicit SlottedFeature(const FragmentSet& set) : EffectFeature(set)
    {
        LinkSlot(late);
        LinkSlot(firstFive);
        LinkSlot(secondFive);
    }
    ParameterSlot late{90};
    EmbeddedSlot<VectorParameter> firstFive{5};
    ParameterSlot secondFive{5};
};

TEST(EffectFeature, SlotsAscendByIdAndEqualIdsKeepTheirOrder)
{
    const FragmentSet set("Slotted");
    SlottedFeature feature(set);
    std::vector<const ParameterSlot*> order;
    for (const ParameterSlot* s = feature.slots; s != nullptr; s = s->next) order.push_back(s);
    EXPECT_EQ(order, (std::vector<const ParameterSlot*>{&feature.firstFive, &feature.secondFive, &feature.late}));
    // The feature's slots follow a draw call's own.
    FragmentSet layout("Mesh");
    DrawCall d(layout);
    d.AddFragmentSet(feature);
    std::vector<ShaderParameterId> ids;
    d.ForEachSlot([&](const ParameterSlot& s) { ids.push_back(s.Id()); });
    EXPECT_EQ(ids, (std::vector<ShaderParameterId>{55, 61, 67, 73, 5, 5, 90}));
    d.RemoveFragmentSet(feature);
}

TEST(EffectFeatureRegistry, HoldsTheThirtySixNamesExactly)
{
    const EffectFeatureRegistry& registry = GetEffectFeatureRegistry();
    EXPECT_EQ(&registry, &GetEffectFeatureRegistry());
    EXPECT_EQ(registry.size(), 36u);
    EXPECT_EQ(std::set<std::string_view>(kEffectFeatureNames.begin(), kEffectFeatureNames.end()).size(), 36u);
    // Sets that exist but are not registered, and names that differ only in case or
    // by a blank, make nothing.
    for (const char* name : {"Outline", "Outlined", "AlphaTestShadow", "", "nolighting", "NoLighting ", "Fesnelfade"})
        EXPECT_EQ(FindEffectFeature(registry, name), nullptr) << name;
}

}  // namespace
}  // namespace Renderer
