// Feeds arbitrary bytes to an instance session that has just entered an area: the
// server's side of the ticket's cipher enciphers an area message and then the input,
// and the session takes them over a few frames. Errors the session raises for what the
// server sent (unknown areas and types, malformed messages, unknown inventories) end
// the run; anything else is a finding.
#include "LoopbackInstanceServer.h"
#include "OwnFolder.h"
#include "TextFiles.h"
#include "data/TableWriter.h"
#include "data/Tables.h"
#include "network/instance/InstanceSession.h"
#include "objects/ObjectTypeRegistry.h"
#include "objects/registries/ClientComponentFactories.h"

#include <cstddef>
#include <cstdint>
#include <exception>
#include <filesystem>
#include <memory>
#include <string_view>
#include <type_traits>
#include <vector>
#include <sstream>

namespace {

constexpr uint32_t kAreaHash = 0x00F00D00;

std::array<uint8_t, 64> Keys()
{
    std::array<uint8_t, 64> keys{};
    for (size_t i = 0; i < keys.size(); ++i) keys[i] = static_cast<uint8_t>(i);
    return keys;
}

template <class Row> void LoadEmpty(Resource::ResourceManager& manager, std::vector<Resource::ResourceHandle>& held);

// Empty tables of every table Row refers to (but itself), in the manager.
template <class Row> void LoadTargets(Resource::ResourceManager& manager, std::vector<Resource::ResourceHandle>& held)
{
    Row probe{};
    probe.VisitColumns([&]<class K>(K, uint32_t, std::string_view, const auto&) {
        using T = typename Data::Detail::RefTarget<K>::Type;
        if constexpr (!std::is_void_v<T> && !std::is_same_v<T, Row>) LoadEmpty<T>(manager, held);
    });
}

template <class Row> void LoadEmpty(Resource::ResourceManager& manager, std::vector<Resource::ResourceHandle>& held)
{
    if (manager.Find(std::wstring(Row::FilePath)) != nullptr) return;
    LoadTargets<Row>(manager, held);
    held.emplace_back(Data::GetTableFromBytes<Row>(manager, Data::TableWriter(Row::RowBytes).Bytes()).Get());
}

struct Setup {
    Setup()
    {
        const auto& folder = Fuzzing::OwnFolder();
        WriteText(folder / "Metadata" / "Test" / "LoopbackPlayer.ot",
                  L"version 2 extends \"nothing\" Positioned { } Stats { }");
        std::filesystem::current_path(folder);
        Data::TableWriter rows(128);
        const uint32_t r = rows.AddRow();
        rows.String(r, 0, L"Fuzzland");
        rows.String(r, 4, L"Fuzzland");
        rows.U32List(r, 14, {});
        rows.U32(r, 31, kAreaHash);
        for (uint32_t at : {35u, 71u, 107u, 115u}) rows.RefList(r, at, {});
        rows.String(r, 51, L"");
        rows.String(r, 63, L"");
        rows.U32(r, 79, Data::NoRowIndex);
        rows.Ref(r, 83, Data::NoRowIndex);
        auto& manager = Resource::GetDefaultResourceManager();
        LoadTargets<Data::WorldAreas_Row>(manager, targets);
        areas = Data::GetTableFromBytes<Data::WorldAreas_Row>(manager, rows.Bytes());
    }
    // The register of the default manager, made from the sample type alone (no object
    // tables), before the registrations look it up.
    static Game::GameObjectRegisterHandle Register()
    {
        auto& manager = Resource::GetDefaultResourceManager();
        std::wistringstream file(L"Metadata/Test/LoopbackPlayer");
        return Game::GameObjectRegisterHandle(manager.Add(std::make_unique<Game::GameObjectRegister>(
            Game::GameObjectRegister::DefaultPath, &manager, std::vector<Game::RegisterRows>{}, file)));
    }

    std::vector<Resource::ResourceHandle> targets;
    Data::TableHandle<Data::WorldAreas_Row> areas;
    Game::GameObjectRegisterHandle reg = Register();
    std::unique_ptr<Game::ObjectTypeRegistration> objects = Game::RegisterObjectTypes();
    std::unique_ptr<Game::ClientComponentFactories> client = Game::InstallClientComponentFactories();
};

// Made once, before the first input: its time is no input's (nor under -timeout).
Setup& TheSetup()
{
    static Setup setup;
    return setup;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    TheSetup();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    Setup& setup = TheSetup();
    InGame::ClientWorld world;
    world.CreateTileMap(16, 16);
    auto stream = Network::SocketStream::InMemory();
    Network::MemoryPeer& peer = *stream->Peer();
    uint64_t now = 1000;
    {
        Network::InstanceSession session(
            world, std::move(stream), 1, L"Fuzz", Network::SessionKeyBlock(Keys()), [&] { return now; },
            [&](uint32_t key) { return setup.areas->FindByKey32(key); });
        TestPeers::Bytes bytes = TestPeers::AreaMessage(kAreaHash, 7, 0, {}, {});
        bytes.insert(bytes.end(), data, data + size);
        TestPeers::PeerCipher(Keys()).Encrypt(bytes.data(), bytes.size());
        peer.incoming = std::move(bytes);
        try {
            for (int frame = 0; frame < 3; ++frame) {
                now += 16;
                session.Tick(now, 16);
            }
        } catch (const std::exception&) {
            // What the server sent was refused.
        }
    }
    world.GetObjectManager().Clear();
    return 0;
}
