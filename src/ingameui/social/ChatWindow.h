// The in-game chat: the log of received lines, the channel list, the input line with its
// prefix rules, whisper names, item links and history, and the two hide settings. It has
// two faces: closed, where only the log shows and its lines fade some seconds after they
// came, and open, where a dark background, the channel list and the input line show and
// every line is fully visible. It talks to the server only through the instance session.
#pragma once

#include "app/CallbackList.h"
#include "ingameui/social/ChatCommands.h"
#include "objects/WorldObjectManager.h"
#include "ui/Frame.h"
#include "ui/controls/AdvancedTextBox.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace UI {

class CheckBox;
class ComboBox;
class ControlListBox;
class Label;
class ButtonBase;
class ItemPicture;
class ItemPreview;
class Scrollbar;

// The lines sent (or abandoned), oldest first, at most 200; Up and Down walk them.
class SentLineHistory {
public:
    static constexpr size_t kLimit = 200;
    // The same line as the newest again only moves the cursor past the newest.
    void Add(const SentLine& entry);
    bool HasPrevious() const { return cursor_ >= 1 && cursor_ - 1 < entries_.size(); }
    bool HasNext() const { return cursor_ + 1 < entries_.size(); }
    // The cursor steps when the step stays inside; the entry at the cursor.
    const SentLine& Previous();
    const SentLine& Next();
    const std::deque<SentLine>& Entries() const { return entries_; }
    size_t Cursor() const { return cursor_; }

private:
    std::deque<SentLine> entries_;
    size_t cursor_ = 0;
};

// The input line: at most 1024 characters; the caret never rests inside an item link;
// a recognised whisper prefix is pinned at the left.
class ChatInputBox : public AdvancedTextBox {
public:
    static constexpr uint32_t kMaxLength = 1024;
    explicit ChatInputBox(ItemLinkSet& links);
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    void OnKeyDown(KeyEvent& event) override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;
    void DrawBorder(const DrawContext& context) override;
    void DrawForeground(const DrawContext& context) override;
    // Scrolls as the base box does; while a pinned prefix is set and the line is
    // scrolled, the text after it scrolls in the area right of the pinned part.
    void SetCaretPosition(int32_t index) override;

    // The caret inside a link moves to its start (direction < 0), its end (> 0) or the
    // nearer of both (0, the end only when strictly nearer); without a selection the
    // anchor follows.
    void SnapCaretOutOfLink(int direction);
    // The first `length` characters stay visible at the left (0: none).
    void SetPinnedPrefix(int32_t length);
    int32_t PinnedPrefix() const { return pinned_; }
    // The box-local rectangle of the pinned characters and the divider after them (empty
    // without a pinned prefix).
    RectF PinnedRect();
    // The text area's left inset as the box itself sets it.
    int32_t BaseInset() const { return baseInset_; }
    // The typed text (the box keeps what was typed as it stands).
    std::wstring Text() const { return GetText(); }

    // Asked first with every key: true when the key was the owner's alone.
    std::function<bool(KeyEvent&)> beforeKey;
    // Where the caret goes once the key that made an edit has been handled.
    std::optional<int32_t> caretAfterEdit;

private:
    // The width (units) of the first `count` characters as laid out, unscrolled.
    float LeadingWidth(int32_t count);
    // Whether the pinned characters are drawn apart, left of the scrolled text.
    bool PinnedApart() const { return pinned_ > 0 && FirstVisible() > 0 && GetTextInset() != baseInset_; }

    ItemLinkSet& links_;
    int32_t pinned_ = 0;
    int32_t baseInset_ = 0;
    // A mouse press began inside the pinned rectangle.
    bool pinnedDrag_ = false;
};

class ChatWindow : public Frame, public Game::WorldObjectListener {
public:
    enum Channel : int32_t { Local = 0, Global = 1, Party = 2, Whisper = 3, Server = 4, Trade = 5 };
    static constexpr uint32_t kFadeDurationMs = 200;
    static constexpr uint8_t kOpenAlpha = 140;
    static constexpr uint8_t kPeekAlpha = 80;
    static constexpr uint32_t kUnknownNameColour = 0xFFED1C24;

    // `clock` gives milliseconds (default: the system's tick count).
    explicit ChatWindow(ChatContext::Clock clock = {});
    ~ChatWindow() override;
    std::unique_ptr<Control> Clone() const override { return nullptr; }

    // Binds the session chat arrives from and goes to, and whose world's players are
    // nearby (none: nothing is sent or received). The same session again does nothing.
    void SetSession(Network::InstanceSession* session);

