// The real executable: start-up to the pre-game state, closing, the shut-down order,
// and the start-up errors with their messages and exit codes.
#include "data/TableList.h"
#include "data/TableWriter.h"
#include "file/PackFile.h"
#include "platform/Process.h"
#include "platform/Socket.h"
#include "platform/Text.h"
#include "shaders/ShaderFragments.h"
#include "support/TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <map>
#include <span>
#include <string>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

// StartupFiles packs a placeholder under each of these paths. Their order matters to one other
// place: the "missing font" case erases kFonts[2], the italic face, so that start-up meets four
// fonts out of five.
const char* const kFonts[] = {"Art/2DArt/Fonts/Quillon-Regular.ttf", "Art/2DArt/Fonts/Quillon-Bold.ttf",
                              "Art/2DArt/Fonts/Quillon-Italic.ttf", "Art/2DArt/Fonts/Quillon-SmallCaps.ttf",
                              "Art/2DArt/Fonts/PraetoriaSemiBold.ttf"};

// What start-up reads from the pack: five fonts, the UI settings, every game data table
// (without rows), the register file for the object register and the preload, the
// sample content's eighteen shader fragment files and the login scene's ship with its
// attachments and environments (no class has a row, so the hold stands empty).
std::map<std::string, std::vector<uint8_t>> StartupFiles()
{
    // Keys are paths inside the pack, in UTF-8 with forward slashes. Since this is a map, a file
    // added twice under one path is simply replaced by the later bytes, and WritePack later writes
    // the files in path order.
    std::map<std::string, std::vector<uint8_t>> files;
    // A TableWriter that is given the row size but no rows yields a well-formed empty table.
    // Taking the list from AllTables means that a table added there reaches this pack without a
    // change here.
    for (const Data::TableListing& table : Data::AllTables())
        files[Platform::Utf8FromWide(table.file)] = Data::TableWriter(table.rowBytes).Bytes();
    // Each font gets the same twelve bytes instead of a real face. Headless runs reach the
    // pre-game state with them, so these tests depend on a font being present in the pack, not on
    // its glyphs.
    for (const char* font : kFonts) files[font] = {0, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    files["Metadata/UI/UISettings.xml"] =
        TestSupport::TextBytes("<Settings><BaseResolution width=\"1920\" height=\"1080\"/></Settings>");
    files["Metadata/GameObjectRegister"] = {0xFF, 0xFE};   // UTF-16LE, no extra types
    const fs::path content = TestSupport::SourceDir() / "content/files";
    // The path from FragmentFilePath serves twice, as the key in the pack and as the place below
    // the content folder, so the two layouts must stay the same.
    for (std::wstring_view name : Renderer::kFragmentFileNames) {
        const std::string path = Platform::Utf8FromWide(Renderer::FragmentFilePath(name));
        files[path] = TestSupport::ReadFileBytes(content / path);
    }
    // The renderer's post-processing and blur effects, loaded with the device.
    for (const char* effect : {"Shaders/PostProcessing.fx", "Shaders/GaussianBlur.fx"})
        files[effect] = TestSupport::ReadFileBytes(content / effect);
    // These folders are taken whole, so a new file in one of them is packed without a change here.
    // The key is the path relative to the content folder, and generic_string keeps its slashes
    // forward like those of the other keys.
    for (const char* folder : {"Metadata/Terrain/CargoHold", "Metadata/Effects/interface/cargohold",
                               "Art/Models/Terrain/CargoHold"})
        for (const auto& entry : fs::recursive_directory_iterator(content / folder))
            if (entry.is_regular_file())
                files[fs::relative(entry.path(), content).generic_string()] = TestSupport::ReadFileBytes(entry.path());
    // These files lie outside the three folders above, so each has to be named. When the login
    // scene comes to use another file from elsewhere, it must be added here.
    for (const char* file : {"Metadata/EnvironmentSettings/login_deck.env", "Metadata/EnvironmentSettings/login_hold.env",
                             "Metadata/FmtParent.ao", "Metadata/FmtParent.aoc", "Art/Textures/Sample/sky_diffuse.dds",
                             "Art/Textures/Sample/sky_specular.dds"})
        files[file] = TestSupport::ReadFileBytes(content / file);
    return files;
}

// One run of the program in a folder of its own, with its own documents folder.
class ProgramRun {
public:
    // Both folders must exist before Start, which makes one the working directory and hands the
    // other to the program. The report folder below Documents is not made here, so a case that
    // plants a settings file creates it first.
    ProgramRun()
    {
        fs::create_directories(Folder());
        fs::create_directories(Documents());
    }

    fs::path Folder() const { return temp_ / "run"; }
    fs::path Documents() const { return temp_ / "documents"; }
    fs::path Pack() const { return Folder() / "Content.dskp"; }
    // Crash reports and the settings file both end up in this folder. Tests therefore look here
    // for production_Config.ini, and Reports has to tell the two kinds of file apart by name.
    fs::path ReportFolder() const { return Documents() / "My Games" / "Duskreach"; }

    // Call this before Start. The pack is a local, so the test lets go of it on return, before the
    // program opens the same file or a test case alters its bytes.
    void WritePack(const std::map<std::string, std::vector<uint8_t>>& files)
    {
        auto pack = File::PackFile::Open(Pack().wstring(), true);
        for (const auto& [path, bytes] : files) pack->WriteFile(fs::path(path).wstring(), bytes);
    }

    // The environment is taken by value because the documents variable is appended to it; this
    // points each run at its own settings and reports. Output and errors go to files beside the
    // run folder, not into it, so they do not mix with what the program itself writes there.
    void Start(const std::vector<std::wstring>& arguments, std::vector<std::wstring> environment = {})
    {
        environment.push_back(L"DUSKREACH_DOCUMENTS=" + Documents().wstring());
        child_ = std::make_unique<Platform::ChildProcess>(
            (TestSupport::BuildDir() / "duskreach").wstring(), arguments,
            Platform::ChildProcess::Options{Folder().wstring(), environment, (temp_ / "out.txt").wstring(),
                                            (temp_ / "err.txt").wstring()});
        // A fatal assertion in a helper leaves just the helper, so after a failure here the
        // calling test still goes on to its next statement.
        ASSERT_TRUE(child_->Started());
    }

    // Start must have been called, since child_ is null until then. When the time runs out, the
    // result comes back with finished false, which is why tests check that field before they trust
    // the exit code.
    Platform::ChildProcess::End Finish(uint32_t milliseconds = 60000) { return child_->Wait(milliseconds); }
    Platform::ChildProcess& Child() { return *child_; }

    std::string Errors() const { return Read(temp_ / "err.txt"); }
    // The program writes its log relative to its working directory, which is the run folder.
    // Before the file exists this gives an empty string, so WaitForLog can start polling at once.
    std::string LogText() const { return Read(Folder() / "logs" / "Client.txt"); }

    // Waits until the log holds the text; false after the time.
    bool WaitForLog(const std::string& text, uint32_t milliseconds)
    {
        // The steady clock keeps the deadline right even when the system time is changed during
        // the wait.
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            if (LogText().find(text) != std::string::npos) return true;
            // A wait of zero asks whether the program has ended without blocking. If it has, the
            // log is read once more, because the text may have been written between the read above
            // and the exit. This also ends the wait early when start-up fails, instead of using up
            // the whole time.
            if (child_->Wait(0).finished) return LogText().find(text) != std::string::npos;
            std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        return false;
    }

    std::vector<fs::path> Reports() const
    {
        std::vector<fs::path> out;
        // Iterating over a folder that does not exist would throw. A run that failed before it
        // made the folder counts as a run without reports.
        if (!fs::exists(ReportFolder())) return out;
        // Finding "Dkr-" with rfind at position 0 is a test for a prefix, and it leaves out the
        // settings file in the same folder. Sorting then gives a fixed order in which a report
        // comes before its companion, as "Dkr-x" sorts before "Dkr-x.txt".
        for (const auto& entry : fs::directory_iterator(ReportFolder()))
            if (entry.path().filename().string().rfind("Dkr-", 0) == 0) out.push_back(entry.path());
        std::sort(out.begin(), out.end());
        return out;
    }

private:
    static std::string Read(const fs::path& path) { return fs::exists(path) ? TestSupport::ReadFileText(path) : ""; }

    // Members are destroyed in reverse order, so the child process object goes before the
    // temporary folder that holds its working directory and output files. Keep temp_ declared
    // first.
    TestSupport::TempDir temp_;
    std::unique_ptr<Platform::ChildProcess> child_;
};

// The lines in order: each is found after the one before.
void ExpectInOrder(const std::string& text, const std::vector<std::string>& lines)
{
    size_t at = 0;
    for (const auto& line : lines) {
        // The search is for a substring and respects case, so other lines may stand in between,
        // and "Registered object types" matches neither "Unregistered object types" nor
        // "Registered client object types".
        const size_t found = text.find(line, at);
        ASSERT_NE(found, std::string::npos) << "missing or out of order: " << line << "\n" << text;
        // Going on from the end of the match means that one piece of the log cannot satisfy two
        // entries; a text listed twice must occur twice.
        at = found + line.size();
    }
}

}  // namespace

