// The program-wide error for data and resources that cannot be used, and the one
// callback through which caught exceptions are reported.
#pragma once

#include <cstdint>
#include <exception>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

namespace Resource {

class Exception : public std::exception {
public:
    Exception() = default;
    explicit Exception(std::wstring name) : name_(std::move(name)) {}
    Exception(const Exception& other);
    Exception& operator=(const Exception& other);
    ~Exception() override = default;

    // "\"" name "\": " details, narrowed unit by unit; valid until the next call.
    const char* what() const noexcept override;

    const std::wstring& Name() const { return name_; }
    std::wstring Details() const { return details_.str(); }
    std::wostringstream& DetailStream() { return details_; }

    // Appends "(x, y)" to the details.
    Exception& AppendPoint(int x, int y);

    template <class T> Exception& operator<<(const T& value)
    {
        details_ << value;
        return *this;
    }

private:
    mutable std::string text_;
    std::wstring name_;
    std::wostringstream details_;
};

// Raises an Exception named after the file, with the text as its details.
[[noreturn]] void FailFile(const std::wstring& path, std::wstring_view text);

// A content file that could not be used, and why. The loaders note each failure; when
// one ends the program, the main routine tells the person which file it was and to run
// the patcher, in place of a crash report.
struct ContentFailure {
    std::wstring file;
    std::string what;
    uint64_t serial = 0;   // counts the failures noted, from 1
};
void NoteContentFailure(const std::wstring& file, const std::string& what);
// The content failure that `error` is: the last noted one when it has the same text, a
// Resource::Exception naming its file, a damaged pack; nothing for any other error.
std::optional<ContentFailure> FindContentFailure(const std::exception& error);
std::optional<ContentFailure> LastContentFailure();
// What the person is told: the file, the failure, and that the patcher repairs it.
std::wstring ContentFailureText(const ContentFailure& failure);

}  // namespace Resource

// The process-wide reporter of caught exceptions; never null. It starts as
// LogExceptionCallback and the main routine replaces it with a message box.
using ErrorCallbackFunction = void (*)(const std::exception&);
extern ErrorCallbackFunction ErrorCallback;
void LogExceptionCallback(const std::exception& error);
