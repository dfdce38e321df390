// Label and AdvancedLabel: plain and rich text, measured, wrapped, aligned and drawn.
#include "ui/controls/Label.h"

#include "app/MathHelpers.h"

#include "ui/ControlTypes.h"
#include "ui/controls/ClickableFrame.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace UI {

// The code is a cell of a three by three grid, row times three plus column. Code 5 is row 1,
// column 2, which gives 0x10 | 4 | 2 = 0x16. The top row and the left column add no flag, and a
// negative code gives 0x10 alone, like one above 8.
uint32_t TextFormatFlags(int32_t align)
{
    if (align < 0 || align > 8) return 0x10;
    uint32_t flags = 0x10;
    const int32_t row = align / 3, column = align % 3;
    if (row == 1) flags |= 4;
    if (row == 2) flags |= 8;
    if (column == 1) flags |= 1;
    if (column == 2) flags |= 2;
    return flags;
}

namespace {

// Wrap width in units for a limit and the horizontal padding: 0 when the limit is
// inside the padding, else the room left, truncated.
float WrapWidth(float limit, const Insets& padding)
{
    // With paddings of 4 and 4, a limit of 100.5 leaves 92.5 and gives 92, while a limit of 7
    // gives 0 instead of a negative width.
    if (limit < padding.left + padding.right) return 0.0f;
    return std::floor(limit - padding.left - padding.right);
}

// Guards Label's size-to-text against the resize it causes, process-wide.
bool g_labelResizing = false;

// A number no laid-out text had before (main thread only, as all of the UI).
uint64_t NewLayoutStamp()
{
    // Counting starts at 1, so 0 stays free to mean "nothing laid out yet" in the memos that store
    // a stamp.
    static uint64_t last = 0;
    return ++last;
}

}  // namespace

// --- Label ---

Label::Label()
{
    AddTypeId(kLabelTypeId);
    SetAutoSize(true, true);
}

// The events and the two forwarding interfaces are left out of the list on purpose of their types:
// the copy's events start fresh, and its interfaces bind to the copy through their member
// initializers, not to the source.
Label::Label(const Label& source)
    : Frame(source),
      tabSize_(source.tabSize_),
      expandTabs_(source.expandTabs_),
      tabsExpanded_(source.tabsExpanded_),
      formatFlags_(source.formatFlags_),
      textAlign_(source.textAlign_),
      text_(source.text_),
      displayText_(source.displayText_),
      outlineColour_(source.outlineColour_),
      shadowColour_(source.shadowColour_)
{
}

Label::~Label() = default;

void Label::SetEnabled(bool enabled)
{
    Control::SetEnabled(enabled);
    SaturateForEnabled(*this);
}

void Label::SetText(const std::wstring& text)
{
    // An equal text returns before any measuring and raises no event. The tab settings are applied
    // to the text only past this point, so a changed tab size shows with the next different text.
    if (text == text_) return;
    text_ = text;
    // Most texts have no tab: they are shown as they stand, without a second copy.
    if (tabsExpanded_) displayText_.clear();
    tabsExpanded_ = expandTabs_ && text_.find(L'\t') != std::wstring::npos;
    if (tabsExpanded_) {
        displayText_ = text_;
        // Each tab becomes a fixed run of spaces, not a jump to a column: with a tab size of 4,
        // "a\tb" becomes "a", four spaces, "b". A size of zero or less removes the tabs. The
        // replacement holds no tab, so the search ends.
        const std::wstring spaces(static_cast<size_t>(tabSize_ > 0 ? tabSize_ : 0), L' ');
        for (size_t at = displayText_.find(L'\t'); at != std::wstring::npos; at = displayText_.find(L'\t'))
            displayText_.replace(at, 1, spaces);
    }
    // The label takes its new size before the event is raised, so a handler that reads the size
    // sees the one for the new text.
    const AutoSizeInterface::Flags flags = GetAutoSize();
    AutoSizeToChildren(flags.width, flags.height);
    OnTextChanged();
}

void Label::SetTextAlign(int32_t align)
{
    // The flags are stored beside the code because measuring and drawing both use them; setting
    // one without the other would wrap or place the text differently from what GetTextAlign
    // reports.
    textAlign_ = align;
    formatFlags_ = TextFormatFlags(align);
    OnTextAlignChanged();
}

