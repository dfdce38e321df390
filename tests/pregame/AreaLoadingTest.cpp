// The area loading screen's tips: the reader's caps, the shuffled deck, the state's
// entries, and dkrpregame tips.
#include "pregame/AreaTips.h"
#include "pregame/PreGameStates.h"

#include "data/WorldAreas.h"
#include "Resource/ResourceManager.h"
#include "support/PreGameHarness.h"
#include "support/TestSupport.h"
#include "TableFixtures.h"
#include "ui/UiStateScreen.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

using States::ReadTips;
using States::TipDeck;

// The text as the tips file holds it: UTF-16LE, with a byte-order mark when asked.
std::vector<uint8_t> Utf16(const std::wstring& text, bool mark = true)
{
    std::vector<uint8_t> bytes;
    if (mark) bytes = {0xFF, 0xFE};
    for (wchar_t unit : text) {
        bytes.push_back(static_cast<uint8_t>(unit & 0xFF));
        bytes.push_back(static_cast<uint8_t>((unit >> 8) & 0xFF));
    }
    return bytes;
}

std::vector<size_t> Deal(TipDeck& deck, size_t count)
{
    std::vector<size_t> shown;
    for (size_t i = 0; i < count; ++i) shown.push_back(deck.Next().value());
    return shown;
}

}  // namespace

TEST(AreaTips, EveryNonEmptyLineIsATipLongLinesAreCutAndOnlyTheFirst64KiBAreRead)
{
    const std::wstring longLine(1500, L'x');
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::vector<std::wstring> tips;
    };
    std::vector<uint8_t> odd = Utf16(L"one\ntwo");
    odd.push_back(0x41);
    // The mark and 16383 two-unit lines fill all but the last unit of the 64 KiB.
    std::wstring filled;
    for (size_t i = 0; i < (States::kTipFileMaxBytes - 2) / 4; ++i) filled += L"x\n";
    const std::vector<uint8_t> capped = Utf16(filled + L"zq\nbeyond");
    std::vector<std::wstring> cappedTips((States::kTipFileMaxBytes - 2) / 4, L"x");
    cappedTips.push_back(L"z");
    const Case cases[] = {
        {"blank and carriage-return-only lines", Utf16(L"first\r\n\r\n\nsecond\n\r\r\nthird\r\r"),
         {L"first", L"second", L"third"}},
        {"no byte-order mark", Utf16(L"a\nb\n", false), {L"a", L"b"}},
        {"a trailing odd byte", odd, {L"one", L"two"}},
        {"a long line is cut and the reading goes on", Utf16(longLine + L"\r\nnext"), {std::wstring(1024, L'x'), L"next"}},
        {"a full line before its carriage return", Utf16(std::wstring(1024, L'y') + L"\r\nz"), {std::wstring(1024, L'y'), L"z"}},
        {"nothing", {}, {}},
        {"only the mark", {0xFF, 0xFE}, {}},
        {"the part past 64 KiB", capped, cappedTips},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ReadTips(c.bytes), c.tips);
    }
}

// Three tips: the first showing takes the second of the first shuffle, then the third;
// then every shuffle is shown whole, first to last. The same seeds give the same order.
TEST(AreaTips, TheDeckDealsTheRestOfTheFirstShuffleThenWholeNewShuffles)
{
    const std::vector<std::wstring> three = {L"a", L"b", L"c"};
    uint32_t seeds = 0;
    TipDeck deck(three, [&] { return 11 + seeds++; });
    const std::vector<size_t> firstOrder = deck.Order();
    const std::vector<size_t> shown = Deal(deck, 2);
    EXPECT_EQ(shown, (std::vector<size_t>{firstOrder[1], firstOrder[2]}));
    for (int round = 0; round < 4; ++round) {
        const std::vector<size_t> next = Deal(deck, 3);
        EXPECT_EQ(next, deck.Order()) << round;
        EXPECT_EQ(std::set<size_t>(next.begin(), next.end()), (std::set<size_t>{0, 1, 2})) << round;
    }
    EXPECT_EQ(seeds, 5u);
    uint32_t again = 0;
    TipDeck same(three, [&] { return 11 + again++; });
    EXPECT_EQ(Deal(same, 2), shown);

    const struct {
        std::vector<std::wstring> tips;
        std::wstring tip;
    } small[] = {{{L"only"}, L"only"}, {{}, L""}};
    for (const auto& c : small) {
        TipDeck one(c.tips, [] { return 3u; });
        for (int i = 0; i < 3; ++i) EXPECT_EQ(one.NextTip(), c.tip);
    }
}

// The state reads the file at its first entry only, and every entry shows the deck's
// next tip and the area's name.
TEST(AreaLoadingScreen, TheFirstEntryReadsTheTipsAndEveryEntryShowsTheNext)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(TestSupport::SourceDir() / "content/files");
    {
        Tools::PreGameHarness harness;
        States::AreaLoadingState loading;
        uint32_t seeds = 0;
        loading.SetSeedSource([&] { return 5 + seeds++; });
        const auto areas = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager());
        ASSERT_GT(areas->RowCount(), 0u);
        loading.SetArea(areas->RowAt(0));
        std::vector<std::wstring> shown;
        for (int entry = 0; entry < 4; ++entry) {
            loading.OnEnter();
            shown.push_back(loading.ShownTip());
            loading.OnExit();
        }
        EXPECT_EQ(loading.TipReads(), 1);
        EXPECT_EQ(loading.AreaName(), std::wstring(areas->RowAt(0)->Name));
        ASSERT_EQ(loading.Tips().Tips().size(), 3u);
        uint32_t s = 0;
        TipDeck expected(loading.Tips().Tips(), [&] { return 5 + s++; });
        std::vector<std::wstring> dealt;
        for (int i = 0; i < 4; ++i) dealt.push_back(expected.NextTip());
        EXPECT_EQ(shown, dealt);
    }
    std::filesystem::current_path(previous);
}

