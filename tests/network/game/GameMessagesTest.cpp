// The game messages: every server message written and read back through the factory,
// the bytes of the client's messages, the shared records, the list limits, unknown ids
// and messages that arrive in pieces.
#include "network/game/GameMessages.h"

#include "ItemTypeFixture.h"
#include "support/MemoryStream.h"

#include <gtest/gtest.h>

#include <bit>
#include <functional>
#include <set>
#include <stdexcept>

namespace Network {
namespace {

using Bytes = std::vector<uint8_t>;
namespace Id = GameMessageId;

// The id byte and the fields as they would be sent. The tests compare messages by these bytes,
// which covers every written field without needing an equality operator on each type.
Bytes WireOf(const Message& message)
{
    auto out = TestSupport::WriteStream();
    message.Write(*out);
    return TestSupport::Written(*out);
}

// Casting to a reference makes a message that is not a FieldMessage throw std::bad_cast and fail
// the test, where a pointer cast would give null.
std::string Printed(const Message& message)
{
    FieldPrinter printer;
    dynamic_cast<const FieldMessage&>(message).Print(printer);
    return printer.Text();
}

// An item type without components: its items are five bytes on the wire.
class ItemFixture {
public:
    // type_ is initialised by a call on types_, so types_ must stay declared before it; members
    // are built in the order of their declarations.
    ItemFixture() : type_(types_.Add(L"Metadata/Items/TestRing", {})) {}
    // Each call makes a new item, so two fields in one sample share no state. Only the flags
    // differ from item to item.
    Items::ItemField Item(uint8_t flags) const
    {
        auto item = std::make_shared<Items::Item>(type_);
        item->flags = flags;
        return {item};
    }
    Items::PlacedItemHandle Placed(uint32_t id, int32_t x, int32_t y, uint8_t flags) const
    {
        auto placed = std::make_shared<Items::PlacedItem>();
        placed->item = Item(flags).item;
        placed->itemId = id;
        placed->PlaceAt(x, y);
        return placed;
    }

private:
    Items::Testing::ItemTypes types_;
    Items::ItemObjectTypeHandle type_;
};

// One message of every kind the server sends, with values in every field.
std::vector<std::unique_ptr<FieldMessage>> ServerSamples(const ItemFixture& items)
{
    // A new kind of server message needs a sample here, because the round trip, reuse, chunk and
    // ring tests all walk this list. The values avoid zero where they can, and multi-byte numbers
    // mostly have unequal bytes, so that a dropped field or swapped byte shows on the wire.
    std::vector<std::unique_ptr<FieldMessage>> all;
    for (uint8_t id : {Id::kPong, Id::kPlayerDied, Id::kInventoryFull, Id::kPvpQueueCancelled, Id::kEndAreaChangeNotice,
                       Id::kIgnored113, Id::kIgnored114})
        all.push_back(std::make_unique<IdOnlyMessage>(id));
    for (uint8_t id : {Id::kDisconnectReason, Id::kActionsBlocked, Id::kWeaponSet}) all.push_back(std::make_unique<U8Message>(id, 0xA5));
    all.push_back(std::make_unique<U16Message>(Id::kServerFrameTime, 0x1234));
    // 0x01020304 has four different bytes, so a wrong width or byte order cannot give the same
    // number back.
    for (uint8_t id : {Id::kOpenPanel, Id::kOpenRewardWindow, Id::kPartyGone, Id::kInvitationGone, Id::kGemExperience,
                       Id::kSetEnvironment, Id::kAreaChangeNotice})
        all.push_back(std::make_unique<U32Message>(id, 0x01020304));
    for (uint8_t id : {Id::kNpcInteraction, Id::kIgnoredIdFlag, Id::kTradeEnded}) all.push_back(std::make_unique<IdByteMessage>(id, 0x0A0B0C0D, 7));
    for (uint8_t id : {Id::kInventorySetRemove, Id::kPvpMatchEvent}) all.push_back(std::make_unique<ByteIdMessage>(id, 1, 0xFFFFFFFF));
    all.push_back(std::make_unique<WideStringMessage>(Id::kKnownPlayerRemoved, L"Ada\u00e9"));

    auto code = std::make_unique<IgnoredCodeTextMessage>();
    code->value = 99;
    code->text = L"x";
    all.push_back(std::move(code));
    auto chat = std::make_unique<ChatMessage>();
    chat->body.sender = L"Bo";
    chat->body.text = L"look [0]";
    chat->body.channel = 3;
    chat->body.links = {{17, items.Item(2)}, {18, items.Item(0)}};
    all.push_back(std::move(chat));
    auto area = std::make_unique<AreaMessage>();
    area->areaHash = 0xDEADBEEF;
    area->text = L"Mud Flats";
    area->seed = 42;
    area->byte = 9;
    // The highest and lowest bits are both set, so a flags field cut to fewer bits loses one of
    // them.
    area->flags = 0x80000001;
    area->preloads = {1, 2, 3};
    // The second pair holds the largest 16-bit and the largest 32-bit number, the limits of what
    // the pair's two fields carry here.
    area->stats = {{5, 100}, {0xFFFF, 0xFFFFFFFF}};
    all.push_back(std::move(area));
    auto derived = std::make_unique<DerivedObjectTypesMessage>();
    derived->rowIndices = {1, 0x0203, 0xFFFF};
    derived->variants = {4, 5, 6};
    all.push_back(std::move(derived));
    auto local = std::make_unique<LocalPlayerMessage>();
    local->playerObjectId = 77;
    // The two tabs differ in every field, and the second has an empty name, so the entry after a
    // text of no units must still be found at the right byte.
    local->stashTabs = {{1, 0xFF0000, L"One", 2, 1, 0, 1}, {2, 0, L"", 0, 0, 1, 0}};
    local->statusText = L"afk";
    local->environment = LocalPlayerMessage::kNoEnvironment;
    local->weaponSet = 1;
    all.push_back(std::move(local));
    auto transfer = std::make_unique<InstanceTransferMessage>();
    transfer->ticket = 5;
    transfer->value = 6;
    transfer->areaHash = 7;
    // One address of each family in the same list, so an entry's reading must not depend on all of
    // them being alike.
    transfer->addresses = {SockAddr::FromIpv4({127, 0, 0, 1}, 6112), SockAddr::FromIpv6({0xFE, 0x80}, 1)};
    transfer->keyBlock.bytes.fill(0x5C);
    all.push_back(std::move(transfer));
    auto passives = std::make_unique<PassiveSkillsMessage>();
    passives->nodes = {0x0102, 0x0304};
    passives->firstValue = 10;
    passives->secondValue = 11;
    passives->firstByte = 12;
    passives->secondByte = 13;
    all.push_back(std::move(passives));
    auto pairs = std::make_unique<IgnoredNameValueListMessage>();
    pairs->entries = {{L"a", 1, 2}, {L"b", 3, 4}};
    all.push_back(std::move(pairs));
    auto waypoints = std::make_unique<WaypointStateMessage>();
    waypoints->waypointValue = 3;
    // The middle value has only the top bit of 64 set, which is lost if either half goes through
    // 32 bits.
    waypoints->waypoints = {1, 0x8000000000000000ull, 0x0102030405060708ull};
    all.push_back(std::move(waypoints));
    auto status = std::make_unique<StatusRecordMessage>();
    status->value1 = 0x11223344;
    status->value2 = 0x5566;
    status->block = {1, 2, 3, 4, 5, 6, 7, 8};
    status->value3 = 0x99AA;
    all.push_back(std::move(status));
    auto purchase = std::make_unique<OpenPurchaseWindowMessage>();
    purchase->inventoryIds = {4, 5};
    all.push_back(std::move(purchase));
    auto portals = std::make_unique<PortalListMessage>();
    portals->portals = {{100, 3, L"Cass"}, {101, 4, L""}};
    all.push_back(std::move(portals));
    auto known = std::make_unique<KnownPlayerMessage>();
    known->player = {L"acct", L"busy", 1, L"Hero", 12, 3, 44};
    all.push_back(std::move(known));
    auto party = std::make_unique<PartyStateMessage>();
    party->partyId = 8;
    party->text = L"farm";
    party->ownIndex = 0;
    party->members = {{L"Hero", 1}, {L"Mage", 2}};
    all.push_back(std::move(party));
    auto publicParties = std::make_unique<PublicPartyListMessage>();
    publicParties->parties = {{8, L"farm", 2, 10, 14}};
    all.push_back(std::move(publicParties));
    auto instances = std::make_unique<InstanceListMessage>();
    instances->areaHash = 0xABCD;
    instances->byte = 1;
    // uint32_t(-30) wraps to 4294967266, a negative number carried in an unsigned field. The
    // second instance has no names, so an empty inner list is covered beside a filled one.
    instances->instances = {{1700000000, uint32_t(-30), 2, {L"A", L"B"}}, {0, 600, 0, {}}};
    all.push_back(std::move(instances));
    auto trade = std::make_unique<TradeRequestStateMessage>();
    trade->request = {9, 10, 11, 0x1, L"Hero"};
    all.push_back(std::move(trade));
    auto vote = std::make_unique<VoteStateMessage>();
    vote->vote = {2, 1, {{L"A", 1}, {L"B", 2}}};
    all.push_back(std::move(vote));
    auto change = std::make_unique<InventorySetChangeMessage>();
    change->set = 1;
    change->inventoryId = 3;
    change->contents.value = 4;
    change->contents.removedIds = {5, 6};
    // Removed ids and an added item together, so both lists of the change have entries.
    change->contents.added = {items.Placed(11, 1, 2, 1)};
    all.push_back(std::move(change));
    auto add = std::make_unique<InventoryAddMessage>();
    add->set = 0;
    add->inventoryId = 12;
    // The grid is 12 cells wide and 5 high. The two items go to opposite corners, (0, 0) and (11,
    // 4), the latter being the last cell there is.
    auto inventory = std::make_shared<Items::InventoryGrid>(Items::InventoryGrid::Header{1, 2, 12, 5, 1, 0, 3});
    inventory->PlaceItem(items.Placed(21, 0, 0, 0));
    inventory->PlaceItem(items.Placed(22, 11, 4, 3));
    add->description = InventoryDescriptionField::Of(inventory);
    add->byte1 = 1;
    add->byte2 = 2;
    all.push_back(std::move(add));
    auto stash = std::make_unique<StashTabUpdateMessage>();
    stash->tab = 3;
    // 0x10000 is the smallest number that does not fit 16 bits, so an inventory id cut to that
    // width would read back as zero.
    stash->inventoryId = 0x10000;
    all.push_back(std::move(stash));
    auto friendEntry = std::make_unique<FriendEntryMessage>();
    friendEntry->flags = FriendEntryMessage::kAccepted | 2;
    friendEntry->name = L"Pal";
    all.push_back(std::move(friendEntry));
    auto timed = std::make_unique<TimedAreaEffectMessage>();
    *timed = TimedAreaEffectMessage();
    timed->firstValue = 1;
    timed->pair1 = 2;
    timed->pair2 = 3;
    // Neither this nor the next value has an exact binary form, and the next is tiny and negative.
    // They must survive the wire bit for bit and print the same afterwards.
    timed->secondValue = 0.1f;
    timed->thirdValue = -2.5e-9f;
    timed->index = TimedAreaEffectMessage::kNoIndex;
    timed->byte = 4;
    all.push_back(std::move(timed));
    auto queued = std::make_unique<PvpQueueJoinedMessage>();
    queued->otherPlayers = 3;
    queued->matchName = L"Arena";
    all.push_back(std::move(queued));
    auto matches = std::make_unique<PvpMatchListMessage>();
    matches->matches = {{L"Arena", 4, 3, 0, 1}, {L"Pit", 0, 6, 60, 2}};
    all.push_back(std::move(matches));
    auto pvp = std::make_unique<PvpMatchStateMessage>();
    pvp->state = 2;
    pvp->duration = 1.0f;
    pvp->value = 7;
    pvp->scores = {3, 1};
    all.push_back(std::move(pvp));
    auto ignoredPairs = std::make_unique<IgnoredIdPairListMessage>();
    ignoredPairs->pairs = {{1, 2}, {3, 4}};
    all.push_back(std::move(ignoredPairs));
    return all;
}

// The receiving end for the tests: it takes over ownership of each message and keeps them in order
// of arrival, so messages stay alive after the stream they came from has gone.
struct Collected : MessageCallback {
    std::vector<std::unique_ptr<Message>> messages;
    void OnMessage(SocketStream&, std::unique_ptr<Message> message) override { messages.push_back(std::move(message)); }
};

// Feeds `bytes` in pieces of `chunk` and dispatches after each piece.
std::vector<std::unique_ptr<Message>> DispatchInPieces(const Bytes& bytes, size_t chunk)
{
    // The factory holds on to the collector and the dispatcher to the factory, so they are
    // declared in that order and destroyed in the reverse one.
    Collected collected;
    GameMessageFactory factory(collected);
    MessageDispatcher dispatcher;
    dispatcher.AddHandler(factory);
    auto stream = SocketStream::InMemory();
    // The last piece may be shorter: 5 bytes in chunks of 2 go in as 2, 2 and 1. `chunk` must not
    // be zero, or `at` would never move on.
    for (size_t at = 0; at < bytes.size(); at += chunk) {
        stream->Feed(std::span(bytes).subspan(at, std::min(chunk, bytes.size() - at)));
        // Each call takes the messages that are complete so far; the start of an unfinished one
        // stays in the stream for the next piece. A bad message throws from here, past the check
        // below, to the test.
        DispatchAll(*stream, dispatcher);
    }
    EXPECT_EQ(stream->Unread(), 0u);
    // The explicit move is needed: a member of a local is not moved on return by itself, and a
    // vector of unique_ptr cannot be copied.
    return std::move(collected.messages);
}

TEST(GameMessages, EveryServerMessageReadsBackEqualThroughTheFactory)
{
    // The fixture must live through the reads as well as the writes, since an item whose type is
    // not registered reads back as none.
    ItemFixture items;
    const auto samples = ServerSamples(items);
    std::set<uint8_t> ids;
    for (const auto& sample : samples) {
        SCOPED_TRACE(int(sample->id));
        ids.insert(sample->id);
        const Bytes wire = WireOf(*sample);
        auto in = TestSupport::StreamOf(wire);
        Collected collected;
        GameMessageFactory factory(collected);
        // The caller reads the id and Create reads only the fields that follow it, just as in real
        // dispatching.
        const uint8_t id = in->U8();
        const auto read = factory.Create(id, *in);
        ASSERT_NE(read, nullptr);
        // Together these two say that reading took exactly the bytes that writing made: no
        // underflow means not more, and nothing unread means not fewer.
        EXPECT_FALSE(in->Underflow());
        EXPECT_EQ(in->Unread(), 0u);
        EXPECT_EQ(read->id, sample->id);
        // Writing the read message again must give the same bytes. The printed text is compared
        // too, and a clone must write the same as what it was cloned from.
        EXPECT_EQ(WireOf(*read), wire);
        EXPECT_EQ(Printed(*read), Printed(*sample));
        EXPECT_EQ(WireOf(*read->Clone()), wire);
    }
    // A set counts each id once, so this fails both when a sample is missing and when two samples
    // share an id. Adding a server message means raising this number.
    EXPECT_EQ(ids.size(), 51u);
    // Every other id is unknown to the factory and reads nothing.
    auto in = TestSupport::StreamOf(Bytes(64, 0));
    // One stream of 64 zeros serves all the unknown ids, which works only because a refused id
    // reads nothing: 64 bytes must still be there after each.
    Collected collected;
    GameMessageFactory factory(collected);
    // The counter is wider than the id on purpose; a uint8_t would wrap from 255 to 0 and the loop
    // would never end.
    for (uint32_t id = 0; id < 256; ++id) {
        if (ids.count(uint8_t(id))) continue;
        EXPECT_EQ(factory.Create(uint8_t(id), *in), nullptr) << id;
        EXPECT_EQ(in->Unread(), 64u);
    }
}

// The server's messages are read into ones of their kind that went before: each read
// must write over everything the last one left, whether it was full (every field set)
// or bare (every count and text empty), and keep the room of its texts.
TEST(GameMessages, AKeptMessageReadsTheNextOfItsKindAsAFreshOneWould)
{
    ItemFixture items;
    const auto samples = ServerSamples(items);
    // The stream, collector and factory last only for one call. A message kept for reuse must
    // therefore be held somewhere that outlives the factory that made it.
    auto read = [](const Bytes& wire) {
        auto in = TestSupport::StreamOf(wire);
        Collected collected;
        GameMessageFactory factory(collected);
        const uint8_t id = in->U8();
        auto message = factory.Create(id, *in);
        EXPECT_FALSE(in->Underflow());
        return message;
    };
    for (const auto& sample : samples) {
        SCOPED_TRACE(int(sample->id));
        const Bytes full = WireOf(*sample);
        // The bare message of the kind: all zeros after the id, read as far as it goes.
        Bytes zeros(full.size() + 64, 0);
        // The 64 spare zeros let a bare message be read even where it needs more bytes than the
        // sample had. Bytes it does not need stay unread, so its true wire form is taken by
        // writing it again.
        zeros[0] = sample->id;
        const auto bare = read(zeros);
        ASSERT_NE(bare, nullptr);
        const Bytes bareWire = WireOf(*bare);
        const std::string barePrinted = Printed(*bare);

        // `bare` is still alive at this point, so the full message is a separate object. Letting
        // it go right after makes it the one that the next read should take up.
        auto first = read(full);
        // Kept only to compare addresses. It must not be followed after the reset, when the
        // message is no longer the test's to use.
        const Message* kept = first.get();
        first.reset();
        const auto second = read(bareWire);
        // The same address means the read went over the kept message. The next two checks then
        // matter: a field left from the full message would show in the bytes or in the print.
        EXPECT_EQ(second.get(), kept);
        EXPECT_EQ(WireOf(*second), bareWire);
        EXPECT_EQ(Printed(*second), barePrinted);
    }
    // The other direction: a bare message first, then a full one read over it. This catches a read
    // that leaves a list or an optional part as empty as it was before.
    for (const auto& sample : samples) {
        SCOPED_TRACE(int(sample->id));
        const Bytes full = WireOf(*sample);
        Bytes zeros(full.size() + 64, 0);
        zeros[0] = sample->id;
        auto bare = read(zeros);
        // The right-hand side is read before the old message is released, so two messages of the
        // kind exist for a moment. The assignment then releases the older one and the reset below
        // the newer.
        bare = read(WireOf(*bare));
        bare.reset();
        const auto again = read(full);
        EXPECT_EQ(WireOf(*again), full);
        EXPECT_EQ(Printed(*again), Printed(*sample));
    }

    // A text keeps its room for the next one; a linked item is let go with its message.
    ChatMessage chat;
    // The text has to be too long for the string's built-in buffer; a short one would live inside
    // the message object and say nothing about memory being kept.
    chat.body.text = L"a line long enough to need room of its own on the heap";
    chat.body.links = {{5, items.Item(1)}};
    auto withLink = read(WireOf(chat));
    auto& linked = dynamic_cast<ChatMessage&>(*withLink);
    const wchar_t* room = linked.body.text.data();
    // A weak pointer watches the item without keeping it alive. This is the item the read created,
    // not the one `chat` holds, so nothing in the test itself keeps it.
    const std::weak_ptr<Items::Item> item = linked.body.links.at(0).item.item;
    ASSERT_FALSE(item.expired());
    withLink.reset();
    // Message memory is kept for reuse, but what it refers to is not: the linked item must be
    // freed as soon as the message is let go, not when the next one is read.
    EXPECT_TRUE(item.expired());
    chat.body.text = L"a shorter line";
    chat.body.links.clear();
    const auto next = read(WireOf(chat));
    EXPECT_EQ(dynamic_cast<const ChatMessage&>(*next).body.text, chat.body.text);
    // The same address shows that the shorter text was written into the buffer of the longer one,
    // without a new allocation.
    EXPECT_EQ(dynamic_cast<const ChatMessage&>(*next).body.text.data(), room);
}

TEST(GameMessages, ValuesPrintInWireOrderWithCountsWhereTheyStand)
{
    ItemFixture items;
    PvpMatchStateMessage pvp;
    pvp.state = 2;
    pvp.duration = 0.1f;
    pvp.value = 7;
    pvp.scores = {3, 1};
    // State, duration, value, then the count 2 and the two scores. 0.1f prints as 0.1, not as the
    // longer decimal that its binary value stands for.
    EXPECT_EQ(Printed(pvp), "[2,0.1,7,2,3,1]");
    KnownPlayerMessage offline;
    offline.player.playerName = L"a\"\u00e9";
    EXPECT_EQ(Printed(offline), "[\"a\\\"\\u00e9\",\"\",0]");
    ChatMessage chat;
    chat.body.links = {{5, items.Item(1)}};
    // Works out the item's type id as the library does instead of fixing it in the test. The array
    // has room for eight hex digits and the terminating zero.
    const std::string ringHex = [] {
        char text[9];
        std::snprintf(text, sizeof text, "%08x", Items::ItemTypeId(L"Metadata/Items/TestRing"));
        return std::string(text);
    }();
    // An item prints as the hex of its bytes in one string: four for the type id and one for the
    // flags, here 01.
    EXPECT_EQ(Printed(chat), "[\"\",\"\",0,1,5,\"" + ringHex + "01\"]");
    DerivedObjectTypesMessage derived;
    derived.rowIndices = {1, 2};
    derived.variants = {3, 4};
    // One count, 2, serves both lists: the row indices 1 and 2 come first and then the variants 3
    // and 4.
    EXPECT_EQ(Printed(derived), "[2,1,2,3,4]");
}

TEST(GameMessages, ClientMessagesWriteTheirCatalogueBytes)
{
    // Filled by a function because the elements of an initializer list can only be copied, and a
    // unique_ptr cannot be.
    const std::vector<std::pair<std::unique_ptr<Message>, Bytes>> rows = [] {
        std::vector<std::pair<std::unique_ptr<Message>, Bytes>> r;
        auto add = [&](std::unique_ptr<Message> m, Bytes b) { r.emplace_back(std::move(m), std::move(b)); };
        auto login = std::make_unique<InstanceLoginMessage>();
        login->characterName = L"Ab";
        login->ticket = 0x01020304;
        // Numbers go high byte first, so the text's count is 0, 2, but each UTF-16 unit goes low
        // byte first, so 'A' is 'A', 0. The ticket follows as 1, 2, 3, 4.
        add(std::move(login), {1, 0, 2, 'A', 0, 'b', 0, 1, 2, 3, 4});
        auto link = std::make_unique<ChatItemLinkMessage>();
        *link = ChatItemLinkMessage();
        link->linkIndex = 1;
        link->inventoryId = 2;
        link->itemId = 3;
        link->ownInventory = 1;
        add(std::move(link), {3, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 1});
        auto input = std::make_unique<ChatInputMessage>();
        input->text = L"x";
        input->linkIndices = {0, 1};
        // The number of links is a single byte, 2 here, and each index then takes four bytes.
        add(std::move(input), {4, 0, 1, 'x', 0, 2, 0, 0, 0, 0, 0, 0, 0, 1});
        add(std::make_unique<U8Message>(Id::kLeaveInstance, 1), {6, 1});
        add(std::make_unique<IdOnlyMessage>(Id::kPing), {8});
        auto target = std::make_unique<UseSkillOnTargetMessage>();
        target->targetObjectId = 9;
        target->actionType = 0x0102;
        target->sequence = 0x7FFF;
        target->flags = 4;
        // actionType and sequence are 16 bits each, so 0x0102 gives 1, 2 and 0x7FFF gives 0x7F,
        // 0xFF; the flags are one byte.
        add(std::move(target), {13, 0, 0, 0, 9, 1, 2, 0x7F, 0xFF, 4});
        auto location = std::make_unique<UseSkillAtLocationMessage>();
        location->x = 1;
        location->y = 2;
        location->actionType = 3;
        location->sequence = 4;
        location->flags = 5;
        add(std::move(location), {14, 0, 0, 0, 1, 0, 0, 0, 2, 0, 3, 0, 4, 5});
        auto pick = std::make_unique<PickUpItemMessage>();
        pick->itemId = 5;
        pick->inventoryId = 6;
        add(std::move(pick), {17, 0, 0, 0, 5, 0, 0, 0, 6});
        add(std::make_unique<TripleU32Message>(Id::kPlaceItemAtCell, 1, 2, 3), {19, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3});
        add(std::make_unique<TwoU32Message>(Id::kTerrainHashes, 0xAABBCCDD, 1), {40, 0xAA, 0xBB, 0xCC, 0xDD, 0, 0, 0, 1});
        auto travel = std::make_unique<TravelToAreaMessage>();
        travel->areaHash = 1;
        travel->waypointValue = 2;
        travel->ctrlHeld = 1;
        add(std::move(travel), {31, 0, 0, 0, 1, 0, 0, 0, 2, 1});
        auto slot = std::make_unique<SetSkillSlotMessage>();
        slot->slot = 2;
        // Only the slot is set here; the other two bytes come from the message's defaults and must
        // be zero.
        add(std::move(slot), {0x20, 0x02, 0x00, 0x00});
        auto apply = std::make_unique<ApplyItemMessage>();
        apply->appliedInventoryId = 1;
        apply->appliedItemId = 9;
        apply->targetInventoryId = 2;
        apply->targetItemId = 4;
        // Four different values of four bytes each fix the order: first the item being applied,
        // inventory before item, then the target in the same order.
        add(std::move(apply), {0x25, 0, 0, 0, 1, 0, 0, 0, 9, 0, 0, 0, 2, 0, 0, 0, 4});
        auto social = std::make_unique<SocialListRequestMessage>();
        social->name = L"P";
        social->list = SocialListRequestMessage::kIgnoreList;
        social->action = SocialListRequestMessage::kAccept;
        // After the name come the list and then the action, one byte each: kIgnoreList is 1 and
        // kAccept is 2.
        add(std::move(social), {43, 0, 1, 'P', 0, 1, 2});
        add(std::make_unique<FourU32ByteMessage>(Id::kPlaceOfferedItem, 5, 2, 3, 4, 1),
            {0x30, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 1});
        add(std::make_unique<WideStringMessage>(Id::kPartyInvite, L"Q"), {53, 0, 1, 'Q', 0});
        auto offer = std::make_unique<OfferTradeItemMessage>();
        offer->inventoryId = 1;
        offer->itemId = 2;
        // The two bytes 0xFF at the end are fields the test leaves alone, so this also pins their
        // default, which is not zero.
        add(std::move(offer), {71, 0, 0, 0, 1, 0, 0, 0, 2, 0xFF, 0xFF});
        add(std::make_unique<U16Message>(Id::kWithdrawTradeAccept, 0), {74, 0, 0});
        auto move = std::make_unique<MoveStashTabMessage>();
        move->tab = 1;
        move->position = 0x0203;
        add(std::move(move), {90, 0, 1, 2, 3});
        auto rename = std::make_unique<RenameStashTabMessage>();
        rename->tab = 4;
        rename->name = L"Z";
        add(std::move(rename), {91, 0, 4, 0, 1, 'Z', 0});
        // The tab takes two bytes and the colour four, so 0x00FF00 goes out as 0, 0, 0xFF, 0 with
        // a leading zero byte.
        add(std::make_unique<U16U32Message>(Id::kStashTabColour, 2, 0x00FF00), {92, 0, 2, 0, 0, 0xFF, 0});
        auto report = std::make_unique<ReportPlayerMessage>();
        // The subject is a block of 32 bytes written as it is, with no count before it. The kind
        // follows, and then two zero bytes for what was not set.
        report->subject.fill(0xEE);
        report->kind = 3;
        Bytes reportBytes{108};
        reportBytes.insert(reportBytes.end(), 32, 0xEE);
        reportBytes.insert(reportBytes.end(), {3, 0, 0});
        add(std::move(report), reportBytes);
        return r;
    }();
    for (const auto& [message, bytes] : rows) {
        SCOPED_TRACE(int(message->id));
        EXPECT_EQ(WireOf(*message), bytes);
        EXPECT_EQ(WireOf(*message->Clone()), bytes);
    }
}

TEST(GameMessages, ServerByteExamplesAndLengths)
{
    EXPECT_EQ(WireOf(ByteIdMessage(Id::kInventorySetRemove, 1, 7)), (Bytes{0x53, 1, 0, 0, 0, 7}));
    FriendEntryMessage removed;
    removed.flags = FriendEntryMessage::kRemove;
    // kRemove is 4 and stands right after the id; the fields behind it are written even when they
    // are empty, as five zero bytes.
    EXPECT_EQ(WireOf(removed), (Bytes{87, 4, 0, 0, 0, 0, 0}));
    PvpMatchStateMessage pvp;
    pvp.duration = 1.0f;
    const Bytes pvpWire = WireOf(pvp);
    // The duration starts at byte 2, after the id and the one-byte state. 1.0f has the bit pattern
    // 0x3F800000 and goes high byte first.
    EXPECT_EQ(Bytes(pvpWire.begin() + 2, pvpWire.begin() + 6), (Bytes{0x3F, 0x80, 0, 0}));

    AreaMessage area;
    area.text = L"abc";
    // Id, hash, the text's count and three units, seed, byte, flags, and the counts of two empty
    // lists: 26 bytes. Empty lists still cost their two-byte counts.
    EXPECT_EQ(WireOf(area).size(), 1u + 4 + 2 + 2 * 3 + 4 + 1 + 4 + 2 + 2);
    DerivedObjectTypesMessage derived;
    derived.rowIndices = {0x0102, 3, 4};
    derived.variants = {7, 8, 9};
    // The count 0, 3 goes high byte first, but the row indices go low byte first: 0x0102 is
    // written as 2, 1. The variants need no count of their own, so both lists must be equally
    // long.
    EXPECT_EQ(WireOf(derived), (Bytes{11, 0, 3, 2, 1, 3, 0, 4, 0, 7, 8, 9}));
    LocalPlayerMessage local;
    local.statusText = L"ab";
    EXPECT_EQ(WireOf(local).size(), 1u + 4 + 2 + 2 + 2 * 2 + 4 + 1);
    // With no addresses the one-byte count is still there, and so is the whole 64-byte key block:
    // 78 bytes in all.
    EXPECT_EQ(WireOf(InstanceTransferMessage()).size(), 1u + 4 + 4 + 4 + 1 + 64);
    EXPECT_EQ(WireOf(PassiveSkillsMessage()).size(), 1u + 8);
    EXPECT_EQ(WireOf(IdByteMessage(Id::kNpcInteraction, 0, 0xFF)).size(), 6u);
    PartyStateMessage party;
    party.text = L"abcd";
    party.ownIndex = PartyStateMessage::kNotAMember;
    EXPECT_EQ(WireOf(party).size(), 1u + 4 + 2 + 2 * 4 + 1 + 1);
    auto out = TestSupport::WriteStream();
    Items::InventoryContents().Write(*out);
    // Empty contents are three 32-bit numbers: the value, the count of removed ids and the count
    // of added items.
    EXPECT_EQ(TestSupport::Written(*out), Bytes(12, 0));

    // 113 and 114 take nothing after their id; 115 with two pairs takes 17 bytes; the
    // message after each is read from the right byte.
    Bytes stream{113, 114, 115, 2, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 3, 0, 0, 0, 4, 9};
    // If any of the ignored messages took a byte too many or too few, the next id would be read
    // from the wrong place, and this would throw or give other messages.
    const auto messages = DispatchInPieces(stream, stream.size());
    ASSERT_EQ(messages.size(), 4u);
    EXPECT_EQ(messages[3]->id, Id::kPong);
    EXPECT_EQ(static_cast<const IgnoredIdPairListMessage&>(*messages[2]).pairs[1].second, 4u);
}

TEST(GameMessages, InventoryMessagesPlaceTheirItems)
{
    ItemFixture items;
    auto ring = items.Item(0);
    auto out = TestSupport::WriteStream();
    // The item's bytes come from the library's own writer, because the type id in them is computed
    // from the type's name.
    Items::WriteItem(*out, *ring.item);
    const Bytes ringWire = TestSupport::Written(*out);
    // An entry is a 32-bit item id, of which only the low byte varies here, then one byte each for
    // x and y, then the item.
    auto entry = [&](uint8_t id, uint8_t x, uint8_t y) {
        Bytes bytes{0, 0, 0, id, x, y};
        bytes.insert(bytes.end(), ringWire.begin(), ringWire.end());
        return bytes;
    };
    // 82: a 3 by 2 inventory in slot 2 with entry 5 at (2, 1), then entry 5 again at
    // (0, 0), which is not placed.
    Bytes add{Id::kInventoryAdd, 0, 0, 0, 0, 12, 1, 2, 3, 2, 0, 1, 0, 0, 0, 0, 2};
    // In the bytes above, 12 is the inventory id, followed by seven header bytes, among them slot
    // 2, width 3, height 2 and the restricted flag. The last four bytes count the two entries
    // added here.
    for (const Bytes& e : {entry(5, 2, 1), entry(5, 0, 0)}) add.insert(add.end(), e.begin(), e.end());
    // The two single bytes that end the message, after the inventory: byte1 is 7 and byte2 is 8.
    add.insert(add.end(), {7, 8});
    // 81: remove 5 and add 6 at (0, 1).
    Bytes change{Id::kInventorySetChange, 0, 0, 0, 0, 12, 0, 0, 0, 9, 0, 0, 0, 1, 0, 0, 0, 5, 0, 0, 0, 1};
    // The bytes above hold the value 9, one removed id (5) and a count of one added item, whose
    // entry comes next.
    const Bytes six = entry(6, 0, 1);
    change.insert(change.end(), six.begin(), six.end());
    Bytes both = add;
    both.insert(both.end(), change.begin(), change.end());

    // One byte at a time, so every number and entry arrives in parts and the second message must
    // begin exactly where the first ends.
    const auto messages = DispatchInPieces(both, 1);
    ASSERT_EQ(messages.size(), 2u);
    const auto& added = static_cast<const InventoryAddMessage&>(*messages[0]);
    ASSERT_NE(added.description.inventory, nullptr);
    Items::InventoryGrid& grid = *added.description.inventory;
    EXPECT_EQ(grid.Slot(), 2u);
    EXPECT_EQ(grid.Info().restricted, 1u);
    EXPECT_EQ(grid.ItemIdAt(2, 1), 5u);
    // Zero is what an empty cell gives. The repeated id 5 was not placed, so the first placement
    // stands and (0, 0) stays free.
    EXPECT_EQ(grid.ItemIdAt(0, 0), 0u);
    EXPECT_EQ(grid.Placements().size(), 1u);
    EXPECT_EQ(added.byte2, 8u);
    // The message still writes both entries as they came.
    EXPECT_EQ(WireOf(added), add);

    const auto& changed = static_cast<const InventorySetChangeMessage&>(*messages[1]);
    ASSERT_EQ(changed.contents.added.size(), 1u);
    const Items::PlacedItem& placed = *changed.contents.added[0];
    // x1 and y1 are the ends just past the item: at (0, 1) and one cell in size, it spans x from 0
    // to 1 and y from 1 to 2.
    EXPECT_EQ((std::array{placed.x0, placed.y0, placed.x1, placed.y1}), (std::array{0, 1, 1, 2}));
    // The message is only data until this call applies it to the grid. The value 9 then becomes
    // the grid's change word, item 5 goes and item 6 comes.
    Items::ApplyInventoryChange(grid, changed.contents);
    EXPECT_EQ(grid.ChangeWord(), 9u);
    EXPECT_EQ(grid.ItemIdAt(2, 1), 0u);
    EXPECT_EQ(grid.ItemIdAt(0, 1), 6u);
}

TEST(SharedRecords, KnownPlayerOfflineCarriesNoCharacter)
{
    KnownPlayerRecord online{L"acct", L"hi", 1, L"Hero", 12, 3, 44};
    auto out = TestSupport::WriteStream();
    online.Write(*out);
    KnownPlayerRecord offline = online;
    // Only the flag is changed; name, level and area of the character stay filled in, so the
    // writer must go by the flag and not by what happens to be set.
    offline.online = 0;
    offline.Write(*out);
    const Bytes wire = TestSupport::Written(*out);
    // "acct" takes 2 + 8 bytes, "hi" 2 + 4 and the flag 1, which makes 17. Online, the name,
    // level, class and area add 19, so both records together are 53 bytes.
    const size_t offlineBytes = 2 + 8 + 2 + 4 + 1;
    ASSERT_EQ(wire.size(), offlineBytes + 2 + 8 + 4 + 1 + 4 + offlineBytes);
    auto in = TestSupport::StreamOf(wire);
    KnownPlayerRecord first, second;
    // Values from before, which an offline record does not mention. Reading must replace them with
    // the defaults for no character, or a record that is reused would show a stale one.
    second.level = 5;
    second.characterName = L"stale";
    first.Read(*in);
    second.Read(*in);
    EXPECT_EQ(first.characterName, L"Hero");
    EXPECT_EQ(first.area, 44u);
    EXPECT_EQ(second.characterName, L"");
    EXPECT_EQ(second.level, 0u);
    // 7 and 0xFFFFFFFF are what a player without a character reads as; zero is not used for the
    // class or the area.
    EXPECT_EQ(second.characterClass, 7);
    EXPECT_EQ(second.area, 0xFFFFFFFFu);
    EXPECT_EQ(in->Unread(), 0u);
}

TEST(SharedRecords, ActorEffectRecordsCarryTheFlaggedValues)
{
    struct Row {
        uint16_t flags;
        size_t bytes;
    };
    // Without flags a record is 15 bytes. Each of the low five bits adds a 4-byte value and 0x400
    // adds 2 bytes: 0x041F gives 15 + 20 + 2 = 37, and 0x0012, with two bits set, gives 23.
    for (const Row row : {Row{0, 15}, Row{0x041F, 37}, Row{0x0401, 21}, Row{0x0012, 23}}) {
        SCOPED_TRACE(row.flags);
        ActorEffectRecord record;
        record.key = 0x0102;
        record.sequence = 3;
        record.lookupKind = 4;
        record.value = 5;
        record.flags = row.flags;
        record.optional16 = 6;
        // All the values are filled in whatever the flags are, so a value written without its flag
        // would make the record too long.
        record.optionalValues = {10, 11, 12, 13, 14};
        record.trailingValue = 15;
        record.ended = 1;
        auto out = TestSupport::WriteStream();
        record.Write(*out);
        const Bytes wire = TestSupport::Written(*out);
        ASSERT_EQ(wire.size(), row.bytes);
        auto in = TestSupport::StreamOf(wire);
        ActorEffectRecord read;
        // Filled with 99 so that a value whose flag is clear has to be set to zero by the read,
        // not just left as it was.
        read.optionalValues.fill(99);
        read.optional16 = 99;
        read.Read(*in);
        EXPECT_EQ(in->Unread(), 0u);
        // `row.flags >> bit & 1` shifts first and masks after, so bit 0 stands for value 0 and bit
        // 4 for value 4.
        for (uint32_t bit = 0; bit < 5; ++bit)
            EXPECT_EQ(read.optionalValues[bit], (row.flags >> bit & 1) ? record.optionalValues[bit] : 0u);
        EXPECT_EQ(read.optional16, (row.flags & 0x400) ? 6 : 0);
        EXPECT_EQ(read.trailingValue, 15u);
        EXPECT_EQ(read.ended, 1);
    }
    // Value 0 comes after values 1-4, just before the trailing value.
    ActorEffectRecord one;
    one.flags = 0x3;
    one.optionalValues = {0xA0, 0xA1, 0, 0, 0};
    auto out = TestSupport::WriteStream();
    one.Write(*out);
    const Bytes wire = TestSupport::Written(*out);
    // Ten bytes stand before the optional values. Value 1 takes bytes 10 to 13 and value 0 bytes
    // 14 to 17, high byte first, so the small numbers show in the last byte of each.
    EXPECT_EQ(wire[13], 0xA1);
    EXPECT_EQ(wire[17], 0xA0);

    // The end records, and the Actor's lists: a list cut short is left empty.
    const Bytes ends{0, 2, 0, 1, 9, 8, 0, 0, 0, 7, 1, 0, 2, 9, 8, 0, 0, 0, 7, 0};
    // A two-byte count and then nine bytes a record: key (2), sequence, lookup kind, value (4) and
    // a final byte, so 2 + 2 * 9 = 20 bytes.
    auto in = TestSupport::StreamOf(ends);
    std::vector<ActorEffectEndRecord> read;
    ReadActorEffectEnds(*in, read);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0].key, 1);
    EXPECT_EQ(read[0].sequence, 9);
    EXPECT_EQ(read[0].lookupKind, 8);
    EXPECT_EQ(read[0].value, 7u);
    // Drops just the last byte of the second record. The first was complete and `read` still holds
    // two records from before, yet none may be left, so a caller cannot act on half a list.
    auto cut = TestSupport::StreamOf(std::span(ends).first(ends.size() - 1));
    ReadActorEffectEnds(*cut, read);
    EXPECT_TRUE(cut->Underflow());
    EXPECT_TRUE(read.empty());
}

