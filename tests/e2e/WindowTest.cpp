// The SDL2 window under a virtual X server: the renderer's tool opens its window,
// draws a fixture scene into it and exits 0, and the picture is the golden one.
#include "support/GoldenPicture.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>

TEST(SdlWindow, DrawsAFixtureSceneUnderXvfb)
{
    const std::filesystem::path tool = TestSupport::BuildDir() / "tools/dkrrender/dkrrender";
    TestSupport::TempDir dir;
    const std::string shot = (dir / "window.png").string();
    // SDL's own services (D-Bus) keep memory to the end of the process: the leak check
    // stays with the off-screen runs.
    const auto run = TestSupport::RunProgram(
        "/usr/bin/xvfb-run", {"-a", "-s", "-screen 0 640x480x24", "env", "DUSKREACH_PLATFORM=sdl",
                              "ASAN_OPTIONS=detect_leaks=0", tool.string(), "scene", "blend-presets",
                              "--screenshot", shot});
    ASSERT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_TRUE(TestSupport::MatchesGolden(shot, TestSupport::SourceDir() / "tests/golden/scene-blend-presets.png"));
}

// The client itself in its SDL window: thirty frames drawn, then it quits as a person
// quitting would, with exit code 0.
TEST(SdlWindow, ClientRunsFramesInItsWindowAndExits)
{
    const auto run = TestSupport::RunProgram(
        "/usr/bin/xvfb-run",
        {"-a", "-s", "-screen 0 1280x1024x24", "env", "DUSKREACH_PLATFORM=sdl", "ASAN_OPTIONS=detect_leaks=0",
         "DUSKREACH_HEADLESS_FRAMES=30", "ALSOFT_DRIVERS=null", (TestSupport::BuildDir() / "duskreach").string(),
         "--nopatch", "--nosound"},
        TestSupport::BuildDir());
    EXPECT_EQ(run.status, 0) << run.out << run.err;
    EXPECT_EQ(run.err.find("OpenGL executor unavailable"), std::string::npos);
}
