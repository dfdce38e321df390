// The window of a conversation with a non-player character. In menu mode it lists the
// NPC's talks that the player may choose, by category with dividers between them, closed
// by "Goodbye"; in speech mode it scrolls one passage upward under a fading edge while its
// voice line plays, closed by "Continue". Choosing a talk asks the server for it; the end
// of a speech, "Goodbye" and "Continue" end the interaction (message 46).
#pragma once

#include "app/CallbackList.h"
#include "audio/StreamedSound.h"
#include "data/NpcTables.h"
#include "ui/Frame.h"

#include <cstdint>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace Game {
class GameObject;
}
namespace Network {
class InstanceSession;
}

namespace UI {

class AdvancedLabel;
class ControlListBox;
class Label;

// A talk as the menu sees it.
struct NpcMenuTalk {
    uint32_t category = 0;
    uint32_t number = 0;
    bool hasQuest = false;
    uint32_t optionFlag = 0;
    std::wstring text;
};
NpcMenuTalk MenuTalkOf(const Data::NPCTalk_Row& talk);

// One entry of the menu, in order.
struct NpcMenuEntry {
    enum Kind : int32_t { Talk = 1, Divider = 2, Goodbye = 3 };
    Kind kind = Talk;
    uint32_t number = 0;
    bool greyed = false;
    std::wstring text;
};
// Categories 0 to 5 in turn, each talk in list order (other categories are not listed);
// a divider after every category that listed something except category 3; "Goodbye"
// last. A talk without a quest whose option flag the player has is greyed.
std::vector<NpcMenuEntry> BuildNpcMenu(const std::vector<NpcMenuTalk>& talks, Data::QuestFlagSet flags);

// How long a passage scrolls: the voice's length when it has one, else 0.3003003 s
// for every space of the text.
double SpeechDuration(const std::wstring& text, double voiceLength);
// The talk's passage for the class: the first whose class is that one, else the first.
Data::RowRef<Data::NPCTextAudio_Row> SelectTalkAudio(const Data::NPCTalk_Row& talk, int32_t classIndex);
// Every run of '\' and '/' becomes one '/'.
std::wstring VoicePath(std::wstring_view path);

// The fading edge over the bottom of a speech: the "TextFade" image across its width.
class TextFadeImage : public Frame {
public:
    TextFadeImage();
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void DrawForeground(const DrawContext& context) override;
    void OnParentResized() override;

private:
    ImageReference image_;
};

// Moves every child but the last (its fade image) up at its speed until none reaches
// below the top; then fires Finished once.
class TextScroller : public Frame {
public:
    TextScroller();
    std::unique_ptr<Control> Clone() const override { return nullptr; }
    void Update(float now, float elapsed) override;

    float speed = 0.0f;           // units per second
    float pendingOffset = 0.0f;   // units moved ahead of time by the wheel
    bool finished = false;
    TextFadeImage* Fade() const { return fade_; }
    Utility::CallbackList<> Finished;

private:
    TextFadeImage* fade_ = nullptr;
};

class NpcDialoguePanel : public Frame, private Audio::StreamedSoundListener {
public:
    static constexpr uint32_t TextColour = 0xFFE3D7A6u;
    static constexpr uint32_t GreyedColour = 0xFF606060u;
    static constexpr float MenuWidth = 344.0f;
    static constexpr float SpeechWidth = 700.0f;
    static constexpr float SpeechHeight = 250.0f;
    static constexpr float VoiceDelay = 0.5f;
    static constexpr float VoiceFade = 1.0f;
    static constexpr const wchar_t* MenuBarImage = L"Art/2DArt/UIImages/NPC/menubar";
    static constexpr const wchar_t* SpeechBarImage = L"Art/2DArt/UIImages/NPC/speechbar";
    static constexpr const wchar_t* DividerImage = L"Art/2DArt/UIImages/NPC/divider";
    static constexpr const wchar_t* TextFadeImageName = L"Art/2DArt/UIImages/NPC/TextFade";

    // What an entry of a list stands for (talk or close); speeches and dividers have none.
    struct DialogueOption {
        enum Kind : int32_t { None = 0, Talk = 1, Close = 3 };
        Kind kind = None;
        uint32_t value = 0;
        bool greyed = false;
    };

