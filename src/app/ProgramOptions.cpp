// The client's option table and its built-in patching credentials.
#include "app/ProgramOptions.h"

namespace Utility {

namespace {

// Keeps the command-line options as constant rows and turns them into an OptionTable. The builder
// walks the rows from top to bottom and hands each to the table as either a flag or an option with
// a value, so a new option needs only a name constant and a row here.
struct OptionRow {
    const wchar_t* shortName;
    const wchar_t* longName;
    bool takesValue;
    const wchar_t* help;
};

// Order matters: it is the order of the usage rows and of the option indexes.
constexpr OptionRow kProgramOptions[] = {
    {nullptr, Options::NoPatch, false, L"Do not attempt to patch"},
    {nullptr, Options::NoPreload, false, L"Do not preload art assets on startup"},
    {L"-lp", Options::LoginPort, true, L"The login server port"},
    {L"-p", Options::PatchingServer, true, L"The patching server that should be patched from"},
    {L"-pa", Options::PatchingAuth, true, L"Override basic auth used for for patching content"},
    {nullptr, Options::PrevProcId, true, L"Before running wait for this process id to exit."},
    {nullptr, Options::RequireLaunch, false,
     L"Require that the user press the launch button in the patcher before entering game"},
    {nullptr, Options::Fail, false, L"Fail horribly"},
    {L"-gc", Options::GarbageGenerations, true,
     L"The number of generations to keep around when running garbage collection"},
    {L"-ns", Options::NoSound, false, L"Disables the creation of the audio device"},
    {L"-swa", Options::SoftwareAudio, false, L"Forces use of generic software audio device"},
    {L"-ud", Options::UseDefaults, false, L"Will always use default settings set in the settings"},
    {L"-tm", Options::TestingMaster, true, L"The testing client that should be connected to send status messages."},
};

}  // namespace

OptionTable BuildProgramOptionTable(std::wstring programName)
{
    OptionTable table(std::move(programName));
    for (const OptionRow& row : kProgramOptions) {
        // Some rows have no short form; their null shortName is passed on as it is, so both calls
        // must accept null.
        if (row.takesValue)
            table.AddValueOption(row.shortName, row.longName, row.help);
        else
            table.AddFlag(row.shortName, row.longName, row.help);
    }
    return table;
}

// The user name and the token are joined by a colon, the form HTTP basic authentication expects
// before encoding. Keep the result out of messages and usage texts.
std::wstring BuiltInPatchingAuth()
{
    return L"patch:k7vq2m9xw4rd1p";
}

}  // namespace Utility