// When the width is free, the text wraps at the maximum width; when only the height is free, it
// wraps at the present width. The padding is taken off before measuring and added back to the
// result. With no flag set, this only clears the pending mark.
void Label::AutoSizeToChildren(bool width, bool height)
{
    if (width || height) {
        // The early returns here and below skip clearing the pending mark, so a label without a
        // loaded font or with a zero maximum still counts as waiting for its size.
        if (!GetFont().LoadedFont()) return;
        const Insets p = GetPadding();
        if (width && height) {
            if (GetMaxWidth() == 0.0f) return;
            // With a maximum width of 200 and 5 units of padding on each side, the text wraps at
            // 190. If it then measures 120 by 18, with 2 units above and below, the label becomes
            // 130 by 22.
            const PointF size = MeasureText(formatFlags_, GetFont(), WrapWidth(GetMaxWidth(), p), GetDisplayText());
            SetSize(size.x + p.left + p.right, size.y + p.top + p.bottom);
        } else if (width) {
            if (GetMaxWidth() == 0.0f) return;
            const PointF size = MeasureText(formatFlags_, GetFont(), WrapWidth(GetMaxWidth(), p), GetDisplayText());
            SetWidth(p.left + size.x + p.right);
        } else {
            if (GetMaxHeight() == 0.0f) return;
            const PointF size = MeasureText(formatFlags_, GetFont(), WrapWidth(GetWidth(), p), GetDisplayText());
            SetHeight(p.top + size.y + p.bottom);
        }
    }
    ClearAutoSizePending();
}

void Label::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    const std::wstring& shown = GetDisplayText();
    if (shown.empty()) return;
    const Insets p = GetPadding();
    const PointF size = GetSize();
    // The text is drawn after the frame's own border, in the box left inside the padding, and with
    // the same flags it was measured with, so it breaks into lines as measured.
    DrawText(context, GetFont(), shown, static_cast<int32_t>(shown.size()),
             {p.left, p.top, size.x - p.right, size.y - p.bottom}, formatFlags_, GetForegroundColour(), outlineColour_,
             shadowColour_);
}

void Label::OnFontChanged()
{
    Frame::OnFontChanged();
    // A new font only marks the size as out of date; a change of scale, by contrast, sizes the
    // label at once.
    MarkAutoSizePending();
}

void Label::OnScreenResized(ScreenSize size)
{
    MarkAutoSizePending();
    Frame::OnScreenResized(size);
}

void Label::OnScaleChanged()
{
    Frame::OnScaleChanged();
    const AutoSizeInterface::Flags flags = GetAutoSize();
    AutoSizeToChildren(flags.width, flags.height);
}

void Label::OnResized()
{
    Frame::OnResized();
    // Sizing to the text sets the size and so comes back here; without the guard it would start
    // another sizing from within the first. The flag is shared, so a different label resized
    // during this time also runs only the Frame part.
    if (g_labelResizing) return;
    g_labelResizing = true;
    const AutoSizeInterface::Flags flags = GetAutoSize();
    AutoSizeToChildren(flags.width, flags.height);
    g_labelResizing = false;
}

// --- RichText ---

bool RichText::SetText(const std::wstring& markup)
{
    if (markup == markup_text) return true;
    // The length is tested before anything is touched, so a refused text leaves the old markup,
    // plain text and layout as they were.
    if (markup.size() > kMaxLength) return false;
    if (!keepTexts) {
        kept.clear();
    } else if (!dirty && !markup_text.empty() && markup_text.size() <= kKeptLength && builtWith_ != nullptr) {
        // Only an up-to-date, non-empty, short and successfully built text gets here. The oldest
        // entry falls off the back when four are held. The moves empty the current plain text and
        // layout, which is why the text must be marked dirty right after.
        if (kept.size() == kKeptTexts) kept.pop_back();
        kept.insert(kept.begin(), KeptText{std::move(markup_text), std::move(plain_text), std::move(layout), builtWith_,
                                          builtGeneration_});
    }
    markup_text = markup;
    dirty = true;
    // The style generation has to match as well as the markup: the same markup laid out under an
    // earlier style would bring back old fonts or colours.
    const auto same = [&](const KeptText& text) {
        return text.markup == markup && text.formatter == formatter.get() && text.generation == formatter->Generation();
    };
    if (formatter) {
        if (const auto found = std::find_if(kept.begin(), kept.end(), same); found != kept.end()) {
            // A kept text becomes the current one and leaves the list, so no text is in both
            // places. The built-from fields are restored with it, since LayoutCurrent compares
            // them, and a fresh stamp keeps a memo made for the previous text from matching.
            // Without a find, the text stays dirty until it is next read.
            plain_text = std::move(found->plain);
            layout = std::move(found->layout);
            builtWith_ = found->formatter;
            builtGeneration_ = found->generation;
            builtStyle_ = std::as_const(*formatter).BaseStyle();
            builtMarkup_ = markup_text;
            kept.erase(found);
            stamp = NewLayoutStamp();
            dirty = false;
        }
    }
    return true;
}