TEST(GameMessages, ListLimitsThrowBeforeAnythingIsWritten)
{
    ItemFixture items;
    // `make` builds a message with n entries, so the same function gives the largest allowed
    // message and the first one that is too long.
    struct Row {
        std::function<std::unique_ptr<Message>(size_t)> make;
        const char* error;
    };
    const std::vector<Row> rows{
        {[](size_t n) {
             auto m = std::make_unique<ChatInputMessage>();
             m->linkIndices.resize(n);
             return m;
         },
         "Unable to send more than 255 items in one chat message"},
        {[](size_t n) {
             auto m = std::make_unique<VoteStateMessage>();
             m->vote.voters.resize(n);
             return m;
         },
         "Unable to send a vote state with more than 255 voters"},
        {[&](size_t n) {
             auto m = std::make_unique<ChatMessage>();
             m->body.links.assign(n, {1, items.Item(0)});
             return m;
         },
         "Tried to serialise more than 255 items in one packet"},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.error);
        auto out = TestSupport::WriteStream();
        // A byte already in the stream, so the check below also covers what was written before the
        // failing message.
        out->WriteU8(0xAB);
        // 255 entries must pass. A chat input's count is a single byte, so 256 would wrap to 0 and
        // the receiver would take the entries for the next messages.
        row.make(255)->Write(*out);
        EXPECT_GT(TestSupport::Written(*out).size(), 256u);
        const Bytes before = TestSupport::Written(*out);
        try {
            row.make(256)->Write(*out);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), row.error);
        }
        // Not even the id may have gone out. The limit has to be checked before the first byte is
        // written, or the stream would be left with the start of a message that never ends.
        EXPECT_EQ(TestSupport::Written(*out), before);
    }
}

