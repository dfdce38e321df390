// The client's connection to one instance (game) server: it connects on a worker
// thread, logs in with the ticket in plain, turns the ticket's Salsa20 pair on, keeps
// the connection alive, turns the server's messages into changes of its own records,
// of the client world and of its 52 events, and sends the requests of the in-game UI.
// Ticked once per frame on the main thread.
#pragma once

#include "app/CallbackList.h"
#include "app/MathHelpers.h"
#include "data/NpcTables.h"
#include "data/WorldAreas.h"
#include "ingame/ClientWorld.h"
#include "network/AsyncConnect.h"
#include "network/FrameUpdate.h"
#include "network/LoginMessages.h"
#include "network/MessageDispatcher.h"
#include "network/SessionCipher.h"
#include "network/SharedRecords.h"
#include "network/SockAddr.h"
#include "network/SocketStream.h"
#include "network/game/GameMessages.h"
#include "objects/Actor.h"
#include "objects/GameObjectRegister.h"
#include "objects/NPC.h"
#include "objects/Player.h"
#include "objects/WorldObjectManager.h"
#include "objects/components/InventoryGrid.h"

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Actions {
class CharacterPassiveSkills;
}

namespace Network {

enum class PartyRelation : uint32_t { Leader = 0, Invited = 1, Member = 2, None = 3 };

// A wire member state as a relation: 0 invited, 1 member, 2 leader, else none.
PartyRelation PartyRelationOfWireState(uint8_t state);

struct PartyMember {
    PartyRelation relation = PartyRelation::None;
    const KnownPlayerRecord* player = nullptr;   // null when the player is not known
};

struct PartyRecord {
    uint32_t id = 0;
    std::wstring unused;
    std::wstring text;
    std::wstring leaderName;
    PartyRelation relation = PartyRelation::None;
    std::vector<PartyMember> members;
};

class InstanceSession : public FrameUpdate,
                        public MessageCallback,
                        public Game::WorldObjectListener,
                        public Game::ActorListener,
                        public Game::PlayerListener {
public:
    enum State : uint32_t { Connecting = 0, Failed = 1, Connected = 2, InGame = 3 };
    static constexpr uint16_t kNoStashTab = 0xFFFF;
    static constexpr uint32_t kPingIntervalMs = 500;
    static constexpr uint32_t kPingRepeatMs = 2000;
    static constexpr uint32_t kDesyncDecayMs = 5000;
    static constexpr uint16_t kDesyncLimit = 3;
    static constexpr uint32_t kStashTabRequestMs = 200;

    using Clock = std::function<uint64_t()>;
    // The WorldAreas row of an area key; empty when none.
    using AreaLookup = std::function<Data::RowRef<Data::WorldAreas_Row>(uint32_t key)>;

    // Starts connecting to the first IPv4 address of the list (else the first). An
    // empty list or an address without a text form fails the session at once.
    InstanceSession(InGame::ClientWorld& world, const std::vector<SockAddr>& addresses, uint32_t ticket,
                    std::wstring characterName, const SessionKeyBlock& keyBlock, Clock clock = {},
                    AreaLookup areas = {});
    // Takes a stream already connected (for a connection made by other means, such as
    // tests and tools): the session logs in on it at once.
    InstanceSession(InGame::ClientWorld& world, std::unique_ptr<SocketStream> connected, uint32_t ticket,
                    std::wstring characterName, const SessionKeyBlock& keyBlock, Clock clock = {},
                    AreaLookup areas = {});
    ~InstanceSession() override;
    InstanceSession(const InstanceSession&) = delete;
    InstanceSession& operator=(const InstanceSession&) = delete;

    // ---- the events, numbered 0 to 51 in declaration order
    Utility::CallbackList<std::wstring> Disconnected;                                  // 0
    Utility::CallbackList<> EnteredInstance;                                           // 1
    // The ticket, the local player's character name and the area's row.
    Utility::CallbackList<InstanceTicket, std::wstring, Data::RowRef<Data::WorldAreas_Row>> InstanceTransfer;  // 2
    Utility::CallbackList<uint32_t> QuitTimerStarted;                                  // 3
    Utility::CallbackList<> Unused4;                                                   // 4 never raised
    Utility::CallbackList<std::wstring, std::wstring, std::vector<Items::ChatLink>, uint8_t> ChatReceived;  // 5
    Utility::CallbackList<> LocalPlayerDied;                                           // 6
    Utility::CallbackList<> WorldPanelRequested;                                       // 7
    Utility::CallbackList<> LocalActionStarted;                                        // 8
    Utility::CallbackList<> StashPanelRequested;                                       // 9
    Utility::CallbackList<> SocialPanelRequested;                                      // 10
    Utility::CallbackList<Game::GameObject*, Data::RowRef<Data::NPCTalk_Row>> NpcInteractionStarted;  // 11 (no row: none)
    Utility::CallbackList<> NpcInteractionEnded;                                       // 12
    Utility::CallbackList<uint32_t> RewardChoiceOffered;                               // 13
    Utility::CallbackList<std::vector<uint32_t>> PurchaseListReceived;                 // 14
    Utility::CallbackList<> PanelKind2Requested;                                       // 15
    Utility::CallbackList<> MapDevicePanelRequested;                                   // 16
    Utility::CallbackList<Data::RowRef<Data::WorldAreas_Row>, std::vector<InstanceEntry>> InstanceListReceived;  // 17
    Utility::CallbackList<Data::RowRef<Data::WorldAreas_Row>> AreaChangeNotice;        // 18
    Utility::CallbackList<> AreaChangeNoticeEnded;                                     // 19
    // The gem, the inventory's id and the id of the item it is socketed in.
    Utility::CallbackList<const Items::Item*, uint32_t, uint32_t> GemLevelReady;       // 20
    Utility::CallbackList<const Items::Item*, uint32_t, uint32_t> GemExperienceChanged;  // 21
    Utility::CallbackList<uint8_t> WeaponSetChanged;                                   // 22
    Utility::CallbackList<uint16_t> ServerFrameTimeReceived;                           // 23
    Utility::CallbackList<uint32_t, uint32_t, std::array<uint64_t, 3>> WaypointStateReceived;  // 24
    Utility::CallbackList<KnownPlayerRecord, KnownPlayerRecord> KnownPlayerUpdated;    // 25
    Utility::CallbackList<KnownPlayerRecord> KnownPlayerRemoved;                       // 26
    Utility::CallbackList<PartyRecord> PartyChanged;                                   // 27
    Utility::CallbackList<std::vector<PartyRecord>> InvitationsChanged;                // 28
    Utility::CallbackList<KnownPlayerRecord, PartyRecord> PartyInvitationReceived;     // 29
    Utility::CallbackList<PartyRecord> PartyJoined;                                    // 30
    Utility::CallbackList<uint32_t> PartyLeft;                                         // 31
    Utility::CallbackList<const KnownPlayerRecord*, PartyRelation> PartyMemberChanged; // 32
    Utility::CallbackList<std::vector<PublicPartyRecord>> PublicPartyListReceived;     // 33
    Utility::CallbackList<PartyRecord> PendingPartyUpdated;                            // 34
    Utility::CallbackList<> PendingPartyGone;                                          // 35
    Utility::CallbackList<std::wstring, bool, bool> FriendUpdated;                     // 36
    Utility::CallbackList<std::wstring> FriendRemoved;                                 // 37
    Utility::CallbackList<> Unused38;                                                  // 38 never raised
    Utility::CallbackList<> Unused39;                                                  // 39 never raised
    Utility::CallbackList<TradeRequestRecord> TradeRequestUpdated;                     // 40
    Utility::CallbackList<uint32_t, uint8_t> TradeEnded;                               // 41
    Utility::CallbackList<VoteState> VoteStateReceived;                                // 42
    Utility::CallbackList<uint16_t> StashTabUpdated;                                   // 43
    Utility::CallbackList<> InventoryFullNotice;                                       // 44
    Utility::CallbackList<std::wstring, uint8_t> PvpQueueJoined;                       // 45
    Utility::CallbackList<> PvpQueueCancelled;                                         // 46
    Utility::CallbackList<std::vector<PvpMatchRecord>> PvpMatchListReceived;           // 47
    Utility::CallbackList<uint8_t, float, std::vector<uint16_t>, uint16_t> PvpMatchStateReceived;  // 48
    Utility::CallbackList<uint8_t, uint32_t> PvpMatchEvent;                            // 49
    Utility::CallbackList<std::wstring*> ScreenshotKeyQuery;                           // 50
    Utility::CallbackList<std::array<uint8_t, 6>, std::array<uint8_t, 10>> StatusRecordReceived;  // 51

    // ---- the frame and the connection
    void Tick(uint64_t now, uint32_t elapsedMs) override;
    void OnMessage(SocketStream& stream, std::unique_ptr<Message> message) override;
    // The backend error text of `code` becomes the error; the session fails and stops
    // sending.
    void Disconnect(uint8_t code);
    // Unless failed: message 6 with 0; then either the quit timer (the area keeps the
    // connection) or the end of the session.
    void Leave();
    // Unless failed: message 6 with 1; the server's answer drives the rest.
    void LeaveToCharacterSelection();
    // Runs `call` after `delayMs` of in-game frames.
    void AddDelayedCall(uint32_t delayMs, std::function<void()> call);

    // ---- message handling
    void EnterArea(Data::RowRef<Data::WorldAreas_Row> area, uint32_t seed, const std::vector<uint32_t>& preloadKeys,
                   const Stats::SortedStatList& areaStats);
    // Raises std::runtime_error "Local player object does not exist" for an id the
    // world does not hold.
    void OnPlayerAssigned(uint32_t objectId, uint32_t environmentIndex);
    void SetParty(const PartyRecord& record);

    // ---- requests and chat
    // A chat line typed by the user: a command's request, the line as chat, or both.
    void ServerChatCommand(const std::wstring& line, const std::vector<uint32_t>& links = {});
    void AddFriend(const std::wstring& name);
    void RemoveFriend(const std::wstring& name);
    void AcceptFriend(const std::wstring& name);
    void SetPartyDescription(const std::wstring& text);
    void RequestTrade(uint32_t playerObjectId);
    // Sends the other weapon set (0 for set 2 and above).
    void RequestWeaponSwap();
    // Only names below 32 units and tabs the session knows.
    void RenameStashTab(uint16_t tabIndex, const std::wstring& name);
    // Message 90: the tab now stands at that position of the stash's tab bar; message 92:
    // its colour (0 follows the default tab colour). Both write the tab's record first;
    // tabs the session does not know send nothing.
    void MoveStashTab(uint16_t tabIndex, uint16_t position);
    void SetStashTabColour(uint16_t tabIndex, uint32_t colour);
    void SendEndInteraction();
    // Message 32: the skill id (0: none) bound to skills bar slot 0-7.
    void SetSkillSlot(uint8_t slot, uint16_t skillId);
    // Plain requests: each sends its one message with the fields given.
    void SendChatItemLink(uint32_t linkIndex, uint32_t inventoryId, uint32_t itemId, uint8_t ownInventory);
    void DropHeldItem();
    void TravelToArea(uint32_t areaHash, uint32_t waypointValue, uint8_t ctrlHeld);
    void ApplyItem(uint32_t sourceInventoryId, uint32_t appliedItemId, uint32_t targetInventoryId,
                   uint32_t targetItemId);
    // The item grids' requests. 17: the item into the cursor; 19: the held item at the
    // cell; 20 and 21: a gem out of, or the held gem into, a socket; 28: the held stack
    // onto the item.
    void PickUpItem(uint32_t inventoryId, uint32_t itemId);
    void PlaceItemAt(uint32_t inventoryId, uint32_t x, uint32_t y);
    void UnsocketGem(uint32_t inventoryId, uint32_t itemId, uint32_t socket);
    void SocketGem(uint32_t inventoryId, uint32_t itemId, uint32_t socket);
    void MergeStack(uint32_t inventoryId, uint32_t itemId);
    // 48 and 49: an item the cursor holds by reference (a trade offer, a shop's or a
    // reward's item) placed at a cell or socketed into an item, with the cursor's value.
    void PlaceReferencedItem(uint32_t heldItemId, uint32_t inventoryId, uint32_t x, uint32_t y, uint8_t value);
    void SocketReferencedGem(uint32_t heldGemItemId, uint32_t inventoryId, uint32_t itemId, uint32_t socket,
                             uint8_t value);
    // 71: the item into the local trade offer at the cell (255, 255: any free place);
    // 72: an offered item back out.
    void OfferTradeItem(uint32_t inventoryId, uint32_t itemId, uint8_t x = OfferTradeItemMessage::kNoCell,
                        uint8_t y = OfferTradeItemMessage::kNoCell);
    void WithdrawTradeItem(uint32_t itemId);
    void IgnorePlayer(const std::wstring& name);
    void InviteToParty(const std::wstring& name);
    void KickFromParty(const std::wstring& name);
    // Message 55: joins that party (accepting its invitation, or a public party).
    void JoinParty(uint32_t partyId);
    // Message 56: leaves that party (or declines its invitation).
    void LeaveParty(uint32_t partyId);
    void CancelBuff(uint32_t buffId);
    void SplitStack(uint32_t inventoryId, uint32_t itemId, uint32_t count);
    void AllocatePassive(uint32_t node);
    void DeallocatePassive(uint32_t node);
    void RequestRespawn();
    void ChooseDialogueOption(uint8_t option);
    void RequestPublicParties();
    // Message 59: asks for the members of that public party while it is watched (0 stops
    // watching); the id becomes the pending party, whose messages the session reports.
    void WatchPublicParty(uint32_t partyId);
    void ChooseInstance(uint8_t choice);
    void AcceptTradeRequest(uint32_t requestId);
    // Message 70: declines or closes a trade (0: the current one).
    void SendValue70(uint32_t tradeId);
    void AcceptTrade(uint32_t tradeState);
    // Message 74 with 0.
    void WithdrawTradeAccept();
    void Vote(uint8_t choice);
    void ActivateMapDevice();
    void MoveItemToStashTab(uint16_t tabIndex, uint32_t itemId);
    void MoveItemFromStashTab(uint16_t tabIndex, uint32_t itemId);
    void ReclaimCosmeticEffect(uint32_t inventoryId, uint32_t itemId);
    void ReportPlayer(const std::wstring& text, const std::array<uint8_t, 32>& record, uint8_t kind);
    // Message 88; the text then stays as the account's own status.
    void SetStatusText(const std::wstring& text);
    // The status last set through SetStatusText (empty at first).
    const std::wstring& OwnStatusText() const { return ownStatus_; }
    // Message 105: joins the PvP match at that index of the last list received.
    void JoinPvpMatch(uint16_t matchIndex);
    // Message 103 without fields: leaves the PvP queue.
    void CancelMatchmaking();

    // The first known player whose account name (or character name) equals `name`,
    // A to Z compared without case; null when none.
    const KnownPlayerRecord* FindPlayerByName(const std::wstring& name) const;
    const KnownPlayerRecord* FindPlayerByCharacterName(const std::wstring& name) const;
    // The 32-bit value of the local player's Player state after its name; 0 without.
    uint32_t LocalPlayerValue() const;
    // The world the session fills.
    InGame::ClientWorld& World() const { return world_; }

    // Start an action on the local actor at once; the server hears of it through the
    // predicted action report. Each raises event 8 (StartInteraction only when the
    // action was made).
    void StartInteraction(Game::GameObject& target);
    void StartSkill(uint16_t skillId, uint32_t targetObjectId, uint8_t flags);
    void StartSkillAtLocation(uint16_t skillId, Utility::PointF point, uint8_t flags);
    // Message 36 for an item of inventory set 0. Items of the classes that need a live
    // character outside towns are refused in a town or at life 0; an item the set does
    // not hold is refused. Whether it sent.
    bool UseItem(uint32_t inventoryId, uint32_t itemId);
    // Marks the gem in that socket as having its level-up notice dismissed and sends
    // message 93; nothing without the item, its sockets or a gem there.
    void DismissGemLevelUp(uint32_t inventoryId, uint32_t itemId, uint32_t socketIndex);

    // A client-side line for the chat: raised as a chat message with no sender and flag
    // 0x02 (always shown).
    void LocalChatLine(const std::wstring& text);
    // Adds or replaces the known player of that account name and raises event 25; the
    // social messages and tools that seed the session's players call it.
    void UpsertKnownPlayer(const KnownPlayerRecord& record);

    // ---- what the in-game state and the UI read and write
    State GetState() const { return state_; }
    const std::wstring& ErrorText() const { return errorText_; }
    uint32_t RoundTripMs() const { return roundTripMs_; }
    bool AwaitingPong() const { return awaitingPong_; }
    bool LeaveRaisesEvent() const { return leaveRaisesEvent_; }
    // The area's quit-timer flag, as the area message sets it.
    void SetLeaveRaisesEvent(bool raises) { leaveRaisesEvent_ = raises; }
    uint8_t WeaponSet() const { return weaponSet_; }
    const std::vector<StashTabRecord>& StashTabs() const { return stashTabs_; }
    void RequestStashTab(uint16_t tabIndex) { pendingStashTab_ = tabIndex; }
    uint16_t PendingStashTab() const { return pendingStashTab_; }
    // The whole tab list at once; the tools and tests that seed a session's stash call it
    // (the server fills it through the local player's message).
    void ReplaceStashTabs(std::vector<StashTabRecord> tabs) { stashTabs_ = std::move(tabs); }
    // The map device's inventory, of the own set (0: none). Which message names it is not
    // read yet: its owner sets it.
    uint32_t MapDeviceInventoryId() const { return mapDeviceInventory_; }
    void SetMapDeviceInventoryId(uint32_t inventoryId) { mapDeviceInventory_ = inventoryId; }
    void SetPendingPartyId(uint32_t id) { pendingPartyId_ = id; }
    uint32_t PendingPartyId() const { return pendingPartyId_; }
    const PartyRecord& Party() const { return party_; }
    const std::vector<PartyRecord>& Invitations() const { return invitations_; }
    const std::map<std::wstring, std::pair<bool, bool>>& Friends() const { return friends_; }
    const std::map<std::wstring, KnownPlayerRecord>& KnownPlayers() const { return knownPlayers_; }
    const std::array<uint8_t, 16>& StatusRecord() const { return statusRecord_; }
    // The league the playing character belongs to (empty until the owner sets it).
    const std::wstring& LeagueName() const { return leagueName_; }
    void SetLeagueName(std::wstring name) { leagueName_ = std::move(name); }
    void SetCursorGroundPosition(float x, float y) { cursorGroundPosition_ = {x, y}; }
    // The cursor's ground point in whole world units, as predicted actions without a
    // target send it.
    std::pair<int32_t, int32_t> CursorTarget() const;
    Game::Actor* LocalActor() const { return localActor_; }
    // The local character's passive allocation: made by the first message 23 (the graph
    // it needs is loaded then); its level follows each message 23 and every level-up of
    // the local player. Null before.
    const Actions::CharacterPassiveSkills* PassiveSkills() const { return passiveSkills_.get(); }
    // Set 0 holds the local player's own inventories; set 1 the other set the server
    // names.
    Game::InventorySet& Inventories(size_t set) { return inventories_[set == 0 ? 0 : 1]; }
    const std::vector<Game::GameObjectTypeHandle>& DerivedTypes() const { return derivedTypes_; }
    struct AreaPlayer {
        Game::Player* player;
        bool inMyParty;
    };
    const std::vector<AreaPlayer>& AreaPlayers() const { return areaPlayers_; }
    const std::vector<Game::GameObject*>& AreaPortals() const { return areaPortals_; }
    // The area's NPCs whose marker is on, kept up as their markers change.
    const std::vector<Game::NPC*>& FlaggedNpcs() const { return flaggedNpcs_; }
    // The stream once connected (null before), for the UI's own messages.
    SocketStream* Stream() const { return stream_.get(); }
    // What the ticket and key block hold now (both zero once connected).
    uint32_t Ticket() const { return loginMessage_.ticket; }
    const SessionKeyBlock& KeyBlock() const { return keyBlock_; }

    // The world-object listener: players, NPCs and portals of the area.
    void OnObjectAdded(Game::GameObject& object) override;
    void OnObjectRemoved(Game::GameObject& object) override;
    void OnObjectWake(Game::GameObject&) override {}
    void OnObjectSleep(Game::GameObject&) override {}
    // The local actor started an action: unless its sequence number has bit 15 set,
    // message 13 (with a target) or 14 (at the cursor's ground point, which becomes
    // the action's target point).
    void OnActionStarting(Actions::Action& action) override;
    // The local player's level notification.
    void OnLevelChanged(int32_t level) override;
    Actions::CharacterPassiveSkills& PassiveRecord();

private:
    struct DelayedCall {
        uint32_t msLeft;
        std::function<void()> call;
    };

    void Begin(InGame::ClientWorld& world);
    void OnNpcMarkerChanged(Game::NPC* npc);
    void OnConnected();
    void Fail(std::wstring text);
    void Send(const Message& message);
    // Message 43: a name, the list (friends or ignore) and the operation.
    void SendSocialListRequest(const std::wstring& name, uint8_t list, uint8_t action);
    void Handle(const Message& message);
    Data::RowRef<Data::WorldAreas_Row> FindArea(uint32_t key) const;
    void OnSpeechLine(const std::wstring& speaker, const std::wstring& text, uint32_t delayMs);
    void UpdateParty(const PartyStateMessage& message);
    void RemoveParty(uint32_t id);
    bool InMyParty(const std::wstring& characterName) const;
    void OnInstanceTransfer(const InstanceTransferMessage& message);
    void AddGemExperience(uint32_t amount);
    // The talk row at `option` in the list of the object's NPC; none for 255, for an
    // option past the list and for an object that is not an NPC.
    Data::RowRef<Data::NPCTalk_Row> TalkOf(Game::GameObject& object, uint8_t option) const;
    // The local actor ready for a skill request: none in a town or without a local player.
    Game::Actor* SkillActor() const;

    InGame::ClientWorld& world_;
    Clock clock_;
    AreaLookup areas_;
    std::unique_ptr<SocketStream> stream_;
    std::unique_ptr<Utility::AsyncConnect> pendingConnect_;
    InstanceLoginMessage loginMessage_;
    SessionKeyBlock keyBlock_;
    GameMessageFactory gameHandler_{static_cast<MessageCallback&>(*this)};
    MessageDispatcher dispatcher_;
    State state_ = Failed;
    bool leaveRaisesEvent_ = false;
    std::wstring errorText_;
    uint64_t lastPingTime_ = 0;
    bool awaitingPong_ = false;
    uint32_t roundTripMs_ = 0;
    uint64_t lastDesyncDecay_ = 0;
    std::vector<StashTabRecord> stashTabs_;
    uint16_t pendingStashTab_ = kNoStashTab;
    uint32_t mapDeviceInventory_ = 0;
    uint64_t nextStashTabRequest_ = 0;
    std::map<std::wstring, std::pair<bool, bool>> friends_;
    std::vector<PartyRecord> invitations_;
    PartyRecord party_;
    uint32_t pendingPartyId_ = 0;
    // Ordered by name so that walks of the known players never depend on hashing.
    std::map<std::wstring, KnownPlayerRecord> knownPlayers_;
    // The record a change replaced, held for the change's event: copied into the same
    // strings each time, not made and freed per change (a change raised while another's
    // event runs keeps its own).
    KnownPlayerRecord replaced_;
    bool replacing_ = false;
    std::array<uint8_t, 16> statusRecord_{};
    std::pair<float, float> cursorGroundPosition_{};
    Game::Actor* localActor_ = nullptr;
    Game::Player* localPlayer_ = nullptr;
    std::vector<Game::GameObjectTypeHandle> derivedTypes_;
    std::vector<AreaPlayer> areaPlayers_;
    std::vector<Game::GameObject*> areaPortals_;
    std::wstring leagueName_;
    std::wstring ownStatus_;
    // Every NPC of the area whose marker changes the session hears, and those flagged.
    std::vector<Game::NPC*> areaNpcs_;
    std::vector<Game::NPC*> flaggedNpcs_;
    uint8_t weaponSet_ = 0;
    std::array<Game::InventorySet, 2> inventories_;
    std::unique_ptr<Actions::CharacterPassiveSkills> passiveSkills_;
    std::vector<DelayedCall> delayedCalls_;
    bool listening_ = false;
};

}  // namespace Network
