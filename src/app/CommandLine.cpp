// The option table, the parser and the usage text.
#include "app/CommandLine.h"

#include "app/Strings.h"
#include "platform/Text.h"

#include <limits>

namespace Utility {

namespace {

// Turns a program's arguments into values that callers look up by option name, and builds the
// matching usage text. An OptionTable is filled first; it gives each option an index and files it
// under its long and short names. A CommandLine then parses one argument vector against that table
// into values_, one string per option at that same index, and keeps leftover arguments in extra_.
// Later reads go from name to option to index, so the table must be complete before parsing.
// SkipWhitespace stands apart and shares none of this state.
std::wstring Padded(const std::wstring& text, size_t width)
{
    std::wstring out = text;
    // The test guards the subtraction: sizes are unsigned, so a text longer than width would wrap
    // to a huge fill count.
    if (out.size() < width) out.append(width - out.size(), L' ');
    return out;
}

bool IsClassicSpace(wchar_t c)
{
    return c == L' ' || c == L'\t' || c == L'\n' || c == L'\v' || c == L'\f' || c == L'\r';
}

}  // namespace

// ---- OptionTable ----

OptionTable::OptionTable(std::wstring programName) : programName_(std::move(programName)) {}

void OptionTable::AddFlag(const wchar_t* shortName, const wchar_t* longName, const wchar_t* help)
{
    Add(shortName, longName, help, OptionKind::OptionalFlag);
}

void OptionTable::AddValueOption(const wchar_t* shortName, const wchar_t* longName, const wchar_t* help)
{
    Add(shortName, longName, help, OptionKind::OptionalValue);
}

void OptionTable::Add(const wchar_t* shortName, const wchar_t* longName, const wchar_t* help, OptionKind kind)
{
    auto option = std::make_shared<Option>();
    option->shortName = shortName ? shortName : L"";
    option->longName = longName ? longName : L"";
    option->help = help ? help : L"";
    // Taken before the push below, so the index equals the option's position in options_ and,
    // later, in values_.
    option->index = options_.size();
    option->kind = kind;
    // Both names are checked before any container changes, so a throw here leaves the table as it
    // was.
    for (const std::wstring* name : {&option->longName, &option->shortName}) {
        if (!name->empty() && names_.count(*name))
            throw std::logic_error("Option name given twice: " + NarrowString(*name));
    }
    // The loop above cannot see this case, because neither name of the new option is in names_
    // yet.
    if (!option->longName.empty() && option->longName == option->shortName)
        throw std::logic_error("Option name given twice: " + NarrowString(option->longName));

    options_.push_back(option);
    shortWidth_ = std::max(shortWidth_, option->shortName.size());
    longWidth_ = std::max(longWidth_, option->longName.size());
    // Both names share one Option, so a value given by the short name can be read by the long one.
    // Empty names stay out of the map.
    if (!option->longName.empty()) names_.emplace(option->longName, option);
    if (!option->shortName.empty()) names_.emplace(option->shortName, option);
    if (kind == OptionKind::RequiredArgument) positional_.push_back(option);
    hasOptionalOptions_ = true;
}

const Option* OptionTable::Find(std::wstring_view name) const
{
    const auto found = names_.find(name);
    return found == names_.end() ? nullptr : found->second.get();
}

std::wstring OptionTable::Usage() const
{
    auto row = [this](const Option& option) {
        return L"    " + Padded(option.shortName, shortWidth_) + L" " + Padded(option.longName, longWidth_) + L" " +
               option.help + L"\n";
    };

    std::wstring out = L"Usage:\n    " + programName_;
    if (hasOptionalOptions_) out += L" [options]";
    for (const auto& option : options_) {
        if (option->kind == OptionKind::RequiredValue)
            out += L" " + (option->longName.empty() ? option->shortName : option->longName) + L" {value}";
    }
    for (const auto& option : options_) {
        if (option->kind == OptionKind::RequiredArgument) out += L" {" + option->longName + L"}";
    }
    out += L"\n\nRequired Arguments:\n";
    for (const auto& option : options_) {
        if (option->kind == OptionKind::RequiredArgument || option->kind == OptionKind::RequiredValue)
            out += row(*option);
    }
    if (hasOptionalOptions_) {
        out += L"Optional Arguments:\n";
        for (const auto& option : options_) {
            if (option->kind == OptionKind::OptionalFlag || option->kind == OptionKind::OptionalValue)
                out += row(*option);
        }
    }
    return out;
}

// ---- CommandLine ----

CommandLine::CommandLine(const OptionTable& table, std::span<const std::wstring> arguments) : table_(&table)
{
    Parse(arguments);
}

CommandLine::CommandLine(const OptionTable& table, int argc, const char* const* argv) : table_(&table)
{
    std::vector<std::wstring> arguments;
    for (int i = 0; i < argc && argv; ++i) arguments.push_back(argv[i] ? Platform::WideFromUtf8(argv[i]) : L"");
    Parse(arguments);
}

void CommandLine::Parse(std::span<const std::wstring> arguments)
{
    values_.assign(table_->Options().size(), std::wstring());
    size_t nextPositional = 0;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const Option* option = table_->Find(arguments[i]);
        if (option && option->kind == OptionKind::OptionalFlag) {
            values_[option->index] = L"True";
        } else if (option && (option->kind == OptionKind::RequiredValue || option->kind == OptionKind::OptionalValue)) {
            // The next argument is the value even when it looks like an option.
            if (i + 1 >= arguments.size()) throw CommandLineFormatIncorrect("Setting specified without a value");
            // The extra increment consumes the value: for "prog -x -y" with -x taking a value, -x
            // gets "-y", and -y is not looked up as an option. A repeated option keeps its last
            // value.
            values_[option->index] = arguments[++i];
        } else if (nextPositional < table_->Positional().size()) {
            // Arguments that match no flag or value option fill the positional options in table
            // order, and the surplus goes to extra_.
            values_[table_->Positional()[nextPositional++]->index] = arguments[i];
        } else if (table_->AllowsExtraArguments()) {
            extra_.push_back(arguments[i]);
        } else {
            throw CommandLineFormatIncorrect("Unexpected argument: " + NarrowString(arguments[i]));
        }
    }
    // Runs after the whole vector is read, since options may come in any order. A required value
    // given as an empty string counts as missing.
    for (const auto& option : table_->Options()) {
        if ((option->kind == OptionKind::RequiredArgument || option->kind == OptionKind::RequiredValue) &&
            values_[option->index].empty())
            throw CommandLineFormatIncorrect("Not all required arguments are set: " + NarrowString(option->longName));
    }
}

