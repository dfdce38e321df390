// What dkrsocial's panel verbs share: the UI on a headless screen in the content folder,
// with its constants and the sample content's fonts, and the sends of a recording
// session printed as the verbs print them.
#pragma once

#include "file/FileAccess.h"
#include "platform/Fonts.h"
#include "support/HeadlessScreen.h"
#include "support/ui/StubPanels.h"
#include "ui/Frame.h"
#include "ui/InputEvents.h"
#include "ui/UIRoot.h"
#include "ui/controls/TextBox.h"

#include <iostream>
#include <string>
#include <vector>

namespace SocialTool {

// The UI on a headless screen in the content folder, with its constants and the sample
// content's fonts, which the panels measure their texts in.
class Stage {
public:
    Stage()
    {
        for (const wchar_t* path : {L"Art/2DArt/Fonts/Quillon-Regular.ttf", L"Art/2DArt/Fonts/Quillon-Bold.ttf",
                                    L"Art/2DArt/Fonts/Quillon-Italic.ttf", L"Art/2DArt/Fonts/Quillon-SmallCaps.ttf"})
            fonts_.push_back(Platform::AddFontMemResource(File::OpenFileStream(path)->Bytes()));
        UI::Frame constants;
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
    }
    ~Stage()
    {
        screen_.root.Reset();
        for (const Platform::FontHandle font : fonts_) Platform::RemoveFontMemResource(font);
    }
    Stage(const Stage&) = delete;
    Stage& operator=(const Stage&) = delete;

    UI::UIRoot& Root() { return screen_.root; }

private:
    Tools::HeadlessScreen screen_{1920, 1080, 1920, 1080};
    std::vector<Platform::FontHandle> fonts_;
};

// One "sent HEX" line per send since the last take, or "none".
inline void PrintSends(HudTest::RecordingSession& recording)
{
    const std::vector<std::string> sends = recording.TakeSends();
    if (sends.empty()) std::cout << "none\n";
    for (const std::string& hex : sends) std::cout << "sent " << hex << "\n";
}

inline void PressEnter(UI::TextBox& box)
{
    UI::KeyEvent enter;
    enter.key = 13;
    box.OnKeyDown(enter);
}

}  // namespace SocialTool
