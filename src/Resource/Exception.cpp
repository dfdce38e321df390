// Resource::Exception and the error callback.
#include "Resource/Exception.h"

#include "app/Strings.h"
#include "file/Exceptions.h"
#include "file/PackFile.h"
#include "platform/Text.h"

#include <mutex>

namespace Resource {

// Carries an error's resource name and streamed details as one text, and remembers the latest
// content failure of the process. Failures are noted under a mutex; FindContentFailure later
// matches a caught exception to the noted one by its what() text, and ContentFailureText words the
// result for the person.
Exception::Exception(const Exception& other) : std::exception(other), name_(other.name_)
{
    details_ << other.details_.str();
}

Exception& Exception::operator=(const Exception& other)
{
    if (this != &other) {
        name_ = other.name_;
        details_.str(L"");
        // str() replaces only the text; clear() resets the error flags, without which a failed
        // stream would ignore the insertion below.
        details_.clear();
        details_ << other.details_.str();
        text_.clear();
    }
    return *this;
}

const char* Exception::what() const noexcept
{
    try {
        // Writes a mutable member from a const method, so two threads must not call what() on one
        // object at once.
        text_ = Utility::NarrowString(L"\"" + name_ + L"\": " + details_.str());
    } catch (...) {
        text_.clear();
    }
    return text_.c_str();
}

void FailFile(const std::wstring& path, std::wstring_view text)
{
    Exception error(path);
    error << text;
    throw error;
}

namespace {

struct NotedFailures {
    std::mutex lock;
    std::optional<ContentFailure> last;
    uint64_t count = 0;
};

NotedFailures& Noted()
{
    static NotedFailures noted;
    return noted;
}

}  // namespace

void NoteContentFailure(const std::wstring& file, const std::string& what)
{
    NotedFailures& noted = Noted();
    const std::lock_guard guard(noted.lock);
    // The same failure passing out through the loads that needed the file: the first to
    // note it is the file itself.
    if (noted.last && noted.last->what == what) return;
    // The serial rises only when the text differs from the last one: failures A, A, B get 1 and 2,
    // while A, B, A get 1, 2 and 3.
    noted.last = ContentFailure{file, what, ++noted.count};
}

std::optional<ContentFailure> LastContentFailure()
{
    NotedFailures& noted = Noted();
    const std::lock_guard guard(noted.lock);
    return noted.last;
}

std::optional<ContentFailure> FindContentFailure(const std::exception& error)
{
    const std::string what = error.what();
    // The noted failure is tried first because it also covers exception types that carry no file
    // name.
    if (std::optional<ContentFailure> last = LastContentFailure(); last && last->what == what) return last;
    if (const auto* named = dynamic_cast<const Exception*>(&error); named != nullptr && !named->Name().empty())
        return ContentFailure{named->Name(), what};
    if (dynamic_cast<const File::CorruptPackFile*>(&error) != nullptr) {
        File::PackFile* pack = File::ProcessPack();
        return ContentFailure{pack != nullptr ? std::wstring(pack->Mapped().Path()) : L"Content.dskp", what};
    }
    return std::nullopt;
}

std::wstring ContentFailureText(const ContentFailure& failure)
{
    return L"The game's file " + failure.file + L" cannot be used (" + Platform::WideFromUtf8(failure.what) +
           L"). Run the patcher to repair the game's files.";
}

Exception& Exception::AppendPoint(int x, int y)
{
    details_ << L"(" << x << L", " << y << L")";
    return *this;
}

}  // namespace Resource
