// The panel of the character selection: two bars of buttons (Logout, Options, Password;
// Create, Delete, Play), the account's characters as rows of a CharacterEntryList and a
// league filter. Built in code; it knows nothing of the network: the selection screen
// hands it the character and league lists as they arrive and listens to its six events.
#pragma once

#include "app/CallbackList.h"
#include "ingameui/windows/InGamePanel.h"
#include "network/LoginMessages.h"
#include "pregame/CharacterEntryList.h"
#include "ui/Frame.h"

#include <cstdint>
#include <string>
#include <vector>

namespace UI {
class Button;
class ComboBox;
class HorizontalLayout;
class Label;
class LoadingSpinner;
class Picture;
class VerticalLayout;
struct KeyEvent;
}

namespace States {

// One row: portrait, name, "Level N Class" line and league over the character bar.
// Its parts are found again by name in every clone.
class CharacterSelectEntry : public UI::Frame {
public:
    static constexpr uint32_t kNormalLeagueColour = 0xFF676767;
    static constexpr uint32_t kHardcoreLeagueColour = 0xFF56282B;
    static constexpr uint16_t kSmallestNameSize = 10;
    static constexpr float kNameLine = 38.0f;
    static constexpr float kInfoLine = 79.0f;

    CharacterSelectEntry();
    ~CharacterSelectEntry() override;
    std::unique_ptr<UI::Control> Clone() const override;

    // The name in the name label, its font shrunk (not below 10) until it fits the row.
    void SetName(const std::wstring& name);
    std::wstring GetName() const;
    void SetLeague(const std::wstring& league, bool hardcore);
    const std::wstring& GetLeague() const { return league_; }
    void SetDescription(const std::wstring& text);
    void SetPortrait(const std::wstring& imageName);

    UI::Frame* InfoFrame() const { return info_; }
    UI::Picture* Portrait() const { return portrait_; }
    UI::Label* NameLabel() const { return name_; }
    UI::Label* DescriptionLabel() const { return description_; }
    UI::Label* LeagueLabel() const { return leagueLabel_; }
    UI::Picture* LeaguePicture() const { return leaguePicture_; }

private:
    CharacterSelectEntry(const CharacterSelectEntry& source);
    void FindParts();

    UI::Frame* info_ = nullptr;
    UI::Picture* portrait_ = nullptr;
    UI::Label* name_ = nullptr;
    UI::Label* description_ = nullptr;
    UI::Label* leagueLabel_ = nullptr;
    UI::Picture* leaguePicture_ = nullptr;
    std::wstring league_;
};

class CharacterSelectList : public UI::InGamePanel {
public:
    static constexpr const wchar_t* kShowAll = L"[Show All]";
    static constexpr const wchar_t* kDefaultLeague = L"Default";
    static constexpr const wchar_t* kLoading = L"Loading characters...";
    static constexpr const wchar_t* kEmpty = L"Click \"Create\" to create a new character.";
    static constexpr const wchar_t* kUnannounced = L"Art/2DArt/UIImages/Social/Icon/IconUnannounced";
    static constexpr float kListWidth = 897.0f;
    static constexpr float kListHeight = 720.0f;

    CharacterSelectList();
    ~CharacterSelectList() override;
    void OnRootChanged(UI::UIRoot* newRoot, UI::UIRoot* oldRoot) override;

    // Replaces the rows; a last-played index of 0 or more selects that row (the last one
    // past the end).
    void FillCharacters(const std::vector<Network::CharacterEntry>& characters, int32_t lastPlayed);
    // Replaces the league filter's choices, keeping a choice that still exists.
    void FillLeagues(const std::vector<Network::LeagueEntry>& leagues);
    // The chosen league, "Default" while "[Show All]" or nothing is chosen.
    std::wstring GetLeagueFilter() const;
    // The selected row's name while that row is shown, else empty.
    std::wstring GetSelectedCharacterName() const;
    void ApplyLeagueFilter();
    void UpdateButtons();
    void UpdateFades();
    void OnArrowKey(UI::UIRoot* root, UI::KeyEvent* event);

    const std::vector<Network::LeagueEntry>& Leagues() const { return leagues_; }
    const std::vector<Network::CharacterEntry>& Characters() const { return characters_; }
    CharacterEntryList* Entries() const { return entries_; }
    CharacterSelectEntry* Row(int32_t index) const;
    UI::ComboBox* LeagueBox() const { return leagueBox_; }
    UI::Button* PlayButton() const { return play_; }
    UI::Button* CreateButton() const { return create_; }
    UI::Button* DeleteButton() const { return delete_; }
    UI::Button* LogoutButton() const { return logout_; }
    UI::Button* OptionsButton() const { return options_; }
    UI::Button* PasswordButton() const { return password_; }
    UI::Frame* TopFade() const { return topFade_; }
    UI::Frame* BottomFade() const { return bottomFade_; }
    UI::Label* LoadingLabel() const { return loadingLabel_; }
    UI::LoadingSpinner* LoadingSpinner() const { return spinner_; }

    Utility::CallbackList<std::wstring> Play;
    Utility::CallbackList<> Create;
    Utility::CallbackList<> Delete;
    Utility::CallbackList<> Logout;
    Utility::CallbackList<> Options;
    Utility::CallbackList<> Password;

private:
    bool IsHardcore(const std::wstring& league) const;
    void OnLeagueChosen() { ApplyLeagueFilter(); }
    void OnSelectionChanged(int32_t) { UpdateButtons(); UpdateFades(); }
    void OnScrolled(UI::Scrollbar*, UI::ScrollEvent*) { UpdateFades(); }
    void OnActivated() { Play.Invoke(GetSelectedCharacterName()); }
    void OnColumnResized(UI::Control*);

    UI::VerticalLayout* column_ = nullptr;
    UI::Button* play_ = nullptr;
    UI::Button* create_ = nullptr;
    UI::Button* delete_ = nullptr;
    UI::Button* logout_ = nullptr;
    UI::Button* options_ = nullptr;
    UI::Button* password_ = nullptr;
    UI::ComboBox* leagueBox_ = nullptr;
    CharacterEntryList* entries_ = nullptr;
    UI::Frame* topFade_ = nullptr;
    UI::Frame* bottomFade_ = nullptr;
    UI::HorizontalLayout* loadingRow_ = nullptr;
    UI::Label* loadingLabel_ = nullptr;
    UI::LoadingSpinner* spinner_ = nullptr;
    std::vector<Network::LeagueEntry> leagues_;
    std::vector<Network::CharacterEntry> characters_;
    int32_t lastPlayed_ = -1;
};

}  // namespace States
