// The small controls every social view builds its rows from: AccountLine (an account, its
// status and the player menu), CharacterBar (the account's current character),
// SocialCategory (a titled group that folds) and LoadingSpinner. The line and the bar
// look their player up by account name at every refresh and keep no record of the
// session's, so a player the session forgets never leaves them holding a stale one.
#pragma once

#include "ui/Frame.h"
#include "ui/FontDescription.h"
#include "ui/ImageReference.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace Network {
class InstanceSession;
struct KnownPlayerRecord;
}  // namespace Network

namespace UI {

class AdvancedLabel;
class Button;
class ButtonBase;
class CollapsableFrame;
class ScrollableFrame;
class TextBox;
class Label;
class Picture;
class VerticalLayout;

inline const std::wstring kSocialArt = L"Art/2DArt/UIImages/Social/";
inline const std::wstring kButtonArt = L"Art/2DArt/UIImages/Buttons/";

// The image of that name, or an empty one when it is not defined: a social row without
// its decoration still works.
ImageReference SocialImage(const std::wstring& name);

// The button's normal, hover and pressed art: the stem followed by "Normal", "Hover" and
// "Pressed"; the button takes the normal image's size.
void SetButtonArt(ButtonBase& button, const std::wstring& stem);

// How the social views open the player menu for an account: the HUD owner sets it while
// it lives; without one nothing opens.
using AccountMenuOpener = std::function<void(const std::wstring& account)>;
void SetAccountMenuOpener(AccountMenuOpener opener);
void OpenAccountMenu(const std::wstring& account);

// A status cut to `width` as the account line shows it: whole when it fits, else as many
// leading units as fit beside "..." followed by "...", "..." alone when none does.
// `cut` tells which of the two happened.
std::wstring CutToWidth(const std::wstring& text, float width, const std::function<float(const std::wstring&)>& measure,
                        bool* cut = nullptr);

// The character bar's info text for a level (0: unknown) and a class (7: none) with the
// class names by index; empty means the info label is hidden.
std::wstring CharacterInfoText(uint32_t level, uint32_t characterClass, const std::vector<std::wstring>& classNames);

// The session's player of that account: the exact name first, else compared without
// case; null for none (or without a session).
const Network::KnownPlayerRecord* FindAccount(const Network::InstanceSession* session, const std::wstring& account);

// The scrolling list of a social page: a frame filling the owner with its vertical
// scrollbar always shown and none across, holding a layout that sizes itself to its rows.
VerticalLayout* AddScrollingList(Frame& owner, ScrollableFrame** scroll = nullptr);

// The header box of the party tabs, built on `owner`: the commit line art (the owner takes
// its size), an italic text box of at most `maxLength` characters at (78, 17), 598 x 41,
// and a button 262 wide at x 684 centred on the line.
struct CommitLine {
    TextBox* box = nullptr;
    Button* button = nullptr;
};
CommitLine BuildCommitLine(Frame& owner, uint32_t maxLength);

// The character name of the session's local player (its Player state); empty without a
// session, a local player or its Player state.
std::wstring LocalCharacterName(const Network::InstanceSession* session);

class AccountLine : public Frame {
public:
    static constexpr uint32_t kRightCap = 1, kOptionsButton = 2, kKeepInfoText = 4;

    AccountLine(std::wstring account, Network::InstanceSession* session, uint32_t flags);
    ~AccountLine() override;
    AccountLine(const AccountLine&) = delete;
    AccountLine& operator=(const AccountLine&) = delete;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // With `follow`, the line refreshes itself when its player changes; an owner of many
    // lines that routes each change to its own line passes false (a change otherwise
    // reaches every line of the owner).
    void SetSession(Network::InstanceSession* session, bool follow = true);
    void Refresh();
    // With the session's record of the account already found (null: not known).
    void Refresh(const Network::KnownPlayerRecord* record);
    // As Refresh(&record), for an owner that routes every change of the player to the line
    // and knows that only the status changed since the last one.
    void RefreshStatus(const Network::KnownPlayerRecord& record);
    void UpdateStatusText();
    std::wstring GetInfoText() const;
    // The owner's own info text (with kKeepInfoText the status never replaces it).
    void SetInfoText(const std::wstring& text);

    void DrawBorder(const DrawContext& context) override;
    void OnResized() override;
    void OnScaleChanged() override;
    void OnMouseDown(MouseEvent& event) override;

    const std::wstring& Account() const { return account_; }
    uint32_t Flags() const { return flags_; }
    Network::InstanceSession* Session() const { return session_; }
    Label& NameLabel() const { return *name_; }
    Label& InfoLabel() const { return *info_; }
    // The tooltip holding the full status (given it first when it is behind).
    Label& StatusTooltip() const;
    // Null without kOptionsButton.
    ButtonBase* OptionsButton() const { return options_; }
    const ImageReference& MiddleImage() const { return middle_; }
    const ImageReference& RightImage() const { return right_; }
    const ImageReference& IconImage() const { return icon_; }

    Utility::CallbackList<> Clicked;

private:
    class Tooltip;

