// The small property interfaces that a control answers from its Get...Interface
// operations (null when it lacks the property); layout files and owners set those
// properties through them without knowing the control's class. The auto-size
// interface lives with Frame.
#pragma once

#include "app/MathHelpers.h"

#include <cstdint>
#include <string>

namespace UI {

class RotationInterface {
public:
    virtual float GetRotation() const = 0;
    virtual void SetRotation(float rotation) = 0;

protected:
    ~RotationInterface() = default;
};

// The point an image turns about, in the control's units.
class PivotInterface {
public:
    virtual Utility::PointF GetPivot() const = 0;
    virtual void SetPivot(Utility::PointF pivot) = 0;
    virtual void SetPivot(float x, float y) = 0;

protected:
    ~PivotInterface() = default;
};

class TextInterface {
public:
    virtual std::wstring GetText() const = 0;
    virtual void SetText(const std::wstring& text) = 0;

protected:
    ~TextInterface() = default;
};

// Alignments 0 (top left) to 8 (bottom right): row = code / 3, column = code % 3.
class TextAlignInterface {
public:
    virtual int32_t GetTextAlign() const = 0;
    virtual void SetTextAlign(int32_t align) = 0;

protected:
    ~TextAlignInterface() = default;
};

class CaretColourInterface {
public:
    virtual uint32_t GetCaretColour() const = 0;
    virtual void SetCaretColour(uint32_t colour) = 0;
    virtual uint32_t GetSelectionBoxColour() const = 0;
    virtual void SetSelectionBoxColour(uint32_t colour) = 0;

protected:
    ~CaretColourInterface() = default;
};

// The colour of selected text.
class SelectionColourInterface {
public:
    virtual uint32_t GetSelectionColour() const = 0;
    virtual void SetSelectionColour(uint32_t colour) = 0;

protected:
    ~SelectionColourInterface() = default;
};

class ScrollbarWidthInterface {
public:
    virtual int32_t GetScrollbarWidth() const = 0;
    virtual void SetScrollbarWidth(int32_t width) = 0;

protected:
    ~ScrollbarWidthInterface() = default;
};

class PercentageInterface {
public:
    virtual float GetPercentage() const = 0;
    virtual void SetPercentage(float percentage) = 0;

protected:
    ~PercentageInterface() = default;
};

// Where a progress bar shows its percentage: 0 none, 1 right, 2 left.
class PercentageDisplayModeInterface {
public:
    virtual int32_t GetPercentageDisplayMode() const = 0;
    virtual void SetPercentageDisplayMode(int32_t mode) = 0;

protected:
    ~PercentageDisplayModeInterface() = default;
};

class BarColourInterface {
public:
    virtual uint32_t GetBarColour() const = 0;
    virtual void SetBarColour(uint32_t colour) = 0;

protected:
    ~BarColourInterface() = default;
};

}  // namespace UI