    virtual void SelectChannel(int32_t channel);
    // The channel the channel list shows (7 when none).
    int32_t SelectedChannel() const;
    virtual void OpenInput();
    // Closes without sending; a line typed behind the prefix goes to the history.
    virtual void CloseInput();
    // Sends (or runs) the typed line, then leaves the prefix alone and closes.
    virtual void SubmitInput();
    bool IsInputOpen() const { return inputOpen_; }
    void WhisperTo(const std::wstring& name);
    void SetChannelShown(uint32_t channel, bool shown);
    // A client text on a channel ("sender: text" with a sender).
    virtual void AddMessage(const std::wstring& text, int32_t channel, const std::wstring& sender);
    void OnChatMessage(const std::wstring& sender, const std::wstring& text, const std::vector<Items::ChatLink>& links,
                       uint8_t flags);
    // Links the item of an inventory into the line at the caret (own: the player's own
    // inventories, else the foreign set); refused when the set is full or the item is
    // not found.
    bool InsertItemLink(bool ownInventory, uint32_t inventoryId, uint32_t itemId);

    // The input line's rules.
    struct PrefixRegion {
        bool found = false;
        size_t start = 0;
        size_t end = 0;
    };
    PrefixRegion FindPrefixRegion(size_t from, bool fromZero) const;
    std::wstring TextAfterPrefix();
    void ResetInput();
    void RestoreSentLine(const SentLine& line);
    // Chooses a completion row (click, Tab, Enter or Space).
    void CompleteName(size_t row);
    void CloseCompletionList();
    std::wstring FindNearbyPlayerName(const std::wstring& name) const;
    // True when the session knows the name as an online player, or a player by that
    // name is nearby.
    bool IsKnownPlayer(const std::wstring& name) const;
    // The input's colour runs: a leading whisper prefix in red when the name is not
    // known, the rest in the input colour.
    std::vector<ChatRun> InputColouring(const std::wstring& text) const;

    void Update(float now, float elapsed) override;
    void DrawBackground(const DrawContext& context) override;
    void DrawBorder(const DrawContext& context) override;
    void DrawForeground(const DrawContext& context) override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseWheel(MouseEvent& event) override;
    void OnFocusGained() override;
    void OnResized() override;

    // A player's character entered (left) the area: whisper names and completion know it.
    void NearbyPlayerEntered(const std::wstring& name) { nearby_.insert(name); }
    void NearbyPlayerLeft(const std::wstring& name) { nearby_.erase(name); }
    void OnObjectAdded(Game::GameObject& object) override;
    void OnObjectRemoved(Game::GameObject& object) override;
    void OnObjectWake(Game::GameObject&) override {}
    void OnObjectSleep(Game::GameObject&) override {}

    ChatContext& Chat() { return chat_; }
    const ChatContext& Chat() const { return chat_; }
    ChatInputBox& Input() { return *input_; }
    ComboBox& ChannelList() { return *channelList_; }
    CheckBox& HideGlobalBox() { return *hideGlobal_; }
    CheckBox& HideTradeBox() { return *hideTrade_; }
    Frame& Options() { return *options_; }
    ControlListBox& CompletionList() { return *completion_; }
    const std::vector<std::wstring>& CompletionCandidates() const { return candidates_; }
    const SentLineHistory& History() const { return history_; }
    const std::set<std::wstring>& NearbyPlayers() const { return nearby_; }
    bool IsFaded() const { return faded_; }
    uint8_t CurrentAlpha() const { return currentAlpha_; }
    uint8_t TargetAlpha() const { return targetAlpha_; }
    // The log's scroll bar, in rows of shown lines: its position is the first row drawn
    // (counted from the oldest), its page the rows that fit. While it sticks to the
    // bottom, new lines scroll into view.
    Scrollbar& LogScrollbar() { return *scrollbar_; }
    bool SticksToBottom() const { return stickToBottom_; }
    // The shown lines in drawing order, top to bottom, and the row height.
    std::vector<const ChatLine*> ShownRows() const;
    float RowHeight() const;
    // The top of the row at `index` of `count` drawn rows `rowHeight` high (window units;
    // the newest row ends where the input line begins). The height is the caller's: it is
    // measured once for all the rows.
    float RowTop(size_t index, size_t count, float rowHeight) const;
    // The x (window units) at which a character of a drawn line begins.
    float RowTextX(const ChatLine& line, size_t offset) const;
    // Moves the log by whole rows (positive: older lines).
    void ScrollBy(int32_t rows);
    // The log line drawn under a point of the window (local units), or null.
    const ChatLine* LineAt(PointF local) const;
    // The mouse entered (left) the log's scroll bar: the closed chat peeks (fades back).
    void OnLogHover(bool inside);

