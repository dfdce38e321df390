// Text controls. Label shows one plain string in its font, word-wrapped and aligned,
// with tabs expanded, and sizes itself to the text. AdvancedLabel shows marked-up rich
// text laid out line by line and can carry tooltip ranges: stretches of its text over
// which invisible child frames show a given control as their tooltip.
#pragma once

#include "ui/Frame.h"
#include "ui/ControlInterfaces.h"
#include "ui/text/MarkupFormatter.h"
#include "ui/text/RichTextLayout.h"

#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

namespace UI {

enum TextAlign : int32_t {
    kTopLeft = 0,
    kTopCentre = 1,
    kTopRight = 2,
    kMiddleLeft = 3,
    kMiddleCentre = 4,
    kMiddleRight = 5,
    kBottomLeft = 6,
    kBottomCentre = 7,
    kBottomRight = 8,
};

// The text format flags of an alignment: word break always, vertical centre or bottom
// by row, centre or right by column; a code above 8 gives word break alone.
uint32_t TextFormatFlags(int32_t align);

// A text interface and an alignment interface that forward to a control's own
// GetText / SetText and GetTextAlign / SetTextAlign.
template <class T> class ForwardText final : public TextInterface {
public:
    explicit ForwardText(T& control) : control_(control) {}
    std::wstring GetText() const override { return control_.GetText(); }
    void SetText(const std::wstring& text) override { control_.SetText(text); }

private:
    T& control_;
};
template <class T> class ForwardTextAlign final : public TextAlignInterface {
public:
    explicit ForwardTextAlign(T& control) : control_(control) {}
    void SetTextAlign(int32_t align) override { control_.SetTextAlign(align); }
    int32_t GetTextAlign() const override { return control_.GetTextAlign(); }

private:
    T& control_;
};

class Label : public Frame {
public:
    Label();
    ~Label() override;

    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new Label(*this)); }
    void SetEnabled(bool enabled) override;
    void DrawBorder(const DrawContext& context) override;
    void OnResized() override;
    void OnScreenResized(ScreenSize size) override;
    void OnScaleChanged() override;
    void OnFontChanged() override;
    void AutoSizeToChildren(bool width, bool height) override;
    TextInterface* GetTextInterface() override { return &textInterface_; }
    TextAlignInterface* GetTextAlignInterface() override { return &alignInterface_; }

    virtual void ClearText() { SetText(L""); }
    virtual void OnTextChanged() { TextChanged.Invoke(this); }
    virtual void OnTextAlignChanged() { TextAlignChanged.Invoke(this); }
    virtual void OnChanged() { Changed.Invoke(this); }

    const std::wstring& GetText() const { return text_; }
    const std::wstring& GetDisplayText() const { return tabsExpanded_ ? displayText_ : text_; }
    void SetText(const std::wstring& text);
    int32_t GetTextAlign() const { return textAlign_; }
    void SetTextAlign(int32_t align);
    uint32_t GetFormatFlags() const { return formatFlags_; }
    int32_t GetTabSize() const { return tabSize_; }
    void SetTabSize(int32_t size) { tabSize_ = size; }
    bool GetExpandTabs() const { return expandTabs_; }
    void SetExpandTabs(bool expand) { expandTabs_ = expand; }
    uint32_t GetOutlineColour() const { return outlineColour_; }
    void SetOutlineColour(uint32_t colour) { outlineColour_ = colour; }
    uint32_t GetShadowColour() const { return shadowColour_; }
    void SetShadowColour(uint32_t colour) { shadowColour_ = colour; }

protected:
    Label(const Label& source);

private:
    // What setting and measuring the text read come first, then the change event it
    // raises: a list that sets the texts of many labels reads few lines of each.
    int32_t tabSize_ = 4;
    bool expandTabs_ = true;
    // The shown text has tabs expanded and is held apart; otherwise it is the text.
    bool tabsExpanded_ = false;
    uint32_t formatFlags_ = 0x10;
    int32_t textAlign_ = kTopLeft;
    std::wstring text_;

public:
    Event TextChanged;
    Event TextAlignChanged;
    Event Changed;

private:
    std::wstring displayText_;
    uint32_t outlineColour_ = 0;
    uint32_t shadowColour_ = 0;
    ForwardText<Label> textInterface_{*this};
    ForwardTextAlign<Label> alignInterface_{*this};
};

