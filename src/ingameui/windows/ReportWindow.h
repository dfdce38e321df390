// ReportWindow: the form a player reports another player with. It shows the reported
// character's name and the message concerned, offers a fixed list of abuse types and a
// short explanation, and sends the report with the opaque 32-byte reference it was opened
// with. Each showing starts with a fresh form; only "Submit" sends anything.
#pragma once

#include "app/CallbackList.h"
#include "ingameui/windows/InGameWindow.h"

#include <array>
#include <cstdint>
#include <string>

namespace Network {
class InstanceSession;
struct ReportPlayerMessage;
}

namespace UI {

class AdvancedLabel;
class AdvancedTextBox;
class ComboBox;
class InvitationNotice;
class Label;
class VerticalLayout;

struct ReportReason {
    const wchar_t* name;
    const wchar_t* hint;
};
// By value; the code sent is the value less one, and value 0 is no choice.
inline constexpr std::array<ReportReason, 5> ReportReasons{{
    {L"Choose a type...", L""},
    {L"Hate Speech", L""},
    {L"Offensive Character Name", L""},
    {L"Harassment", L""},
    {L"Spam", L""},
}};

class ReportWindow : public InGameWindow {
public:
    static constexpr uint32_t kMaxExplanation = 500;
    using Target = std::array<uint8_t, 32>;

    ReportWindow();
    ~ReportWindow() override;

    void BindSession(Network::InstanceSession* session) { session_ = session; }
    // Shows a fresh form for the character and message, keeping the target to send.
    void Show(const Target& target, const std::wstring& characterName, const std::wstring& message);
    void OnVisibilityChanged() override;

    // Sends the report when a real abuse type is chosen and a session is bound, hides
    // the window and raises Sent.
    void Submit();
    // The message a submitted form sends for a real abuse type (value 1 to 4): the code is
    // the value less one, the explanation goes without its leading and trailing white space.
    static Network::ReportPlayerMessage MakeReport(const Target& target, int32_t value, const std::wstring& explanation);

    ComboBox& ReasonBox() const { return *reasonBox_; }
    AdvancedTextBox& InfoBox() const { return *infoBox_; }
    InvitationNotice& ButtonBar() const { return *buttonBar_; }
    Label& CharacterLabel() const { return *characterLabel_; }
    Label& MessageLabel() const { return *messageLabel_; }
    const Target& ReportTarget() const { return target_; }

    // After a report left: the HUD writes "Report sent." into its chat log.
    Utility::CallbackList<> Sent;

private:
    void ResetForm();
    void OnReasonChanged();
    void Hide() { SetVisible(false); }

    Network::InstanceSession* session_ = nullptr;
    Target target_{};
    VerticalLayout* content_ = nullptr;
    Label* characterLabel_ = nullptr;
    Label* messageLabel_ = nullptr;
    ComboBox* reasonBox_ = nullptr;
    AdvancedLabel* reasonHint_ = nullptr;
    AdvancedTextBox* infoBox_ = nullptr;
    InvitationNotice* buttonBar_ = nullptr;
};

}  // namespace UI
