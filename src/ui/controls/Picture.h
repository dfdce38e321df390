// Picture: one UI image, scaled, turned about a pivot, optionally mirrored and tinted.
// It has no size of its own: its size is the image's times two scale factors, and
// setting a size sets the factors.
#pragma once

#include "ui/Control.h"
#include "ui/ImageReference.h"
#include "ui/ControlInterfaces.h"

#include <string>

namespace UI {

class Picture : public Control {
public:
    Picture();
    ~Picture() override;

    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new Picture(*this)); }
    float GetWidth() const override;
    float GetHeight() const override;
    PointF GetSize() const override { return {GetWidth(), GetHeight()}; }
    void SetWidth(float width) override;
    void SetHeight(float height) override;
    using Control::SetSize;
    void SetSize(float width, float height) override;
    RotationInterface* GetRotationInterface() override { return &rotationInterface_; }
    PivotInterface* GetPivotInterface() override { return &pivotInterface_; }
    void DrawBorder(const DrawContext& context) override;

    // With resize, a new image shows at its natural size; without, the scale factors
    // stay. The same image (texture and region) changes nothing.
    void SetImage(const ImageReference& image, bool resize);
    // Throws Resource::Exception for a name the image definitions lack.
    void SetImageByName(const std::wstring& name, bool resize);
    ImageReference GetImage() const { return image_; }

    float GetScaleX() const { return scaleX_; }
    float GetScaleY() const { return scaleY_; }
    PointF GetPivot() const { return pivot_; }
    void SetPivot(PointF pivot) { pivot_ = pivot; }
    float GetRotation() const { return rotation_; }
    void SetRotation(float radians) { rotation_ = radians; }
    bool GetMirrorX() const { return mirrorX_; }
    void SetMirrorX(bool mirror) { mirrorX_ = mirror; }
    uint32_t GetTint() const { return tint_; }
    void SetTint(uint32_t tint) { tint_ = tint; }

protected:
    Picture(const Picture& source);

private:
    struct Pivot final : PivotInterface {
        explicit Pivot(Picture& picture) : picture_(picture) {}
        void SetPivot(PointF pivot) override { picture_.SetPivot(pivot); }
        void SetPivot(float x, float y) override { picture_.SetPivot({x, y}); }
        PointF GetPivot() const override { return picture_.GetPivot(); }
        Picture& picture_;
    };
    struct Rotation final : RotationInterface {
        explicit Rotation(Picture& picture) : picture_(picture) {}
        void SetRotation(float radians) override { picture_.SetRotation(radians); }
        float GetRotation() const override { return picture_.GetRotation(); }
        Picture& picture_;
    };
    void NotifyResized();

    Pivot pivotInterface_{*this};
    Rotation rotationInterface_{*this};
    ImageReference image_;
    float scaleX_ = 1.0f;
    float scaleY_ = 1.0f;
    PointF pivot_{};
    float rotation_ = 0.0f;
    bool mirrorX_ = false;
    uint32_t tint_ = 0;
};

}  // namespace UI
