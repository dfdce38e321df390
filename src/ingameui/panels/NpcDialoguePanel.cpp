// The NPC dialogue panel: its menu, speeches, voice lines and the end of an interaction.
#include "ingameui/panels/NpcDialoguePanel.h"

#include "app/Log.h"
#include "data/AllTables.h"
#include "data/WorldAreas.h"
#include "ingame/ClientWorld.h"
#include "network/instance/InstanceSession.h"
#include "objects/NPC.h"
#include "objects/Player.h"
#include "objects/types/ComponentLookup.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "Resource/ResourceManager.h"
#include "ui/Colour.h"
#include "ui/DrawHelpers.h"
#include "ui/UIManager.h"
#include "ui/UIRoot.h"
#include "ui/controls/ControlListBox.h"
#include "ui/controls/Label.h"
#include "ui/controls/LayoutFrames.h"
#include "ui/layout/UiConstants.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace UI {

namespace {

constexpr float kOptionListY = 71.0f;
constexpr float kSpeechListY = 54.0f;
constexpr float kNameMiddle = 29.0f;
constexpr float kSecondsPerSpace = 0.3003003f;
constexpr float kHoverBrightening = 1.5f;
constexpr float kWheelUnitsPerLine = 4.0f;
constexpr float kSpeechTextInset = 20.0f;
constexpr float kDividerGap = 20.0f;

// The parent's child list takes ownership; the pointer returned is valid as long as the child
// stays in it.
template <class T> T* Adopt(Control& parent, std::unique_ptr<T> control)
{
    T* raw = control.release();
    parent.Children().Append(raw);
    return raw;
}

FontDescription ConstantFont(const wchar_t* sizeName)
{
    const float* size = FindNumberConstant(sizeName);
    // Cut to whole points; a missing or non-positive constant gives size 0.
    const auto points = static_cast<uint16_t>(size != nullptr && *size > 0 ? std::trunc(*size) : 0.0f);
    return FontDescription(GetConstantText(L"$fontName").second, false, false, points, 1.0f, false);
}

}  // namespace

// Copies the option text into a string of its own, so the menu does not depend on the table row
// staying loaded.
NpcMenuTalk MenuTalkOf(const Data::NPCTalk_Row& talk)
{
    return {talk.OptionGroup, talk.TalkNumber, static_cast<bool>(talk.Quest), talk.OptionFlag,
            std::wstring(talk.OptionText)};
}

// Lists the talks group by group, keeping their given order within a group, and closes with
// Goodbye. Talks in groups 0 and 3 give: talk, divider, talk, Goodbye. A talk whose group is above
// LastOptionGroup is not listed, and no talks at all leaves Goodbye alone.
std::vector<NpcMenuEntry> BuildNpcMenu(const std::vector<NpcMenuTalk>& talks, Data::QuestFlagSet flags)
{
    constexpr uint32_t kNoDividerAfter = 3;
    std::vector<NpcMenuEntry> menu;
    for (uint32_t category = 0; category <= Data::LastOptionGroup; ++category) {
        bool listed = false;
        for (const NpcMenuTalk& talk : talks) {
            if (talk.category != category) continue;
            menu.push_back({NpcMenuEntry::Talk, talk.number, Data::ShowsOptionFlag(talk.hasQuest, talk.optionFlag, flags),
                            talk.text});
            listed = true;
        }
        // An empty group leaves no divider behind, and group 3 never gets one.
        if (listed && category != kNoDividerAfter) menu.push_back({NpcMenuEntry::Divider, 0, false, L""});
    }
    menu.push_back({NpcMenuEntry::Goodbye, 0, false, L"Goodbye"});
    return menu;
}

// The voice sets the pace when it has a length. Otherwise the spaces do: 20 of them give about 6
// seconds. A text without a space gives 0, which AddSpeech has to treat apart because it divides
// by the duration.
double SpeechDuration(const std::wstring& text, double voiceLength)
{
    if (voiceLength > 0) return voiceLength;
    const auto spaces = std::count(text.begin(), text.end(), L' ');
    return static_cast<double>(kSecondsPerSpace) * static_cast<double>(spaces);
}

