// The messages of the game connection (client and instance server), each described by
// its field list, and the factory that reads the 51 kinds the server sends. Ids that
// share a shape use the classes of MessageShapes.h; GameMessageId names them all. The
// server's kinds are recycled: each is read into one that went before it.
#pragma once

#include "items/ChatRecords.h"
#include "items/InventoryRecords.h"
#include "items/InventoryGrid.h"
#include "network/MessageDispatcher.h"
#include "network/MessageShapes.h"
#include "network/SharedRecords.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Network {

namespace GameMessageId {
// Client to server.
constexpr uint8_t kInstanceLogin = 1, kChatItemLink = 3, kChatInput = 4, kLeaveInstance = 6, kPing = 8,
                  kUseSkillOnTarget = 13, kUseSkillAtLocation = 14, kPickUpItem = 17, kDropHeldItem = 18,
                  kPlaceItemAtCell = 19, kUnsocketGem = 20, kSocketGem = 21, kLevelUpGem = 22,
                  kAllocatePassive = 24, kDeallocatePassive = 25, kMergeStack = 28, kCancelBuff = 29,
                  kTravelToArea = 31, kSetSkillSlot = 32, kRespawn = 34, kUseItem = 36, kApplyItem = 37,
                  kSplitStack = 39, kTerrainHashes = 40, kSocialListRequest = 43, kNpcDialogueChoice = 44,
                  kEndInteraction = 46, kPlaceOfferedItem = 48, kSocketOfferedGem = 49, kPartyInvite = 53,
                  kPartyKick = 54, kJoinParty = 55, kLeaveParty = 56, kPartyDescription = 58,
                  kPublicPartyJoinRequest = 59, kRequestPublicParties = 65, kInstanceChoice = 68,
                  kAcceptTradeRequest = 69, kCancelTrade = 70, kOfferTradeItem = 71, kWithdrawTradeItem = 72,
                  kAcceptTrade = 73, kWithdrawTradeAccept = 74, kTradeRequest = 77, kVote = 79,
                  kRequestStashTab = 85, kStatusText = 88, kMoveStashTab = 90, kRenameStashTab = 91,
                  kStashTabColour = 92, kDismissGemLevelUp = 93, kActivateMapDevice = 94, kWeaponSwap = 95,
                  kMoveItemToStashTab = 98, kMoveItemFromStashTab = 99, kRequestPvpMatches = 103,
                  kJoinPvpMatch = 105, kReportPlayer = 108, kReclaimCosmeticEffect = 109;
// Server to client.
constexpr uint8_t kIgnoredCodeText = 2, kChat = 5, kPong = 9, kArea = 10, kDerivedObjectTypes = 11,
                  kLocalPlayer = 12, kDisconnectReason = 15, kInstanceTransfer = 16, kPassiveSkills = 23,
                  kIgnoredNameValueList = 27, kWaypointState = 30, kStatusRecord = 33, kPlayerDied = 35,
                  kOpenPanel = 38, kNpcInteraction = 45, kOpenRewardWindow = 47, kOpenPurchaseWindow = 50,
                  kIgnoredIdFlag = 51, kPortalList = 52, kKnownPlayer = 60, kKnownPlayerRemoved = 61,
                  kPartyState = 62, kPartyGone = 63, kInvitationGone = 64, kPublicPartyList = 66,
                  kInstanceList = 67, kTradeRequestState = 75, kTradeEnded = 76, kActionsBlocked = 78,
                  kVoteState = 80, kInventorySetChange = 81, kInventoryAdd = 82, kInventorySetRemove = 83,
                  kGemExperience = 84, kStashTabUpdate = 86, kFriendEntry = 87, kTimedAreaEffect = 89,
                  kWeaponSet = 96, kSetEnvironment = 97, kInventoryFull = 100, kPvpQueueJoined = 101,
                  kPvpQueueCancelled = 102, kPvpMatchList = 104, kPvpMatchState = 106, kPvpMatchEvent = 107,
                  kServerFrameTime = 110, kAreaChangeNotice = 111, kEndAreaChangeNotice = 112,
                  kIgnored113 = 113, kIgnored114 = 114, kIgnoredIdPairList = 115;
}  // namespace GameMessageId