// Markup text, its plain text and its layout, rebuilt when read after a change.
struct RichText {
    static constexpr size_t kMaxLength = 65535;
    // With `keepTexts`, short texts laid out before (newest first) are kept and given back
    // when set again under the same formatter and style generation: a caption that goes
    // back and forth between a few texts is parsed and shaped once for each.
    static constexpr size_t kKeptTexts = 4;
    static constexpr size_t kKeptLength = 64;
    struct KeptText {
        std::wstring markup;
        std::wstring plain;
        RichTextLayout layout;
        const MarkupFormatter* formatter = nullptr;
        uint64_t generation = 0;
    };

    std::shared_ptr<MarkupFormatter> formatter;
    std::wstring markup_text;
    std::wstring plain_text;
    bool dirty = true;
    RichTextLayout layout;
    bool keepTexts = false;
    std::vector<KeptText> kept;
    // Which laying-out the layout and plain text hold: every rebuild (and every layout
    // taken back from the kept texts) gets a number never given before, so a measure
    // made under one number holds as long as the number stays.
    uint64_t stamp = 0;

    // False (nothing changes) for a text longer than kMaxLength.
    bool SetText(const std::wstring& markup);
    // Parses and shapes the markup; false leaves it dirty. An empty text clears the
    // plain text and layout and stays dirty.
    bool Rebuild();
    // Word stops of the shaped plain text around a position: the previous one (0 when
    // none) and the next one (the plain length when none).
    int32_t PreviousWordStop(int32_t position);
    int32_t NextWordStop(int32_t position);
    // Removes up to `count` characters of the markup at `index`; the count removed.
    int32_t RemoveCharacters(int32_t index, int32_t count);
    // The layout holds the markup as the formatter lays it out now: made by it from this
    // markup under the base style it has now (a style changed and changed back counts as
    // the same).
    bool LayoutCurrent() const;

private:
    // The formatter, generation, base style and markup the current layout was built from.
    const MarkupFormatter* builtWith_ = nullptr;
    uint64_t builtGeneration_ = 0;
    TextStyle builtStyle_;
    std::wstring builtMarkup_;
};

// A stretch [first, end) of the plain text and the control it shows as a tooltip.
struct TooltipRange {
    int32_t first = 0;
    int32_t end = 0;
    Control* tooltip = nullptr;
};

class AdvancedLabel : public Frame {
public:
    AdvancedLabel();
    ~AdvancedLabel() override;

    std::unique_ptr<Control> Clone() const override { return std::unique_ptr<Control>(new AdvancedLabel(*this)); }
    void SetEnabled(bool enabled) override;
    void Update(float now, float elapsed) override;
    void DrawBorder(const DrawContext& context) override;
    void SetFont(const FontDescription& font) override;
    void SetInheritedFont(const FontDescription& font) override { SetFont(font); }
    void OnResized() override;
    void OnScreenResized(ScreenSize size) override;
    void OnScaleChanged() override;
    void OnFontChanged() override;
    void OnMaxSizeChanged() override;
    void AutoSizeToChildren(bool width, bool height) override;
    void OnBackgroundColourChanged() override { RebuildStyle(); }
    void OnForegroundColourChanged() override;
    TextInterface* GetTextInterface() override { return &textInterface_; }
    TextAlignInterface* GetTextAlignInterface() override { return &alignInterface_; }

    virtual void SetFontIfChanged(const FontDescription& font) { AdvancedLabel::SetFont(font); }
    virtual void ClearText() { SetText(L""); }
    // Pixels along the whole text as one line.
    virtual bool GetCaretX(int32_t cp, bool trailing, int32_t& x);
    virtual bool HitTestX(int32_t x, int32_t& cp, int32_t& trailing);
    virtual bool GetCaretPosition(int32_t cp, bool trailing, int32_t& x, int32_t& y, int32_t& lineHeight);
    virtual void AddTooltipRange(int32_t first, int32_t length, Control* tooltip);
    virtual void SetRangeFramesMouseEnabled(bool enabled);
    virtual void RemoveTooltipRanges(Control* tooltip);
    virtual void ClearTooltipRanges();
    virtual void DeleteTooltipRanges() { DiscardTooltipRanges(false); }
    virtual int32_t GetTooltipRangeCount() const { return static_cast<int32_t>(tooltipRanges_.size()); }
    virtual void SetFormatter(std::shared_ptr<MarkupFormatter> formatter);
    virtual void OnTextChanged() { TextChanged.Invoke(this); }
    virtual void OnTextAlignChanged() { TextAlignChanged.Invoke(this); }
    virtual void OnChanged() { Changed.Invoke(this); }
    virtual bool MeasureLines();
    virtual void PlaceTooltipRanges();

