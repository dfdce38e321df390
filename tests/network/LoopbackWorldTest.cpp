// The loopback world against a client written byte by byte: the login and the arrival,
// then requests in any order each answered as the world says, a request the world does
// not model refused while the session goes on, leaving, and a client that vanishes in
// the middle of a message.
#include "LoopbackWorld.h"
#include "network/SessionCipher.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <mutex>
#include <numeric>
#include <string>
#include <vector>

namespace {

using namespace TestPeers;

constexpr int kWaitMs = 60000;

void WriteUtf16(const std::filesystem::path& file, const std::string& text)
{
    std::filesystem::create_directories(file.parent_path());
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out.put(static_cast<char>(0xFF)).put(static_cast<char>(0xFE));
    for (const char c : text) out.put(c).put('\0');
}

std::array<uint8_t, 64> Keys()
{
    std::array<uint8_t, 64> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(0x30 + i);
    return keys;
}

// The client's end: a socket to the world, the cipher once the login went.
class RawClient {
public:
    explicit RawClient(uint16_t port)
    {
        socket_ = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        address.sin_port = htons(port);
        connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
    }
    ~RawClient() { Close(); }
    bool Connected() const { return connected_; }
    void Close()
    {
        if (socket_ >= 0) ::close(socket_);
        socket_ = -1;
    }

    void StartCipher(const std::array<uint8_t, 64>& keys)
    {
        Network::SessionKeyBlock block(keys);
        cipher_ = std::make_unique<Network::SessionCipherPair>(block);
    }
    void Send(Bytes bytes)
    {
        if (cipher_) cipher_->EncryptOutgoing(bytes.data(), static_cast<uint32_t>(bytes.size()));
        ASSERT_EQ(::send(socket_, bytes.data(), bytes.size(), MSG_NOSIGNAL), static_cast<ssize_t>(bytes.size()));
    }
    // Exactly `size` bytes, deciphered; fewer when the world closed or stayed silent.
    Bytes Receive(size_t size)
    {
        Bytes bytes(size);
        size_t have = 0;
        while (have < size) {
            pollfd entry{socket_, POLLIN, 0};
            if (::poll(&entry, 1, kWaitMs) <= 0) break;
            const ssize_t n = ::recv(socket_, bytes.data() + have, size - have, 0);
            if (n <= 0) break;
            have += static_cast<size_t>(n);
        }
        bytes.resize(have);
        if (cipher_) cipher_->DecryptIncoming(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return bytes;
    }

private:
    int socket_ = -1;
    bool connected_ = false;
    std::unique_ptr<Network::SessionCipherPair> cipher_;
};

Bytes Joined(const std::vector<Bytes>& messages)
{
    Bytes all;
    for (const Bytes& m : messages) all.insert(all.end(), m.begin(), m.end());
    return all;
}

// A world of one monster and one ground item over content of the test's own: a
// character type and a critter with life, beside the sample content's other types (its
// monster varieties among them, which the world takes before the critter).
class LoopbackWorldTest : public ::testing::Test {
protected:
    LoopbackWorldTest()
    {
        const std::string head = "version 2\r\nextends \"nothing\"\r\n";
        WriteUtf16(dir_ / "Metadata/Characters/Character.ot",
                   head + "Positioned { }\r\nStats { }\r\nPathfinding { }\r\nLife { }\r\nAnimated { }\r\n"
                          "Actor { basic_action = \"Move\" }\r\nPlayer { }\r\nInventories { }\r\n");
        WriteUtf16(dir_ / "Metadata/Critters/Sample/Beetle.ot",
                   head + "Positioned { }\r\nStats { }\r\nLife { }\r\nAnimated { animated_object = \"a { } b\" }\r\n"
                          "Actor { }\r\n");
        options_.name = u"Hero";
        options_.ticket = 77;
        options_.keyBlock = Keys();
        options_.areaHash = 3;
        options_.seed = 9;
        options_.monsters = 1;
        options_.items = 1;
        options_.hit = 60;
        options_.content = {dir_.Path(), TestSupport::SourceDir() / "content" / "files"};
    }

    // Starts the world and brings a client through the login and the arrival.
    void Enter()
    {
        world_ = std::make_unique<LoopbackWorld>(options_, [this](const std::string& line) {
            const std::lock_guard lock(linesMutex_);
            lines_.push_back(line);
        });
        peer_ = std::make_unique<LoopbackPeer>(world_->MakeScript(), 0, kWaitMs);
        client_ = std::make_unique<RawClient>(peer_->Port());
        ASSERT_TRUE(client_->Connected());
        client_->Send(ByteWriter().U8(1).WideString(u"Hero").U32(77));
        client_->StartCipher(Keys());
        const Bytes area = AreaMessage(3, 9, 0, {}, options_.areaStats);
        ASSERT_EQ(client_->Receive(area.size()), area);
        client_->Send(ByteWriter().U8(40).U32(11).U32(22));
        const Bytes arrival = Joined(world_->Arrival());
        ASSERT_EQ(client_->Receive(arrival.size()), arrival);
    }

    // A world of one monster whose blows take `strike` life, entered: the monster's id.
    uint32_t EnterFacingOneMonster(int32_t strike)
    {
        options_.monsters = 1;
        options_.strike = strike;
        Enter();
        return world_->MonsterIds()[0];
    }

    std::vector<std::string> Lines()
    {
        const std::lock_guard lock(linesMutex_);
        return lines_;
    }
    bool Said(const std::string& line)
    {
        const std::vector<std::string> lines = Lines();
        return std::find(lines.begin(), lines.end(), line) != lines.end();
    }

    // What the world sent in answer to the last requests: everything up to the echo of a
    // chat line sent after them (items hold keys of any bytes, so no byte marks an end).
    Bytes Answers()
    {
        const Bytes mark = ChatLine(u"#Hero", u"mark", 0x04);
        client_->Send(ByteWriter().U8(4).WideString(u"mark").U8(0));
        Bytes got;
        while (got.size() < mark.size() || !std::equal(mark.begin(), mark.end(), got.end() - mark.size())) {
            const Bytes b = client_->Receive(1);
            if (b.empty()) return Bytes{};
            got.push_back(b[0]);
        }
        got.resize(got.size() - mark.size());
        return got;
    }
    static bool Holds(const Bytes& message, const Bytes& part)
    {
        return std::search(message.begin(), message.end(), part.begin(), part.end()) != message.end();
    }
    static bool StartsWith(const Bytes& message, const Bytes& part)
    {
        return message.size() >= part.size() && std::equal(part.begin(), part.end(), message.begin());
    }

