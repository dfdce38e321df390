// Collects the texts of what the error callback is given while it lives.
#pragma once

#include <exception>
#include <string>
#include <vector>

#include "Resource/Exception.h"

namespace TestSupport {

class ReportedErrors {
public:
    ReportedErrors() : previous_(ErrorCallback)
    {
        texts().clear();
        ErrorCallback = [](const std::exception& error) { texts().push_back(error.what()); };
    }
    ~ReportedErrors() { ErrorCallback = previous_; }
    ReportedErrors(const ReportedErrors&) = delete;
    ReportedErrors& operator=(const ReportedErrors&) = delete;

    static std::vector<std::string>& texts()
    {
        static std::vector<std::string> seen;
        return seen;
    }

private:
    ErrorCallbackFunction previous_;
};

}  // namespace TestSupport
