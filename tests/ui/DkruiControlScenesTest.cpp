// The standard controls drawn family by family on the OpenGL backend, against their
// golden pictures.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

namespace {

TEST(DkruiControlScenes, MatchTheirGoldenPictures)
{
    TestSupport::TempDir dir;
    const char* before = std::getenv("DUSKREACH_PLATFORM");
    // Copied before setenv, which may invalidate the pointer that getenv returned.
    const std::string saved = before ? before : "";
    setenv("DUSKREACH_PLATFORM", "gl", 1);
    for (const std::string family :
         {"buttons", "labels", "menus", "pictures", "layouts", "progress", "folding", "checkboxes", "palette"}) {
        const std::string scene = "controls-" + family;
        // The scene name serves three times: as the argument to dkrui, as the file name here and,
        // with "ui-" in front, as the golden picture's name. For "menus" that is
        // controls-menus.png against ui-controls-menus.png.
        const auto file = (dir.Path() / (scene + ".png")).string();
        const auto drawn = TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrui/dkrui",
                                                   {"scene", scene, "--screenshot", file},
                                                   TestSupport::SourceDir() / "content/files");
        // Stops at the first scene that cannot be drawn, as there would be no picture to compare.
        ASSERT_EQ(drawn.status, 0) << scene << ": " << drawn.out << drawn.err;
        const auto golden = TestSupport::SourceDir() / "tests/golden" / ("ui-" + scene + ".png");
        const auto compared = TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrrender/dkrrender",
                                                      {"compare", file, golden.string()});
        // The comparison runs in a second program, dkrrender, and its printed verdict is checked,
        // not its exit status.
        EXPECT_EQ(compared.out, "same\n") << scene << ": " << compared.err;
    }
    if (before) setenv("DUSKREACH_PLATFORM", saved.c_str(), 1);
    else unsetenv("DUSKREACH_PLATFORM");
    // An unknown scene name is refused with status 2, the platform variable having been put back
    // first.
    EXPECT_EQ(TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrui/dkrui",
                                      {"scene", "controls-nothing", "--screenshot", "x.png"})
                  .status,
              2);
}

}  // namespace