    // The player's actor change that ends its action: the actor is its sixth component.
    Bytes ActionEnd() const { return ByteWriter().U8(241).U32(world_->PlayerId()).U8(5).U32Le(2); }
    // The monster's life change: no buffs, its pools, no flags. The monster is the sample
    // content's cave beetle variety, whose life is its fourth component.
    Bytes MonsterLife(int32_t life) const
    {
        return ByteWriter().U8(241).U32(world_->MonsterIds()[0]).U8(3).U32(0).U32(0).U32(static_cast<uint32_t>(life))
            .U32(0).U8(0).U32(0).U32(0).U8(0).U32(0).U32(0).U8(0).U32(0).U8(0);
    }
    Bytes Refusal() const { return ChatLine(u"", u"The loopback world does not do that.", 0x10); }
    // The monster's blow at the player standing at the start: its actor (the seventh
    // component) starts its "Melee" (the skill id is the action type's low 14 bits) with
    // the go-ahead; the action's sequence id has bit 15 set, its target is the player,
    // and it is used where the monster stands.
    Bytes MonsterBlow(uint16_t sequence, std::string_view skill = "Melee") const
    {
        uint32_t h = 0;
        for (const char c : skill) h = (h * 16777619u) ^ static_cast<uint8_t>(c);
        const auto melee = static_cast<uint16_t>((h ^ (h >> 16)) & 0x3FFF);
        return ByteWriter().U8(241).U32(world_->MonsterIds()[0]).U8(6).U32Le(3).U32(270).U32(230).U16(melee)
            .U16(static_cast<uint16_t>(0x8000 | sequence)).U32(world_->PlayerId()).U32(230).U32(230).U8(1);
    }
    // The player's life change: its life is its fourth component, its mana stays 60.
    Bytes PlayerLife(int32_t life) const
    {
        return ByteWriter().U8(241).U32(world_->PlayerId()).U8(3).U32(0).U32(0).U32(static_cast<uint32_t>(life))
            .U32(0).U8(0).U32(60).U32(0).U8(0).U32(0).U32(0).U8(0).U32(0).U8(0);
    }

    TestSupport::TempDir dir_;
    WorldOptions options_;
    std::unique_ptr<LoopbackWorld> world_;
    std::unique_ptr<LoopbackPeer> peer_;
    std::unique_ptr<RawClient> client_;
    std::mutex linesMutex_;
    std::vector<std::string> lines_;
};

// One request and the answer it must get.
struct Exchange {
    const char* name;
    std::function<Bytes(LoopbackWorldTest&)> request;
    std::function<Bytes(LoopbackWorldTest&)> answer;
};

}  // namespace

TEST_F(LoopbackWorldTest, AnswersRequestsInAnyOrderAndEndsWhenTheClientLeaves)
{
    options_.monsters = 1;
    options_.items = 1;
    // Every order of the same requests gets the same answers, each right after its request.
    const std::vector<std::vector<int>> orders = {{0, 1, 2, 3, 4, 5}, {5, 4, 3, 2, 1, 0}, {2, 0, 5, 4, 1, 3}};
    for (const std::vector<int>& order : orders) {
        Enter();
        const uint32_t monster = world_->MonsterIds()[0];
        const std::vector<std::pair<Bytes, Bytes>> exchanges = {
            {ByteWriter().U8(8), ByteWriter().U8(9)},
            {ByteWriter().U8(4).WideString(u"hello").U8(0), ChatLine(u"#Hero", u"hello", 0x04)},
            // A walk (the type of "Move"), and another skill used at a point.
            {ByteWriter().U8(14).U32(250).U32(260).U16(0x2909).U16(1).U8(0), ActionEnd()},
            {ByteWriter().U8(14).U32(300).U32(310).U16(0x1234).U16(2).U8(0), ActionEnd()},
            {ByteWriter().U8(29).U32(5), Refusal()},
            {ByteWriter().U8(85).U16(3), ChatLine(u"", u"There is no such stash tab.", 0x10)},
        };
        for (const int i : order) {
            client_->Send(exchanges[i].first);
            EXPECT_EQ(client_->Receive(exchanges[i].second.size()), exchanges[i].second) << "request " << i;
        }
        // Two blows: the monster's life falls, then it dies.
        const Bytes blow = ByteWriter().U8(13).U32(monster).U16(0x2222).U16(2).U8(0);
        client_->Send(blow);
        EXPECT_EQ(client_->Receive(ActionEnd().size() + MonsterLife(40).size()), Joined({ActionEnd(), MonsterLife(40)}));
        client_->Send(blow);
        EXPECT_EQ(client_->Receive(ActionEnd().size() + MonsterLife(0).size()), Joined({ActionEnd(), MonsterLife(0)}));
        client_->Send(ByteWriter().U8(6).U8(0));
        EXPECT_EQ(peer_->Finish(), "");
        const std::vector<std::string> lines = Lines();
        for (const char* line : {"hashes 11 22", "chat 0 hello", "move 250 260 10505 1", "skill-at 300 310 4660 2",
                                 "refuse 29", "stash 3", "leave 0"})
            EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
        EXPECT_NE(std::find(lines.begin(), lines.end(), "hit " + std::to_string(monster) + " 40"), lines.end());
        EXPECT_NE(std::find(lines.begin(), lines.end(), "dies " + std::to_string(monster)), lines.end());
        peer_.reset();
        client_.reset();
        const std::lock_guard lock(linesMutex_);
        lines_.clear();
    }
}

// A monster the player hit strikes back every fourth keep-alive, each blow its attack at
// the player and a life change of the player; once the player walks out of its reach it
// stops.
TEST_F(LoopbackWorldTest, TheAreaCarriesItsStatsInAscendingIds)
{
    EXPECT_TRUE(AddAreaStat(options_, 1042, 1));
    EXPECT_TRUE(AddAreaStat(options_, 1041, 44));
    EXPECT_FALSE(AddAreaStat(options_, 1042, 2));
    EXPECT_EQ(options_.areaStats, (PeerStats{{1041, 44}, {1042, 1}}));
    // The area message the client is sent carries them (Enter checks its bytes).
    Enter();
    client_->Send(ByteWriter().U8(6).U8(0));
    EXPECT_EQ(peer_->Finish(), "");
}

TEST_F(LoopbackWorldTest, AMonsterThePlayerHitStrikesBackUntilThePlayerWalksAway)
{
    const uint32_t monster = EnterFacingOneMonster(30);
    const Bytes pong = ByteWriter().U8(9);
    // Four keep-alives before the blow: the monster 40 units away has not been provoked.
    for (int i = 0; i < 4; ++i) {
        client_->Send(ByteWriter().U8(8));
        EXPECT_EQ(client_->Receive(1), pong);
    }
    client_->Send(ByteWriter().U8(13).U32(monster).U16(0x2222).U16(2).U8(0));
    EXPECT_EQ(client_->Receive(ActionEnd().size() + MonsterLife(40).size()), Joined({ActionEnd(), MonsterLife(40)}));
    uint16_t sequence = 0;
    for (const int32_t life : {90, 60, 30}) {
        for (int i = 0; i < 3; ++i) {
            client_->Send(ByteWriter().U8(8));
            EXPECT_EQ(client_->Receive(1), pong);
        }
        client_->Send(ByteWriter().U8(8));
        const Bytes strike = Joined({pong, MonsterBlow(sequence++), PlayerLife(life)});
        EXPECT_EQ(client_->Receive(strike.size()), strike) << life;
    }
    // Away from it, the keep-alives are only answered.
    client_->Send(ByteWriter().U8(14).U32(400).U32(400).U16(0x2909).U16(3).U8(0));
    EXPECT_EQ(client_->Receive(ActionEnd().size()), ActionEnd());
    for (int i = 0; i < 4; ++i) client_->Send(ByteWriter().U8(8));
    client_->Send(ByteWriter().U8(6).U8(0));
    EXPECT_EQ(client_->Receive(4), Bytes(4, 9));
    EXPECT_EQ(peer_->Finish(), "");
    const std::vector<std::string> lines = Lines();
    const std::string struck = "struck " + std::to_string(monster) + " ";
    EXPECT_EQ(std::count_if(lines.begin(), lines.end(), [&](const std::string& l) { return l.rfind(struck, 0) == 0; }), 3);
    EXPECT_NE(std::find(lines.begin(), lines.end(), struck + "30"), lines.end());
}

// The blow that takes the last life kills the character: the life change to 0 and the
// died message (35), and no more blows. Its respawn request transfers the client (16) to
// a new instance at the world's port, where it logs in again and the character arrives
// with full life where it first stood; a respawn while alive is refused.
TEST_F(LoopbackWorldTest, AMonsterThatMaySpitSpitsAtACharacterOutOfItsReach)
{
    options_.spit = true;
    const uint32_t monster = EnterFacingOneMonster(30);
    const Bytes pong = ByteWriter().U8(9);
    client_->Send(ByteWriter().U8(13).U32(monster).U16(0x2222).U16(2).U8(0));
    EXPECT_EQ(client_->Receive(ActionEnd().size() + MonsterLife(40).size()), Joined({ActionEnd(), MonsterLife(40)}));
    for (int i = 0; i < 3; ++i) {
        client_->Send(ByteWriter().U8(8));
        EXPECT_EQ(client_->Receive(1), pong);
    }
    // 40 units away, beyond its reach of 30: the spit, and the life it takes.
    client_->Send(ByteWriter().U8(8));
    const Bytes spit = Joined({pong, MonsterBlow(0, "RootSpiderSpit"), PlayerLife(90)});
    EXPECT_EQ(client_->Receive(spit.size()), spit);
    client_->Send(ByteWriter().U8(6).U8(0));
    EXPECT_EQ(peer_->Finish(), "");
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find(lines.begin(), lines.end(), "spits " + std::to_string(monster)), lines.end());
}

