// A layout-loading fixture: a temporary content folder as the current directory, a
// 1920 x 1080 screen at scale 1, empty constant and image tables, and a target frame
// named "root".
#pragma once

#include "ui/Frame.h"
#include "ui/ImageReference.h"
#include "ui/UIManager.h"
#include "ui/UiFiles.h"
#include "ui/layout/UiConstants.h"
#include "ui/layout/UiParser.h"

#include <gtest/gtest.h>

#include <optional>
#include <stdexcept>
#include <string>

namespace UiTest {

class LayoutTest : public ::testing::Test {
protected:
    LayoutTest()
    {
        UI::UIManager& manager = UI::GetUIManager();
        manager.SetBaseResolution(1920, 1080);
        manager.SetScreenSize(1920, 1080);
        manager.UpdateScale();
        UI::ClearUiConstants();
        UI::ClearImageDefinitions();
        UI::SetUiLoadMessageStream(nullptr);
        root_.SetName(L"root");
        root_.SetSize(1920, 1080);
    }
    ~LayoutTest() override
    {
        UI::SetUiLoadMessageStream(&std::cerr);
        UI::ClearUiConstants();
        UI::ClearImageDefinitions();
        UI::GetUIManager().Reset();
    }

    // ASCII text written as UTF-16LE units.
    void Write(const std::string& path, const std::string& text) { folder_.WideText(path, text); }

    // Loads the file (written first when a text is given): "" when it loads, else the
    // exception's text.
    std::string LoadError(const std::string& path, const std::optional<std::string>& text)
    {
        if (text) Write(path, *text);
        try {
            root_.LoadUiFile(std::wstring(path.begin(), path.end()));
            return "";
        } catch (const std::runtime_error& error) {
            return error.what();
        }
    }

public:
    UI::Control* Find(const std::string& path) { return root_.FindChildByPath(std::wstring(path.begin(), path.end())); }

    ContentFolder folder_;
    UI::Frame root_;
};

}  // namespace UiTest
