// DejaVu Sans registered on a headless device with the UI's resources, and runs in it.
#pragma once

#include "platform/Fonts.h"
#include "support/TestSupport.h"
#include "ui/UiDevice.h"
#include "ui/text/RichTextLayout.h"

#include <gtest/gtest.h>

namespace TextTest {

// Each test starts with the font file read into memory and handed to the platform, and gives the
// handle back when it ends. A test describes its text with Run, passes the runs to Build, and
// measures the shaped segments with Width, so Build has to succeed before a width means anything.
class TextFixture : public ::testing::Test {
protected:
    TextFixture()
        : handle_(Platform::AddFontMemResource(
              TestSupport::ReadFileBytes("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf")))
    {
    }
    ~TextFixture() override { Platform::RemoveFontMemResource(handle_); }

    static UI::MarkupRun Run(uint32_t start, uint32_t length, uint16_t size = 12, bool bold = false)
    {
        UI::MarkupRun run;
        run.start = start;
        run.length = length;
        run.font = UI::FontDescription(L"DejaVu Sans", bold, false, size, 1.0f, false);
        return run;
    }
    // Runs replaced, itemised and shaped; false when either step fails.
    static bool Build(UI::RichTextLayout& layout, const std::wstring& text, std::vector<UI::MarkupRun> runs)
    {
        layout.ReplaceRuns(std::move(runs));
        // Shape is not called when Itemize fails.
        return layout.Itemize(text) && layout.Shape(text);
    }
    static int32_t Width(const UI::RichTextLayout& layout, uint32_t from, uint32_t to)
    {
        // The range is half open: from 2 to 5 adds characters 2, 3 and 4, and equal bounds give 0.
        int32_t sum = 0;
        for (const UI::ShapedSegment& segment : layout.Segments())
            for (uint32_t i = 0; i < segment.length; ++i)
                if (segment.start + i >= from && segment.start + i < to) sum += segment.characterWidths[i];
        return sum;
    }

    Platform::FontHandle handle_;
    UiTest::BatchOnDevice on_;
};

}  // namespace TextTest
