// InGamePanel: the base of the large in-game panels that take the left or the right half
// of the play area, or the whole screen, while the game goes on behind them (character,
// inventory, options, passive skills, social, stash, world ...). Its constructor builds
// the decoration: the tiled filler, the Border2 border, the title bar with its centred
// icon and title, an optional upper art piece under it, the bottom art, a close button
// and the content frame in which the derived panel places its controls. The panel is
// made hidden; its owner shows and hides it and reads its placement. A click on the
// close button calls Close, which only fires the close listeners.
#pragma once

#include "ingameui/windows/InGameWindow.h"
#include "ui/Frame.h"

#include <cstdint>
#include <string>

namespace UI {

class AdvancedLabel;
class ButtonBase;

// Which side a panel takes: Left and FullScreen take the left slot, Right and FullScreen
// the right one.
enum class PanelPlacement : int32_t { Left = 0, Right = 1, FullScreen = 2 };

class InGamePanel : public Frame {
public:
    static constexpr float kSideWidth = 986.0f;
    // The title is shrunk to fit this width.
    static constexpr float kTitleFitWidth = 242.0f;

    // Art names are image names of the UI image definitions; an empty upperArt gives none
    // and an empty bottomArt the standard PanelBottom. An undecorated panel gets no
    // border, background, title bar or content frame (its title label exists but stays
    // hidden). Missing art throws Resource::Exception.
    InGamePanel(PanelPlacement placement, std::wstring title, std::wstring iconArt, bool undecorated,
                bool withCloseButton, const std::wstring& upperArt = {}, const std::wstring& bottomArt = {});
    ~InGamePanel() override;

    void DrawBackground(const DrawContext& context) override;
    void DrawForeground(const DrawContext& context) override;

    // Fires the close listeners in order; the panel itself stays as it is.
    virtual void Close();

    PanelPlacement Placement() const { return placement_; }
    // Null for an undecorated panel.
    Frame* ContentFrame() const { return contentFrame_; }
    AdvancedLabel* TitleLabel() const { return titleLabel_; }
    // Null for a panel built without one.
    ButtonBase* CloseButton() const { return closeButton_; }
    const ImageReference& IconImage() const { return iconImage_; }
    const ImageReference& TitleBarImage() const { return titleBarImage_; }
    const ImageReference& TitleBarOverhangImage() const { return titleBarOverhangImage_; }
    const ImageReference& UpperImage() const { return upperImage_; }
    const ImageReference& BottomImage() const { return bottomImage_; }

    // Raised by Close with the panel.
    Event CloseListeners;

private:
    void OnCloseClicked(Control*) { Close(); }

    PanelPlacement placement_;
    ImageReference iconImage_;
    ImageReference titleBarImage_;
    ImageReference titleBarOverhangImage_;
    ImageReference upperImage_;
    ImageReference bottomImage_;
    Frame* contentFrame_ = nullptr;
    AdvancedLabel* titleLabel_ = nullptr;
    ButtonBase* closeButton_ = nullptr;
};

}  // namespace UI
