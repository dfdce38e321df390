// The flask bar: the flask grid of the session's flask inventory, the key names under
// the slots (bright over a flask, dimmed over an empty slot), and drinking a flask.
#include "HudFixture.h"
#include "audio/SoundResources.h"
#include "ingameui/hud/FlaskBar.h"
#include "ingameui/items/GridRequests.h"
#include "ingameui/items/ItemControls.h"
#include "ingameui/items/ItemGrids.h"
#include "ui/UIRoot.h"
#include "items/ItemComponentTypes.h"
#include "settings/GameConfig.h"

#include <gtest/gtest.h>

namespace {

class Flasks : public HudTest::HudFixture {
protected:
    Flasks()
    {
        UI::DefineColourConstant(L"$globalTextColour", 0xFFC8B496u);  // argb(255, 200, 180, 150)
        UI::DefineNumberConstant(L"$flaskBarSquareSize", 50);
        UI::DefineTextConstant(L"$fontName", L"DejaVu Sans");
        UI::DefineNumberConstant(L"$globalFontSizeNormal", 14);
        flask_ = types_.Add(L"Metadata/Items/Flasks/TestFlask",
                            {Items::ItemComponentKind::Base, Items::ItemComponentKind::Charges,
                             Items::ItemComponentKind::Flask});
        Game::FindComponentTypeAs<Items::ChargesType>(flask_->Type(), "Charges")->chargesPerUse = 10;
        grid_ = AddInventory(40, UI::FlaskBar::FlaskInventoryKind, 5, 1);
        // Another inventory first: the bar takes the flask kind's.
        AddInventory(20, 1, 12, 5);
    }
    std::unique_ptr<UI::FlaskBar> MakeBar()
    {
        auto bar = std::make_unique<UI::FlaskBar>();
        bar->SetConfig(&config_);
        bar->SetSession(session_.get());
        bar->SetSize(250.0f, 70.0f);
        return bar;
    }

    // A bar in a root of its own; the grid makes its item controls once it is shown.
    UI::FlaskBar* ShowBar(UI::UIRoot& root)
    {
        auto made = MakeBar();
        root.CreateRootFrame();
        UI::FlaskBar* bar = made.get();
        root.GetRootFrame()->Children().Append(made.release());
        root.Update(16);
        return bar;
    }

    Items::ItemObjectTypeHandle flask_;
    std::shared_ptr<Items::InventoryGrid> grid_;
    Settings::GameConfig config_{(Dir() / "config.ini").wstring()};
};

TEST_F(Flasks, KeyNamesAreBrightOverAFlaskAndDimmedOverAnEmptySlot)
{
    Place(*grid_, flask_, 7, 0, 0);
    Place(*grid_, flask_, 8, 2, 0);
    UI::UIRoot root;
    UI::FlaskBar* bar = ShowBar(root);
    // The root's update sized the bar to its grid: back to the size the names are read at.
    bar->SetSize(250.0f, 70.0f);
    ASSERT_NE(bar->Container(), nullptr);
    EXPECT_EQ(bar->Container()->InventoryId(), 40u);
    EXPECT_EQ(bar->Container()->GetWidth(), 250.0f);
    EXPECT_EQ(bar->Container()->GetHeight(), 50.0f);
    EXPECT_NE(bar->Container()->ItemControlAt(2, 0), nullptr);
    EXPECT_EQ(bar->Container()->ItemControlAt(1, 0), nullptr);

    const auto labels = bar->KeyLabels();
    ASSERT_EQ(labels.size(), 5u);
    for (uint32_t slot = 0; slot < 5; ++slot) {
        const auto& label = labels[slot];
        const bool filled = slot == 0 || slot == 2;
        EXPECT_EQ(label.text, std::to_wstring(slot + 1));
        EXPECT_EQ(label.colour, filled ? 0xFFC8B496u : 0xFF645A4Bu) << slot;  // dimmed: (100, 90, 75)
        EXPECT_EQ(label.outline, filled ? 0xFF000000u : 0u) << slot;
        // Whatever the cell size, the names start a fifth of the bar apart.
        EXPECT_EQ(label.rect, (UI::RectF{static_cast<float>(50 * slot + 3), 56.0f, static_cast<float>(50 * slot + 53), 67.0f}))
            << slot;
    }
}

TEST_F(Flasks, ASlotWithoutAKeyNameKeepsThePreviousOne)
{
    auto bar = MakeBar();
    EXPECT_EQ(bar->KeyNames()[1], L"2");
    // Key code 7 has no name in the key table.
    config_.SetActionKeys({{1, 7}});
    bar->SetSession(session_.get());
    EXPECT_EQ(bar->KeyNames()[1], L"2");
    // A first binding without a name leaves the slot empty: nothing is drawn there.
    auto fresh = MakeBar();
    EXPECT_EQ(fresh->KeyNames()[1], L"");
    EXPECT_EQ(fresh->KeyLabels().size(), 4u);
}

TEST_F(Flasks, WithoutASessionTheBarIsEmpty)
{
    auto bar = MakeBar();
    bar->SetSession(nullptr);
    EXPECT_EQ(bar->Container(), nullptr);
    EXPECT_TRUE(bar->KeyLabels().empty());
    bar->UseFlask(0);
    EXPECT_TRUE(Sent().empty());
}

TEST_F(Flasks, DrinkingSendsTheUseRequestAndSoundsOnlyWithChargesForAUse)
{
    WriteSound("Audio/flask.ogg");
    const Audio::SoundHandle sound = Audio::GetSoundResource(L"Audio/flask.ogg", Resource::GetDefaultResourceManager());
    ASSERT_TRUE(sound);
    auto short9 = Place(*grid_, flask_, 7, 0, 0);
    auto full10 = Place(*grid_, flask_, 0x01020304, 1, 0);
    short9->Get<Items::Charges>()->value = 9;
    full10->Get<Items::Charges>()->value = 10;
    auto bar = MakeBar();
    bar->SetUseSoundSource([&](const Items::Item&) { return sound; });

    bar->UseFlask(0);
    EXPECT_EQ(Sent(), (TestSessions::Bytes{36, 0, 0, 0, 40, 0, 0, 0, 7}));
    EXPECT_EQ(Playing(), 0);
    bar->UseFlask(1);
    EXPECT_EQ(Sent(), (TestSessions::Bytes{36, 0, 0, 0, 40, 1, 2, 3, 4}));
    EXPECT_EQ(Playing(), 1);
    // An empty slot and a slot past the grid send nothing.
    bar->UseFlask(3);
    bar->UseFlask(7);
    EXPECT_TRUE(Sent().empty());
}

TEST(FlaskSounds, ChargesDecideWhetherADrinkSounds)
{
    Items::Testing::ItemTypes types;
    const auto withCharges = types.Add(L"Metadata/Items/Flasks/ChargedFlask",
                                       {Items::ItemComponentKind::Base, Items::ItemComponentKind::Charges});
    Game::FindComponentTypeAs<Items::ChargesType>(withCharges->Type(), "Charges")->chargesPerUse = 10;
    const auto without = types.Add(L"Metadata/Items/Flasks/PlainFlask", {Items::ItemComponentKind::Base});
    struct Case {
        uint32_t charges;
        bool sounds;
    };
    for (const Case c : {Case{9, false}, Case{10, true}, Case{11, true}, Case{0, false}}) {
        Items::Item item(withCharges);
        item.Get<Items::Charges>()->value = c.charges;
        EXPECT_EQ(UI::UseSounds(item), c.sounds) << c.charges;
    }
    EXPECT_TRUE(UI::UseSounds(Items::Item(without)));
}

}  // namespace