TEST(GameMessages, UnknownIdsAndOverlongCountsAreDeserialisationErrors)
{
    // Besides numbers that no message uses, the list has ids of the client's own messages. The
    // factory reads only what the server sends, so those are just as unknown when they arrive.
    for (const uint8_t id : {uint8_t(1), uint8_t(3), Id::kChatInput, Id::kPing, Id::kApplyItem, Id::kReportPlayer, uint8_t(200)}) {
        try {
            DispatchInPieces({id, 0, 0, 0, 0}, 5);
            ADD_FAILURE() << int(id);
        } catch (const DeserialisationFailure& e) {
            EXPECT_EQ(std::string(e.what()), "Unable to deserialise packet with pid " + std::to_string(id));
        }
    }
    try {
        // The count alone brings the error, with no entries behind it. Treated as merely
        // incomplete, such a message would have the stream waiting for data that could never fit.
        DispatchInPieces({Id::kIgnoredNameValueList, 0xFF, 0xFF, 0xFF, 0xFF}, 5);
        ADD_FAILURE();
    } catch (const DeserialisationFailure& e) {
        EXPECT_STREQ(e.what(), "Received a packet that is too large to deserialise");
    }
}

TEST(GameMessages, AnItemOfAnUnknownTypeReadsAsNoneTakingOnlyItsTypeId)
{
    const Items::Testing::ItemTypes types;  // a register without 0xDEADBEEF
    // Two empty texts, flags, one link at 1 whose item is only its type id; then a pong.
    const Bytes chat{Id::kChat, 0, 0, 0, 0, 0, 1, 0, 0, 0, 1, 0xDE, 0xAD, 0xBE, 0xEF, Id::kPong};
    // Once byte by byte and once whole: an unknown type must be handled alike whether or not its
    // id arrives in pieces.
    for (const size_t chunk : {size_t(1), chat.size()}) {
        const auto messages = DispatchInPieces(chat, chunk);
        ASSERT_EQ(messages.size(), 2u);
        const auto& line = static_cast<const ChatMessage&>(*messages[0]);
        // The link itself stays, with its key and no item, so code that goes through the links has
        // to allow for a null item.
        ASSERT_EQ(line.body.links.size(), 1u);
        EXPECT_EQ(line.body.links[0].key, 1u);
        EXPECT_EQ(line.body.links[0].item.item, nullptr);
        // The pong right behind the type id proves that no flags or other item bytes were taken
        // for the unknown item.
        EXPECT_EQ(messages[1]->id, Id::kPong);
    }
}

