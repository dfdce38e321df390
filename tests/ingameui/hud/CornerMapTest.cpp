// The corner map over a session without a socket, with the sample content's fonts and
// map modifier descriptions: the views it makes, the area lines of a town and of a field,
// the modifier box, and where the block and the box stand while the large map is shown.
#include "ingameui/hud/CornerMap.h"

#include "HudFixture.h"
#include "StatsTableFixture.h"
#include "ingameui/hud/MinimapView.h"
#include "support/ReportedErrors.h"
#include "support/ui/UiHarness.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

namespace {

class CornerMaps : public HudTest::HudFixture {
protected:
    CornerMaps()
    {
        TestObjects::RegisterStatsTable();
        difficulties_ = areaTables_.Put<Data::Difficulties_Row>(Data::Testing::IdRows(12, {L"Normal", L"Cruel"}));
        PutAreas({{.id = L"town", .hash = 1, .difficulty = 0, .town = true},
                  {.id = L"field", .hash = 2, .difficulty = 1, .monsterLevel = 68}});
        // The sample content's fonts, UI constants and map modifier descriptions.
        ui_ = std::make_unique<UiTest::UiHarness>();
        const std::wstring map = L"Art/2DArt/UIImages/Map/";
        UI::RegisterImageDefinition(map + L"CornerMapBackground", L"Art/2DArt/UIImages/SampleHud.dds", 0, 0, 300, 250);
        UI::RegisterImageDefinition(map + L"CornerMapForeground", L"Art/2DArt/UIImages/SampleHud.dds", 0, 0, 300, 250);
        UI::RegisterImageDefinition(map + L"MapInfoFrame", L"Art/2DArt/UIImages/SampleHud.dds", 0, 0, 420, 230);
        corner_ = std::make_unique<UI::CornerMap>();
        corner_->SetSize(1920.0f, 1080.0f);
        session_->SetLeagueName(L"Hardcore");
    }
    ~CornerMaps() override
    {
        corner_.reset();
        ui_.reset();
        Resource::CollectGarbage(0);
    }

    // The world in the area (its ground not generated) with the stats.
    void Load(uint32_t area, const Stats::SortedStatList& stats = {})
    {
        const InGame::TerrainGenerator generator = InGame::GetTerrainGenerator();
        InGame::SetTerrainGenerator(nullptr);
        world_.LoadArea(areas_->RowAt(area), 7, stats);
        InGame::SetTerrainGenerator(generator);
    }
    void Enter(uint32_t area, const Stats::SortedStatList& stats = {})
    {
        Load(area, stats);
        corner_->SetArea(session_.get());
    }
    std::vector<std::wstring> Lines() const
    {
        return {corner_->AreaNameLabel().GetText(), corner_->DifficultyLabel().GetText(),
                corner_->MonsterLevelLabel().GetText(), corner_->LeagueLabel().GetText()};
    }

    Data::TableHandle<Data::Difficulties_Row> difficulties_;
    std::unique_ptr<UiTest::UiHarness> ui_;
    std::unique_ptr<UI::CornerMap> corner_;
};

using Texts = std::vector<std::wstring>;

}  // namespace

TEST_F(CornerMaps, MakeALargeViewAndAClippedHalfScaleCornerView)
{
    const UI::MinimapView& overlay = corner_->OverlayView();
    const UI::MinimapView& view = corner_->CornerView();
    EXPECT_EQ(overlay.scale, 1.0f);
    EXPECT_FALSE(overlay.GetClip());
    EXPECT_EQ(overlay.GetAnchorMode(), UI::kAnchorCentre);
    EXPECT_EQ(view.scale, 0.5f);
    EXPECT_TRUE(view.GetClip());
    EXPECT_EQ(view.GetAnchorMode(), UI::kAnchorInsideRight);
    EXPECT_EQ(view.GetAnchorOffset(), 10.0f);
    EXPECT_EQ(view.GetY(), 10.0f);
    EXPECT_EQ(view.GetWidth(), 300.0f);
    EXPECT_EQ(view.GetHeight(), 250.0f);
    // The frame over the map covers the whole view.
    EXPECT_EQ(corner_->CornerForeground().GetWidth(), 300.0f);
    EXPECT_EQ(corner_->CornerForeground().GetHeight(), 250.0f);
    EXPECT_EQ(corner_->InfoFrame().GetWidth(), 420.0f);
    // Neither view shows anything until an area is set.
    EXPECT_EQ(overlay.session, nullptr);
    EXPECT_EQ(view.session, nullptr);

    Enter(1);
    EXPECT_EQ(overlay.session, session_.get());
    EXPECT_EQ(view.session, session_.get());
    // Unbinding leaves the views without a session and the lines as they were.
    corner_->SetArea(nullptr);
    EXPECT_EQ(overlay.session, nullptr);
    EXPECT_EQ(view.session, nullptr);
    EXPECT_EQ(Lines()[0], L"Name of field");
}

