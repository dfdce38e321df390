// The party description box above the party tab. A party is public exactly when it has a
// description: the box creates a public party, makes a private one public, renames a
// public one or makes it private, each by one description request. Only the leader
// edits an existing party's description; without a party anyone may create one. The
// description is shown as plain text, never read as markup.
#pragma once

#include "ui/Frame.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Network {
class InstanceSession;
struct PartyRecord;
}  // namespace Network

namespace UI {

class Button;
struct KeyEvent;
class Label;
class TextBox;

class CreatePartyView : public Frame {
public:
    enum class Mode : int32_t { NoParty = 0, Private = 1, Public = 2 };
    static constexpr uint32_t kMaxLength = 120;

    CreatePartyView();
    ~CreatePartyView() override;
    CreatePartyView(const CreatePartyView&) = delete;
    CreatePartyView& operator=(const CreatePartyView&) = delete;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetSession(Network::InstanceSession* session);
    void OnPartyChanged(const Network::PartyRecord& party);
    void OnTextChanged();
    // The button's click and Enter in the box.
    void Commit();
    void UpdateCommitTooltip();

    Mode GetMode() const { return mode_; }
    bool IsLocalLeader() const { return isLocalLeader_; }
    TextBox& DescriptionBox() const { return *box_; }
    Button& CommitButton() const { return *commit_; }
    const std::wstring& Placeholder() const { return placeholder_; }
    // The button's tooltip text, null while it has none.
    Label* CommitTooltip() const;
    // The current party's description (empty without a session).
    std::wstring Description() const;

private:
    std::wstring Typed() const;
    void ShowDescriptionOrPlaceholder();
    void SetCommit(const wchar_t* label, const std::wstring& tooltipTemplate);
    void OnSessionPartyChanged(const Network::PartyRecord& party) { OnPartyChanged(party); }
    void OnBoxTextChanged(Control*) { OnTextChanged(); }
    void OnBoxFocusGained(Control*);
    void OnBoxFocusLost(Control*) { ShowDescriptionOrPlaceholder(); }
    void OnBoxKeyDown(Control*, KeyEvent* event);
    void OnBoxKeyUp(Control*, KeyEvent* event);

    Mode mode_ = Mode::NoParty;
    bool isLocalLeader_ = false;
    Network::InstanceSession* session_ = nullptr;
    TextBox* box_ = nullptr;
    Button* commit_ = nullptr;
    const std::wstring placeholder_ = L"Type a description here to make a public party...";
    std::wstring tooltipTemplate_;
};

}  // namespace UI