TEST(Executable, StartsHeadlessReachesThePreGameStateAndClosesOnInterrupt)
{
    ProgramRun run;
    run.WritePack(StartupFiles());
    run.Start({L"--nopatch", L"--nopreload"});
    // The signal must wait for this line. Sent earlier, it would test an interrupt in the middle
    // of start-up instead of a close from the running main loop.
    ASSERT_TRUE(run.WaitForLog("Entered PreGameState", 60000)) << run.Errors() << run.LogText();
    run.Child().SendSignal(SIGINT);
    const auto end = run.Finish();
    ASSERT_TRUE(end.finished);
    // Zero here means that the process was not killed by SIGINT: the program caught it and left
    // through its normal exit, which the exit code then confirms.
    EXPECT_EQ(end.signal, 0);
    EXPECT_EQ(end.exitCode, 0) << run.Errors();
    ExpectInOrder(run.LogText(), {"[INFO Client ", "Starting Duskreach", "Opened Content.dskp",
                                  "Game initialised", "Entered LoadingState", "Entered PreGameState"});
    EXPECT_TRUE(run.Reports().empty());
    // The settings file is created with its defaults, and holds no patch credentials.
    const std::string config = TestSupport::ReadFileText(run.ReportFolder() / "production_Config.ini");
    EXPECT_NE(config.find("resolution_width"), std::string::npos);
    EXPECT_EQ(config.find("patch:"), std::string::npos);
}

