// UIRoot: the root frame and the control references of one tree.
#include "ui/UIRoot.h"

#include "ui/Frame.h"
#include "ui/UIManager.h"

namespace UI {

UIRoot::UIRoot()
{
    CreateRootFrame();
}

UIRoot::~UIRoot()
{
    focus_ = savedFocus_ = capture_ = hover_ = cursorControl_ = tooltipOwner_ = popupOwner_ = nullptr;
    rootFrame_.reset();
}

void UIRoot::CreateRootFrame()
{
    rootFrame_.reset();
    auto frame = std::make_unique<Frame>();
    const UIManager& manager = GetUIManager();
    frame->SetSize(static_cast<float>(manager.BaseWidth()), static_cast<float>(manager.BaseHeight()));
    frame->SetScaleMode(kScaleBoth);
    frame->SetPropagateProperties(false);
    frame->SetName(L"root");
    frame->SetRoot(this);
    rootFrame_ = std::move(frame);
}

void UIRoot::SetFocus(Control* control)
{
    if (control && control == focus_) return;
    if (control && (!control->IsEnabled() || !control->AcceptsFocus() || !control->IsShownOnScreen()))
        control = nullptr;
    if (control == focus_) return;
    Control* old = focus_;
    focus_ = control;
    if (old) old->OnFocusLost();
    if (focus_) focus_->OnFocusGained();
}

void UIRoot::ClearFocus()
{
    if (!focus_) return;
    Control* old = focus_;
    focus_ = nullptr;
    old->OnFocusLost();
    if (focus_) focus_->OnFocusGained();
}

void UIRoot::ReleaseCapture()
{
    Control* old = capture_;
    capture_ = nullptr;
    if (old) old->OnCaptureLost();
}

void UIRoot::ForgetControl(Control* control)
{
    if (!control) return;
    if (hover_ == control) hover_ = nullptr;
    if (focus_ == control) focus_ = nullptr;
    if (savedFocus_ == control) savedFocus_ = nullptr;
    if (cursorControl_ == control) cursorControl_ = nullptr;
    if (tooltipOwner_ == control) tooltipOwner_ = nullptr;
    if (popupOwner_ == control) popupOwner_ = nullptr;
    if (capture_ == control) ReleaseCapture();
}

Control* UIRoot::UpdateHover()
{
    Control* previous = hover_;
    if (capture_ && hover_) return previous;
    Control* candidate = nullptr;
    if (focus_) candidate = focus_->FindControlAt(mouse_, nullptr);
    if (!candidate && popupOwner_ && popupOwner_->GetContextMenu())
        candidate = popupOwner_->GetContextMenu()->FindControlAt(mouse_, nullptr);
    if (!candidate && rootFrame_) candidate = rootFrame_->FindControlAt(mouse_, nullptr);
    hover_ = candidate;
    return previous;
}

}  // namespace UI