bool RichText::Rebuild()
{
    // The stamp changes before anything can fail, so sizes and lines remembered for the old layout
    // are dropped even when this rebuild does not succeed.
    stamp = NewLayoutStamp();
    if (markup_text.empty()) {
        plain_text.clear();
        layout.ReplaceRuns({});
        return true;
    }
    if (!formatter) {
        plain_text.clear();
        layout.ReplaceRuns({});
        return false;
    }
    std::vector<MarkupRun> runs;
    // A writable look at the style during parsing counts too: read the generation first.
    const uint64_t generation = formatter->Generation();
    formatter->Parse(runs, plain_text, markup_text);
    layout.ReplaceRuns(std::move(runs));
    // Cleared until shaping has succeeded: after a failure LayoutCurrent answers false and SetText
    // does not put the half-made layout among the kept texts.
    builtWith_ = nullptr;
    if (!layout.Itemize(plain_text) || !layout.Shape(plain_text)) return false;
    builtWith_ = formatter.get();
    builtGeneration_ = generation;
    builtStyle_ = std::as_const(*formatter).BaseStyle();
    builtMarkup_ = markup_text;
    dirty = false;
    return true;
}

bool RichText::LayoutCurrent() const
{
    // The markup is compared too because RemoveCharacters edits it in place, without going through
    // SetText.
    if (!formatter || builtWith_ != formatter.get() || builtMarkup_ != markup_text) return false;
    // An equal generation settles it at once. A different one may come from a writable look that
    // changed nothing, so the styles are then compared field by field, which can save a new parse.
    if (builtGeneration_ == formatter->Generation()) return true;
    const TextStyle& now = std::as_const(*formatter).BaseStyle();
    const TextStyle& then = builtStyle_;
    return now.face == then.face && now.size == then.size && now.bold == then.bold && now.italic == then.italic &&
           now.font.SameAs(then.font) && now.colour == then.colour && now.backgroundColour == then.backgroundColour &&
           now.outlineColour == then.outlineColour && now.shadowColour == then.shadowColour;
}

// Walks the segments from the last to the first, and each one backwards from just before the
// position. In "one two" as a single segment, position 7 reaches index 4, a letter after a space,
// and returns 4 unless an attribute marks a later stop; position 4 finds none and returns 0.
int32_t RichText::PreviousWordStop(int32_t position)
{
    if (dirty && !Rebuild()) return 0;
    const auto& segments = layout.Segments();
    for (auto it = segments.rbegin(); it != segments.rend(); ++it) {
        const ShapedSegment& segment = *it;
        if (int64_t{segment.start} >= position) continue;
        // The smaller of the two lengths bounds the index, so a segment with fewer attributes than
        // characters is never read past its attributes.
        const auto count = static_cast<int32_t>(std::min<size_t>(segment.length, segment.logical.size()));
        // The segment's first character is not tested: it has no attribute before it here.
        for (int32_t i = std::min(position - static_cast<int32_t>(segment.start) - 1, count - 1); i >= 1; --i) {
            const auto& attributes = segment.logical;
            if (attributes[size_t(i)].wordStop || (!attributes[size_t(i)].whiteSpace && attributes[size_t(i - 1)].whiteSpace))
                return static_cast<int32_t>(segment.start) + i;
        }
    }
    return 0;
}

int32_t RichText::NextWordStop(int32_t position)
{
    // A text that cannot be rebuilt sends the caret to the end of whatever plain text is held, as
    // a text without further stops does.
    if (dirty && !Rebuild()) return static_cast<int32_t>(plain_text.size());
    const auto& segments = layout.Segments();
    for (size_t s = 0; s < segments.size(); ++s) {
        const ShapedSegment& segment = segments[s];
        const auto count = static_cast<int32_t>(std::min<size_t>(segment.length, segment.logical.size()));
        const int64_t start = segment.start;
        // Segments that end at or before the position cannot hold a later stop.
        if (start + count <= position) continue;
        int64_t from = position - start + 1;
        if (position < start || from >= count) from = 0;
        for (auto i = static_cast<int32_t>(from); i < count; ++i) {
            const auto& attribute = segment.logical[size_t(i)];
            if (attribute.wordStop) return static_cast<int32_t>(start) + i;
            // The character after a segment's last is the next segment's first; past
            // the end of the text it counts as not white space.
            bool nextWhite = false;
            if (i + 1 < count) nextWhite = segment.logical[size_t(i + 1)].whiteSpace;
            else if (s + 1 < segments.size() && !segments[s + 1].logical.empty())
                nextWhite = segments[s + 1].logical[0].whiteSpace;
            // The stop is the place after the last white space of a run, not the space itself. In
            // "one two" from position 0, the space at index 3 is followed by a letter, so the
            // result is 4.
            if (attribute.whiteSpace && !nextWhite) return static_cast<int32_t>(start) + i + 1;
        }
    }
    return static_cast<int32_t>(plain_text.size());
}

int32_t RichText::RemoveCharacters(int32_t index, int32_t count)
{
    int32_t removed = 0;
    // The index stays put because the rest of the text moves down with each erase. From "abcdef",
    // index 4 and count 5 remove two characters and return 2. A negative index or a count of zero
    // or less removes nothing. The plain text keeps its old content until the next rebuild.
    while (removed < count && !markup_text.empty() && index >= 0 && size_t(index) < markup_text.size()) {
        markup_text.erase(size_t(index), 1);
        dirty = true;
        ++removed;
    }
    return removed;
}

