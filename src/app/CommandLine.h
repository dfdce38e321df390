// The command-line parser of the utility layer: an OptionTable describes the options
// and prints the usage text, a CommandLine is one argument vector parsed against it.
// Also SkipWhitespace, the token separator of the wide text readers.
#pragma once

#include <cstdint>
#include <istream>
#include <map>
#include <memory>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace Utility {

// Every command-line error: a bad vector, a missing value, a value that is not a number.
class CommandLineFormatIncorrect : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

enum class OptionKind : int32_t {
    RequiredArgument = 0,   // positional, must be given
    OptionalFlag = 1,       // "True" when present
    RequiredValue = 2,      // name followed by a value, must be given
    OptionalValue = 3,      // name followed by a value
};

struct Option {
    std::wstring longName;    // such as "--nopatch"; may be empty
    std::wstring shortName;   // such as "-lp"; empty when the option has none
    std::wstring help;
    size_t index = 0;         // position in the table, and of the value in a CommandLine
    OptionKind kind = OptionKind::OptionalFlag;
};

class OptionTable {
public:
    // `programName` is what the usage line shows.
    explicit OptionTable(std::wstring programName);

    // A null name counts as empty. Names must be unique within the table: a name that
    // is already taken throws std::logic_error (two options could never both be read).
    void AddFlag(const wchar_t* shortName, const wchar_t* longName, const wchar_t* help);
    void AddValueOption(const wchar_t* shortName, const wchar_t* longName, const wchar_t* help);

    // The usage text, every line ended by "\n".
    std::wstring Usage() const;

    // The option of that exact name (case included), or null.
    const Option* Find(std::wstring_view name) const;
    const std::vector<std::shared_ptr<Option>>& Options() const { return options_; }
    const std::vector<std::shared_ptr<Option>>& Positional() const { return positional_; }
    bool AllowsExtraArguments() const { return allowExtraArguments_; }

private:
    void Add(const wchar_t* shortName, const wchar_t* longName, const wchar_t* help, OptionKind kind);

    std::wstring programName_;
    size_t shortWidth_ = 0;
    size_t longWidth_ = 0;
    bool hasOptionalOptions_ = false;
    bool allowExtraArguments_ = true;
    std::vector<std::shared_ptr<Option>> options_;
    std::map<std::wstring, std::shared_ptr<Option>, std::less<>> names_;
    std::vector<std::shared_ptr<Option>> positional_;
};

class CommandLine {
public:
    // `arguments[0]` is the program itself and is skipped. The table must outlive
    // the command line. Throws CommandLineFormatIncorrect.
    CommandLine(const OptionTable& table, std::span<const std::wstring> arguments);
    // The same over main's vector (UTF-8).
    CommandLine(const OptionTable& table, int argc, const char* const* argv);

    // Whether the named option has a non-empty value. Asking for a name that is not
    // in the table is a programming error: std::logic_error.
    bool IsSet(std::wstring_view name) const;
    // The named option's value; empty when it was not given.
    std::wstring GetValue(std::wstring_view name) const;
    // The value's leading integer (white space skipped, digits as far as they go, the
    // rest ignored); throws CommandLineFormatIncorrect name + " value is not an integer"
    // when there is none or it does not fit 32 bits.
    int32_t GetInt(std::wstring_view name) const;

    const std::vector<std::wstring>& ExtraArguments() const { return extra_; }

private:
    void Parse(std::span<const std::wstring> arguments);
    const Option& Named(std::wstring_view name) const;

    const OptionTable* table_;
    std::vector<std::wstring> values_;
    std::vector<std::wstring> extra_;
};

// Takes the characters 1 to 32 from the front of the stream and returns the next one
// without taking it: the first character above 32, a NUL, or end-of-file.
std::wistream::int_type SkipWhitespace(std::wistream& in);

}  // namespace Utility
