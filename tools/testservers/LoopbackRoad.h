// The whole road on one machine, as real processes over real TCP: the instance server
// and the login server (`dkrpeer instance` and `dkrpeer login` with their scripts), the
// testing master (`dkrpeer master`) and the client (`duskreach`, headless) with a
// settings file that holds the account, its digest and the gateway; the master presses
// Enter on the login screen as a person would, then at the character selection. Every
// port is chosen by the operating system; every wait has a time limit and watches the
// programs' output.
#pragma once

#include "platform/Process.h"

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

namespace LoopbackRoad {

// The account of the built-in scripts: "tester" with the password "secret", whose
// SHA-256 over its UTF-16LE units the settings hold.
inline constexpr const char* kAccount = "tester";
inline constexpr const char* kPasswordDigestHex = "b3a8deb9283b154ae3f5606a323d066d246e7440e2d8d4c9a87aa61b95183a26";
// The realm whose server is 127.0.0.1.
inline constexpr const char* kGateway = "Loopback";
// In a login script, the instance server's port.
inline constexpr const char* kInstancePortMark = "{instance-port}";
// The instance connection's key block in the ticket and the instance server's script.
inline constexpr const char* kKeyBlockHex =
    "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
    "202122232425262728292a2b2c2d2e2f303132333435363738393a3b3c3d3e3f";
// The area of the road: SampleDungeon's hash in the sample world areas.
inline constexpr const char* kAreaHash = "3";
// A town on the same layout: SampleTown's hash.
inline constexpr const char* kTownHash = "13";

// The master's lines that play the selected character: one Enter once the selection
// shows a row of its list (the first row's name label), then a wait until the client is
// in the area. The list comes after the status: a press before it is lost, and a second
// one after the client left the selection would reach the game and open the chat. The
// question about the row changes nothing on the screen, so it is asked again until the
// row is there, however long the machine takes.
inline constexpr const char* kPlayInput =
    "after AtCharacterSelect\nquery label_name 250\nkey 0,1,13\nkey 0,0,13\nafter EnteredInstance\n";

// The login server's road to the ticket: the key agreement, the login, two characters
// of which the second ("Hero") is selected, the ticket to the instance server; then it
// holds the connection until the client closes it (at most `holdMs`). `chunk` ends
// every step (" chunk=1" sends each byte alone). The ticket is for the area `area`.
std::vector<std::string> LoginRoad(const std::string& chunk = "", uint32_t holdMs = 240000,
                                   const std::string& area = kAreaHash);
// The instance server's road into the area: the plain login, the area (`area`) with
// `seed`, the terrain hashes answered with the player (object 7, with the stash tabs
// named in `stash`, "A,B", none when empty), its first keep-alive answered.
std::vector<std::string> InstanceRoad(const std::string& seed, const std::string& chunk = "",
                                      const std::string& area = kAreaHash, const std::string& stash = "");
// Script lines as a script file's text.
std::string ScriptText(const std::vector<std::string>& lines);
// The master's input that logs in on the stored digest: Enter, down and up, once the
// login screen is up.
inline constexpr const char* kEnterAtLoginScreen = "after AtLoginScreen\nkey 0,1,13\nkey 0,0,13\n";

struct Options {
    std::filesystem::path programs;   // the build folder: duskreach, Content.dskp, tools/dkrpeer/dkrpeer
    std::filesystem::path work;       // scripts, outputs, the client's folder and documents
    std::string instanceScript;
    // The instance server's arguments after "instance" when it plays something else than
    // a script (the world: "--world", ...); empty: `instanceScript`.
    std::vector<std::wstring> instanceArguments;
    std::string loginScript;          // kInstancePortMark stands for the instance server's port
    // The login server's arguments after its script ("--connections", "3"); empty: none.
    std::vector<std::wstring> loginArguments;
    // The [LOGIN] lines of the settings file; empty: the account, its digest and the gateway.
    std::vector<std::string> loginSettings;
    // The [DISPLAY] lines of the settings file (the resolution, ...); empty: none.
    std::vector<std::string> displaySettings;
    std::vector<std::wstring> clientArguments = {L"--nopatch", L"--nopreload"};
    // "NAME=VALUE" entries added to the client's environment (DUSKREACH_PLATFORM=gl).
    std::vector<std::wstring> clientEnvironment;
    // The testing master's lines at the character selection (one Enter once the list is
    // there, then the wait for the area), run before `masterInput`; empty: none.
    std::string selectionInput = kPlayInput;
    // The testing master's input script (`dkrpeer master --input`), after the Enter on
    // the login screen when `enterAtLoginScreen` and the selection's lines (which end
    // once the client is in the area, so an "after EnteredInstance" here would wait for
    // the next area); all empty or off: no input.
    std::string masterInput;
    bool enterAtLoginScreen = true;
};

// The programs of the road.
enum class Program { Instance, Login, Master, Client };

class Road {
public:
    explicit Road(Options options);
    // Ends every program still running.
    ~Road();
    Road(const Road&) = delete;
    Road& operator=(const Road&) = delete;

    // Starts the instance server, the login server (its script told the instance port),
    // the testing master and the client, each peer once the one before listens. False
    // when a program did not start or a peer did not listen within the time; Error()
    // says which.
    bool Start(uint32_t timeoutMs);
    const std::string& Error() const { return error_; }

    // What a program wrote so far: the client its log, the others their standard output.
    std::string Output(Program program) const;
    // What a program wrote to its standard error.
    std::string Errors(Program program) const;
    // Waits until the program's output holds `text` (`count` times); false after the
    // time, or when the program ended without it.
    bool WaitFor(Program program, const std::string& text, uint32_t timeoutMs, size_t count = 1) const;
    // Waits for the program's end.
    Platform::ChildProcess::End Finish(Program program, uint32_t timeoutMs);
    // Closes the client as a user would (an interrupt) and waits for its end.
    Platform::ChildProcess::End CloseClient(uint32_t timeoutMs);
    // Every program's outputs, for a failure's message.
    std::string Report() const;
    // When the client was started.
    std::chrono::steady_clock::time_point ClientStartedAt() const { return clientStartedAt_; }

private:
    std::filesystem::path OutputFile(Program program) const;
    std::filesystem::path ErrorFile(Program program) const;
    bool StartPeer(Program program, const std::vector<std::wstring>& arguments, uint32_t timeoutMs, uint16_t& port);
    bool StartClient(uint16_t loginPort, uint16_t masterPort);

    Options options_;
    std::string error_;
    std::unique_ptr<Platform::ChildProcess> processes_[4];
    std::chrono::steady_clock::time_point clientStartedAt_;
};

// How many times `text` occurs in `in`.
size_t Count(const std::string& in, const std::string& text);

}  // namespace LoopbackRoad
