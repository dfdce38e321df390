// The property interfaces a control answers when a layout (or an owner) sets a text, an
// alignment, a rotation, a pivot or a progress value on it without knowing its class.
// Controls that have the property return one from the matching Control getter; the rest
// answer null.
#pragma once

#include "app/MathHelpers.h"

#include <cstdint>
#include <string>

namespace UI {

class TextInterface {
public:
    virtual std::wstring GetText() const = 0;
    virtual void SetText(const std::wstring& text) = 0;

protected:
    ~TextInterface() = default;
};

// Alignment codes 0 (top left) to 8 (bottom right): row = code / 3, column = code % 3.
class TextAlignInterface {
public:
    virtual void SetTextAlign(int32_t align) = 0;
    virtual int32_t GetTextAlign() const = 0;

protected:
    ~TextAlignInterface() = default;
};

// Radians.
class RotationInterface {
public:
    virtual void SetRotation(float radians) = 0;
    virtual float GetRotation() const = 0;

protected:
    ~RotationInterface() = default;
};

class PivotInterface {
public:
    virtual void SetPivot(Utility::PointF pivot) = 0;
    virtual void SetPivot(float x, float y) = 0;
    virtual Utility::PointF GetPivot() const = 0;

protected:
    ~PivotInterface() = default;
};

// A fraction; 1 is full.
class PercentageInterface {
public:
    virtual float GetPercentage() const = 0;
    virtual void SetPercentage(float fraction) = 0;

protected:
    ~PercentageInterface() = default;
};

// 0 none, 1 right of the bar, 2 left of it.
class PercentageDisplayModeInterface {
public:
    virtual int32_t GetDisplayMode() const = 0;
    virtual void SetDisplayMode(int32_t mode) = 0;

protected:
    ~PercentageDisplayModeInterface() = default;
};

class BarColourInterface {
public:
    virtual uint32_t GetBarColour() const = 0;
    virtual void SetBarColour(uint32_t argb) = 0;

protected:
    ~BarColourInterface() = default;
};

}  // namespace UI