// Declares a message of its own id with default members.
#define DKR_GAME_MESSAGE(Name, Id)                 \
    static constexpr uint8_t kId = Id;             \
    Name() : FieldMessage(kId) {}                  \
    DKR_FIELD_MESSAGE(Name)

// ---- session, area and instance

struct InstanceLoginMessage final : FieldMessage {
    // Sets kId to 1 and hands it to the FieldMessage base. The client's messages, like this one,
    // lack the RecycledMessage base that the server's have.
    DKR_GAME_MESSAGE(InstanceLoginMessage, GameMessageId::kInstanceLogin);
    std::wstring characterName;
    uint32_t ticket = 0;
    // The one field list serves every visitor: V decides what is done with a field, and each call
    // returns something that takes the next one. The order of the calls is therefore the wire
    // order, and moving a field changes the protocol even though it still compiles.
    template <class V> void Fields(V& v) { v(characterName)(ticket); }
};

// A stat of the area: 16-bit id and 32-bit value on the wire.
struct AreaStat {
    uint16_t id = 0;
    uint32_t value = 0;
    // Each stat takes six bytes, 2 for the id and 4 for the value.
    template <class V> void Fields(V& v) { v(id)(value); }
};

// Because the object is reused, the default values below hold only for a newly built one. Each
// member has to appear in Fields, or it would keep what the previous message left in it.
struct AreaMessage final : FieldMessage, RecycledMessage<AreaMessage> {
    DKR_GAME_MESSAGE(AreaMessage, GameMessageId::kArea);
    uint32_t areaHash = 0;
    // Stays in the field list although unused, because the fields after it can be found only by
    // reading past it.
    std::wstring text;            // not used by the client
    uint32_t seed = 0;
    uint8_t byte = 0;             // not used by the client
    uint32_t flags = 0;           // little-endian; bit 0: leaving keeps the connection
    std::vector<uint32_t> preloads;   // object type keys
    std::vector<AreaStat> stats;
    template <class V> void Fields(V& v)
    {
        // The number in List is the size of the count in bytes. With 3 preloads and 2 stats the
        // lists take 2 + 12 and 2 + 12 bytes. Le marks the field that is little-endian on the
        // wire; the others use the stream's own order.
        v(areaHash)(text)(seed)(byte)(Le(flags))(List<2>(preloads))(List<2>(stats));
    }
};

// n MonsterVarieties row indices (one block, little-endian) and then n variant numbers.
struct DerivedObjectTypesMessage final : FieldMessage, RecycledMessage<DerivedObjectTypesMessage> {
    DKR_GAME_MESSAGE(DerivedObjectTypesMessage, GameMessageId::kDerivedObjectTypes);
    std::vector<uint16_t> rowIndices;
    std::vector<uint8_t> variants;
    // One 16-bit count serves both vectors, so they must be of equal length when written, and
    // rowIndices[i] belongs with variants[i]. Three objects take 2 + 6 + 3 = 11 bytes.
    template <class V> void Fields(V& v) { v(Grouped<2>(rowIndices, variants)); }
};

// Has no id and no FieldMessage base, so it cannot be sent alone; it travels in the list of
// LocalPlayerMessage. The name varies in length, so the offsets of the fields after it differ from
// tab to tab.
struct StashTabRecord {
    uint32_t inventoryId = 0;
    uint32_t colour = 0;
    std::wstring name;
    uint16_t position = 0;
    uint8_t removeOnly = 0;
    uint8_t hidden = 0;
    uint8_t customisable = 0;
    template <class V> void Fields(V& v) { v(inventoryId)(colour)(name)(position)(removeOnly)(hidden)(customisable); }
};

