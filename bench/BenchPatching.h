// What the patcher's benchmarks share: a log that drops every line and a user interface
// that only notes a failure.
#pragma once

#include "app/Log.h"
#include "patching/PatchingUI.h"

#include <cstdint>
#include <string>
#include <string_view>

namespace Bench {

class QuietLog : public Utility::LogSink {
public:
    QuietLog() : LogSink("bench", 0) {}
    void Write(const Utility::LogStamp&, std::wstring_view) override {}
};

class QuietUI final : public Patching::PatchingUI {
public:
    void CheckingResources() override {}
    void AllocatingSpace(uint64_t) override {}
    void SetDownloadTotal(uint64_t) override {}
    void DownloadProgress(uint64_t, float) override {}
    void ShowError(const std::wstring&) override { failed = true; }
    bool failed = false;
};

}  // namespace Bench
