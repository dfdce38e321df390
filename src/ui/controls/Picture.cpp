// Picture: size through scale factors, drawing about the pivot.
#include "ui/controls/Picture.h"

#include "ui/ControlTypes.h"
#include "ui/DrawHelpers.h"
#include "ui/SpriteBatch.h"

namespace UI {

// Shows an image at a size worked out on demand from the image and two scale factors. The size
// setters divide the wanted size by the image's own, then tell the picture and its parent; without
// a texture they do nothing and the size reads as 0. SetImage goes through SetSize too, so a new
// image with a texture also reaches the parent's layout.
Picture::Picture()
{
    AddTypeId(kPictureTypeId);
    SetMouseEnabled(false);
}

Picture::Picture(const Picture& source)
    : Control(source),
      image_(source.image_),
      scaleX_(source.scaleX_),
      scaleY_(source.scaleY_),
      pivot_(source.pivot_),
      rotation_(source.rotation_),
      mirrorX_(source.mirrorX_),
      tint_(source.tint_)
{
    SetSize(source.GetSize());
}

Picture::~Picture() = default;

float Picture::GetWidth() const
{
    return image_.Texture() ? image_.Width() * scaleX_ : 0.0f;
}

float Picture::GetHeight() const
{
    return image_.Texture() ? image_.Height() * scaleY_ : 0.0f;
}

void Picture::NotifyResized()
{
    OnResized();
    if (Control* parent = GetParent()) parent->OnChildResized(this);
}

void Picture::SetWidth(float width)
{
    if (!image_.Texture()) return;
    // A 64 wide image set to 96 gets a factor of 1.5; an image of zero width keeps its factor
    // rather than divide by zero.
    if (image_.Width() != 0) scaleX_ = width / image_.Width();
    NotifyResized();
}

void Picture::SetHeight(float height)
{
    if (!image_.Texture()) return;
    if (image_.Height() != 0) scaleY_ = height / image_.Height();
    NotifyResized();
}

void Picture::SetSize(float width, float height)
{
    if (!image_.Texture()) return;
    if (image_.Width() != 0) scaleX_ = width / image_.Width();
    if (image_.Height() != 0) scaleY_ = height / image_.Height();
    NotifyResized();
}

void Picture::SetImage(const ImageReference& image, bool resize)
{
    // This comes before the resize, so asking for the natural size of the image already shown
    // leaves its scale alone.
    if (image.Texture() == image_.Texture() && image.X() == image_.X() && image.Y() == image_.Y() &&
        image.Width() == image_.Width() && image.Height() == image_.Height())
        return;
    image_ = image;
    if (resize && image_.Texture()) {
        SetSize(image_.Width(), image_.Height());
    } else {
        // GetSize already measures the new image with the old factors: 64 wide at 1.5 gives 96,
        // and SetSize arrives at 1.5 again. The call serves to send the resize notices.
        const PointF size = GetSize();
        SetSize(size.x, size.y);
    }
}

void Picture::SetImageByName(const std::wstring& name, bool resize)
{
    SetImage(GetImageReference(name), resize);
}

void Picture::DrawBorder(const DrawContext& context)
{
    if (!image_.Texture()) return;
    // A tint of 0 means none. The same flag guards push and pop, so the batch's states stay
    // balanced.
    const bool tinted = tint_ != 0 && context.batch;
    if (tinted) context.batch->PushState(tint_);
    DrawImage({}, image_, pivot_, context, {0.0f, 0.0f}, {scaleX_, scaleY_}, rotation_, mirrorX_, false);
    if (tinted) context.batch->PopState();
}

}  // namespace UI