    NpcDialoguePanel();
    ~NpcDialoguePanel() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void Update(float now, float elapsed) override;
    void OnVisibilityChanged() override;
    void OnScaleChanged() override;
    void OnMouseWheel(MouseEvent& event) override;
    void OnMoved() override;

    // The HUD owner stores the session (stopping the voice and emptying the panel when
    // one was stored before).
    void SetSession(Network::InstanceSession* session);
    Network::InstanceSession* GetSession() const { return session_; }
    // The NPC's menu when the talk is empty, else the talk's speech.
    virtual void Open(Game::GameObject* npc, const Data::RowRef<Data::NPCTalk_Row>& talk = {});
    // The menu of an NPC of that name: its entries in order, "Goodbye" closing.
    void ShowMenu(const std::wstring& npcName, const std::vector<NpcMenuEntry>& menu);
    // Empties the lists and forgets the NPC, the talk and the scroller; the voice stays.
    virtual void Reset();
    // Stops the voice at once while its start delay runs, else fades it out; its end
    // no longer ends the interaction.
    virtual void StopVoice();

    Game::GameObject* GetNpc() const { return npc_; }
    const Data::RowRef<Data::NPCTalk_Row>& Talk() const { return talk_; }
    Label& NameLabel() const { return *nameLabel_; }
    Frame& BarFrame() const { return *barFrame_; }
    ControlListBox& OptionList() const { return *optionList_; }
    ControlListBox* SpeechList() const { return speechList_; }
    ControlListBox* CurrentList() const { return currentList_; }
    TextScroller* Scroller() const { return scroller_; }
    Audio::StreamedSound* Voice() const { return voice_.get(); }
    int32_t VoiceTalkNumber() const { return voiceTalkNumber_; }
    const std::deque<DialogueOption>& Options() const { return options_; }
    // The record of an entry of the list, or null for a speech or a divider.
    const DialogueOption* OptionOf(const ControlListBox& list, int32_t index) const;
    // The scroll's duration of the current speech (0 in menu mode).
    double Duration() const { return duration_; }

    // The list's hovered entry changed: the entry's colour brightens by half, and back.
    void OnOptionHovered(ControlListBox* list);
    void OnOptionLeft(ControlListBox* list);
    // The entry under the mouse was chosen.
    void OnOptionClicked(ControlListBox* list);
    void OnSpeechFinished();

private:
    void OnStreamFinished(Audio::StreamedSound& stream) override;
    void OnStreamStarted(Audio::StreamedSound&) override {}

    ControlListBox* CreateOptionList(float y);
    void AddOption(ControlListBox& list, const std::wstring& text, DialogueOption::Kind kind, uint32_t value,
                   bool greyed);
    void AddDivider(ControlListBox& list);
    void AddSpeech(ControlListBox& list, const std::wstring& text, double duration);
    void ShowList(ControlListBox& list);
    void FitLists();
    void PlayGreeting(Game::GameObject& npc);
    void BuildSpeech();
    std::vector<NpcMenuEntry> MenuOfNpc() const;
    void ShowNpcName(const std::wstring& npcName);
    void Present(const wchar_t* bar, float width, ControlListBox& list);
    // One 46 per speech: the voice's end and the scroll's end may both end it.
    void EndSpeech();
    AdvancedLabel* EntryLabel(const ControlListBox& list, int32_t index) const;

    Network::InstanceSession* session_ = nullptr;
    Game::GameObject* npc_ = nullptr;
    Data::RowRef<Data::NPCTalk_Row> talk_;
    Frame* barFrame_ = nullptr;
    Label* nameLabel_ = nullptr;
    ControlListBox* optionList_ = nullptr;
    ControlListBox* speechList_ = nullptr;
    ControlListBox* currentList_ = nullptr;
    TextScroller* scroller_ = nullptr;
    std::deque<DialogueOption> options_;
    std::unique_ptr<Audio::StreamedSound> voice_;
    int32_t voiceTalkNumber_ = -1;
    bool closeRequested_ = false;
    bool relayoutRequested_ = false;
    bool speechEnded_ = false;
    double duration_ = 0.0;
};

}  // namespace UI