    std::wstring GetText() const { return richText_.markup_text; }
    void SetText(const std::wstring& markup) { SetText(markup, false); }
    // False when the text is unchanged.
    bool SetText(const std::wstring& markup, bool silent);
    std::wstring GetPlainText();
    int32_t GetTextAlign() const { return textAlign_; }
    void SetTextAlign(int32_t align);
    // The base style's effect colours: text without its own outline or shadow markup is
    // drawn with an outline (or else a soft shadow) of these when their alpha is not 0.
    // They stay through a change of font, colour or formatter.
    void SetShadowColour(uint32_t argb);
    void SetOutlineColour(uint32_t argb);
    uint32_t GetShadowColour() const { return shadowColour_; }
    uint32_t GetOutlineColour() const { return outlineColour_; }
    std::shared_ptr<MarkupFormatter> GetFormatter() const { return richText_.formatter; }
    MarkupFormatter& OwnFormatter() { return formatter_; }
    int32_t GetLinesHeight(int32_t count) const;
    int32_t GetLineCount();
    const std::vector<LayoutLine>& Lines() const { return lines_; }
    PointF MeasuredSize() const { return {measuredWidth_, measuredHeight_}; }
    // The frames placed for one tooltip control, in no particular order.
    std::vector<Control*> RangeFrames(Control* tooltip) const;
    size_t RangeFrameCount() const { return rangeFrames_.size(); }
    bool NeedsMeasure() const { return needsMeasure_; }

    Event TextChanged;
    Event TextAlignChanged;
    Event Changed;

protected:
    AdvancedLabel(const AdvancedLabel& source);
    // Removes the range frames and forgets the ranges; each tooltip control is deleted
    // unless keepUnowned and it is not owned by its parent.
    void DiscardTooltipRanges(bool keepUnowned);
    // For single-line editors of the text: the text itself, its lines and measured
    // size, the ranges and their frames.
    RichText& Rich() { return richText_; }
    std::vector<LayoutLine>& MutableLines()
    {
        linesMemo_ = {};
        return lines_;
    }
    void SetMeasuredSize(float width, float height)
    {
        measuredWidth_ = width;
        measuredHeight_ = height;
    }
    void SetNeedsMeasure(bool needs) { needsMeasure_ = needs; }
    const std::vector<TooltipRange>& TooltipRanges() const { return tooltipRanges_; }
    void RemoveRangeFrames();
    // A range frame at `rect` (units) showing the range's tooltip.
    Control* AddRangeFrameAt(const TooltipRange& range, const RectF& rect);
    // Sizes to the text, measures the lines and places the ranges again.
    void MeasureNow();

private:
    void AddRangeFrame(const TooltipRange& range, PointF from, PointF to);
    // The text's size for a wrap width (units), measured again only when the laid-out
    // text, the wrap width or the scale changed since the last measure.
    PointF MeasuredTextSize(float wrap);
    void RebuildStyle();
    // Writes the effect colours into the base style of the own and the current formatter.
    void ApplyEffectColours();
    // The own formatter's base style is already the label's font, colours and scale.
    bool StyleUnchanged() const;
    float FormatterScale() const;

    ForwardText<AdvancedLabel> textInterface_{*this};
    ForwardTextAlign<AdvancedLabel> alignInterface_{*this};
    std::vector<TooltipRange> tooltipRanges_;
    std::unordered_multimap<Control*, Control*> rangeFrames_{8};
    bool rangeFramesMouseEnabled_ = true;
    MarkupFormatter formatter_;
    std::shared_ptr<MarkupFormatter> formatterRef_;
    std::vector<LayoutLine> lines_;
    RichText richText_;
    float measuredWidth_ = 0.0f;
    float measuredHeight_ = 0.0f;
    // What the last measure and the last line breaking were made from (stamp 0: none):
    // the same laid-out text at the same wrap width and scale measures and breaks the
    // same.
    struct SizeMemo {
        uint64_t stamp = 0;
        float wrap = 0.0f;
        PointF scale;
        PointF size;
    } sizeMemo_;
    struct LinesMemo {
        uint64_t stamp = 0;
        uint32_t wrap = 0;
    } linesMemo_;
    bool needsMeasure_ = false;
    int32_t textAlign_ = kTopLeft;
    uint32_t shadowColour_ = 0;
    uint32_t outlineColour_ = 0;
    bool effectColoursSet_ = false;
};

}  // namespace UI
