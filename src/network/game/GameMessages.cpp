// The game messages, generated from their field lists, and the factory of the server's
// messages.
#include "network/game/GameMessages.h"

namespace Network {

namespace {

// A null pointer yields one shared default header instead of an error, so WriteWire and PrintWire
// can describe a field that has no inventory without a branch of their own.
const Items::InventoryGrid::Header& HeaderOf(const std::shared_ptr<Items::InventoryGrid>& inventory)
{
    // Static because the function returns a reference: a plain local would be gone by the time the
    // caller read it.
    static const Items::InventoryGrid::Header none{};
    return inventory ? inventory->Info() : none;
}

}  // namespace

// Copies the item handles out of the grid's placements, not the items themselves. A null inventory
// gives a field with no entries and a null pointer, which the writer and printer then describe
// through HeaderOf's default header.
InventoryDescriptionField InventoryDescriptionField::Of(std::shared_ptr<Items::InventoryGrid> inventory)
{
    InventoryDescriptionField field;
    if (inventory)
        for (const auto& [id, placed] : inventory->Placements()) field.entries.push_back(placed);
    // The move has to follow the loop, because it empties the parameter the loop reads from.
    field.inventory = std::move(inventory);
    return field;
}

// One call fills both members: the grid is the return value and the entry list goes out through
// the pointer. The two can differ in size: three wire entries of which two share an id leave three
// in entries but two in the grid.
void InventoryDescriptionField::ReadWire(SocketStream& stream)
{
    inventory = Items::ReadInventoryGrid(stream, &entries);
}

// Writes seven header bytes, a 32-bit count and then the entries, in the order that PrintWire
// repeats and the reader has to match. The items come from entries and not from the grid, so a
// message that was read and is written again keeps the entries that could not be placed.
void InventoryDescriptionField::WriteWire(SocketStream& stream) const
{
    const Items::InventoryGrid::Header& header = HeaderOf(inventory);
    // The order inside the braces is the wire order. Only the low eight bits of a value go out: a
    // width of 12 is sent as 12, while 256 would be sent as 0.
    for (uint32_t value : {header.kind, header.slot, header.width, header.height})
        stream.WriteU8(static_cast<uint8_t>(value));
    // Each flag takes a whole byte; they are not packed into bits.
    for (uint8_t flag : {header.originOnly, header.restricted, header.noQuestItems}) stream.WriteU8(flag);
    // The count has to equal the number of records the loop below writes, so both are taken from
    // the same vector.
    stream.WriteU32(static_cast<uint32_t>(entries.size()));
    // Handles are dereferenced unchecked, so entries must not hold a null one.
    for (const Items::PlacedItemHandle& entry : entries) Items::WritePlacedItem(stream, *entry);
}

// Follows WriteWire step by step so that the printed numbers line up with the bytes sent; a change
// of layout has to be made in both.
void InventoryDescriptionField::PrintWire(FieldPrinter& printer) const
{
    const Items::InventoryGrid::Header& header = HeaderOf(inventory);
    // The same narrowing as in WriteWire, so the output shows what the wire carries: 300 prints as
    // 44.
    for (uint32_t value : {header.kind, header.slot, header.width, header.height})
        printer.Number(static_cast<uint8_t>(value));
    for (uint8_t flag : {header.originOnly, header.restricted, header.noQuestItems}) printer.Number(flag);
    printer.Number(entries.size());
    for (const Items::PlacedItemHandle& entry : entries) entry->PrintWire(printer);
}

// One line for each message class the header declares with its own id. Records such as
// StashTabRecord and InventoryDescriptionField have none, since they travel as fields inside a
// message.
DKR_DEFINE_FIELD_MESSAGE(InstanceLoginMessage)
DKR_DEFINE_FIELD_MESSAGE(AreaMessage)
DKR_DEFINE_FIELD_MESSAGE(DerivedObjectTypesMessage)
DKR_DEFINE_FIELD_MESSAGE(LocalPlayerMessage)
DKR_DEFINE_FIELD_MESSAGE(InstanceTransferMessage)
DKR_DEFINE_FIELD_MESSAGE(WaypointStateMessage)
DKR_DEFINE_FIELD_MESSAGE(PortalListMessage)
DKR_DEFINE_FIELD_MESSAGE(InstanceListMessage)
DKR_DEFINE_FIELD_MESSAGE(TimedAreaEffectMessage)
DKR_DEFINE_FIELD_MESSAGE(ChatItemLinkMessage)
DKR_DEFINE_FIELD_MESSAGE(ChatInputMessage)
DKR_DEFINE_FIELD_MESSAGE(SocialListRequestMessage)
DKR_DEFINE_FIELD_MESSAGE(ReportPlayerMessage)
DKR_DEFINE_FIELD_MESSAGE(IgnoredCodeTextMessage)
DKR_DEFINE_FIELD_MESSAGE(ChatMessage)
DKR_DEFINE_FIELD_MESSAGE(IgnoredNameValueListMessage)
DKR_DEFINE_FIELD_MESSAGE(KnownPlayerMessage)
DKR_DEFINE_FIELD_MESSAGE(PartyStateMessage)
DKR_DEFINE_FIELD_MESSAGE(PublicPartyListMessage)
DKR_DEFINE_FIELD_MESSAGE(FriendEntryMessage)
DKR_DEFINE_FIELD_MESSAGE(PvpQueueJoinedMessage)
DKR_DEFINE_FIELD_MESSAGE(PvpMatchListMessage)
DKR_DEFINE_FIELD_MESSAGE(PickUpItemMessage)
DKR_DEFINE_FIELD_MESSAGE(ApplyItemMessage)
DKR_DEFINE_FIELD_MESSAGE(OfferTradeItemMessage)
DKR_DEFINE_FIELD_MESSAGE(MoveStashTabMessage)
DKR_DEFINE_FIELD_MESSAGE(RenameStashTabMessage)
DKR_DEFINE_FIELD_MESSAGE(TradeRequestStateMessage)
DKR_DEFINE_FIELD_MESSAGE(InventorySetChangeMessage)
DKR_DEFINE_FIELD_MESSAGE(InventoryAddMessage)
DKR_DEFINE_FIELD_MESSAGE(StashTabUpdateMessage)
DKR_DEFINE_FIELD_MESSAGE(UseSkillOnTargetMessage)
DKR_DEFINE_FIELD_MESSAGE(UseSkillAtLocationMessage)
DKR_DEFINE_FIELD_MESSAGE(TravelToAreaMessage)
DKR_DEFINE_FIELD_MESSAGE(SetSkillSlotMessage)
DKR_DEFINE_FIELD_MESSAGE(PassiveSkillsMessage)
DKR_DEFINE_FIELD_MESSAGE(StatusRecordMessage)
DKR_DEFINE_FIELD_MESSAGE(OpenPurchaseWindowMessage)
DKR_DEFINE_FIELD_MESSAGE(VoteStateMessage)
DKR_DEFINE_FIELD_MESSAGE(PvpMatchStateMessage)
DKR_DEFINE_FIELD_MESSAGE(IgnoredIdPairListMessage)

namespace {

// The default argument is evaluated only where a call leaves the id out, so a class that serves
// several ids needs no kId as long as its callers pass the id.
template <class M> std::unique_ptr<Message> Read(SocketStream& stream, uint8_t id = M::kId)
{
    return ReadMessage<M>(stream, id);
}

}  // namespace

// Picks the class from the id and lets it read its own fields from the stream. 24 ids share seven
// shape classes and 27 have a class of their own, which makes up the 51. The caller owns the
// result.
std::unique_ptr<Message> GameMessageFactory::Create(uint8_t id, SocketStream& stream)
{
    namespace Id = GameMessageId;
    switch (id) {
    case Id::kPong:
    case Id::kPlayerDied:
    case Id::kInventoryFull:
    case Id::kPvpQueueCancelled:
    case Id::kEndAreaChangeNotice:
    case Id::kIgnored113:
    // The id is passed on because the class alone does not tell the kinds apart: 9 and 35 both
    // give an IdOnlyMessage.
    case Id::kIgnored114: return Read<IdOnlyMessage>(stream, id);
    case Id::kDisconnectReason:
    case Id::kActionsBlocked:
    case Id::kWeaponSet: return Read<U8Message>(stream, id);
    case Id::kServerFrameTime: return Read<U16Message>(stream, id);
    case Id::kOpenPanel:
    case Id::kOpenRewardWindow:
    case Id::kPartyGone:
    case Id::kInvitationGone:
    case Id::kGemExperience:
    case Id::kSetEnvironment:
    case Id::kAreaChangeNotice: return Read<U32Message>(stream, id);
    case Id::kNpcInteraction:
    case Id::kIgnoredIdFlag:
    case Id::kTradeEnded: return Read<IdByteMessage>(stream, id);
    case Id::kInventorySetRemove:
    case Id::kPvpMatchEvent: return Read<ByteIdMessage>(stream, id);
    case Id::kKnownPlayerRemoved: return Read<WideStringMessage>(stream, id);
    // From here on each class has its own kId, equal to its case label, so the id is left to the
    // default argument.
    case Id::kIgnoredCodeText: return Read<IgnoredCodeTextMessage>(stream);
    case Id::kChat: return Read<ChatMessage>(stream);
    case Id::kArea: return Read<AreaMessage>(stream);
    case Id::kDerivedObjectTypes: return Read<DerivedObjectTypesMessage>(stream);
    case Id::kLocalPlayer: return Read<LocalPlayerMessage>(stream);
    case Id::kInstanceTransfer: return Read<InstanceTransferMessage>(stream);
    case Id::kPassiveSkills: return Read<PassiveSkillsMessage>(stream);
    case Id::kIgnoredNameValueList: return Read<IgnoredNameValueListMessage>(stream);
    case Id::kWaypointState: return Read<WaypointStateMessage>(stream);
    case Id::kStatusRecord: return Read<StatusRecordMessage>(stream);
    case Id::kOpenPurchaseWindow: return Read<OpenPurchaseWindowMessage>(stream);
    case Id::kPortalList: return Read<PortalListMessage>(stream);
    case Id::kKnownPlayer: return Read<KnownPlayerMessage>(stream);
    case Id::kPartyState: return Read<PartyStateMessage>(stream);
    case Id::kPublicPartyList: return Read<PublicPartyListMessage>(stream);
    case Id::kInstanceList: return Read<InstanceListMessage>(stream);
    case Id::kTradeRequestState: return Read<TradeRequestStateMessage>(stream);
    case Id::kVoteState: return Read<VoteStateMessage>(stream);
    case Id::kInventorySetChange: return Read<InventorySetChangeMessage>(stream);
    case Id::kInventoryAdd: return Read<InventoryAddMessage>(stream);
    case Id::kStashTabUpdate: return Read<StashTabUpdateMessage>(stream);
    case Id::kFriendEntry: return Read<FriendEntryMessage>(stream);
    case Id::kTimedAreaEffect: return Read<TimedAreaEffectMessage>(stream);
    case Id::kPvpQueueJoined: return Read<PvpQueueJoinedMessage>(stream);
    case Id::kPvpMatchList: return Read<PvpMatchListMessage>(stream);
    case Id::kPvpMatchState: return Read<PvpMatchStateMessage>(stream);
    case Id::kIgnoredIdPairList: return Read<IgnoredIdPairListMessage>(stream);
    // Client ids end here too, such as 8 for kPing. Nothing has been taken from the stream at this
    // point.
    default: return nullptr;
    }
}

}  // namespace Network