TEST_F(LoopbackWorldTest, TheLastBlowKillsTheCharacterWhoRespawnsInANewInstance)
{
    const uint32_t monster = EnterFacingOneMonster(70);
    const Bytes pong = ByteWriter().U8(9);
    client_->Send(ByteWriter().U8(34));
    const Bytes alive = ChatLine(u"", u"The character is alive.", 0x10);
    EXPECT_EQ(client_->Receive(alive.size()), alive);
    client_->Send(ByteWriter().U8(13).U32(monster).U16(0x2222).U16(2).U8(0));
    EXPECT_EQ(client_->Receive(ActionEnd().size() + MonsterLife(40).size()), Joined({ActionEnd(), MonsterLife(40)}));
    uint16_t sequence = 0;
    for (const int32_t life : {50, 0}) {
        for (int i = 0; i < 3; ++i) client_->Send(ByteWriter().U8(8));
        EXPECT_EQ(client_->Receive(3), Bytes(3, 9));
        client_->Send(ByteWriter().U8(8));
        Bytes strike = Joined({pong, MonsterBlow(sequence++), PlayerLife(life)});
        if (life == 0) strike.push_back(35);
        EXPECT_EQ(client_->Receive(strike.size()), strike) << life;
    }
    // The dead are struck no more.
    for (int i = 0; i < 8; ++i) client_->Send(ByteWriter().U8(8));
    EXPECT_EQ(client_->Receive(8), Bytes(8, 9));

    client_->Send(ByteWriter().U8(34));
    const Bytes transfer = client_->Receive(1 + 4 + 4 + 4 + 1 + 1 + 1 + 2 + 4 + 20 + 64);
    ASSERT_EQ(transfer.size(), 106u);
    const auto port = static_cast<uint16_t>(transfer[16] << 8 | transfer[17]);
    const Bytes expected = InstanceTransfer(77, 3, port, Keys());
    EXPECT_EQ(transfer, expected);
    RawClient again(port);
    ASSERT_TRUE(again.Connected());
    again.Send(ByteWriter().U8(1).WideString(u"Hero").U32(77));
    again.StartCipher(Keys());
    const Bytes area = AreaMessage(3, 9, 0, {}, {});
    ASSERT_EQ(again.Receive(area.size()), area);
    again.Send(ByteWriter().U8(40).U32(11).U32(22));
    // The arrival as the world now stands: the character at 230,230 with 120 life, the
    // monster hurt.
    const std::vector<Bytes> arrival = world_->Arrival();
    const Bytes player = ByteWriter().U8(240).U32(0).U32(world_->PlayerId()).Take();
    const auto created = std::find_if(arrival.begin(), arrival.end(), [&](const Bytes& m) {
        return m.size() > 9 && m[0] == 240 && std::equal(player.begin() + 5, player.end(), m.begin() + 5);
    });
    ASSERT_NE(created, arrival.end());
    const Bytes at = ByteWriter().U32(230).U32(230).Take();
    EXPECT_TRUE(std::search(created->begin(), created->end(), at.begin(), at.end()) != created->end());
    const Bytes life = ByteWriter().U32(120).U32(0).U8(0).U32(60).Take();
    EXPECT_TRUE(std::search(created->begin(), created->end(), life.begin(), life.end()) != created->end());
    const Bytes all = Joined(arrival);
    ASSERT_EQ(again.Receive(all.size()), all);
    again.Send(ByteWriter().U8(8));
    EXPECT_EQ(again.Receive(1), pong);
    again.Send(ByteWriter().U8(6).U8(0));
    EXPECT_EQ(peer_->Finish(), "");
    const std::vector<std::string> lines = Lines();
    for (const std::string& line : {std::string("refuse 34"), "struck " + std::to_string(monster) + " 0", std::string("player dies"),
                                   "respawn " + std::to_string(port), std::string("leave 0")})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "hashes 11 22"), 2);
}

