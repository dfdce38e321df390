// `dkrhud label-state`, run as a person runs it: the label rule of one object of each
// kind under the options and the highlight key, and bad usage.
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Runs the `dkrhud` program once per table row and compares its exit status and printed line with
// the row. A row pairs an object with a set of options, and both go through RunLabelState, which
// turns them into one command line. The first test expects status 0 and an exact line, the second
// status 2 and nothing on standard output. Rows fill these structs by position, so reordering
// fields would silently shift values between options.
struct LabeledObject {
    const char* kind;
    const char* rarity;
    const char* alloc;
    const char* left;
    const char* duration;
};
struct LabelOptions {
    const char* showAll;
    const char* always;
    const char* filterWhite;
    const char* keyPickup;
    const char* highlight;
};

// Every option is passed on each call, as unchecked text, so a row can send "soon" or "7" and
// leave the refusal to the program.
TestSupport::ProgramRun RunLabelState(const LabeledObject& o, const LabelOptions& s)
{
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrhud" / "dkrhud";
    return TestSupport::RunProgram(program, {"label-state", "--kind", o.kind, "--rarity", o.rarity, "--alloc", o.alloc,
                                             "--left", o.left, "--duration", o.duration, "--show-all", s.showAll,
                                             "--always", s.always, "--filter-white", s.filterWhite, "--key-pickup",
                                             s.keyPickup, "--highlight", s.highlight});
}

TEST(DkrhudLabelState, PrintsTheRuleOfEachKind)
{
    const LabelOptions keyUp{"0", "0", "0", "0", "up"};
    // Here the key is held as well as show-all being on. The small chest row stays suppressed even
    // so, while a white item's suppression ends once the key is held.
    const LabelOptions showAll{"1", "0", "0", "0", "held"};
    // With these options a white item is suppressed and hidden. The same item under the player's
    // own running allocation is still suppressed yet visible, so allocation outweighs the filter.
    const LabelOptions filtersUp{"1", "1", "1", "0", "up"};
    // Differs from the next set only in the highlight state: an item gives mouse 0 with the key
    // up, but mouse 1 when no key is bound.
    const LabelOptions pickupUp{"1", "1", "0", "1", "up"};
    const LabelOptions pickupUnbound{"1", "1", "0", "1", "unbound"};
    // The allocation rows probe the share of time left: 5000 of 10000 counts as allocated, 10 of
    // 10000 (0.001) does not, and neither does 0 of 0 or a negative remainder.
    const struct {
        const char* what;
        LabeledObject object;
        LabelOptions settings;
        const char* out;
    } cases[] = {
        {"own running allocation, key up", {"item", "1", "own", "5000", "10000"}, keyUp,
         "allocated 1 suppressed 0 visible 1 mouse 1\n"},
        {"own allocation with a thousandth left", {"item", "1", "own", "10", "10000"}, keyUp,
         "allocated 0 suppressed 0 visible 0 mouse 0\n"},
        {"own allocation of no length", {"item", "1", "own", "0", "0"}, showAll,
         "allocated 0 suppressed 0 visible 1 mouse 1\n"},
        {"another player's, key up", {"item", "1", "other", "5000", "10000"}, keyUp,
         "allocated 0 suppressed 0 visible 0 mouse 0\n"},
        {"another player's, shown", {"item", "1", "other", "5000", "10000"}, showAll,
         "allocated 0 suppressed 0 visible 1 mouse 1\n"},
        {"expired own, key up", {"item", "1", "own", "-5", "10000"}, keyUp,
         "allocated 0 suppressed 0 visible 0 mouse 0\n"},
        {"small chest", {"chest", "0", "none", "0", "0"}, showAll, "allocated 0 suppressed 1 visible 0 mouse 1\n"},
        {"large chest", {"largechest", "0", "none", "0", "0"}, showAll, "allocated 0 suppressed 0 visible 1 mouse 1\n"},
        {"transition, key up", {"transition", "0", "none", "0", "0"}, keyUp,
         "allocated 0 suppressed 0 visible 0 mouse 0\n"},
        {"white item, filters on, key up", {"item", "0", "none", "0", "0"}, filtersUp,
         "allocated 0 suppressed 1 visible 0 mouse 1\n"},
        {"white item, filters on, key held", {"item", "0", "none", "0", "0"}, {"1", "1", "1", "0", "held"},
         "allocated 0 suppressed 0 visible 1 mouse 1\n"},
        {"own white item, filters on, key up", {"item", "0", "own", "5000", "10000"}, filtersUp,
         "allocated 1 suppressed 1 visible 1 mouse 1\n"},
        {"magic item, filters on, key up", {"item", "1", "none", "0", "0"}, filtersUp,
         "allocated 0 suppressed 0 visible 1 mouse 1\n"},
        {"key pick-up, key up: items ignore the mouse", {"item", "2", "none", "0", "0"}, pickupUp,
         "allocated 0 suppressed 0 visible 1 mouse 0\n"},
        {"key pick-up, key up: others do not", {"other", "0", "none", "0", "0"}, pickupUp,
         "allocated 0 suppressed 0 visible 1 mouse 1\n"},
        {"key pick-up without a key", {"item", "2", "none", "0", "0"}, pickupUnbound,
         "allocated 0 suppressed 0 visible 1 mouse 1\n"},
    };
    for (const auto& c : cases) {
        const TestSupport::ProgramRun run = RunLabelState(c.object, c.settings);
        // A failed expectation does not stop the loop, so the remaining rows still run; the row's
        // text tells which one failed.
        EXPECT_EQ(run.status, 0) << c.what << "\n" << run.err;
        EXPECT_EQ(run.out, c.out) << c.what;
    }
}

TEST(DkrhudLabelState, BadUsageExitsWithTwo)
{
    const LabelOptions keyUp{"0", "0", "0", "0", "up"};
    // Each row spoils a single value and keeps the others acceptable, so the status can be pinned
    // on that value. A negative duration is refused, though a negative time left is accepted in
    // the test above.
    const struct {
        const char* what;
        LabeledObject object;
        LabelOptions settings;
    } cases[] = {
        {"unknown kind", {"door", "0", "none", "0", "0"}, keyUp},
        {"rarity past 6", {"item", "7", "none", "0", "0"}, keyUp},
        {"unknown holder", {"item", "0", "them", "0", "0"}, keyUp},
        {"left not a number", {"item", "0", "own", "soon", "0"}, keyUp},
        {"negative duration", {"item", "0", "own", "0", "-1"}, keyUp},
        {"flag not a flag", {"item", "0", "none", "0", "0"}, {"yes", "0", "0", "0", "up"}},
        {"unknown key state", {"item", "0", "none", "0", "0"}, {"0", "0", "0", "0", "down"}},
    };
    for (const auto& c : cases) {
        const TestSupport::ProgramRun run = RunLabelState(c.object, c.settings);
        EXPECT_EQ(run.status, 2) << c.what;
        EXPECT_TRUE(run.out.empty()) << c.what;
    }
    static const std::filesystem::path program = TestSupport::BuildDir() / "tools" / "dkrhud" / "dkrhud";
    // Calls the program directly because RunLabelState cannot leave an option out; giving the kind
    // alone must count as bad usage too.
    EXPECT_EQ(TestSupport::RunProgram(program, {"label-state", "--kind", "item"}).status, 2);
}

}  // namespace
