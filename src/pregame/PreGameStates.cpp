// The pre-game states.
#include "pregame/PreGameStates.h"

#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "data/BackendErrors.h"
#include "data/CharacterTables.h"
#include "network/LoginSession.h"
#include "pregame/CharacterSelectList.h"
#include "pregame/ScreenControls.h"
#include "settings/options/OptionsPanel.h"
#include "ui/ControlTypes.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/Label.h"
#include "ui/controls/Picture.h"
#include "ui/UiStateScreen.h"
#include "ingameui/hud/HudResources.h"
#include "ui/InputEvents.h"
#include "ui/UIRoot.h"
#include "network/MessageShapes.h"
#include "network/TestingMaster.h"
#include "Resource/Exception.h"
#include "file/Exceptions.h"
#include "file/FileAccess.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "settings/GameConfig.h"

#include <climits>
#include <stdexcept>

namespace States {

namespace {

using Utility::LogLevel;
using Utility::LogMessage;

void Info(const std::wstring& text, uint32_t site)
{
    LogMessage(text, site, LogLevel::Info);
}

}  // namespace

SelectCharacterState::SelectCharacterState() : PreGameOverlay(kName, false, false, false) {}

// The session holds handlers bound to this object, so they must go before the object does. A null
// session is fine here, but a non-null one must still be alive.
SelectCharacterState::~SelectCharacterState() { Subscribe(session_, false); }

// Looks the state up by name at every call and keeps nothing. The result is null when the
// registered state is not a PreGameState, so callers test it before use.
PreGameState* SelectCharacterState::PreGame() const
{
    return dynamic_cast<PreGameState*>(App::GameStateManager::Instance()->GetState(PreGameState::kName).get());
}

// Both branches must name the same three events: a handler added but not removed would outlive
// this state in the session's lists.
void SelectCharacterState::Subscribe(Network::LoginSession* session, bool add)
{
    if (!session) return;
    if (add) {
        session->CharacterListReceived.Add(this, &SelectCharacterState::OnCharacterList);
        session->PlayCharacterResult.Add(this, &SelectCharacterState::OnSelectResult);
        session->LeagueListReceived.Add(this, &SelectCharacterState::OnLeagueList);
    } else {
        session->CharacterListReceived.Remove(this, &SelectCharacterState::OnCharacterList);
        session->PlayCharacterResult.Remove(this, &SelectCharacterState::OnSelectResult);
        session->LeagueListReceived.Remove(this, &SelectCharacterState::OnLeagueList);
    }
}

void SelectCharacterState::SetLoginSession(Network::LoginSession* session)
{
    // The order matters: the handlers leave the session held so far, the base call takes the new
    // one, and the last line subscribes to whatever session_ is then. With the base call first,
    // the old session would keep handlers to this state.
    Subscribe(session_, false);
    PreGameOverlay::SetLoginSession(session);
    Subscribe(session_, true);
}

// Only stores the list and raises a flag, so a list may come while there is no panel; Update fills
// the panel once both exist. A second list before that replaces the first. An index of 2 stays 2,
// 0x7FFFFFFF still passes, and 0x80000000 or above becomes -1.
void SelectCharacterState::OnCharacterList(std::vector<Network::CharacterEntry> characters, uint32_t selectIndex)
{
    pendingCharacters_ = std::move(characters);
    // "No selection" (all bits set) and every index past the signed range count as none.
    pendingLastPlayed_ = selectIndex > static_cast<uint32_t>(INT32_MAX) ? -1 : static_cast<int32_t>(selectIndex);
    charactersArrived_ = true;
}

// Leagues have their own flag, so the two lists may arrive in either order.
void SelectCharacterState::OnLeagueList(std::vector<Network::LeagueEntry> leagues)
{
    pendingLeagues_ = std::move(leagues);
    leaguesArrived_ = true;
}

// Code 0 is agreement and needs nothing here. Any other code becomes a text for the log and the
// pre-game messages, and the overlay that Play pushed is taken down.
void SelectCharacterState::OnSelectResult(uint8_t code)
{
    if (code == 0) return;
    const std::wstring text = Data::GetBackendErrorText(code);
    LogMessage(L"Unable to play the character: " + text, 0x200D, LogLevel::Warn);
    if (PreGameState* preGame = PreGame()) preGame->AddMessage(text);
    // The size is tested before Top() is read. Comparing the top with this state keeps the pop
    // from removing the selection itself when no overlay lies over it.
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    // The waiting overlay goes; the list stays as it was.
    if (manager.StackSize() > 0 && manager.Top().get() != this) App::PopStates(1, manager);
}

void SelectCharacterState::OnEnter()
{
    if (root_) root_->PostFocusHandlers().keyDown.Add(this, &SelectCharacterState::OnKeyDown);
    if (area_) {
        // A layout that fails to load is logged and entry goes on, which is why later code tests
        // its pointers.
        try {
            area_->LoadUiFile(kLayout);
        } catch (const std::exception& error) {
            LogMessage(L"No character selection layout: " + Platform::WideFromUtf8(error.what()), 0x200E,
                       LogLevel::Crit);
        }
    }
    // Drops a logout request left from an earlier visit, which would otherwise send the player
    // back to the login at the first update.
    returnToLogin_ = false;
    if (area_) {
        try {
            // The unique_ptr owns the panel until release() hands it to the area's children.
            // panel_ is only a view of it, valid until OnExit deletes those children.
            auto panel = std::make_unique<CharacterSelectList>();
            panel_ = panel.get();
            panel_->SetName(L"SelectCharacterFrame");
            area_->Children().Append(panel.release());
            panel_->SetVisible(true);
        } catch (const std::exception& error) {
            LogMessage(L"No character list: " + Platform::WideFromUtf8(error.what()), 0x200F, LogLevel::Crit);
        }
    }
    if (panel_) {
        panel_->Play.Add(this, &SelectCharacterState::OnPlay);
        panel_->Create.Add(this, &SelectCharacterState::OnCreate);
        panel_->Delete.Add(this, &SelectCharacterState::OnDelete);
        panel_->Logout.Add(this, &SelectCharacterState::OnLogout);
        panel_->Options.Add(this, &SelectCharacterState::OnOptions);
        panel_->Password.Add(this, &SelectCharacterState::OnChangePassword);
    }
    // The selection is open: the server sends the lists.
    if (session_ && session_->Stream()) {
        // Sent last, when the panel and its handlers stand ready. The answers come back through
        // OnCharacterList and OnLeagueList.
        Network::SocketStream* stream = session_->Stream();
        Network::IdOnlyMessage(Network::IdOnlyMessage::kCharacterSelectionOpened).Write(*stream);
        stream->Send(false);
    }
    if (PreGameState* preGame = PreGame()) preGame->DescendToHold();
    Network::SendTestingStatus(L"AtCharacterSelect");
}

void SelectCharacterState::OnExit()
{
    // Lists that no update has applied are dropped, so the next visit waits for those it asks for
    // itself.
    charactersArrived_ = leaguesArrived_ = false;
    if (root_) root_->PostFocusHandlers().keyDown.Remove(this, &SelectCharacterState::OnKeyDown);
    // This deletes the panel along with the area's other controls, so panel_ must be cleared right
    // after it.
    if (area_) area_->Children().DeleteAllOfType(UI::kAnyControlType, true);
    panel_ = nullptr;
    if (PreGameState* preGame = PreGame()) preGame->AscendToDeck();
}

// The panel is hidden, not deleted: its rows are there again on uncovering without asking the
// server a second time.
void SelectCharacterState::OnCovered()
{
    if (panel_) panel_->SetVisible(false);
}

void SelectCharacterState::OnUncovered()
{
    if (panel_) panel_->SetVisible(true);
}

// Leaving for the login comes first and skips the lists. Otherwise waiting lists go into the
// panel, characters before leagues, each flag being cleared as its list is used.
void SelectCharacterState::Update(uint64_t, uint32_t)
{
    if (returnToLogin_ || !session_ || session_->State() == Network::LoginSession::kNotConnected) {
        returnToLogin_ = false;
        if (PreGameState* preGame = PreGame()) preGame->ReturnToLogin();
        return;
    }
    auto* create = dynamic_cast<CreateCharacterState*>(
        App::GameStateManager::Instance()->GetState(CreateCharacterState::kName).get());
    if (charactersArrived_ && panel_) {
        charactersArrived_ = false;
        panel_->FillCharacters(pendingCharacters_, pendingLastPlayed_);
        // An account without characters goes straight to creation. The early return leaves a
        // waiting league list flagged for a later update.
        if (pendingCharacters_.empty()) {
            PushNamed(CreateCharacterState::kName);
            // Calling this after the push works because SetLeagues only stores its values and
            // marks them changed; the creation screen refills its box in its own update.
            if (create) create->SetLeagues(panel_->GetLeagueFilter(), panel_->Leagues());
            return;
        }
    }
    if (leaguesArrived_ && panel_) {
        leaguesArrived_ = false;
        panel_->FillLeagues(pendingLeagues_);
        // The creation state gets the new leagues even if it is not on the stack, so they are
        // there when it opens.
        if (create) create->SetLeagues(panel_->GetLeagueFilter(), pendingLeagues_);
    }
}

// The handler sits on the shared root and can hear keys meant for a state above, hence the test
// for the top. 13 is Enter and 27 is Escape. While the options are shown, Enter does nothing and
// Escape only closes them; a further Escape asks for the login screen, which Update then opens.
void SelectCharacterState::OnKeyDown(UI::UIRoot*, UI::KeyEvent* event)
{
    if (!event || App::GameStateManager::Instance()->Top().get() != this) return;
    const int32_t key = KeyOf(*event);
    PreGameState* preGame = PreGame();
    const bool optionsShown = preGame && preGame->Options() && preGame->Options()->IsVisible();
    if (key == 13) {
        if (!optionsShown) Play(GetSelectedCharacterName());
    } else if (key == 27) {
        // optionsShown is true only when preGame is non-null, so no further test is needed.
        if (optionsShown) preGame->ToggleOptionsPanel();
        else returnToLogin_ = true;
    }
}

std::wstring SelectCharacterState::GetSelectedCharacterName() const
{
    return panel_ ? panel_->GetSelectedCharacterName() : std::wstring();
}

// A name with no registered state is passed over without a message.
void SelectCharacterState::PushNamed(const wchar_t* name)
{
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    if (App::GameStatePtr state = manager.GetState(name)) App::PushState(manager, state);
}

// The overlay is pushed before the name is sent, so that a refusal reaching OnSelectResult finds
// it on top and can pop it.
void SelectCharacterState::Play(const std::wstring& name)
{
    if (name.empty()) return;
    if (PreGameState* preGame = PreGame()) preGame->CloseOptionsPanel();
    PushNamed(L"WaitingState");
    Info(L"Playing " + name, 0x200C);
    if (session_) session_->SendPlayCharacter(name);
}

void SelectCharacterState::OnCreate()
{
    if (PreGameState* preGame = PreGame()) preGame->CloseOptionsPanel();
    PushNamed(CreateCharacterState::kName);
    // The league the panel is filtered by becomes the preselected league of the new character.
    if (auto* create = dynamic_cast<CreateCharacterState*>(
            App::GameStateManager::Instance()->GetState(CreateCharacterState::kName).get());
        create && panel_)
        create->SetLeagues(panel_->GetLeagueFilter(), panel_->Leagues());
}

void SelectCharacterState::OnDelete()
{
    // The deletion dialog reads its name from this state, so it is not opened without one.
    if (GetSelectedCharacterName().empty()) return;
    if (PreGameState* preGame = PreGame()) preGame->CloseOptionsPanel();
    PushNamed(L"DeleteCharacterState");
}

void SelectCharacterState::OnOptions()
{
    if (PreGameState* preGame = PreGame()) preGame->ToggleOptionsPanel();
}

void SelectCharacterState::OnChangePassword()
{
    if (PreGameState* preGame = PreGame()) preGame->CloseOptionsPanel();
    PushNamed(ChangePasswordState::kName);
}

AreaLoadingState::AreaLoadingState() : ScreenState(kName, false, true, true) {}

namespace {

const std::vector<std::wstring> kAreaNamePath{L"loading_screen_area_name"};
const std::vector<std::wstring> kTipPath{L"loading_screen_tip_label"};
constexpr const wchar_t* kAreaImageName = L"loading_screen_area_image";

}  // namespace

// Null when the screen is not a UiStateScreen or its layout has no such picture.
UI::Picture* AreaLoadingState::AreaPicture() const
{
    auto* screen = dynamic_cast<UI::UiStateScreen*>(screen_.get());
    return screen ? FindControl<UI::Picture>(screen->Root().GetRootFrame(), kAreaImageName) : nullptr;
}

// Without a picture control this does nothing; the reference stays in areaImage_ and OnEnter shows
// it after loading the layout.
void AreaLoadingState::ShowAreaImage()
{
    if (UI::Picture* picture = AreaPicture()) picture->SetImage(areaImage_, true);
}

// May be called before or during the showing: the values are kept for OnEnter and also put on the
// screen now. A null row clears both name and picture.
void AreaLoadingState::SetArea(const Data::RowRef<Data::WorldAreas_Row>& area)
{
    areaName_ = area ? std::wstring(area->Name) : std::wstring();
    // An area without a loading picture shows none.
    const std::wstring image = area ? std::wstring(area->LoadingImage) : std::wstring();
    areaImage_ = image.empty() ? UI::ImageReference() : UI::MakeImageReferenceFromPath(image);
    screen_->SetText(kAreaNamePath, areaName_);
    ShowAreaImage();
}

void AreaLoadingState::OnEnter()
{
    if (!tips_.Loaded()) {
        // Counted before the file is opened, so a failed attempt counts too.
        ++tipReads_;
        std::unique_ptr<File::FileStream> stream;
        try {
            // A missing file is caught here so that it ends in the same exception as a null
            // stream, one that names the tips file. Other errors pass through unchanged.
            stream = File::OpenFileStream(kTipsFile);
        } catch (const File::FileNotFound&) {
        }
        if (!stream) throw Resource::Exception(kTipsFile) << L"Couldn't open file";
        // The seed source is handed over when the deck is built; one set after the tips are loaded
        // has no effect.
        tips_ = TipDeck(ReadTips(stream->Bytes()),
                        seed_ ? seed_ : TipDeck::SeedSource([] { return Platform::TickCount(); }));
    }
    // The layout must come first, since the name, picture and tip are written into its controls.
    screen_->LoadLayout(kLayout);
    screen_->SetText(kAreaNamePath, areaName_);
    ShowAreaImage();
    shownTip_ = tips_.NextTip();
    screen_->SetText(kTipPath, shownTip_);
}

void AreaLoadingState::OnExit()
{
    // The picture is released but areaName_ stays, so entering again without SetArea shows the
    // name alone.
    areaImage_ = UI::ImageReference();
    screen_->Reset();
}

void AreaLoadingState::Render(Platform::Device& device, double, double)
{
    screen_->Render(device);
}
DeleteCharacterState::DeleteCharacterState() : PreGameOverlay(kName, false, false, false) {}

DeleteCharacterState::~DeleteCharacterState()
{
    if (session_) session_->DeleteCharacterResult.Remove(this, &DeleteCharacterState::OnResult);
}

void DeleteCharacterState::SetLoginSession(Network::LoginSession* session)
{
    // Same order as in the character selection: leave the old session, let the base take the new
    // one, then subscribe.
    if (session_) session_->DeleteCharacterResult.Remove(this, &DeleteCharacterState::OnResult);
    PreGameOverlay::SetLoginSession(session);
    if (session_) session_->DeleteCharacterResult.Add(this, &DeleteCharacterState::OnResult);
}

// Asks the selection state at each call, so the dialog holds no copy of the name. Empty when that
// state or a selection is lacking.
std::wstring DeleteCharacterState::SelectedName() const
{
    auto* select = dynamic_cast<SelectCharacterState*>(
        App::GameStateManager::Instance()->GetState(SelectCharacterState::kName).get());
    return select ? select->GetSelectedCharacterName() : std::wstring();
}

void DeleteCharacterState::OnEnter()
{
    if (root_) root_->PostFocusHandlers().keyDown.Add(this, &DeleteCharacterState::OnKeyDown);
    if (area_) {
        try {
            area_->LoadUiFile(kLayout);
        } catch (const std::exception& error) {
            LogMessage(L"No character deletion layout: " + Platform::WideFromUtf8(error.what()), 0x2010,
                       LogLevel::Crit);
        }
    }
    // A leftover true, say from an agreement that came after the dialog had closed, would shut the
    // new dialog at its first update.
    done_ = false;
    mainFrame_ = FindControl<UI::Control>(area_, L"DCMainFrame");
    cancelButton_ = FindControl<UI::Control>(mainFrame_, L"cancelButton");
    deleteButton_ = FindControl<UI::Control>(mainFrame_, L"deleteButton");
    warning_ = FindControl<UI::Label>(mainFrame_, L"warning");
    message_ = FindControl<UI::Label>(mainFrame_, L"message");
    // Both buttons share one handler, which tells them apart by pointer. A button that is not a
    // ClickableFrame gets no click handler but can still be reached by key.
    for (UI::Control* button : {cancelButton_, deleteButton_})
        if (auto* clickable = dynamic_cast<UI::ClickableFrame*>(button))
            clickable->Clicked.Add(this, &DeleteCharacterState::Confirm);
    // For a character named Ana the label reads Delete character, then "Ana"? on the next line.
    // Without a name the layout's own text stays.
    if (const std::wstring name = SelectedName(); !name.empty() && warning_)
        warning_->SetText(L"Delete character\n\"" + name + L"\"?");
}

void DeleteCharacterState::OnExit()
{
    if (root_) root_->PostFocusHandlers().keyDown.Remove(this, &DeleteCharacterState::OnKeyDown);
    if (area_) area_->Children().DeleteAllOfType(UI::kAnyControlType, true);
    // These point at controls just deleted. The session handler stays subscribed after the dialog
    // closes, so OnResult relies on finding null here.
    mainFrame_ = deleteButton_ = cancelButton_ = nullptr;
    warning_ = message_ = nullptr;
}

// The dialog closes here and not in Confirm or OnResult, because popping it runs OnExit, which
// deletes the very button whose click may still be running.
void DeleteCharacterState::Update(uint64_t, uint32_t)
{
    if (!done_) return;
    done_ = false;
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    if (manager.Top().get() == this) App::PopStates(1, manager);
}

void DeleteCharacterState::OnKeyDown(UI::UIRoot*, UI::KeyEvent* event)
{
    if (!event || App::GameStateManager::Instance()->Top().get() != this) return;
    const int32_t key = KeyOf(*event);
    if (key == 13) Confirm(deleteButton_);
    else if (key == 27) Confirm(cancelButton_);
}

void DeleteCharacterState::Confirm(UI::Control* button)
{
    // Needed before the comparisons: with a layout lacking the delete button, a null argument
    // would equal deleteButton_ and count as a deletion.
    if (!button) return;
    if (button == deleteButton_) {
        if (message_) message_->SetText(kAwaiting);
        const std::wstring name = SelectedName();
        // The frame stays disabled while the answer is awaited; OnResult enables it again on a
        // refusal.
        if (mainFrame_) mainFrame_->SetEnabled(false);
        if (session_ && !name.empty()) session_->SendDeleteCharacter(name);
    } else if (button == cancelButton_) {
        if (mainFrame_) mainFrame_->SetEnabled(false);
        done_ = true;
    }
}

void DeleteCharacterState::OnResult(uint8_t code)
{
    // Agreement only sets the flag and leaves the frame disabled until Update pops the dialog.
    if (code == 0) {
        done_ = true;
        return;
    }
    if (message_) message_->SetText(Data::GetBackendErrorText(code));
    if (mainFrame_) mainFrame_->SetEnabled(true);
}

}  // namespace States
