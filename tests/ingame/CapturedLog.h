// Lines logged on this thread while the capture lives, as "LEVEL text".
#pragma once

#include <string>
#include <vector>

#include "app/Log.h"
#include "platform/Text.h"

namespace InGameTesting {

class CapturedLog : public Utility::LogSink {
public:
    CapturedLog() : LogSink("Capture", 1) { Utility::SetCurrentLog(this); }
    ~CapturedLog() override { Utility::SetCurrentLog(nullptr); }
    CapturedLog(const CapturedLog&) = delete;
    CapturedLog& operator=(const CapturedLog&) = delete;
    void Write(const Utility::LogStamp& stamp, std::wstring_view text) override
    {
        lines.push_back(std::string(Utility::LogLevelName(stamp.level)) + " " + Platform::Utf8FromWide(text));
    }
    std::vector<std::string> lines;
};

}  // namespace InGameTesting
