// Pictures: size through scale factors, changing images, and drawing about the pivot.
#include "ui/controls/Picture.h"
#include "ui/ControlTypes.h"

#include "ui/UiDevice.h"
#include "ui/UiFiles.h"

#include <gtest/gtest.h>

namespace {

// Provides two images of different sizes, 32 x 16 and 16 x 8, and an open batch. Drawn reads back
// the vertices a picture adds to that batch, so the tests compare real corner positions.
class Pictures : public ::testing::Test {
protected:
    Pictures()
    {
        wide_ = UiTest::MakeImage(folder_, on_.device, "Art/Sheet.dds", L"Wide", 0, 0, 32, 16);
        narrow_ = UiTest::MakeImage(folder_, on_.device, "Art/Sheet2.dds", L"Narrow", 16, 8, 16, 8);
        // EXPECT and not ASSERT, since a fatal assertion returns from its function and cannot be
        // used in a constructor.
        EXPECT_TRUE(wide_.DeviceTexture());
        EXPECT_TRUE(narrow_.DeviceTexture());
        EXPECT_EQ(on_.batch.Begin(), Platform::S_OK);
    }

    // The x and y of the drawn quad's four corners (in the order the texture lies).
    std::vector<UI::PointF> Drawn(UI::Picture& picture)
    {
        // The batch keeps the vertices of earlier draws, so the count before the call marks where
        // this picture's own begin.
        const int32_t first = on_.batch.VertexCount();
        picture.DrawBorder(context_);
        if (on_.batch.VertexCount() == first) return {};
        const auto v = on_.Vertices(size_t(first), size_t(on_.batch.VertexCount() - first));
        std::vector<UI::PointF> corners;
        // A quad is two triangles of six vertices, two of them repeats. Indices 0, 1, 2 and 4 are
        // the distinct corners: top left, bottom left, top right and bottom right.
        for (size_t i = 0; i + 6 <= v.size(); i += 6)
            for (size_t k : {0, 1, 2, 4}) corners.push_back({v[i + k].x, v[i + k].y});
        return corners;
    }

    // Order matters: the images are made from the folder and device and are destroyed before them,
    // and the context points into on_.
    UiTest::ContentFolder folder_;
    UiTest::BatchOnDevice on_;
    UI::ImageReference wide_, narrow_;
    UI::DrawContext context_{{0, 0}, {1, 1}, &on_.batch};
};

TEST_F(Pictures, WithoutAnImageThereIsNoSizeAndNothingDrawn)
{
    UI::Picture picture;
    // There is no natural size to divide by, so the request leaves the factor at 1 and the size at
    // zero.
    picture.SetSize(50, 50);
    EXPECT_EQ(picture.GetSize(), (UI::PointF{0, 0}));
    EXPECT_EQ(picture.GetScaleX(), 1.0f);
    EXPECT_TRUE(Drawn(picture).empty());
    EXPECT_FALSE(picture.IsMouseEnabled());
    EXPECT_EQ(picture.GetTypeName(), L"Picture");
    EXPECT_EQ(picture.GetAutoSizeInterface(), nullptr);
}

TEST_F(Pictures, SizesAreScaleFactorsThatOutliveAnImageChange)
{
    UI::Picture picture;
    picture.SetImage(wide_, true);
    EXPECT_EQ(picture.GetSize(), (UI::PointF{32, 16}));
    // Stored as a factor of the natural width, 64 / 32 = 2; the height keeps its own factor.
    picture.SetWidth(64);
    EXPECT_EQ(picture.GetScaleX(), 2.0f);
    EXPECT_EQ(picture.GetScaleY(), 1.0f);
    picture.SetImage(narrow_, false);
    EXPECT_EQ(picture.GetScaleX(), 2.0f);
    EXPECT_EQ(picture.GetWidth(), 32.0f) << "the 16-pixel image at the same scale";
    picture.SetImage(narrow_, true);
    EXPECT_EQ(picture.GetScaleX(), 2.0f) << "the same image and region: nothing changes";
    picture.SetImage(wide_, true);
    EXPECT_EQ(picture.GetScaleX(), 1.0f) << "a new image with the resize flag: natural size";
    // Gives the factors 16 / 32 = 0.5 across and 32 / 16 = 2 down, and the clone below has to keep
    // both.
    picture.SetSize(UI::PointF{16, 32});
    EXPECT_EQ(picture.GetScaleY(), 2.0f);
    auto copy = picture.Clone();
    EXPECT_EQ(copy->GetSize(), (UI::PointF{16, 32}));
}

TEST_F(Pictures, DrawsAboutThePivotAndIgnoresNegativeRotations)
{
    UI::Picture picture;
    picture.SetImage(wide_, true);
    const std::vector<UI::PointF> straight{{-0.5f, -0.5f}, {-0.5f, 15.5f}, {31.5f, -0.5f}, {31.5f, 15.5f}};
    EXPECT_EQ(Drawn(picture), straight);
    picture.GetRotationInterface()->SetRotation(-1.0f);
    EXPECT_EQ(picture.GetRotation(), -1.0f);
    EXPECT_EQ(Drawn(picture), straight) << "drawn unrotated";
    picture.GetRotationInterface()->SetRotation(0.0f);
    // The middle of the 32 x 16 image, so the corners lie at -16 and 16 across and -8 and 8 down
    // before snapping. Truncation goes toward zero, which leaves the drawn quad 31 by 15.
    picture.GetPivotInterface()->SetPivot(16, 8);
    EXPECT_EQ(picture.GetPivotInterface()->GetPivot(), (UI::PointF{16, 8}));
    // Corners snap to trunc(p + 0.5) - 0.5: -16 becomes -15.5.
    const std::vector<UI::PointF> centred{{-15.5f, -7.5f}, {-15.5f, 7.5f}, {15.5f, -7.5f}, {15.5f, 7.5f}};
    EXPECT_EQ(Drawn(picture), centred);
    picture.SetMirrorX(true);
    // The corners follow the texture, so its left edge now comes first at x = 15.5 while the quad
    // covers the same box.
    const std::vector<UI::PointF> mirrored{{15.5f, -7.5f}, {15.5f, 7.5f}, {-15.5f, -7.5f}, {-15.5f, 7.5f}};
    EXPECT_EQ(Drawn(picture), mirrored) << "the whole image, left and right swapped";
}

}  // namespace