struct LocalPlayerMessage final : FieldMessage, RecycledMessage<LocalPlayerMessage> {
    // Marks the absence of an environment. Zero cannot do so, because it is itself a row index,
    // and it is also what a newly built message holds.
    static constexpr uint32_t kNoEnvironment = 0xFFFFFFFF;
    DKR_GAME_MESSAGE(LocalPlayerMessage, GameMessageId::kLocalPlayer);
    uint32_t playerObjectId = 0;
    std::vector<StashTabRecord> stashTabs;
    std::wstring statusText;
    uint32_t environment = 0;    // an Environments row index
    uint8_t weaponSet = 0;
    template <class V> void Fields(V& v) { v(playerObjectId)(List<2>(stashTabs))(statusText)(environment)(weaponSet); }
};

struct InstanceTransferMessage final : FieldMessage, RecycledMessage<InstanceTransferMessage> {
    DKR_GAME_MESSAGE(InstanceTransferMessage, GameMessageId::kInstanceTransfer);
    uint32_t ticket = 0;
    uint32_t value = 0;          // not used by the client
    uint32_t areaHash = 0;
    // The count is one byte, so at most 255 addresses fit. The key block comes after the list, and
    // its position depends on how many addresses were sent.
    std::vector<SockAddr> addresses;
    SessionKeyBlock keyBlock;
    template <class V> void Fields(V& v) { v(ticket)(value)(areaHash)(List<1>(addresses))(keyBlock); }
};

// 192 waypoint bits in three little-endian words.
struct WaypointStateMessage final : FieldMessage, RecycledMessage<WaypointStateMessage> {
    DKR_GAME_MESSAGE(WaypointStateMessage, GameMessageId::kWaypointState);
    uint32_t waypointValue = 0;
    std::array<uint64_t, 3> waypoints{};
    // The range test comes first and stops the evaluation, so bit 192 gives false instead of
    // reading a fourth word. For bit 70 the word is 70 / 64 = 1 and the shift 70 % 64 = 6. The
    // operators bind as %, then >>, then &, so no inner parentheses are needed.
    bool Has(uint32_t bit) const { return bit < 192 && (waypoints[bit / 64] >> bit % 64 & 1) != 0; }
    // The words are listed one by one so that each passes through Le, while waypointValue before
    // them does not. The body is 4 + 24 = 28 bytes.
    template <class V> void Fields(V& v) { v(waypointValue)(Le(waypoints[0]))(Le(waypoints[1]))(Le(waypoints[2])); }
};

struct PortalRecord {
    uint32_t objectId = 0;
    // A row index, unlike the area hash by which AreaMessage and InstanceListMessage name an area;
    // the two are not interchangeable.
    uint32_t destination = 0;    // a WorldAreas row index
    std::wstring ownerName;
    template <class V> void Fields(V& v) { v(objectId)(destination)(ownerName); }
};

struct PortalListMessage final : FieldMessage, RecycledMessage<PortalListMessage> {
    DKR_GAME_MESSAGE(PortalListMessage, GameMessageId::kPortalList);
    std::vector<PortalRecord> portals;
    template <class V> void Fields(V& v) { v(List<1>(portals)); }
};

struct InstanceEntry {
    // The one field of this record that is little-endian; closingDelay right after it uses the
    // stream's own order.
    uint64_t creationTime = 0;   // seconds since 1970, little-endian
    // Held unsigned, so convert it to a signed 32-bit value before comparing or subtracting:
    // 0xFFFFFFFF stands for -1 second, not for some 136 years.
    uint32_t closingDelay = 0;   // a signed count of seconds
    // Subtract 1 to get a zero-based row index, and check for 0 first, since it would wrap round.
    uint8_t realm = 0;           // a Realms row number from 1
    // A list inside a list: each instance has its own one-byte count of names. Entries thus differ
    // in size, and the next one is found only by reading this one to its end.
    std::vector<std::wstring> players;
    template <class V> void Fields(V& v) { v(Le(creationTime))(closingDelay)(realm)(List<1>(players)); }
};