// Prefers the line for the player's class, then the talk's first line. The reference is empty when
// the talk has neither, and BuildSpeech then shows an empty text without a voice.
Data::RowRef<Data::NPCTextAudio_Row> SelectTalkAudio(const Data::NPCTalk_Row& talk, int32_t classIndex)
{
    Data::RowRef<Data::NPCTextAudio_Row> line = Data::TalkVoiceFor(talk, classIndex);
    if (!line && !talk.NPCTextAudio.empty()) line = talk.NPCTextAudio.front();
    return line;
}

std::wstring VoicePath(std::wstring_view path)
{
    std::wstring out;
    for (wchar_t c : path) {
        const bool separator = c == L'\\' || c == L'/';
        // Looks at what was already written, so mixed runs collapse too: a, two backslashes, b,
        // two slashes, c becomes a/b/c. A single leading separator is kept.
        if (separator && !out.empty() && out.back() == L'/') continue;
        out.push_back(separator ? L'/' : c);
    }
    return out;
}

// ---- the fading edge and the scroller

TextFadeImage::TextFadeImage()
{
    image_ = GetImageReference(NpcDialoguePanel::TextFadeImageName);
    SetMouseEnabled(false);
    SetSize(0.0f, image_.Height());
}

void TextFadeImage::OnParentResized()
{
    Frame::OnParentResized();
    // The width follows the parent while the height stays that of the image, so the fade spans the
    // text window after each resize.
    if (Control* parent = GetParent()) SetSize(parent->GetWidth(), image_.Height());
}

void TextFadeImage::DrawForeground(const DrawContext& context)
{
    Frame::DrawForeground(context);
    DrawImageSized(image_, context, 0.0f, -1.0f, GetWidth(), image_.Height());
}

TextScroller::TextScroller()
{
    SetSize(NpcDialoguePanel::SpeechWidth, NpcDialoguePanel::SpeechHeight);
    // The passage is taller than the window or moves out of it, so whatever lies outside must be
    // cut off.
    SetClip(true);
    fade_ = Adopt(*this, std::make_unique<TextFadeImage>());
    fade_->SetSize(GetWidth(), fade_->GetHeight());
}

void TextScroller::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (finished) return;
    if (Children().Count() == 0) return;
    // The fade must be the last child: it is drawn over the text, and the count below takes the
    // last child to be the fade and leaves it unmoved.
    if (Children().At(Children().Count() - 1) != fade_) Children().MoveToBack(fade_);
    const int32_t lines = Children().Count() - 1;
    bool below = false;
    for (int32_t i = 0; i < lines; ++i) {
        Control* child = Children().At(i);
        const PointF at = child->GetPosition();
        // Scrolling and the wheel add up: at speed 20 with 0.1 seconds gone and a pending offset
        // of 4, a child at y 100 moves to 94.
        child->SetPosition(at.x, at.y - elapsed * speed - pendingOffset);
        // One child whose bottom edge is still under the window's top is enough to keep the
        // passage running.
        below = below || child->GetPosition().y + child->GetHeight() > 0.0f;
    }
    // Cleared after the loop, so each child is moved by the same wheel amount and the next update
    // does not apply it again.
    pendingOffset = 0.0f;
    if (!below) {
        // Set before the event, so the end is reported once even if a handler leads back here. The
        // test at the top then stops all further movement.
        finished = true;
        Finished.Invoke();
    }
}

// ---- the panel

