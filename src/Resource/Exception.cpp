// Resource::Exception and the error callback.
#include "Resource/Exception.h"

#include "app/Strings.h"

namespace Resource {

Exception::Exception(const Exception& other) : std::exception(other), name_(other.name_)
{
    details_ << other.details_.str();
}

Exception& Exception::operator=(const Exception& other)
{
    if (this != &other) {
        name_ = other.name_;
        details_.str(L"");
        details_.clear();
        details_ << other.details_.str();
        text_.clear();
    }
    return *this;
}

const char* Exception::what() const noexcept
{
    try {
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

Exception& Exception::AppendPoint(int x, int y)
{
    details_ << L"(" << x << L", " << y << L")";
    return *this;
}

}  // namespace Resource