// --- AdvancedLabel ---

namespace {

// The formatter is a member of the label: the shared pointer to it deletes nothing.
void InlineMemberDeleter(MarkupFormatter*) {}

// Rebuilds a dirty text; false when there is none to read after that.
bool Ready(RichText& text)
{
    if (text.dirty && !text.Rebuild()) return false;
    // Rebuild returns true for an empty markup but leaves it dirty, so this second test is what
    // makes an empty text count as nothing to read.
    return !text.dirty;
}

}  // namespace

// Comparing a formatter pointer with formatterRef_ is how the rest of the class tells its own
// formatter from a shared one. As the pointer does not keep the formatter alive, a holder of it
// must not outlast the label.
AdvancedLabel::AdvancedLabel() : formatterRef_(&formatter_, &InlineMemberDeleter)
{
    richText_.formatter = formatterRef_;
    // Only the label's own formatter is known to parse a text the same way while its
    // style stays; another may colour by rules of its owner.
    richText_.keepTexts = true;
    AddTypeId(kAdvancedLabelTypeId);
    SetAutoSize(true, true);
    RebuildStyle();
}

AdvancedLabel::AdvancedLabel(const AdvancedLabel& source)
    : Frame(source),
      tooltipRanges_(source.tooltipRanges_),
      rangeFramesMouseEnabled_(source.rangeFramesMouseEnabled_),
      formatter_(source.formatter_),
      formatterRef_(&formatter_, &InlineMemberDeleter),
      textAlign_(source.textAlign_),
      shadowColour_(source.shadowColour_),
      outlineColour_(source.outlineColour_),
      effectColoursSet_(source.effectColoursSet_)
{
    // The source's own formatter lives inside the source, so the copy must point to its own
    // instead; a formatter set from outside is shared by both labels.
    richText_.formatter = source.richText_.formatter == source.formatterRef_ ? formatterRef_ : source.richText_.formatter;
    richText_.keepTexts = richText_.formatter == formatterRef_;
    // Frame copied the source's children: the range frames of the source are not ours.
    for (const auto& entry : source.rangeFrames_) {
        const int32_t index = source.Children().IndexOf(entry.second);
        if (index >= 0 && index < Children().Count()) Children().RemoveAt(index);
    }
    PlaceTooltipRanges();
    RebuildStyle();
}

AdvancedLabel::~AdvancedLabel()
{
    // Only tooltip controls owned by their parent are deleted along with the label; the others are
    // left to whoever holds them.
    DiscardTooltipRanges(true);
}

void AdvancedLabel::SetEnabled(bool enabled)
{
    Control::SetEnabled(enabled);
    SaturateForEnabled(*this);
}

// The text gets a single scale factor although the label has one for each axis: the horizontal one
// in kScaleX mode, 1 when unscaled, and the vertical one in every other mode.
float AdvancedLabel::FormatterScale() const
{
    switch (GetScaleMode()) {
    case kScaleNone: return 1.0f;
    case kScaleX: return GetScale().x;
    default: return GetScale().y;
    }
}

bool AdvancedLabel::StyleUnchanged() const
{
    const FontDescription& font = GetFont();
    const TextStyle& base = formatter_.BaseStyle();
    // The cheap fields are compared before the fonts, which may need a scaled copy. The background
    // is expected to be 0 because RebuildStyle always passes 0. The outline and shadow colours are
    // not looked at here: ApplyEffectColours writes them and marks the text dirty itself.
    if (base.face != font.FaceName() || base.size != font.PointSize() || base.bold != (font.Bold() ? 1 : 0) ||
        base.italic != (font.Italic() ? 1 : 0) || base.colour != GetForegroundColour() || base.backgroundColour != 0)
        return false;
    // The font at the formatter's scale, made only when the scales differ.
    const float scale = std::max(FormatterScale(), FontDescription::kMinimumScale);
    if (font.Scale() == scale) return font.SameAs(base.font);
    FontDescription scaled;
    scaled.CopyFrom(font);
    scaled.SetScale(scale);
    return scaled.SameAs(base.font);
}

void AdvancedLabel::RebuildStyle()
{
    // This must compare before the base font is overwritten below. The look goes through a const
    // reference because a writable one would count as a change of style.
    if (!GetFont().SameKey(std::as_const(formatter_).BaseStyle().font)) MarkAutoSizePending();
    // The text is laid out again only when its style really changed: a label re-parented,
    // rescaled to the same scale or given its own colour again keeps its layout. Another
    // formatter may colour by rules of its owner, so its text is always laid out again.
    const bool own = richText_.formatter == formatterRef_;
    if (own && StyleUnchanged()) {
        // A style written through the formatter's own look at it still counts.
        richText_.dirty = !richText_.LayoutCurrent();
        return;
    }
    // The label's own formatter is kept up to date even while another is in use, so it already has
    // the right font when SetFormatter goes back to it.
    formatter_.SetBaseFont(GetFont(), GetForegroundColour(), 0);
    if (richText_.formatter) {
        if (richText_.formatter.get() != &formatter_)
            richText_.formatter->SetBaseFont(GetFont(), GetForegroundColour(), 0);
        richText_.formatter->SetScale(FormatterScale());
    }
    richText_.dirty = !own || !richText_.LayoutCurrent();
}

