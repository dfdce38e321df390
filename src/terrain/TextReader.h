// The token readers of the terrain text formats and the one reader object that the
// format readers share: a wide stream (from the pack or the disk) and the path that
// names every error. A token read skips white space first; a failed read leaves its
// destination untouched and the stream failed, and the failure sticks, so optional
// trailing items simply keep their defaults once one read has failed. Readers make
// records as they read them, never ahead of a count from the file, so a count larger
// than the file ends in the reader's own message rather than a huge allocation.
#pragma once

#include <cstdint>
#include <istream>
#include <memory>
#include <string>
#include <string_view>

#include "Resource/Exception.h"
#include "file/FileAccess.h"

namespace Terrain {

// One word up to the next white space.
bool ReadStringToken(std::wistream& in, std::wstring& out);
// An unsigned decimal 32-bit number: digits only (no sign), a value past 32 bits fails.
bool ReadUnsignedToken(std::wistream& in, uint32_t& out);
// A signed decimal 32-bit number with an optional sign.
bool ReadSignedToken(std::wistream& in, int32_t& out);
// The number 0 or 1; any other text fails.
bool ReadBooleanToken(std::wistream& in, uint8_t& out);
// The same rule for a word already read: exactly "0" or "1".
bool ParseBooleanWord(std::wstring_view word, uint8_t& out);
// The unsigned decimal number at the start of a text; 0 when it begins with no digit,
// the 32-bit maximum when the digits go past it.
uint32_t ParseUnsigned(std::wstring_view text);
// A decimal floating-point word, read without the process locale; the whole word must
// be the number.
bool ReadFloatWord(std::wistream& in, float& out);
// The decimal floating-point number at the start of a text after white space, as stream
// extraction reads it (the number's longest prefix); false when it begins with none.
bool ParseLeadingFloat(std::wstring_view text, float& out);
// The rest of the current line, its line feed taken and not kept ("" at the end).
std::wstring ReadRestOfLine(std::wistream& in);
// Skips units up to code 32 and returns the next one without taking it (WEOF at the end).
std::wint_t SkipWhitespace(std::wistream& in);

class TextReader {
public:
    TextReader(std::wistream& in, std::wstring path) : in_(in), path_(std::move(path)) {}

    std::wistream& Stream() { return in_; }
    const std::wstring& Path() const { return path_; }
    // Fail or bad bit set; the end of the file alone is no failure.
    bool Failed() const { return in_.fail(); }

    bool Word(std::wstring& out) { return ReadStringToken(in_, out); }
    bool Unsigned(uint32_t& out) { return ReadUnsignedToken(in_, out); }
    bool Signed(int32_t& out) { return ReadSignedToken(in_, out); }
    bool Boolean(uint8_t& out) { return ReadBooleanToken(in_, out); }
    // "text": true and the text between the quotes when the closing quote was found.
    bool Quoted(std::wstring& out);
    bool Expect(std::wstring_view word);

    // The format's error: a Resource::Exception named by the path, message appended.
    Resource::Exception Error(std::wstring_view message) const;
    [[noreturn]] void Fail(std::wstring_view message) const;

    // Reads that fail with the message given. The message is taken as it comes and only
    // measured on a failure: a record reader passes a literal for every token, and a view
    // made of each would count the literal's length every time (at runtime, for wide text).
    template <class Message> std::wstring RequireWord(const Message& message) { return Require(&TextReader::Word, message); }
    template <class Message> uint32_t RequireUnsigned(const Message& message)
    {
        return Require(&TextReader::Unsigned, message);
    }
    template <class Message> int32_t RequireSigned(const Message& message) { return Require(&TextReader::Signed, message); }
    template <class Message> uint8_t RequireBoolean(const Message& message) { return Require(&TextReader::Boolean, message); }
    template <class Message> std::wstring RequireQuoted(const Message& message)
    {
        return Require(&TextReader::Quoted, message);
    }

private:
    template <class Value, class Message> Value Require(bool (TextReader::*read)(Value&), const Message& message)
    {
        Value value{};
        if (!(this->*read)(value)) Fail(message);
        return value;
    }

    std::wistream& in_;
    std::wstring path_;
};

// Opens a content path for a text reader (pack first, then disk); a path found nowhere
// raises File::FileNotFound.
std::unique_ptr<File::FileStream> OpenTextFile(const std::wstring& path);

// A record read by its Record::Read(stream, path) from the file at the path.
template <class Record> Record ReadTextFile(const std::wstring& path)
{
    const std::unique_ptr<File::FileStream> stream = OpenTextFile(path);
    return Record::Read(*stream, path);
}

}  // namespace Terrain