struct InstanceListMessage final : FieldMessage, RecycledMessage<InstanceListMessage> {
    DKR_GAME_MESSAGE(InstanceListMessage, GameMessageId::kInstanceList);
    uint32_t areaHash = 0;
    uint8_t byte = 0;            // not used by the client
    std::vector<InstanceEntry> instances;
    template <class V> void Fields(V& v) { v(areaHash)(byte)(List<1>(instances)); }
};

struct TimedAreaEffectMessage final : FieldMessage, RecycledMessage<TimedAreaEffectMessage> {
    // Compare index with this before using it. A newly built message holds 0, which is not the
    // same as having no index.
    static constexpr uint32_t kNoIndex = 0xFFFFFFFF;
    DKR_GAME_MESSAGE(TimedAreaEffectMessage, GameMessageId::kTimedAreaEffect);
    uint32_t firstValue = 0;
    uint32_t pair1 = 0;
    uint32_t pair2 = 0;
    float secondValue = 0;
    float thirdValue = 0;
    uint32_t index = 0;
    uint8_t byte = 0;
    template <class V> void Fields(V& v) { v(firstValue)(pair1)(pair2)(secondValue)(thirdValue)(index)(byte); }
};

// ---- chat, social, party and PvP

struct ChatItemLinkMessage final : FieldMessage {
    DKR_GAME_MESSAGE(ChatItemLinkMessage, GameMessageId::kChatItemLink);
    uint32_t linkIndex = 0;
    uint32_t inventoryId = 0;
    uint32_t itemId = 0;
    uint8_t ownInventory = 0;
    // Three 32-bit values of the same type stand side by side, so swapping two of them compiles
    // and sends a wrong link. The body is 13 bytes.
    template <class V> void Fields(V& v) { v(linkIndex)(inventoryId)(itemId)(ownInventory); }
};

// At most 255 link indices: more raise std::runtime_error before anything is written.
struct ChatInputMessage final : FieldMessage {
    DKR_GAME_MESSAGE(ChatInputMessage, GameMessageId::kChatInput);
    std::wstring text;
    std::vector<uint32_t> linkIndices;
    template <class V> void Fields(V& v)
    {
        // The second argument is the text of the error. The limit comes from the one-byte count:
        // 256 indices would be announced as 0, and the reader would take the indices for whatever
        // follows.
        v(text)(List<1>(linkIndices, "Unable to send more than 255 items in one chat message"));
    }
};

struct SocialListRequestMessage final : FieldMessage {
    // Values for list. They overlap with those for action below, so the compiler will not notice a
    // mix-up: removing a name from the ignore list is list 1 with action 1.
    static constexpr uint8_t kFriends = 0, kIgnoreList = 1;
    static constexpr uint8_t kAdd = 0, kRemove = 1, kAccept = 2;
    DKR_GAME_MESSAGE(SocialListRequestMessage, GameMessageId::kSocialListRequest);
    std::wstring name;
    uint8_t list = 0;
    uint8_t action = 0;
    template <class V> void Fields(V& v) { v(name)(list)(action); }
};

struct ReportPlayerMessage final : FieldMessage {
    DKR_GAME_MESSAGE(ReportPlayerMessage, GameMessageId::kReportPlayer);
    // The braces zero the array, so a subject that was not filled in goes out as 32 zero bytes and
    // not as stray memory.
    std::array<uint8_t, 32> subject{};
    uint8_t kind = 0;
    std::wstring text;
    template <class V> void Fields(V& v) { v(subject)(kind)(text); }
};

// Has its fields read although its name says it is ignored: Create is given no length to skip by,
// so the body must be consumed for the stream to stand at what follows it.
struct IgnoredCodeTextMessage final : FieldMessage, RecycledMessage<IgnoredCodeTextMessage> {
    DKR_GAME_MESSAGE(IgnoredCodeTextMessage, GameMessageId::kIgnoredCodeText);
    uint32_t value = 0;
    std::wstring text;
    template <class V> void Fields(V& v) { v(value)(text); }
};