bool AdvancedLabel::SetText(const std::wstring& markup, bool silent)
{
    if (markup == richText_.markup_text) return false;
    // Ranges are positions in the old plain text and mean nothing in the new one, so they go
    // first, along with the tooltip controls owned by their parents.
    DiscardTooltipRanges(true);
    richText_.SetText(markup);
    needsMeasure_ = true;
    const AutoSizeInterface::Flags flags = GetAutoSize();
    // Sizing comes before line breaking because MeasureLines wraps at the label's current width. A
    // silent call does all of this work and leaves out only the event.
    AutoSizeToChildren(flags.width, flags.height);
    needsMeasure_ = MeasureLines();
    PlaceTooltipRanges();
    if (!silent) OnTextChanged();
    return true;
}

std::wstring AdvancedLabel::GetPlainText()
{
    if (richText_.dirty) richText_.Rebuild();
    return richText_.plain_text;
}

void AdvancedLabel::SetTextAlign(int32_t align)
{
    if (align == textAlign_) return;
    textAlign_ = align;
    needsMeasure_ = true;
    OnTextAlignChanged();
}

int32_t AdvancedLabel::GetLinesHeight(int32_t count) const
{
    int32_t height = 0;
    // Lines beyond those present add nothing and a negative count gives 0. With heights of 18, 18
    // and 24, a count of 2 gives 36. Nothing is measured here; the sum is of the lines as last
    // broken.
    for (int32_t i = 0; i < count && i < static_cast<int32_t>(lines_.size()); ++i) height += lines_[size_t(i)].height;
    return height;
}

void AdvancedLabel::MeasureNow()
{
    const AutoSizeInterface::Flags flags = GetAutoSize();
    AutoSizeToChildren(flags.width, flags.height);
    needsMeasure_ = MeasureLines();
    PlaceTooltipRanges();
}

int32_t AdvancedLabel::GetLineCount()
{
    if (needsMeasure_) MeasureNow();
    return static_cast<int32_t>(lines_.size());
}

// Breaks the text into lines at the inner width and returns true when that was done. Without room
// or text it returns false and leaves no lines.
bool AdvancedLabel::MeasureLines()
{
    const Insets p = GetPadding();
    const float width = GetWidth();
    const auto none = [this] {
        lines_.clear();
        // The memo is emptied with the lines; otherwise a return to the same text and width would
        // match it and leave the list empty.
        linesMemo_ = {};
        return false;
    };
    if (width == 0.0f || width < p.left + p.right) return none();
    if (richText_.dirty) richText_.Rebuild();
    if (richText_.plain_text.empty()) return none();
    const PointF scale = GetScale();
    // Lines are broken in pixels while width and padding are in units. A width of 200 with padding
    // of 10 on each side at scale 1.5 gives 180 * 1.5 + 0.5 = 270.5 before the conversion.
    const float pixels = (width - p.left - p.right) * scale.x + 0.5f;
    // A width or scale that is not a number (a label not yet under a screen) wraps at 0.
    const uint32_t wrap = Utility::CheckedFloatToInt<uint32_t>(pixels);
    if (linesMemo_.stamp != richText_.stamp || linesMemo_.wrap != wrap) {
        lines_.clear();
        richText_.layout.BreakLines(lines_, richText_.plain_text, wrap);
        linesMemo_ = {richText_.stamp, wrap};
    }
    const AutoSizeInterface::Flags flags = GetAutoSize();
    // With both directions sized to the text, AutoSizeToChildren has already stored the measured
    // size. Otherwise a direction that is not auto-sized is filled in from the lines: widths of 80
    // and 120 and heights of 18 each give 120 by 36 pixels, turned into units.
    if (!(flags.width && flags.height)) {
        int32_t widest = 0, sum = 0;
        for (const LayoutLine& line : lines_) {
            widest = std::max(widest, line.width);
            sum += line.height;
        }
        if (!flags.width && !flags.height) {
            const PointF units = ToUnits(static_cast<float>(widest), static_cast<float>(sum));
            measuredWidth_ = units.x;
            measuredHeight_ = units.y;
        } else if (flags.height) {
            measuredWidth_ = static_cast<float>(widest) / scale.x;
        } else {
            measuredHeight_ = static_cast<float>(sum) / scale.y;
        }
    }
    return true;
}

