// The standard controls made from the sample layouts of each family, with their
// properties applied by the layout statements.
#include "ui/controls/CheckBox.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/controls/Popup.h"
#include "ui/controls/ProgressBar.h"

#include "ControlsTesting.h"
#include "ui/UiFiles.h"

#include <stdexcept>

namespace {

using ControlsTest::ControlsFixture;

// Loads sample layout files and checks that the properties written in them arrive at the controls
// they create. Load puts a layout's controls under the root frame, and Get then fetches one by its
// dotted path as the class the test expects. The last two tests write small layouts of their own
// into a temporary content folder and check that bad properties, values and image names make the
// load fail.
class ControlLayouts : public ControlsFixture {
protected:
    // Loads Metadata/UI/Test/Controls/<name>.ui into the root frame.
    void Load(const std::wstring& name) { ui.RootFrame().LoadUiFile(L"Metadata/UI/Test/Controls/" + name + L".ui"); }
    template <class T> T& Get(const std::wstring& path)
    {
        auto* control = dynamic_cast<T*>(&ui.Find(path));
        // The pointer cast gives null for a control of another class. Throwing makes the test fail
        // there, where returning the reference would use a null pointer.
        if (!control) throw std::runtime_error("not of the class asked for");
        return *control;
    }
};

TEST_F(ControlLayouts, ButtonsTakeTheirCaptionsArtAndDrawModes)
{
    Load(L"Buttons");
    struct Case {
        const wchar_t* path;
        int32_t drawMode;
        bool genericArt;
        const wchar_t* caption;
    };
    // A left image is expected just for the two buttons with the generic art. The third button
    // shows that the mode for three images does not need one: its middle image is enough.
    const Case cases[] = {
        {L"buttons.enter", UI::kDrawModeThreeImages, true, L"enter world"},
        {L"buttons.wide", UI::kDrawModeThreeImages, true, L"a wider button"},
        {L"buttons.stretched", UI::kDrawModeStretched, false, L""},
        {L"buttons.tiled", UI::kDrawModeTiled, false, L""},
        {L"buttons.three", UI::kDrawModeThreeImages, false, L""},
    };
    for (const Case& c : cases) {
        UI::Button& button = Get<UI::Button>(c.path);
        EXPECT_EQ(button.draw_mode, c.drawMode) << c.path;
        EXPECT_EQ(bool(button.Images(UI::kButtonNormal).left.Texture()), c.genericArt) << c.path;
        EXPECT_TRUE(button.Images(UI::kButtonNormal).middle.Texture()) << c.path;
        EXPECT_EQ(button.GetText(), c.caption) << c.path;
    }
    UI::Button& three = Get<UI::Button>(L"buttons.three");
    EXPECT_TRUE(three.Images(UI::kButtonHover).middle.Texture());
    EXPECT_TRUE(three.Images(UI::kButtonPressed).middle.Texture());
    EXPECT_FALSE(Get<UI::Button>(L"buttons.off").IsEnabled());
    // Being disabled also takes the button's colour away: its saturation is 0.
    EXPECT_EQ(Get<UI::Button>(L"buttons.off").GetSaturation(), 0.0f);
    EXPECT_EQ(Get<UI::Button>(L"buttons.wide").Label()->GetTextAlign(), UI::kTopCentre);
}

TEST_F(ControlLayouts, LabelsPicturesPopupsBarsAndBoxes)
{
    // All five layouts share one root, so the paths below tell them apart by their first part,
    // such as "labels" or "progress".
    for (const wchar_t* name : {L"Labels", L"Pictures", L"Popups", L"Progress", L"CheckBoxes"}) Load(name);
    EXPECT_EQ(Get<UI::Label>(L"labels.plain").GetText(), L"Plain label sized to its text");
    EXPECT_GT(Get<UI::Label>(L"labels.plain").GetWidth(), 0.0f);
    EXPECT_EQ(Get<UI::Label>(L"labels.aligned").GetFormatFlags(), 0x12u);
    // The plain text comes without markup, so the first 14 characters can be compared as they are
    // read on screen.
    EXPECT_EQ(Get<UI::AdvancedLabel>(L"labels.rich").GetPlainText().substr(0, 14), L"Rich text: red");
    EXPECT_EQ(Get<UI::AdvancedLabel>(L"labels.middle").GetTextAlign(), UI::kMiddleCentre);

    EXPECT_EQ(Get<UI::Picture>(L"pictures.natural").GetSize(), (UI::PointF{24, 24}));
    // The picture's art is 24 wide, and stretching it to 284 shows up as a scale of about 11.83,
    // not as a new art size.
    EXPECT_FLOAT_EQ(Get<UI::Picture>(L"pictures.stretched").GetScaleX(), 284.0f / 24.0f);
    UI::Picture& turned = Get<UI::Picture>(L"pictures.turned");
    // An eighth of a turn: the rotation is in radians, and pi / 4 is about 0.785398.
    EXPECT_FLOAT_EQ(turned.GetRotation(), 0.785398f);
    EXPECT_EQ(turned.GetPivot(), (UI::PointF{95, 95}));

    EXPECT_EQ(Get<UI::Popup>(L"popups.tip").GetDescriptionText().substr(0, 8), L"A popup:");

    struct Bar {
        const wchar_t* path;
        float percentage;
        int32_t mode;
        const wchar_t* shown;
        bool labelShown;
    };
    // The stored percentage is held between 0 and 1, while the label shows the value as it was
    // given: 1.5 is stored as 1.0 but reads "150%", and -0.2 is stored as 0 but reads "-20%". Mode
    // 0 hides the label, yet its text is still kept up to date.
    const Bar bars[] = {
        {L"progress.quarter", 0.25f, 2, L"25%", true},  {L"progress.half", 0.5f, 1, L"50%", true},
        {L"progress.over", 1.0f, 1, L"150%", true},     {L"progress.under", 0.0f, 2, L"-20%", true},
        {L"progress.quiet", 0.75f, 0, L"75%", false},
    };
    for (const Bar& b : bars) {
        UI::ProgressBar& bar = Get<UI::ProgressBar>(b.path);
        EXPECT_EQ(bar.GetPercentage(), b.percentage) << b.path;
        EXPECT_EQ(bar.GetDisplayMode(), b.mode) << b.path;
        ASSERT_NE(bar.PercentageLabel(), nullptr) << b.path;
        EXPECT_EQ(bar.PercentageLabel()->GetTextInterface()->GetText(), b.shown) << b.path;
        EXPECT_EQ(bar.PercentageLabel()->IsVisible(), b.labelShown) << b.path;
    }
    EXPECT_EQ(Get<UI::ProgressBar>(L"progress.quarter").PercentageLabel()->GetX(), -179.0f);

    EXPECT_EQ(Get<UI::CheckBox>(L"boxes.first").GetSize(), (UI::PointF{24, 24})) << "no larger than its art";
    EXPECT_EQ(Get<UI::RadioButton>(L"boxes.group.b").GetTypeName(), L"RadioButton");
}

TEST_F(ControlLayouts, ControlOnlyPropertiesAreRefusedElsewhere)
{
    struct Case {
        const char* body;
        const char* error;
    };
    // The first four give a property to a control that does not take it. The last gives Button a
    // property it does take, with an unknown value, so the message comes from reading the value.
    const Case cases[] = {
        {"begin Frame normal_image = \"x\"; end", "doesn't have an \"normal_image\" property."},
        {"begin Label source = \"x\"; end", "doesn't have an \"source\" property."},
        {"begin CheckBox draw_mode = DrawModeTiled; end", "doesn't have an \"draw_mode\" property."},
        {"begin Button description_text = \"x\"; end", "doesn't have an \"description_text\" property."},
        {"begin Button draw_mode = sideways; end", "invalid ButtonDrawModeAssignmentExpression"},
    };
    for (const Case& c : cases) {
        // The case's own folder holds the art the controls draw with.
        const std::vector<uint8_t> atlas = TestSupport::ReadFileBytes("Art/2DArt/UIImages/SampleAtlas.dds");
        UiTest::ContentFolder folder;
        folder.Bytes("Art/2DArt/UIImages/SampleAtlas.dds", atlas);
        folder.WideText("Case.ui", std::string("<DEFINITIONS>\n") + c.body + "\n");
        UI::Frame target;
        // Stays empty if the load succeeds, so the search below finds nothing and the case fails,
        // as it should for a layout that must be refused.
        std::string error;
        try {
            target.LoadUiFile(L"Case.ui");
        } catch (const std::runtime_error& e) {
            // Catches runtime errors and nothing else; an exception of another kind leaves the
            // loop and fails the whole test.
            error = e.what();
        }
        EXPECT_NE(error.find(c.error), std::string::npos) << c.body << ": " << error;
    }
}

TEST_F(ControlLayouts, AnImageNameWithoutADefinitionFailsTheLoad)
{
    UiTest::ContentFolder folder;
    folder.WideText("Case.ui", "<DEFINITIONS>\nbegin Picture source = \"NoSuchImage\"; end\n");
    UI::Frame target;
    // Accepts any standard exception, so the test fixes that the load fails and not how the error
    // is worded.
    EXPECT_THROW(target.LoadUiFile(L"Case.ui"), std::exception);
}

}  // namespace