NpcDialoguePanel::NpcDialoguePanel()
{
    SetName(L"NpcDialoguePanel");
    SetWidth(MenuWidth);
    // The width is fixed by Present, while the height grows with the list being shown.
    SetAutoSize(false, true);
    SetPadding(0, 0, 0, 10);
    if (const uint32_t* colour = FindColourConstant(L"$globalBackgroundColour")) SetBackgroundColour(*colour);

    auto bar = std::make_unique<Frame>();
    bar->SetName(L"bar");
    bar->SetMouseEnabled(false);
    barFrame_ = Adopt(*this, std::move(bar));
    barFrame_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    auto name = std::make_unique<Label>();
    name->SetName(L"name");
    name->SetFont(ConstantFont(L"$globalFontSizeMediumLarge"));
    name->SetForegroundColour(TextColour);
    name->SetAutoSize(true, true);
    nameLabel_ = Adopt(*barFrame_, std::move(name));
    nameLabel_->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    // The bar has to exist by now, because CreateOptionList moves it to the end of the children.
    optionList_ = CreateOptionList(kOptionListY);
}

NpcDialoguePanel::~NpcDialoguePanel()
{
    if (voice_) {
        // The listener goes first, so that stopping the sound cannot call back into a panel that
        // is being destroyed.
        voice_->RemoveListener(this);
        voice_->Stop();
    }
}

void NpcDialoguePanel::SetSession(Network::InstanceSession* session)
{
    // Voice and contents are dropped while session_ still names the old session, since npc_ and
    // the options came from it. Nothing is shown for the new one until Open is called.
    if (session_ != nullptr) {
        StopVoice();
        Reset();
    }
    session_ = session;
}

// Makes the lasting menu list and the list built anew for each speech. Either starts hidden and is
// shown by ShowList.
ControlListBox* NpcDialoguePanel::CreateOptionList(float y)
{
    auto made = std::make_unique<ControlListBox>();
    made->SetPosition(0.0f, y);
    made->SetAutoSize(true, true);
    made->horizontal_policy = kScrollbarAutoSize;
    made->vertical_policy = kScrollbarAutoSize;
    made->alignment = kListAlignCentre;
    made->activation_mode = kActivateOnRelease;
    ControlListBox* list = Adopt(*this, std::move(made));
    list->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    // Hovering is the list's selection: selecting brightens an entry, deselecting restores the
    // colours, and activation on mouse release is the click.
    list->ItemSelected.Add(this, &NpcDialoguePanel::OnOptionHovered);
    list->ItemDeselected.Add(this, &NpcDialoguePanel::OnOptionLeft);
    list->ItemActivated.Add(this, &NpcDialoguePanel::OnOptionClicked);
    // Without this the last entry would stay selected after the mouse has left. The lambda holds
    // just the list, whose own event it sits in, so it cannot outlive it.
    list->MouseLeave.AddFixed([list](Control*, MouseEvent*) { list->ClearSelection(); });
    list->SetVisible(false);
    // The new list was appended last, so the bar is moved behind it in the child list and drawn on
    // top.
    Children().MoveToBack(barFrame_);
    return list;
}

// The list item carries the option's index in options_, not its place in the list, because
// dividers and speeches take up places too. After a talk, a divider and a second talk, that second
// talk sits at list index 2 but has value 1. Both lists share options_, which Reset empties.
void NpcDialoguePanel::AddOption(ControlListBox& list, const std::wstring& text, DialogueOption::Kind kind,
                                 uint32_t value, bool greyed)
{
    options_.push_back({kind, value, greyed});
    auto label = std::make_unique<AdvancedLabel>();
    label->SetFont(ConstantFont(L"$globalFontSizeNormal"));
    label->SetAutoSize(true, true);
    label->SetText(text);
    // Named by what it does ("talk" and the talk's number, or "close"), so that a walk or
    // a testing master can find it.
    label->SetName(kind == DialogueOption::Talk ? L"talk" + std::to_wstring(value) : std::wstring(L"close"));
    AdvancedLabel* raw = label.get();
    list.InsertControl(list.GetItemCount(), label.release(), static_cast<int32_t>(options_.size() - 1));
    // After the list has handed its own properties down to the entry.
    raw->SetForegroundColour(greyed ? GreyedColour : TextColour);
}

