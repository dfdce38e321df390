// A virtual X server of a window test's own, and the X tools run on it: xdotool, setxkbmap,
// xclip (the clipboard as other programs see it), xprop.
#pragma once

#include "platform/Process.h"
#include "support/TestSupport.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace WindowTests {

// Generous: the sanitized client on a loaded machine.
constexpr uint32_t kWindowStartMs = 60000;

// A virtual X server of the test's own on a display it chooses itself (Xvfb names it).
class VirtualDisplay {
public:
    VirtualDisplay()
    {
        server_ = std::make_unique<Platform::ChildProcess>(
            L"/usr/bin/Xvfb", std::vector<std::wstring>{L"-displayfd", L"1", L"-screen", L"0", L"1920x1080x24",
                                                        L"-nolisten", L"tcp"},
            Platform::ChildProcess::Options{L"", {}, (dir_.Path() / "xvfb.out").wstring(),
                                            (dir_.Path() / "xvfb.err").wstring()});
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(kWindowStartMs);
        while (std::chrono::steady_clock::now() < end && server_->Started()) {
            const std::string out = TestSupport::ReadFileText(dir_.Path() / "xvfb.out");
            if (!out.empty() && out.back() == '\n') {
                name_ = ":" + out.substr(0, out.size() - 1);
                return;
            }
            if (server_->Wait(50).finished) return;
        }
    }
    const std::string& Name() const { return name_; }

    // Runs an X tool (xdotool, setxkbmap) on this display.
    TestSupport::ProgramRun Run(const std::string& tool, std::vector<std::string> args) const
    {
        args.insert(args.begin(), {"DISPLAY=" + name_, tool});
        return TestSupport::RunProgram("/usr/bin/env", args);
    }
    // Puts text on the clipboard as another program does: xclip keeps it, in the
    // background, until a program takes the clipboard over.
    bool PutOnClipboard(const std::string& text) const
    {
        const std::string file = (dir_.Path() / "clip.txt").string();
        TestSupport::WriteFileText(file, text);
        return Run("/bin/sh", {"-c", "xclip -selection clipboard -i < '" + file + "' > /dev/null 2>&1"}).status == 0;
    }
    std::string Clipboard() const { return Run("xclip", {"-selection", "clipboard", "-o"}).out; }

private:
    TestSupport::TempDir dir_;
    std::unique_ptr<Platform::ChildProcess> server_;
    std::string name_;
};

}  // namespace WindowTests
