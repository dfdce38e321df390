// Item descriptions built from the components of whole items, compared as their text.
#include "items/ItemDescription.h"

#include "ItemContentFixture.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

namespace Items {
namespace {

using Kind = ItemComponentKind;
using Testing::GemThreshold;
using Testing::ItemContent;

// The rendering is wide text, while the expected literals are narrow, so it is turned into UTF-8
// before the two are compared.
std::string Text(const ItemDescription& description)
{
    return Platform::Utf8FromWide(RenderItemDescription(description));
}

// The defaults stand for a level 1 character without attributes, which is why requirements come
// out as "(unmet)" unless a test passes higher numbers. `label` asks for the short form. `host` is
// the item whose socket bonus a gem shows; it is a plain pointer, so the host must live through
// the call.
std::string Describe(const Item& item, uint32_t level = 1, CharacterAttributes attributes = {},
                     const Item* host = nullptr, bool label = false)
{
    return Text(*BuildItemDescription(attributes, item, label, level, false, host));
}

// The items of the sample tooltips, with a stat description file for their mods in a
// folder that is the current one for the test.
class Descriptions : public ::testing::Test {
protected:
    // previous_ is initialised before the body runs, so it holds the old folder by the time the
    // body changes it. The destructor's body likewise runs before the members are destroyed, so
    // the process has left dir_'s folder when dir_ goes.
    Descriptions() : previous_(std::filesystem::current_path())
    {
        std::filesystem::current_path(dir_.Path());
        // FF FE is the byte order mark of UTF-16 little-endian, the encoding of the text appended
        // after it. The file describes s1 and s5 alone, so other stats put on a sword add no mod
        // line.
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, L"\"stats\"\r\ndescription 1 s1 1\r\n# \"Adds %1% fire\"\r\n"
                                       L"description 1 s5 1\r\n# \"%1% more accuracy\"\r\n");
        TestSupport::WriteFileBytes(dir_.Path() / "mods.txt", bytes);
    }
    ~Descriptions() override { std::filesystem::current_path(previous_); }

    ItemObjectTypeHandle Sword()
    {
        auto type = content_.Types().Add(
            L"Metadata/Items/Sword",
            {Kind::AttributeRequirements, Kind::Base, Kind::LocalStats, Kind::Mods, Kind::Weapon, Kind::Quality}, L"Sword");
        Testing::TypeOf<AttributeRequirementsType>(type).strength = 20;
        // The relative name resolves because the fixture's constructor has already written the
        // file and made its folder the current one.
        Testing::TypeOf<ModsType>(type).statDescriptions =
            Stats::LoadStatDescriptions(L"mods.txt", Resource::GetDefaultResourceManager());
        auto& weapon = Testing::TypeOf<WeaponType>(type).settings;
        weapon.minimumDamage = 5;
        weapon.maximumDamage = 10;
        // Milliseconds per attack: 1000 / 1250 gives the "0.80" attacks per second in the expected
        // texts.
        weapon.weaponSpeed = 1250;
        // Hundredths of a percent: 500 is shown as "5%".
        weapon.criticalChance = 500;
        return type;
    }