void NpcDialoguePanel::AddDivider(ControlListBox& list)
{
    const ImageReference image = GetImageReference(DividerImage);
    auto divider = std::make_unique<Frame>();
    divider->SetName(L"divider");
    // The frame is taller than the image by kDividerGap: an image 6 high gives a frame of 26 with
    // the line from 10 to 16.
    divider->SetSize(image.Width(), image.Height() + kDividerGap);
    divider->SetHorizontalAnchor(kAnchorCentre, 0.0f);
    divider->SetMouseEnabled(false);
    // The image in the middle of the gap around it.
    auto line = std::make_unique<Frame>();
    line->SetBackgroundImage(image);
    line->SetSize(image.Width(), image.Height());
    line->SetPosition(0.0f, kDividerGap / 2);
    line->SetMouseEnabled(false);
    divider->Children().Append(line.release());
    // The value -1 makes OptionOf return null, so a divider is neither coloured nor acted on as an
    // option.
    const int32_t index = list.InsertControl(list.GetItemCount(), divider.release(), -1);
    list.Items()[static_cast<size_t>(index)].selectable = false;
}

void NpcDialoguePanel::AddSpeech(ControlListBox& list, const std::wstring& text, double duration)
{
    auto layout = std::make_unique<VerticalLayout>();
    layout->SetSize(SpeechWidth, SpeechHeight);
    // Locked until the scroller and its text are in place, so their sizes and positions are set
    // without the layout stepping in.
    layout->LockLayout();
    auto scroller = std::make_unique<TextScroller>();
    scroller->Finished.Add(this, &NpcDialoguePanel::OnSpeechFinished);
    scroller_ = Adopt(*layout, std::move(scroller));

    auto label = std::make_unique<AdvancedLabel>();
    const FontDescription font = ConstantFont(L"$globalFontSizeNormal");
    label->SetFont(font);
    // Together with the x of half the inset set below, this leaves a margin of 10 on either side
    // of the text.
    label->SetWidth(SpeechWidth - kSpeechTextInset);
    label->SetAutoSize(false, true);
    label->SetForegroundColour(TextColour);
    label->SetText(text);
    // The label's height has to be final here, as the travel below is reckoned from it.
    label->AutoSizeToChildren(false, true);
    const float size = static_cast<float>(label->GetFont().PointSize());
    AdvancedLabel* placed = Adopt(*scroller_, std::move(label));
    // The text starts one font size above the window's lower edge, so its first line shows at once
    // and the rest follows from below.
    placed->SetPosition(kSpeechTextInset / 2, SpeechHeight - size);
    // The label was appended after the fade, so the fade is moved to the end again to lie over it.
    scroller_->Children().MoveToBack(scroller_->Fade());
    // A duration of 0 (a passage without a space and no voice) would be a speed without
    // end: the passage is gone at the first update.
    const float travel = SpeechHeight - 2 * size + placed->GetHeight() - scroller_->Fade()->GetHeight();
    // For a window 200 high, size 20, a text 300 high and a fade 40 high, the travel is 200 - 40 +
    // 300 - 40 = 420, or 14 units a second over 30 seconds. The text has then gone from y 180 to
    // -240, with its bottom edge at 60, which is the fade's height plus one font size. The
    // scroller itself finishes later, when that edge passes 0.
    scroller_->speed = duration > 0 ? static_cast<float>(travel / duration) : travel + SpeechHeight * 2;

    layout->UnlockLayout();
    const int32_t index = list.InsertControl(list.GetItemCount(), layout.release(), -1);
    list.Items()[static_cast<size_t>(index)].selectable = false;
    list.SetWidth(SpeechWidth);
    Children().MoveToBack(barFrame_);
}

void NpcDialoguePanel::ShowList(ControlListBox& list)
{
    // OnVisibilityChanged and OnMoved work on whichever list was shown last.
    currentList_ = &list;
    list.SetVisible(true);
    // Sized from the inside out: the inner frame fits its entries, then the list fits that frame,
    // and last the entries are laid out in the final size.
    if (Frame* inner = list.MainFrame()) inner->AutoSizeToChildren(true, true);
    list.AutoSizeToChildren(true, true);
    list.LayoutItems();
}

