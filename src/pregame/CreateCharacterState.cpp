// The character creation screen: its form, its class overlays and its voices.
#include "pregame/PreGameStates.h"

#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "audio/AudioDevice.h"
#include "data/BackendErrors.h"
#include "data/CharacterTables.h"
#include "items/CharacterTables.h"
#include "network/LoginSession.h"
#include "platform/Text.h"
#include "pregame/ScreenControls.h"
#include "settings/GameConfig.h"
#include "ui/ControlTypes.h"
#include "ui/ImageReference.h"
#include "ui/InputEvents.h"
#include "ui/UIRoot.h"
#include "ui/controls/ClickableFrame.h"
#include "ui/controls/ComboBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/TextBox.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <stdexcept>

namespace States {

namespace {

using Utility::LogLevel;
using Utility::LogMessage;

// Enter presses Create, Escape Cancel.
constexpr int32_t kCreateKey = 13;
constexpr int32_t kCancelKey = 27;
// Update's fill of the description names a hardcore league with one line break; the
// box's hover and focus handlers with two.
constexpr const wchar_t* kHardcoreHeadingOnFill = L"Hardcore League\n";
// Class texts fade in at this many alpha per millisecond (0 to 1 in 0.4 s).
constexpr float kTextFadePerMs = 0.001f * 2.5f;
constexpr float kGuardFadeIn = 2.0f;
constexpr float kGuardFadeOutForClass = 2.0f;
// Shared by leaving the screen and by changing class, where LetClassLineGo fades the old class
// voice with it.
constexpr float kLeavingFadeOut = 3.0f;

// Returns null when the sound cannot be opened, so each caller tests the result before setting a
// delay or a listener.
std::unique_ptr<Audio::StreamedSound> NewVoice(const std::wstring& path)
{
    try {
        return std::make_unique<Audio::StreamedSound>(Audio::StreamedSoundKind::Dialogue, path, false);
    } catch (const std::exception& error) {
        // A voice that cannot be opened leaves the screen silent, not broken.
        LogMessage(L"No voice " + path + L": " + Platform::WideFromUtf8(error.what()), 0x2110, LogLevel::Warn);
        return nullptr;
    }
}

// Destroyed at once while it still waits to start, else faded out (it stays).
void Silence(std::unique_ptr<Audio::StreamedSound>& sound)
{
    // A sound that is fading remains in the caller's pointer. That is how OnEnter can find the
    // guard line of an earlier visit and bring it back.
    if (!sound) return;
    if (sound->StartDelay() > 0) sound.reset();
    else sound->FadeOut(kLeavingFadeOut);
}

}  // namespace

CreateCharacterState::CreateCharacterState() : PreGameOverlay(kName, false, false, false)
{
    // With a load factor of 1, eight buckets take the six class overlays without a rehash.
    overlays_.max_load_factor(1.0f);
    overlays_.rehash(8);
}

CreateCharacterState::~CreateCharacterState()
{
    // The session would otherwise keep calling a destroyed screen. session_ must still be alive
    // here, or null.
    Subscribe(session_, false);
}

// Looked up by name at each call. It gives null when the state is missing or of another type, so
// callers test it.
PreGameState* CreateCharacterState::PreGame() const
{
    return dynamic_cast<PreGameState*>(App::GameStateManager::Instance()->GetState(PreGameState::kName).get());
}

PreGameBackdrop* CreateCharacterState::Backdrop() const
{
    PreGameState* preGame = PreGame();
    return preGame ? &preGame->Backdrop() : nullptr;
}

// Adds or removes the same object and method pair, so a Remove matches the earlier Add. A null
// session is ignored.
void CreateCharacterState::Subscribe(Network::LoginSession* session, bool add)
{
    if (!session) return;
    if (add) session->CreateCharacterResult.Add(this, &CreateCharacterState::OnCreateCharacterResult);
    else session->CreateCharacterResult.Remove(this, &CreateCharacterState::OnCreateCharacterResult);
}

void CreateCharacterState::SetLoginSession(Network::LoginSession* session)
{
    // The old session is let go before the base class takes the new one. Setting the same session
    // twice thus leaves one subscription, and an answer is not handled twice.
    Subscribe(session_, false);
    PreGameOverlay::SetLoginSession(session);
    Subscribe(session_, true);
}

uint32_t CreateCharacterState::SelectedClass() const
{
    // With nothing selected the pointer is null, which is never a key of the map, so the search
    // fails and kNoClass comes back.
    const auto found = overlays_.find(selectedOverlay_);
    return found == overlays_.end() ? kNoClass : found->second;
}

// The reverse of the map's own direction, found by a scan. Null for a class that has no overlay.
UI::Control* CreateCharacterState::Overlay(uint32_t characterClass) const
{
    for (const auto& [overlay, index] : overlays_)
        if (index == characterClass) return overlay;
    return nullptr;
}

// ---- entering and leaving

void CreateCharacterState::OnEnter()
{
    active_ = true;
    if (root_) {
        // These handlers sit on the root, which outlives the form, so OnExit must remove them one
        // by one.
        UI::InputHandlerSet& handlers = root_->PostFocusHandlers();
        handlers.keyDown.Add(this, &CreateCharacterState::OnKeyDown);
        handlers.mouseDown.Add(this, &CreateCharacterState::OnRootMouseDown);
        handlers.mouseMove.Add(this, &CreateCharacterState::OnRootMouseMove);
    }
    if (area_) {
        try {
            area_->LoadUiFile(kLayout);
        } catch (const std::exception& error) {
            LogMessage(L"No character creation layout: " + Platform::WideFromUtf8(error.what()), 0x2111,
                       LogLevel::Crit);
        }
    }
    close_ = false;
    // The order matters: the controls are found in the fresh layout first, because the two binding
    // steps and the lines after them use those pointers.
    FindControls();
    BindControls();
    BindOverlays();
    selectedOverlay_ = nullptr;
    // Read before the first fade step, which overwrites the label's colour. UpdateClassText later
    // takes red, green and blue from here.
    if (classNameLabel_) baseColour_ = classNameLabel_->GetForegroundColour();
    alpha_ = 0.0f;
    if (root_ && nameBox_) root_->SetFocus(nameBox_);
    // A guard line still fading out from the last visit is turned up again instead of starting a
    // second one over it. One that was only waiting was destroyed by Silence, so a new one is
    // begun.
    if (guardLine_) guardLine_->FadeIn(kGuardFadeIn);
    else PlayGuardLine(kGuardFirstDelay);
    SetMusicFactor(1.0f);
}

// Parents come before their children, since the later searches start from the frames found
// earlier. What a layout lacks is null, and the handlers test for that.
void CreateCharacterState::FindControls()
{
    mainFrame_ = FindControl<UI::Control>(area_, L"cc_main_frame");
    message_ = FindControl<UI::Label>(area_, L"message");
    leagueFrame_ = FindControl<UI::Control>(area_, L"cc_league_frame");
    classNameLabel_ = FindControl<UI::AdvancedLabel>(area_, L"class_info.class_name");
    classDescriptionLabel_ = FindControl<UI::AdvancedLabel>(area_, L"class_info.class_description");
    nameBox_ = FindControl<UI::TextBox>(mainFrame_, L"name_frame.name_textbox");
    passwordFrame_ = FindControl<UI::Control>(mainFrame_, L"password_frame");
    passwordBox_ = FindControl<UI::TextBox>(mainFrame_, L"password_frame.password_textbox");
    cancelButton_ = FindControl<UI::Control>(mainFrame_, L"cancel_button");
    createButton_ = FindControl<UI::Control>(mainFrame_, L"create_button");
    UI::Control* comboFrame = FindControl<UI::Control>(mainFrame_, L"combobox_frame");
    leagueBox_ = FindControl<UI::ComboBox>(comboFrame, L"league_combobox");
    leagueDescription_ = FindControl<UI::Label>(leagueFrame_, L"league_description_label");
    if (passwordBox_) passwordBox_->placeholder_text = kPasswordHint;
}

// These bindings have no matching removal: OnExit deletes the controls, and the next OnEnter binds
// the newly loaded ones.
void CreateCharacterState::BindControls()
{
    if (mainFrame_) mainFrame_->MouseDown.Add(this, &CreateCharacterState::OnMainFrameMouseDown);
    if (leagueFrame_) {
        leagueFrame_->VisibilityChanged.Add(this, &CreateCharacterState::PlaceLeagueFrame);
        leagueFrame_->Resized.Add(this, &CreateCharacterState::PlaceLeagueFrame);
    }
    if (nameBox_) nameBox_->Inserted.Add(this, &CreateCharacterState::OnNameInserted);
    if (leagueBox_) {
        leagueBox_->SelectionChanged.Add(this, &CreateCharacterState::OnLeagueChosen);
        leagueBox_->HighlightChanged.Add(this, &CreateCharacterState::OnLeagueHovered);
        leagueBox_->FocusLost.Add(this, &CreateCharacterState::OnLeagueFocusLost);
        leagueBox_->MouseEnter.Add(this, &CreateCharacterState::OnLeagueMouseEnter);
        leagueBox_->MouseLeave.Add(this, &CreateCharacterState::OnLeagueMouseLeave);
    }
    if (leagueDescription_) leagueDescription_->Resized.Add(this, &CreateCharacterState::OnDescriptionResized);
    // Both buttons lead to Create, which tells them apart by pointer. The Enter and Escape keys
    // take the same way.
    for (UI::Control* button : {createButton_, cancelButton_})
        if (auto* clickable = dynamic_cast<UI::ClickableFrame*>(button))
            clickable->Clicked.Add(this, &CreateCharacterState::Create);
    // The frame ends where the description ends: a label at y 10 with height 60 makes it 70 high.
    if (leagueFrame_ && leagueDescription_)
        leagueFrame_->SetHeight(leagueDescription_->GetY() + leagueDescription_->GetHeight());
}

// Fills the map from overlay to class number that the mouse handlers, SelectedClass and Overlay
// rely on. The portraits are optional, the overlays themselves are not.
void CreateCharacterState::BindOverlays()
{
    overlays_.clear();
    // A screen given no area has no layout to look in.
    if (!area_) return;
    if (Items::CharacterClassNames().empty()) Items::InitCharacterTables();
    const std::vector<std::wstring>& names = Items::CharacterClassNames();
    Data::TableHandle<Data::Characters_Row> characters;
    try {
        // On failure the handle stays empty and the loop below skips the portraits, but still
        // binds the overlays.
        characters = Data::GetCharactersTable(Resource::GetDefaultResourceManager());
    } catch (const std::exception& error) {
        LogMessage(L"No class portraits: " + Platform::WideFromUtf8(error.what()), 0x2112, LogLevel::Warn);
    }
    for (uint32_t characterClass = 1; characterClass <= 6; ++characterClass) {
        const std::wstring name = L"class_overlay_" + std::wstring(Items::ClassAttributeSuffix(characterClass));
        UI::Control* overlay = area_->FindChildByPath(name);
        if (!overlay) {
            const std::wstring className = characterClass < names.size() ? names[characterClass] : std::wstring();
            // The exception is not caught in OnEnter, so a layout without one of the six overlays
            // stops the screen from being entered. The class name serves the message only, hence
            // the bounds check on the names.
            throw std::runtime_error("Missing overlay for class \"" + Platform::Utf8FromWide(className) + "\"");
        }
        overlay->SetVisible(true);
        overlay->MouseDown.Add(this, &CreateCharacterState::OnOverlayMouseDown);
        overlay->MouseMove.Add(this, &CreateCharacterState::OnOverlayMouseMove);
        if (auto* portrait = dynamic_cast<UI::Frame*>(overlay->FindChildByPath(L"class_portrait")); portrait && characters) {
            const std::wstring image = Items::CharacterClassText(*characters, characterClass);
            // An unnamed or undefined image leaves the background that the layout gave the
            // portrait.
            if (!image.empty() && UI::FindImageDefinition(image)) {
                portrait->SetBackgroundImage(UI::GetImageReference(image));
                portrait->SetBackgroundDisplayType(UI::kBackgroundStretch);
            }
        }
        overlays_[overlay] = characterClass;
    }
}

void CreateCharacterState::OnExit()
{
    // Must run while the overlays and labels still exist, because it enables the selected overlay
    // again and empties the texts. It also releases the class voice.
    DeselectClass();
    // From here on a finished voice is not followed by another, and a late answer to a creation
    // request is ignored.
    active_ = false;
    if (root_) {
        UI::InputHandlerSet& handlers = root_->PostFocusHandlers();
        handlers.keyDown.Remove(this, &CreateCharacterState::OnKeyDown);
        handlers.mouseDown.Remove(this, &CreateCharacterState::OnRootMouseDown);
        handlers.mouseMove.Remove(this, &CreateCharacterState::OnRootMouseMove);
    }
    // Cleared before the controls are deleted. The league handlers test these pointers and return,
    // should the deletion itself raise a focus, size or visibility event.
    leagueBox_ = nullptr;
    leagueDescription_ = nullptr;
    if (area_) area_->Children().DeleteAllOfType(UI::kAnyControlType, true);
    mainFrame_ = passwordFrame_ = cancelButton_ = createButton_ = leagueFrame_ = nullptr;
    nameBox_ = passwordBox_ = nullptr;
    message_ = nullptr;
    // The keys are pointers to the controls just deleted, so none may stay behind.
    overlays_.clear();
    selectedOverlay_ = nullptr;
    classNameLabel_ = classDescriptionLabel_ = nullptr;
    className_.clear();
    classDescription_.clear();
    fadeStart_ = 0;
    // The guard line may go on fading after the form is gone; OnStreamFinished then drops it
    // without a successor.
    Silence(guardLine_);
    Silence(classLine_);
    // A class voice may have lowered the music, and no other step of leaving raises it again.
    SetMusicFactor(1.0f);
}

void CreateCharacterState::Update(uint64_t now, uint32_t elapsed)
{
    // Kept for ShowClass, which is called from mouse handlers that are given no time.
    now_ = now;
    // Closing waits for this point because a pop ends in OnExit, which deletes the very controls
    // whose click or key event asked for it. The return keeps the rest of Update from running on a
    // form that is gone.
    if (close_) {
        close_ = false;
        App::GameStateManager& manager = *App::GameStateManager::Instance();
        if (manager.Top().get() == this) App::PopStates(1, manager);
        return;
    }
    // The flag stays set until there is a box to fill, so leagues that arrive early are not lost.
    // The box comes first, since filling it can change league_, which the password frame depends
    // on.
    if (leaguesChanged_ && leagueBox_) {
        FillLeagueBox();
        UpdatePasswordFrame();
        leaguesChanged_ = false;
    }
    UpdateClassText(elapsed);
}

// ---- leagues

void CreateCharacterState::FillLeagueBox()
{
    leagueBox_->Clear();
    int32_t matched = -1;
    for (size_t i = 0; i < leagues_.size(); ++i) {
        // Each item carries its league's position in leagues_, so the way back from item to league
        // goes through the value and not through the item's index.
        const int32_t item = leagueBox_->AddItem(leagues_[i].name, static_cast<int32_t>(i));
        // Should two leagues share the name, the later one is selected.
        if (leagues_[i].name == league_) matched = item;
    }
    if (matched >= 0) {
        leagueBox_->SetSelectedIndex(matched);
        const auto& league = leagues_[static_cast<size_t>(leagueBox_->items[static_cast<size_t>(matched)].value)];
        if (leagueDescription_)
            leagueDescription_->SetText((league.Hardcore() ? kHardcoreHeadingOnFill : L"") + league.text);
    } else if (!leagueBox_->items.empty()) {
        // Reached when the remembered league is no longer offered. The choice falls to "Default",
        // or to the first item if there is none, and league_ follows the box. With an empty box
        // league_ keeps its old name.
        const int32_t fallback = leagueBox_->FindItem(L"Default");
        leagueBox_->SetSelectedIndex(fallback >= 0 ? fallback : 0);
        league_ = leagueBox_->GetSelectedText();
    }
}

void CreateCharacterState::UpdatePasswordFrame()
{
    if (!passwordFrame_) return;
    const bool password = std::any_of(leagues_.begin(), leagues_.end(), [&](const Network::LeagueEntry& league) {
        return league.name == league_ && league.PasswordRequired();
    });
    passwordFrame_->SetVisible(password);
    if (!mainFrame_) return;
    // The height is worked out from the layout constant each time, not from the present height, so
    // repeated calls do not add up. A constant of 400 and a password frame of 50 give 450 with a
    // password and 400 without.
    const float* base = UI::FindNumberConstant(kMainFrameHeight);
    mainFrame_->SetHeight((base ? *base : 0.0f) + (password ? passwordFrame_->GetHeight() : 0.0f));
}

// Does no range check: the position must be below leagues_.size(). OnLeagueHovered tests it, and
// OnLeagueFocusLost starts from 0 after ruling out an empty list.
std::wstring CreateCharacterState::HoveredDescription(size_t league) const
{
    return (leagues_[league].Hardcore() ? kHardcoreHeading : L"") + leagues_[league].text;
}

void CreateCharacterState::OnLeagueChosen()
{
    const int32_t index = leagueBox_ ? leagueBox_->GetSelectedIndex() : -1;
    // Emptied first, so that no selection, or an item whose value fits no league, leaves no stale
    // name to be sent with the request.
    league_.clear();
    if (index >= 0 && static_cast<size_t>(index) < leagueBox_->items.size()) {
        const int32_t position = leagueBox_->items[static_cast<size_t>(index)].value;
        if (position >= 0 && static_cast<size_t>(position) < leagues_.size()) league_ = leagues_[size_t(position)].name;
    }
    UpdatePasswordFrame();
}

void CreateCharacterState::OnLeagueHovered(UI::ComboBox* box)
{
    if (!box) return;
    const int32_t index = box->GetHighlightedIndex();
    // No highlighted item, given as a negative index, hides the description instead of leaving the
    // last one up.
    if (index < 0 || static_cast<size_t>(index) >= leagues_.size()) {
        if (leagueFrame_) leagueFrame_->SetVisible(false);
        return;
    }
    if (!leagueDescription_) return;
    leagueDescription_->SetText(HoveredDescription(static_cast<size_t>(index)));
    if (leagueFrame_ && !leagueDescription_->GetText().empty()) leagueFrame_->SetVisible(true);
}

// Hovering replaces the description without choosing anything. When the box loses focus the text
// and league_ return to the selected item, or to the first league if nothing valid is selected.
void CreateCharacterState::OnLeagueFocusLost(UI::Control*)
{
    if (!leagueBox_ || leagues_.empty()) return;
    size_t position = 0;
    if (const int32_t index = leagueBox_->GetSelectedIndex();
        index >= 0 && static_cast<size_t>(index) < leagueBox_->items.size()) {
        const int32_t value = leagueBox_->items[static_cast<size_t>(index)].value;
        if (value >= 0 && static_cast<size_t>(value) < leagues_.size()) position = static_cast<size_t>(value);
    }
    league_ = leagues_[position].name;
    if (leagueDescription_) leagueDescription_->SetText(HoveredDescription(position));
    if (leagueFrame_) leagueFrame_->SetVisible(false);
}

void CreateCharacterState::OnLeagueMouseEnter(UI::Control*, UI::MouseEvent*)
{
    if (leagueDescription_ && leagueFrame_ && !leagueDescription_->GetText().empty()) leagueFrame_->SetVisible(true);
}

void CreateCharacterState::OnLeagueMouseLeave(UI::Control*, UI::MouseEvent*)
{
    if (leagueDescription_ && leagueFrame_) leagueFrame_->SetVisible(false);
}

void CreateCharacterState::PlaceLeagueFrame(UI::Control*)
{
    if (!leagueFrame_ || !leagueBox_) return;
    // Beside the league box, at the frame's own height.
    const UI::RectF box = leagueBox_->GetScreenRect();
    leagueFrame_->SetScreenPosition({box.right, leagueFrame_->GetScreenY() * leagueFrame_->GetScale().y});
}

void CreateCharacterState::OnDescriptionResized(UI::Control*)
{
    if (!leagueFrame_ || !leagueBox_ || !leagueDescription_) return;
    const UI::Control* parent = leagueFrame_->GetParent();
    const float parentTop = parent ? parent->GetScreenRectUnits().top : 0.0f;
    // Puts the frame's top one description height above the league box, in the parent's
    // coordinates, so a longer text grows upwards. A box top of 500, a description of 80 and a
    // parent top of 100 give 320.
    const float y = leagueBox_->GetScreenRectUnits().top - leagueDescription_->GetHeight() - parentTop;
    if (y != leagueFrame_->GetY()) leagueFrame_->SetY(y);
}

// ---- the name

void CreateCharacterState::OnNameInserted(UI::Control*, UI::TextChangeEvent* change)
{
    // The text already holds the insertion when this runs. One that goes over the limit is taken
    // out whole, not cut to fit: pasting three characters with room for one leaves the name as it
    // was.
    if (!nameBox_ || !change || nameBox_->TextLength() <= kLongestName) return;
    nameBox_->RemoveCharacters(change->index, change->count);
}

// ---- classes

void CreateCharacterState::OnMainFrameMouseDown(UI::Control*, UI::MouseEvent* event)
{
    // Keeps a click on the form from counting as a click beside the classes, which OnRootMouseDown
    // answers by deselecting.
    if (event) event->handled = true;
}

void CreateCharacterState::OnOverlayMouseMove(UI::Control* overlay, UI::MouseEvent* event)
{
    if (event) event->handled = true;
    const auto found = overlays_.find(overlay);
    const uint32_t characterClass = found == overlays_.end() ? kNoClass : found->second;
    // Mouse moves come in quick succession, so the backdrop is told only when the class under the
    // pointer changes.
    if (PreGameBackdrop* backdrop = Backdrop(); backdrop && backdrop->HighlightedClass() != characterClass)
        backdrop->HighlightClass(characterClass);
}

void CreateCharacterState::OnOverlayMouseDown(UI::Control* overlay, UI::MouseEvent* event)
{
    if (event) event->handled = true;
    const auto found = overlays_.find(overlay);
    if (found == overlays_.end()) return;
    // A disabled overlay marks the selected class. The previous one has to be enabled before its
    // pointer is overwritten, or it could not be clicked again.
    if (selectedOverlay_) selectedOverlay_->SetEnabled(true);
    selectedOverlay_ = overlay;
    overlay->SetEnabled(false);
    ShowClass(found->second);
    if (PreGameBackdrop* backdrop = Backdrop()) backdrop->SetSelectedClass(found->second);
}

void CreateCharacterState::OnRootMouseMove(UI::UIRoot*, UI::MouseEvent*)
{
    // The counterpart of OnOverlayMouseMove: a move that reaches the root is over no overlay, so
    // the highlight goes.
    if (PreGameBackdrop* backdrop = Backdrop(); backdrop && backdrop->HasHighlightedClass())
        backdrop->HighlightClass(kNoClass);
}

void CreateCharacterState::OnRootMouseDown(UI::UIRoot*, UI::MouseEvent*)
{
    // A highlighted class means that the pointer is on one of them, and the selection then stays.
    if (PreGameBackdrop* backdrop = Backdrop(); backdrop && !backdrop->HasHighlightedClass()) DeselectClass();
}

void CreateCharacterState::DeselectClass()
{
    if (PreGameBackdrop* backdrop = Backdrop()) backdrop->SetSelectedClass(kNoClass);
    if (selectedOverlay_) selectedOverlay_->SetEnabled(true);
    selectedOverlay_ = nullptr;
    ShowClass(kNoClass);
}

void CreateCharacterState::LetClassLineGo()
{
    if (!classLine_) return;
    if (classLine_->StartDelay() > 0) {
        classLine_.reset();
        return;
    }
    classLine_->FadeOut(kLeavingFadeOut);
    // The list owns the voice while it fades, which leaves classLine_ null and free for the next
    // class. The two may be heard together for a moment.
    fading_.push_back(std::move(classLine_));
}

void CreateCharacterState::ShowClass(uint32_t characterClass)
{
    // Also guards the index into kClassIntroLines further down.
    if (characterClass < 1 || characterClass > 6) {
        if (classNameLabel_) classNameLabel_->SetText(L"");
        if (classDescriptionLabel_) classDescriptionLabel_->SetText(L"");
        LetClassLineGo();
        return;
    }
    // Emptied before the table is read, so a missing row or a failed load shows no text rather
    // than that of the class before.
    className_.clear();
    classDescription_.clear();
    try {
        const auto characters = Data::GetCharactersTable(Resource::GetDefaultResourceManager());
        if (const auto row = characters->FindById(Items::CharacterClassPath(characterClass))) {
            className_ = row->Name;
            classDescription_ = row->Description;
        }
    } catch (const std::exception& error) {
        LogMessage(L"No class texts: " + Platform::WideFromUtf8(error.what()), 0x2113, LogLevel::Warn);
    }
    // Only restarts the fade; the labels get the new texts in UpdateClassText, once an Update
    // brings a time later than this one.
    alpha_ = 0.0f;
    fadeStart_ = now_;
    // Has to come before the assignment below, which would destroy the old voice in mid-sentence
    // instead of fading it.
    LetClassLineGo();
    classLine_ = NewVoice(kClassIntroLines[characterClass]);
    if (classLine_) {
        // Listening starts before playing, so that OnStreamStarted can lower the music for this
        // voice.
        classLine_->AddListener(this);
        classLine_->SetStartDelay(kClassLineDelay);
        classLine_->Play(1.0f);
    }
    if (guardLine_) guardLine_->FadeOut(kGuardFadeOutForClass);
}

void CreateCharacterState::UpdateClassText(uint32_t elapsed)
{
    if (!classNameLabel_ || alpha_ >= 1.0f || now_ <= fadeStart_) return;
    // A 16 ms frame adds 0.04, which makes the alpha byte 10 (10.2 cut off). A base colour of
    // FF804020 then becomes 0A804020. The cap at 1 ends the fade and keeps the byte within 255.
    alpha_ = std::min(1.0f, alpha_ + static_cast<float>(elapsed) * kTextFadePerMs);
    const uint32_t a = static_cast<uint32_t>(alpha_ * 255.0f);
    const uint32_t colour = (a << 24) | (baseColour_ & 0x00FFFFFFu);
    // The black outline gets the same alpha as the letters, or it would stand out at full strength
    // while they are still faint. The brace opened here is closed after the text.
    const std::wstring outline = L"<outlinecolour:argb(" + std::to_wstring(a) + L",0,0,0)>{";
    classNameLabel_->SetForegroundColour(colour);
    classNameLabel_->SetText(outline + className_ + L"}");
    if (classDescriptionLabel_) {
        classDescriptionLabel_->SetForegroundColour(colour);
        classDescriptionLabel_->SetText(outline + classDescription_ + L"}");
    }
}

// ---- voices

void CreateCharacterState::SetMusicFactor(float factor)
{
    Audio::AudioDevice& device = Audio::GetAudioDevice();
    device.SetMusicFactor(factor);
    // The volume is handed back unchanged, after the new factor, so the player's setting stays as
    // it is.
    device.SetMusicVolume(device.MusicVolume());
}

void CreateCharacterState::PlayGuardLine(float startDelay)
{
    const wchar_t* path = kGuardLines[guardCounter_];
    // Moves on before the sound is opened, so a line that fails is not tried again next time. With
    // three lines the order is 0, 1, 2, 0. The counter is not reset on entering, so a new visit
    // continues the round.
    guardCounter_ = (guardCounter_ + 1) % kGuardLines.size();
    guardLine_ = NewVoice(path);
    if (!guardLine_) return;
    guardLine_->SetStartDelay(startDelay);
    guardLine_->AddListener(this);
    guardLine_->Play(kGuardScale);
}

// Tells the voices apart by address, as they share this listener. Each branch that destroys the
// sound must not touch the reference afterwards.
void CreateCharacterState::OnStreamFinished(Audio::StreamedSound& sound)
{
    if (&sound == guardLine_.get()) {
        guardLine_.reset();
        // The label's markup outlives the class; what it shows is its plain text.
        if (active_ && (!classNameLabel_ || classNameLabel_->GetPlainText().empty())) PlayGuardLine(kGuardGap);
        return;
    }
    for (auto it = fading_.begin(); it != fading_.end(); ++it)
        if (it->get() == &sound) {
            fading_.erase(it);
            return;
        }
    if (&sound == classLine_.get()) {
        if (!active_) {
            classLine_.reset();
            return;
        }
        // Heard once more, 20 s on; nobody listens to the repeat.
        const std::wstring path = sound.Path();
        classLine_ = NewVoice(path);
        if (classLine_) {
            classLine_->SetStartDelay(kClassLineRepeatDelay);
            classLine_->Play(1.0f);
        }
    }
}

void CreateCharacterState::OnStreamStarted(Audio::StreamedSound& sound)
{
    // Guard lines play over the music at its full level; just the class voice lowers it.
    if (&sound == classLine_.get()) SetMusicFactor(kDuckedMusic);
}

// ---- requests

void CreateCharacterState::OnKeyDown(UI::UIRoot*, UI::KeyEvent* event)
{
    // While another state, such as the waiting one, lies on top, Enter cannot send a second
    // request and Escape cannot close the form beneath.
    if (!event || App::GameStateManager::Instance()->Top().get() != this) return;
    const int32_t key = KeyOf(*event);
    if (key == kCreateKey) Create(createButton_);
    else if (key == kCancelKey) Create(cancelButton_);
}

void CreateCharacterState::Create(UI::Control* button)
{
    // A button that the layout lacks arrives here as null from OnKeyDown. A disabled form refuses
    // Cancel as well as Create.
    if (!button || (mainFrame_ && !mainFrame_->IsEnabled())) return;
    if (button == cancelButton_) {
        close_ = true;
        return;
    }
    if (button != createButton_) return;
    if (!selectedOverlay_) {
        if (message_) message_->SetText(kNoClassSelected);
        return;
    }
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    // Pushed before the request is sent, so the state is in place for OnCreateCharacterResult to
    // take off again.
    if (App::GameStatePtr waiting = manager.GetState(L"WaitingState")) App::PushState(manager, waiting);
    if (message_) message_->SetText(kAwaiting);
    std::wstring password = TextOf(passwordBox_);
    if (session_) session_->SendCreateCharacter(TextOf(nameBox_), league_, SelectedClass(), password);
    // The league password is not kept once the request has left.
    WipeSecret(password);
    if (passwordBox_) passwordBox_->ClearText();
}

void CreateCharacterState::OnCreateCharacterResult(uint8_t code)
{
    // An answer with no form on screen has nothing to report into nor a name to play.
    if (!active_) return;
    App::GameStateManager& manager = *App::GameStateManager::Instance();
    // Takes off the waiting state pushed by Create. If this screen is already on top nothing is
    // popped, or the form itself would go.
    if (manager.StackSize() > 0 && manager.Top().get() != this) App::PopStates(1, manager);
    if (code != 0) {
        if (message_) message_->SetText(Data::GetBackendErrorText(code));
        // The form and its name are kept after an error, with the focus on the name, so the player
        // can change it and try again.
        if (root_ && nameBox_) root_->SetFocus(nameBox_);
        return;
    }
    Settings::GameConfig& config = Settings::GameConfig::Instance();
    config.SetCharacterCreationDone();
    config.Save();
    if (PreGameState* preGame = PreGame()) preGame->CloseOptionsPanel();
    // The waiting state returns for the second request, which enters play with the new character.
    // Its name is still read from the form.
    if (App::GameStatePtr waiting = manager.GetState(L"WaitingState")) App::PushState(manager, waiting);
    if (session_) session_->SendPlayCharacter(TextOf(nameBox_));
}

}  // namespace States
