// Starting, watching and ending the programs of the loopback road.
#include "LoopbackRoad.h"

#include "platform/Text.h"

#include <algorithm>
#include <chrono>
#include <csignal>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>

namespace LoopbackRoad {

namespace fs = std::filesystem;

namespace {

// Plays a whole session on one machine by writing scripts and settings into the work folder,
// starting three peers and the client as child processes, and following them through the files
// they write. Start runs them in dependency order: the first line a peer prints gives its port,
// the instance port goes into the login script, and the login and master ports go into the
// client's arguments. WaitFor polls a program's output file and stops early once its process has
// ended. The process slots are shared by all of this, and this array must keep the order of the
// Program enumerators that index both.
constexpr const char* kNames[] = {"instance", "login", "master", "client"};
constexpr uint32_t kPollMs = 10;
// The peers' limit on each wait for the client: far past any limit of the road's own
// waits (which decide a test), so that it only ends a peer a test left behind.
constexpr const wchar_t* kPeerWaitMs = L"600000";

// The enumerators count from 0, so Client is 3, the last slot of both the names and the processes;
// a new program needs room in both.
size_t Index(Program program)
{
    return static_cast<size_t>(program);
}

// In one read: the waits read a program's whole output every few milliseconds, and a
// character at a time that took a good part of a core beside the client it waited for.
std::string ReadAll(const fs::path& file)
{
    // Opened at its end so that tellg gives the size. A file that does not exist yet reads as
    // empty, which a wait takes as no output so far.
    std::ifstream in(file, std::ios::binary | std::ios::ate);
    if (!in) return {};
    // tellg gives -1 on failure; without the clamp the cast would turn that into an enormous size.
    std::string text(static_cast<size_t>(std::max<std::streamoff>(in.tellg(), 0)), '\0');
    in.seekg(0);
    in.read(text.data(), static_cast<std::streamsize>(text.size()));
    // What was read may be less than what was measured, and the zero padding must not reach a
    // search. Text appended after the measuring is found by the next read.
    text.resize(static_cast<size_t>(in.gcount()));
    return text;
}

// Replaces what the file held. The temporary stream closes at the end of its statement, so a
// program started afterwards reads the whole text.
void WriteAll(const fs::path& file, const std::string& text)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary) << text;
}

std::wstring Wide(const fs::path& path)
{
    return Platform::WideFromUtf8(path.string());
}

// The search goes on behind the inserted text, so a replacement that contains the mark is not
// replaced again. The mark must not be empty, since it would match everywhere.
std::string Replace(std::string text, const std::string& mark, const std::string& by)
{
    for (size_t at = text.find(mark); at != std::string::npos; at = text.find(mark, at + by.size()))
        text.replace(at, mark.size(), by);
    return text;
}

}  // namespace

// Counts without overlap: "aa" occurs once in "aaa" and twice in "aaaa". An empty text counts as 0
// instead of matching forever.
size_t Count(const std::string& in, const std::string& text)
{
    size_t n = 0;
    for (size_t at = in.find(text); !text.empty() && at != std::string::npos; at = in.find(text, at + text.size())) ++n;
    return n;
}

// The chunk text is joined on as it is, so it must bring its own leading blank. The port stays a
// mark here because it is known only once the instance server listens; Start fills it in.
std::vector<std::string> LoginRoad(const std::string& chunk, uint32_t holdMs, const std::string& area)
{
    return {"key-exchange" + chunk, "login" + chunk,
            "select characters=Ann:Standard:3:0,Hero:Standard:5:1 select=1 leagues=Standard:0" + chunk,
            "play ticket=4242 area=" + area + " port=" + kInstancePortMark + " key-block=" +
                kKeyBlockHex + chunk,
            "await-close within=" + std::to_string(holdMs)};
}

// Name, ticket and key block repeat what LoginRoad hands the client, so a change to one road needs
// the same change in the other. An empty stash leaves the whole field out.
std::vector<std::string> InstanceRoad(const std::string& seed, const std::string& chunk, const std::string& area,
                                      const std::string& stash)
{
    return {std::string("login name=Hero ticket=4242 key-block=") + kKeyBlockHex + " area=" + area + " seed=" + seed +
                " stats=5:50" + chunk,
            "hashes object=7 x=230 y=230 stats=10:100" + (stash.empty() ? "" : " stash=" + stash) + chunk,
            "ping" + chunk};
}

std::string ScriptText(const std::vector<std::string>& lines)
{
    std::string text;
    for (const std::string& line : lines) text += line + "\n";
    return text;
}

// Both folders must exist before the client starts: one becomes its working folder and receives
// the link to the content pack, the other is named in its environment.
Road::Road(Options options) : options_(std::move(options))
{
    fs::create_directories(options_.work / "client");
    fs::create_directories(options_.work / "documents");
}

