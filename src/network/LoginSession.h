// The client's connection to the login server: it connects (on a worker thread or in
// place), runs the key agreement that turns the cipher on, sends the pre-game screens'
// requests and turns every incoming login message into one of twelve signals. Polled
// once per frame on the main thread.
#pragma once

#include "app/CallbackList.h"
#include "data/WorldAreas.h"
#include "network/AsyncConnect.h"
#include "network/FrameUpdate.h"
#include "network/LoginMessages.h"
#include "network/MessageDispatcher.h"
#include "network/SocketStream.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Network {

class LoginHandshake;

class LoginSession : public MessageCallback, public FrameUpdate {
public:
    static constexpr const wchar_t* kDefaultPort = L"20481";
    enum ConnectionState : uint32_t { kNotConnected = 0, kConnected = 1, kEncrypted = 2 };

    LoginSession();
    ~LoginSession() override;
    LoginSession(const LoginSession&) = delete;
    LoginSession& operator=(const LoginSession&) = delete;

    // ---- the signals, in their order
    Utility::CallbackList<std::wstring, bool> ConnectResult;
    Utility::CallbackList<uint8_t> Disconnected;
    Utility::CallbackList<std::vector<CharacterEntry>, uint32_t> CharacterListReceived;
    Utility::CallbackList<std::vector<LeagueEntry>> LeagueListReceived;
    Utility::CallbackList<InstanceTicket, std::wstring, Data::RowRef<Data::WorldAreas_Row>> InstanceTicketReceived;
    Utility::CallbackList<uint32_t> QueuePositionChanged;
    Utility::CallbackList<uint8_t> CreateAccountResult;
    Utility::CallbackList<uint8_t> LoginResult;
    Utility::CallbackList<uint8_t> ChangePasswordResult;
    Utility::CallbackList<uint8_t> CreateCharacterResult;
    Utility::CallbackList<uint8_t> DeleteCharacterResult;
    Utility::CallbackList<uint8_t> PlayCharacterResult;

    // The host as the session connects to it: lower case; a bare name of ASCII letters
    // and digits (other than the literal "localhost") gets the login server's domain.
    static std::string CompleteHostName(std::wstring_view host);
    // The login server's domain, a build setting (".invalid" unless the build names
    // another, so that a bare name never resolves off the machine).
    static const char* LoginDomain();

    // Starts connecting on a worker thread and returns at once; Tick finishes it. A
    // connect still pending is dropped (after its thread has ended) with whatever it made.
    void ConnectAsync(std::wstring_view host, std::wstring_view port);
    // Connects in place, blocking (account creation sends its request right after).
    void Connect(std::wstring_view host, std::wstring_view port);
    // Finishes a connect, receives and dispatches every complete message; a peer that
    // has closed gets no more bytes. Errors of the messages leave through it.
    void Tick(uint64_t now, uint32_t elapsedMs) override;

    // ---- the requests: each is written and flushed with waiting; without a stream
    // they do nothing.
    void SendLogin(std::wstring_view accountName, const PasswordDigest& passwordDigest);
    void SendChangePassword(std::wstring_view oldPassword, std::wstring_view newPassword);
    void SendCreateCharacter(std::wstring_view name, std::wstring_view league, uint32_t characterClass,
                             std::wstring_view leaguePassword);
    void SendPlayCharacter(std::wstring_view name);
    void SendDeleteCharacter(std::wstring_view name);
    void SendCreateAccount(std::wstring_view accountName, std::wstring_view emailAddress,
                           const PasswordDigest& passwordDigest);

    // Half-closes and raises Disconnected with the code.
    void Disconnect(uint8_t code);
    // Shuts the sending side down and counts the session as not connected.
    void HalfClose();
    // Ends the connection at once, after bytes that could not be read as the protocol's
    // messages: nothing more is read from it, and the requests do nothing.
    void Drop();

    void OnMessage(SocketStream& stream, std::unique_ptr<Message> message) override;

    ConnectionState State() const { return connectionState_; }
    // The account's characters as the last character list gave them (none before one
    // came); the character of that name, or null.
    const std::vector<CharacterEntry>& Characters() const { return characters_; }
    const CharacterEntry* FindCharacter(std::wstring_view name) const;
    // The stream (null before the first connect), for the screens that write to it.
    SocketStream* Stream() const { return stream_.get(); }

private:
    void TakeStream(std::unique_ptr<SocketStream> stream);
    void StartHandshake();
    void SendRequest(const Message& message);
    void AcceptKeyExchange(SocketStream& stream, const KeyExchangeMessage& reply);
    void AcceptTicket(const InstanceTicket& ticket);

    LoginMessageFactory handler_;
    MessageDispatcher dispatcher_;
    std::unique_ptr<SocketStream> stream_;
    std::unique_ptr<LoginHandshake> handshake_;
    std::unique_ptr<Utility::AsyncConnect> pendingConnect_;
    ConnectionState connectionState_ = kNotConnected;
    // Whether this connection's keys were agreed (a disconnect afterwards leaves it set).
    bool keysAgreed_ = false;
    std::wstring characterName_;
    std::vector<CharacterEntry> characters_;
};

}  // namespace Network