TEST(Executable, QuitFromTheMainLoopShutsDownInReverseOrder)
{
    ProgramRun run;
    run.WritePack(StartupFiles());
    // The frame count makes the program quit by itself after five frames, so no signal is needed.
    // The credentials are passed in to give the checks at the end something to look for.
    run.Start({L"--nopatch", L"--nopreload", L"-pa", L"someone:s3cr3tw0rd"}, {L"DUSKREACH_HEADLESS_FRAMES=5"});
    const auto end = run.Finish();
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, 0) << run.Errors();
    // The nine kinds are registered in one order and unregistered in exactly the opposite one:
    // action types come first and go last. The pack closes after the last of them. A new
    // registration step needs a line in both halves, at mirrored places.
    ExpectInOrder(run.LogText(),
                  {"Registered action types", "Registered skill visuals", "Registered item object types",
                   "Registered client item object types", "Registered object types",
                   "Registered client component factories", "Registered client object types",
                   "Registered animated object types", "Registered client animated object types",
                   "Entered PreGameState", "Shutting down the game", "Game shut down",
                   "Unregistered client animated object types", "Unregistered animated object types",
                   "Unregistered client object types", "Unregistered client component factories",
                   "Unregistered object types", "Unregistered client item object types",
                   "Unregistered item object types", "Unregistered skill visuals", "Unregistered action types",
                   "Closed Content.dskp", "Shut down"});
    // The patching credentials are never written out.
    EXPECT_EQ(run.LogText().find("s3cr3tw0rd"), std::string::npos);
    // Standard error is checked as well as the log, since a start-up message could repeat the
    // command line there.
    EXPECT_EQ(run.Errors().find("s3cr3tw0rd"), std::string::npos);
}

