// dkrkeygen DIR: makes the static key pairs of the login key agreement, one for the
// client and one for the server, in the static group, and writes four files to DIR,
// each one line of lower-case hexadecimal (384 bytes, big-endian):
//   client_static_private.hex  client_static_public.hex
//   server_static_private.hex  server_static_public.hex
// Exit status: 0 written, 1 failed (the error on standard error), 2 bad usage.
#include <filesystem>
#include <fstream>
#include <iostream>
#include <span>
#include <string>

#include "network/LoginHandshake.h"
#include "platform/Text.h"
#include "support/ToolUsage.h"

namespace {

const Tools::ToolUsage kUsage("dkrkeygen", {
    {"DIR", "new static key pairs of the client and the server, four hex files written to DIR"},
});

void WriteKey(const std::filesystem::path& file, const CryptoPP::SecByteBlock& key)
{
    std::ofstream out(file, std::ios::binary | std::ios::trunc);
    out << Platform::HexFromBytes(std::span<const uint8_t>(key.data(), key.size())) << "\n";
    out.close();
    if (!out) throw std::runtime_error("Cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv)
{
    if (Tools::ToolUsage::Asked(argc, argv)) return kUsage.Help();
    if (argc != 2 || argv[1][0] == '\0') return kUsage.Bad();
    try {
        const std::filesystem::path folder = argv[1];
        if (!std::filesystem::is_directory(folder)) throw std::runtime_error("No such folder: " + folder.string());
        Network::HandshakeGroups& globals = Network::HandshakeGlobals();
        const CryptoPP::DH& group = globals.staticGroup;
        for (const char* side : {"client", "server"}) {
            CryptoPP::SecByteBlock privateKey(group.PrivateKeyLength()), publicKey(group.PublicKeyLength());
            group.GenerateKeyPair(globals.randomPool, privateKey, publicKey);
            WriteKey(folder / (std::string(side) + "_static_private.hex"), privateKey);
            WriteKey(folder / (std::string(side) + "_static_public.hex"), publicKey);
        }
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
        return 1;
    }
    return 0;
}