// The waypoint opens the world panel for travel; travel from it to the other waypoint
// area makes a new instance there (its own seed, its own waypoint), and travel back finds
// the area as it was left. What travel cannot do is refused with its reason.
TEST_F(LoopbackWorldTest, TheWaypointTakesTheCharacterToAnotherAreaAndBackToItAsItWasLeft)
{
    options_.waypoints = {{kSampleOutdoorHash, 12, std::nullopt}};
    Enter();
    const uint32_t monster = world_->MonsterIds()[0];
    // Both areas' waypoints are activated: SampleDungeon's and SampleOutdoor's bits are
    // the first two of the sample world areas' waypoints.
    const auto waypoints = [](uint32_t value) {
        return ByteWriter().U8(30).U32(value).U8(0x03).Raw(Bytes(23, 0)).Take();
    };
    EXPECT_TRUE(Holds(Joined(world_->Arrival()), waypoints(9)));
    const auto travel = [](uint32_t area, uint32_t value) { return ByteWriter().U8(31).U32(area).U32(value).U8(0).Take(); };
    // The "Interaction" at the waypoint (its action type, as the client sends it).
    const auto touch = [this] { return ByteWriter().U8(13).U32(world_->WaypointId()).U16(0xC266).U16(3).U8(0).Take(); };
    const auto refused = [](const char16_t* why) { return ChatLine(u"", why, 0x10); };
    // Each refusal after its steps; the session goes on.
    const std::vector<std::tuple<const char*, std::vector<Bytes>, Bytes>> refusals = {
        {"not at a waypoint", {travel(kSampleOutdoorHash, 9)}, refused(u"You are not at a waypoint.")},
        {"walked away", {touch(), ByteWriter().U8(14).U32(250).U32(260).U16(0x2909).U16(4).U8(0).Take(),
                         travel(kSampleOutdoorHash, 9)},
         refused(u"You are not at a waypoint.")},
        {"an old waypoint value", {touch(), travel(kSampleOutdoorHash, 8)}, refused(u"That waypoint is no longer open.")},
        {"an area the world has no waypoint to", {travel(5, 9)}, refused(u"There is no waypoint to that area.")},
        {"an unknown area", {travel(999, 9)}, refused(u"There is no waypoint to that area.")},
        {"the area it is in", {travel(kSampleDungeonHash, 9)}, refused(u"You are already there.")},
    };
    for (const auto& [name, steps, answer] : refusals) {
        for (const Bytes& step : steps) client_->Send(step);
        const Bytes got = Answers();
        EXPECT_TRUE(got.size() >= answer.size() && std::equal(answer.begin(), answer.end(), got.end() - answer.size()))
            << name;
    }
    // Touched, the waypoint answers with the waypoint state and the world panel's opening.
    client_->Send(touch());
    EXPECT_EQ(Answers(), Joined({ActionEnd(), waypoints(9), ByteWriter().U8(38).U32(0).Take()}));

    // Travel: the transfer names the new area; its instance has SampleOutdoor's seed.
    const auto arrive = [this](RawClient& client, uint32_t area, uint32_t seed) {
        client.Send(ByteWriter().U8(1).WideString(u"Hero").U32(77));
        client.StartCipher(Keys());
        const Bytes message = AreaMessage(area, seed, 0, {}, {});
        EXPECT_EQ(client.Receive(message.size()), message);
        client.Send(ByteWriter().U8(40).U32(11).U32(22));
        const Bytes all = Joined(world_->Arrival());
        EXPECT_EQ(client.Receive(all.size()), all);
        return all;
    };
    const auto transferTo = [](RawClient& client, uint32_t area) {
        const Bytes transfer = client.Receive(106);
        EXPECT_EQ(transfer.size(), 106u);
        const auto port = static_cast<uint16_t>(transfer[16] << 8 | transfer[17]);
        EXPECT_EQ(transfer, InstanceTransfer(77, area, port, Keys()));
        return port;
    };
    client_->Send(travel(kSampleOutdoorHash, 9));
    const uint16_t outdoorPort = transferTo(*client_, kSampleOutdoorHash);
    RawClient outdoor(outdoorPort);
    ASSERT_TRUE(outdoor.Connected());
    const Bytes outdoorArrival = arrive(outdoor, kSampleOutdoorHash, 12);
    EXPECT_TRUE(Holds(outdoorArrival, waypoints(12)));
    EXPECT_TRUE(Holds(outdoorArrival, ByteWriter().U8(111).U32(kSampleOutdoorHash).Take()));
    EXPECT_EQ(world_->AreaHash(), kSampleOutdoorHash);
    EXPECT_NE(world_->MonsterIds()[0], monster);
    outdoor.Send(touch());
    EXPECT_EQ(outdoor.Receive(ActionEnd().size() + 29 + 5), Joined({ActionEnd(), waypoints(12), ByteWriter().U8(38).U32(0).Take()}));
    outdoor.Send(travel(kSampleDungeonHash, 12));
    RawClient back(transferTo(outdoor, kSampleDungeonHash));
    ASSERT_TRUE(back.Connected());
    arrive(back, kSampleDungeonHash, 9);
    EXPECT_EQ(world_->MonsterIds(), std::vector<uint32_t>{monster});
    back.Send(ByteWriter().U8(6).U8(0));
    EXPECT_EQ(peer_->Finish(), "");
    for (const std::string& line : {"travel 4 " + std::to_string(outdoorPort), std::string("refuse travel 5"),
                                    std::string("refuse travel 999"), std::string("refuse travel 3")})
        EXPECT_TRUE(Said(line)) << line;
    const std::vector<std::string> lines = Lines();
    EXPECT_EQ(std::count(lines.begin(), lines.end(), "hashes 11 22"), 3);
}

