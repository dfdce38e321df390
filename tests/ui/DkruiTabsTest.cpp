// dkrui tabs: tabs added to the tab containers of a layout, run as people run it.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// Runs the tabs command of dkrui on a layout of the sample content and turns the printed report
// back into numbers. RunDkruiTabs starts the program with the content folder, to which the
// layout's path is relative, and ParseTabs reads the tab lines and the closing line. The tests
// compare places and widths with one another and with the container's width, because a button's
// width depends on its text. Failures are checked by exit status and error text, without parsing.
const std::string kTabsLayout = "Metadata/UI/Test/Controls/Tabs.ui";

TestSupport::ProgramRun RunDkruiTabs(const std::vector<std::string>& args)
{
    return TestSupport::RunProgram(TestSupport::BuildDir() / "tools/dkrui/dkrui", args,
                                   TestSupport::SourceDir() / "content/files");
}

struct TabLine {
    int index = 0;
    float x = 0.0f;
    float width = 0.0f;
};

// The starting values differ from what the tests expect (0 or 1, and 0), so a report without its
// closing line cannot pass. ParseTabs also takes an overflow of -1 to mean that no closing line
// has been read yet.
struct TabsReport {
    std::vector<TabLine> tabs;
    int overflow = -1;
    int selected = -2;
};

// The tab lines, then the closing line, and nothing else.
TabsReport ParseTabs(const std::string& out)
{
    TabsReport report;
    std::istringstream lines(out);
    std::string line;
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::string word;
        words >> word;
        if (word == "tab") {
            TabLine tab;
            words >> tab.index >> tab.x >> tab.width;
            report.tabs.push_back(tab);
        } else {
            // Whatever is not a tab line lands here, a blank line included: word then stays empty
            // and this check fails.
            EXPECT_EQ(word, "overflow") << line;
            EXPECT_EQ(report.overflow, -1) << "one closing line";
            std::string selected;
            words >> report.overflow >> selected >> report.selected;
            EXPECT_EQ(selected, "selected");
        }
    }
    return report;
}

TEST(DkruiTabs, ButtonsSitAsTheAlignmentSays)
{
    struct Case {
        const char* what;
        std::string path, align;
        float width;
        int overflow;
    };
    // The align numbers are 0 left, 1 centre and 2 right. Width is the container's own, and
    // overflow says whether the three names are too wide for it.
    const Case cases[] = {
        {"left", "panels.wide", "0", 1185.0f, 0},
        {"centre", "panels.wide", "1", 1185.0f, 0},
        {"right", "panels.wide", "2", 1185.0f, 0},
        {"centre overflowing starts at 0", "panels.narrow", "1", 296.0f, 1},
        {"right overflowing still ends at the width", "panels.narrow", "2", 296.0f, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const TestSupport::ProgramRun run = RunDkruiTabs({"tabs", kTabsLayout, c.path, "--add", "Inventory,Skills,Quests", "--align", c.align});
        ASSERT_EQ(run.status, 0) << run.out << run.err;
        const TabsReport report = ParseTabs(run.out);
        // The count must hold before the loop below indexes three tabs, hence an assertion that
        // ends the test.
        ASSERT_EQ(report.tabs.size(), 3u) << run.out;
        EXPECT_EQ(report.overflow, c.overflow);
        EXPECT_EQ(report.selected, 0) << "the first tab selects itself";
        float total = 0.0f;
        for (size_t i = 0; i < 3; ++i) {
            EXPECT_EQ(report.tabs[i].index, int(i));
            EXPECT_GE(report.tabs[i].width, 56.0f) << "never narrower than the three tab images";
            if (i > 0) EXPECT_EQ(report.tabs[i].x, report.tabs[i - 1].x + report.tabs[i - 1].width) << "side by side";
            total += report.tabs[i].width;
        }
        // Ties the case to the measured buttons: if a font or layout change made them fit the
        // narrow container, the overflow cases would fail here instead of testing nothing.
        EXPECT_EQ(c.overflow == 1, total > c.width);
        // Right alignment subtracts even when overflowing, so the first tab starts below 0: a
        // total of 400 in 296 gives -104. Centring does so only when the tabs fit: a total of 300
        // in 1185 gives 592.5 - 150 = 442.5.
        const float first = c.align == "2" ? c.width - total : c.align == "1" && !c.overflow ? c.width * 0.5f - total * 0.5f : 0.0f;
        EXPECT_EQ(report.tabs[0].x, first) << run.out;
    }
}

TEST(DkruiTabs, LongerNamesMakeWiderButtons)
{
    const TabsReport shortNames = ParseTabs(RunDkruiTabs({"tabs", kTabsLayout, "panels.wide", "--add", "Inventory"}).out);
    const TabsReport longNames = ParseTabs(RunDkruiTabs({"tabs", kTabsLayout, "panels.wide", "--add", "Inventory and more"}).out);
    ASSERT_EQ(shortNames.tabs.size(), 1u);
    ASSERT_EQ(longNames.tabs.size(), 1u);
    EXPECT_GT(longNames.tabs[0].width, shortNames.tabs[0].width);
}

TEST(DkruiTabs, FailuresAndBadUsage)
{
    struct Case {
        std::vector<std::string> args;
        int status;
        std::string err;
    };
    // A control that is absent or of the wrong kind exits 1 with a message; an unreadable layout
    // or a bad argument exits 2. An empty err leaves the message unchecked.
    const Case cases[] = {
        {{"tabs", kTabsLayout, "panels.plain", "--add", "A"}, 1, "error: panels.plain is not a tab container\n"},
        {{"tabs", kTabsLayout, "panels.none", "--add", "A"}, 1, "error: no control panels.none\n"},
        {{"tabs", "Metadata/UI/Test/Controls/Absent.ui", "panels.wide", "--add", "A"}, 2, ""},
        {{"tabs", kTabsLayout, "panels.wide"}, 2, ""},
        {{"tabs", kTabsLayout, "panels.wide", "--add", "A,,B"}, 2, ""},
        {{"tabs", kTabsLayout, "panels.wide", "--add", "A", "--align", "3"}, 2, ""},
        {{"tabs", kTabsLayout, "--add", "A"}, 2, ""},
    };
    for (const Case& c : cases) {
        const TestSupport::ProgramRun run = RunDkruiTabs(c.args);
        SCOPED_TRACE(c.args.back());
        EXPECT_EQ(run.status, c.status) << run.out << run.err;
        if (!c.err.empty()) EXPECT_EQ(run.err, c.err);
        // A failed run must not have printed part of a report first.
        EXPECT_EQ(run.out.find("tab "), std::string::npos);
    }
}

}  // namespace