void AdvancedLabel::AutoSizeToChildren(bool width, bool height)
{
    if (width || height) {
        const Insets p = GetPadding();
        const float limit = width ? GetMaxWidth() : GetWidth();
        if (width) measuredWidth_ = 0.0f;
        if (height && !width) measuredHeight_ = 0.0f;
        if (width && height) measuredHeight_ = 0.0f;
        // The limit that matters is the maximum width when the width is free, else the maximum
        // height. Returning here leaves the sizing pending, with the measured values just set to
        // 0.
        if (width ? GetMaxWidth() == 0.0f : GetMaxHeight() == 0.0f) return;
        const float wrap = limit < p.left + p.right ? 0.0f : std::trunc(limit - p.left - p.right);
        const PointF measured = MeasuredTextSize(wrap);
        if (width && height) {
            measuredWidth_ = measured.x;
            measuredHeight_ = measured.y;
            SetSize(p.left + p.right + measured.x, measured.y + p.top + p.bottom);
        } else if (width) {
            measuredWidth_ = measured.x;
            SetWidth(p.left + measured.x + p.right);
        } else {
            measuredHeight_ = measured.y;
            SetHeight(p.top + measured.y + p.bottom);
        }
    }
    // This comes last because OnResized marks the sizing pending again when the size set above
    // reaches it; clearing any earlier would leave the label waiting for a sizing it has just had.
    ClearAutoSizePending();
}

PointF AdvancedLabel::MeasuredTextSize(float wrap)
{
    if (richText_.dirty) richText_.Rebuild();
    const PointF scale = GetScale();
    // The scale is part of the key because a rescaled label can ask for the same wrap width in
    // units and still measure differently.
    if (sizeMemo_.stamp == richText_.stamp && sizeMemo_.wrap == wrap && sizeMemo_.scale == scale) return sizeMemo_.size;
    const std::wstring& plain = richText_.plain_text;
    const PointF size = MeasureTextLayout(*this, richText_.layout, plain, static_cast<int32_t>(plain.size()) - 1, wrap);
    sizeMemo_ = {richText_.stamp, wrap, scale, size};
    return size;
}

void AdvancedLabel::DrawBorder(const DrawContext& context)
{
    Frame::DrawBorder(context);
    if (lines_.empty()) return;
    const Insets p = GetPadding();
    const PointF size = GetSize();
    RectF box{p.left, p.top, size.x - p.right, size.y - p.bottom};
    const float boxHeight = box.bottom - box.top;
    // Vertical alignment is done here by moving the top of the box, and only when the label does
    // not fit its height to the text and has room to spare. A text 40 high in a box of 100 moves
    // down 30 for the middle row and 60 for the bottom row. The column is left to the drawing
    // call, which gets the alignment code.
    if (!GetAutoSize().height && measuredHeight_ < boxHeight) {
        const int32_t row = textAlign_ / 3;
        if (row == 1) box.top += (boxHeight - measuredHeight_) * 0.5f;
        else if (row == 2) box.top += boxHeight - measuredHeight_;
    }
    if (!Ready(richText_)) return;
    DrawLaidOutText(static_cast<int32_t>(richText_.plain_text.size()), context, richText_.layout, lines_.data(),
                    static_cast<int32_t>(lines_.size()), richText_.plain_text, 0, box, textAlign_, 0);
}

void AdvancedLabel::SetFont(const FontDescription& font)
{
    FontDescription wanted;
    wanted.CopyFrom(font);
    // The copy is acquired first so that its loaded font can be compared with the current one. An
    // equal font stops here, without a new style or a new measure.
    wanted.Acquire();
    if (wanted.LoadedFont() == GetFont().LoadedFont() && wanted.SameKey(GetFont())) return;
    Frame::SetFont(font);
    if (!richText_.markup_text.empty()) MeasureNow();
}

void AdvancedLabel::OnFontChanged()
{
    Frame::OnFontChanged();
    RebuildStyle();
}

void AdvancedLabel::OnForegroundColourChanged()
{
    Frame::OnForegroundColourChanged();
    RebuildStyle();
}

void AdvancedLabel::OnScaleChanged()
{
    Frame::OnScaleChanged();
    // The formatter gets the scale before RebuildStyle runs. For the own formatter the style may
    // then already match the label, and LayoutCurrent, which remembers the style the layout was
    // built with, decides whether to lay out again.
    if (richText_.formatter) richText_.formatter->SetScale(FormatterScale());
    RebuildStyle();
    const AutoSizeInterface::Flags flags = GetAutoSize();
    AutoSizeToChildren(flags.width, flags.height);
}

void AdvancedLabel::OnScreenResized(ScreenSize size)
{
    Frame::OnScreenResized(size);
    needsMeasure_ = true;
    MarkAutoSizePending();
}

void AdvancedLabel::OnResized()
{
    MarkAutoSizePending();
    // A measure that was already due is made now, at the new width, and stays due only if it
    // fails. If none was due, this resize makes one due, and Update or GetLineCount takes it up
    // later.
    needsMeasure_ = needsMeasure_ ? !MeasureLines() : true;
    Frame::OnResized();
}