struct ChatMessage final : FieldMessage, RecycledMessage<ChatMessage> {
    DKR_GAME_MESSAGE(ChatMessage, GameMessageId::kChat);
    Items::ChatMessageWithItems body;
    template <class V> void Fields(V& v) { v(body); }
};

struct NameValuePairEntry {
    std::wstring name;
    uint32_t value1 = 0;
    uint32_t value2 = 0;
    template <class V> void Fields(V& v) { v(name)(value1)(value2); }
};

struct IgnoredNameValueListMessage final : FieldMessage, RecycledMessage<IgnoredNameValueListMessage> {
    DKR_GAME_MESSAGE(IgnoredNameValueListMessage, GameMessageId::kIgnoredNameValueList);
    std::vector<NameValuePairEntry> entries;
    // The one list here with a four-byte count. Using the narrower count of the other lists would
    // leave the rest of the count to be read as the start of the first name.
    template <class V> void Fields(V& v) { v(List<4>(entries)); }
};

struct KnownPlayerMessage final : FieldMessage, RecycledMessage<KnownPlayerMessage> {
    DKR_GAME_MESSAGE(KnownPlayerMessage, GameMessageId::kKnownPlayer);
    KnownPlayerRecord player;
    template <class V> void Fields(V& v) { v(player); }
};

struct PartyMemberEntry {
    std::wstring characterName;
    uint8_t state = 0;
    template <class V> void Fields(V& v) { v(characterName)(state); }
};

struct PartyStateMessage final : FieldMessage, RecycledMessage<PartyStateMessage> {
    // Stands in ownIndex when the player is not in the list, so test for it before indexing
    // members. It cannot clash with a real position: a one-byte count allows 255 members, whose
    // positions run from 0 to 254.
    static constexpr uint8_t kNotAMember = 255;
    DKR_GAME_MESSAGE(PartyStateMessage, GameMessageId::kPartyState);
    uint32_t partyId = 0;
    std::wstring text;
    uint8_t ownIndex = 0;
    std::vector<PartyMemberEntry> members;
    template <class V> void Fields(V& v) { v(partyId)(text)(ownIndex)(List<1>(members)); }
};

struct PublicPartyListMessage final : FieldMessage, RecycledMessage<PublicPartyListMessage> {
    DKR_GAME_MESSAGE(PublicPartyListMessage, GameMessageId::kPublicPartyList);
    std::vector<PublicPartyRecord> parties;
    template <class V> void Fields(V& v) { v(List<2>(parties)); }
};

// Flags: bit 0 an accepted friend (else an invitation), bit 2 removes the entry.
struct FriendEntryMessage final : FieldMessage, RecycledMessage<FriendEntryMessage> {
    // Bit masks, to be tested with & and not with ==: flags of 5 has both bits set and would equal
    // neither constant.
    static constexpr uint32_t kAccepted = 1, kRemove = 4;
    DKR_GAME_MESSAGE(FriendEntryMessage, GameMessageId::kFriendEntry);
    uint32_t flags = 0;          // little-endian
    std::wstring name;
    template <class V> void Fields(V& v) { v(Le(flags))(name); }
};

struct PvpQueueJoinedMessage final : FieldMessage, RecycledMessage<PvpQueueJoinedMessage> {
    DKR_GAME_MESSAGE(PvpQueueJoinedMessage, GameMessageId::kPvpQueueJoined);
    uint8_t otherPlayers = 0;
    std::wstring matchName;
    template <class V> void Fields(V& v) { v(otherPlayers)(matchName); }
};

struct PvpMatchListMessage final : FieldMessage, RecycledMessage<PvpMatchListMessage> {
    DKR_GAME_MESSAGE(PvpMatchListMessage, GameMessageId::kPvpMatchList);
    std::vector<PvpMatchRecord> matches;
    template <class V> void Fields(V& v) { v(List<2>(matches)); }
};

// ---- items, inventories, stash and trade

