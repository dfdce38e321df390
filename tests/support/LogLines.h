// LogLines: the text of every line written to the log while it is the thread's current log.
#pragma once

#include "app/Log.h"

#include <string>
#include <string_view>
#include <vector>

namespace TestSupport {

class LogLines : public Utility::LogSink {
public:
    LogLines() : LogSink("test", 1) { Utility::SetCurrentLog(this); }
    ~LogLines() override { Utility::SetCurrentLog(nullptr); }
    void Write(const Utility::LogStamp&, std::wstring_view text) override { lines.emplace_back(text); }
    std::vector<std::wstring> lines;
};

}  // namespace TestSupport