void AdvancedLabel::OnMaxSizeChanged()
{
    MarkAutoSizePending();
    needsMeasure_ = needsMeasure_ ? !MeasureLines() : true;
    Frame::OnMaxSizeChanged();
}

void AdvancedLabel::Update(float now, float elapsed)
{
    Frame::Update(now, elapsed);
    if (needsMeasure_) {
        // A measure that fails, for want of text or width, stays due and is tried again at the
        // next update. The range frames follow the lines, so they are placed anew as well.
        needsMeasure_ = !MeasureLines();
        PlaceTooltipRanges();
    }
}

void AdvancedLabel::SetFormatter(std::shared_ptr<MarkupFormatter> formatter)
{
    if (formatter == richText_.formatter) return;
    // Another formatter may turn the same markup into different plain text, so the old positions
    // are given up.
    DiscardTooltipRanges(true);
    // Passing null goes back to the label's own formatter, so the text is not left without one.
    richText_.formatter = formatter ? std::move(formatter) : formatterRef_;
    richText_.keepTexts = richText_.formatter == formatterRef_;
    richText_.kept.clear();
    richText_.dirty = true;
    RebuildStyle();
    richText_.formatter->SetScale(FormatterScale());
    // A new formatter keeps its own outline and shadow until one of the label's colour setters has
    // been called; from then on the label's colours are written into each formatter it is given.
    if (effectColoursSet_) ApplyEffectColours();
    MarkAutoSizePending();
    MeasureNow();
}

void AdvancedLabel::SetShadowColour(uint32_t argb)
{
    // Set even when the colour is unchanged, so that choosing the default colour explicitly is
    // also carried over to a later formatter.
    effectColoursSet_ = true;
    if (argb == shadowColour_ && std::as_const(formatter_).BaseStyle().shadowColour == argb) return;
    shadowColour_ = argb;
    ApplyEffectColours();
}

void AdvancedLabel::SetOutlineColour(uint32_t argb)
{
    effectColoursSet_ = true;
    if (argb == outlineColour_ && std::as_const(formatter_).BaseStyle().outlineColour == argb) return;
    outlineColour_ = argb;
    ApplyEffectColours();
}

void AdvancedLabel::ApplyEffectColours()
{
    // With the own formatter in use, both entries are the same object and the second pass writes
    // the same values again.
    for (MarkupFormatter* formatter : {&formatter_, richText_.formatter.get()}) {
        if (formatter == nullptr) continue;
        TextStyle& base = formatter->BaseStyle();
        base.shadowColour = shadowColour_;
        base.outlineColour = outlineColour_;
    }
    richText_.dirty = true;
}

bool AdvancedLabel::GetCaretX(int32_t cp, bool trailing, int32_t& x)
{
    if (!Ready(richText_)) return false;
    return richText_.layout.CPtoX(cp, trailing, x);
}

bool AdvancedLabel::HitTestX(int32_t x, int32_t& cp, int32_t& trailing)
{
    if (!Ready(richText_)) return false;
    return richText_.layout.XtoCP(x, cp, trailing);
}

bool AdvancedLabel::GetCaretPosition(int32_t cp, bool trailing, int32_t& x, int32_t& y, int32_t& lineHeight)
{
    if (!GetCaretX(cp, trailing, x)) return false;
    y = 0;
    for (const LayoutLine& line : lines_) {
        if (line.start + line.count < cp) {
            x -= line.width;
            y += line.height;
            continue;
        }
        lineHeight = line.height;
        return true;
    }
    return false;
}

void AdvancedLabel::AddTooltipRange(int32_t first, int32_t length, Control* tooltip)
{
    // The range is stored with its end excluded: first 5 and length 3 cover 5 up to 8. Adding one
    // range replaces the frames of all ranges.
    tooltipRanges_.push_back({first, first + length, tooltip});
    PlaceTooltipRanges();
}

void AdvancedLabel::SetRangeFramesMouseEnabled(bool enabled)
{
    if (enabled == rangeFramesMouseEnabled_) return;
    rangeFramesMouseEnabled_ = enabled;
    // Existing frames are switched here; later ones read the stored flag when they are made.
    for (const auto& entry : rangeFrames_) entry.second->SetMouseEnabled(enabled);
}

void AdvancedLabel::RemoveTooltipRanges(Control* tooltip)
{
    auto [begin, end] = rangeFrames_.equal_range(tooltip);
    // The frames are listed before the erase, which invalidates the iterators, and the map lets go
    // of them before they are deleted, so it never holds a deleted frame. The tooltip control is
    // only forgotten, not deleted by this method itself.
    std::vector<Control*> frames;
    for (auto it = begin; it != end; ++it) frames.push_back(it->second);
    rangeFrames_.erase(tooltip);
    for (Control* frame : frames) {
        frame->ClearTooltipParts();
        Children().Delete(frame);
    }
    std::erase_if(tooltipRanges_, [tooltip](const TooltipRange& range) { return range.tooltip == tooltip; });
}

