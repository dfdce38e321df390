// The login session: connecting, the key agreement, the requests and the signals.
#include "network/LoginSession.h"

#include "Resource/ResourceManager.h"
#include "app/Log.h"
#include "app/Strings.h"
#include "app/Sha256.h"
#include "network/Exceptions.h"
#include "network/LoginHandshake.h"

#include <crypto++/misc.h>

#include <algorithm>
#include <stdexcept>
#include <utility>

#ifndef DKR_LOGIN_DOMAIN
// Appended to a bare name as it stands, so a build that sets its own domain must give a narrow
// string literal with the leading dot.
#define DKR_LOGIN_DOMAIN ".invalid"
#endif

namespace Network {

namespace {

// A request's digest goes once the request is written.
void Wipe(PasswordDigest& digest)
{
    // SecureWipeArray rather than a plain fill, since an optimiser may drop writes to an object
    // that is about to die. This clears the message's own copy; the digest a caller passed in is
    // const and stays as it was.
    CryptoPP::SecureWipeArray(digest.data(), digest.size());
}

constexpr uint32_t kLogUnknownArea = 0xA1071;
const std::wstring kUnableToConnectText = L"Unable to connect to login server.";
const std::wstring kConnectedText = L"Connected to login server.";

bool IsAsciiLetterOrDigit(wchar_t c)
{
    // Explicit ranges keep the answer independent of the locale. A dot, a hyphen or a colon fails,
    // which is how CompleteHostName tells a bare name from a full one.
    return (c >= L'a' && c <= L'z') || (c >= L'A' && c <= L'Z') || (c >= L'0' && c <= L'9');
}

}  // namespace

LoginSession::LoginSession() : handler_(*this)
{
    // The dispatcher keeps a plain pointer to handler_, and handler_ hands its messages back to
    // this object's OnMessage. Declaring handler_ before dispatcher_ makes it outlive that
    // pointer.
    dispatcher_.AddHandler(handler_);
}

// Defined here because the header only forward-declares LoginHandshake, and destroying handshake_
// needs the complete type.
LoginSession::~LoginSession()
{
    characterName_.clear();
    pendingConnect_.reset();
    handshake_.reset();
    stream_.reset();
}

const char* LoginSession::LoginDomain()
{
    return DKR_LOGIN_DOMAIN;
}

std::string LoginSession::CompleteHostName(std::wstring_view host)
{
    std::wstring lower = Utility::ToLower(host);
    // The test looks at the host as typed, not at the lowered copy. With the default domain "Eu2"
    // gives "eu2.invalid", while "My-Host" has a hyphen and gives just "my-host". The empty check
    // is needed because all_of is true for an empty range, which would turn no host into the
    // domain alone.
    if (host != L"localhost" && !host.empty() && std::all_of(host.begin(), host.end(), IsAsciiLetterOrDigit))
        return Utility::NarrowString(lower) + LoginDomain();
    return Utility::NarrowString(lower);
}

void LoginSession::ConnectAsync(std::wstring_view host, std::wstring_view port)
{
    // Set aside first, so that the new connect is already under way and held by the member when
    // the wait for the old thread begins.
    auto earlier = std::move(pendingConnect_);
    pendingConnect_ = std::make_unique<Utility::AsyncConnect>(CompleteHostName(host), Utility::NarrowString(port));
    earlier.reset();   // waits for its thread; whatever it made goes with it
}

void LoginSession::Connect(std::wstring_view host, std::wstring_view port)
{
    auto stream = std::make_unique<SocketStream>(CompleteHostName(host), Utility::NarrowString(port), true);
    if (!stream->Connected()) {
        // A failure is reported before Connect returns. Success is not: that signal comes from
        // AcceptKeyExchange, once a later Tick has read the server's reply.
        ConnectResult.Invoke(kUnableToConnectText, false);
        return;
    }
    TakeStream(std::move(stream));
}

void LoginSession::TakeStream(std::unique_ptr<SocketStream> stream)
{
    connectionState_ = kConnected;
    // Must be cleared for each new stream: left set from an earlier connection, it would let
    // OnMessage accept other messages before the new keys exist.
    keysAgreed_ = false;
    stream_ = std::move(stream);
    StartHandshake();
}

void LoginSession::StartHandshake()
{
    // Kept as a member because AcceptKeyExchange must derive the keys from the same object whose
    // public key is sent here.
    handshake_ = std::make_unique<LoginHandshake>();
    KeyExchangeMessage hello;
    std::copy(handshake_->EphemeralPublicKey().begin(), handshake_->EphemeralPublicKey().end(),
              hello.publicKey.begin());
    // Leaves unencrypted, as the stream gets its cipher filter only when the reply has been
    // accepted.
    hello.Write(*stream_);
    stream_->Send(false);
}

void LoginSession::Tick(uint64_t, uint32_t)
{
    if (pendingConnect_ && pendingConnect_->IsFinished()) {
        // Moved out before any signal is raised, so a ConnectResult listener may call ConnectAsync
        // again without its new connect being mistaken for the finished one.
        std::unique_ptr<Utility::AsyncConnect> connect = std::move(pendingConnect_);
        connect->Join();
        if (auto stream = connect->TakeStream()) TakeStream(std::move(stream));
        else ConnectResult.Invoke(kUnableToConnectText, false);
    }
    if (!stream_) return;
    stream_->Receive();
    // Once the peer has closed, this brings OnMessage a null message on every tick; the state
    // check there keeps Disconnected from being raised again.
    DispatchAll(*stream_, dispatcher_);
    if (!stream_->Readable()) stream_->ShutdownSending();
}

void LoginSession::SendRequest(const Message& message)
{
    if (!stream_) return;
    message.Write(*stream_);
    stream_->Send(true);
}

void LoginSession::SendLogin(std::wstring_view accountName, const PasswordDigest& passwordDigest)
{
    LoginRequestMessage message;
    message.accountName = accountName;
    message.passwordDigest = passwordDigest;
    SendRequest(message);
    Wipe(message.passwordDigest);
}

void LoginSession::SendChangePassword(std::wstring_view oldPassword, std::wstring_view newPassword)
{
    ChangePasswordMessage message;
    // Hashed here, so the message carries digests and not the texts. SendLogin and
    // SendCreateAccount instead expect a digest from their caller.
    message.oldPassword = DigestPassword(oldPassword);
    message.newPassword = DigestPassword(newPassword);
    SendRequest(message);
    Wipe(message.oldPassword);
    Wipe(message.newPassword);
}

void LoginSession::SendCreateCharacter(std::wstring_view name, std::wstring_view league, uint32_t characterClass,
                                       std::wstring_view leaguePassword)
{
    CreateCharacterMessage message;
    message.name = name;
    message.league = league;
    message.characterClass = characterClass;
    // An empty password is not hashed, since its hash would look like that of a real one; the
    // field keeps the message's initial value.
    if (!leaguePassword.empty()) message.leaguePassword = DigestPassword(leaguePassword);
    SendRequest(message);
    Wipe(message.leaguePassword);
}

void LoginSession::SendPlayCharacter(std::wstring_view name)
{
    // SendRequest makes the same check, but without this one the name below would change although
    // nothing was sent.
    if (!stream_) return;
    SendRequest(WideStringMessage(WideStringMessage::kPlayCharacter, std::wstring(name)));
    // Remembered because the ticket comes in a later message, and AcceptTicket passes this name on
    // with it.
    characterName_ = name;
}

void LoginSession::SendDeleteCharacter(std::wstring_view name)
{
    SendRequest(WideStringMessage(WideStringMessage::kDeleteCharacter, std::wstring(name)));
}

void LoginSession::SendCreateAccount(std::wstring_view accountName, std::wstring_view emailAddress,
                                     const PasswordDigest& passwordDigest)
{
    CreateAccountMessage message;
    message.accountName = accountName;
    message.emailAddress = emailAddress;
    message.passwordDigest = passwordDigest;
    SendRequest(message);
    Wipe(message.passwordDigest);
}

void LoginSession::HalfClose()
{
    // Makes a repeated call harmless. The stream itself is kept, so Tick goes on receiving what
    // the peer still sends.
    if (connectionState_ == kNotConnected) return;
    if (stream_) stream_->ShutdownSending();
    connectionState_ = kNotConnected;
}

void LoginSession::Drop()
{
    // Unlike Disconnect, this raises no signal, so the caller has to tell the user. The character
    // list and the chosen name stay.
    handshake_.reset();
    if (stream_) stream_->ShutdownSending();
    // Closed at once: whatever the peer sent after the bad bytes is never read.
    stream_.reset();
    connectionState_ = kNotConnected;
}

void LoginSession::Disconnect(uint8_t code)
{
    // Comes before the signal so that listeners already see kNotConnected. It also prevents a
    // second report: after a server message with code 3, the closing of the connection finds the
    // session not connected and adds no code 15.
    HalfClose();
    Disconnected.Invoke(code);
}

void LoginSession::AcceptKeyExchange(SocketStream& stream, const KeyExchangeMessage& reply)
{
    try {
        // Also reached by a second key exchange message on the same connection, as the handshake
        // is let go after the first.
        if (!handshake_) throw std::runtime_error("General Dovo Failure");
        handshake_->DeriveSessionKeys(reply.publicKey);
    } catch (const std::runtime_error&) {
        // Without a cipher nothing more may leave: a request sent now would go in plain.
        handshake_.reset();
        HalfClose();
        // Passed on through Tick to its caller; neither ConnectResult nor Disconnected is raised
        // for this failure.
        throw;
    }
    auto pair = std::make_unique<SessionCipherPair>(handshake_->KeyBlock());
    handshake_.reset();
    // The filter, the state and the flag are set before ConnectResult is raised, because a
    // listener may send its login from inside the signal and that must already be encrypted.
    stream.SetFilter(std::move(pair));
    connectionState_ = kEncrypted;
    keysAgreed_ = true;
    ConnectResult.Invoke(kConnectedText, true);
}

void LoginSession::AcceptTicket(const InstanceTicket& ticket)
{
    const auto areas = Data::GetWorldAreasTable(Resource::GetDefaultResourceManager());
    const Data::RowRef<Data::WorldAreas_Row> area = areas->FindByKey32(ticket.areaHash);
    if (!area) {
        Utility::LogMessage(L"Area reported by instance does not exist. Hash was: " + std::to_wstring(ticket.areaHash),
                            kLogUnknownArea, Utility::LogLevel::Crit);
        throw std::runtime_error("Area reported by instance does not exist.");
    }
    InstanceTicketReceived.Invoke(ticket, characterName_, area);
}

void LoginSession::OnMessage(SocketStream& stream, std::unique_ptr<Message> message)
{
    if (!message) {
        // Code 15 is supplied here for a connection that closed without a disconnect message;
        // other codes come from the server.
        if (connectionState_ != kNotConnected) Disconnect(15);
        return;
    }
    // Until the keys are agreed the server sends its half of the agreement and nothing
    // else: anything other is no message of the protocol (and would be read in plain).
    if (!keysAgreed_ && message->id != KeyExchangeMessage::kId)
        throw DeserialisationFailure("Received packet with pid " + std::to_string(message->id) +
                                         " before the key exchange",
                                     stream);
    // The casts below are unchecked: each relies on the factory having built the class that
    // belongs to the id.
    switch (message->id) {
    case KeyExchangeMessage::kId:
        return AcceptKeyExchange(stream, static_cast<const KeyExchangeMessage&>(*message));
    case LoginResultMessage::kId:
        return LoginResult.Invoke(static_cast<const LoginResultMessage&>(*message).result);
    case InstanceTicketMessage::kId:
        return AcceptTicket(static_cast<const InstanceTicketMessage&>(*message).ticket);
    case CharacterListMessage::kId: {
        const auto& list = static_cast<const CharacterListMessage&>(*message);
        // Stored before the signal, so a listener can already use FindCharacter on the new list.
        characters_ = list.characters;
        return CharacterListReceived.Invoke(list.characters, list.selectIndex);
    }
    case LeagueListMessage::kId:
        return LeagueListReceived.Invoke(static_cast<const LeagueListMessage&>(*message).leagues);
    case U32Message::kQueuePosition:
        return QueuePositionChanged.Invoke(static_cast<const U32Message&>(*message).value);
    default:
        break;
    }
    // Whatever reaches this line is read as a U8Message, so an id with another shape needs its own
    // case in the switch above.
    const uint8_t code = static_cast<const U8Message&>(*message).value;
    switch (message->id) {
    case U8Message::kChangePasswordResult: return ChangePasswordResult.Invoke(code);
    case U8Message::kDeleteCharacterResult: return DeleteCharacterResult.Invoke(code);
    case U8Message::kPlayCharacterResult: return PlayCharacterResult.Invoke(code);
    case U8Message::kCreateCharacterResult: return CreateCharacterResult.Invoke(code);
    case U8Message::kCreateAccountResult: return CreateAccountResult.Invoke(code);
    case U8Message::kDisconnect: return Disconnect(code);
    default: return;
    }
}

const CharacterEntry* LoginSession::FindCharacter(std::wstring_view name) const
{
    // An exact, case-sensitive match. The pointer leads into characters_ and must not be kept past
    // the next character list, which replaces the contents.
    for (const CharacterEntry& character : characters_)
        if (character.name == name) return &character;
    return nullptr;
}

}  // namespace Network
