// Feeds arbitrary argument vectors to the program's command-line parser: every outcome
// is a parsed line or CommandLineFormatIncorrect, never a crash or a read past the end.
#include "app/CommandLine.h"
#include "app/ProgramOptions.h"
#include "platform/Text.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // NUL bytes separate the arguments (UTF-8, as main receives them).
    std::vector<std::wstring> arguments{L"duskreach"};
    std::string current;
    for (size_t i = 0; i < size; ++i) {
        if (data[i] == 0) {
            arguments.push_back(Platform::WideFromUtf8(current));
            current.clear();
        } else {
            current.push_back(static_cast<char>(data[i]));
        }
    }
    arguments.push_back(Platform::WideFromUtf8(current));

    static const Utility::OptionTable table = Utility::BuildProgramOptionTable(L"duskreach");
    try {
        const Utility::CommandLine line(table, arguments);
        for (const auto& option : table.Options()) {
            const std::wstring& name = option->longName;
            if (line.IsSet(name) != !line.GetValue(name).empty()) __builtin_trap();
            try {
                line.GetInt(name);
            } catch (const Utility::CommandLineFormatIncorrect&) {
            }
        }
    } catch (const Utility::CommandLineFormatIncorrect&) {
    }
    return 0;
}