// The vendor: her menu, her speech (after which the menu opens again), her shop, where
// items are bought for their price in the character's ten Scrolls of Wisdom, and her sale,
// where the character's items go for half their price. What she cannot do is refused
// with its reason, the session going on.
TEST_F(LoopbackWorldTest, TheVendorTalksSellsToTheCharacterAndBuysFromIt)
{
    Enter();
    const uint32_t aria = world_->VendorId();
    ASSERT_NE(aria, 0u);
    const auto refused = [](const char16_t* why) { return ChatLine(u"", why, 0x10); };
    const auto choose = [](uint8_t talk) { return ByteWriter().U8(44).U8(talk).Take(); };
    const auto buy = [](uint32_t offered, uint32_t inventory, uint32_t x, uint32_t y) {
        return ByteWriter().U8(48).U32(offered).U32(inventory).U32(x).U32(y).U8(0).Take();
    };
    const auto offer = [](uint32_t inventory, uint32_t item) { return ByteWriter().U8(71).U32(inventory).U32(item).U8(255).U8(255).Take(); };
    const auto interaction = [](uint32_t id, uint8_t option) { return ByteWriter().U8(45).U32(id).U8(option).Take(); };
    const auto ends = [](const Bytes& got, const Bytes& tail) {
        return got.size() >= tail.size() && std::equal(tail.begin(), tail.end(), got.end() - tail.size());
    };
    const auto refusals = [&](const std::vector<std::tuple<const char*, Bytes, Bytes>>& cases) {
        for (const auto& [name, request, answer] : cases) {
            client_->Send(request);
            EXPECT_EQ(Answers(), answer) << name;
        }
    };
    // Nothing is open: each request refused.
    refusals({{"a talk before talking", choose(1), refused(u"There is no one to talk to about that.")},
              {"a purchase before the shop", buy(5, 1, 5, 0), refused(u"That item is not for sale.")},
              {"an offer before the sale", offer(1, 4), refused(u"Nothing is being sold.")},
              {"accepting no sale", ByteWriter().U8(73).U32(0).Take(), refused(u"Offer something to sell first.")}});
    // Talking opens her menu; her speech, once over, opens it again.
    client_->Send(ByteWriter().U8(13).U32(aria).U16(0xC266).U16(3).U8(0));
    EXPECT_EQ(Answers(), Joined({ActionEnd(), interaction(aria, 255)}));
    client_->Send(choose(0));
    EXPECT_EQ(Answers(), interaction(aria, 0));
    client_->Send(ByteWriter().U8(46));
    EXPECT_EQ(Answers(), interaction(aria, 255));
    refusals({{"a talk she has not", choose(3), refused(u"There is no one to talk to about that.")}});

    // Her shop: its stock in the second set (the flask, the cap, the blade as items 5 to 7)
    // and the purchase window on it.
    client_->Send(choose(1));
    const Bytes shop = Answers();
    EXPECT_TRUE(StartsWith(shop, ByteWriter().U8(82).U8(1).U32(7).Take()));
    EXPECT_TRUE(ends(shop, ByteWriter().U8(50).U8(1).U32(7).Take()));
    refusals({{"an item she does not sell", buy(99, 1, 5, 0), refused(u"That item is not for sale.")},
              {"out of the inventory", buy(5, 1, 11, 4), refused(u"The item does not fit there.")},
              {"into another inventory", buy(5, 2, 0, 0), refused(u"The item does not fit there.")}});
    // The flask for 2 of the 10 scrolls (item 4): the stack shrinks, the flask (item 8) lands.
    client_->Send(buy(5, 1, 5, 0));
    const Bytes bought = Answers();
    EXPECT_TRUE(StartsWith(bought, ByteWriter().U8(81).U8(0).U32(1).U32(0).U32(1).U32(4).U32(1).U32(4).Take()));
    EXPECT_TRUE(Holds(bought, ByteWriter().U8(81).U8(0).U32(1).U32(0).U32(0).U32(1).U32(8).U8(5).U8(0).Take()));
    // Two blades of 4 each spend the rest; the cap's 3 are then too many.
    client_->Send(buy(7, 1, 6, 0));
    Answers();
    client_->Send(buy(7, 1, 7, 0));
    EXPECT_TRUE(StartsWith(Answers(), ByteWriter().U8(81).U8(0).U32(1).U32(0).U32(1).U32(4).U32(0).Take()));
    refusals({{"the cap without scrolls", buy(6, 1, 8, 0), refused(u"You do not have enough Scrolls of Wisdom.")}});
    client_->Send(ByteWriter().U8(46));
    EXPECT_EQ(Answers(), interaction(0, 0));

    // Her sale: its two sides in the second set (hers inventory 0) and its state (trade 0,
    // open, room to accept).
    client_->Send(ByteWriter().U8(13).U32(aria).U16(0xC266).U16(4).U8(0));
    Answers();
    client_->Send(choose(2));
    const Bytes state = ByteWriter().U8(75).U32(0).U32(8).U32(0).U32Le(17).WideString(u"Aria the Trader").Take();
    const Bytes sale = Answers();
    EXPECT_TRUE(StartsWith(sale, ByteWriter().U8(82).U8(1).U32(8).Take()));
    EXPECT_TRUE(ends(sale, state));
    refusals({{"an item not the character's", offer(1, 99), refused(u"That item is not yours to sell.")},
              {"her own stock", offer(7, 5), refused(u"That item is not yours to sell.")}});
    // The flask bought goes into the sale: out of the main inventory, into the offer, and
    // its half price (1 scroll) on her side.
    client_->Send(offer(1, 8));
    const Bytes offered = Answers();
    EXPECT_TRUE(StartsWith(offered, ByteWriter().U8(81).U8(0).U32(1).U32(0).U32(1).U32(8).U32(0).Take()));
    EXPECT_TRUE(Holds(offered, ByteWriter().U8(81).U8(1).U32(8).U32(0).U32(0).U32(1).U32(8).Take()));
    EXPECT_TRUE(ends(offered, state));
    // Accepted: the payment into the main inventory, the sale's end, its sides gone, the
    // interaction over.
    client_->Send(ByteWriter().U8(73).U32(0));
    const Bytes sold = Answers();
    EXPECT_TRUE(StartsWith(sold, ByteWriter().U8(81).U8(0).U32(1).U32(0).U32(0).U32(1).Take()));
    EXPECT_TRUE(ends(sold, Joined({ByteWriter().U8(76).U32(0).U8(1).Take(), ByteWriter().U8(83).U8(1).U32(8).Take(),
                                   ByteWriter().U8(83).U8(1).U32(0).Take(), interaction(0, 0)})));
    client_->Send(ByteWriter().U8(6).U8(0));
    EXPECT_EQ(peer_->Finish(), "");
    for (const std::string& line : {"talk " + std::to_string(aria), std::string("bought 8 Small Life Flask 2"),
                                    std::string("refuse buy 6"), std::string("refuse offer 99"), std::string("sold 1 1")})
        EXPECT_TRUE(Said(line)) << line;
}

