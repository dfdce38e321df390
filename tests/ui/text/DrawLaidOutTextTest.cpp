#include "ui/DrawHelpers.h"

#include "TextFixture.h"

namespace {

using Platform::ID3DXFont;

class DrawLaidOutText : public TextTest::TextFixture {
protected:
    DrawLaidOutText()
    {
        std::vector<UI::MarkupRun> runs{Run(0, 3), Run(3, 5, 20)};
        runs[1].colour = 0xFFFF0000u;
        runs[1].effects.push_back({0xFF000000u, UI::MarkupEffectKind::Outline});
        EXPECT_TRUE(Build(layout_, text_, std::move(runs)));
        layout_.BreakLines(lines_, text_, 0);
    }
    ID3DXFont& Small() { return *layout_.Runs()[0].font.LoadedFont(); }
    ID3DXFont& Large() { return *layout_.Runs()[1].font.LoadedFont(); }
    void Draw(int32_t count, int32_t first, int32_t alignment, uint32_t colour)
    {
        UI::DrawLaidOutText(count, context_, layout_, lines_.data(), int32_t(lines_.size()), text_, first,
                            {10, 20, 200, 80}, alignment, colour);
    }

    const std::wstring text_ = L"ab cd\nef";
    UI::RichTextLayout layout_;
    std::vector<UI::LayoutLine> lines_;
    UI::DrawContext context_{{0, 0}, {1, 1}, &on_.batch};
};

TEST_F(DrawLaidOutText, DrawsEachSegmentOfEachLineInItsRunsStyle)
{
    ASSERT_EQ(lines_.size(), 2u);
    ASSERT_NE(&Small(), &Large());
    Draw(int32_t(text_.size()), 0, 0, 0);
    const auto& small = Small().TextCalls();
    const auto& large = Large().TextCalls();
    ASSERT_EQ(small.size(), 1u);
    EXPECT_EQ(small[0].text, L"ab ");
    // The box corner snapped to the pixel (9.5) and moved by one.
    EXPECT_EQ(small[0].rect.left, 10);
    EXPECT_EQ(small[0].rect.right, 10 + Width(layout_, 0, 3));
    EXPECT_EQ(small[0].format, Platform::DT_SINGLELINE | Platform::DT_NOCLIP);
    // The second run: eight outline calls and the text, per line; the line feed is not drawn.
    ASSERT_EQ(large.size(), 18u);
    EXPECT_EQ(large[8].text, L"cd");
    EXPECT_EQ(large[8].colour, 0xFFFF0000u);
    EXPECT_EQ(large[8].rect.left, 10 + Width(layout_, 0, 3));
    EXPECT_EQ(large[0].colour >> 24, 0xFFu);
    EXPECT_EQ(large[17].text, L"ef");
    EXPECT_EQ(large[17].rect.left, 10);
    // The second line starts below the first, whose height is the larger font's.
    EXPECT_EQ(large[17].rect.bottom - large[8].rect.bottom, lines_[1].height);
    EXPECT_EQ(on_.batch.SpriteDepth(), 0);
}

TEST_F(DrawLaidOutText, DrawsOnlyTheRangeAlignedWithTheOverrideColour)
{
    Draw(0, 0, 0, 0);
    Draw(70000, 0, 0, 0);
    EXPECT_TRUE(Small().TextCalls().empty());
    EXPECT_TRUE(Large().TextCalls().empty());
    // Characters 4 to 6 ("d", the line feed, "e"), right-aligned, in green.
    Draw(3, 4, 2, 0xFF00FF00u);
    const auto& large = Large().TextCalls();
    ASSERT_EQ(large.size(), 18u);
    EXPECT_EQ(large[8].text, L"d");
    EXPECT_EQ(large[8].colour, 0xFF00FF00u);
    EXPECT_EQ(large[17].text, L"e");
    // Right-aligned: the line's width ends at the box's right edge.
    const int32_t right = 200;
    EXPECT_EQ(large[17].rect.left, int32_t(right - lines_[1].width));
    EXPECT_TRUE(Small().TextCalls().empty());
}

}  // namespace
