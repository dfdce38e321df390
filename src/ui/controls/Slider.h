// Slider: an integer value between a minimum and a maximum, picked by dragging a thumb
// along a horizontal track between two end caps, clicking the track, the wheel or keys.
#pragma once

#include "ui/ImageReference.h"
#include "ui/SizedControl.h"

#include "app/CallbackList.h"

namespace UI {

class Slider : public SizedControl {
public:
    Slider();
    ~Slider() override;

    std::unique_ptr<Control> Clone() const override;
    void DrawBorder(const DrawContext& context) override;
    void OnMouseDown(MouseEvent& event) override;
    void OnMouseUp(MouseEvent& event) override;
    void OnMouseMove(MouseEvent& event) override;
    void OnMouseWheel(MouseEvent& event) override;
    void OnKeyDown(KeyEvent& event) override;
    void OnAnchored() override;

    virtual void OnValueChanged() { ValueChanged.Invoke(); }

    // Clamped to the range (the minimum wins when it is inverted); nothing when unchanged.
    void SetValue(int32_t value, bool notify);
    // Clamps the value into the new range, notifying when that changes it.
    void SetRange(int32_t minimumValue, int32_t maximumValue);
    // The value under a local x, clamped; the value itself when the track leaves no room.
    int32_t ValueAt(float x) const;
    // Replaces the four images (owners with art of their own) and lays out again.
    void SetArt(const ImageReference& leftCap, const ImageReference& rightCap, const ImageReference& track,
                const ImageReference& thumb);

    int32_t GetValue() const { return value_; }
    int32_t ThumbCentre() const { return thumb_centre_; }
    const RectF& ThumbRect() const { return thumb_; }
    float TrackLength() const { return track_length_; }
    bool IsDragging() const { return dragging_; }

    Utility::CallbackList<> ValueChanged;
    // Owners set these directly.
    int32_t track_step = 0;
    int32_t minimum = 0;
    int32_t maximum = 0;

protected:
    Slider(const Slider& source);

private:
    int32_t Clamped(int64_t value) const;
    void StoreArt();

    ImageReference left_cap_;
    ImageReference right_cap_;
    ImageReference track_;
    ImageReference thumb_image_;
    float left_cap_width_ = 0.0f;
    float right_cap_width_ = 0.0f;
    float track_length_ = 0.0f;
    int32_t value_ = 50;
    int32_t drag_offset_ = 0;
    int32_t thumb_centre_ = 0;
    bool dragging_ = false;
    RectF thumb_{};
};

}  // namespace UI