// A monster that dies drops the Double Strike gem where it fell; picked up, it goes into
// the main inventory, from there into the cursor and into the blade's red socket, and
// back out into the cursor.
TEST_F(LoopbackWorldTest, AMonsterDropsTheGemThatGoesIntoTheBladesSocketAndOut)
{
    options_.hit = 100;
    Enter();
    const Bytes gemKey = ByteWriter().U32(PeerObjectTypeKey(u"Metadata/Items/Gems/SkillGemDoubleStrike")).Take();

    const uint32_t monster = world_->MonsterIds()[0];
    const size_t grounded = world_->GroundItemIds().size();
    client_->Send(ByteWriter().U8(13).U32(monster).U16(0x2222).U16(2).U8(0));
    const Bytes killed = Answers();
    // The loot: a ground item of the gem after the monster's death.
    const std::vector<uint32_t> ground = world_->GroundItemIds();
    ASSERT_EQ(ground.size(), grounded + 1);
    const uint32_t loot = ground.back();
    const Bytes dead = Joined({ActionEnd(), MonsterLife(0)});
    ASSERT_TRUE(StartsWith(killed, dead));
    const Bytes drop(killed.begin() + static_cast<std::ptrdiff_t>(dead.size()), killed.end());
    EXPECT_TRUE(StartsWith(drop, ByteWriter().U8(240).Take()));
    EXPECT_TRUE(Holds(drop, ByteWriter().U32(loot).Take()));
    EXPECT_TRUE(Holds(drop, gemKey));

    // Picked up into the main inventory as item 5 (four came with the character), below
    // the scroll.
    client_->Send(ByteWriter().U8(13).U32(loot).U16(7).U16(3).U8(0));
    const Bytes picked = Answers();
    const Bytes intoMain = Joined({ActionEnd(), RemoveObject(loot),
                                   ByteWriter().U8(81).U8(0).U32(1).U32(0).U32(0).U32(1).U32(5).U8(0).U8(1).Take(),
                                   gemKey});
    EXPECT_TRUE(StartsWith(picked, intoMain));
    // Into the cursor, then into the blade's socket: the cursor empties and the main
    // hand's blade (item 1) holds the gem.
    client_->Send(ByteWriter().U8(17).U32(5).U32(1));
    EXPECT_TRUE(StartsWith(Answers(), ByteWriter().U8(81).U8(0).U32(1).U32(0).U32(1).U32(5).U32(0).Take()));
    client_->Send(ByteWriter().U8(21).U32(2).U32(1).U32(0));
    const Bytes socketed = Answers();
    const Bytes emptied = ByteWriter().U8(81).U8(0).U32(5).U32(0).U32(1).U32(5).U32(0).Take();
    const Bytes blade = ByteWriter().U8(81).U8(0).U32(2).U32(0).U32(1).U32(1).U32(1).U32(1).U8(0).U8(0).Take();
    ASSERT_TRUE(StartsWith(socketed, Joined({emptied, blade})));
    EXPECT_TRUE(Holds(socketed, gemKey));
    // A second gem cannot go into the full socket; the gem comes back out into the cursor.
    client_->Send(ByteWriter().U8(21).U32(2).U32(1).U32(0));
    EXPECT_EQ(Answers(), ChatLine(u"", u"The gem cannot go there.", 0x10));
    client_->Send(ByteWriter().U8(20).U32(2).U32(1).U32(0));
    const Bytes unsocketed = Answers();
    ASSERT_TRUE(StartsWith(unsocketed, blade));
    const Bytes cursor = ByteWriter().U8(81).U8(0).U32(5).U32(0).U32(0).U32(1).U32(5).U8(0).U8(0).Take();
    const auto back = std::search(unsocketed.begin(), unsocketed.end(), cursor.begin(), cursor.end());
    ASSERT_NE(back, unsocketed.end());
    EXPECT_FALSE(Holds(Bytes(unsocketed.begin(), back), gemKey)) << "the blade's socket is empty again";
    EXPECT_TRUE(Holds(Bytes(back, unsocketed.end()), gemKey));
    client_->Send(ByteWriter().U8(6).U8(0));
    EXPECT_EQ(peer_->Finish(), "");
    const std::vector<std::string> lines = Lines();
    for (const std::string& line : {"loot " + std::to_string(monster) + " " + std::to_string(loot) + " Double Strike",
                                    std::string("socket 2 1 0"), std::string("unsocket 2 1 0")})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

// A level 3 character of the first class has two points for the sample tree: a node
// joins its start node or what it allocated, a refund keeps the rest joined; every answer
// is the whole allocation (the nodes, the level, the refunds left, the class, no bonus
// points), a refusal the allocation as it stands and a line saying why.
TEST_F(LoopbackWorldTest, TheCharacterAllocatesAndRefundsPassiveSkillsWithThePointsOfItsLevel)
{
    options_.level = 3;
    options_.respecPoints = 1;
    Enter();
    const auto allocation = [](std::vector<uint16_t> nodes, uint16_t respec) {
        ByteWriter w;
        w.U8(23).U16(static_cast<uint16_t>(nodes.size()));
        for (const uint16_t node : nodes) w.U8(static_cast<uint8_t>(node)).U8(static_cast<uint8_t>(node >> 8));
        return w.U16(3).U16(respec).U8(1).U8(0).Take();
    };
    const Bytes notJoined = ChatLine(u"", u"That passive skill cannot be allocated.", 0x10);
    const Bytes noPoints = ChatLine(u"", u"No passive skill points are left.", 0x10);
    const Bytes cannotRefund = ChatLine(u"", u"That passive skill cannot be refunded.", 0x10);
    const struct {
        uint8_t request;
        uint32_t node;
        Bytes answer;
        std::string line;
    } steps[] = {
        {24, 202, Joined({allocation({}, 1), notJoined}), "refuse allocate 202"},
        {24, 200, Joined({allocation({}, 1), notJoined}), "refuse allocate 200"},   // the start node
        {24, 201, allocation({201}, 1), "allocate 201"},
        {24, 101, Joined({allocation({201}, 1), notJoined}), "refuse allocate 101"},   // beside another class's start
        {24, 201, Joined({allocation({201}, 1), notJoined}), "refuse allocate 201"},   // allocated already
        {24, 202, allocation({201, 202}, 1), "allocate 202"},
        {24, 300, Joined({allocation({201, 202}, 1), noPoints}), "refuse allocate 300"},
        {25, 201, Joined({allocation({201, 202}, 1), cannotRefund}), "refuse refund 201"},   // 202 would be cut off
        {25, 202, allocation({201}, 0), "refund 202"},
        {25, 201, Joined({allocation({201}, 0), cannotRefund}), "refuse refund 201"},   // no refunds left
        {24, 300, allocation({201, 300}, 0), "allocate 300"},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.line);
        client_->Send(ByteWriter().U8(step.request).U32(step.node));
        EXPECT_EQ(Answers(), step.answer);
    }
    client_->Send(ByteWriter().U8(6).U8(0));
    EXPECT_EQ(peer_->Finish(), "");
    for (const auto& step : steps) EXPECT_TRUE(Said(step.line)) << step.line;
}

