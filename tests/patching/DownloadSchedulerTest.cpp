// The downloads of a patch run against the loopback web server: pack and loose files in
// place and verified, the retry policy on the two roots, the metrics posted, failure,
// cancel, and the credentials kept out of logs and files.
#include "PatchFixtures.h"

#include <cryptopp/osrng.h>
#include <cryptopp/xed25519.h>
#include "LoopbackWebServer.h"
#include "app/Log.h"
#include "app/Sha256.h"
#include "file/PackFile.h"
#include "patching/PatchingSession.h"
#include "platform/System.h"
#include "platform/Text.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <sstream>

namespace {

namespace fs = std::filesystem;
using Patching::PatchDownload;
using Patching::PatchingSession;
using PatchTesting::RecordingUI;

// Shared by the web server and by the default argument of Run, so a plain Run() is authorised. The
// tests on leaks search for the word TOKEN, which the wrong credentials used further down contain
// as well.
constexpr const char* kCredentials = "patch:SECRET-TOKEN-7";

// Keeps the length and any zero bytes, so binary content can be compared with what ReadFileText
// and PackText return.
std::string Text(const std::vector<uint8_t>& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// A server tree, the web server over it, and an install folder with a writable pack.
class Downloads {
public:
    // Writes the files and builds the download list from the same bytes, so sizes and digests in
    // the list match what the server has on disk. A test that needs a bad answer asks for it
    // through the script and does not change the files.
    explicit Downloads(const std::map<std::string, std::vector<uint8_t>>& files, const std::string& script = "")
    {
        for (const auto& [path, content] : files) {
            fs::create_directories((dir_ / "tree" / path).parent_path());
            TestSupport::WriteFileText(dir_ / "tree" / path, Text(content));
            list.push_back({Platform::WideFromUtf8(path), static_cast<uint32_t>(content.size()), Utility::Sha256(content)});
        }
        fs::create_directories(dir_ / "install");
        TestPeers::WebServer::Options options{(dir_ / "tree").string(), kCredentials, TestPeers::ParseWebScript(script)};
        // The server is created before the addresses are put together, because its port is not
        // known until it exists.
        web = std::make_unique<TestPeers::WebServer>(std::move(options));
        base = "http://127.0.0.1:" + std::to_string(web->Port());
        pack = File::PackFile::Open((dir_ / "install" / "Content.dskp").wstring(), true);
        // Registers the pack for the whole process, so two objects of this class must not be alive
        // at the same time: the second would replace the first one's pack, and whichever ends
        // first would clear it.
        File::SetProcessPack(pack.get());
        settings.installFolder = Install().wstring();
        // One second without enough data ends a transfer, so the "drip" answers time out quickly
        // and the test does not wait for them.
        settings.options.lowSpeedTimeSeconds = 1;
        settings.webHost = "127.0.0.1:" + std::to_string(web->Port());
        // The process id 77 stands for the previous stage. When the next stage is started it must
        // be gone, replaced by the id of the running process, while the other arguments are handed
        // on.
        settings.arguments = {L"--patching-server", L"h:1", L"--prev-proc-id", L"77", L"--require-launch"};
        // Records the program and its arguments in one flat list and starts nothing. It captures
        // this, so the object has to stay where it is while the settings are in use.
        settings.startProcess = [this](const std::wstring& program, const std::vector<std::wstring>& arguments) {
            started.push_back(program);
            started.insert(started.end(), arguments.begin(), arguments.end());
            return 1;
        };
    }
    // The body of a destructor runs before the members are destroyed, so the process-wide pointer
    // is cleared while the pack still exists.
    ~Downloads() { File::SetProcessPack(nullptr); }

    // May be called again on the same object, and the pack, the install folder and the list of
    // requests then carry over. One root is given without a closing '/' and the other with it, so
    // both forms are covered.
    bool Run(const std::string& credentials = kCredentials)
    {
        return PatchingSession::Download(ui, Platform::WideFromUtf8(base + "/root"), Platform::WideFromUtf8(base + "/backup/"),
                                         list, L"duskreach", credentials, settings);
    }
    fs::path Install() const { return dir_ / "install"; }
    // The requests for files, "GET PATH STATUS" each, in the order served.
    std::vector<std::string> Gets() const
    {
        std::vector<std::string> out;
        for (const std::string& line : web->Requests())
            if (line.rfind("GET ", 0) == 0) out.push_back(line);
        return out;
    }
    // The metrics post's fields ("" when none was posted).
    std::string Metrics() const
    {
        // Takes the first post, so after two runs this is still the first run's. The search for
        // the space starts at 5, just past "POST ", and so finds the end of the path, with the
        // fields after it.
        for (const std::string& line : web->Requests())
            if (line.rfind("POST ", 0) == 0) return line.substr(line.find(' ', 5) + 1);
        return "";
    }
    std::string Field(const std::string& name) const
    {
        std::istringstream in(Metrics());
        for (std::string field; std::getline(in, field, '&');)
            if (field.rfind(name + "=", 0) == 0) return field.substr(name.size() + 1);
        return "<none>";
    }
    // A pack file's bytes and whether its digest is the content's.
    std::string PackText(const std::wstring& path, bool& digested)
    {
        const File::PackChunkRef record = pack->FindRecord(path);
        // Without a record the flag is left as it was, so a caller has to set it to false first if
        // it wants to read "not digested" from it.
        if (!record) return "<none>";
        const auto data = File::PackFileData(*record);
        digested = File::PackRecordDigest(*record) == Utility::Sha256(data);
        return std::string(data.begin(), data.end());
    }

    // Declared first and therefore destroyed last, after the pack and the web server that use
    // files inside the folder.
    TestSupport::TempDir dir_;
    std::vector<PatchDownload> list;
    std::unique_ptr<TestPeers::WebServer> web;
    std::string base;
    std::unique_ptr<File::PackFile> pack;
    Patching::DownloadSettings settings;
    RecordingUI ui;
    std::vector<std::wstring> started;
};

TEST(DownloadScheduler, FetchesPackAndLooseFilesAndStartsTheNewProgram)
{
    const auto art = PatchTesting::Content(70000, 1);
    Downloads run({{"Art/My File[1].dds", art},
                   {"a.txt", PatchTesting::Content(3, 2)},
                   {"bin/x64/x.dll", PatchTesting::Content(5000, 3)},
                   {"duskreach", PatchTesting::Content(900, 4)}});
    // The program file is already there, so the new one has to land beside it under the ".tmp"
    // name and leave these bytes as they are.
    PatchTesting::WriteTree(run.Install(), {{"duskreach", "the running program"}});

    // The new program file is in place: its next stage is started and this run ends.
    EXPECT_FALSE(run.Run());
    EXPECT_EQ(run.started, (std::vector<std::wstring>{run.Install().wstring() + L"/duskreach.tmp", L"--patching-server",
                                                       L"h:1", L"--require-launch", L"--prev-proc-id",
                                                       std::to_wstring(Platform::ProcessId())}));
    bool digested = false;
    EXPECT_EQ(run.PackText(L"Art/My File[1].dds", digested), Text(art));
    EXPECT_TRUE(digested);
    EXPECT_EQ(run.PackText(L"a.txt", digested), Text(PatchTesting::Content(3, 2)));
    EXPECT_TRUE(digested);
    EXPECT_FALSE(run.pack->FindRecord(L"bin/x64/x.dll"));
    EXPECT_EQ(TestSupport::ReadFileText(run.Install() / "bin" / "x64" / "x.dll"), Text(PatchTesting::Content(5000, 3)));
    EXPECT_EQ(TestSupport::ReadFileText(run.Install() / "duskreach.tmp"), Text(PatchTesting::Content(900, 4)));
    EXPECT_EQ(TestSupport::ReadFileText(run.Install() / "duskreach"), "the running program");
    EXPECT_FALSE(fs::exists(run.Install() / "duskreach.tmp.part"));

    // The files are fetched in a shuffled order, so the requests are sorted before they are
    // compared. Sorting goes by byte value, which puts "Art" ahead of "a.txt".
    std::vector<std::string> gets = run.Gets();
    std::sort(gets.begin(), gets.end());
    // The root without a closing '/' gets one; the escaped name reaches the server whole.
    EXPECT_EQ(gets, (std::vector<std::string>{"GET /root/Art/My File[1].dds 200", "GET /root/a.txt 200",
                                              "GET /root/bin/x64/x.dll 200", "GET /root/duskreach 200"}));
    // 75903 bytes, pack and loose files together. Both announcements must carry this total and the
    // last progress report must reach it; the speed that follows varies, so the report is compared
    // by its beginning.
    const uint64_t total = 70000 + 3 + 5000 + 900;
    EXPECT_EQ(run.ui.calls.front(), "AllocatingSpace " + std::to_string(total));
    EXPECT_EQ(run.ui.calls[1], "SetDownloadTotal " + std::to_string(total));
    EXPECT_EQ(run.ui.calls.back().rfind("DownloadProgress " + std::to_string(total) + " ", 0), 0u) << run.ui.calls.back();
    for (const auto& [field, value] : std::vector<std::pair<std::string, std::string>>{
             {"num_errors", "0"},
             {"curl_errors", ""},
             {"http_errors", ""},
             {"backup_curl_errors", ""},
             {"backup_http_errors", ""},
             {"num_files", "4/4"},
             {"tot_file_size", std::to_string(total) + "/" + std::to_string(total)},
             {"backup_num_files", "0"},
             {"backup_tot_file_size", "0"},
             {"exit_code", ""}})
        EXPECT_EQ(run.Field(field), value) << field;
}

// A build with an update key starts a new program only with a good signature from a
// web root; otherwise the downloaded program is removed and the error shown.
TEST(DownloadScheduler, UpdateKeyAsksForTheProgramsSignature)
{
    const std::vector<uint8_t> program = PatchTesting::Content(900, 4);
    // Fills a 32-byte private key with the seed, so the same seed gives the same key pair each
    // time. Returns the 64-byte signature and writes the public key as hex. Ed25519 signing draws
    // no random numbers, which is why the null generator is enough.
    const auto sign = [](uint8_t seed, const std::vector<uint8_t>& message, std::string& publicHex) {
        std::array<uint8_t, 32> secret{};
        secret.fill(seed);
        const CryptoPP::ed25519Signer signer(secret.data());
        const CryptoPP::ed25519Verifier verifier(signer);
        const auto& key = static_cast<const CryptoPP::ed25519PublicKey&>(verifier.GetPublicKey());
        publicHex = Platform::HexFromBytes(std::span(key.GetPublicKeyBytePtr(), 32));
        std::vector<uint8_t> signature(64);
        signer.SignMessage(CryptoPP::NullRNG(), message.data(), message.size(), signature.data());
        return signature;
    };
    std::string key, otherKey;
    const std::vector<uint8_t> good = sign(1, program, key);
    const std::vector<uint8_t> forOther = sign(2, program, otherKey);
    std::vector<uint8_t> otherBytes = program;
    otherBytes[0] ^= 1;
    // Signs with seed 1 again, so key is overwritten with the same value it already had. The
    // signature is valid for this key, but for a program that differs in one bit.
    const std::vector<uint8_t> wrongBytes = sign(1, otherBytes, key);
    // An empty optional means that no signature file is put on the server. The two bad lengths are
    // 32 and 65 bytes, on either side of the 64 that a signature has. In the second row the first
    // request for the signature gets a 404, so the good one has to come from a further request.
    const struct {
        const char* name;
        std::optional<std::vector<uint8_t>> signature;
        std::string script;
        bool started;
    } cases[] = {
        {"signed", good, "", true},
        {"signed, from the backup root", good, "404 duskreach.sig\n", true},
        {"signed by another key", forOther, "", false},
        {"another program's signature", wrongBytes, "", false},
        {"cut short", std::vector<uint8_t>(good.begin(), good.begin() + 32), "", false},
        {"longer than a signature", [&] { auto v = good; v.push_back(0); return v; }(), "", false},
        {"no signature", std::nullopt, "", false},
    };
    for (const auto& c : cases) {
        std::map<std::string, std::vector<uint8_t>> files{{"duskreach", program}};
        Downloads run(files, c.script);
        // Written after the object is built, so the signature is on the server without being in
        // the download list. The program itself is the one listed file.
        if (c.signature) TestSupport::WriteFileText(run.dir_ / "tree" / "duskreach.sig", Text(*c.signature));
        run.settings.updateKey = key;
        // False in both outcomes: either the next stage was started, or the program was refused.
        // The checks that follow tell them apart by what was started, whether the ".tmp" file
        // remains and whether the error was shown.
        EXPECT_FALSE(run.Run()) << c.name;
        EXPECT_EQ(run.started.empty(), !c.started) << c.name;
        EXPECT_EQ(fs::exists(run.Install() / "duskreach.tmp"), c.started) << c.name;
        const bool shown = std::find(run.ui.calls.begin(), run.ui.calls.end(),
                                     "ShowError The downloaded program is not signed by the publisher.") != run.ui.calls.end();
        EXPECT_EQ(shown, !c.started) << c.name;
    }
}

TEST(DownloadScheduler, NothingToFetchStartsNoTransferAndPostsNothing)
{
    // An empty list is a success. The two totals are still announced, as 0, and the server sees no
    // request at all, not even the metrics post.
    Downloads run({});
    EXPECT_TRUE(run.Run());
    EXPECT_EQ(run.ui.calls, (std::vector<std::string>{"AllocatingSpace 0", "SetDownloadTotal 0"}));
    EXPECT_TRUE(run.web->Requests().empty());
}

TEST(DownloadScheduler, OnlyLooseFilesMakeNoPackRecord)
{
    Downloads run({{"a.dll", PatchTesting::Content(10, 1)}, {"b.exe", PatchTesting::Content(20, 2)}});
    // An offset that is still the same after the run shows that no space was taken in the pack.
    // The totals count loose files all the same: 10 + 20 = 30.
    const uint64_t firstFree = run.pack->FirstFreeOffset();
    EXPECT_TRUE(run.Run());
    EXPECT_EQ(run.ui.calls[0], "AllocatingSpace 30");
    EXPECT_EQ(run.ui.calls[1], "SetDownloadTotal 30");
    EXPECT_EQ(run.pack->FirstFreeOffset(), firstFree);
    EXPECT_FALSE(run.pack->FindRecord(L"a.dll"));
    EXPECT_EQ(TestSupport::ReadFileText(run.Install() / "b.exe"), Text(PatchTesting::Content(20, 2)));
}

// One file's answers, scripted: how the run ends, where each attempt went, what the
// metrics say, and whether the file landed (verified) or kept a zero digest.
TEST(DownloadScheduler, RetriesFiveTimesPerRootAndVerifiesEveryBody)
{
    // The statuses list each attempt in order with the root it went to, and the fields name just
    // the metrics that matter to the case.
    struct Case {
        const char* name;
        const char* script;
        bool loose;
        bool ok;
        std::vector<std::string> statuses;   // "root 404", "backup 200", ...
        std::map<std::string, std::string> fields;
    };
    const std::string size = "40000";
    // Five failures on a root end its use. In the third case the five bodies on the web root fail
    // though each has status 200: short counts as 1001, corrupt as 1002, too long as 23, reset as
    // 18 and drip as the timeout 28. The sixth failure, on the backup root, goes into
    // backup_curl_errors, and the seventh request succeeds, so num_errors is 6.
    const Case cases[] = {
        {"4 failures stay on the web root", "404*2,503,404", false, true,
         {"root 404", "root 404", "root 503", "root 404", "root 200"},
         {{"num_errors", "4"}, {"http_errors", "404:3;503:1"}, {"backup_num_files", "0"}, {"tot_file_size", size + "/" + size}}},
        {"the fifth moves to the backup root", "404*5", false, true,
         {"root 404", "root 404", "root 404", "root 404", "root 404", "backup 200"},
         {{"num_errors", "5"}, {"http_errors", "404:5"}, {"backup_num_files", "1"}, {"tot_file_size", "0/" + size},
          {"backup_tot_file_size", size}, {"exit_code", ""}}},
        {"bad bodies are failures too", "short,corrupt,long,reset,drip,corrupt", false, true,
         {"root 200", "root 200", "root 200", "root 200", "root 200", "backup 200", "backup 200"},
         {{"num_errors", "6"}, {"curl_errors", "18:1;23:1;28:1;1001:1;1002:1"}, {"backup_curl_errors", "1002:1"}}},
        {"a loose file is checked the same way", "corrupt,short", true, true,
         {"root 200", "root 200", "root 200"}, {{"curl_errors", "1001:1;1002:1"}}},
        {"ten failures end the run", "404*5,503*5", false, false,
         {"root 404", "root 404", "root 404", "root 404", "root 404", "backup 503", "backup 503", "backup 503", "backup 503",
          "backup 503"},
         {{"num_errors", "10"}, {"backup_http_errors", "503:5"}, {"backup_num_files", "1"}, {"tot_file_size", "0/" + size},
          {"backup_tot_file_size", "0"}, {"num_files", "1/1"}}},
        {"a loose file that never comes", "corrupt*10", true, false, std::vector<std::string>(10, "x"), {}},
    };
    for (const Case& c : cases) {
        const std::string path = c.loose ? "bin/f.dll" : "Art/f.dds";
        const auto content = PatchTesting::Content(40000, 9);
        Downloads run({{path, content}}, std::string(c.script) + " " + path);
        // Puts an old file in place, so a loose download that fails for good can be shown to leave
        // it unchanged.
        PatchTesting::WriteTree(run.Install(), {{"bin/f.dll", "old"}});
        EXPECT_EQ(run.Run(), c.ok) << c.name;

        const std::vector<std::string> gets = run.Gets();
        // A list of ten "x" means that just the number of requests is checked, five for each root.
        if (c.statuses.size() == 10 && c.statuses[0] == "x") {
            EXPECT_EQ(gets.size(), 10u) << c.name;
        } else {
            std::vector<std::string> statuses;
            // Reduces a request to its root and its last three characters, the status: "GET
            // /root/Art/f.dds 404" becomes "root 404".
            for (const std::string& get : gets)
                statuses.push_back((get.rfind("GET /root/", 0) == 0 ? "root " : "backup ") + get.substr(get.size() - 3));
            EXPECT_EQ(statuses, c.statuses) << c.name;
        }
        for (const auto& [field, value] : c.fields) EXPECT_EQ(run.Field(field), value) << c.name << " " << field;

        const std::string wanted = Text(content);
        if (c.loose) {
            EXPECT_EQ(TestSupport::ReadFileText(run.Install() / "bin" / "f.dll"), c.ok ? wanted : "old") << c.name;
            EXPECT_FALSE(fs::exists(run.Install() / "bin" / "f.dll.part")) << c.name;
        } else {
            bool digested = false;
            const std::string landed = run.PackText(Platform::WideFromUtf8(path), digested);
            // The flag starts as false and stays so when there is no record, so this one line
            // covers both the verified file and the missing one.
            EXPECT_EQ(digested, c.ok) << c.name;
            if (c.ok) EXPECT_EQ(landed, wanted) << c.name;
            // A file that never came whole leaves no record, so the next run fetches it again.
            if (!c.ok) EXPECT_FALSE(run.pack->FindRecord(Platform::WideFromUtf8(path))) << c.name;
        }
        if (!c.ok) {
            const std::string lastUrl = run.base + (c.loose ? "/backup/bin/f.dll" : "/backup/Art/f.dds");
            // The exit code is a letter, the code and the address of the last attempt: H for an
            // HTTP status, C for a failed transfer or a bad body. The last attempt goes to the
            // backup root, so its address is the one reported.
            EXPECT_EQ(run.Field("exit_code"), (c.loose ? "C1002:" : "H503:") + lastUrl) << c.name;
            ASSERT_FALSE(run.ui.calls.empty());
            EXPECT_EQ(run.ui.calls.back(), "ShowError Error: " +
                                               std::string(c.loose ? "Received content that does not match its digest"
                                                                   : "Received HTTP 503") +
                                               " while downloading " + lastUrl)
                << c.name;
        }
    }
}

TEST(DownloadScheduler, RunningTransfersEndWhenAFileFailsForGood)
{
    // The script has one line per file: bad.bin fails ten times, while the answer for slow.bin is
    // held back. The run as a whole must fail and still finish and store slow.bin. num_files
    // counts both files, including the one that never came.
    Downloads run({{"bad.bin", PatchTesting::Content(100, 1)}, {"slow.bin", PatchTesting::Content(100, 2)}},
                  "404*10 bad.bin\ndelay:1500 slow.bin");
    EXPECT_FALSE(run.Run());
    bool digested = false;
    EXPECT_EQ(run.PackText(L"slow.bin", digested), Text(PatchTesting::Content(100, 2)));
    EXPECT_TRUE(digested);
    EXPECT_EQ(run.Field("num_files"), "2/2");
    EXPECT_EQ(run.Field("exit_code"), "H404:" + run.base + "/backup/bad.bin");
}

TEST(DownloadScheduler, WrongCredentialsFailAndNoCredentialsAreLoggedOrWritten)
{
    std::ostringstream log;
    // Sends the process log into a string, so it can be searched after the runs.
    Utility::ConsoleLog console("test", 1, false, log);
    Utility::SetCurrentLog(&console);
    {
        Downloads run({{"a.dll", PatchTesting::Content(10, 1)}});
        EXPECT_FALSE(run.Run("patch:WRONG-TOKEN-8"));
        // Five refusals are counted here, those of the web root; attempts on the backup root have
        // fields of their own. A refusal is retried like other HTTP errors.
        EXPECT_EQ(run.Field("http_errors"), "401:5");
        // The right credentials now succeed on the same object, so the search below covers what
        // both a failed and a successful run left in the install folder.
        EXPECT_TRUE(run.Run());
        for (const auto& entry : fs::recursive_directory_iterator(run.Install())) {
            if (!entry.is_regular_file()) continue;
            const std::string bytes = TestSupport::ReadFileText(entry.path());
            EXPECT_EQ(bytes.find("TOKEN"), std::string::npos) << entry.path();
        }
        for (const std::string& line : run.ui.calls) EXPECT_EQ(line.find("TOKEN"), std::string::npos) << line;
    }
    // The log is detached before the console object goes out of scope, and after the block above
    // has ended, so messages written while the server and pack shut down are caught too.
    Utility::SetCurrentLog(nullptr);
    // Shows that the log was really receiving messages. Without this, an empty log would pass the
    // search for the credentials as well.
    EXPECT_NE(log.str().find("Received HTTP 401"), std::string::npos);
    EXPECT_EQ(log.str().find("TOKEN"), std::string::npos);
}

TEST(DownloadScheduler, RefusesWebRootsThatAreNotHttp)
{
    Downloads run({{"a.txt", PatchTesting::Content(10, 1)}});
    // The backup address is a proper http one, so the refusal comes from the first root alone. It
    // has to happen before a transfer starts, which the empty request list confirms.
    EXPECT_FALSE(PatchingSession::Download(run.ui, L"file:///etc", L"http://127.0.0.1:1/", run.list, L"duskreach",
                                           kCredentials, run.settings));
    EXPECT_EQ(run.ui.calls.back(), "ShowError Patch server sent a web root that is not an http or https address");
    EXPECT_TRUE(run.web->Requests().empty());
}

// Closing the window stops the transfers at once: no error shown, nothing posted, and
// the file cut short leaves no record.
TEST(DownloadScheduler, CancelStopsTheTransfers)
{
    Downloads run({{"drip.bin", PatchTesting::Content(4000, 1)}}, "drip*10 drip.bin");
    // Raised from the one second set in the constructor, so a slow transfer is not ended by its
    // own timeout before the cancel takes effect.
    run.settings.options.lowSpeedTimeSeconds = 60;
    std::atomic<bool> cancel{false};
    run.settings.cancel = &cancel;
    // Sets the flag from inside the progress call once some bytes have arrived, so the cancel
    // falls in the middle of a transfer and not before it. The override does not pass the call on,
    // so progress is missing from the recorded calls.
    struct CancellingUI : RecordingUI {
        std::atomic<bool>* cancel;
        void DownloadProgress(uint64_t done, float) override
        {
            if (done > 0) *cancel = true;
        }
    } ui;
    ui.cancel = &cancel;
    EXPECT_FALSE(PatchingSession::Download(ui, Platform::WideFromUtf8(run.base + "/root"),
                                           Platform::WideFromUtf8(run.base + "/backup/"), run.list, L"duskreach",
                                           kCredentials, run.settings));
    // Without this the test could pass for the wrong reason, with a run that ended before the flag
    // was set.
    EXPECT_TRUE(cancel);
    EXPECT_EQ(run.Metrics(), "");
    EXPECT_EQ(std::count_if(ui.calls.begin(), ui.calls.end(), [](const std::string& c) { return c.rfind("ShowError", 0) == 0; }), 0);
    EXPECT_FALSE(run.pack->FindRecord(L"drip.bin"));
}

// One seed, one order; past 32768 entries each draw takes two rand() values.
TEST(DownloadScheduler, SeededShuffleKeepsItsOrder)
{
    std::vector<PatchDownload> work;
    for (const wchar_t* name : {L"a", L"b", L"c", L"d", L"e", L"f", L"g", L"h"}) work.push_back({name, 1, {}});
    // The generator is seeded right before each shuffle, because numbers drawn elsewhere in
    // between would change the order.
    Platform::ClassicSrand(1);
    Patching::ShuffleDownloads(work);
    std::wstring order;
    for (const PatchDownload& d : work) order += d.path;
    // The order follows from the generator and from how the shuffle draws its numbers, so a change
    // to either shows up here.
    EXPECT_EQ(order, L"ebgcafhd");

    // One rand() value reaches 32767 at most, too little to pick among 40000 entries. The size
    // serves as the entry's original position, and both ends of the result are compared. Positions
    // such as 36039 and 35889 near the front lie beyond what a single draw could reach.
    std::vector<PatchDownload> many(40000);
    for (uint32_t i = 0; i < many.size(); ++i) many[i].size = i;
    Platform::ClassicSrand(7);
    Patching::ShuffleDownloads(many);
    const std::vector<uint32_t> ends{many[0].size, many[1].size, many[2].size, many[3].size,
                                     many[39996].size, many[39997].size, many[39998].size, many[39999].size};
    EXPECT_EQ(ends, (std::vector<uint32_t>{16132, 5268, 36039, 35889, 2873, 11017, 1849, 33450}));
}

}  // namespace