Road::~Road()
{
    // The client first, so that the peers see it close.
    for (const Program program : {Program::Client, Program::Master, Program::Login, Program::Instance}) {
        auto& process = processes_[Index(program)];
        // Wait(0) looks without waiting, so slots never filled and programs already ended get no
        // signal.
        if (!process || process->Wait(0).finished) continue;
        process->SendSignal(program == Program::Client ? SIGINT : SIGTERM);
        // Each program has up to ten seconds before the next is signalled, which keeps the closing
        // order; four that hang would take forty.
        process->Wait(10000);
    }
}

fs::path Road::OutputFile(Program program) const
{
    // The client is followed by its log, which lies beneath its working folder. Its standard
    // output goes to client.out, which neither Output nor Report reads.
    if (program == Program::Client) return options_.work / "client" / "logs" / "Client.txt";
    return options_.work / (std::string(kNames[Index(program)]) + ".out");
}

fs::path Road::ErrorFile(Program program) const
{
    return options_.work / (std::string(kNames[Index(program)]) + ".err");
}

std::string Road::Output(Program program) const
{
    return ReadAll(OutputFile(program));
}

std::string Road::Errors(Program program) const
{
    return ReadAll(ErrorFile(program));
}

// Occurrences are counted from the start of the output, not from the call: to wait for a second
// "EnteredInstance" after the first, pass a count of 2. Even with a time of 0 the output is looked
// at once.
bool Road::WaitFor(Program program, const std::string& text, uint32_t timeoutMs, size_t count) const
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    const auto& process = processes_[Index(program)];
    for (;;) {
        // Whether it ended is looked at before its output, which is then complete.
        const bool ended = !process || process->Wait(0).finished;
        if (Count(Output(program), text) >= count) return true;
        if (ended || std::chrono::steady_clock::now() >= end) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
}

// Sends no signal, so a program that would not end by itself uses up the time. One that was never
// started gives a default End at once.
Platform::ChildProcess::End Road::Finish(Program program, uint32_t timeoutMs)
{
    const auto& process = processes_[Index(program)];
    return process ? process->Wait(timeoutMs) : Platform::ChildProcess::End{};
}

Platform::ChildProcess::End Road::CloseClient(uint32_t timeoutMs)
{
    const auto& process = processes_[Index(Program::Client)];
    if (!process) return {};
    // A client that has already ended is not signalled, and the End returned is then the one it
    // came to by itself.
    if (!process->Wait(0).finished) process->SendSignal(SIGINT);
    return process->Wait(timeoutMs);
}

std::string Road::Report() const
{
    std::ostringstream out;
    for (const Program program : {Program::Instance, Program::Login, Program::Master, Program::Client}) {
        out << "---- " << kNames[Index(program)] << " output\n" << Output(program);
        const std::string errors = Errors(program);
        if (!errors.empty()) out << "---- " << kNames[Index(program)] << " errors\n" << errors;
        // How a program that ended went: a signal tells a crash or a kill from an exit.
        if (const auto& process = processes_[Index(program)]; process) {
            const Platform::ChildProcess::End end = process->Wait(0);
            const std::string name = kNames[Index(program)];
            // The signal is asked first, because the exit code is meant for a program that exited.
            // One still running gets no line here.
            if (end.finished && end.signal != 0) out << "---- " << name << " ended by signal " << end.signal << "\n";
            else if (end.finished) out << "---- " << name << " exited " << end.exitCode << "\n";
        }
    }
    if (!error_.empty()) out << "---- " << error_ << "\n";
    return out.str();
}

bool Road::StartPeer(Program program, const std::vector<std::wstring>& arguments, uint32_t timeoutMs, uint16_t& port)
{
    const std::string name = kNames[Index(program)];
    auto& process = processes_[Index(program)];
    std::vector<std::wstring> limited = arguments;
    limited.insert(limited.end(), {L"--wait", kPeerWaitMs});
    // The process goes into its slot before anything is checked, so after a failure Report can
    // still show its output and the destructor ends it.
    process = std::make_unique<Platform::ChildProcess>(
        Wide(fs::absolute(options_.programs / "tools" / "dkrpeer" / "dkrpeer")), limited,
        Platform::ChildProcess::Options{L"", {}, Wide(OutputFile(program)), Wide(ErrorFile(program))});
    if (!process->Started()) {
        error_ = "the " + name + " peer did not start";
        return false;
    }
    // Waits for the line's end, not just for some text: a half-written "listening 512" of
    // "listening 51234" would otherwise pass for a port.
    if (!WaitFor(program, "\n", timeoutMs)) {
        error_ = "the " + name + " peer did not listen in time";
        return false;
    }
    std::istringstream first(Output(program));
    std::string word;
    unsigned value = 0;
    // The range is checked before the value is narrowed; 70000 would otherwise become port 4464.
    if (!(first >> word >> value) || word != "listening" || value == 0 || value > 65535) {
        error_ = "the " + name + " peer said something else than where it listens";
        return false;
    }
    port = static_cast<uint16_t>(value);
    return true;
}

