// A registration made at start-up and undone when its holder goes: start-up keeps one
// holder per factory registration and releases them in reverse order.
#pragma once

#include <string>

namespace Utility {

class Registration {
public:
    // Logs "Registered " + what at creation and "Unregistered " + what at destruction.
    explicit Registration(std::wstring what);
    virtual ~Registration();
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;

    const std::wstring& What() const { return what_; }

private:
    std::wstring what_;
};

}  // namespace Utility