void NpcDialoguePanel::FitLists()
{
    if (Frame* inner = optionList_->MainFrame()) inner->AutoSizeToChildren(true, true);
    optionList_->AutoSizeToChildren(true, true);
    optionList_->LayoutItems();
    if (speechList_ != nullptr) {
        if (Frame* inner = speechList_->MainFrame()) inner->AutoSizeToChildren(true, true);
        // Only the height is fitted here; the width stays at the SpeechWidth that AddSpeech gave
        // it.
        speechList_->AutoSizeToChildren(false, true);
        speechList_->LayoutItems();
    }
}

void NpcDialoguePanel::Reset()
{
    // The items hold indexes into options_, so list and options must be emptied together.
    optionList_->Clear();
    options_.clear();
    if (speechList_ != nullptr) {
        // Deleting the list also deletes the scroller inside it, which is why scroller_ is cleared
        // below; OnMouseWheel takes a null scroller to mean that no speech is shown.
        Children().Delete(speechList_);
        speechList_ = nullptr;
    }
    nameLabel_->SetText(L"");
    currentList_ = nullptr;
    npc_ = nullptr;
    scroller_ = nullptr;
    // An empty talk_ means a menu is open. Update, OnStreamFinished and OnSpeechFinished all
    // decide by it.
    talk_ = {};
}

void NpcDialoguePanel::StopVoice()
{
    if (voice_) {
        // A voice still waiting out its start delay has made no sound to fade, so it is stopped
        // outright.
        if (voice_->StartDelay() > 0)
            voice_->Stop();
        else
            voice_->FadeOut(VoiceFade);
    }
    // The voice may go on fading and report its end later. With -1 that end no longer matches a
    // talk and cannot end the interaction.
    voiceTalkNumber_ = -1;
}

void NpcDialoguePanel::PlayGreeting(Game::GameObject& npc)
{
    const auto* component = Game::FindComponentAs<Game::NPC>(npc, Game::NpcComponentType::ComponentName);
    if (component == nullptr || !component->Type().npcRow) return;
    const auto greetings = component->Type().npcRow->Greetings;
    // Also protects the remainder below from a division by zero.
    if (greetings.empty()) return;
    // Picks one at random: with three greetings a random 7 gives index 1.
    const std::wstring path = VoicePath(greetings[static_cast<size_t>(Platform::ClassicRand()) % greetings.size()]);
    if (path.empty()) return;
    if (voice_) voice_->RemoveListener(this);
    // No listener is added, so the end of a greeting has no effect on the interaction.
    voice_ = std::make_unique<Audio::StreamedSound>(Audio::StreamedSoundKind::Dialogue, path, false);
    voice_->Play(1.0f);
}

// Shows a speech when a talk is given, else the NPC's menu. Everything from the previous opening
// is dropped first, so without a session or an NPC the panel is left empty.
void NpcDialoguePanel::Open(Game::GameObject* npc, const Data::RowRef<Data::NPCTalk_Row>& talk)
{
    StopVoice();
    // Compares with the NPC of the previous opening, so this must run before Reset clears npc_.
    // Coming back to the same NPC's menu does not greet again, and a speech is never talked over
    // by a greeting.
    if (npc != nullptr && npc != npc_ && !talk) {
        try {
            PlayGreeting(*npc);
        } catch (const std::exception& error) {
            // A greeting that cannot be opened stays silent; the menu still shows.
            Utility::LogMessage(L"NPC greeting: " + Platform::WideFromUtf8(error.what()), 0, Utility::LogLevel::Warn);
        }
    }
    Reset();
    // Lets EndSpeech send once more for this opening.
    speechEnded_ = false;
    duration_ = 0.0;
    if (session_ == nullptr || npc == nullptr) return;
    npc_ = npc;
    talk_ = talk;
    const auto* component = Game::FindComponentAs<Game::NPC>(*npc, Game::NpcComponentType::ComponentName);
    const std::wstring name = component != nullptr && component->Type().npcRow
                                  ? std::wstring(component->Type().npcRow->Name)
                                  : std::wstring();
    if (talk_) {
        ShowNpcName(name);
        // Makes speechList_, which Reset has just cleared and the next line dereferences.
        BuildSpeech();
        Present(SpeechBarImage, SpeechWidth, *speechList_);
    } else {
        ShowMenu(name, MenuOfNpc());
    }
}