bool Road::StartClient(uint16_t loginPort, uint16_t masterPort)
{
    const fs::path folder = options_.work / "client";
    const fs::path pack = folder / "Content.dskp";
    // A link spares copying the pack, and one left by an earlier start in the same folder is kept.
    if (!fs::exists(pack)) fs::create_symlink(fs::absolute(options_.programs / "Content.dskp"), pack);

    std::vector<std::string> login = options_.loginSettings;
    // Given lines replace the default ones as a whole; they are not merged, so a caller that
    // changes one must also name the others it needs.
    if (login.empty())
        login = {std::string("username=") + kAccount, std::string("hashed_password=") + kPasswordDigestHex,
                 std::string("gateway=") + kGateway};
    std::string settings = "[LOGIN]\n";
    for (const std::string& line : login) settings += line + "\n";
    if (!options_.displaySettings.empty()) settings += "[DISPLAY]\n";
    for (const std::string& line : options_.displaySettings) settings += line + "\n";
    WriteAll(options_.work / "documents" / "My Games" / "Duskreach" / "production_Config.ini", settings);

    std::vector<std::wstring> arguments = options_.clientArguments;
    arguments.insert(arguments.end(), {L"--login-port", std::to_wstring(loginPort), L"--testing-master",
                                       L"127.0.0.1:" + std::to_wstring(masterPort)});
    auto& process = processes_[Index(Program::Client)];
    // Taken before the process is made, so times measured from here include its launch.
    clientStartedAt_ = std::chrono::steady_clock::now();
    std::vector<std::wstring> environment{L"DUSKREACH_DOCUMENTS=" + Wide(options_.work / "documents")};
    environment.insert(environment.end(), options_.clientEnvironment.begin(), options_.clientEnvironment.end());
    process = std::make_unique<Platform::ChildProcess>(
        Wide(fs::absolute(options_.programs / "duskreach")), arguments,
        Platform::ChildProcess::Options{Wide(folder), environment, Wide(options_.work / "client.out"),
                                        Wide(ErrorFile(Program::Client))});
    if (!process->Started()) error_ = "the client did not start";
    // True means that the process runs, not that it has reached the login screen; WaitFor tells
    // that.
    return process->Started();
}

bool Road::Start(uint32_t timeoutMs)
{
    const fs::path instanceScript = options_.work / "instance.script";
    const fs::path loginScript = options_.work / "login.script";
    WriteAll(instanceScript, options_.instanceScript);
    std::vector<std::wstring> master{L"master"};
    // The order is that of the screens: the login screen, the character selection, then the
    // caller's own lines. With all three empty the master gets no input file.
    const std::string input = (options_.enterAtLoginScreen ? kEnterAtLoginScreen : "") + options_.selectionInput +
                              options_.masterInput;
    if (!input.empty()) {
        WriteAll(options_.work / "master.input", input);
        master.insert(master.end(), {L"--input", Wide(options_.work / "master.input")});
    }
    uint16_t instancePort = 0, loginPort = 0, masterPort = 0;
    std::vector<std::wstring> instance{L"instance", L"--script", Wide(instanceScript)};
    if (!options_.instanceArguments.empty()) {
        // Keeps the word "instance" and drops the script arguments, as the given arguments say
        // what to play instead.
        instance.resize(1);
        instance.insert(instance.end(), options_.instanceArguments.begin(), options_.instanceArguments.end());
    }
    if (!StartPeer(Program::Instance, instance, timeoutMs, instancePort))
        return false;
    // Possible only now that the instance server has its port: with 40123, "port={instance-port}"
    // becomes "port=40123".
    WriteAll(loginScript, Replace(options_.loginScript, kInstancePortMark, std::to_string(instancePort)));
    std::vector<std::wstring> login{L"login", L"--script", Wide(loginScript)};
    login.insert(login.end(), options_.loginArguments.begin(), options_.loginArguments.end());
    // The first failure keeps the later programs from starting, while those already running stay
    // until the destructor. The time applies to each peer by itself, so the three together may
    // take three times as long.
    return StartPeer(Program::Login, login, timeoutMs, loginPort) &&
           StartPeer(Program::Master, master, timeoutMs, masterPort) && StartClient(loginPort, masterPort);
}

}  // namespace LoopbackRoad