// The dropped gem socketed in the blade gains the next kill's experience and is ready to
// level, held one short of its next level until the character levels it; the level-up
// shows the blade with the gem at level 2. A flask used is filled again by the kill.
TEST_F(LoopbackWorldTest, AKillReadiesTheSocketedGemWhichTheCharacterLevelsAndFillsTheFlask)
{
    options_.hit = 100;
    options_.monsters = 2;
    Enter();
    const std::vector<uint32_t> monsters = world_->MonsterIds();
    client_->Send(ByteWriter().U8(13).U32(monsters[0]).U16(0x2222).U16(2).U8(0));
    Answers();
    const uint32_t loot = world_->GroundItemIds().back();
    const Bytes experience = ByteWriter().U8(84).U32(1000).Take();
    // The gem into the main inventory (item 5), the cursor, the blade's socket; the flask
    // (item 3 of the belt, inventory 4) used once.
    for (const Bytes& request : {ByteWriter().U8(13).U32(loot).U16(7).U16(3).U8(0).Take(),
                                 ByteWriter().U8(17).U32(5).U32(1).Take(), ByteWriter().U8(21).U32(2).U32(1).U32(0).Take(),
                                 ByteWriter().U8(36).U32(4).U32(3).Take()}) {
        client_->Send(request);
        EXPECT_FALSE(Holds(Answers(), experience));
    }
    // Not ready yet: refused.
    client_->Send(ByteWriter().U8(22).U32(2).U32(1).U32(0));
    EXPECT_EQ(Answers(), ChatLine(u"", u"The gem is not ready to level up.", 0x10));
    // The second kill: the gem's experience, and the flask back at three charges.
    client_->Send(ByteWriter().U8(13).U32(monsters[1]).U16(0x2222).U16(3).U8(0));
    const Bytes killed = Answers();
    EXPECT_TRUE(Holds(killed, experience));
    const Bytes flask = ByteWriter().U8(81).U8(0).U32(4).U32(0).U32(1).U32(3).U32(1).U32(3).U8(0).U8(0).Take();
    ASSERT_TRUE(Holds(killed, flask));
    const auto at = std::search(killed.begin(), killed.end(), flask.begin(), flask.end()) - killed.begin();
    const Bytes charges = ByteWriter().U32(3).Take();
    EXPECT_TRUE(Holds(Bytes(killed.begin() + at, killed.end()), charges));
    EXPECT_TRUE(Said("gem-ready 1 0 Double Strike"));
    // Levelled: the blade (item 1 of the main hand) again, its gem at the next level's 600.
    client_->Send(ByteWriter().U8(22).U32(2).U32(1).U32(0));
    const Bytes levelled = Answers();
    EXPECT_TRUE(StartsWith(levelled, ByteWriter().U8(81).U8(0).U32(2).U32(0).U32(1).U32(1).U32(1).U32(1).U8(0).U8(0).Take()));
    EXPECT_TRUE(Holds(levelled, ByteWriter().U32(600).U8(0).Take()));
    EXPECT_TRUE(Said("gem-level 2 1 0 2"));
    client_->Send(ByteWriter().U8(22).U32(2).U32(1).U32(0));
    EXPECT_EQ(Answers(), ChatLine(u"", u"The gem is not ready to level up.", 0x10));
    client_->Send(ByteWriter().U8(6).U8(0));
    EXPECT_EQ(peer_->Finish(), "");
}

TEST_F(LoopbackWorldTest, PicksUpAGroundItemIntoTheMainInventory)
{
    Enter();
    const uint32_t ground = world_->GroundItemIds()[0];
    client_->Send(ByteWriter().U8(13).U32(ground).U16(7).U16(3).U8(0));
    // The go-ahead, the ground object's removal and the main inventory's change, whose
    // new entry (id 5: four items came with the character) stands at the first free cell
    // for a blade of 1 x 3, below the scroll at 0,0.
    const Bytes head = Joined({ActionEnd(), RemoveObject(ground)});
    ASSERT_EQ(client_->Receive(head.size()), head);
    const Bytes change = client_->Receive(1 + 1 + 4 + 4 + 4 + 4 + 4 + 1 + 1);
    EXPECT_EQ(change, ByteWriter().U8(81).U8(0).U32(1).U32(0).U32(0).U32(1).U32(5).U8(0).U8(1).Take());
    const std::vector<std::string> lines = Lines();
    EXPECT_NE(std::find_if(lines.begin(), lines.end(),
                           [&](const std::string& l) { return l.rfind("pickup " + std::to_string(ground) + " 5 ", 0) == 0; }),
              lines.end());
    client_->Close();
    EXPECT_EQ(peer_->Finish(), "") << "a client that closes between messages ends the world cleanly";
}

// The character's actor state carries the server's skills, and the skills bar's record
// (33) puts the first on the left mouse button and the first key: with the content's skill
// rows, the starting skill on the first level row; without them, neither.
TEST_F(LoopbackWorldTest, TheCharacterStartsWithTheContentsFirstSkillOnTheLeftButtonAndTheFirstKey)
{
    const auto arrive = [&] {
        const LoopbackWorld world(options_);
        const std::vector<Bytes> arrival = world.Arrival();
        const Bytes id = ByteWriter().U32(world.PlayerId());
        const auto player = std::find_if(arrival.begin(), arrival.end(), [&](const Bytes& m) {
            return m.size() > 9 && m[0] == 240 && std::equal(id.begin(), id.end(), m.begin() + 5);
        });
        EXPECT_NE(player, arrival.end());
        return std::pair{player != arrival.end() ? *player : Bytes{}, arrival};
    };
    const auto holds = [](const Bytes& message, const Bytes& part) {
        return std::search(message.begin(), message.end(), part.begin(), part.end()) != message.end();
    };
    // The starting skill on the left button and Q, the shooting one on W.
    const Bytes record =
        ByteWriter().U8(33).U8(1).U8(0).Raw(Bytes(4, 0)).U8(1).U8(0).U8(2).U8(0).Raw(Bytes(6, 0));
    // Team 1, two skills: id 1 on level row 0 and id 2 on the first of Fireball's (after
    // Double Strike's and Spark's three levels), no linked object or skill, no supports,
    // no stats.
    const Bytes skilled = ByteWriter().U32Le(0xA0).U8(1).U8(2).U16(1).U16(0).U32(0).U16(0).U8(0).U16(0)
                              .U16(2).U16(6).U32(0).U16(0).U8(0).U16(0);
    EXPECT_EQ(FirstLevelRowOf(options_.content, u"Fireball"), 6);
    EXPECT_EQ(FirstLevelRowOf(options_.content, u"Nothing"), std::nullopt);
    {
        const auto [player, arrival] = arrive();
        EXPECT_TRUE(holds(player, skilled));
        EXPECT_NE(std::find(arrival.begin(), arrival.end(), record), arrival.end());
    }
    // Content whose skill level table has no rows.
    std::filesystem::create_directories(dir_ / "Data");
    TestSupport::WriteFileBytes(dir_ / "Data/GrantedEffectsPerLevel.dat",
                                ByteWriter().U32Le(0).Raw(Bytes(8, 0xBB)).Take());
    const auto [player, arrival] = arrive();
    EXPECT_FALSE(holds(player, skilled));
    EXPECT_TRUE(holds(player, ByteWriter().U32Le(0x80).U8(1).Take()));
    EXPECT_EQ(std::find_if(arrival.begin(), arrival.end(), [](const Bytes& m) { return !m.empty() && m[0] == 33; }),
              arrival.end());
}