    // The pictures over item links: those of the rows drawn (one per link) and those of
    // the input line (one per link, in offset order).
    std::vector<ItemPicture*> LogLinkPictures() const;
    std::vector<ItemPicture*> InputLinkPictures() const;
    // Drops the input line's link pictures and makes one for each link again, over the
    // link's first three characters.
    void RebuildLinkPictures();
    // The preview of the linked item under the mouse (in the open chat's rows or the
    // input line), shown above the mouse on top of the interface; null when none.
    ItemPreview* LinkPreview() const { return linkPreview_.get(); }

    // Sounds the chat asks for are played once per frame through this.
    std::function<void(const std::wstring& path)> playSound;

    Utility::CallbackList<uint32_t, bool> ChannelShownChanged;
    Utility::CallbackList<> FadeInStarted;
    Utility::CallbackList<> FadeOutStarted;
    Utility::CallbackList<> InputOpened;
    // A right click on a line with a sender: whom the player menu opens for.
    Utility::CallbackList<ChatLineTarget> LineClicked;

protected:
    bool inputOpen_ = false;

private:
    uint64_t Now() const;
    // The rows' font at the window's scale.
    FontDescription RowFont() const;
    // The item of an inventory of the session's own set or its foreign set, or null.
    const Items::Item* FindLinkedItem(bool ownInventory, uint32_t inventoryId, uint32_t itemId) const;
    void FadeTo(bool open, uint8_t alpha);
    void FadeOut();
    void ApplyChannelPrefix();
    void SelectListChannel(int32_t channel);
    void DeletePrefixRegion(size_t from);
    void SetInputText(const std::wstring& text, size_t caret);
    bool OnInputKeyDown(KeyEvent& event);
    void OnInputChanged();
    void OnInputInserted(TextChangeEvent& event, bool insertion);
    void OnInputEdit(TextChangeEvent& event);
    void OnHideToggled(uint32_t channel, bool checked);
    void Layout();
    void OnSettingChanged(const std::wstring& section, const std::wstring& key);
    // Rows that fit between the top of the log and the input line.
    size_t RowCapacity() const;
    // The scroll bar's range and page follow the shown lines; sticking, it shows the last.
    void SyncLogScrollbar();
    void ScrollLogToEnd();
    void OnLogScrolled(int32_t delta);
    // The item of an inventory as the session holds it, or null.
    std::shared_ptr<const Items::Item> FindLinkedItemShared(bool ownInventory, uint32_t inventoryId,
                                                            uint32_t itemId) const;
    // Makes the pictures of the drawn rows' links, places them and drops those of rows
    // no longer drawn.
    void PlaceLogPictures();
    // Places the input line's pictures over their links as the line scrolls.
    void PlaceInputPictures();
    void DropInputPictures();
    // The item of the link under a point of the screen (pixels), or null.
    std::shared_ptr<const Items::Item> LinkItemAt(PointF screen);
    void UpdateLinkPreview();
    bool settingsBound_ = false;

    ChatContext chat_;
    ChatContext::Clock clock_;
    Frame* options_ = nullptr;
    CheckBox* hideGlobal_ = nullptr;
    CheckBox* hideTrade_ = nullptr;
    Label* hideGlobalLabel_ = nullptr;
    Label* hideTradeLabel_ = nullptr;
    ButtonBase* close_ = nullptr;
    ComboBox* channelList_ = nullptr;
    ChatInputBox* input_ = nullptr;
    ControlListBox* completion_ = nullptr;
    std::vector<std::wstring> candidates_;
    std::set<std::wstring> nearby_;
    SentLineHistory history_;
    std::vector<std::wstring> frameSounds_;
    Network::InstanceSession* session_ = nullptr;
    bool fading_ = false;
    bool faded_ = false;
    bool editing_ = false;
    bool cleaning_ = false;
    // An edit that touched links: as typed and as widened to take the links whole.
    std::optional<std::pair<ItemLinkSet::TextEdit, ItemLinkSet::TextEdit>> pendingEdit_;
    uint8_t startAlpha_ = 0;
    uint8_t targetAlpha_ = 0;
    uint8_t currentAlpha_ = 0;
    uint64_t fadeStart_ = 0;
    uint32_t fadeDuration_ = kFadeDurationMs;
    Scrollbar* scrollbar_ = nullptr;
    bool stickToBottom_ = true;
    bool logHovered_ = false;

    // A link picture and the item it shows, which it refers to while it lives.
    struct LinkPicture {
        uint64_t serial = 0;   // the log line's (input pictures: 0)
        size_t offset = 0;
        ItemPicture* control = nullptr;
        std::shared_ptr<const Items::Item> item;
        size_t length = 0;   // the link's characters (input pictures)
    };
    std::vector<LinkPicture> logPictures_;
    std::vector<LinkPicture> inputPictures_;
    // The preview goes before its item.
    std::shared_ptr<const Items::Item> previewItem_;
    std::unique_ptr<ItemPreview> linkPreview_;
};

}  // namespace UI
