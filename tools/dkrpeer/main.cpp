// dkrpeer login --script FILE [--port N]: plays the login server for one connection on
// 127.0.0.1 (port N, else a free one), as the script file says; prints "listening PORT"
// once it listens, then runs the script (waiting at most 30 s for the client).
//
// A script is one step per line (blank lines and lines starting with "#" are skipped),
// each a word and options of the form name=value; chunk=N cuts the step's replies into
// pieces of N bytes:
//   key-exchange [reply=no]     the key agreement (reply=no: answer only after the next step)
//   create-account              a plain account request behind it, then the key exchange's answer
//   login [account=A] [password=P] [queue=N,N...] [result=R]
//                               checks the login request; answers with queue positions, then 3
//   select [characters=NAME:LEAGUE:LEVEL:CLASS,...] [select=I] [leagues=NAME:FLAGS,...]
//          [leagues-first]      awaits 15 and answers with the lists
//   play [ticket=T] [area=HASH] [port=P] [result=R]
//                               awaits 8; answers with a ticket (result 0) or 9 with R
//   request ID [result=R]       awaits 4, 6 or 10; answers with ID + 1 and R
//   send HEX                    sends a message as it is (encrypted once the cipher is on)
//   await-close                 the client must close without sending more
// Exit status: 0 the script ran as written, 1 it did not or the file is wrong (the
// reason on standard error), 2 bad usage.
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "LoopbackLoginServer.h"

namespace {

using namespace TestPeers;
namespace Scripts = LoginScripts;

std::u16string Wide(const std::string& text)
{
    return std::u16string(text.begin(), text.end());
}

std::vector<std::string> Split(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, separator);) parts.push_back(part);
    return parts;
}

uint32_t Number(const std::string& text)
{
    size_t used = 0;
    unsigned long value = 0;
    try {
        value = std::stoul(text, &used, 0);
    } catch (const std::logic_error&) {
        throw std::invalid_argument(text);
    }
    if (used != text.size() || value > 0xFFFFFFFFul) throw std::invalid_argument(text);
    return static_cast<uint32_t>(value);
}

// One line's options; what is read is taken out, so that unknown ones are found.
struct Options {
    std::map<std::string, std::string> values;
    std::string Take(const std::string& name, const std::string& otherwise = "")
    {
        const auto found = values.find(name);
        if (found == values.end()) return otherwise;
        std::string value = found->second;
        values.erase(found);
        return value;
    }
};

ScriptStep Step(LoginServerState& state, const std::string& word, std::vector<std::string> words, Options& o)
{
    const size_t chunk = Number(o.Take("chunk", "0"));
    if (word == "key-exchange") return Scripts::AwaitKeyExchange(state, o.Take("reply", "yes") != "no", {}, chunk);
    if (word == "create-account") return Scripts::AwaitPlainCreateAccount(state, chunk);
    if (word == "login") {
        state.expectedAccount = Wide(o.Take("account", "tester"));
        state.expectedPassword = Wide(o.Take("password", "secret"));
        std::vector<uint32_t> queue;
        for (const std::string& n : Split(o.Take("queue"), ',')) queue.push_back(Number(n));
        return Scripts::AwaitLogin(state, queue, static_cast<uint8_t>(Number(o.Take("result", "0"))), chunk);
    }
    if (word == "select") {
        std::vector<PeerCharacter> characters;
        for (const std::string& c : Split(o.Take("characters"), ',')) {
            const auto f = Split(c, ':');
            if (f.size() != 4) throw std::invalid_argument(c);
            characters.push_back({Wide(f[0]), Wide(f[1]), 0, Number(f[2]), 0, static_cast<uint8_t>(Number(f[3]))});
        }
        std::vector<PeerLeague> leagues;
        for (const std::string& l : Split(o.Take("leagues"), ',')) {
            const auto f = Split(l, ':');
            if (f.size() != 2) throw std::invalid_argument(l);
            leagues.push_back({Wide(f[0]), u"", Number(f[1])});
        }
        std::vector<Bytes> lists = {CharacterList(characters, Number(o.Take("select", "0xFFFFFFFF"))),
                                    LeagueList(leagues)};
        if (o.Take("leagues-first", "no") != "no") std::swap(lists[0], lists[1]);
        return Scripts::Await(state, 15, lists, chunk);
    }
    if (word == "play") {
        const uint8_t result = static_cast<uint8_t>(Number(o.Take("result", "0")));
        const Bytes reply = result != 0 ? ResultMessage(9, result)
                                        : InstanceTicket(Number(o.Take("ticket", "1")), Number(o.Take("area", "0")),
                                                         static_cast<uint16_t>(Number(o.Take("port", "6112"))));
        return Scripts::Await(state, 8, {reply}, chunk);
    }
    if (word == "request" && words.size() == 1) {
        const uint32_t id = Number(words[0]);
        if (id != 4 && id != 6 && id != 10) throw std::invalid_argument(words[0]);
        return Scripts::Await(state, static_cast<uint8_t>(id),
                              {ResultMessage(static_cast<uint8_t>(id + 1), static_cast<uint8_t>(Number(o.Take("result", "0"))))},
                              chunk);
    }
    Bytes bytes;
    if (word == "send" && words.size() == 1 && ParseHex(words[0], bytes) && !bytes.empty())
        return Scripts::Send({bytes}, chunk);
    if (word == "await-close") return Scripts::AwaitClose();
    throw std::invalid_argument(word);
}