TEST(Executable, StartUpErrorsShowTheirMessageAndExitWithOne)
{
    // Each case prepares the pack and settings as its fields say, runs the program to its end and
    // compares the start of its error output with the message.
    struct Case {
        const char* what;
        std::vector<std::wstring> arguments;
        int pack;   // 0 good, 1 none, 2 other version, 3 not a pack, 4 a font missing
        std::string message;
        std::string config = {};   // the settings file, when the run has one
    };
    // The messages are exact, line breaks included. The first one stops at "Usage:" because the
    // option list that follows is not compared, so options can be added without touching this
    // test.
    const std::vector<Case> cases{
        {"value option last", {L"--nopatch", L"-lp"}, 0,
         "Command Line format error: Setting specified without a value\nUsage:\n"},
        {"missing pack", {L"--nopatch"}, 1,
         "Error: Unable to open Content.dskp. You might have another copy of the game already running.\n"},
        {"other version", {L"--nopatch"}, 2,
         "Error: Content.dskp is an unsupported version. Delete the pack file and redownload the assets.\n"},
        {"not a pack", {L"--nopatch"}, 3, "Error: Content.dskp is not a pack file.\n"},
        {"missing font", {L"--nopatch", L"--nopreload"}, 4, "Duskreach: Failed to initialise.\n"},
        {"missing login keys", {L"--nopatch"}, 0,
         "Error: Cannot read the handshake key /nonexistent-keys/client_static_private.hex\n",
         "[LOGIN]\nkey_folder=/nonexistent-keys\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        auto files = StartupFiles();
        if (c.pack == 4) files.erase(kFonts[2]);
        // Kinds 1 and 3 get no real pack here: 1 has to find nothing at all, and 3 gets a text
        // file under the pack's name further down.
        if (c.pack != 1 && c.pack != 3) run.WritePack(files);
        if (c.pack == 2) {
            auto bytes = TestSupport::ReadFileBytes(run.Pack());
            // Flipping one bit gives a different number whatever the present one is: 3 would
            // become 67, for instance. The case therefore keeps working when the real format
            // number changes.
            bytes[8] ^= 0x40;   // the format number
            TestSupport::WriteFileBytes(run.Pack(), bytes);
        }
        if (c.pack == 3) TestSupport::WriteFileText(run.Pack(), "This is a text file, not a pack of any kind.\n");
        if (!c.config.empty()) {
            // ProgramRun does not make this folder, and the file must be in place before Start,
            // because the program reads its settings during start-up.
            fs::create_directories(run.ReportFolder());
            TestSupport::WriteFileText(run.ReportFolder() / "production_Config.ini", c.config);
        }
        run.Start(c.arguments);
        const auto end = run.Finish();
        ASSERT_TRUE(end.finished);
        EXPECT_EQ(end.exitCode, 1) << run.Errors();
        // Comparing just the first part allows further output after the message. If the program
        // wrote less than expected, substr returns what there is and the comparison fails with the
        // full text shown.
        EXPECT_EQ(run.Errors().substr(0, c.message.size()), c.message) << run.Errors();
        // These are errors that the program handles itself, so besides exit code 1 there must be
        // no crash report. An exception that escaped would leave one.
        EXPECT_TRUE(run.Reports().empty());
        if (c.pack == 1) {
            EXPECT_FALSE(fs::exists(run.Pack()));   // not created
        }
    }
}

// What the settings file or the command line may hold that the program cannot use as it
// stands costs no more than itself, says so in the log, and the program starts.
TEST(Executable, SettingsItCannotUseCostOnlyThemselvesAndAreLogged)
{
    struct Case {
        const char* what;
        std::string config;   // the settings file
        std::vector<std::wstring> arguments;
        std::string logged;   // in the log
        // An empty string here skips the check of the settings file.
        std::string kept;     // in the settings file after the run
        bool badCopy;         // a ".bad" copy beside it
    };
    // Width and height are passed as text, so a case can hold values such as -1 that no real
    // display has.
    const auto resolution = [](const std::string& width, const std::string& height) {
        return "[DISPLAY]\nresolution_width=" + width + "\nresolution_height=" + height + "\n";
    };
    // This is the log line expected for a rejected size. It quotes the values as the file had them
    // and names the fallback, 1024 x 768.
    const auto unusable = [](const std::string& width, const std::string& height) {
        return "The display resolution " + width + " x " + height + " cannot be used; 1024 x 768 is used instead";
    };
    const std::vector<Case> cases{
        {"width -1", resolution("-1", "768"), {}, unusable("-1", "768"), "resolution_width=-1", false},
        {"height 999999999", resolution("1024", "999999999"), {}, unusable("1024", "999999999"), "", false},
        {"0 x 0", resolution("0", "0"), {}, unusable("0", "0"), "", false},
        {"16384 square", resolution("16384", "16384"), {}, unusable("16384", "16384"), "", false},
        {"30000 square", resolution("30000", "30000"), {}, unusable("30000", "30000"), "", false},
        {"a bad line", "[LOGIN]\nusername=Ren\nnot a setting\n", {},
         "The settings file has lines that cannot be read (Line 3: Failed to parse setting); they are left out and "
         "the file as it was is kept as production_Config.ini.bad",
         "username=Ren", true},
        {"a bad category", "[LOGIN]\nusername=Ren\n[DISPLAY\nvsync=false\n", {},
         "(Line 3: Bad category specification)", "username=Ren", true},
        {"a huge file", "[LOGIN]\n;" + std::string(5u << 20, 'x') + "\n", {},
         "The settings file could not be read (The file holds 5242890 bytes, more than a settings file may "
         "(4194304)); it was renamed to production_Config.ini.bad and the defaults are used",
         "remember_password=true", true},
        // A one-letter password masks nothing else of the log.
        {"a short password", "", {L"-pa", L"patch:p"}, "Opened Content.dskp", "", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        run.WritePack(StartupFiles());
        const fs::path config = run.ReportFolder() / "production_Config.ini";
        if (!c.config.empty()) {
            fs::create_directories(run.ReportFolder());
            TestSupport::WriteFileText(config, c.config);
        }
        std::vector<std::wstring> arguments{L"--nopatch", L"--nopreload"};
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        // Two frames are enough to show that the program got through start-up, and it then quits
        // by itself.
        run.Start(arguments, {L"DUSKREACH_HEADLESS_FRAMES=2"});
        const auto end = run.Finish();
        ASSERT_TRUE(end.finished);
        EXPECT_EQ(end.exitCode, 0) << run.Errors();
        const std::string log = run.LogText();
        EXPECT_NE(log.find(c.logged), std::string::npos) << log;
        // Eight asterisks are what a masked password would leave. With the password "p", masking
        // each occurrence would spoil ordinary words such as "Opened", so neither this case nor
        // the others may show the mask.
        EXPECT_EQ(log.find("********"), std::string::npos) << log;
        // The file is read after the run. For the width of -1 this shows that the fallback is used
        // for the run but not written over what the user had entered.
        if (!c.kept.empty()) EXPECT_NE(TestSupport::ReadFileText(config).find(c.kept), std::string::npos);
        // This checks both directions: a copy must be there when the file could not be read in
        // full, and must not appear for a value that was merely out of range.
        EXPECT_EQ(fs::exists(config.string() + ".bad"), c.badCopy);
        EXPECT_TRUE(run.Reports().empty());
    }
}

// A damaged content file of the bundled sample content, read during start-up or after
// it: the program names the file in its error box and its log and says to run the
// patcher, exit 1 (or, for the menu music, which the menu does without, logs it and
// goes on); never a crash report, never a hang.
TEST(Executable, ADamagedContentFileIsNamedAndThePatcherIsSuggested)
{
    // The sample pack is a product of the build, so the test skips itself where it was not made
    // instead of failing.
    const fs::path sample = TestSupport::BuildDir() / "Content.dskp";
    if (!fs::exists(sample)) GTEST_SKIP() << "the build made no sample Content.dskp";
    // Garbage replaces the bytes but keeps the length, while Half keeps the first half of the
    // bytes and drops the rest.
    enum class Damage { Garbage, Half };
    struct Case {
        const char* what;
        std::string file;   // in the pack; empty: the pack itself, cut short
        Damage damage;
        int exitCode;
        std::string named;  // in the error box and the log
    };
    // The object type is listed without its extension because the names are searched as
    // substrings, which accepts a message with or without it. For the pack cut short, the empty
    // file name selects the damage, and the Damage value is not read.
    const std::vector<Case> cases{
        {"a data table", "Data/WorldAreas.dat", Damage::Half, 1, "Data/WorldAreas.dat"},
        {"an object type file", "Metadata/FmtParent.ao", Damage::Garbage, 1, "Metadata/FmtParent"},
        {"a shader fragment file", "Shaders/Renderer/Common.ffx", Damage::Garbage, 1, "Shaders/Renderer/Common.ffx"},
        {"an effect file", "Shaders/PostProcessing.fx", Damage::Garbage, 1, "Shaders/PostProcessing.fx"},
        {"a pack cut short", "", Damage::Half, 1, "Content.dskp"},
        {"the menu music", "Audio/Music/MainMenu.ogg", Damage::Garbage, 0, "No menu music: \"Audio/Music/MainMenu.ogg\""},
    };
    const std::string advice = "Run the patcher to repair the game's files.";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        // Each case damages a copy of its own, so the sample in the build folder stays whole for
        // the next case and for other tests.
        fs::copy_file(sample, run.Pack());
        if (c.file.empty()) {
            fs::resize_file(run.Pack(), fs::file_size(run.Pack()) / 2);
        } else {
            auto pack = File::PackFile::Open(run.Pack().wstring(), true);
            const std::wstring path = Platform::WideFromUtf8(c.file);
            const std::span<const uint8_t> data = File::PackFileData(*pack->OpenFile(path));
            // The span is a read-only view, so the bytes are copied before they are changed and
            // written back under the same path.
            std::vector<uint8_t> bytes(data.begin(), data.end());
            if (c.damage == Damage::Half) bytes.resize(bytes.size() / 2);
            // The pattern is fixed, so a failure can be repeated. It starts 7, 138, 13, 144, each
            // value being i * 131 + 7 cut to one byte; for i = 2 that is 269 - 256 = 13.
            if (c.damage == Damage::Garbage)
                for (size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<uint8_t>(i * 131 + 7);
            pack->WriteFile(path, bytes);
        }
        // The preload is left on here, unlike in most runs with a frame count, so damage met
        // during it counts too. The limit for the run is raised to five minutes.
        run.Start({L"--nopatch"}, {L"DUSKREACH_HEADLESS_FRAMES=3"});
        const auto end = run.Finish(300000);
        ASSERT_TRUE(end.finished);
        EXPECT_EQ(end.signal, 0);
        EXPECT_EQ(end.exitCode, c.exitCode) << run.Errors();
        EXPECT_NE(run.LogText().find(c.named), std::string::npos) << run.LogText();
        if (c.exitCode != 0) {
            // The name and the advice are searched from the start of the error box onward, so the
            // same words earlier in the output do not count. A case with exit code 0 has no box,
            // and for it the log line is enough.
            const size_t box = run.Errors().find("Error: The game's file ");
            ASSERT_NE(box, std::string::npos) << run.Errors();
            EXPECT_NE(run.Errors().find(c.named, box), std::string::npos) << run.Errors();
            EXPECT_NE(run.Errors().find(advice, box), std::string::npos) << run.Errors();
            EXPECT_NE(run.LogText().find(advice), std::string::npos) << run.LogText();
        }
        EXPECT_TRUE(run.Reports().empty());
    }
}

TEST(Executable, ExceptionsLeavingTheMainRoutineWriteACrashReportAndEndTheProcess)
{
    // Each case makes the main routine throw by way of its arguments alone; the pack is good, so
    // nothing else should stop the run.
    struct Case {
        const char* what;
        std::vector<std::wstring> arguments;
        std::string message;
    };
    const std::vector<Case> cases{
        {"--fail", {L"--nopatch", L"--fail"}, "Exception: Successfully failing\n"},
        {"-gc 0", {L"--nopatch", L"--nopreload", L"-gc", L"0"},
         "Exception: Must set a garbage generations to 1 or higher\n"},
        {"--prev-proc-id abc", {L"--nopatch", L"--prev-proc-id", L"abc"},
         "Exception: --prev-proc-id value is not an integer\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ProgramRun run;
        run.WritePack(StartupFiles());
        run.Start(c.arguments);
        const auto end = run.Finish();
        ASSERT_TRUE(end.finished);
        // An exception that leaves the main routine ends the process with an abort, not with exit
        // code 1 as the handled start-up errors do.
        EXPECT_EQ(end.signal, SIGABRT);
        EXPECT_NE(run.Errors().find(c.message), std::string::npos) << run.Errors();
        const auto reports = run.Reports();
        // One crash makes a pair of files. Reports sorts them, so index 0 is the report and index
        // 1 the file with the same name plus ".txt".
        ASSERT_EQ(reports.size(), 2u);
        EXPECT_EQ(reports[1].filename().string(), reports[0].filename().string() + ".txt");
        // The whole text is compared, with its CRLF line ends. User and area are empty because the
        // crash comes before any login. The build label is part of the text, so changing it in the
        // program means changing it here.
        EXPECT_EQ(TestSupport::ReadFileText(reports[1]),
                  "User\r\n\r\nArea\r\n\r\nSeed\r\n0\r\nBuild\r\nbeta tags/0.10.0c\r\nOSBits\r\n64\r\n");
        EXPECT_NE(TestSupport::ReadFileText(reports[0]).find("Reason: uncaught C++ exception"), std::string::npos);
    }
}

TEST(Executable, WaitsForThePreviousProcessAndGivesUpAfterFiveSeconds)
{
    // The sleeper stands in for the patching process. Its 30 seconds are far longer than the five
    // that the program waits, so it is still running when the program gives up.
    const int32_t sleeper = Platform::StartProcess(L"/bin/sleep", {L"30"});
    ASSERT_GT(sleeper, 0);
    ProgramRun run;
    run.WritePack(StartupFiles());
    // The clock starts before the program does, so the measured time includes launch and exit and
    // can be longer than the wait itself.
    const auto started = std::chrono::steady_clock::now();
    run.Start({L"--nopatch", L"--prev-proc-id", std::to_wstring(sleeper)});
    const auto end = run.Finish();
    const auto waited = std::chrono::steady_clock::now() - started;
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, 1);
    EXPECT_EQ(run.Errors(), "Error: Timed out waiting for patching process to exit.\n");
    // The bound is 100 ms below five seconds to allow for timer rounding. It shows that the
    // program really waited and did not give up at once.
    EXPECT_GE(waited, std::chrono::milliseconds(4900));
    // The sleeper is ended here so that it does not outlast the test. The first wait is for the
    // kill command, the second for the sleeper itself to go.
    Platform::ChildProcess killer(L"/bin/kill", {std::to_wstring(sleeper)}, {});
    killer.Wait(5000);
    Platform::WaitForProcessExit(sleeper, 5000);

    // A process id that names no process does not hold start-up up.
    ProgramRun ended;
    ended.WritePack(StartupFiles());
    // The result is judged by the exit code: had start-up waited for this id and timed out, it
    // would have been 1.
    ended.Start({L"--nopatch", L"--nopreload", L"--prev-proc-id", L"1073741800"}, {L"DUSKREACH_HEADLESS_FRAMES=2"});
    const auto endedEnd = ended.Finish();
    EXPECT_EQ(endedEnd.exitCode, 0) << ended.Errors();
}

TEST(Executable, RunsOnTheBundledSampleContent)
{
    const fs::path sample = TestSupport::BuildDir() / "Content.dskp";
    if (!fs::exists(sample)) GTEST_SKIP() << "the build made no sample Content.dskp";
    ProgramRun run;
    fs::copy_file(sample, run.Pack());
    // Without --nopreload the real preload runs on the sample files, which the last check looks
    // for in the log. This is why reaching the pre-game state gets two minutes here.
    run.Start({L"--nopatch"});
    ASSERT_TRUE(run.WaitForLog("Entered PreGameState", 120000)) << run.Errors() << run.LogText();
    // The interrupt test uses SIGINT; SIGTERM must lead to the same orderly close.
    run.Child().SendSignal(SIGTERM);
    const auto end = run.Finish();
    EXPECT_EQ(end.exitCode, 0) << run.Errors();
    EXPECT_NE(run.LogText().find("Preloading assets"), std::string::npos);
}

namespace {

// The testing master's side of the link: whole fields from a blocking socket; a close
// first fails the test.
class MasterSide {
public:
    // The socket is taken over, so the link stays open as long as this object lives.
    explicit MasterSide(Platform::Socket socket) : socket_(std::move(socket)) {}

    // A stream socket may deliver fewer bytes than asked for, so this loops until the field is
    // whole. A size of 0 returns at once without touching the socket, which is what an empty
    // string needs.
    std::vector<uint8_t> Read(size_t size)
    {
        std::vector<uint8_t> bytes(size);
        for (size_t have = 0; have < size;) {
            const int64_t n = socket_.Receive(bytes.data() + have, size - have);
            if (n <= 0) {
                ADD_FAILURE() << "the client closed the link";
                // The failure is not fatal, so the caller goes on. It gets zeros in the full size,
                // which lets it index the result as usual, and the next check of a message's first
                // byte then ends the test.
                return std::vector<uint8_t>(size);
            }
            have += static_cast<size_t>(n);
        }
        return bytes;
    }
    uint32_t U32()
    {
        // The highest byte comes first on the link: 0, 0, 1, 2 reads as 258.
        const auto b = Read(4);
        return uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
    }
    std::string WideString()
    {
        // The length counts 16-bit units, not bytes, and has its high byte first: 0, 4 means four
        // units, so 8 more bytes are read.
        const auto count = Read(2);
        const auto units = Read(2 * (size_t(count[0]) << 8 | count[1]));
        std::string text;
        // Unlike the length, the units have their low byte first. Keeping that byte and dropping
        // the other is enough for the plain ASCII names and numbers compared here.
        for (size_t i = 0; i < units.size(); i += 2) text.push_back(static_cast<char>(units[i]));
        return text;
    }

private:
    Platform::Socket socket_;
};

}  // namespace

TEST(Executable, ReportsToTheTestingMasterGivenOnTheCommandLine)
{
    // The listener has to exist before the program starts, because its port goes onto the command
    // line.
    Platform::LoopbackListener listener;
    ProgramRun run;
    run.WritePack(StartupFiles());
    run.Start({L"--nopatch", L"--nopreload", L"--testing-master", L"127.0.0.1:" + std::to_wstring(listener.Port())},
              {L"DUSKREACH_HEADLESS_FRAMES=3"});
    Platform::Socket socket = listener.Accept(60000);
    ASSERT_TRUE(socket.IsOpen()) << run.Errors();
    MasterSide master(std::move(socket));
    // The first message is this byte followed by the program's process id, which ties the link to
    // the run just started.
    ASSERT_EQ(master.Read(1)[0], 149);
    EXPECT_EQ(master.U32(), static_cast<uint32_t>(run.Child().Id()));
    // The statuses up to the first frame, in order.
    std::vector<std::pair<std::string, std::string>> statuses;
    while (statuses.empty() || statuses.back().first != "EnterFrameLoop") {
        ASSERT_EQ(master.Read(1)[0], 148);
        // The name is read into a variable first because both strings come off the same stream. As
        // two arguments of one call, they could be read in either order.
        std::string name = master.WideString();
        statuses.emplace_back(name, master.WideString());
        // This bound ends the loop if the awaited status does not come; ten statuses already fail,
        // although five are expected.
        ASSERT_LT(statuses.size(), 10u);
    }
    // The renderer's first display mode, the pre-game state standing in for the login
    // screen, then the end of start-up, then the first frame.
    ASSERT_EQ(statuses.size(), 5u);
    for (size_t i : {0, 2}) {
        EXPECT_EQ(statuses[i].first, "ClientResolution");
        EXPECT_EQ(statuses[i].second, "1024 768");
    }
    EXPECT_EQ(statuses[1], (std::pair<std::string, std::string>{"AtLoginScreen", ""}));
    EXPECT_EQ(statuses[3].first, "StartupTime");
    EXPECT_FALSE(statuses[3].second.empty());
    // The time must be digits alone. An empty string would pass this search as well, so the line
    // above rules it out.
    EXPECT_EQ(statuses[3].second.find_first_not_of("0123456789"), std::string::npos) << statuses[3].second;
    EXPECT_EQ(statuses[4].second, "");
    const auto end = run.Finish();
    ASSERT_TRUE(end.finished);
    EXPECT_EQ(end.exitCode, 0) << run.Errors();
    EXPECT_EQ(run.Errors().find("Unable to connect"), std::string::npos);
}

TEST(Executable, PlayGoesOnWithoutAReachableTestingMaster)
{
    // Opening a listener and closing it again gives a port number on which nothing listens, so a
    // connection to it is refused.
    Platform::LoopbackListener listener;
    const std::wstring refused = L"127.0.0.1:" + std::to_wstring(listener.Port());
    listener.Close();
    struct Case {
        std::wstring address;
        bool box;
    };
    // The refused address has a port and leads to the error box. "somehost" has none and must pass
    // without a box. In both cases the run must still end with exit code 0.
    for (const Case& c : {Case{refused, true}, Case{L"somehost", false}}) {
        SCOPED_TRACE(Platform::Utf8FromWide(c.address));
        ProgramRun run;
        run.WritePack(StartupFiles());
        run.Start({L"--nopatch", L"--nopreload", L"-tm", c.address}, {L"DUSKREACH_HEADLESS_FRAMES=3"});
        const auto end = run.Finish();
        ASSERT_TRUE(end.finished);
        EXPECT_EQ(end.exitCode, 0) << run.Errors();
        // Comparing two booleans checks both ways: the message must appear in the first case and
        // must be absent in the second.
        EXPECT_EQ(run.Errors().find("Unable to connect") != std::string::npos, c.box) << run.Errors();
        ExpectInOrder(run.LogText(), {"Opened Content.dskp", "Entered PreGameState", "Shut down"});
    }
}
