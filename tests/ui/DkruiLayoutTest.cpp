// The layout commands of dkrui, run as people run them: check, dump and render, with
// the sample gallery's dump and picture as goldens.
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

const fs::path kContent = TestSupport::SourceDir() / "content/files";
const std::string kGallery = "Metadata/UI/Test/Gallery.ui";

TestSupport::ProgramRun Dkrui(const std::vector<std::string>& args, const fs::path& folder = kContent)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrui/dkrui", args, folder);
}

std::string ReadText(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A content folder with the sample's UI settings and constants, and layouts of the test's own.
class DkruiLayouts : public ::testing::Test {
protected:
    DkruiLayouts()
    {
        std::vector<std::string> files = {"Metadata/UI/UISettings.xml", "Metadata/UI/Common/Constants.ui"};
        // Every image definition file the settings list, so a newly listed one never leaves
        // the settings unreadable here.
        const std::string settings = ReadText(kContent / files[0]);
        const std::regex listed("<ImageDefinitionList path=\"([^\"]+)\"");
        for (auto it = std::sregex_iterator(settings.begin(), settings.end(), listed); it != std::sregex_iterator(); ++it)
            files.push_back((*it)[1].str());
        for (const std::string& file : files) {
            fs::create_directories((dir_.Path() / file).parent_path());
            fs::copy_file(kContent / file, dir_.Path() / file);
        }
    }
    void Layout(const std::string& path, const std::string& text)
    {
        std::vector<uint8_t> bytes;
        for (const char c : text) bytes.insert(bytes.end(), {uint8_t(c), 0});
        TestSupport::WriteFileBytes(dir_.Path() / path, bytes);
    }
    TestSupport::ProgramRun Run(const std::vector<std::string>& args) { return Dkrui(args, dir_.Path()); }

    TestSupport::TempDir dir_;
};

TEST(DkruiGallery, ChecksAndDumpsAsItsGoldenSays)
{
    const auto check = Dkrui({"check", kGallery});
    EXPECT_EQ(check.status, 0) << check.err;
    EXPECT_EQ(check.out, "ok\n");
    const auto dump = Dkrui({"dump", kGallery});
    EXPECT_EQ(dump.status, 0) << dump.err;
    EXPECT_EQ(dump.out, ReadText(TestSupport::SourceDir() / "tests/golden/ui-gallery-dump.txt"));
    // The screens the loading and waiting states load.
    for (const char* screen : {"Metadata/UI/LoadingState/LoadingScreen.ui", "Metadata/UI/LoadingState/WaitingState.ui"})
        EXPECT_EQ(Dkrui({"check", screen}).out, "ok\n") << screen;
    // The waiting state finds its notice by this path.
    EXPECT_NE(Dkrui({"dump", "Metadata/UI/LoadingState/WaitingState.ui"})
                  .out.find("\nroot.waitingStateBackgroundFrame.noticeFrame.notice | Label | 29.5 59.5 652 59 | "),
              std::string::npos);
}

// The energy shield's art over the life orb: four shields of the orb's height, each the
// right part of one picture reaching further across the orb, and the trim line.
TEST(DkruiImages, TheShieldImagesShareOnePictureRightAligned)
{
    const struct {
        const char* name;
        const char* region;
    } images[] = {{"Shield0", "30 0 200 315"}, {"Shield1", "20 0 210 315"}, {"Shield2", "10 0 220 315"},
                  {"Shield3", "0 0 230 315"},  {"ShieldTrim", "0 320 100 16"}};
    for (const auto& image : images) {
        const auto run = Dkrui({"image", std::string("Art/2DArt/UIImages/HUD/") + image.name});
        EXPECT_EQ(run.status, 0) << run.err;
        EXPECT_EQ(run.out, std::string("image Art/2DArt/UIImages/SampleShield.dds ") + image.region + "\n")
            << image.name;
    }
}

// The gallery drawn on OpenGL matches its golden picture: three bordered panels over
// a dark screen (positions, frames and their images, flags with the standard controls)
// and a footer strip.
// A command that saves a picture on OpenGL, compared with its golden.
void ExpectGoldenPicture(std::vector<std::string> args, const std::string& golden)
{
    TestSupport::TempDir dir;
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    const auto file = (dir.Path() / "drawn.png").string();
    args.insert(args.end(), {"--png", file});
    const auto drawn = Dkrui(args);
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
    ASSERT_EQ(drawn.status, 0) << drawn.out << drawn.err;
    EXPECT_TRUE(TestSupport::MatchesGolden(file, TestSupport::SourceDir() / "tests/golden" / golden));
}

TEST(DkruiGallery, RendersAsItsGoldenPicture)
{
    ExpectGoldenPicture({"render", kGallery}, "ui-gallery.png");
}

// The gallery used end to end: tabs added to its tab container and each clicked (the last
// one selected, the others dimmed under the fade), every text box clicked and typed into
// (the combo box's field too), then drawn.
TEST(DkruiGallery, WalkedThroughMatchesItsGoldenPicture)
{
    ExpectGoldenPicture({"walk", kGallery}, "ui-gallery-walk.png");
    EXPECT_EQ(Dkrui({"walk", kGallery}).status, 2);
}

TEST_F(DkruiLayouts, FailuresPrintTheErrorLinesAndBadUsageExits2)
{
    Layout("bad.ui", "<DEFINITIONS>\nbegin Frame\n  x = ;\nend\nwhat\n");
    Layout("image.ui", "<DEFINITIONS>\nbegin Frame background = \"Nowhere\"; end\n");
    Layout("small.ui", "<DEFINITIONS>\nbegin Frame id = a; size = 50%, 10; y = bottom; visible = false;"
                       " accepts_focus = true; clip = true; mouse_enabled = true; enabled = false;\n"
                       "  begin Frame size = 1.5, 2.25; end\nend\n");
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string out;
    };
    const std::string badLines = "bad.ui(3, 7): error: Invalid x value in x assignment\nbad.ui(5, 1): error: Syntax error.\n";
    const Case cases[] = {
        {{"check", "bad.ui"}, 1, badLines},
        {{"dump", "bad.ui"}, 1, badLines},
        {{"render", "bad.ui", "--png", "x.png"}, 1, badLines},
        {{"check", "image.ui"}, 1, "\"Nowhere\": Image resource doesn't exist\n"},
        {{"check", "absent.ui"}, 2, ""},
        {{"dump", "absent.ui"}, 2, ""},
        {{"dump", "small.ui", "--screen", "1280x720"}, 0,
         "root.a | Frame | 0 710 640 10 | 00111 | -\nroot.a. | Frame | 0 0 1.5 2.25 | 11000 | -\n"},
        {{"check"}, 2, ""},
        {{"check", "a.ui", "b.ui"}, 2, ""},
        {{"dump", "small.ui", "--screen", "1280"}, 2, ""},
        {{"render", "small.ui"}, 2, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.args[0] + " " + (c.args.size() > 1 ? c.args[1] : ""));
        const auto run = Run(c.args);
        EXPECT_EQ(run.status, c.status) << run.err;
        EXPECT_EQ(run.out, c.out);
    }
    // The echo of the error lines goes to standard error, standard output holds the tool's.
    EXPECT_NE(Run({"check", "bad.ui"}).err.find("bad.ui(3, 7): error:"), std::string::npos);
    // Whatever the backend (headless keeps only the clear colour), render writes the picture.
    const auto headless = Dkrui({"render", kGallery, "--png", (dir_.Path() / "small.png").string(), "--screen", "64x32"});
    EXPECT_EQ(headless.status, 0) << headless.err;
    EXPECT_TRUE(fs::exists(dir_.Path() / "small.png"));
}

}  // namespace