// Appends to the option list without clearing it, so the caller must have reset the panel first,
// as Open does.
void NpcDialoguePanel::ShowMenu(const std::wstring& npcName, const std::vector<NpcMenuEntry>& menu)
{
    ShowNpcName(npcName);
    for (const NpcMenuEntry& entry : menu) {
        switch (entry.kind) {
        case NpcMenuEntry::Talk: AddOption(*optionList_, entry.text, DialogueOption::Talk, entry.number, entry.greyed); break;
        case NpcMenuEntry::Divider: AddDivider(*optionList_); break;
        case NpcMenuEntry::Goodbye: AddOption(*optionList_, entry.text, DialogueOption::Close, 0, false); break;
        }
    }
    Present(MenuBarImage, MenuWidth, *optionList_);
}

void NpcDialoguePanel::ShowNpcName(const std::wstring& npcName)
{
    nameLabel_->SetText(npcName);
    nameLabel_->AutoSizeToChildren(true, true);
    // Centres the name on a fixed line whatever its height: a label 24 high goes to y 17. The
    // label is fitted to its text beforehand for that reason.
    nameLabel_->SetPosition(nameLabel_->GetPosition().x, kNameMiddle - nameLabel_->GetHeight() / 2);
}

void NpcDialoguePanel::Present(const wchar_t* bar, float width, ControlListBox& list)
{
    const ImageReference image = GetImageReference(bar);
    barFrame_->SetBackgroundImage(image);
    barFrame_->SetSize(image.Width(), image.Height());
    // The width comes before the anchors are applied again, as the bar is centred in the panel and
    // the name in the bar; both would otherwise keep places worked out for the old sizes.
    SetWidth(width);
    barFrame_->ApplyHorizontalAnchor();
    nameLabel_->ApplyHorizontalAnchor();
    FitLists();
    ShowList(list);
}

void NpcDialoguePanel::BuildSpeech()
{
    speechList_ = CreateOptionList(kSpeechListY);
    Game::Player* player = session_->World().LocalPlayerComponent();
    // Without a local player the passage is chosen as for class 0.
    const int32_t classIndex = player != nullptr ? player->Type().characterClass : 0;
    const Data::RowRef<Data::NPCTextAudio_Row> passage = SelectTalkAudio(*talk_, classIndex);
    const std::wstring text = passage ? std::wstring(passage->Text) : std::wstring();
    const std::wstring path = passage ? VoicePath(passage->Audio) : std::wstring();
    double length = 0.0;
    if (!path.empty()) {
        try {
            // The previous voice may still be fading. Its listener is removed before the
            // assignment below destroys it.
            if (voice_) voice_->RemoveListener(this);
            voice_ = std::make_unique<Audio::StreamedSound>(Audio::StreamedSoundKind::Dialogue, path, false);
            // Listener and delay are set before Play, so the delay applies from the start and an
            // early end is not missed.
            voice_->AddListener(this);
            voice_->SetStartDelay(VoiceDelay);
            voice_->Play(1.0f);
            // Ties the voice to this talk, so that OnStreamFinished can tell its end from that of
            // a voice given up by StopVoice.
            voiceTalkNumber_ = static_cast<int32_t>(talk_->TalkNumber);
            length = voice_->Length();
        } catch (const std::exception& error) {
            // A voice line that cannot be opened: the passage scrolls by its spaces.
            Utility::LogMessage(L"NPC voice: " + Platform::WideFromUtf8(error.what()), 0, Utility::LogLevel::Warn);
            // length is still 0 here, so SpeechDuration falls back to counting spaces.
            voice_.reset();
        }
    }
    duration_ = SpeechDuration(text, length);
    AddSpeech(*speechList_, text, duration_);
    AddDivider(*speechList_);
    // Closes like Goodbye does; Update tells the two apart by talk_.
    AddOption(*speechList_, L"Continue", DialogueOption::Close, 0, false);
}