    void OnPlayerChanged(const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord& before);
    void ShowStatus(const Network::KnownPlayerRecord& record);
    // Gives the tooltip the status it is behind on, if any.
    void CatchUpTooltip() const;
    void OnInfoMouseDown(Control*, MouseEvent* event);
    void OnOptionsClicked(Control*) { OpenAccountMenu(account_); }

    // What a change of the player reads comes first, together.
    Network::InstanceSession* session_ = nullptr;
    uint32_t flags_ = 0;
    bool known_ = false;
    // The tooltip is behind on `status_`: it takes the status when it shows or is asked
    // for, not at every change (a list of many lines changes statuses far more often
    // than anyone hovers one, and the tooltip lays its text out again for each).
    mutable bool tooltipBehind_ = false;
    Label* info_ = nullptr;
    Label* tooltip_ = nullptr;
    std::wstring status_;
    // The name and online state the line was last drawn up for (valid false: none): a
    // change of the status alone only sets the status text again.
    struct Shown {
        bool valid = false;
        std::wstring name;
        uint8_t online = 0;
    } shown_;
    std::wstring account_;
    Label* name_ = nullptr;
    ButtonBase* options_ = nullptr;
    ImageReference left_, middle_, right_, icon_;
};

class CharacterBar : public Frame {
public:
    static constexpr uint32_t kLeftCap = 1, kRightCap = 2, kLeagueArt = 4, kTakesMouse = 8;
    static constexpr float kNameFitWidth = 300.0f;
    static constexpr uint16_t kSmallestNameSize = 10;

    CharacterBar(std::wstring account, Network::InstanceSession* session, uint32_t flags);
    ~CharacterBar() override;
    CharacterBar(const CharacterBar&) = delete;
    CharacterBar& operator=(const CharacterBar&) = delete;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // As AccountLine::SetSession.
    void SetSession(Network::InstanceSession* session, bool follow = true);
    void Refresh();
    // As AccountLine::Refresh.
    void Refresh(const Network::KnownPlayerRecord* record);
    void OnMouseDown(MouseEvent& event) override;
    // Whether a bar shows two records alike (it shows no status).
    static bool ShowsAlike(const Network::KnownPlayerRecord& a, const Network::KnownPlayerRecord& b);

    const std::wstring& Account() const { return account_; }
    Network::InstanceSession* Session() const { return session_; }
    AdvancedLabel& NameLabel() const { return *name_; }
    AdvancedLabel& InfoLabel() const { return *info_; }
    AdvancedLabel& AreaLabel() const { return *area_; }
    // Null without kLeftCap.
    Picture* ClassIcon() const { return classIcon_; }
    Picture& OnlineIcon() const { return *onlineIcon_; }
    Picture& DifficultyIcon() const { return *difficultyIcon_; }
    // The name of the class icon shown (empty when none).
    const std::wstring& ClassIconName() const { return classIconName_; }

private:
    void OnPlayerChanged(const Network::KnownPlayerRecord& now, const Network::KnownPlayerRecord& before);

    std::wstring account_;
    Network::InstanceSession* session_ = nullptr;
    uint32_t flags_ = 0;
    // What of its player the bar last showed (valid false: nothing): a change of anything
    // else (the status) leaves the bar as it is. Beside the session, which a change of
    // the player reads first.
    struct Shown {
        bool valid = false;
        std::wstring characterName;
        uint32_t level = 0;
        uint8_t characterClass = 0;
        uint32_t area = 0;
        uint8_t online = 0;
        bool Matches(const Network::KnownPlayerRecord& record) const;
    } shown_;
    FontDescription nameFont_, infoFont_, areaFont_;
    Frame* content_ = nullptr;
    Frame* leftFrame_ = nullptr;
    Frame* middleFrame_ = nullptr;
    Picture* classIcon_ = nullptr;
    AdvancedLabel* name_ = nullptr;
    AdvancedLabel* info_ = nullptr;
    AdvancedLabel* area_ = nullptr;
    Picture* onlineIcon_ = nullptr;
    Picture* difficultyIcon_ = nullptr;
    Picture* rightPicture_ = nullptr;
    std::wstring classIconName_;
};

class SocialCategory : public Frame {
public:
    SocialCategory();
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void SetTitle(const std::wstring& markup);
    AdvancedLabel& Title() const { return *title_; }
    VerticalLayout& List() const { return *list_; }
    CollapsableFrame& Body() const { return *body_; }
    ButtonBase& ExpandButton() const { return *expand_; }
    // Folds or opens the body as the expand button does.
    void Toggle();

private:
    void ShowButtonArt();

    Frame* header_ = nullptr;
    ButtonBase* expand_ = nullptr;
    Frame* line_ = nullptr;
    AdvancedLabel* title_ = nullptr;
    CollapsableFrame* body_ = nullptr;
    VerticalLayout* list_ = nullptr;
};

class LoadingSpinner : public Frame {
public:
    // One and a half turns a second of the UI clock.
    static constexpr float kRadiansPerSecond = 9.424778f;

    LoadingSpinner();
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void Update(float now, float elapsed) override;
    Picture& Image() const { return *picture_; }

private:
    Picture* picture_ = nullptr;
};

}  // namespace UI