// Turns a failed lookup into an exception, so IsSet, GetValue and GetInt can index values_ without
// a null check.
const Option& CommandLine::Named(std::wstring_view name) const
{
    const Option* option = table_->Find(name);
    if (!option) throw std::logic_error("No such command-line option: " + NarrowString(name));
    return *option;
}

bool CommandLine::IsSet(std::wstring_view name) const
{
    return !values_[Named(name).index].empty();
}

std::wstring CommandLine::GetValue(std::wstring_view name) const
{
    return values_[Named(name).index];
}

int32_t CommandLine::GetInt(std::wstring_view name) const
{
    // Integer extraction as a classic-locale stream does it, without the locale.
    const std::wstring& value = values_[Named(name).index];
    size_t at = 0;
    while (at < value.size() && IsClassicSpace(value[at])) ++at;
    bool negative = false;
    if (at < value.size() && (value[at] == L'+' || value[at] == L'-')) negative = value[at++] == L'-';
    const size_t digitsFrom = at;
    int64_t magnitude = 0;
    bool overflow = false;
    for (; at < value.size() && value[at] >= L'0' && value[at] <= L'9'; ++at) {
        magnitude = magnitude * 10 + (value[at] - L'0');
        // Clamping to 2147483648 keeps the next step at 21474836489 or less, so a digit run of any
        // length cannot overflow int64_t. The limit is one above the int32_t maximum because
        // -2147483648 is valid.
        if (magnitude > int64_t(std::numeric_limits<int32_t>::max()) + 1) {
            overflow = true;
            magnitude = int64_t(std::numeric_limits<int32_t>::max()) + 1;
        }
    }
    const int64_t result = negative ? -magnitude : magnitude;
    // The first test catches an empty value and a lone sign, the last one a positive 2147483648. A
    // value of "12ab" passes as 12.
    if (at == digitsFrom || overflow || result > std::numeric_limits<int32_t>::max())
        throw CommandLineFormatIncorrect(NarrowString(name) + " value is not an integer");
    return static_cast<int32_t>(result);
}

// ---- SkipWhitespace ----

std::wistream::int_type SkipWhitespace(std::wistream& in)
{
    using Traits = std::wistream::traits_type;
    for (;;) {
        const Traits::int_type next = in.peek();
        if (Traits::eq_int_type(next, Traits::eof())) return next;
        // Unsigned, so that a negative wchar_t, where the type is signed, counts as above 32 and
        // ends the skip.
        const auto unit = static_cast<uint32_t>(Traits::to_char_type(next));
        if (unit == 0 || unit > 32) return next;
        in.get();
    }
}

}  // namespace Utility