TEST(GameMessages, AStreamCutAtEveryByteYieldsEachMessageOnce)
{
    ItemFixture items;
    const auto samples = ServerSamples(items);
    Bytes stream;
    for (const auto& sample : samples) {
        const Bytes wire = WireOf(*sample);
        stream.insert(stream.end(), wire.begin(), wire.end());
    }
    // One byte cuts every field, seven moves the cuts to ever new places, and the full size
    // delivers everything in a single piece.
    for (const size_t chunk : {size_t(1), size_t(7), stream.size()}) {
        SCOPED_TRACE(chunk);
        const auto messages = DispatchInPieces(stream, chunk);
        // More messages than samples would mean that one was handed out before it was complete and
        // then read again; fewer, that one was lost.
        ASSERT_EQ(messages.size(), samples.size());
        for (size_t i = 0; i < samples.size(); ++i) EXPECT_EQ(WireOf(*messages[i]), WireOf(*samples[i])) << i;
    }
}

// A message's fields are read in place while they lie before the ring's end and through
// the stream across it: with the end falling after every byte of every server message
// (a number, a count, a text's count or units, a block cut in two), each reads the same.
TEST(GameMessages, AMessageReadsTheSameWhereverTheRingsEndCutsIt)
{
    constexpr uint32_t kRing = SocketStream::kRingSize;
    ItemFixture items;
    const auto samples = ServerSamples(items);
    Collected collected;
    GameMessageFactory factory(collected);
    MessageDispatcher dispatcher;
    dispatcher.AddHandler(factory);
    auto stream = SocketStream::InMemory();
    const Bytes fillerBytes(kRing, 0xEE);
    Bytes sink(kRing);
    for (const auto& sample : samples) {
        const Bytes wire = WireOf(*sample);
        // The cut runs from 1 to size - 1, so at least one byte lies on each side of the ring's
        // end. Messages of a single byte cannot be cut and are passed over.
        for (uint32_t cut = 1; cut < wire.size(); ++cut) {
            SCOPED_TRACE(testing::Message() << "id " << int(sample->id) << ", cut after " << cut << " bytes");
            // Filler bytes read and let go until the message starts `cut` bytes before the end.
            const uint32_t filler = (2 * kRing - cut - stream->ReadPosition()) % kRing;
            // Adding the ring's size twice keeps the unsigned subtraction above zero. With a ring
            // of 100, a position of 10 and a cut of 3, it gives (200 - 3 - 10) % 100 = 87, and 10
            // + 87 = 97 is 3 before the end.
            if (filler != 0) {
                ASSERT_EQ(stream->Feed(std::span(fillerBytes).first(filler)), filler);
                stream->Read(sink.data(), filler);
                // Reading alone does not give the room back. The commit lets the filler go and
                // moves the packet's start up to the read position, so the message that follows
                // begins there.
                stream->CommitPacket();
            }
            ASSERT_EQ(stream->ReadPosition(), kRing - cut);
            ASSERT_EQ(stream->Feed(wire), wire.size());
            DispatchAll(*stream, dispatcher);
            ASSERT_EQ(collected.messages.size(), 1u);
            EXPECT_FALSE(stream->Underflow());
            EXPECT_EQ(stream->Unread(), 0u);
            // The next packet starts where this one ended, counted from the ring's beginning: a
            // message of 10 bytes cut after 3 ends at position 7.
            EXPECT_EQ(stream->PacketStart(), wire.size() - cut);
            EXPECT_EQ(WireOf(*collected.messages[0]), wire);
            EXPECT_EQ(Printed(*collected.messages[0]), Printed(*sample));
            collected.messages.clear();   // kept: the next read goes over it
        }
    }
}

}  // namespace
}  // namespace Network
