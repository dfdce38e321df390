// The text of a single-line edit field and the questions caret movement, selection and
// clicks ask of it: the x of a position, the position under an x, and the previous and
// next word stops. One analysis of the text (of a masked copy in password mode) is kept
// and renewed lazily, when a position question comes after a change. The text's storage
// is cleared before it is freed or moved, so no password is left in freed memory.
#pragma once

#include "platform/text/StringAnalysis.h"
#include "ui/FontDescription.h"

#include <cstdint>
#include <memory>
#include <string>

namespace UI {

class TextEditBuffer {
public:
    static constexpr int32_t kMaxLength = 65535;

    TextEditBuffer() = default;
    ~TextEditBuffer();
    TextEditBuffer(const TextEditBuffer&) = delete;
    TextEditBuffer& operator=(const TextEditBuffer&) = delete;

    // The stored length changes (padding with NUL or cutting). Growing a text of the
    // maximum length is refused; lengths above it are cut to it.
    bool SetLength(int32_t length);
    // Refused outside [0, text length] or when the text would reach the maximum.
    bool InsertChar(int32_t index, wchar_t character);
    bool RemoveChar(int32_t index);
    // count -1: up to the terminator of `text`. Refused when the stored length would
    // pass the maximum; count 0 only marks the text for analysis.
    bool InsertText(int32_t index, const wchar_t* text, int32_t count);
    // Clears the text (storage zeroed) and marks it for analysis.
    void Clear();

    // 0, or E_FAIL (and still needing analysis) without a ready font.
    Platform::HRESULT Analyse();
    Platform::HRESULT CPtoX(int32_t& x, int32_t position, bool trailing);
    // Left of the text: (0, leading); past its end: (text length, trailing).
    void XtoCP(int32_t& trailing, int32_t x, int32_t& position);
    // The word stops read the current analysis; without one they answer `position`.
    void PreviousWordStop(int32_t position, int32_t& out) const;
    void NextWordStop(int32_t position, int32_t& out) const;

    // The units up to the first NUL.
    std::wstring Text() const;
    int32_t TextLength() const;
    int32_t StoredLength() const { return length_; }
    size_t Capacity() const { return capacity_; }
    const wchar_t* Data() const { return data_.get(); }

    void SetMaskCharacter(wchar_t mask);
    wchar_t MaskCharacter() const { return mask_; }
    // The owner's font: the analysis measures in it. Setting it (or a screen change the
    // owner reports) marks the text for analysis.
    void SetFont(const FontDescription* font);
    void SetNeedsAnalysis() { needsAnalysis_ = true; }
    bool NeedsAnalysis() const { return needsAnalysis_; }
    bool HasAnalysis() const { return static_cast<bool>(analysis_); }

private:
    void Reserve(size_t capacity);

    std::unique_ptr<wchar_t[]> data_;
    size_t capacity_ = 0;
    int32_t length_ = 0;
    wchar_t mask_ = 0;
    std::wstring masked_;
    const FontDescription* font_ = nullptr;
    bool needsAnalysis_ = true;
    std::unique_ptr<Platform::Text::StringAnalysis> analysis_;
};

// Frees the held analysis first; false (no analysis) without a ready font.
bool AnalyseScriptString(std::unique_ptr<Platform::Text::StringAnalysis>& analysis, const std::wstring& text,
                         const FontDescription* font);
void FreeScriptString(std::unique_ptr<Platform::Text::StringAnalysis>& analysis);

}  // namespace UI