struct PickUpItemMessage final : FieldMessage {
    DKR_GAME_MESSAGE(PickUpItemMessage, GameMessageId::kPickUpItem);
    uint32_t itemId = 0;
    uint32_t inventoryId = 0;
    // The item comes before the inventory here, while ApplyItemMessage and OfferTradeItemMessage
    // put the inventory first. Both are 32-bit values, so the compiler does not catch a swap.
    template <class V> void Fields(V& v) { v(itemId)(inventoryId); }
};

struct ApplyItemMessage final : FieldMessage {
    DKR_GAME_MESSAGE(ApplyItemMessage, GameMessageId::kApplyItem);
    uint32_t appliedInventoryId = 0;
    uint32_t appliedItemId = 0;
    uint32_t targetInventoryId = 0;
    uint32_t targetItemId = 0;
    // Two pairs of inventory and item, first the item being applied and then its target. The roles
    // depend on the order alone.
    template <class V> void Fields(V& v) { v(appliedInventoryId)(appliedItemId)(targetInventoryId)(targetItemId); }
};

// The cell is 255, 255 when none is given.
struct OfferTradeItemMessage final : FieldMessage {
    // The wire has no optional fields, so a missing cell is sent as this value in both x and y and
    // the body stays at ten bytes. Set both or neither; usable coordinates end at 254.
    static constexpr uint8_t kNoCell = 255;
    DKR_GAME_MESSAGE(OfferTradeItemMessage, GameMessageId::kOfferTradeItem);
    uint32_t inventoryId = 0;
    uint32_t itemId = 0;
    uint8_t x = kNoCell;
    uint8_t y = kNoCell;
    template <class V> void Fields(V& v) { v(inventoryId)(itemId)(x)(y); }
};

struct MoveStashTabMessage final : FieldMessage {
    DKR_GAME_MESSAGE(MoveStashTabMessage, GameMessageId::kMoveStashTab);
    uint16_t tab = 0;
    uint16_t position = 0;
    template <class V> void Fields(V& v) { v(tab)(position); }
};

struct RenameStashTabMessage final : FieldMessage {
    DKR_GAME_MESSAGE(RenameStashTabMessage, GameMessageId::kRenameStashTab);
    uint16_t tab = 0;
    std::wstring name;
    template <class V> void Fields(V& v) { v(tab)(name); }
};

struct TradeRequestStateMessage final : FieldMessage, RecycledMessage<TradeRequestStateMessage> {
    DKR_GAME_MESSAGE(TradeRequestStateMessage, GameMessageId::kTradeRequestState);
    TradeRequestRecord request;
    // The record brings its own layout, so a change to TradeRequestRecord changes this message as
    // well.
    template <class V> void Fields(V& v) { v(request); }
};

// The set byte: non-zero is inventory set 1, zero the local player's set 0.
struct InventorySetChangeMessage final : FieldMessage, RecycledMessage<InventorySetChangeMessage> {
    DKR_GAME_MESSAGE(InventorySetChangeMessage, GameMessageId::kInventorySetChange);
    // Test it for non-zero and do not compare it with 1, since other non-zero values mean the same
    // set.
    uint8_t set = 0;
    uint32_t inventoryId = 0;
    Items::InventoryContents contents;
    template <class V> void Fields(V& v) { v(set)(inventoryId)(contents); }
};

// The inventory that message 82 describes, built as it is read (Items::ReadInventoryGrid),
// and its entries as the wire gave them, placed or not (a repeated id or a rectangle off
// the grid is not placed), which it writes and prints. Of(inventory) describes an
// inventory as it stands, entries in id order; none describes an empty inventory.
struct InventoryDescriptionField {
    // The size of a description without entries: four header bytes, three flag bytes and the four
    // bytes of the count, 11 in all. It has to change together with WriteWire.
    static constexpr uint32_t kMinWireBytes = 7 + 4;
    // May be null, as in a newly built field or after Of(nullptr), so check it before use.
    std::shared_ptr<Items::InventoryGrid> inventory;
    // Not a mirror of the grid: changing the inventory later leaves this list, and therefore what
    // is written, as it was.
    std::vector<Items::PlacedItemHandle> entries;
    // Shares the caller's inventory and does not clone it, so later changes to the grid show
    // through the inventory member but not in entries.
    static InventoryDescriptionField Of(std::shared_ptr<Items::InventoryGrid> inventory);
    // These three functions take the place of a Fields list, because reading has to build a grid
    // and not just fill members one after another.
    void ReadWire(SocketStream& stream);
    void WriteWire(SocketStream& stream) const;
    void PrintWire(FieldPrinter& printer) const;
};