// Needs session_ and npc_ set, which Open has checked. Without a player or an NPC component no
// talks are gathered and the menu holds Goodbye alone.
std::vector<NpcMenuEntry> NpcDialoguePanel::MenuOfNpc() const
{
    Game::Player* player = session_->World().LocalPlayerComponent();
    const auto* component = Game::FindComponentAs<Game::NPC>(*npc_, Game::NpcComponentType::ComponentName);
    std::vector<NpcMenuTalk> talks;
    if (player != nullptr && component != nullptr) {
        const auto table = Data::GetNPCTalkTable(Resource::GetDefaultResourceManager());
        const Data::RowRef<Data::WorldAreas_Row> area = session_->World().AreaRow();
        for (const auto& talk :
             Game::GetAvailableTalks(*component, *player, *table, area ? area->Difficulty.Get() : nullptr))
            talks.push_back(MenuTalkOf(*talk));
    }
    static const std::array<uint8_t, Data::QuestFlagSetBytes> kNoFlags{};
    // Without a player the list of talks is empty, so the zero flags are never consulted; they
    // just fill the argument.
    return BuildNpcMenu(talks, player != nullptr ? player->CurrentFlags() : Data::QuestFlagSet(kNoFlags));
}

// Goes from list index to item value to option, with each step checked. The pointer leads into
// options_, so it holds until the next AddOption or Reset.
const NpcDialoguePanel::DialogueOption* NpcDialoguePanel::OptionOf(const ControlListBox& list, int32_t index) const
{
    if (index < 0 || index >= list.GetItemCount()) return nullptr;
    const int32_t value = list.Items()[static_cast<size_t>(index)].value;
    // Dividers and speeches carry -1 and end here.
    if (value < 0 || static_cast<size_t>(value) >= options_.size()) return nullptr;
    const DialogueOption& option = options_[static_cast<size_t>(value)];
    return option.kind == DialogueOption::None ? nullptr : &option;
}

AdvancedLabel* NpcDialoguePanel::EntryLabel(const ControlListBox& list, int32_t index) const
{
    if (OptionOf(list, index) == nullptr) return nullptr;
    return dynamic_cast<AdvancedLabel*>(list.Items()[static_cast<size_t>(index)].control);
}

void NpcDialoguePanel::OnOptionHovered(ControlListBox* list)
{
    const int32_t index = list->GetSelectedIndex();
    if (AdvancedLabel* label = EntryLabel(*list, index)) {
        const uint32_t base = OptionOf(*list, index)->greyed ? GreyedColour : TextColour;
        // Brightens from the entry's base colour, not from its present one, so hovering again and
        // again does not make it ever lighter.
        label->SetForegroundColour(ScaleColourRGB(base, kHoverBrightening));
    }
}

void NpcDialoguePanel::OnOptionLeft(ControlListBox* list)
{
    // The entry that lost the hover is no longer known here: every entry takes its own
    // colour back.
    for (int32_t index = 0; index < list->GetItemCount(); ++index)
        if (AdvancedLabel* label = EntryLabel(*list, index))
            label->SetForegroundColour(OptionOf(*list, index)->greyed ? GreyedColour : TextColour);
}

// The greyed flag is not looked at here; it affects the colour alone, and a greyed talk is still
// sent.
void NpcDialoguePanel::OnOptionClicked(ControlListBox* list)
{
    const DialogueOption* option = OptionOf(*list, list->GetSelectedIndex());
    if (option == nullptr) return;
    if (option->kind == DialogueOption::Talk) {
        if (session_ != nullptr) session_->ChooseDialogueOption(static_cast<uint8_t>(option->value & 0xFF));
    } else if (option->kind == DialogueOption::Close) {
        // Only noted here and carried out by the next Update, so the panel is not hidden from
        // inside the list's own click event.
        closeRequested_ = true;
    }
}

