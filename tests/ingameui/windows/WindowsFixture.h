// The fixture of the panel and window tests: the UI harness with the common UI constants
// loaded, emptied of the test's controls and constants afterwards.
#pragma once

#include "support/ui/UiHarness.h"
#include "ui/ControlTypes.h"
#include "ui/layout/UiConstants.h"

#include <gtest/gtest.h>

namespace WindowsTest {

class Fixture : public ::testing::Test {
protected:
    Fixture()
    {
        UI::ClearUiConstants();
        UI::Frame constants;
        constants.LoadUiFile(L"Metadata/UI/Common/Constants.ui");
    }
    ~Fixture() override
    {
        ui.RootFrame().Children().DeleteAllOfType(UI::kAnyControlType, true);
        UI::ClearUiConstants();
    }
    // A click on the control's centre, after a frame that lays the tree out.
    void Click(const UI::Control& control)
    {
        ui.Root().Update(16);
        const Platform::Point at = input.CentreOf(control);
        input.ClickAt(at.x, at.y);
        ui.Pump();
    }

    UiTest::UiHarness ui;
    UiTest::UiDriver input{ui};
};

}  // namespace WindowsTest