TEST_F(CornerMaps, WriteTheAreaLinesOfATownAndOfAField)
{
    Enter(0);
    EXPECT_EQ(Lines(), (Texts{L"Name of town", L"Normal Difficulty", L"", L"Hardcore League"}));
    Enter(1);
    EXPECT_EQ(Lines(), (Texts{L"Name of field", L"Cruel Difficulty", L"Monster Level: 68", L"Hardcore League"}));

    // A world without an area keeps the lines.
    world_.SetAreaRow({});
    corner_->SetArea(session_.get());
    EXPECT_EQ(Lines()[2], L"Monster Level: 68");
}

TEST_F(CornerMaps, ListTheAreasModifiersInTheDescriptionsOrder)
{
    Stats::SortedStatList stats;
    stats.Set(282, 1);
    stats.Set(280, 3);
    stats.Set(100, 9);  // described by nothing
    Enter(1, stats);
    EXPECT_EQ(corner_->ModifiersLabel().GetText(),
              L"Area is inhabited by 3 additional packs of Monsters\nArea has patches of burning ground");
    EXPECT_EQ(corner_->ModifiersLabel().GetForegroundColour(), 0xFF8888FFu);
    EXPECT_EQ(corner_->ModifiersLabel().GetTextAlign(), UI::kTopRight);

    // An area without modifiers empties the label.
    Enter(0);
    EXPECT_EQ(corner_->ModifiersLabel().GetText(), L"");
}

TEST_F(CornerMaps, ShowTheBlockAndTheBoxOnlyWithTheLargeMap)
{
    Stats::SortedStatList stats;
    stats.Set(281, 2);
    Enter(0, stats);

    corner_->OverlayView().SetVisible(false);
    EXPECT_FALSE(corner_->InfoFrame().IsVisible());
    EXPECT_FALSE(corner_->ModifiersBox().IsVisible());

    corner_->OverlayView().SetVisible(true);
    EXPECT_TRUE(corner_->InfoFrame().IsVisible());
    EXPECT_TRUE(corner_->ModifiersBox().IsVisible());
    EXPECT_EQ(corner_->InfoFrame().GetY(), 50.0f);
    EXPECT_EQ(corner_->ModifiersBox().GetY(), 50.0f + 230.0f + 5.0f);

    // Each line is centred in its 35-high slot, the slots 50 apart from 20 down; the
    // town's empty monster level line has no height at all.
    const UI::AdvancedLabel* labels[] = {&corner_->AreaNameLabel(), &corner_->DifficultyLabel(),
                                         &corner_->MonsterLevelLabel(), &corner_->LeagueLabel()};
    EXPECT_EQ(labels[2]->GetHeight(), 0.0f);
    for (int i = 0; i < 4; ++i) {
        if (i != 2) EXPECT_GT(labels[i]->GetHeight(), 0.0f) << i;
        EXPECT_FLOAT_EQ(labels[i]->GetY() + labels[i]->GetHeight() / 2.0f, 20.0f + 50.0f * float(i) + 17.5f) << i;
    }

    // An area without modifiers still shows the (empty) box with the large map.
    Enter(1);
    EXPECT_TRUE(corner_->ModifiersBox().IsVisible());
}

TEST_F(CornerMaps, AMissingDescriptionFileIsReportedAndThrown)
{
    ui_.reset();  // back in the test's own folder, which has no descriptions
    TestSupport::ReportedErrors errors;
    Load(1);
    EXPECT_ANY_THROW(corner_->SetArea(session_.get()));
    EXPECT_EQ(errors.texts().size(), 1u);
    // The views are not handed the session of a failed call.
    EXPECT_EQ(corner_->CornerView().session, nullptr);
}