// The voice's end, the scroller's end and Continue can each lead here, in any order. speechEnded_
// lets the first one through and Open clears it again.
void NpcDialoguePanel::EndSpeech()
{
    if (speechEnded_ || session_ == nullptr) return;
    speechEnded_ = true;
    session_->SendEndInteraction();
}

void NpcDialoguePanel::OnStreamFinished(Audio::StreamedSound& stream)
{
    // A stream that has since been replaced is ignored.
    if (&stream != voice_.get()) return;
    // Just the voice of the talk now shown ends the interaction. After StopVoice the number is -1
    // and this test fails.
    if (session_ != nullptr && talk_ && voiceTalkNumber_ == static_cast<int32_t>(talk_->TalkNumber)) EndSpeech();
    if (stream.IsSourcePlaying() || stream.IsRegistered()) stream.Stop();
    stream.RemoveListener(this);
    voiceTalkNumber_ = -1;
}

void NpcDialoguePanel::OnSpeechFinished()
{
    // When the text runs out on a panel that is not shown, nothing is sent.
    if (IsShownOnScreen() && session_ != nullptr && talk_) EndSpeech();
}

void NpcDialoguePanel::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    // Comes after the base class's update, and before a close request is handled.
    if (relayoutRequested_) {
        FitLists();
        relayoutRequested_ = false;
    }
    if (closeRequested_) {
        if (IsShownOnScreen()) {
            // Clears the voice's talk number before the interaction is ended, so a voice fading
            // out afterwards does not count as the end of the speech.
            StopVoice();
            // "Continue" after the speech already ended it sends nothing more.
            if (talk_)
                EndSpeech();
            else if (session_ != nullptr)
                session_->SendEndInteraction();
            SetVisible(false);
        }
        // Dropped even when the panel was not shown, so an old click cannot close the next
        // opening.
        closeRequested_ = false;
    }
}

void NpcDialoguePanel::OnVisibilityChanged()
{
    Frame::OnVisibilityChanged();
    if (IsVisible()) return;
    // Unlike StopVoice, this keeps voiceTalkNumber_, so the end of the faded line can still pass
    // the test in OnStreamFinished.
    if (voice_) {
        if (voice_->StartDelay() > 0)
            voice_->Stop();
        else
            voice_->FadeOut(VoiceFade);
    }
    // ShowList makes the list visible again at the next opening.
    if (currentList_ != nullptr) currentList_->SetVisible(false);
}

void NpcDialoguePanel::OnScaleChanged()
{
    Frame::OnScaleChanged();
    // Only a mark: the lists are fitted again in the next Update and not in the middle of the
    // scale change.
    relayoutRequested_ = true;
}

void NpcDialoguePanel::OnMouseWheel(MouseEvent& event)
{
    if (scroller_ == nullptr) return;
    event.handled = true;
    // Three lines give 12 units. A positive amount moves the text on, a negative one back, since
    // the scroller subtracts the offset from y.
    const float amount = kWheelUnitsPerLine * static_cast<float>(event.wheelLines);
    if (amount < 0) {
        const int32_t lines = scroller_->Children().Count() - 1;
        bool aboveTop = false;
        for (int32_t i = 0; i < lines; ++i) aboveTop = aboveTop || scroller_->Children().At(i)->GetPosition().y < 0;
        // Going back needs some text whose top has already passed the window's upper edge. Right
        // after the start the text lies at a positive y, so it cannot be pushed down out of view.
        if (lines <= 0 || !aboveTop) return;
    }
    // Just collected here; the scroller applies the sum in its next update, so several wheel
    // events within a frame add up.
    scroller_->pendingOffset += amount;
}

void NpcDialoguePanel::OnMoved()
{
    Frame::OnMoved();
    UIRoot* root = GetRoot();
    if (currentList_ == nullptr || root == nullptr) return;
    MouseEvent event{};
    event.window = root->GetMousePosition();
    // The panel has moved under a mouse that may be at rest. A move event at the present mouse
    // position lets the list find anew which entry is hovered.
    currentList_->OnMouseMove(event);
}

}  // namespace UI
