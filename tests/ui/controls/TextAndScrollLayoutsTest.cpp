// Text boxes, scroll bars and scrollable frames made from layout statements.
#include "ui/controls/AdvancedTextBox.h"
#include "ui/controls/ScrollableFrame.h"
#include "ui/controls/Scrollbar.h"
#include "ui/controls/TextBox.h"

#include "ControlsTesting.h"
#include "ui/UiFiles.h"

#include <stdexcept>

namespace {

using ControlsTest::ControlsFixture;

// Each test writes its statements to a real file and loads it, so parsing, creation by type name
// and property assignment are checked together.
class TextAndScrollLayouts : public ControlsFixture {
protected:
    // Loads the body into a fresh frame from a folder with the sample art; the error, if any.
    std::string Load(UI::Frame& target, const std::string& body)
    {
        // Both sample files are read before the content folder is made. That folder becomes the
        // current directory, and these relative paths would then be looked up inside it.
        const std::vector<uint8_t> atlas = TestSupport::ReadFileBytes("Art/2DArt/UIImages/SampleAtlas.dds");
        const std::vector<uint8_t> definitions = TestSupport::ReadFileBytes("Metadata/UI/ImageDefinitions.txt");
        // The folder is local to this call, so it has to outlive the load below and nothing of it
        // is left for the next one.
        UiTest::ContentFolder folder;
        folder.Bytes("Art/2DArt/UIImages/SampleAtlas.dds", atlas);
        folder.Bytes("Metadata/UI/ImageDefinitions.txt", definitions);
        folder.WideText("Case.ui", "<DEFINITIONS>\n" + body + "\n");
        // Only a runtime_error becomes a returned text. Another kind of exception leaves this
        // function and fails the test.
        try {
            target.LoadUiFile(L"Case.ui");
        } catch (const std::runtime_error& e) {
            return e.what();
        }
        return {};
    }
};

TEST_F(TextAndScrollLayouts, ModeAndPasswordCharacterReachTheTextBox)
{
    struct Case {
        const char* body;
        int32_t mode;
        wchar_t mask;
        bool italicPlaceholder;
    };
    // The first two cases swap the statements: setting the mode must not replace a character given
    // before it, so both end with # and not with a default. An empty password_char gives 0,
    // meaning no mask.
    const Case cases[] = {
        {"begin TextBox id = box; mode = password; password_char = \"#\"; end", UI::kTextBoxPassword, L'#', true},
        {"begin TextBox id = box; password_char = \"#\"; mode = password; end", UI::kTextBoxPassword, L'#', true},
        {"begin TextBox id = box; mode = normal; password_char = \"\"; end", UI::kTextBoxNormal, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        UI::Frame target;
        ASSERT_EQ(Load(target, c.body), "");
        auto* box = dynamic_cast<UI::TextBox*>(target.FindChildByPath(L"box"));
        ASSERT_NE(box, nullptr);
        EXPECT_EQ(box->mode, c.mode);
        EXPECT_EQ(box->Buffer().MaskCharacter(), c.mask);
        EXPECT_EQ(box->PlaceholderFont().Italic(), c.italicPlaceholder);
    }
}

TEST_F(TextAndScrollLayouts, ScrollControlsAreMadeByNameAndTextPropertiesRefusedElsewhere)
{
    UI::Frame target;
    ASSERT_EQ(Load(target, "begin Scrollbar id = bar; end\nbegin ScrollableFrame id = view; end"), "");
    EXPECT_NE(dynamic_cast<UI::Scrollbar*>(target.FindChildByPath(L"bar")), nullptr);
    EXPECT_NE(dynamic_cast<UI::ScrollableFrame*>(target.FindChildByPath(L"view")), nullptr);
    // Each error is looked for as part of the whole message, so any text around it doesn't matter.
    const struct {
        const char* body;
        const char* error;
    } refused[] = {
        {"begin Frame mode = password; end", "doesn't have an \"mode\" property."},
        {"begin TextBox password_char = \"ab\"; end", "Password character cannot be a string of characters."},
        {"begin TextBox mode = Secret; end", "invalid TextBoxModeAssignmentExpression"},
    };
    for (const auto& c : refused) {
        // A fresh frame for each case keeps whatever a failed load left behind out of the next
        // one.
        UI::Frame other;
        EXPECT_NE(Load(other, c.body).find(c.error), std::string::npos) << c.body;
    }
}

TEST_F(TextAndScrollLayouts, TextMarginSetsTheRichBoxInsetAndOnlyThere)
{
    UI::Frame target;
    ASSERT_EQ(Load(target, "begin AdvancedTextBox id = rich; text_margin = 12; end"), "");
    auto* rich = dynamic_cast<UI::AdvancedTextBox*>(target.FindChildByPath(L"rich"));
    ASSERT_NE(rich, nullptr);
    EXPECT_EQ(rich->GetTextInset(), 12);
    // The margin is refused on a plain box and the mode on a rich one. The shared word of the
    // message is enough to tell a refused property from a successful load, which returns an empty
    // text.
    for (const char* body : {"begin TextBox text_margin = 3; end", "begin AdvancedTextBox mode = password; end"}) {
        UI::Frame other;
        EXPECT_NE(Load(other, body).find("property."), std::string::npos) << body;
    }
}

}  // namespace
