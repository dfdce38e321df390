// The instance session: connection, keep-alive, message handling, events and requests.
#include "network/instance/InstanceSession.h"

#include "actions/CharacterPassiveSkills.h"
#include "app/Application.h"
#include "app/CrashInfo.h"
#include "app/Log.h"
#include "data/BackendErrors.h"
#include "actions/Action.h"
#include "actions/ActionTable.h"
#include "actions/NameIds.h"
#include "data/DataTable.h"
#include "data/Tables.h"
#include "items/Components.h"
#include "objects/GameObjectRegister.h"
#include "objects/Life.h"
#include "objects/GameObject.h"
#include "objects/ObjectActorBody.h"
#include "objects/components/Portal.h"
#include "objects/types/ComponentLookup.h"
#include "platform/Text.h"
#include "app/MathHelpers.h"

#include <algorithm>
#include <sstream>
#include <stdexcept>

namespace Network {

namespace Id = GameMessageId;

namespace {

constexpr uint32_t kLogSite = 0;

// An IPv4 address wins wherever it stands in the list; with none, the first address is taken. The
// list must not be empty, because front() of an empty vector is undefined, so the constructor
// checks that before it calls.
SockAddr PickAddress(const std::vector<SockAddr>& addresses)
{
    for (const SockAddr& address : addresses)
        if (address.Family() == SockAddr::kIpv4) return address;
    return addresses.front();
}

// T and the name have to belong to the same component, since the lookup goes by the name and the
// result is used as a T. Callers test the result for null when the object may lack the component.
template <class T> T* ComponentOf(Game::GameObject& object, const char* name)
{
    return Game::FindComponentAs<T>(object, name);
}

// Each UTF-16 unit of A-Z lowered on its own.
wchar_t LowerAscii(wchar_t unit)
{
    return unit >= L'A' && unit <= L'Z' ? static_cast<wchar_t>(unit - L'A' + L'a') : unit;
}

bool EqualIgnoringAsciiCase(const std::wstring& a, const std::wstring& b)
{
    // The size test has to come first: this form of std::equal reads as many units of b as a has,
    // so a shorter b would be read past its end. Only A-Z folds, so "ANNA" equals "anna" while
    // accented letters must match exactly.
    return a.size() == b.size() &&
           std::equal(a.begin(), a.end(), b.begin(), [](wchar_t x, wchar_t y) { return LowerAscii(x) == LowerAscii(y); });
}

}  // namespace

// Turns the state byte of a party message into a relation. A byte past 2 becomes None, which
// UpdateParty treats as not belonging to the party.
PartyRelation PartyRelationOfWireState(uint8_t state)
{
    switch (state) {
    case 0: return PartyRelation::Invited;
    case 1: return PartyRelation::Member;
    case 2: return PartyRelation::Leader;
    default: return PartyRelation::None;
    }
}

// Opens the session by address. The connection is made in the background: the constructor leaves
// the state at Connecting and Tick picks up the result. The ticket and character name wait in
// loginMessage_ until OnConnected sends them.
InstanceSession::InstanceSession(InGame::ClientWorld& world, const std::vector<SockAddr>& addresses, uint32_t ticket,
                                 std::wstring characterName, const SessionKeyBlock& keyBlock, Clock clock,
                                 AreaLookup areas)
    : world_(world), clock_(std::move(clock)), areas_(std::move(areas)), keyBlock_(keyBlock)
{
    loginMessage_.characterName = std::move(characterName);
    loginMessage_.ticket = ticket;
    // Runs before anything that can fail, so a session that never connects is registered with the
    // world as well, and the destructor can undo the same steps in either case.
    Begin(world);
    std::string host;
    std::string port;
    try {
        if (addresses.empty()) throw std::runtime_error("no address");
        const SockAddr address = PickAddress(addresses);
        std::wostringstream text;
        WriteSocketAddress(text, address);
        host = SocketAddressHostText(address);
        port = SocketAddressPortText(address);
        Utility::LogMessage(L"Connecting to instance server at " + text.str(), kLogSite, Utility::LogLevel::Info);
    } catch (const std::runtime_error&) {
        // Nothing to connect to: the session fails at once.
        Fail(L"Failed to connect to instance");
        // With no pendingConnect_ and the state at Failed, Tick does nothing from here on.
        return;
    }
    state_ = Connecting;
    pendingConnect_ = std::make_unique<Utility::AsyncConnect>(host, port);
}

// Takes over a stream that is already connected, so the login goes out from inside the
// constructor. The stream must not be null, as OnConnected uses it without a test.
InstanceSession::InstanceSession(InGame::ClientWorld& world, std::unique_ptr<SocketStream> connected,
                                 uint32_t ticket, std::wstring characterName, const SessionKeyBlock& keyBlock,
                                 Clock clock, AreaLookup areas)
    : world_(world), clock_(std::move(clock)), areas_(std::move(areas)), keyBlock_(keyBlock)
{
    loginMessage_.characterName = std::move(characterName);
    loginMessage_.ticket = ticket;
    Begin(world);
    stream_ = std::move(connected);
    OnConnected();
}

// The part of construction shared by both constructors: it hooks the session up to the dispatcher,
// the object manager and the world's speech lines. Each hook on the world needs its counterpart in
// the destructor.
void InstanceSession::Begin(InGame::ClientWorld& world)
{
    // An empty std::function throws when called, so a caller that passes no clock gets the
    // application's time.
    if (!clock_) clock_ = App::GetTimeMs;
    dispatcher_.AddHandler(gameHandler_);
    world.GetObjectManager().AddListener(this);
    world.speechLineEvent.Add(this, &InstanceSession::OnSpeechLine);
    listening_ = true;
}

// Takes the session off everything that holds its address. The actor, player, NPCs and world can
// outlive the session, and a listener left behind would be called on a destroyed object.
InstanceSession::~InstanceSession()
{
    if (localActor_ != nullptr) localActor_->RemoveListener(this);
    if (localPlayer_ != nullptr) localPlayer_->RemoveListener(this);
    for (Game::NPC* npc : areaNpcs_) npc->markerChanged.Remove(this, &InstanceSession::OnNpcMarkerChanged);
    if (listening_) {
        world_.GetObjectManager().RemoveListener(this);
        world_.speechLineEvent.Remove(this, &InstanceSession::OnSpeechLine);
    }
    // The world was given dispatcher_ in EnterArea. It has to let go of it here, while the member
    // still exists.
    world_.StopListeningForObjectMessages(dispatcher_);
}

// Stores the text before the state, and leaves the stream alone. Tick hands errorText_ to the
// Disconnected event when the failure came during that tick.
void InstanceSession::Fail(std::wstring text)
{
    errorText_ = std::move(text);
    state_ = Failed;
}

// Writes one message and pushes the buffer out. Without a stream, as while connecting, the message
// is dropped and not queued. Bytes written to the stream earlier but not yet sent go out along
// with it.
void InstanceSession::Send(const Message& message)
{
    if (!stream_) return;
    message.Write(*stream_);
    stream_->Send(false);
}

// Starts the conversation on a fresh stream. The order matters: the login is sent before the
// cipher filter is in place, and everything after it passes through the filter.
void InstanceSession::OnConnected()
{
    state_ = Connected;
    Send(loginMessage_);
    stream_->SetFilter(std::make_unique<SessionCipherPair>(keyBlock_));
    // The login data and the keys have done their work by now: the message is sent and the cipher
    // pair has been built from the key block. They are cleared so that they don't stay in memory
    // for the life of the session, which also means that OnConnected can't be run a second time
    // with them.
    loginMessage_.characterName.clear();
    loginMessage_.ticket = 0;
    keyBlock_.Wipe();
}

// One step of the session, in a fixed order: finish a pending connection, read and dispatch
// messages, update the world and the delayed calls, then send what is due by time. A message can
// change state_, so the later parts test it again and don't rely on what it was at the start.
void InstanceSession::Tick(uint64_t now, uint32_t elapsedMs)
{
    if (pendingConnect_ && pendingConnect_->IsFinished()) {
        // The worker is joined before its stream is taken, so both threads are never at the stream
        // together. Resetting pendingConnect_ afterwards makes this block run once.
        pendingConnect_->Join();
        std::unique_ptr<SocketStream> connected =
            pendingConnect_->Connected() ? pendingConnect_->TakeStream() : nullptr;
        pendingConnect_.reset();
        if (connected) {
            stream_ = std::move(connected);
            OnConnected();
        } else {
            Fail(L"Failed to connect to instance");
        }
    }
    // Past this line stream_ is used without a test. Connecting and Failed are the states in which
    // it can be null, so they have to leave here.
    if (state_ == Connecting || state_ == Failed) return;

    stream_->Receive();
    DispatchAll(*stream_, dispatcher_);

    if (state_ == InGame) {
        // The world counts in seconds: 16 ms becomes 0.016. Messages were dispatched first, so the
        // update already sees what the server sent, and a session that entered the game in this
        // tick is updated in this tick too.
        world_.Update(static_cast<float>(elapsedMs) * 0.001f);
        // By index: a call may add calls, which join the end of the walk.
        for (size_t i = 0; i < delayedCalls_.size();) {
            // A call runs on the tick that brings its time down to zero. With 40 ms ticks, a delay
            // of 100 goes to 60, then to 20, and runs on the third tick because 20 is not above
            // 40. Time past the due moment is not carried over.
            if (delayedCalls_[i].msLeft > elapsedMs) {
                delayedCalls_[i].msLeft -= elapsedMs;
                ++i;
                continue;
            }
            // The function is moved out and its entry erased before it runs. The call may append
            // to delayedCalls_, which can move the entries in memory, and would pull the running
            // function from under itself. The index stays put, because the next entry has slid
            // into this place.
            std::function<void()> call = std::move(delayedCalls_[i].call);
            delayedCalls_.erase(delayedCalls_.begin() + static_cast<std::ptrdiff_t>(i));
            call();
        }
    }

    // Read afresh after dispatching and updating, which may have taken time. The ping and desync
    // timers go by this clock, while the stash tab limit below goes by the caller's now; the two
    // should not be mixed.
    const uint64_t t = clock_();
    if (state_ == InGame) {
        // Two waits share lastPingTime_: the repeat wait while a pong is outstanding and the
        // normal interval otherwise. A repeat moves lastPingTime_ too, so the round trip is
        // measured from the latest ping.
        if (awaitingPong_ ? t >= lastPingTime_ + kPingRepeatMs : t >= lastPingTime_ + kPingIntervalMs) {
            Send(IdOnlyMessage(Id::kPing));
            awaitingPong_ = true;
            lastPingTime_ = t;
        }
    }
    if (localActor_ != nullptr) {
        if (localActor_->DesyncCount() > kDesyncLimit) {
            // The count is cleared before the command goes out, so one excess gives one request
            // and not another on each following tick. The line matches none of the commands
            // handled locally and reaches the server as chat.
            localActor_->SetDesyncCount(0);
            ServerChatCommand(L"/oos");
        }
        // The count drops by one per decay period, so scattered desyncs fade away and only a quick
        // run of them gets over the limit. The period restarts even when the count is zero, and
        // the zero test keeps the unsigned count from wrapping to 65535.
        if (t >= lastDesyncDecay_ + kDesyncDecayMs) {
            lastDesyncDecay_ = t;
            if (localActor_->DesyncCount() != 0)
                localActor_->SetDesyncCount(static_cast<uint16_t>(localActor_->DesyncCount() - 1));
        }
    }
    // A failure from before this tick's dispatch has already returned above, so this catches one
    // that came up during the tick, and later ticks don't raise the event again. The handler gets
    // its own copy of the text.
    if (state_ == Failed) {
        Disconnected.Invoke(std::wstring(errorText_));
        return;
    }
    // At most one request goes out per kStashTabRequestMs. There is a single slot, so a tab that
    // is put there while the wait runs replaces the earlier one, and just the latest is asked for.
    if (state_ == InGame && pendingStashTab_ != kNoStashTab && now >= nextStashTabRequest_) {
        Send(U16Message(Id::kRequestStashTab, pendingStashTab_));
        nextStashTabRequest_ = now + kStashTabRequestMs;
        pendingStashTab_ = kNoStashTab;
    }
}

// Ends the session with the text that belongs to the code. Sending is shut down but the stream
// object stays, so a Tick that is still busy with it can finish.
void InstanceSession::Disconnect(uint8_t code)
{
    errorText_ = Data::GetBackendErrorText(code);
    state_ = Failed;
    if (stream_) stream_->ShutdownSending();
}

// Leaves the instance in one of two ways, chosen by the flag of the current area. Where leaving
// raises the event, the session stays open and the quit timer starts with 5; otherwise it closes
// at once.
void InstanceSession::Leave()
{
    if (state_ == Failed) return;
    Send(U8Message(Id::kLeaveInstance, 0));
    if (leaveRaisesEvent_) {
        QuitTimerStarted.Invoke(5u);
        return;
    }
    // Done after the leave message has been handed to the stream, since nothing can be sent once
    // the sending side is shut.
    if (stream_) stream_->ShutdownSending();
    state_ = Failed;
}

// The same message as in Leave, with 1 in place of 0. The session stays open here, and its end is
// left to what the server sends next.
void InstanceSession::LeaveToCharacterSelection()
{
    if (state_ == Failed) return;
    Send(U8Message(Id::kLeaveInstance, 1));
}

// Queues a call for Tick to run. The countdown moves only while the session is in the game, so a
// call added earlier waits for that. Calls still queued when the session is destroyed are dropped
// unrun.
void InstanceSession::AddDelayedCall(uint32_t delayMs, std::function<void()> call)
{
    delayedCalls_.push_back({delayMs, std::move(call)});
}

void InstanceSession::OnSpeechLine(const std::wstring& speaker, const std::wstring& text, uint32_t delayMs)
{
    constexpr uint8_t kSpeechChannel = 18;
    if (delayMs == 0) {
        ChatReceived.Invoke(speaker, text, std::vector<Items::ChatLink>(), kSpeechChannel);
        return;
    }
    // The strings are captured by copy, as the references are gone by the time the call runs.
    // Capturing this is fine because the session itself owns the queue.
    AddDelayedCall(delayMs, [this, speaker, text, kSpeechChannel] { ChatReceived.Invoke(speaker, text, std::vector<Items::ChatLink>(), kSpeechChannel); });
}

// Shows a line to the player alone: it takes the same event as chat from the server, with an empty
// sender, and nothing is sent.
void InstanceSession::LocalChatLine(const std::wstring& text)
{
    constexpr uint8_t kLocalChannel = 2;
    ChatReceived.Invoke(std::wstring(), text, std::vector<Items::ChatLink>(), kLocalChannel);
}

// Finds an area row by its hash. A lookup given to the constructor replaces the game's own table
// altogether, with no second try there. The result can be empty, and callers have to test it.
Data::RowRef<Data::WorldAreas_Row> InstanceSession::FindArea(uint32_t key) const
{
    if (areas_) return areas_(key);
    return Data::GetWorldAreasTable(Resource::GetDefaultResourceManager())->FindByKey32(key);
}

// ---- message handling

void InstanceSession::OnMessage(SocketStream&, std::unique_ptr<Message> message)
{
    if (!message) {
        // An earlier failure keeps its own text: a null message that follows it must not overwrite
        // the reason already stored.
        if (state_ != Failed) Disconnect(15);
        return;
    }
    Handle(*message);
}

void InstanceSession::Handle(const Message& message)
{
    // The id decides which class the message is cast to, with no check at run time. A new case
    // therefore has to name the type that is built for its id when it is read.
    switch (message.id) {
    case Id::kChat: {
        const auto& chat = static_cast<const ChatMessage&>(message).body;
        ChatReceived.Invoke(chat.sender, chat.text, chat.links, chat.channel);
        Utility::LogMessage(chat.sender + L": " + chat.text, kLogSite, Utility::LogLevel::Info);
        break;
    }
    case Id::kPong:
        awaitingPong_ = false;
        // The time since the latest ping: sent at 1000 and answered at 1045 gives 45. After a
        // repeated ping, a late answer to the first is measured from the second and comes out
        // short.
        roundTripMs_ = static_cast<uint32_t>(clock_() - lastPingTime_);
        break;
    case Id::kArea: {
        const auto& area = static_cast<const AreaMessage&>(message);
        const auto row = FindArea(area.areaHash);
        // Looked up before anything is changed. An area that the client lacks can't be loaded, so
        // the session gives up by throwing and leaves the current area as it was.
        if (!row) {
            Utility::LogMessage(L"Instance sent world area that does not exist with hash: " + std::to_wstring(area.areaHash),
                            kLogSite, Utility::LogLevel::Crit);
            throw std::runtime_error("Instance sent world area that does not exist");
        }
        App::CrashInfo::SetArea(std::wstring(row->Id));
        App::CrashInfo::SetSeed(area.seed);
        // Bit 0 of the flags decides how Leave behaves in this area. It is set anew for each area,
        // so the value of the previous one doesn't linger.
        leaveRaisesEvent_ = (area.flags & 1) != 0;
        Stats::SortedStatList stats;
        for (const AreaStat& stat : area.stats) stats.Set(stat.id, static_cast<int32_t>(stat.value));
        EnterArea(row, area.seed, area.preloads, stats);
        break;
    }
    case Id::kDerivedObjectTypes: {
        const auto& derived = static_cast<const DerivedObjectTypesMessage&>(message);
        const auto varieties = Data::GetMonsterVarietiesTable(Resource::GetDefaultResourceManager());
        Game::GameObjectRegisterHandle reg = Game::GetGameObjectRegister();
        derivedTypes_.reserve(derivedTypes_.size() + derived.rowIndices.size());
        // The two lists are read in step and the shorter one sets the end. The results are kept in
        // derivedTypes_ for as long as the session holds them.
        for (size_t i = 0; i < derived.rowIndices.size() && i < derived.variants.size(); ++i) {
            // A row past the table names no variety: skipped.
            const auto row = varieties->RowAt(derived.rowIndices[i]);
            if (!row) continue;
            derivedTypes_.push_back(reg->AddDerivedType(Game::DerivedTypeBaseOf(row), derived.variants[i]));
        }
        break;
    }
    case Id::kInstanceTransfer: OnInstanceTransfer(static_cast<const InstanceTransferMessage&>(message)); break;
    case Id::kPassiveSkills: {
        const auto& passives = static_cast<const PassiveSkillsMessage&>(message);
        // The level, class, nodes, bonus points and respec points.
        PassiveRecord().SetAllocated(passives.firstValue, passives.firstByte, passives.nodes, passives.secondByte,
                                     passives.secondValue);
        break;
    }
    case Id::kInventorySetChange: {
        const auto& change = static_cast<const InventorySetChangeMessage&>(message);
        Inventories(change.set).ApplyChange(change.inventoryId, change.contents);
        break;
    }
    case Id::kInventoryAdd: {
        const auto& add = static_cast<const InventoryAddMessage&>(message);
        // A description without an item has nothing to add, and the message is dropped.
        if (!add.description.inventory) break;
        Inventories(add.set).ApplyAdd(add.inventoryId, add.description.inventory, add.byte1, add.byte2);
        break;
    }
    case Id::kInventorySetRemove: {
        const auto& remove = static_cast<const ByteIdMessage&>(message);
        Inventories(remove.byte).ApplyRemove(remove.value);
        break;
    }
    case Id::kGemExperience: AddGemExperience(static_cast<const U32Message&>(message).value); break;
    case Id::kLocalPlayer: {
        // The const is cast away so that the stash tabs can be moved instead of copied. That works
        // because OnMessage owns the message and nobody reads it after this case.
        auto& player = const_cast<LocalPlayerMessage&>(static_cast<const LocalPlayerMessage&>(message));
        stashTabs_ = std::move(player.stashTabs);
        // The tabs and the weapon set are stored before OnPlayerAssigned, which raises
        // EnteredInstance: handlers of that event then find them already filled in.
        weaponSet_ = player.weaponSet;
        OnPlayerAssigned(player.playerObjectId, player.environment);
        break;
    }
    case Id::kDisconnectReason: Disconnect(static_cast<const U8Message&>(message).value); break;
    case Id::kStatusRecord: {
        const auto& status = static_cast<const StatusRecordMessage&>(message);
        // The record as it came: its 16 bytes in wire order.
        std::array<uint8_t, 16> bytes{};
        // The low byte goes first, so a value1 of 0x11223344 is laid down as 44 33 22 11. The
        // 16-bit values follow the same order.
        bytes[0] = static_cast<uint8_t>(status.value1);
        bytes[1] = static_cast<uint8_t>(status.value1 >> 8);
        bytes[2] = static_cast<uint8_t>(status.value1 >> 16);
        bytes[3] = static_cast<uint8_t>(status.value1 >> 24);
        bytes[4] = static_cast<uint8_t>(status.value2);
        bytes[5] = static_cast<uint8_t>(status.value2 >> 8);
        // The block takes the places from 6 to 13, between the two bytes of value2 and the two of
        // value3.
        std::copy(status.block.begin(), status.block.end(), bytes.begin() + 6);
        bytes[14] = static_cast<uint8_t>(status.value3);
        bytes[15] = static_cast<uint8_t>(status.value3 >> 8);
        statusRecord_ = bytes;
        std::array<uint8_t, 6> first{};
        std::array<uint8_t, 10> last{};
        // The record is split after value2: the first six bytes are value1 and value2, the last
        // ten are the block and value3.
        std::copy_n(bytes.begin(), 6, first.begin());
        std::copy_n(bytes.begin() + 6, 10, last.begin());
        StatusRecordReceived.Invoke(first, last);
        break;
    }
    case Id::kPlayerDied: LocalPlayerDied.Invoke(); break;
    case Id::kOpenPanel:
        switch (static_cast<const U32Message&>(message).value) {
        case 0: WorldPanelRequested.Invoke(); break;
        case 1: StashPanelRequested.Invoke(); break;
        case 2: PanelKind2Requested.Invoke(); break;
        case 3: SocialPanelRequested.Invoke(); break;
        case 4: MapDevicePanelRequested.Invoke(); break;
        default: break;
        }
        break;
    case Id::kNpcInteraction: {
        const auto& npc = static_cast<const IdByteMessage&>(message);
        // An object id of 0 means that the interaction is over, and is handled before the lookup
        // so that it isn't taken for an unknown object.
        if (npc.value == 0) {
            NpcInteractionEnded.Invoke();
            break;
        }
        Game::GameObject* object = world_.GetObjectManager().Find(npc.value);
        if (object == nullptr) {
            // The object isn't in the client's world, so no talk can be shown. The server is told
            // that the interaction has ended, so that it doesn't go on waiting for the player.
            SendEndInteraction();
            break;
        }
        NpcInteractionStarted.Invoke(object, TalkOf(*object, npc.byte));
        break;
    }
    case Id::kOpenRewardWindow: RewardChoiceOffered.Invoke(static_cast<const U32Message&>(message).value); break;
    case Id::kOpenPurchaseWindow:
        PurchaseListReceived.Invoke(static_cast<const OpenPurchaseWindowMessage&>(message).inventoryIds);
        break;
    case Id::kPortalList: {
        std::vector<Game::PortalRecord> portals;
        for (const auto& portal : static_cast<const PortalListMessage&>(message).portals)
            portals.push_back({portal.objectId, portal.destination, portal.ownerName});
        world_.UpdatePortals(std::move(portals));
        break;
    }
    case Id::kKnownPlayer: UpsertKnownPlayer(static_cast<const KnownPlayerMessage&>(message).player); break;
    case Id::kKnownPlayerRemoved: {
        const auto found = knownPlayers_.find(static_cast<const WideStringMessage&>(message).text);
        if (found == knownPlayers_.end()) break;
        // Raised while the entry still exists, because handlers receive a reference to it. The
        // erase has to stay last for the same reason, and for the pointer comparisons that come in
        // between.
        KnownPlayerRemoved.Invoke(found->second);
        // Party members point at the record: they lose it with the entry.
        for (auto& member : party_.members)
            if (member.player == &found->second) member.player = nullptr;
        for (auto& invitation : invitations_)
            for (auto& member : invitation.members)
                if (member.player == &found->second) member.player = nullptr;
        knownPlayers_.erase(found);
        break;
    }
    case Id::kPartyState: UpdateParty(static_cast<const PartyStateMessage&>(message)); break;
    case Id::kPartyGone: RemoveParty(static_cast<const U32Message&>(message).value); break;
    case Id::kInvitationGone:
        // A notice about a party that isn't the one being watched is ignored. Clearing the id
        // before the event lets a handler begin to watch another party without having its id wiped
        // afterwards.
        if (static_cast<const U32Message&>(message).value == pendingPartyId_) {
            pendingPartyId_ = 0;
            PendingPartyGone.Invoke();
        }
        break;
    case Id::kPublicPartyList:
        PublicPartyListReceived.Invoke(static_cast<const PublicPartyListMessage&>(message).parties);
        break;
    case Id::kInstanceList: {
        const auto& list = static_cast<const InstanceListMessage&>(message);
        InstanceListReceived.Invoke(FindArea(list.areaHash), list.instances);
        break;
    }
    case Id::kTradeRequestState:
        TradeRequestUpdated.Invoke(static_cast<const TradeRequestStateMessage&>(message).request);
        break;
    case Id::kTradeEnded: {
        const auto& ended = static_cast<const IdByteMessage&>(message);
        TradeEnded.Invoke(ended.value, ended.byte);
        break;
    }
    case Id::kActionsBlocked: Game::ActionsBlocked = static_cast<const U8Message&>(message).value != 0; break;
    case Id::kVoteState: VoteStateReceived.Invoke(static_cast<const VoteStateMessage&>(message).vote); break;
    case Id::kStashTabUpdate: {
        const auto& update = static_cast<const StashTabUpdateMessage&>(message);
        // The tab number comes from the server and is used as an index, so one past the list is
        // dropped before it can reach outside the vector.
        if (update.tab >= stashTabs_.size()) break;
        stashTabs_[update.tab].inventoryId = update.inventoryId;
        StashTabUpdated.Invoke(update.tab);
        break;
    }
    case Id::kFriendEntry: {
        const auto& entry = static_cast<const FriendEntryMessage&>(message);
        // Removal is tested first, and the other bits then don't matter. The event is raised even
        // when the name wasn't listed.
        if ((entry.flags & FriendEntryMessage::kRemove) != 0) {
            friends_.erase(entry.name);
            FriendRemoved.Invoke(entry.name);
            break;
        }
        // Bits 0 and 1 are independent: flags of 3 set both, 1 only the first. The entry is
        // overwritten as a whole, so a bit that is missing now turns off what an earlier message
        // turned on.
        const bool accepted = (entry.flags & 1) != 0;
        const bool second = (entry.flags & 2) != 0;
        friends_[entry.name] = {accepted, second};
        FriendUpdated.Invoke(entry.name, accepted, second);
        break;
    }
    case Id::kTimedAreaEffect: {
        const auto& effect = static_cast<const TimedAreaEffectMessage&>(message);
        // The wire's kind is the object, its radius the rotation, its index the
        // environment.
        world_.AddTimedEffect(effect.firstValue, effect.secondValue, static_cast<int32_t>(effect.pair1),
                              static_cast<int32_t>(effect.pair2), effect.thirdValue,
                              static_cast<int32_t>(effect.index), effect.byte != 0);
        break;
    }
    case Id::kWeaponSet:
        // While this bit of the actor's flags is set the message is dropped whole: the stored set
        // stays and no event is raised.
        if (localActor_ != nullptr && (localActor_->Flags() & 2) != 0) break;
        weaponSet_ = static_cast<const U8Message&>(message).value;
        WeaponSetChanged.Invoke(weaponSet_);
        break;
    case Id::kSetEnvironment: world_.environmentEvent.Invoke(static_cast<const U32Message&>(message).value); break;
    case Id::kInventoryFull: InventoryFullNotice.Invoke(); break;
    case Id::kPvpQueueJoined: {
        const auto& joined = static_cast<const PvpQueueJoinedMessage&>(message);
        PvpQueueJoined.Invoke(joined.matchName, joined.otherPlayers);
        Utility::LogMessage(L"Queueing for PVP match " + joined.matchName + L" with " +
                            std::to_wstring(joined.otherPlayers) + L" other players",
                        kLogSite, Utility::LogLevel::Debug);
        break;
    }
    case Id::kPvpQueueCancelled:
        PvpQueueCancelled.Invoke();
        Utility::LogMessage(L"Cancelled PVP queue", kLogSite, Utility::LogLevel::Debug);
        break;
    case Id::kPvpMatchList: PvpMatchListReceived.Invoke(static_cast<const PvpMatchListMessage&>(message).matches); break;
    case Id::kPvpMatchState: {
        const auto& match = static_cast<const PvpMatchStateMessage&>(message);
        PvpMatchStateReceived.Invoke(match.state, match.duration, match.scores, match.value);
        break;
    }
    case Id::kPvpMatchEvent: {
        const auto& event = static_cast<const ByteIdMessage&>(message);
        PvpMatchEvent.Invoke(event.byte, event.value);
        break;
    }
    case Id::kServerFrameTime: ServerFrameTimeReceived.Invoke(static_cast<const U16Message&>(message).value); break;
    case Id::kAreaChangeNotice: {
        const uint32_t key = static_cast<const U32Message&>(message).value;
        const auto row = FindArea(key);
        if (!row) {
            Utility::LogMessage(L"Instance sent change area notification that does not exist with hash: " +
                                std::to_wstring(key),
                            kLogSite, Utility::LogLevel::Crit);
            throw std::runtime_error("Instance sent change area notification that does not exist");
        }
        AreaChangeNotice.Invoke(row);
        break;
    }
    case Id::kEndAreaChangeNotice: AreaChangeNoticeEnded.Invoke(); break;
    case Id::kWaypointState: {
        const auto& waypoints = static_cast<const WaypointStateMessage&>(message);
        const auto row = world_.AreaRow();
        // Before an area is loaded there is no row, and the area is given as 0.
        WaypointStateReceived.Invoke(waypoints.waypointValue, row ? row->Hash : 0u, waypoints.waypoints);
        break;
    }
    default: break;   // the rest take no effect yet
    }
}

// Loads the area and then answers the server. The load comes first because the object messages
// need a world to act on and because the terrain hashes read below describe the area that was just
// loaded.
void InstanceSession::EnterArea(Data::RowRef<Data::WorldAreas_Row> area, uint32_t seed,
                                const std::vector<uint32_t>& preloadKeys, const Stats::SortedStatList& areaStats)
{
    world_.LoadArea(area, seed, areaStats);
    Game::GameObjectRegisterHandle reg = Game::GetGameObjectRegister();
    world_.ListenForObjectMessages(dispatcher_, reg);
    // The results are dropped on purpose: the lookups are made for their effect in the register,
    // ahead of the objects that will use these types.
    for (uint32_t key : preloadKeys) (void)reg->FindByHash(key);
    const InGame::TerrainHashes& hashes = world_.AreaHashes();
    // Sends the hashes of the terrain as this client has it, which lets the server compare them
    // with its own.
    Send(TwoU32Message(Id::kTerrainHashes, hashes.tile, hashes.doodad));
}

// Makes an object already in the world the local player, and with that puts the session in the
// game. Calling it again, for the same object or another, is allowed: the old listeners are taken
// off before the new ones are added, so none is registered twice.
void InstanceSession::OnPlayerAssigned(uint32_t objectId, uint32_t environmentIndex)
{
    Game::GameObject* object = world_.GetObjectManager().Find(objectId);
    if (object == nullptr) throw std::runtime_error("Local player object does not exist");
    auto* player = ComponentOf<Game::Player>(*object, Game::PlayerComponentType::ComponentName);
    if (player != nullptr)
        std::erase_if(areaPlayers_, [&](const AreaPlayer& entry) { return entry.player == player; });
    world_.SetLocalPlayer(object, environmentIndex);
    inventories_[0].SetOwner(object);
    if (localActor_ != nullptr) localActor_->RemoveListener(this);
    if (localPlayer_ != nullptr) localPlayer_->RemoveListener(this);
    localActor_ = ComponentOf<Game::Actor>(*object, Game::ActorType::ComponentName);
    if (localActor_ != nullptr) {
        localActor_->AddListener(this);
        localActor_->SetLocallyControlled(true);
    }
    localPlayer_ = player;
    if (localPlayer_ != nullptr) localPlayer_->AddListener(this);
    // The character's passive record stands from entering, at the level the player
    // already has, so that the panels bound now count the points of every later level
    // whether or not the server has sent its allocation yet.
    try {
        // Called first for its side effect: OnLevelChanged does nothing without a record. A
        // failure here is only logged, so the player still enters the game, without passive
        // skills.
        PassiveRecord();
        if (localPlayer_ != nullptr) OnLevelChanged(std::max(localPlayer_->Level(), 1));
    } catch (const std::exception& error) {
        Utility::LogMessage(L"No passive skill record: " + Platform::WideFromUtf8(error.what()), kLogSite,
                            Utility::LogLevel::Warn);
    }
    // Set after the player, actor and listeners are in place, since Tick begins to update the
    // world and send pings in this state. The event comes last so that its handlers see a complete
    // session.
    state_ = InGame;
    EnteredInstance.Invoke();
}

// Builds the record on first use and returns the same one afterwards. If the graph can't be had
// and the call throws, the pointer stays null and the next call tries again.
Actions::CharacterPassiveSkills& InstanceSession::PassiveRecord()
{
    if (!passiveSkills_) {
        passiveSkills_ = std::make_unique<Actions::CharacterPassiveSkills>(
            Actions::GetPassiveSkillGraph(Resource::GetDefaultResourceManager()));
        passiveSkills_->SetLevel(1);
    }
    return *passiveSkills_;
}

void InstanceSession::OnLevelChanged(int32_t level)
{
    // Before entering (or without a passive graph) there is no record to count points in.
    if (passiveSkills_) passiveSkills_->SetLevel(static_cast<uint32_t>(std::max(level, 0)));
}

// Passes on what is needed to connect to another instance: ticket, addresses and keys, with the
// player's name and the area's row. This session isn't closed here; what happens to it is up to
// the event's handlers.
void InstanceSession::OnInstanceTransfer(const InstanceTransferMessage& message)
{
    const auto row = FindArea(message.areaHash);
    if (!row) {
        Utility::LogMessage(L"Server sent area hash for area that doesn't exist: " + std::to_wstring(message.areaHash),
                            kLogSite, Utility::LogLevel::Warn);
        throw std::runtime_error("Server sent area hash for area that doesn't exist");
    }
    InstanceTicket ticket;
    ticket.ticket = message.ticket;
    ticket.areaHash = message.areaHash;
    ticket.addresses = message.addresses;
    ticket.keyBlock = message.keyBlock;
    std::wstring name;
    // Without a local player, or one that has no Player component, the name is passed on empty.
    if (Game::GameObject* local = world_.LocalPlayer())
        if (auto* player = ComponentOf<Game::Player>(*local, Game::PlayerComponentType::ComponentName)) name = player->Name();
    App::CrashInfo::SetArea(std::wstring(row->Id));
    InstanceTransfer.Invoke(ticket, name, row);
}

// Gives the full amount to each gem socketed in worn equipment; it is not shared out among them.
// Experience stops one short of the next threshold, where the gem waits to be levelled.
void InstanceSession::AddGemExperience(uint32_t amount)
{
    if (amount == 0) return;
    for (const Game::InventorySet::Entry& entry : inventories_[0].Entries()) {
        Items::InventoryGrid& grid = *entry.grid;
        if (!grid.IsEquipment()) continue;
        bool handled = false;
        for (const auto& [itemId, placement] : grid.Placements()) {
            auto* sockets = placement->item->Get<Items::Sockets>();
            if (sockets == nullptr) continue;
            // Limited by MaxSockets as well as by the item's own count, so the index stays inside
            // the items array whatever count the item reports.
            const uint32_t count = std::min<uint32_t>(sockets->SocketCount(), Items::Sockets::MaxSockets);
            for (uint32_t socket = 0; socket < count; ++socket) {
                const Items::Item* gemItem = sockets->items[socket].get();
                auto* gem = gemItem != nullptr ? gemItem->Get<Items::SkillGem>() : nullptr;
                if (gem == nullptr) continue;
                const bool levels = !gem->AtMaxLevel() && gem->nextThreshold > 0;
                // With a threshold of 100 a gem stops at 99. A gem at its top level, or without a
                // threshold, gets 0 here, which isn't used as a limit since levels is false.
                const uint32_t ready = levels ? gem->nextThreshold - 1 : 0;
                // Already full: nothing would change, so neither event is raised again for this
                // gem.
                if (levels && gem->experience == ready) continue;
                // Adds no more than the room left. At 90 of 99 an amount of 20 adds 9. The inner
                // min keeps the unsigned subtraction from wrapping when the experience is already
                // above the limit, and then adds 0.
                if (levels) gem->experience = gem->experience + std::min(amount, ready - std::min(gem->experience, ready));
                handled = true;
                GemExperienceChanged.Invoke(gemItem, entry.inventoryId, itemId);
                // Reached on the gain that fills the gem, since a gem that was full before has
                // been skipped above.
                if (levels && gem->experience == ready) GemLevelReady.Invoke(gemItem, entry.inventoryId, itemId);
            }
        }
        // Done once for the grid after its gems are through, and only if one of them was handled.
        if (handled) grid.SetChangeWord(0);
    }
}

// ---- known players and parties

void InstanceSession::UpsertKnownPlayer(const KnownPlayerRecord& record)
{
    const auto found = knownPlayers_.find(record.playerName);
    if (found == knownPlayers_.end()) {
        const auto inserted = knownPlayers_.emplace(record.playerName, record).first;
        // There is no previous record for a new player, so handlers get a copy of the new one and
        // see no difference between the two.
        KnownPlayerUpdated.Invoke(inserted->second, KnownPlayerRecord(record));
        return;
    }
    // A handler of the event below has led back here while replaced_ is still being read by the
    // outer call. The old record then goes into a local copy, so the outer one isn't overwritten.
    if (replacing_) {
        const KnownPlayerRecord old = found->second;
        found->second = record;
        KnownPlayerUpdated.Invoke(found->second, old);
        return;
    }
    replacing_ = true;
    // Clears the flag when the function ends, also when a handler throws. Otherwise later updates
    // would take the nested path for good.
    struct Done {
        bool& flag;
        ~Done() { flag = false; }
    } done{replacing_};
    replaced_ = found->second;
    found->second = record;
    KnownPlayerUpdated.Invoke(found->second, replaced_);
}

// Leader and plain members count; somebody who is merely invited does not. A member whose record
// is null can't be matched by name and is passed over.
bool InstanceSession::InMyParty(const std::wstring& characterName) const
{
    return std::any_of(party_.members.begin(), party_.members.end(), [&](const PartyMember& member) {
        return (member.relation == PartyRelation::Leader || member.relation == PartyRelation::Member) &&
               member.player != nullptr && member.player->characterName == characterName;
    });
}

void InstanceSession::SetParty(const PartyRecord& record)
{
    party_ = record;
    // The marks on area players are derived from party_, so they are worked out again on each
    // change and before the event, whose handlers may read them.
    for (AreaPlayer& entry : areaPlayers_) entry.inMyParty = InMyParty(entry.player->Name());
    PartyChanged.Invoke(party_);
}

// Takes in the full state of a party and decides by the own relation what it is: the player's
// party, a new one, an invitation, or a party that is only being watched.
void InstanceSession::UpdateParty(const PartyStateMessage& message)
{
    PartyRecord record;
    record.id = message.partyId;
    record.text = message.text;
    for (const PartyMemberEntry& member : message.members) {
        // The first member with state 2 gives the leader's name; a second one would not replace
        // it.
        if (record.leaderName.empty() && member.state == 2) record.leaderName = member.characterName;
        const auto known = knownPlayers_.find(member.characterName);
        // A member without a known record is kept, with a null pointer. The others hold the
        // address of the map's entry, so entries must not move while they exist, and the removal
        // of a player has to clear these pointers.
        record.members.push_back(
            {PartyRelationOfWireState(member.state), known == knownPlayers_.end() ? nullptr : &known->second});
    }
    // An own index past the members counts as not a member.
    record.relation = message.ownIndex < message.members.size()
                          ? PartyRelationOfWireState(message.members[message.ownIndex].state)
                          : PartyRelation::None;

    // Comes before the membership test, because a party that is being watched usually doesn't have
    // the player in it yet and would be left out by the next line.
    if (record.id == pendingPartyId_) PendingPartyUpdated.Invoke(record);
    // Not belonging to the party changes nothing here, even if it is the current one. Leaving is
    // handled by RemoveParty, on its own message.
    if (record.relation == PartyRelation::None) return;
    if (record.id == party_.id) {
        // A copy, because handlers of the events below might change party_ while its members are
        // being walked.
        const PartyRecord current = party_;
        for (const PartyMember& member : record.members) {
            // None stands for "was not in the party", so a newcomer counts as changed, as does a
            // member who rises to leader. A member whose relation is the same raises no event.
            PartyRelation was = PartyRelation::None;
            for (const PartyMember& old : current.members)
                if (old.player == member.player) was = old.relation;
            if (was != member.relation) PartyMemberChanged.Invoke(member.player, member.relation);
        }
        for (const PartyMember& old : current.members) {
            const bool kept = std::any_of(record.members.begin(), record.members.end(),
                                          [&](const PartyMember& member) { return member.player == old.player; });
            // The second pass finds those who are in the old list but not in the new one; the
            // first pass can't see them.
            if (!kept) PartyMemberChanged.Invoke(old.player, PartyRelation::None);
        }
        SetParty(record);
        return;
    }
    const auto invited = std::find_if(invitations_.begin(), invitations_.end(),
                                      [&](const PartyRecord& entry) { return entry.id == record.id; });
    switch (record.relation) {
    // Joining as a member has its own event. The rest is shared with a leader, whose new party is
    // taken over without that event.
    case PartyRelation::Member: PartyJoined.Invoke(record); [[fallthrough]];
    case PartyRelation::Leader:
        if (invited != invitations_.end()) {
            // The invitation has been taken up, so it leaves the list. Otherwise the party would
            // show as joined and as open at once.
            invitations_.erase(invited);
            InvitationsChanged.Invoke(invitations_);
        }
        SetParty(record);
        break;
    case PartyRelation::Invited:
        if (invited == invitations_.end()) {
            invitations_.push_back(record);
            const auto leader = knownPlayers_.find(record.leaderName);
            // The event needs the leader's record, so it is left out when the leader isn't known.
            // The invitation is listed all the same, and the change of the list is reported below.
            if (leader != knownPlayers_.end()) PartyInvitationReceived.Invoke(leader->second, record);
        } else {
            *invited = record;
        }
        InvitationsChanged.Invoke(invitations_);
        break;
    case PartyRelation::None: break;
    }
}

// Handles the end of the player's party or of an invitation, whichever has this id. An id that
// matches neither is ignored, and 0 never counts as the player's party.
void InstanceSession::RemoveParty(uint32_t id)
{
    if (id == party_.id && id != 0) {
        // Counted before SetParty empties the party, as the event reports how many members it had.
        const uint32_t had = static_cast<uint32_t>(party_.members.size());
        SetParty(PartyRecord{});
        PartyLeft.Invoke(had);
        InvitationsChanged.Invoke(invitations_);
        return;
    }
    const auto invited = std::find_if(invitations_.begin(), invitations_.end(),
                                      [&](const PartyRecord& entry) { return entry.id == id; });
    if (invited == invitations_.end()) return;
    invitations_.erase(invited);
    InvitationsChanged.Invoke(invitations_);
}

Data::RowRef<Data::NPCTalk_Row> InstanceSession::TalkOf(Game::GameObject& object, uint8_t option) const
{
    // 255, and any option past the list (which has no row), is none.
    constexpr uint8_t kNoTalk = 255;
    const auto* npc = ComponentOf<Game::NPC>(object, Game::NpcComponentType::ComponentName);
    if (option == kNoTalk || npc == nullptr || !npc->Type().npcRow) return {};
    const auto talks = Data::GetNPCTalkTable(Resource::GetDefaultResourceManager());
    std::vector<Data::RowRef<Data::NPCTalk_Row>> list = Data::TalksOf(*talks, npc->Type().npcRow);
    // The option is a position in the list: with four talks, 3 gives the last and 4 gives an empty
    // row. Moving out of the list is fine because it is a local copy.
    return option < list.size() ? std::move(list[option]) : Data::RowRef<Data::NPCTalk_Row>();
}

// ---- area objects

void InstanceSession::OnObjectAdded(Game::GameObject& object)
{
    if (auto* player = ComponentOf<Game::Player>(object, Game::PlayerComponentType::ComponentName)) {
        // The party mark is worked out on arrival, since the party may have been known before this
        // player came near. SetParty keeps it up to date afterwards.
        areaPlayers_.push_back({player, InMyParty(player->Name())});
        return;
    }
    if (auto* npc = ComponentOf<Game::NPC>(object, Game::NpcComponentType::ComponentName)) {
        npc->markerChanged.Add(this, &InstanceSession::OnNpcMarkerChanged);
        areaNpcs_.push_back(npc);
        if (npc->MarkerEnabled()) flaggedNpcs_.push_back(npc);
        return;
    }
    if (ComponentOf<Game::Portal>(object, Game::PortalType::ComponentName) != nullptr) areaPortals_.push_back(&object);
}

// Drops each pointer the session holds into the object. Unlike OnObjectAdded it doesn't return
// after a match, because the local player is found both as a player and through its actor.
void InstanceSession::OnObjectRemoved(Game::GameObject& object)
{
    if (auto* player = ComponentOf<Game::Player>(object, Game::PlayerComponentType::ComponentName)) {
        std::erase_if(areaPlayers_, [&](const AreaPlayer& entry) { return entry.player == player; });
        if (player == localPlayer_) {
            localPlayer_->RemoveListener(this);
            localPlayer_ = nullptr;
        }
    }
    if (localActor_ != nullptr && ComponentOf<Game::Actor>(object, Game::ActorType::ComponentName) == localActor_) {
        localActor_->RemoveListener(this);
        localActor_ = nullptr;
    }
    if (auto* npc = ComponentOf<Game::NPC>(object, Game::NpcComponentType::ComponentName)) {
        // The handler is removed only if the NPC was listed, which is when it was added.
        if (std::erase(areaNpcs_, npc) != 0) npc->markerChanged.Remove(this, &InstanceSession::OnNpcMarkerChanged);
        std::erase(flaggedNpcs_, npc);
    }
    // The world would otherwise keep a pointer to the removed player. The environment is passed
    // back unchanged.
    if (world_.LocalPlayer() == &object) world_.SetLocalPlayer(nullptr, world_.EnvironmentIndex());
    std::erase(areaPortals_, &object);
}

void InstanceSession::OnNpcMarkerChanged(Game::NPC* npc)
{
    // The event also comes with the marker unchanged (the end of a talk): the list's
    // order then stays.
    const bool listed = std::find(flaggedNpcs_.begin(), flaggedNpcs_.end(), npc) != flaggedNpcs_.end();
    if (npc->MarkerEnabled() && !listed) flaggedNpcs_.push_back(npc);
    if (!npc->MarkerEnabled() && listed) std::erase(flaggedNpcs_, npc);
}

// ---- requests

std::pair<int32_t, int32_t> InstanceSession::CursorTarget() const
{
    constexpr float kWorldUnitsPerGroundUnit = 0.092f;
    return {Utility::CheckedFloatToInt<int32_t>(cursorGroundPosition_.first * kWorldUnitsPerGroundUnit),
            Utility::CheckedFloatToInt<int32_t>(cursorGroundPosition_.second * kWorldUnitsPerGroundUnit)};
}

// The shared request behind the friend and ignore lists. Nothing is changed locally; friends_
// follows the entries that the server sends back.
void InstanceSession::SendSocialListRequest(const std::wstring& name, uint8_t list, uint8_t action)
{
    SocialListRequestMessage request;
    request.name = name;
    request.list = list;
    request.action = action;
    Send(request);
}

void InstanceSession::AddFriend(const std::wstring& name)
{
    SendSocialListRequest(name, SocialListRequestMessage::kFriends, SocialListRequestMessage::kAdd);
}

void InstanceSession::RemoveFriend(const std::wstring& name)
{
    SendSocialListRequest(name, SocialListRequestMessage::kFriends, SocialListRequestMessage::kRemove);
}

void InstanceSession::AcceptFriend(const std::wstring& name)
{
    SendSocialListRequest(name, SocialListRequestMessage::kFriends, SocialListRequestMessage::kAccept);
}

void InstanceSession::SetPartyDescription(const std::wstring& text)
{
    Send(WideStringMessage(Id::kPartyDescription, text));
}

void InstanceSession::RequestTrade(uint32_t playerObjectId)
{
    Send(U32Message(Id::kTradeRequest, playerObjectId));
}

void InstanceSession::RequestWeaponSwap()
{
    // Asks for the other set, so 0 gives 1 and anything else gives 0. weaponSet_ itself changes
    // when the server's message arrives, so a second request made before that asks for the same
    // set again.
    Send(U8Message(Id::kWeaponSwap, weaponSet_ == 0 ? 1 : 0));
}

// Changes the local copy at once and then tells the server, without waiting for an answer. An
// index past the list is ignored and nothing is sent. Renaming and colouring work the same way.
void InstanceSession::MoveStashTab(uint16_t tabIndex, uint16_t position)
{
    if (tabIndex >= stashTabs_.size()) return;
    stashTabs_[tabIndex].position = position;
    MoveStashTabMessage move;
    move.tab = tabIndex;
    move.position = position;
    Send(move);
}

void InstanceSession::RenameStashTab(uint16_t tabIndex, const std::wstring& name)
{
    // A name may have up to 31 characters. A longer one is refused as a whole, not cut, and
    // neither the local copy nor the server sees it.
    if (name.size() >= 32 || tabIndex >= stashTabs_.size()) return;
    stashTabs_[tabIndex].name = name;
    RenameStashTabMessage rename;
    rename.tab = tabIndex;
    rename.name = name;
    Send(rename);
}

void InstanceSession::SetStashTabColour(uint16_t tabIndex, uint32_t colour)
{
    if (tabIndex >= stashTabs_.size()) return;
    stashTabs_[tabIndex].colour = colour;
    Send(U16U32Message(Id::kStashTabColour, tabIndex, colour));
}

void InstanceSession::SendEndInteraction()
{
    Send(IdOnlyMessage(Id::kEndInteraction));
}

void InstanceSession::SetSkillSlot(uint8_t slot, uint16_t skillId)
{
    SetSkillSlotMessage message;
    message.slot = slot;
    message.skill = skillId;
    Send(message);
}

void InstanceSession::SendChatItemLink(uint32_t linkIndex, uint32_t inventoryId, uint32_t itemId, uint8_t ownInventory)
{
    ChatItemLinkMessage link;
    link.linkIndex = linkIndex;
    link.inventoryId = inventoryId;
    link.itemId = itemId;
    link.ownInventory = ownInventory;
    Send(link);
}

void InstanceSession::DropHeldItem() { Send(IdOnlyMessage(Id::kDropHeldItem)); }

void InstanceSession::TravelToArea(uint32_t areaHash, uint32_t waypointValue, uint8_t ctrlHeld)
{
    TravelToAreaMessage travel;
    travel.areaHash = areaHash;
    travel.waypointValue = waypointValue;
    travel.ctrlHeld = ctrlHeld;
    Send(travel);
}

void InstanceSession::ApplyItem(uint32_t sourceInventoryId, uint32_t appliedItemId, uint32_t targetInventoryId,
                                uint32_t targetItemId)
{
    ApplyItemMessage apply;
    apply.appliedInventoryId = sourceInventoryId;
    apply.appliedItemId = appliedItemId;
    apply.targetInventoryId = targetInventoryId;
    apply.targetItemId = targetItemId;
    Send(apply);
}

// As with the other item requests, inventories_ is left untouched here. Items move when the
// server's inventory messages reach Handle.
void InstanceSession::PickUpItem(uint32_t inventoryId, uint32_t itemId)
{
    PickUpItemMessage pick;
    pick.itemId = itemId;
    pick.inventoryId = inventoryId;
    Send(pick);
}

void InstanceSession::PlaceItemAt(uint32_t inventoryId, uint32_t x, uint32_t y)
{
    Send(TripleU32Message(Id::kPlaceItemAtCell, inventoryId, x, y));
}

void InstanceSession::UnsocketGem(uint32_t inventoryId, uint32_t itemId, uint32_t socket)
{
    Send(TripleU32Message(Id::kUnsocketGem, inventoryId, itemId, socket));
}

void InstanceSession::SocketGem(uint32_t inventoryId, uint32_t itemId, uint32_t socket)
{
    Send(TripleU32Message(Id::kSocketGem, inventoryId, itemId, socket));
}

void InstanceSession::MergeStack(uint32_t inventoryId, uint32_t itemId)
{
    Send(TwoU32Message(Id::kMergeStack, inventoryId, itemId));
}

void InstanceSession::PlaceReferencedItem(uint32_t heldItemId, uint32_t inventoryId, uint32_t x, uint32_t y,
                                          uint8_t value)
{
    Send(FourU32ByteMessage(Id::kPlaceOfferedItem, heldItemId, inventoryId, x, y, value));
}

void InstanceSession::SocketReferencedGem(uint32_t heldGemItemId, uint32_t inventoryId, uint32_t itemId,
                                          uint32_t socket, uint8_t value)
{
    Send(FourU32ByteMessage(Id::kSocketOfferedGem, heldGemItemId, inventoryId, itemId, socket, value));
}

void InstanceSession::OfferTradeItem(uint32_t inventoryId, uint32_t itemId, uint8_t x, uint8_t y)
{
    OfferTradeItemMessage offer;
    offer.inventoryId = inventoryId;
    offer.itemId = itemId;
    offer.x = x;
    offer.y = y;
    Send(offer);
}

void InstanceSession::WithdrawTradeItem(uint32_t itemId) { Send(U32Message(Id::kWithdrawTradeItem, itemId)); }

void InstanceSession::IgnorePlayer(const std::wstring& name)
{
    SendSocialListRequest(name, SocialListRequestMessage::kIgnoreList, SocialListRequestMessage::kAdd);
}

void InstanceSession::InviteToParty(const std::wstring& name) { Send(WideStringMessage(Id::kPartyInvite, name)); }
void InstanceSession::KickFromParty(const std::wstring& name) { Send(WideStringMessage(Id::kPartyKick, name)); }
void InstanceSession::JoinParty(uint32_t partyId) { Send(U32Message(Id::kJoinParty, partyId)); }
void InstanceSession::LeaveParty(uint32_t partyId) { Send(U32Message(Id::kLeaveParty, partyId)); }
void InstanceSession::CancelBuff(uint32_t buffId) { Send(U32Message(Id::kCancelBuff, buffId)); }

void InstanceSession::SplitStack(uint32_t inventoryId, uint32_t itemId, uint32_t count)
{
    Send(TripleU32Message(Id::kSplitStack, inventoryId, itemId, count));
}

void InstanceSession::AllocatePassive(uint32_t node) { Send(U32Message(Id::kAllocatePassive, node)); }
void InstanceSession::DeallocatePassive(uint32_t node) { Send(U32Message(Id::kDeallocatePassive, node)); }
void InstanceSession::RequestRespawn() { Send(IdOnlyMessage(Id::kRespawn)); }
void InstanceSession::ChooseDialogueOption(uint8_t option) { Send(U8Message(Id::kNpcDialogueChoice, option)); }
void InstanceSession::RequestPublicParties() { Send(IdOnlyMessage(Id::kRequestPublicParties)); }

void InstanceSession::WatchPublicParty(uint32_t partyId)
{
    // Remembered before the request goes out: UpdateParty compares ids with it to report the
    // party's state, and the notice that it is gone clears it. There is one slot, so watching
    // another party replaces the first.
    pendingPartyId_ = partyId;
    Send(U32Message(Id::kPublicPartyJoinRequest, partyId));
}
void InstanceSession::ChooseInstance(uint8_t choice) { Send(U8Message(Id::kInstanceChoice, choice)); }
void InstanceSession::AcceptTradeRequest(uint32_t requestId) { Send(U32Message(Id::kAcceptTradeRequest, requestId)); }
void InstanceSession::SendValue70(uint32_t tradeId) { Send(U32Message(Id::kCancelTrade, tradeId)); }
void InstanceSession::AcceptTrade(uint32_t tradeState) { Send(U32Message(Id::kAcceptTrade, tradeState)); }
void InstanceSession::WithdrawTradeAccept() { Send(U16Message(Id::kWithdrawTradeAccept, 0)); }
void InstanceSession::Vote(uint8_t choice) { Send(U8Message(Id::kVote, choice)); }
void InstanceSession::ActivateMapDevice() { Send(IdOnlyMessage(Id::kActivateMapDevice)); }
void InstanceSession::JoinPvpMatch(uint16_t matchIndex) { Send(U16Message(Id::kJoinPvpMatch, matchIndex)); }
void InstanceSession::CancelMatchmaking() { Send(IdOnlyMessage(Id::kRequestPvpMatches)); }

void InstanceSession::MoveItemToStashTab(uint16_t tabIndex, uint32_t itemId)
{
    Send(U16U32Message(Id::kMoveItemToStashTab, tabIndex, itemId));
}

void InstanceSession::MoveItemFromStashTab(uint16_t tabIndex, uint32_t itemId)
{
    Send(U16U32Message(Id::kMoveItemFromStashTab, tabIndex, itemId));
}

void InstanceSession::ReclaimCosmeticEffect(uint32_t inventoryId, uint32_t itemId)
{
    Send(TwoU32Message(Id::kReclaimCosmeticEffect, inventoryId, itemId));
}

void InstanceSession::ReportPlayer(const std::wstring& text, const std::array<uint8_t, 32>& record, uint8_t kind)
{
    ReportPlayerMessage report;
    report.subject = record;
    report.kind = kind;
    report.text = text;
    Send(report);
}

void InstanceSession::SetStatusText(const std::wstring& text)
{
    Send(WideStringMessage(Id::kStatusText, text));
    ownStatus_ = text;
}

// The map's own lookup is exact, so the records are walked one by one to ignore ASCII case. The
// result is null when nobody matches, and is valid only until that player is removed.
const KnownPlayerRecord* InstanceSession::FindPlayerByName(const std::wstring& name) const
{
    for (const auto& [account, record] : knownPlayers_)
        if (EqualIgnoringAsciiCase(record.playerName, name)) return &record;
    return nullptr;
}

const KnownPlayerRecord* InstanceSession::FindPlayerByCharacterName(const std::wstring& name) const
{
    for (const auto& [account, record] : knownPlayers_)
        if (EqualIgnoringAsciiCase(record.characterName, name)) return &record;
    return nullptr;
}

uint32_t InstanceSession::LocalPlayerValue() const
{
    Game::GameObject* local = world_.LocalPlayer();
    auto* player = local != nullptr ? ComponentOf<Game::Player>(*local, Game::PlayerComponentType::ComponentName) : nullptr;
    // The 32-bit value the Player state carries after the name (and its state byte).
    return player != nullptr ? player->Experience() : 0;
}

// The actor for skills, or null where none may be used: in a town, or without a local player. An
// area that isn't known yet doesn't count as a town.
Game::Actor* InstanceSession::SkillActor() const
{
    const auto area = world_.AreaRow();
    if (area && area->IsTown) return nullptr;
    if (world_.LocalPlayer() == nullptr) return nullptr;
    return localActor_;
}

// Uses localActor_ directly and not SkillActor, so that interactions work in towns as well. The
// event is raised only when the action could be created.
void InstanceSession::StartInteraction(Game::GameObject& target)
{
    if (localActor_ == nullptr) return;
    // The mask clears the top two bits of the 16-bit id, so that 0xC123, for example, would become
    // 0x0123.
    constexpr uint16_t kInteraction = Actions::NameId16("Interaction") & 0x3FFF;
    if (localActor_->CreateTargetedAction(localActor_->AllocateStartSequence(), kInteraction, target.Id(), false))
        LocalActionStarted.Invoke();
}

// Starts a skill on a target object. Nothing is sent from here: OnActionStarting sends the request
// when the action begins. In a town the call does nothing.
void InstanceSession::StartSkill(uint16_t skillId, uint32_t targetObjectId, uint8_t flags)
{
    Game::Actor* actor = SkillActor();
    if (actor == nullptr) return;
    // Skill 0 stands for the default attack, which is looked up in the actor's own action table.
    if (skillId == 0) skillId = actor->GetActionTable().FindSkillByActionType(Actions::NameId16("Melee"));
    uint16_t sequence = 0;
    actor->StartActionOnTarget(skillId, targetObjectId, (flags & Actions::ActionFlag::StandStill) != 0, sequence);
    LocalActionStarted.Invoke();
}

void InstanceSession::StartSkillAtLocation(uint16_t skillId, Utility::PointF point, uint8_t flags)
{
    Game::Actor* actor = SkillActor();
    if (actor == nullptr) return;
    if (skillId == 0) skillId = actor->GetActionTable().FindSkillByActionType(Actions::NameId16("Melee"));
    uint16_t sequence = 0;
    // The point is converted to whole units here, but OnActionStarting puts the cursor's position
    // in its place for an action without a target, and that is what the server gets.
    actor->StartActionAtLocation(skillId,
                                 {Utility::CheckedFloatToInt<int32_t>(point.x), Utility::CheckedFloatToInt<int32_t>(point.y)},
                                 (flags & Actions::ActionFlag::StandStill) != 0, sequence);
    LocalActionStarted.Invoke();
}

// Tells the server about an action as it starts, either with its target or with a point. An action
// whose sequence has the top bit set, so 0x8000 and up, isn't reported.
void InstanceSession::OnActionStarting(Actions::Action& action)
{
    if ((action.sequenceId & 0x8000) != 0) return;
    if (action.target != nullptr) {
        UseSkillOnTargetMessage use;
        use.targetObjectId = action.target->Id();
        use.actionType = action.typeId;
        use.sequence = action.sequenceId;
        use.flags = action.flags;
        Send(use);
        return;
    }
    const auto [x, y] = CursorTarget();
    // The local action gets the same point that is sent, so client and server aim at one place.
    action.targetPoint = {x, y};
    UseSkillAtLocationMessage use;
    // A negative coordinate keeps its bit pattern in the cast: -1 is sent as 0xFFFFFFFF.
    use.x = static_cast<uint32_t>(x);
    use.y = static_cast<uint32_t>(y);
    use.actionType = action.typeId;
    use.sequence = action.sequenceId;
    use.flags = action.flags;
    Send(use);
}

// Asks the server to use an item from the main inventory set. True means that the request was
// sent, not that it was granted; false means that nothing was sent.
bool InstanceSession::UseItem(uint32_t inventoryId, uint32_t itemId)
{
    const Items::Item* item = inventories_[0].FindItem(inventoryId, itemId);
    if (item == nullptr) return false;
    switch (item->ItemClass()) {
    // Items of these classes are refused in towns and while the player is dead. A missing area,
    // player or Life component doesn't block them.
    case 1: case 2: case 3: case 34: case 35: {
        const auto area = world_.AreaRow();
        if (area && area->IsTown) return false;
        Game::GameObject* local = world_.LocalPlayer();
        const Game::Life* life = local != nullptr ? Game::GetLifeComponent(*local) : nullptr;
        if (life != nullptr && !life->IsAlive()) return false;
        break;
    }
    default: break;
    }
    Send(TwoU32Message(Id::kUseItem, inventoryId, itemId));
    return true;
}

// Hides the level-up hint of one socketed gem. Each step down from item to sockets to gem may come
// up empty, and then neither the flag is set nor a message sent.
void InstanceSession::DismissGemLevelUp(uint32_t inventoryId, uint32_t itemId, uint32_t socketIndex)
{
    const Items::Item* item = inventories_[0].FindItem(inventoryId, itemId);
    auto* sockets = item != nullptr ? item->Get<Items::Sockets>() : nullptr;
    if (sockets == nullptr) return;
    // Checked before the index is used on the items array, with the same limit as in
    // AddGemExperience.
    if (socketIndex >= std::min<uint32_t>(sockets->SocketCount(), Items::Sockets::MaxSockets)) return;
    const Items::Item* socketed = sockets->items[socketIndex].get();
    auto* gem = socketed != nullptr ? socketed->Get<Items::SkillGem>() : nullptr;
    if (gem == nullptr) return;
    gem->gemFlags |= Items::SkillGem::NoLevelUpHint;
    Send(TripleU32Message(Id::kDismissGemLevelUp, inventoryId, itemId, socketIndex));
}

// ---- chat commands

void InstanceSession::ServerChatCommand(const std::wstring& line, const std::vector<uint32_t>& links)
{
    const auto chat = [&] {
        ChatInputMessage input;
        input.text = line;
        input.linkIndices = links;
        Send(input);
    };
    const auto starts = [&](std::wstring_view literal) { return line.starts_with(literal); };
    const size_t blank = line.find(L' ');
    // All that follows the first blank, further blanks included: "/invite Anna B" gives "Anna B".
    const std::wstring argument = blank == std::wstring::npos ? std::wstring() : line.substr(blank + 1);
    const auto social = [&](uint8_t list, uint8_t action) { SendSocialListRequest(argument, list, action); };
    using Social = SocialListRequestMessage;

    // Tested by prefix without a blank, so longer words that begin this way match too. Literals
    // that end in a blank need one: a bare "/ignore" falls through to the last branch and is sent
    // as chat.
    if (starts(L"/debug") || starts(L"/bug")) {
        std::wstring key;
        ScreenshotKeyQuery.Invoke(&key);
        // Used when no handler of the query has filled in a key.
        if (key.empty()) key = L"F8";
        LocalChatLine(L"Submitting bug report. Please take a screenshot (" + key +
                      L") and post in our bug report forum.");
        chat();
    } else if (starts(L"/ignore ") || starts(L"/squelch ")) {
        social(Social::kIgnoreList, Social::kAdd);
    } else if (starts(L"/unignore ") || starts(L"/unsquelch ")) {
        social(Social::kIgnoreList, Social::kRemove);
    } else if (starts(L"/status ")) {
        SetStatusText(argument);
    } else if (starts(L"/invite ")) {
        if (!argument.empty()) InviteToParty(argument);
    } else if (starts(L"/friend ")) {
        AddFriend(argument);
        chat();
    } else if (starts(L"/unfriend ")) {
        RemoveFriend(argument);
        chat();
    } else if (starts(L"/accept ")) {
        AcceptFriend(argument);
        chat();
    } else if (starts(L"/leave ")) {
        // Left in the send buffer: it goes with the session's next send.
        std::wistringstream in(argument);
        uint32_t party = 0;
        // The text has to begin with a number: "/leave 12" leaves party 12, while "/leave abc"
        // writes nothing.
        if (stream_ && !argument.empty() && (in >> party)) U32Message(Id::kLeaveParty, party).Write(*stream_);
    } else if (starts(L"/kick ")) {
        if (argument.empty()) return;
        KickFromParty(argument);
        chat();
    } else if (starts(L"/party_description")) {
        // Without a blank there is no description to set. With a blank and nothing after it, the
        // description is set to empty text.
        if (blank == std::wstring::npos) return;
        SetPartyDescription(argument);
        chat();
    } else if (starts(L"/trade")) {
        if (blank == std::wstring::npos) return;
        std::wistringstream in(argument);
        std::wstring word;
        // Only the first word is taken as the name, and a line with nothing but blanks after the
        // command ends here.
        if (!(in >> word)) return;
        for (const AreaPlayer& entry : areaPlayers_) {
            if (!EqualIgnoringAsciiCase(entry.player->Name(), word)) continue;
            // The trade request needs an object id, which only a player present in this area has.
            // That is why areaPlayers_ is searched here and not the known players.
            RequestTrade(static_cast<Game::GameObject&>(entry.player->Owner()).Id());
            chat();
            return;
        }
        LocalChatLine(L"Player not found in this area.");
    } else {
        chat();
    }
}

}  // namespace Network
