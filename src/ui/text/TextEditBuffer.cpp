// The edit buffer's storage, edits and analysis.
#include "ui/text/TextEditBuffer.h"

#include <algorithm>
#include <cstring>

namespace UI {

namespace {

// Zeroing that the compiler may not drop as a dead store.
void Wipe(wchar_t* data, size_t count)
{
    volatile wchar_t* at = data;
    for (size_t i = 0; i < count; ++i) at[i] = 0;
}

void WipeString(std::wstring& text)
{
    // Must precede the clear, which resets the length but does not overwrite the characters.
    if (!text.empty()) Wipe(text.data(), text.size());
    text.clear();
}

}  // namespace

TextEditBuffer::~TextEditBuffer()
{
    FreeScriptString(analysis_);
    WipeString(masked_);
    if (data_) Wipe(data_.get(), capacity_);
}

void TextEditBuffer::Reserve(size_t capacity)
{
    // The new array starts zeroed. length_ must still be the old length here, since it bounds the
    // copy; SetLength updates it after this call.
    auto fresh = std::make_unique<wchar_t[]>(capacity);
    const size_t kept = std::min(size_t(length_), capacity);
    if (data_) {
        std::copy(data_.get(), data_.get() + kept, fresh.get());
        Wipe(data_.get(), capacity_);
    }
    data_ = std::move(fresh);
    capacity_ = capacity;
}

bool TextEditBuffer::SetLength(int32_t length)
{
    if (length < 0) return false;
    if (length == length_) return true;
    // A full text may still shrink: only growth is refused.
    if (length_ == kMaxLength && length > length_) return false;
    if (length > kMaxLength) length = kMaxLength;
    const size_t wanted = size_t(length);
    // Storage is replaced when it is too small or more than 256 units larger than needed, and the
    // new one has 256 to spare. Growing from empty to 1 gives a capacity of 257, which lasts until
    // 258 is wanted.
    if (capacity_ < wanted || capacity_ > wanted + 256) Reserve(wanted + 256);
    if (length > length_)
        std::fill(data_.get() + length_, data_.get() + length, L'\0');
    else
        Wipe(data_.get() + length, size_t(length_ - length));
    length_ = length;
    return true;
}

int32_t TextEditBuffer::TextLength() const
{
    if (!data_) return 0;
    // Padding is not text: after SetLength(5) on an empty buffer the stored length is 5 and this
    // returns 0. Without any NUL the whole stored length counts.
    return int32_t(std::find(data_.get(), data_.get() + length_, L'\0') - data_.get());
}

std::wstring TextEditBuffer::Text() const
{
    return data_ ? std::wstring(data_.get(), size_t(TextLength())) : std::wstring();
}

bool TextEditBuffer::InsertChar(int32_t index, wchar_t character)
{
    const int32_t textLength = TextLength();
    // The text must stay below kMaxLength: at 65533 units one more is taken, at 65534 it is
    // refused.
    if (index < 0 || index > textLength || textLength + 1 >= kMaxLength) return false;
    // Kept from before the growth, as the end of the part to shift. SetLength may replace the
    // storage, so data_ is read again after it.
    const int32_t before = length_;
    if (!SetLength(length_ + 1)) return false;
    // `index` lies within the stored text: the terminated length never exceeds it.
    std::copy_backward(data_.get() + index, data_.get() + before, data_.get() + before + 1);
    data_[size_t(index)] = character;
    needsAnalysis_ = true;
    return true;
}

bool TextEditBuffer::RemoveChar(int32_t index)
{
    const int32_t textLength = TextLength();
    if (textLength == 0 || index < 0 || index >= textLength) return false;
    // Shifts the whole stored tail, padding included. Removing index 1 of "abc" gives "acc", then
    // the last unit becomes NUL and the length drops to 2.
    std::copy(data_.get() + index + 1, data_.get() + length_, data_.get() + index);
    data_[size_t(length_ - 1)] = L'\0';
    SetLength(length_ - 1);
    needsAnalysis_ = true;
    return true;
}

bool TextEditBuffer::InsertText(int32_t index, const wchar_t* text, int32_t count)
{
    if (index < 0 || index > TextLength()) return false;
    // Clamped to 65536, one above the maximum, before narrowing to int32_t, so an overlong text is
    // refused by the next check and cannot wrap to a small count.
    if (count == -1) count = text != nullptr ? int32_t(std::min<size_t>(std::wcslen(text), size_t(kMaxLength) + 1)) : 0;
    if (count < 0 || (count > 0 && text == nullptr) || int64_t(length_) + count > kMaxLength) return false;
    if (count > 0) {
        const int32_t before = length_;
        if (!SetLength(length_ + count)) return false;
        // Copies from the back because source and target overlap. `text` must not point into this
        // buffer, whose storage may just have been replaced.
        std::copy_backward(data_.get() + index, data_.get() + before, data_.get() + before + count);
        std::copy(text, text + count, data_.get() + index);
    }
    needsAnalysis_ = true;
    return true;
}

void TextEditBuffer::Clear()
{
    // The mask character and the font are left as they are, so they apply to whatever text comes
    // next.
    if (data_) Wipe(data_.get(), capacity_);
    data_.reset();
    capacity_ = 0;
    length_ = 0;
    WipeString(masked_);
    FreeScriptString(analysis_);
    needsAnalysis_ = true;
}

void TextEditBuffer::SetMaskCharacter(wchar_t mask)
{
    if (mask == mask_) return;
    mask_ = mask;
    needsAnalysis_ = true;
}

void TextEditBuffer::SetFont(const FontDescription* font)
{
    // Only the pointer is kept, so the description must stay alive while it is set. Unlike a
    // repeated mask, the same font set again still calls for a new analysis, since what it points
    // to may have changed.
    font_ = font;
    needsAnalysis_ = true;
}

Platform::HRESULT TextEditBuffer::Analyse()
{
    bool analysed = false;
    if (mask_ != 0) {
        // Only the masked copy is ever shaped.
        WipeString(masked_);
        // One mask character per unit of text, so a position in the masked copy is the same
        // position in the text.
        masked_.assign(size_t(TextLength()), mask_);
        analysed = AnalyseScriptString(analysis_, masked_, font_);
    } else {
        std::wstring text = Text();
        analysed = AnalyseScriptString(analysis_, text, font_);
        WipeString(text);
    }
    // The flag stays set after a failure, so the next position question tries again.
    if (!analysed) return Platform::E_FAIL;
    needsAnalysis_ = false;
    return Platform::S_OK;
}

Platform::HRESULT TextEditBuffer::CPtoX(int32_t& x, int32_t position, bool trailing)
{
    x = 0;
    if (needsAnalysis_) {
        if (const Platform::HRESULT result = Analyse(); Platform::Failed(result)) return result;
    }
    if (!analysis_) return Platform::E_FAIL;
    return Platform::Failed(analysis_->CPtoX(position, trailing, &x)) ? Platform::E_FAIL : Platform::S_OK;
}

void TextEditBuffer::XtoCP(int32_t& trailing, int32_t x, int32_t& position)
{
    if (needsAnalysis_) Analyse();
    position = 0;
    trailing = 0;
    if (!analysis_) return;
    int32_t cp = 0, edge = 0;
    if (Platform::Failed(analysis_->XtoCP(x, &cp, &edge))) return;
    const int32_t length = TextLength();
    // The analysed string has a NUL after the text, so a click can land on that NUL. With "abc",
    // cp 3 with edge 0 becomes (3, 1), the trailing side of the end.
    if (cp < 0) {
        cp = 0;
        edge = 0;
    } else if (cp >= length && edge == 0) {
        cp = length;
        edge = 1;
    }
    position = cp;
    trailing = edge;
}

void TextEditBuffer::PreviousWordStop(int32_t position, int32_t& out) const
{
    out = position;
    if (!analysis_ || analysis_->CharCount() <= 0) return;
    const Platform::Text::LogicalAttribute* attributes = analysis_->LogicalAttributes();
    // The last attribute is the count's - 1: starting at the count would read past them.
    for (int32_t i = std::min(position - 1, analysis_->CharCount() - 1); i >= 1; --i) {
        // Going back from 5 in "ab cd", index 3 is the first non-white character after white
        // space, so the answer is 3 unless a word stop is marked at 4. The loop ends at 1 because
        // it reads i - 1; index 0 is the fallback.
        if (attributes[i].wordStop || (!attributes[i].whiteSpace && attributes[i - 1].whiteSpace)) {
            out = i;
            return;
        }
    }
    out = 0;
}

void TextEditBuffer::NextWordStop(int32_t position, int32_t& out) const
{
    out = position;
    if (!analysis_ || analysis_->CharCount() <= 0) return;
    const Platform::Text::LogicalAttribute* attributes = analysis_->LogicalAttributes();
    const int32_t count = analysis_->CharCount();
    // Starts one past the position, so a stop at the position itself is not given again. It ends
    // before count - 1 because the body reads i + 1.
    for (int32_t i = std::max(std::min(position + 1, count), 0); i < count - 1; ++i) {
        if (attributes[i].wordStop) {
            out = i;
            return;
        }
        // In "ab cd" from 0, the space at 2 is followed by a character, so without an earlier word
        // stop the answer is 3.
        if (attributes[i].whiteSpace && !attributes[i + 1].whiteSpace) {
            out = i + 1;
            return;
        }
    }
    out = count - 1;
}

bool AnalyseScriptString(std::unique_ptr<Platform::Text::StringAnalysis>& analysis, const std::wstring& text,
                         const FontDescription* font)
{
    // The old analysis goes even if the font then turns out not to be ready, so a failure does not
    // leave the result of an earlier text.
    FreeScriptString(analysis);
    Platform::ID3DXFont* loaded = font != nullptr ? font->LoadedFont() : nullptr;
    if (loaded == nullptr) return false;
    // The terminating NUL is part of the analysed string.
    const int32_t length = int32_t(text.size()) + 1;
    // The glyph room is one and a half times the length plus 16: three characters and the NUL make
    // 4, giving 22.
    return !Platform::Failed(
        Platform::Text::AnalyseString(loaded->GetDC(), text.c_str(), length, length * 3 / 2 + 16, &analysis));
}

void FreeScriptString(std::unique_ptr<Platform::Text::StringAnalysis>& analysis)
{
    Platform::Text::FreeString(&analysis);
}

}  // namespace UI
