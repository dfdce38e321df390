/*
 * Builds the report form once, as a vertical stack of rows, and sends what the player enters. Each
 * showing resets the form through the visibility change, after which Show fills in the character,
 * the message and the target. Choosing an abuse type decides whether the submit button is enabled.
 * Submitting checks the choice again, builds the message, hands it to the bound session, hides the
 * window and then raises Sent; cancelling or closing only hides. A session has to be bound first,
 * since submitting does nothing without one.
 */
#include "ingameui/windows/ReportWindow.h"

#include "app/Strings.h"
#include "ingameui/windows/InvitationNotice.h"
#include "ingameui/windows/WindowConstants.h"
#include "network/instance/InstanceSession.h"
#include "ui/controls/AdvancedTextBox.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/controls/ScrollableFrame.h"
#include "ui/controls/Scrollbar.h"
#include "ui/text/MarkupFormatter.h"

#include <memory>

namespace UI {

namespace {

constexpr float kLabelWidth = 200.0f;
constexpr float kRowGap = 20.0f;

constexpr const wchar_t* kDescription =
    L"You can report another user for inappropriate behaviour. Please select one of the abuse types below and "
    L"optionally provide a short explanation. We can not contact you about the result of reported abuse. Misuse of "
    L"this reporting system will result in access to it being disabled for you, or even loss of access to Duskreach "
    L"entirely. Thank you for helping us keep chat clean!";

HorizontalLayout* AddRow(VerticalLayout& content)
{
    HorizontalLayout* row = AppendNew<HorizontalLayout>(content);
    row->SetAutoSize(true, true);
    row->SetMargin(0, 0, 0, kRowGap);
    return row;
}

// The width is fixed and the height follows the text, so a long text grows downwards instead of
// widening its row.
Label* AddFixedLabel(Control& parent, const FontDescription& font, uint32_t colour, float width)
{
    Label* label = AppendNew<Label>(parent);
    label->SetFont(font);
    label->SetForegroundColour(colour);
    label->SetAutoSize(false, true);
    label->SetWidth(width);
    return label;
}

// A copy of the description's look for the row captions and the hint.
AdvancedLabel* AddCaption(Control& parent, const FontDescription& font, const std::wstring& text)
{
    AdvancedLabel* label = AppendNew<AdvancedLabel>(parent);
    label->SetFont(font);
    label->SetAutoSize(false, true);
    label->SetWidth(kLabelWidth);
    label->SetForegroundColour(WindowColour(L"$globalLabelTextColour"));
    label->SetText(text);
    return label;
}

// Half the difference in height becomes the top margin: a label of 24 beside a box of 40 gets 8.
// It reads the heights of the moment, so the neighbour must have its size before this is called,
// and a later change of either is not followed.
void CentreOn(Frame& label, const Control& beside)
{
    label.SetMargin(0, (beside.GetHeight() - label.GetHeight()) / 2.0f, 15.0f, 0);
}

}  // namespace

ReportWindow::ReportWindow() : InGameWindow(L"Report", L"", true, true, true, true)
{
    SetAutoSize(true, true);
    const FontDescription font = WindowFont(L"$fontName", L"$globalFontSizeNormal");
    const uint32_t labelColour = WindowColour(L"$globalLabelTextColour");

    content_ = AppendNew<VerticalLayout>(*this);
    content_->SetAutoSize(false, true);
    content_->SetWidth(1450.0f);
    const Frame* bar = TitleBar();
    content_->SetY(bar != nullptr ? bar->GetY() + bar->GetHeight() + 20.0f : 20.0f);
    content_->SetPadding(15, 15, 15, 0);
    // Holds the layout back while the rows are added; the matching UnlockLayout below is followed
    // by one request for the whole stack.
    content_->LockLayout();

    AdvancedLabel* description = AppendNew<AdvancedLabel>(*content_);
    description->SetFont(font);
    description->SetAutoSize(true, true);
    // The content's width of 1450 less its left and right padding of 15 each.
    description->SetMaxWidth(1420.0f);
    description->SetForegroundColour(WindowColour(L"$globalTextColour"));
    description->SetText(kDescription);

    HorizontalLayout* character = AddRow(*content_);
    Label* characterCaption = AddFixedLabel(*character, font, labelColour, kLabelWidth);
    characterCaption->SetText(L"Character:");
    characterCaption->SetMargin(0, 0, 15, 0);
    characterLabel_ = AddFixedLabel(*character, font, 0xFFFFFFFFu, 1000.0f);

    HorizontalLayout* message = AddRow(*content_);
    Label* messageCaption = AddFixedLabel(*message, font, labelColour, kLabelWidth);
    messageCaption->SetText(L"Message:");
    messageCaption->SetMargin(0, 0, 15, 0);
    ScrollableFrame* scroll = AppendNew<ScrollableFrame>(*message);
    scroll->horizontal_policy = kScrollbarOff;
    scroll->vertical_policy = kScrollbarAsNeeded;
    scroll->SetAutoSize(false, false);
    scroll->SetSize(1000.0f, 300.0f);
    scroll->SetBackgroundColour(0xFF000000u);
    scroll->SetPixelBorderColour(WindowColour(L"$globalBorderColour"));
    // The label is narrowed by the scrollbar's width, so that the text and a shown vertical bar
    // fit the 1000 units together; sideways scrolling is off.
    const float barWidth = scroll->VerticalBar() != nullptr ? scroll->VerticalBar()->GetWidth() : 0.0f;
    messageLabel_ = AddFixedLabel(*scroll, font, 0xFFFFFFFFu, 1000.0f - barWidth);
    messageLabel_->SetPadding(10, 10, 10, 10);

    HorizontalLayout* reason = AddRow(*content_);
    AdvancedLabel* reasonCaption = AddCaption(*reason, font, L"Abuse Type:");
    reasonBox_ = AppendNew<ComboBox>(*reason);
    reasonBox_->SetSize(450.0f, WindowNumber(L"$buttonHeight"));
    reasonBox_->SetDropHeight(500);
    // Each item's value is its index in ReportReasons, which OnReasonChanged and Submit use to
    // find the entry again.
    for (size_t i = 0; i < ReportReasons.size(); ++i) reasonBox_->AddItem(ReportReasons[i].name, int32_t(i));
    reasonBox_->SetMargin(0, 0, 15, 0);
    // The handler writes to the hint and the button bar, which are created further down. Nothing
    // in between may change the selection, or it would run on null pointers.
    reasonBox_->SelectionChanged.Add(this, &ReportWindow::OnReasonChanged);
    reasonHint_ = AddCaption(*reason, font, L"");
    CentreOn(*reasonCaption, *reasonBox_);
    CentreOn(*reasonHint_, *reasonBox_);

    HorizontalLayout* info = AddRow(*content_);
    AdvancedLabel* infoCaption = AddCaption(*info, font, L"Additional info:");
    infoBox_ = AppendNew<AdvancedTextBox>(*info);
    // Typed text is shown as typed: no markup is read from it.
    infoBox_->SetFormatter(std::make_shared<PlainTextFormatter>());
    infoBox_->SetSize(800.0f, WindowNumber(L"$buttonHeight"));
    infoBox_->SetBackgroundColour(0xFF000000u);
    infoBox_->max_length = kMaxExplanation;
    infoBox_->SetFont(font);
    CentreOn(*infoCaption, *infoBox_);

    buttonBar_ = AppendNew<InvitationNotice>(*content_, L"Submit", L"Cancel");
    buttonBar_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    buttonBar_->Accepted.Add(this, &ReportWindow::Submit);
    buttonBar_->Declined.AddFixed([this] { Hide(); });
    // Starts disabled because no abuse type is chosen yet; OnReasonChanged is what enables it.
    buttonBar_->AcceptButton().SetEnabled(false);
    buttonBar_->SetMargin(0, kRowGap, 0, 0);

    description->SetMargin(0, 0, 0, 30);
    content_->UnlockLayout();
    content_->RequestLayout();
    ApplyAutoLayout();

    if (ButtonBase* close = CloseButton()) close->Clicked.AddFixed([this](Control*) { Hide(); });
}

ReportWindow::~ReportWindow() = default;

void ReportWindow::Show(const Target& target, const std::wstring& characterName, const std::wstring& message)
{
    // Showing an already shown window still starts a fresh form.
    if (IsVisible()) ResetForm();
    // For a hidden window this leads to OnVisibilityChanged and so to ResetForm. The character,
    // message and target are set afterwards, and ResetForm leaves those three alone.
    SetVisible(true);
    characterLabel_->SetText(characterName);
    messageLabel_->SetText(message);
    target_ = target;
}

// Only becoming visible resets the form; after hiding, the old entries stay until the next
// showing.
void ReportWindow::OnVisibilityChanged()
{
    InGameWindow::OnVisibilityChanged();
    if (IsVisible()) ResetForm();
}

void ReportWindow::ResetForm()
{
    // An empty list has no entry 0 to select.
    if (!reasonBox_->items.empty()) {
        reasonBox_->SetSelectedIndex(0);
        reasonBox_->ShowInTextField(0);
    }
    // The hint and button are reset here directly, so the result does not depend on whether
    // selecting entry 0 raises SelectionChanged.
    reasonHint_->SetText(L"");
    infoBox_->SetText(L"");
    buttonBar_->AcceptButton().SetEnabled(false);
}

void ReportWindow::OnReasonChanged()
{
    const int32_t index = reasonBox_->GetSelectedIndex();
    // Covers both no selection, a negative index, and one beyond the list.
    if (index < 0 || size_t(index) >= reasonBox_->items.size()) return;
    const int32_t value = reasonBox_->items[size_t(index)].value;
    // Value 0, the prompt, is in the table but is no abuse type: it shows its hint and leaves the
    // button disabled. Values 1 to 4 enable it, and a value outside the table gives an empty hint.
    const bool real = value > 0 && size_t(value) < ReportReasons.size();
    reasonHint_->SetText(real || value == 0 ? ReportReasons[size_t(value)].hint : L"");
    buttonBar_->AcceptButton().SetEnabled(real);
}

Network::ReportPlayerMessage ReportWindow::MakeReport(const Target& target, int32_t value,
                                                      const std::wstring& explanation)
{
    Network::ReportPlayerMessage report;
    report.subject = target;
    // "Hate Speech", value 1, is sent as 0 and "Spam", value 4, as 3. The caller must rule out
    // value 0, which would wrap to 255 in the eight bits.
    report.kind = static_cast<uint8_t>(value - 1);
    report.text = Utility::TrimWhitespace(explanation);
    return report;
}

// Each early return leaves the window open with its entries, so nothing typed is lost when no
// report goes out.
void ReportWindow::Submit()
{
    if (session_ == nullptr) return;
    const int32_t index = reasonBox_->GetSelectedIndex();
    if (index < 0 || size_t(index) >= reasonBox_->items.size()) return;
    const int32_t value = reasonBox_->items[size_t(index)].value;
    // Submit is public and can be called without the button, so the disabled state alone does not
    // keep the prompt from being sent.
    if (value <= 0 || size_t(value) >= ReportReasons.size()) return;
    const Network::ReportPlayerMessage report = MakeReport(target_, value, infoBox_->GetText());
    session_->ReportPlayer(report.text, report.subject, report.kind);
    Hide();
    // Raised last, so that listeners run with the report handed over and the window already told
    // to hide.
    Sent.Invoke();
}

}  // namespace UI
