// The simple states' screens over a UI root.
#include "app/LoadingState.h"
#include "ui/UiStateScreen.h"

#include "UiFiles.h"
#include "UiTestControls.h"
#include "support/ui/UiHarness.h"
#include "ui/controls/Label.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

TEST(UiStateScreen, IsWhatTheStatesGetOnceInstalledAndRoutesIntoItsRoot)
{
    UiTest::UiHarness ui;
    UI::InstallStateScreenFactory();
    App::LoadingState loading;
    auto* screen = dynamic_cast<UI::UiStateScreen*>(&loading.Screen());
    App::SetStateScreenFactory(nullptr);
    ASSERT_NE(screen, nullptr);
    EXPECT_EQ(screen->Root().GetRootFrame()->GetSize(), (UI::PointF{1920, 1080}));

    // No layout file: the state carries on without its screen.
    {
        UiTest::ContentFolder empty;
        loading.OnEnter();
        EXPECT_FALSE(loading.LayoutLoaded());
    }
    // The sample content's loading screen.
    loading.OnEnter();
    EXPECT_TRUE(loading.LayoutLoaded());
    EXPECT_TRUE(screen->HasControl({L"loadingScreenBackground", L"loadingPanel"}));
    screen->Reset();
    {
        UiTest::ContentFolder folder;
        folder.WideText("Metadata/UI/LoadingState/LoadingScreen.ui", "<DEFINITIONS>");
        EXPECT_TRUE(screen->LoadLayout(L"Metadata\\UI\\LoadingState\\LoadingScreen.ui"));
        EXPECT_TRUE(screen->Root().IsLayoutLoaded(App::LoadingState::kLayout));
    }

    auto* box = new UiTest::EventFrame(nullptr, true);
    box->SetName(L"box");
    box->SetSize(100, 100);
    auto* inner = new UI::Frame();
    inner->SetName(L"inner");
    box->Children().Append(inner);
    screen->Root().GetRootFrame()->Children().Append(box);
    EXPECT_TRUE(screen->HasControl({L"box", L"inner"}));
    EXPECT_FALSE(screen->HasControl({L"inner"}));
    EXPECT_FALSE(screen->HasControl({}));
    // Text goes to a control that takes text, found by its whole path; never to a frame.
    auto* caption = new UI::Label();
    caption->SetName(L"caption");
    inner->Children().Append(caption);
    const struct {
        std::vector<std::wstring> path;
        bool set;
    } texts[] = {{{L"box"}, false}, {{L"box", L"inner", L"caption"}, true}, {{L"caption"}, false}, {{}, false}};
    for (const auto& t : texts) {
        caption->SetText(L"before");
        EXPECT_EQ(screen->SetText(t.path, L"text"), t.set) << t.path.size();
        EXPECT_EQ(caption->GetText(), t.set ? L"text" : L"before") << t.path.size();
    }

    // A press on the box reaches it through the state; time reaches the tree.
    screen->Root().SetFocus(box);
    int presses = 0;
    box->MouseDown.AddFixed([&presses](UI::Control*, UI::MouseEvent* e) {
        ++presses;
        e->handled = true;
    });
    EXPECT_TRUE(loading.HandleMessage(&ui.Window(), Platform::WM_LBUTTONDOWN, Platform::MK_LBUTTON,
                                      Platform::PackPoint(10, 10)));
    EXPECT_EQ(presses, 1);
    loading.Update(0, 250);
    EXPECT_FLOAT_EQ(screen->Root().Clock(), 0.25f);
    screen->Reset();
    EXPECT_FALSE(screen->HasControl({L"box"}));
}

}  // namespace