// On the UI toolkit's screen: the labels show the area's name and the tip, and the
// picture the area's loading picture at its own size; leaving lets the picture go and
// keeps the name for the next showing; an area without a picture shows none.
TEST(AreaLoadingScreen, TheScreenShowsTheAreasPictureNameAndTip)
{
    const std::filesystem::path previous = std::filesystem::current_path();
    std::filesystem::current_path(TestSupport::SourceDir() / "content/files");
    {
        Tools::PreGameHarness harness;
        UI::InstallStateScreenFactory();
        States::AreaLoadingState loading;
        App::SetStateScreenFactory(nullptr);
        Resource::ResourceManager manager;
        Data::Testing::Tables tables(manager);
        const wchar_t* const kPicture = L"Art/2DArt/UIImages/SamplePreGame.dds";
        Data::Testing::AreaRow pictured{L"Pictured", 1};
        pictured.loadingImage = kPicture;
        const auto areas = tables.Put<Data::WorldAreas_Row>(Data::Testing::AreaRows({pictured, {L"Plain", 2}}));
        auto& screen = dynamic_cast<UI::UiStateScreen&>(loading.Screen());
        const auto text = [&](const wchar_t* name) {
            const auto* label = dynamic_cast<const UI::Label*>(screen.Root().GetRootFrame()->FindChildByPath(name));
            return label ? label->GetText() : std::wstring(L"(no label)");
        };
        const struct {
            uint32_t row;
            bool picture;
        } cases[] = {{0, true}, {1, false}};
        for (const auto& c : cases) {
            loading.OnEnter();
            ASSERT_NE(loading.AreaPicture(), nullptr);
            loading.SetArea(areas->RowAt(c.row));
            const std::wstring name = std::wstring(areas->RowAt(c.row)->Name);
            EXPECT_EQ(text(L"loading_screen_area_name"), name) << c.row;
            EXPECT_EQ(text(L"loading_screen_tip_label"), loading.ShownTip()) << c.row;
            EXPECT_FALSE(loading.ShownTip().empty());
            const UI::ImageReference shown = loading.AreaPicture()->GetImage();
            EXPECT_EQ(static_cast<bool>(shown.Texture()), c.picture) << c.row;
            if (c.picture) {
                EXPECT_EQ(shown.Texture()->Path(), kPicture);
                EXPECT_GT(shown.Width(), 0);
                // Resized to the image.
                EXPECT_EQ(loading.AreaPicture()->GetSize(), (UI::PointF{float(shown.Width()), float(shown.Height())}));
            }
            loading.OnExit();
            EXPECT_TRUE(loading.AreaImage().IsEmpty()) << c.row;
            // The next showing, before the next area is given: the name stays, the
            // picture does not.
            loading.OnEnter();
            EXPECT_EQ(text(L"loading_screen_area_name"), name) << c.row;
            EXPECT_FALSE(static_cast<bool>(loading.AreaPicture()->GetImage().Texture())) << c.row;
            loading.OnExit();
        }
    }
    std::filesystem::current_path(previous);
}

TEST(DkrpregameTips, PrintsOneTipAShowingAndRefusesBadUsage)
{
    TestSupport::TempDir dir;
    const std::filesystem::path file = dir / "tips.txt";
    {
        const std::vector<uint8_t> bytes = Utf16(L"one\r\ntwo\r\n\r\nthree\r\n");
        std::ofstream(file, std::ios::binary).write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }
    const auto program = TestSupport::BuildDir() / "tools" / "dkrpregame" / "dkrpregame";
    const TestSupport::ProgramRun run = TestSupport::RunProgram(program, {"tips", file.string(), "9", "8"});
    EXPECT_EQ(run.status, 0) << run.err;
    std::istringstream lines(run.out);
    std::vector<int> shown;
    for (std::string word; lines >> word;) {
        ASSERT_EQ(word, "tip");
        int n = 0;
        lines >> n;
        shown.push_back(n);
    }
    ASSERT_EQ(shown.size(), 8u);
    // Two of the first shuffle, then two whole shuffles of 1, 2 and 3.
    EXPECT_NE(shown[0], shown[1]);
    for (size_t start : {2u, 5u}) {
        std::vector<int> round(shown.begin() + long(start), shown.begin() + long(start) + 3);
        std::sort(round.begin(), round.end());
        EXPECT_EQ(round, (std::vector<int>{1, 2, 3}));
    }
    const struct {
        std::vector<std::string> args;
        int status;
    } bad[] = {{{"tips", file.string(), "9"}, 2}, {{"tips", (dir / "none").string(), "1", "1"}, 1},
               {{"tips", file.string(), "x", "1"}, 1}, {{"tips", file.string(), "1", "-1"}, 1}};
    for (const auto& c : bad) EXPECT_EQ(TestSupport::RunProgram(program, c.args).status, c.status) << c.args[2];
}