// The inventory is held by shared reference.
struct InventoryAddMessage final : FieldMessage, RecycledMessage<InventoryAddMessage> {
    DKR_GAME_MESSAGE(InventoryAddMessage, GameMessageId::kInventoryAdd);
    uint8_t set = 0;
    uint32_t inventoryId = 0;
    // Reading assigns a new pointer here, so whoever copied the shared pointer from an earlier
    // message keeps that grid when this object is reused.
    InventoryDescriptionField description;
    uint8_t byte1 = 0;
    uint8_t byte2 = 0;
    // The two last bytes directly follow the item entries, so an entry read one byte short or long
    // would show up as wrong values here.
    template <class V> void Fields(V& v) { v(set)(inventoryId)(description)(byte1)(byte2); }
};

struct StashTabUpdateMessage final : FieldMessage, RecycledMessage<StashTabUpdateMessage> {
    DKR_GAME_MESSAGE(StashTabUpdateMessage, GameMessageId::kStashTabUpdate);
    uint16_t tab = 0;
    uint32_t inventoryId = 0;
    template <class V> void Fields(V& v) { v(tab)(inventoryId); }
};

// ---- skills, passives, NPC, votes and notices

struct UseSkillOnTargetMessage final : FieldMessage {
    DKR_GAME_MESSAGE(UseSkillOnTargetMessage, GameMessageId::kUseSkillOnTarget);
    uint32_t targetObjectId = 0;
    uint16_t actionType = 0;
    uint16_t sequence = 0;
    uint8_t flags = 0;
    // Nine bytes: 4 + 2 + 2 + 1. The last three fields are the same as in
    // UseSkillAtLocationMessage, which differs in having two 32-bit coordinates in place of the
    // object id and so takes 13.
    template <class V> void Fields(V& v) { v(targetObjectId)(actionType)(sequence)(flags); }
};

struct UseSkillAtLocationMessage final : FieldMessage {
    DKR_GAME_MESSAGE(UseSkillAtLocationMessage, GameMessageId::kUseSkillAtLocation);
    uint32_t x = 0;
    uint32_t y = 0;
    uint16_t actionType = 0;
    uint16_t sequence = 0;
    uint8_t flags = 0;
    template <class V> void Fields(V& v) { v(x)(y)(actionType)(sequence)(flags); }
};

struct TravelToAreaMessage final : FieldMessage {
    DKR_GAME_MESSAGE(TravelToAreaMessage, GameMessageId::kTravelToArea);
    uint32_t areaHash = 0;
    uint32_t waypointValue = 0;
    uint8_t ctrlHeld = 0;
    template <class V> void Fields(V& v) { v(areaHash)(waypointValue)(ctrlHeld); }
};

// Skill 0 clears the slot.
struct SetSkillSlotMessage final : FieldMessage {
    DKR_GAME_MESSAGE(SetSkillSlotMessage, GameMessageId::kSetSkillSlot);
    uint8_t slot = 0;
    uint16_t skill = 0;
    // The slot is one byte and the skill two, so the body is three bytes, also when the slot is
    // being cleared.
    template <class V> void Fields(V& v) { v(slot)(skill); }
};

