// Control type names and ids, and creating controls by id.
#include "ui/ControlTypes.h"
#include "ui/Frame.h"

#include <gtest/gtest.h>

namespace {

// The lookup by name is case-sensitive: "Frame" gives 5, while "frame" falls to 35, the same id an
// empty name gets. The reverse does not hold, since 35 has no name to return.
TEST(ControlTypes, NamesAndIdsAreExactLookupsWithTheAnyTypeIdForStrangers)
{
    struct Case {
        const wchar_t* name;
        int32_t id;
    };
    for (const Case& c : {Case{L"Frame", 5}, Case{L"frame", 35}, Case{L"", 35}, Case{L"Button", 0},
                          Case{L"PassiveSkillButton", 32}, Case{L"TabContainerItemPopup", 30}}) {
        EXPECT_EQ(UI::ControlTypeId(c.name), c.id) << std::wstring(c.name).size();
    }
    struct NameCase {
        int32_t id;
        const wchar_t* name;
    };
    // Unnamed and negative ids yield an empty string instead of failing.
    for (const NameCase& c : {NameCase{32, L"PassiveSkillButton"}, NameCase{5, L"Frame"}, NameCase{19, L"ContextMenu"},
                              NameCase{33, L""}, NameCase{35, L""}, NameCase{-1, L""}}) {
        EXPECT_EQ(UI::ControlTypeName(c.id), c.name) << c.id;
    }
    // Every name maps back to its own id.
    for (int32_t id = 0; id < UI::kControlTypeNameCount; ++id) EXPECT_EQ(UI::ControlTypeId(UI::ControlTypeName(id)), id);
}

TEST(ControlTypes, NewControlMakesFramesAndNamesWhatItCannotMake)
{
    std::unique_ptr<UI::Control> frame = UI::NewControl(5);
    ASSERT_NE(frame, nullptr);
    EXPECT_EQ(frame->GetTypeName(), L"Frame");
    // A frame carries the single id 5, with no entry for a base type.
    EXPECT_EQ(frame->GetTypeIds(), std::vector<int32_t>{5});
    EXPECT_EQ(frame->GetParent(), nullptr);
    EXPECT_EQ(frame->GetRoot(), nullptr);
    EXPECT_FALSE(frame->IsMouseEnabled());
    EXPECT_NE(dynamic_cast<UI::Frame*>(frame.get()), nullptr);

    struct Case {
        int32_t id;
        const char* message;
    };
    // 6, 19 and 26 are named types that cannot be made this way. For 33 and -7 the name is empty,
    // which leaves two spaces in a row in the message.
    for (const Case& c : {Case{6, "Cannot instantiate CollapsableFrame using NewControl()"},
                          Case{19, "Cannot instantiate ContextMenu using NewControl()"},
                          Case{26, "Cannot instantiate TableRow using NewControl()"},
                          Case{33, "Cannot instantiate  using NewControl()"},
                          Case{-7, "Cannot instantiate  using NewControl()"}}) {
        try {
            UI::NewControl(c.id);
            // Fails the case when NewControl returns instead of throwing.
            ADD_FAILURE() << "no exception for " << c.id;
        } catch (const std::exception& error) {
            EXPECT_STREQ(error.what(), c.message);
        }
    }
}

}  // namespace