// The client's interface binds to the inventory set as it stands when the character
// becomes the client's player (message 12): every inventory comes before that.
TEST_F(LoopbackWorldTest, TheInventoriesComeBeforeTheCharacterBecomesThePlayer)
{
    const LoopbackWorld world(options_);
    const std::vector<Bytes> arrival = world.Arrival();
    const auto first = [&](uint8_t id) {
        return std::find_if(arrival.begin(), arrival.end(), [id](const Bytes& m) { return !m.empty() && m[0] == id; });
    };
    const auto player = first(12);
    ASSERT_NE(player, arrival.end());
    const auto inventories = std::count_if(arrival.begin(), player, [](const Bytes& m) { return !m.empty() && m[0] == 82; });
    EXPECT_EQ(inventories, 5);
    EXPECT_EQ(std::count_if(player, arrival.end(), [](const Bytes& m) { return !m.empty() && m[0] == 82; }), 0);
    // Each stands in the slot the client finds it by (after the id, the change and the
    // inventory's id, its kind and slot): main 0, main hand 2, helmet 4, flasks 11, and
    // the cursor's 12, where a carried item is looked for.
    std::vector<uint8_t> slots;
    for (auto m = arrival.begin(); m != player; ++m)
        if (m->size() > 7 && (*m)[0] == 82) slots.push_back((*m)[7]);
    EXPECT_EQ(slots, (std::vector<uint8_t>{0, 2, 4, 11, 12}));
}

TEST_F(LoopbackWorldTest, RefusesWhatItDoesNotModelAndGoesOn)
{
    Enter();
    // A trade request, a buff cancelled, a party invitation by name and a report: all read
    // to their ends, each refused, and a keep-alive after them still answered.
    const std::vector<Bytes> requests = {ByteWriter().U8(77).U32(9), ByteWriter().U8(29).U32(1),
                                         ByteWriter().U8(53).WideString(u"Ann"),
                                         ByteWriter().Raw(Bytes(33, 0)).U8(2).WideString(u"spam")};
    for (Bytes request : requests) {
        if (request.size() == 33 + 1 + 2 + 8) request[0] = 108;
        client_->Send(request);
        EXPECT_EQ(client_->Receive(Refusal().size()), Refusal()) << int(request[0]);
    }
    client_->Send(ByteWriter().U8(8));
    EXPECT_EQ(client_->Receive(1), ByteWriter().U8(9).Take());
    // Holding nothing, a drop and a placement are refused with their own lines.
    client_->Send(ByteWriter().U8(18));
    const Bytes nothing = ChatLine(u"", u"Nothing is held.", 0x10);
    EXPECT_EQ(client_->Receive(nothing.size()), nothing);
    client_->Send(ByteWriter().U8(6).U8(1));
    EXPECT_EQ(peer_->Finish(), "");
    const std::vector<std::string> lines = Lines();
    for (const char* line : {"refuse 77", "refuse 29", "refuse 53", "refuse 108", "drop none", "leave 1"})
        EXPECT_NE(std::find(lines.begin(), lines.end(), line), lines.end()) << line;
}

TEST_F(LoopbackWorldTest, AClientThatVanishesMidMessageEndsTheWorldWithItsReason)
{
    Enter();
    // A skill request cut after its target and half its action type.
    client_->Send(ByteWriter().U8(13).U32(world_->MonsterIds()[0]).U8(0x12));
    client_->Close();
    const std::string outcome = peer_->Finish();
    EXPECT_NE(outcome.find("the client closed after 1 of 2 bytes"), std::string::npos) << outcome;
}

TEST_F(LoopbackWorldTest, AMessageNoClientSendsEndsTheWorldRatherThanGuessItsLength)
{
    Enter();
    client_->Send(ByteWriter().U8(200).U32(1));
    const std::string outcome = peer_->Finish();
    EXPECT_NE(outcome.find("message 200, which no client sends"), std::string::npos) << outcome;
}

TEST(LoopbackWorldContent, ReadsComponentsThroughParentsAndVirtualTypes)
{
    TestSupport::TempDir dir;
    const std::string head = "version 2\r\nextends ";
    WriteUtf16(dir / "A.ot", head + "\"nothing\"\r\nPositioned\r\n{\r\n\tx = \"} {\"\r\n}\r\nStats\r\n{\r\n}\r\n");
    WriteUtf16(dir / "B.ot", head + "\"A\"\r\nLife\r\n{\r\n}\r\nStats\r\n{\r\n\tmaximum_life = 3\r\n}\r\n");
    WriteUtf16(dir / "Loop.ot", head + "\"Loop\"\r\n");
    WriteUtf16(dir / "Open.ot", head + "\"nothing\"\r\nLife\r\n{\r\n");
    const ContentFolders content{dir.Path()};
    EXPECT_EQ(NetworkedComponents(content, u"B"), (std::vector<std::string>{"Positioned", "Stats", "Life"}));
    EXPECT_EQ(NetworkedComponents(content, u"Virtual/B", u"B"), (std::vector<std::string>{"Positioned", "Stats", "Life"}));
    EXPECT_THROW(NetworkedComponents(content, u"Missing"), PeerFailure);
    EXPECT_THROW(NetworkedComponents(content, u"Loop"), PeerFailure);
    EXPECT_THROW(NetworkedComponents(content, u"Open"), PeerFailure);
}