// The node ids are one block of little-endian 16-bit values.
struct PassiveSkillsMessage final : FieldMessage, RecycledMessage<PassiveSkillsMessage> {
    DKR_GAME_MESSAGE(PassiveSkillsMessage, GameMessageId::kPassiveSkills);
    std::vector<uint16_t> nodes;
    uint16_t firstValue = 0;
    uint16_t secondValue = 0;
    uint8_t firstByte = 0;
    uint8_t secondByte = 0;
    // Grouped with a single vector is a 16-bit count followed by the values as one block. It
    // differs from List<2>, which would visit the ids one by one in the stream's own order. Three
    // nodes give 2 + 6 bytes, and the four fields after them bring the body to 14.
    template <class V> void Fields(V& v) { v(Grouped<2>(nodes))(firstValue)(secondValue)(firstByte)(secondByte); }
};

// 16 bytes copied unchanged: (uint32le, uint16le) and (8 bytes, uint16le).
struct StatusRecordMessage final : FieldMessage, RecycledMessage<StatusRecordMessage> {
    DKR_GAME_MESSAGE(StatusRecordMessage, GameMessageId::kStatusRecord);
    uint32_t value1 = 0;
    uint16_t value2 = 0;
    std::array<uint8_t, 8> block{};
    uint16_t value3 = 0;
    // 4 + 2 + 8 + 2 = 16 bytes. The fields are visited singly because the struct in memory may
    // hold padding between them, so it cannot be copied as one piece. The array is passed as bytes
    // and has no byte order to convert.
    template <class V> void Fields(V& v) { v(Le(value1))(Le(value2))(block)(Le(value3)); }
};

struct OpenPurchaseWindowMessage final : FieldMessage, RecycledMessage<OpenPurchaseWindowMessage> {
    DKR_GAME_MESSAGE(OpenPurchaseWindowMessage, GameMessageId::kOpenPurchaseWindow);
    std::vector<uint32_t> inventoryIds;
    template <class V> void Fields(V& v) { v(List<1>(inventoryIds)); }
};

struct VoteStateMessage final : FieldMessage, RecycledMessage<VoteStateMessage> {
    DKR_GAME_MESSAGE(VoteStateMessage, GameMessageId::kVoteState);
    VoteState vote;
    template <class V> void Fields(V& v) { v(vote); }
};

struct PvpMatchStateMessage final : FieldMessage, RecycledMessage<PvpMatchStateMessage> {
    DKR_GAME_MESSAGE(PvpMatchStateMessage, GameMessageId::kPvpMatchState);
    uint8_t state = 0;
    float duration = 0;
    uint16_t value = 0;
    std::vector<uint16_t> scores;
    // Each score is 16 bits wide but the count is a single byte: two scores take 1 + 4 bytes, and
    // more than 255 do not fit.
    template <class V> void Fields(V& v) { v(state)(duration)(value)(List<1>(scores)); }
};

struct IdPair {
    uint32_t first = 0;
    uint32_t second = 0;
    template <class V> void Fields(V& v) { v(first)(second); }
};

struct IgnoredIdPairListMessage final : FieldMessage, RecycledMessage<IgnoredIdPairListMessage> {
    DKR_GAME_MESSAGE(IgnoredIdPairListMessage, GameMessageId::kIgnoredIdPairList);
    std::vector<IdPair> pairs;
    // Eight bytes a pair after a one-byte count, so three pairs take 25 bytes.
    template <class V> void Fields(V& v) { v(List<1>(pairs)); }
};

#undef DKR_GAME_MESSAGE

// The instance session's reader of messages: builds the 51 kinds the server sends
// (2, 5, 9, 10, 11, 12, 15, 16, 23, 27, 30, 33, 35, 38, 45, 47, 50, 51, 52, 60-64, 66,
// 67, 75, 76, 78, 80-84, 86, 87, 89, 96, 97, 100-102, 104, 106, 107, 110-115), none for
// any other id.
class GameMessageFactory : public MessageHandler {
public:
    using MessageHandler::MessageHandler;
    // The caller owns the message and must check for null before using it. A new server kind needs
    // an id constant, a class or a shared shape, a case in this function and, if it has its own
    // class, a definition line beside the others.
    std::unique_ptr<Message> Create(uint8_t id, SocketStream& stream) override;
};

}  // namespace Network