    TestSupport::TempDir dir_;
    std::filesystem::path previous_;
    ItemContent content_{{L"Metadata/Items/Sword"}};
};

TEST_F(Descriptions, CurrencyStack)
{
    auto type = content_.Types().Add(L"Metadata/Items/Shard", {Kind::Base, Kind::Stack, Kind::Usable}, L"Scroll Shard");
    Testing::TypeOf<BaseType>(type).descriptionText = L"Right click to read.";
    Testing::TypeOf<StackType>(type).maxStackSize = 40;
    Testing::TypeOf<StackType>(type).text = L"Twenty make a scroll.";
    Item shard(type);
    // With more than one in the stack, the label gets its "3x" prefix and the full text gets the
    // unstack hint.
    shard.Get<Stack>()->value = 3;
    // The stack type's own text has a section to itself ahead of the base type's description, and
    // the unstack hint joins the description's section as a further line.
    EXPECT_EQ(Describe(shard), "Rarity: Currency\nScroll Shard\n--------\nStack Size: 3/40\n--------\n"
                               "Twenty make a scroll.\n--------\nRight click to read.\nShift click to unstack.\n");
    EXPECT_EQ(Describe(shard, 1, {}, nullptr, true), "Rarity: Currency\n3x Scroll Shard\n");
    // A stack of one: no count, no hint.
    shard.Get<Stack>()->value = 1;
    EXPECT_EQ(Describe(shard, 1, {}, nullptr, true), "Rarity: Currency\nScroll Shard\n");
    EXPECT_EQ(BuildItemDescription({}, shard, false, 1, false, nullptr)->descriptionText, L"Right click to read.");
}

TEST_F(Descriptions, MagicWeaponWithElementalDamage)
{
    Item sword(Sword());
    sword.Get<Mods>()->levelRequirement = 5;
    // The first list holds the implicit stats and the second the explicit ones, which print in
    // separate sections. Stats 55 and 56 are the two ends of one damage range, 2-6. Stat 62 is the
    // low end of another range whose high end, 63, is absent, so that range is not shown.
    const auto magic = content_.WithMods(sword, 1, true, {{5, 10}}, {{1, 3}, {55, 2}, {56, 6}, {62, 1}});
    EXPECT_EQ(Describe(*magic), "Rarity: Magic\nFiery Sword\n--------\nOne Handed Sword\nPhysical Damage: 5-10\n"
                                "Elemental Damage: 2-6 (augmented)\nCritical Strike Chance: 5%\n"
                                "Attacks per Second: 0.80\n--------\nRequirements:\nLevel: 5 (unmet)\n"
                                "Str: 20 (unmet)\n--------\n10 more accuracy\n--------\nAdds 3 fire\n");
    const auto description = BuildItemDescription({}, *magic, false, 1, false, nullptr);
    // properties[0] is the weapon class line and properties[1] the physical damage, so index 2 is
    // the elemental line; its first value comes from the pair 55 and 56.
    EXPECT_EQ(description->properties[2].values[0].colourKind, 5);
    // Met requirements; the third pair alone is one value of colour kind 6.
    const auto third = content_.WithMods(sword, 1, true, {}, {{62, 1}, {63, 4}});
    // Level 5 against a requirement of 5 counts as met, so the comparison includes the limit
    // itself; strength 30 clears the 20 with room to spare.
    const auto met = BuildItemDescription({30, 0, 0}, *third, false, 5, false, nullptr);
    // An ASSERT rather than an EXPECT, because the next line indexes into the values.
    ASSERT_EQ(met->properties[2].values.size(), 1u);
    EXPECT_EQ(met->properties[2].values[0].colourKind, 6);
    EXPECT_EQ(Text(*met).find("(unmet)"), std::string::npos);
}

TEST_F(Descriptions, UnidentifiedRare)
{
    Item sword(Sword());
    sword.Get<Mods>()->levelRequirement = 5;
    sword.Get<Quality>()->value = 10;
    // While the item is unidentified its implicit stat still prints, but the explicit stat gives
    // way to "Unidentified".
    const auto rare = content_.WithMods(sword, 2, false, {{5, 10}}, {{1, 3}});
    // Quality 10 raises the damage of 5-10 to 5.5 and 11, and the 5.5 shows as 6. The mods' level
    // requirement of 5 is left out, although the character is level 1. Strength is then the sole
    // requirement and is spelled in full, where the magic sword, with a level line beside it, has
    // "Str".
    EXPECT_EQ(Describe(*rare, 1, {25, 0, 0}),
              "Rarity: Rare\nSuperior Sword\n--------\nOne Handed Sword\nQuality: +10% (augmented)\n"
              "Physical Damage: 6-11 (augmented)\nCritical Strike Chance: 5%\nAttacks per Second: 0.80\n--------\n"
              "Requirements:\nStrength: 20\n--------\n10 more accuracy\n--------\nUnidentified\n");
}

TEST_F(Descriptions, GemOnePointShortOfItsNextLevel)
{
    // One point below the threshold of level 6 still counts as level 5, so the gem shows level 5
    // values and lists the requirements of level 6 as the next level's.
    const auto gem = content_.Gem(GemThreshold(6) - 1);
    EXPECT_EQ(Describe(*gem), "Rarity: Gem\nEmber\n--------\nFire\nLevel: 5\nMana Cost: 9\n"
                              "Cooldown Time: 2.5 sec (2 uses)\nCast Time: 0.75 secs\nCritical Strike Chance: 5.5%\n"
                              "Damage Effectiveness: 110%\nExperience: 900/900\n"
                              "--------\nRequirements:\nLevel: 10 (unmet)\nStr: 18 (unmet)\n--------\n"
                              "Next-level requirements:\nLevel: 12 (unmet)\nStr: 20 (unmet)\n");
    EXPECT_EQ(Describe(*gem, 1, {}, nullptr, true), "Rarity: Gem\nEmber (Level 5)\n");
    // At the maximum level: "(Max)", no experience, no next level.
    const auto top = BuildItemDescription({18, 0, 0}, *content_.Gem(GemThreshold(20)), false, 40, false, nullptr);
    // The "Fire" line is properties[0], which puts the level at index 1.
    EXPECT_EQ(top->properties[1].values[0].text, L"20 (Max)");
    EXPECT_TRUE(top->progress.empty());
    EXPECT_TRUE(top->nextLevelRequirements.empty());

    // A host with two bonus levels.
    auto staff = content_.Types().Add(L"Metadata/Items/Staff", {Kind::LocalStats, Kind::Mods});
    Item host(staff);
    // Stat 534 on the host is what the gem reports as levels from its socket; the value 2 gives
    // the plural "Levels".
    const auto bonus = content_.WithMods(host, 0, true, {{534, 2}});
    const auto hosted = BuildItemDescription({}, *gem, false, 1, false, bonus.get());
    EXPECT_EQ(RenderItemDescription(*hosted).find(L"+2 Levels From Socket (augmented)\n") != std::wstring::npos, true);
}

// A gem's stats at its level and quality, told by the file its active skill's entry in
// the skill pop-up filter file names (else that file's default), or by the gem file for a
// support; the active skill's text is the skill description.
TEST_F(Descriptions, GemStatLinesAtItsLevelAndQuality)
{
    // Each call replaces the whole file of that name, which the end of this test relies on to
    // change the filter file. Creating the folder again on later calls does no harm.
    auto write = [&](const char* name, const wchar_t* text) {
        std::vector<uint8_t> bytes{0xFF, 0xFE};
        Platform::AppendUtf16Le(bytes, text);
        std::filesystem::create_directories(dir_.Path() / "Metadata");
        TestSupport::WriteFileBytes(dir_.Path() / "Metadata" / name, bytes);
    };
    // The braces do not limit the lines shown: Blaze lists s1 and s5, yet the texts expected below
    // include its s6 and s7 lines too.
    write("skillpopup_stat_filters.txt", L"Default \"Metadata/default_skill.txt\" { s1 }\r\n"
                                         L"Blaze \"Metadata/blaze_skill.txt\" { s1 s5 }\r\n");
    write("blaze_skill.txt", L"\"blaze\"\r\ndescription 1 s1 1\r\n# \"Burns for %1%\"\r\n"
                             L"description 1 s5 1\r\n# \"%1% more heat\"\r\n"
                             L"description 1 s6 1\r\n# \"%1% radius\"\r\n"
                             L"description 1 s7 1\r\n1|# \"Cannot be evaded\"\r\n");
    write("default_skill.txt", L"\"default\"\r\ndescription 1 s1 1\r\n# \"Default %1%\"\r\n");
    write("gem_stat_descriptions.txt", L"\"gems\"\r\ndescription 1 s9 1\r\n# \"Supports with %1%\"\r\n");

    struct Case {
        uint32_t gemRow;
        uint32_t level;
        uint32_t quality;
        // The lines stand in the order the description file gives them, not sorted by value.
        std::vector<std::wstring> texts;
        // Empty for the support gem and for the gem without stats.
        const wchar_t* skillText;
    };
    // Quality adds quality x value / 1000, toward zero: 20 x 500 = +10, 20 x -150 = -3,
    // 7 x 500 = +3 (3.5), 7 x -150 = -1 (-1.05); a sum of 0 drops the stat.
    const Case cases[] = {
        {ItemContent::BlazeGem, 5, 0, {L"Burns for 5", L"50 more heat", L"Cannot be evaded"}, L"Sets the ground ablaze."},
        {ItemContent::BlazeGem, 5, 20, {L"Burns for 5", L"60 more heat", L"-3 radius", L"Cannot be evaded"},
         L"Sets the ground ablaze."},
        {ItemContent::BlazeGem, 2, 7, {L"Burns for 2", L"23 more heat", L"-1 radius", L"Cannot be evaded"},
         L"Sets the ground ablaze."},
        {ItemContent::BoostGem, 3, 0, {L"Supports with 3"}, L""},
        {ItemContent::BoostGem, 3, 7, {L"Supports with 4"}, L""},
        {ItemContent::BoostGem, 3, 6, {L"Supports with 3"}, L""},
        // No stats: no file is read, no texts.
        {ItemContent::EmberGem, 5, 20, {}, L""},
    };
    for (const Case& c : cases) {
        // Experience exactly at a threshold already counts as that level. For Blaze at level 2 and
        // quality 7, s5 is 20 + 3 = 23 and s6 is 0 - 1 = -1. For Boost, quality 7 adds a point and
        // quality 6 none, so its value per quality v satisfies 6v < 1000 <= 7v.
        const auto gem = content_.Gem(GemThreshold(c.level), 0, c.gemRow, c.quality);
        const auto d = BuildItemDescription({}, *gem, false, 1, false, nullptr);
        EXPECT_EQ(d->explicitTexts, c.texts) << c.gemRow << " level " << c.level << " quality " << c.quality;
        EXPECT_EQ(d->skillDescription, c.skillText) << c.gemRow;
    }
    // The stat lines are the description's explicit section.
    const auto blaze = content_.Gem(GemThreshold(5), 0, ItemContent::BlazeGem);
    // The search text starts inside the requirements so that it also pins the place of the stat
    // lines, directly after that section.
    EXPECT_NE(Describe(*blaze).find("Requirements:\nLevel: 10 (unmet)\nStr: 18 (unmet)\n--------\nBurns for 5\n50 more heat\n"
                                    "Cannot be evaded\n"),
              std::string::npos)
        << Describe(*blaze);
    // A skill missing from the filter file takes the default entry's file.
    write("skillpopup_stat_filters.txt", L"Default \"Metadata/default_skill.txt\" { s1 }\r\n");
    Resource::CollectGarbage(0);  // the files read so far are held by no handle: reread
    // The same gem object gives new lines, so the texts are worked out at each build and not kept
    // in the item. The default file describes s1 alone; the gem's s5 and s7 have no line there and
    // drop out.
    EXPECT_EQ(BuildItemDescription({}, *blaze, false, 1, false, nullptr)->explicitTexts,
              std::vector<std::wstring>{L"Default 5"});
}

TEST_F(Descriptions, FlaskWithBothLines)
{
    auto type = content_.Types().Add(
        L"Metadata/Items/Flask", {Kind::Base, Kind::LocalStats, Kind::Mods, Kind::Quality, Kind::Charges, Kind::Flask},
        L"Flask");
    auto& flask = Testing::TypeOf<FlaskType>(type);
    flask.SetInt("local_flask_life_to_recover", 100);
    flask.SetInt("local_flask_mana_to_recover", 40);
    // Tenths of a second: 65 prints as "6.5 Seconds".
    flask.SetInt("local_flask_deciseconds_to_recover", 65);
    Testing::TypeOf<ChargesType>(type).maxCharges = 20;
    Testing::TypeOf<ChargesType>(type).chargesPerUse = 10;
    Item item(type);
    // Quality and charges are set before WithMods, whose result carries them over. The 20% applies
    // to the recovered amounts, 100 to 120 and 40 to 48, and leaves the duration and the charges
    // alone.
    item.Get<Quality>()->value = 20;
    item.Get<Charges>()->value = 15;
    EXPECT_EQ(Describe(*content_.WithMods(item, 0, true, {})),
              "Rarity: Normal\nSuperior Flask\n--------\nQuality: +20% (augmented)\n"
              "Recovers 120 (augmented) Life over 6.5 Seconds\nRecovers 48 (augmented) Mana over 6.5 Seconds\n"
              "Consumes 10 of 20 Charges on use\nCurrently has 15 Charges\n");
}

TEST(DescriptionText, LinesTemplatesAndSections)
{
    // Placeholders count from zero, and each value brings its own marks, "(augmented)" before
    // "(unmet)" when both are set.
    EXPECT_EQ(FillTemplateLine(L"Recovers %0 Life over %1 Seconds",
                               {DescriptionValue(L"70", false, false), DescriptionValue(L"6.5", true, true)}),
              L"Recovers 70 Life over 6.5 (augmented) (unmet) Seconds");
    // A "%" inside a value is not expanded; a non-digit reads as 0.
    EXPECT_EQ(FillTemplateLine(L"%0 and %x", {DescriptionValue(L"50%1", false, false)}), L"50%1 and 50%1");
    EXPECT_EQ(JoinDescriptionValues({DescriptionValue(L"a", true, false), DescriptionValue(L"b", false, true)}),
              L"a (augmented), b (unmet)");

    ItemDescription d;
    // A rarity of 6 is printed as "Normal".
    d.rarity = 6;
    d.unusable = true;
    d.mirrored = true;
    d.name = L"Name";
    d.requirements.emplace_back(DescriptionLine::Plain, L"Level", L"40", false, true);
    // With an empty label the value stands alone, without the "Label: " prefix that the
    // requirement gets.
    d.properties.emplace_back(DescriptionLine::Plain, L"", L"+1 Level From Socket", true, false);
    d.flavourText = L"Old.";
    // The sections have a fixed order whatever order the fields were filled in: the requirement
    // was added before the property but prints after it. The warning for an unusable item comes
    // ahead of the name.
    EXPECT_EQ(RenderItemDescription(d),
              L"Rarity: Normal\nYou cannot use this item. Its stats will be ignored. Please remove it.\n--------\n"
              L"Name\n--------\n+1 Level From Socket (augmented)\n--------\nRequirements:\nLevel: 40 (unmet)\n"
              L"--------\nOld.\n--------\nMirrored\n");
    // The short form keeps the rarity, the warning and the name, and drops all that follows, the
    // "Mirrored" line included.
    d.labelForm = true;
    EXPECT_EQ(RenderItemDescription(d), L"Rarity: Normal\nYou cannot use this item. Its stats will be ignored. "
                                        L"Please remove it.\n--------\nName\n");
}

}  // namespace
}  // namespace Items