Script ReadScript(const std::string& file, LoginServerState& state)
{
    std::ifstream in(file);
    if (!in) throw std::runtime_error("Cannot read the script " + file);
    Script script;
    int number = 0;
    for (std::string line; std::getline(in, line);) {
        ++number;
        std::vector<std::string> words;
        for (const std::string& w : Split(line, ' '))
            if (!w.empty()) words.push_back(w);
        if (words.empty() || words[0][0] == '#') continue;
        Options options;
        std::vector<std::string> plain;
        for (size_t i = 1; i < words.size(); ++i) {
            const size_t equals = words[i].find('=');
            if (equals == std::string::npos && words[i] == "leagues-first") options.values[words[i]] = "yes";
            else if (equals == std::string::npos) plain.push_back(words[i]);
            else options.values[words[i].substr(0, equals)] = words[i].substr(equals + 1);
        }
        try {
            script.push_back(Step(state, words[0], plain, options));
            if (!options.values.empty()) throw std::invalid_argument(options.values.begin()->first);
        } catch (const std::logic_error& e) {
            throw std::runtime_error(file + ":" + std::to_string(number) + ": cannot read \"" + e.what() + "\"");
        }
    }
    return script;
}

}  // namespace

int main(int argc, char** argv)
{
    const std::vector<std::string> args(argv + 1, argv + argc);
    std::string scriptFile;
    uint32_t port = 0;
    bool ok = args.size() >= 3 && args[0] == "login";
    for (size_t i = 1; ok && i + 1 < args.size() + 1; i += 2) {
        if (i + 1 >= args.size()) ok = false;
        else if (args[i] == "--script") scriptFile = args[i + 1];
        else if (args[i] == "--port" && args[i + 1].find_first_not_of("0123456789") == std::string::npos &&
                 args[i + 1].size() <= 5 && std::stoul(args[i + 1]) <= 65535)
            port = static_cast<uint32_t>(std::stoul(args[i + 1]));
        else ok = false;
    }
    if (!ok || scriptFile.empty()) {
        std::cerr << "usage: dkrpeer login --script FILE [--port N]\n";
        return 2;
    }
    try {
        LoginServerState state;
        Script script = ReadScript(scriptFile, state);
        LoopbackPeer peer(std::move(script), static_cast<uint16_t>(port), 30000);
        std::cout << "listening " << peer.Port() << "\n" << std::flush;
        const std::string outcome = peer.Finish();
        if (outcome.empty()) return 0;
        std::cerr << outcome << "\n";
    } catch (const std::exception& e) {
        std::cerr << e.what() << "\n";
    }
    return 1;
}