void AdvancedLabel::RemoveRangeFrames()
{
    std::vector<Control*> frames;
    for (const auto& entry : rangeFrames_) frames.push_back(entry.second);
    rangeFrames_.clear();
    for (Control* frame : frames) {
        frame->ClearTooltipParts();
        Children().Delete(frame);
    }
}

void AdvancedLabel::ClearTooltipRanges()
{
    RemoveRangeFrames();
    tooltipRanges_.clear();
}

void AdvancedLabel::DiscardTooltipRanges(bool keepUnowned)
{
    RemoveRangeFrames();
    std::vector<TooltipRange> ranges;
    // The member list is emptied before any control is deleted, so code run by a deletion finds no
    // range that points to a deleted control.
    ranges.swap(tooltipRanges_);
    std::vector<Control*> deleted;
    for (const TooltipRange& range : ranges) {
        Control* tooltip = range.tooltip;
        // Several ranges may share one tooltip control; the list of those already deleted keeps it
        // from being deleted twice. It is used for comparing addresses only.
        if (!tooltip || std::find(deleted.begin(), deleted.end(), tooltip) != deleted.end()) continue;
        if (!keepUnowned || tooltip->IsOwnedByParent()) {
            deleted.push_back(tooltip);
            // Taken out of its parent first, so the parent is not left with a pointer to a deleted
            // control.
            if (Control* parent = tooltip->GetParent()) parent->Children().Remove(tooltip);
            delete tooltip;
        }
    }
}

std::vector<Control*> AdvancedLabel::RangeFrames(Control* tooltip) const
{
    std::vector<Control*> frames;
    auto [begin, end] = rangeFrames_.equal_range(tooltip);
    for (auto it = begin; it != end; ++it) frames.push_back(it->second);
    return frames;
}

void AdvancedLabel::AddRangeFrame(const TooltipRange& range, PointF from, PointF to)
{
    const PointF position = ToUnits(from.x, from.y);
    const PointF size = ToUnits(to.x - from.x, to.y - from.y);
    AddRangeFrameAt(range, {position.x, position.y, position.x + size.x, position.y + size.y});
}

Control* AdvancedLabel::AddRangeFrameAt(const TooltipRange& range, const RectF& rect)
{
    auto frame = std::make_unique<Frame>();
    frame->SetMouseEnabled(rangeFramesMouseEnabled_);
    // The rectangle is in the label's units: the frame measures in them too.
    frame->SetScaleMode(GetScaleMode());
    frame->SetPosition(rect.left, rect.top);
    frame->SetSize(rect.right - rect.left, rect.bottom - rect.top);
    // Ownership passes to the child list once the frame is set up. The map keeps a plain pointer
    // for finding the frame again, and frames are deleted through the child list.
    Control* added = frame.release();
    Children().Append(added);
    added->SetTooltipPart(0, range.tooltip);
    rangeFrames_.emplace(range.tooltip, added);
    return added;
}

// Builds all frames anew, one for each line a range touches. Say lines are 100 and 80 wide, 18
// high and end at 10 and 20, and a range covers 8 to 14 with carets at 80 and 130. The first frame
// runs from (80, 0) to (100, 18), the second from (0, 18) to (30, 36), as 130 less the first
// line's 100 is 30.
void AdvancedLabel::PlaceTooltipRanges()
{
    RemoveRangeFrames();
    for (const TooltipRange& range : tooltipRanges_) {
        int32_t sx = 0, ex = 0;
        // A range whose caret cannot be found gets no frame but stays in the list, so a later
        // placing tries it again.
        if (!GetCaretX(range.first, false, sx)) continue;
        const int32_t length = static_cast<int32_t>(richText_.plain_text.size());
        // A range that reaches or passes the end of the text stops at the far edge of the last
        // character, since there is no character after it to measure from.
        if (range.end >= length ? !GetCaretX(length - 1, true, ex) : !GetCaretX(range.end, false, ex)) continue;
        bool started = false;
        PointF start;
        int32_t top = 0;
        for (const LayoutLine& line : lines_) {
            const int32_t lineEnd = line.start + line.count;
            if (!started) {
                // A range that begins exactly where a line ends belongs to the next line, so it
                // gets no empty frame at the end of this one.
                if (lineEnd <= range.first) {
                    sx -= line.width;
                } else {
                    started = true;
                    start = {static_cast<float>(sx), static_cast<float>(top)};
                }
            }
            const int32_t bottom = top + line.height;
            if (lineEnd >= range.end) {
                if (started) AddRangeFrame(range, start, {static_cast<float>(ex), static_cast<float>(bottom)});
                break;
            }
            if (started) {
                AddRangeFrame(range, start, {static_cast<float>(line.width), static_cast<float>(bottom)});
                start = {0.0f, static_cast<float>(bottom)};
            }
            ex -= line.width;
            top = bottom;
        }
    }
}

}  // namespace UI