namespace {

// A flask of 21 charges that costs 7 a drink, in the bar as the sample content sizes
// its art: after each drink the server's count of charges is what the bar's flask shows,
// its liquid a third lower each time and gone with the last.
TEST_F(Flasks, TheLiquidFallsWithEachDrink)
{
    UI::DefineNumberConstant(L"$flask_width", 32.0f);
    UI::DefineNumberConstant(L"$flask_bottom", 64.0f);
    UI::DefineNumberConstant(L"$flask_content_height", 32.0f);
    UI::DefineNumberConstant(L"$flask_content_bottom_buffer", 8.0f);
    const auto life = types_.Add(L"Metadata/Items/Flasks/LifeFlask",
                                 {Items::ItemComponentKind::Base, Items::ItemComponentKind::Charges,
                                  Items::ItemComponentKind::Flask});
    auto* base = Game::FindComponentTypeAs<Items::BaseType>(life->Type(), "Base");
    base->itemClass = 1;  // a life flask: the bar draws it as a flask
    auto* type = Game::FindComponentTypeAs<Items::ChargesType>(life->Type(), "Charges");
    type->chargesPerUse = 7;
    type->maxCharges = 21;
    const auto flask = Place(*grid_, life, 7, 0, 0);
    flask->Get<Items::Charges>()->value = 21;
    UI::UIRoot root;
    UI::FlaskBar* bar = ShowBar(root);
    ASSERT_NE(bar->Container(), nullptr);
    auto* control = dynamic_cast<UI::ItemFlask*>(bar->Container()->ItemControlAt(0, 0));
    ASSERT_NE(control, nullptr);
    const UI::FlaskRects rects = UI::FlaskRectsFromConstants();
    // A cell of 50 for art 64 high: the flask is drawn at another scale than its art's.
    const UI::PointF size{control->GetWidth(), control->GetHeight()};
    const float column = 32.0f * size.y / 64.0f;
    const struct {
        uint32_t charges;
        float fill;
    } drinks[] = {{21, 1.0f}, {14, 2.0f / 3.0f}, {7, 1.0f / 3.0f}, {0, 0.0f}};
    for (const auto& d : drinks) {
        flask->Get<Items::Charges>()->value = d.charges;
        root.Update(16);
        EXPECT_FLOAT_EQ(control->Fill(), d.fill) << d.charges;
        UI::LiquidLayer liquid;
        ASSERT_EQ(UI::FlaskLiquid(rects, control->Fill(), {0, 0}, size, liquid), d.charges > 0) << d.charges;
        if (d.charges == 0) continue;
        // The level drawn is the fill of the column, standing on the buffer above the
        // bottom, and the art cut to the same share of its column.
        EXPECT_NEAR(liquid.destination.bottom, d.fill * column, 1e-3f) << d.charges;
        EXPECT_NEAR(liquid.destination.top + liquid.destination.bottom, size.y - 8.0f * size.y / 64.0f, 1e-3f)
            << d.charges;
        EXPECT_NEAR(rects.liquid[3] - liquid.source[1], d.fill * 32.0f, 1e-3f) << d.charges;
    }
}

}  // namespace
