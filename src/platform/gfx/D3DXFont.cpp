// Fonts over FreeType.
#include "platform/gfx/D3DXFont.h"

#include "platform/gfx/D3DXSprite.h"

#include "platform/Files.h"
#include "platform/Fonts.h"
#include "platform/Text.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H
#include <hb-ft.h>
#include <unicode/ubidi.h>
#include <unicode/uchar.h>
#include <unicode/uscript.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
#include <mutex>
#include <optional>
#include <string_view>
#include <unordered_map>

namespace Platform {

namespace {

// FreeType's library object is not safe across threads: faces are made and freed under
// this lock (re-entrant: a face dropped while searching frees itself under it).
std::recursive_mutex g_freeTypeLock;

FT_Library Library()
{
    static FT_Library library = [] {
        FT_Library made = nullptr;
        return FT_Init_FreeType(&made) == 0 ? made : nullptr;
    }();
    return library;
}

// Tried when no registered font will do: the best of them for the weight and slant.
constexpr const wchar_t* kSystemFonts[] = {
    L"/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf",
    L"/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf",
    L"/usr/share/fonts/truetype/dejavu/DejaVuSans-Oblique.ttf",
    L"/usr/share/fonts/truetype/dejavu/DejaVuSans-BoldOblique.ttf",
    L"/usr/share/fonts/TTF/DejaVuSans.ttf",
    L"/usr/share/fonts/truetype/liberation/LiberationSans-Regular.ttf",
};

bool SameAsciiFolded(const std::string& a, const std::string& b)
{
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        const char x = a[i] >= 'A' && a[i] <= 'Z' ? char(a[i] + 32) : a[i];
        const char y = b[i] >= 'A' && b[i] <= 'Z' ? char(b[i] + 32) : b[i];
        if (x != y) return false;
    }
    return true;
}

}  // namespace

struct ID3DXFont::Face {
    std::shared_ptr<const std::vector<uint8_t>> bytes;
    FT_Face face = nullptr;
    std::string family;

    ~Face()
    {
        std::lock_guard<std::recursive_mutex> guard(g_freeTypeLock);
        if (face) FT_Done_Face(face);
    }
};

namespace {

std::unique_ptr<ID3DXFont::Face> OpenFace(std::shared_ptr<const std::vector<uint8_t>> bytes, FT_Long index)
{
    auto face = std::make_unique<ID3DXFont::Face>();
    face->bytes = std::move(bytes);
    FT_Library library = Library();
    if (library == nullptr ||
        FT_New_Memory_Face(library, face->bytes->data(), FT_Long(face->bytes->size()), index, &face->face) != 0) {
        face->face = nullptr;
        return nullptr;
    }
    face->family = face->face->family_name ? face->face->family_name : "";
    return face;
}

// What the search reads of one face of a registered file.
struct FaceNames {
    bool opens = false;
    bool named = false;
    std::string family;
    FT_Long styleFlags = 0;
};

// Score of a face for the request: the family first, then bold and italic agreeing.
int Score(const FaceNames& face, const std::string& family, bool bold, bool italic)
{
    if (!face.opens || !face.named || !SameAsciiFolded(face.family, family)) return -1;
    int score = 10;
    if (((face.styleFlags & FT_STYLE_FLAG_BOLD) != 0) == bold) score += 2;
    if (((face.styleFlags & FT_STYLE_FLAG_ITALIC) != 0) == italic) score += 1;
    return score;
}

// The faces of each registered file, read once while it stays registered: every font
// made searched them all, opening each face of each file again (most of what making a
// font cost). Under the FreeType lock.
struct FileFaces {
    std::weak_ptr<const std::vector<uint8_t>> file;
    std::vector<FaceNames> faces;
};
std::vector<FileFaces> g_fileFaces;

const std::vector<FaceNames>& FacesOf(const std::shared_ptr<const std::vector<uint8_t>>& file)
{
    std::erase_if(g_fileFaces, [](const FileFaces& known) { return known.file.expired(); });
    for (const FileFaces& known : g_fileFaces)
        if (known.file.lock() == file) return known.faces;
    FileFaces read{file, {}};
    auto probe = OpenFace(file, 0);
    const FT_Long count = probe ? probe->face->num_faces : 0;
    for (FT_Long index = 0; index < count; ++index) {
        auto face = index == 0 ? std::move(probe) : OpenFace(file, index);
        FaceNames names;
        if (face) {
            names.opens = true;
            names.named = face->face->family_name != nullptr;
            if (names.named) names.family = face->face->family_name;
            names.styleFlags = face->face->style_flags;
        }
        read.faces.push_back(std::move(names));
    }
    return g_fileFaces.emplace_back(std::move(read)).faces;
}

std::unique_ptr<ID3DXFont::Face> FindFace(const std::wstring& name, bool bold, bool italic)
{
    std::lock_guard<std::recursive_mutex> guard(g_freeTypeLock);
    const std::string family = Utf8FromWide(name);
    const auto files = RegisteredFontFiles();
    std::unique_ptr<ID3DXFont::Face> best;
    int bestScore = -1;
    for (const auto& file : files) {
        const std::vector<FaceNames>& faces = FacesOf(file);
        for (size_t index = 0; index < faces.size(); ++index) {
            const int score = Score(faces[index], family, bold, italic);
            if (score <= bestScore) continue;
            if (auto face = OpenFace(file, FT_Long(index))) {
                bestScore = score;
                best = std::move(face);
            }
        }
    }
    if (best) return best;
    for (const auto& file : files)
        if (auto face = OpenFace(file, 0)) return face;
    for (const wchar_t* path : kSystemFonts) {
        auto bytes = ReadWholeFile(path);
        if (!bytes) continue;
        auto face = OpenFace(std::make_shared<const std::vector<uint8_t>>(std::move(*bytes)), 0);
        if (!face) continue;
        // Any family will do here; the weight and slant still choose among them.
        const bool faceBold = (face->face->style_flags & FT_STYLE_FLAG_BOLD) != 0;
        const bool faceItalic = (face->face->style_flags & FT_STYLE_FLAG_ITALIC) != 0;
        const int score = (faceBold == bold ? 2 : 0) + (faceItalic == italic ? 1 : 0);
        if (score > bestScore) {
            bestScore = score;
            best = std::move(face);
        }
    }
    return best;
}

int32_t Round(double value)
{
    return static_cast<int32_t>(std::lround(value));
}

// The metrics a font of the logical height has: the cell is the face's Windows ascent
// plus descent (its typographic ones without an OS/2 table).
TEXTMETRICW Measure(FT_Face face, int32_t height, uint32_t weight, bool italic)
{
    double ascent = face->ascender, descent = -face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 != nullptr && os2->usWinAscent + os2->usWinDescent > 0) {
        ascent = os2->usWinAscent;
        descent = os2->usWinDescent;
    }
    const double units = face->units_per_EM > 0 ? face->units_per_EM : 2048;
    if (ascent + descent <= 0) {
        ascent = units * 0.8;
        descent = units * 0.2;
    }
    TEXTMETRICW m;
    double scale = 0;
    if (height > 0) {
        scale = height / (ascent + descent);
        m.tmHeight = height;
        m.tmAscent = Round(ascent * scale);
        m.tmDescent = height - m.tmAscent;
    } else {
        scale = -double(height) / units;
        m.tmAscent = Round(ascent * scale);
        m.tmDescent = Round(descent * scale);
        m.tmHeight = m.tmAscent + m.tmDescent;
    }
    m.tmInternalLeading = m.tmHeight - Round(units * scale);
    const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
    m.tmAveCharWidth = os2 ? Round(os2->xAvgCharWidth * scale) : Round(units * scale * 0.5);
    m.tmMaxCharWidth = Round(double(face->bbox.xMax - face->bbox.xMin) * scale);
    m.tmWeight = int32_t(weight == 0 ? FW_NORMAL : weight);
    m.tmItalic = italic ? 1 : 0;
    // Glyphs are rendered at the em size this cell gives.
    FT_Set_Char_Size(face, 0, FT_F26Dot6(std::lround(units * scale * 64.0)), 72, 72);
    return m;
}

}  // namespace

// Rendered glyphs packed in rows into textures of the font's own: white texels whose
// alpha is the glyph's coverage.
struct ID3DXFont::Atlas {
    static constexpr uint32_t kPageSize = 256;
    // A glyph drawn at each offset of a set in one colour of one opacity, as one opaque
    // picture: where the copies cover the same texel their coverages (times the opacity)
    // compose as blending them one over another does (1 - (1 - a)(1 - b)...), whatever
    // their order.
    struct Composite {
        int32_t page = -1;  // -1: not made (too large, or no room)
        RECT source{};
        int32_t dx = 0, dy = 0;  // the picture's corner from the glyph's
    };
    struct Glyph {
        int32_t page = -1;  // -1: nothing to draw (a space)
        RECT source;
        int32_t left = 0, top = 0;  // bitmap corner from the pen on the baseline
        int32_t advance = 0;
        // The glyph's composites, by set of offsets (`offsetSets`), made on first use.
        mutable std::vector<std::optional<Composite>> composites;
    };
    std::vector<ComPtr<IDirect3DTexture9>> pages;
    std::map<uint32_t, Glyph> glyphs;
    uint32_t x = 0, y = 0, rowHeight = 0;
    // The sets of offsets (sorted) with an opacity that glyphs are composed for, or may
    // be: a set is composed once drawn in kFramesBeforeComposing frames, so a fading text
    // (a new opacity every frame) never is. At most kOffsetSetsKept; a new set takes the
    // place of the one not composed drawn in the fewest frames, or is not kept when all
    // are composed.
    struct OffsetSet {
        uint8_t opacity = 0;
        std::vector<std::pair<int32_t, int32_t>> offsets;
        uint32_t frames = 0;
        uint64_t lastFrame = 0;  // the device's stream generation when last drawn
        // The offsets in the order last drawn: the same outline comes in the same order
        // call after call, found again without sorting.
        std::vector<std::pair<int32_t, int32_t>> drawn;
    };
    static constexpr size_t kOffsetSetsKept = 16;
    static constexpr uint32_t kFramesBeforeComposing = ID3DXFont::kOutlineFramesBeforeComposing;
    static constexpr int32_t kLargestOffset = 16;
    std::vector<OffsetSet> offsetSets;

    // A text laid out in lines: each line's width and its glyphs with their pens from the
    // line's left end on the baseline.
    struct LaidGlyph {
        const Glyph* glyph;
        int32_t x, y;
    };
    struct LaidLine {
        int32_t width = 0;
        std::vector<LaidGlyph> glyphs;
    };
    struct Layout {
        std::vector<LaidLine> lines;
        int32_t widest = 0;
        uint64_t serial = 0;  // which of the font's layouts it is, counted from 1
    };
    // What a layout depends on besides the font: the text, the box's width (only when
    // lines wrap) and the format bits that break or order lines.
    struct KeyView {
        std::wstring_view text;
        int32_t width;
        uint32_t format;
    };
    struct Key {
        std::wstring text;
        int32_t width;
        uint32_t format;
        operator KeyView() const { return {text, width, format}; }
    };
    struct KeyHash {
        using is_transparent = void;
        size_t operator()(const KeyView& key) const
        {
            return std::hash<std::wstring_view>()(key.text) ^ (size_t(uint32_t(key.width)) * 0x9E3779B97F4A7C15ull) ^
                   (size_t(key.format) << 7);
        }
    };
    struct KeyEqual {
        using is_transparent = void;
        bool operator()(const KeyView& a, const KeyView& b) const
        {
            return a.width == b.width && a.format == b.format && a.text == b.text;
        }
    };
    // The layouts of the texts drawn lately: an outline draws its text eight times, a
    // shadow many more, and a label the same text every frame. Glyphs are never dropped
    // from the atlas, so the layouts' pointers stay good for the font's life. Enough for
    // every text of a busy screen.
    static constexpr size_t kLayoutsKept = ID3DXFont::kLayoutsKept;
    std::unordered_map<Key, Layout, KeyHash, KeyEqual> layouts;
    // The layout asked for last: a text's fill asks for the one its outline did.
    const std::pair<const Key, Layout>* lastLayout = nullptr;
    // A new layout's code points, glyphs and lines while it is made, kept between texts:
    // a list of new texts measures each once, and growing these again for each was most
    // of its allocations.
    struct Line {
        size_t begin, end;  // code point indexes
        int32_t width;
    };
    std::vector<uint32_t> points;
    std::vector<const Glyph*> pointGlyphs;
    std::vector<Line> lineSpans;
    // The size of the text measured last without being laid out for drawing.
    struct Measure {
        int32_t widest = 0;
        size_t lines = 0;
    };
    Key measuredKey{};
    Measure measured;
    bool measuredValid = false;

    // A text's glyphs placed in a rectangle, in drawing order: each glyph's piece of its
    // page clipped to the rectangle (side by side, as the sprite takes them), its page,
    // and the glyph when the rectangle does not clip it.
    struct Placement {
        std::vector<ID3DXSprite::Piece> pieces;
        std::vector<int32_t> pages;
        std::vector<const Glyph*> wholes;
        int32_t height = 0;  // the text's height as DrawTextW returns it
        void Clear()
        {
            pieces.clear();
            pages.clear();
            wholes.clear();
        }
        void Add(int32_t page, const ID3DXSprite::Piece& piece, const Glyph* whole)
        {
            pieces.push_back(piece);
            pages.push_back(page);
            wholes.push_back(whole);
        }
    };
    // The text placed last, for the next draw of the same layout in the same rectangle
    // and format (a text's fill follows its outline). Known by the layout's serial: a
    // layout made after the cache started again may take an old one's address.
    Placement placed;
    uint64_t layoutsMade = 0;
    uint64_t placedLayout = 0;
    RECT placedRect{};
    uint32_t placedFormat = 0;
};

// The drawing calls as kept: a font draws every frame for as long as the program runs,
// and an outline is eight calls of one text a frame. Each call's text is kept once for
// all the offsets it is drawn at, the calls made into TextCalls only when asked for.
struct ID3DXFont::Log {
    struct Call {
        size_t text;  // in `texts`
        uint32_t length;
        RECT rect;
        uint32_t format, colour;
    };
    std::vector<Call> calls;
    std::wstring texts;
    std::vector<TextCall> made;  // `calls` as TextCalls, when `current`
    bool current = true;

    // The text drawn in the rectangle moved by each offset, a call each; the older half
    // of the calls is dropped whenever the log is full.
    void Keep(std::wstring_view text, const RECT& rect, std::span<const std::pair<int32_t, int32_t>> offsets,
              uint32_t format, uint32_t colour)
    {
        if (offsets.empty()) return;
        texts.append(text);
        for (const auto& [dx, dy] : offsets) {
            if (calls.size() >= kTextCallsKept) DropOlderHalf();
            // The text is the last kept, wherever a drop moved it.
            calls.push_back({texts.size() - text.size(), uint32_t(text.size()),
                             {rect.left + dx, rect.top + dy, rect.right + dx, rect.bottom + dy}, format, colour});
        }
        current = false;
    }
    void DropOlderHalf()
    {
        calls.erase(calls.begin(), calls.begin() + kTextCallsKept / 2);
        const size_t first = calls.empty() ? texts.size() : calls.front().text;
        texts.erase(0, first);
        for (Call& call : calls) call.text -= first;
    }
};

ID3DXFont::ID3DXFont(Device* device, const D3DXFONT_DESCW& desc, std::unique_ptr<Face> face,
                     const TEXTMETRICW& metrics)
    : device_(device),
      desc_(desc),
      atlas_(std::make_unique<Atlas>()),
      face_(std::move(face)),
      metrics_(metrics),
      log_(std::make_unique<Log>())
{
}

const std::vector<ID3DXFont::TextCall>& ID3DXFont::TextCalls() const
{
    Log& log = *log_;
    if (!log.current) {
        log.made.resize(log.calls.size());
        for (size_t i = 0; i < log.calls.size(); ++i) {
            const Log::Call& call = log.calls[i];
            log.made[i].text.assign(log.texts, call.text, call.length);
            log.made[i].rect = call.rect;
            log.made[i].format = call.format;
            log.made[i].colour = call.colour;
        }
        log.current = true;
    }
    return log.made;
}

void ID3DXFont::ClearTextCalls()
{
    log_->calls.clear();
    log_->texts.clear();
    log_->made.clear();
    log_->current = true;
}

ID3DXFont::~ID3DXFont()
{
    std::lock_guard<std::recursive_mutex> guard(g_freeTypeLock);
    if (shaping_ != nullptr) hb_font_destroy(shaping_);
}

hb_font_t* ID3DXFont::ShapingFont() const
{
    std::lock_guard<std::recursive_mutex> guard(g_freeTypeLock);
    if (shaping_ == nullptr && face_ && face_->face != nullptr) {
        // Not referenced: the face outlives the shaping font, both belong to this font.
        shaping_ = hb_ft_font_create(face_->face, nullptr);
        hb_ft_font_set_load_flags(shaping_, FT_LOAD_DEFAULT);
    }
    return shaping_;
}

HRESULT ID3DXFont::GetDescW(D3DXFONT_DESCW* desc) const
{
    if (desc == nullptr) return D3DERR_INVALIDCALL;
    *desc = desc_;
    return S_OK;
}

size_t ID3DXFont::AtlasPages() const
{
    return atlas_->pages.size();
}

const std::string& ID3DXFont::FamilyName() const
{
    return face_->family;
}

HRESULT ID3DXFont::OnLostDevice()
{
    lost_ = true;
    return S_OK;
}

HRESULT ID3DXFont::OnResetDevice()
{
    lost_ = false;
    return S_OK;
}

namespace {

using Glyph = ID3DXFont::Atlas::Glyph;

// Atlas keys: a code point as it is, a glyph of the face (shaped text) with this bit.
constexpr uint32_t kGlyphIndexKey = 0x80000000u;

// Coverage of w x h texels (`coverage(column, row)`) stored in the atlas as white texels
// of that alpha, in the current page's row or a new one; page -1 when it does not fit a
// page or the page cannot be made or written.
template <typename Coverage>
void Place(ID3DXFont::Atlas& atlas, Device* device, uint32_t w, uint32_t h, const Coverage& coverage, int32_t& page,
           RECT& source)
{
    page = -1;
    constexpr uint32_t size = ID3DXFont::Atlas::kPageSize;
    if (w == 0 || h == 0 || w + 1 > size || h + 1 > size || device == nullptr) return;
    if (atlas.x + w + 1 > size) {
        atlas.x = 0;
        atlas.y += atlas.rowHeight;
        atlas.rowHeight = 0;
    }
    if (atlas.pages.empty() || atlas.y + h + 1 > size) {
        ComPtr<IDirect3DTexture9> made;
        if (Failed(device->CreateTexture(size, size, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, made.Receive())))
            return;
        atlas.pages.push_back(std::move(made));
        atlas.x = atlas.y = atlas.rowHeight = 0;
    }
    IDirect3DTexture9& texture = *atlas.pages.back();
    D3DLOCKED_RECT locked;
    const RECT target{int32_t(atlas.x), int32_t(atlas.y), int32_t(atlas.x + w), int32_t(atlas.y + h)};
    if (Failed(texture.LockRect(0, &locked, &target, 0))) return;
    for (uint32_t row = 0; row < h; ++row) {
        auto* to = static_cast<uint8_t*>(locked.pBits) + size_t(row) * uint32_t(locked.Pitch);
        for (uint32_t column = 0; column < w; ++column) {
            const uint32_t texel = uint32_t(coverage(column, row)) << 24 | 0x00FFFFFFu;
            std::memcpy(to + column * 4, &texel, 4);
        }
    }
    texture.UnlockRect(0);
    page = int32_t(atlas.pages.size() - 1);
    source = target;
    atlas.x += w + 1;
    atlas.rowHeight = std::max(atlas.rowHeight, h + 1);
}

// Renders the code point (or the glyph, for a key with kGlyphIndexKey) and places it in
// the atlas; a glyph that cannot be rendered or placed draws nothing but still advances.
Glyph RenderGlyph(FT_Face face, ID3DXFont::Atlas& atlas, Device* device, uint32_t key)
{
    Glyph glyph;
    std::lock_guard<std::recursive_mutex> guard(g_freeTypeLock);
    const FT_Error loaded = (key & kGlyphIndexKey) != 0 ? FT_Load_Glyph(face, key & ~kGlyphIndexKey, FT_LOAD_RENDER)
                                                        : FT_Load_Char(face, key, FT_LOAD_RENDER);
    if (loaded != 0) return glyph;
    const FT_GlyphSlot slot = face->glyph;
    glyph.advance = int32_t((slot->advance.x + 32) >> 6);
    glyph.left = slot->bitmap_left;
    glyph.top = -slot->bitmap_top;
    const FT_Bitmap& bitmap = slot->bitmap;
    if (bitmap.pixel_mode != FT_PIXEL_MODE_GRAY || bitmap.width == 0 || bitmap.rows == 0) return glyph;
    const auto coverage = [&bitmap](uint32_t column, uint32_t row) {
        return bitmap.buffer[ptrdiff_t(row) * bitmap.pitch + ptrdiff_t(column)];
    };
    Place(atlas, device, bitmap.width, bitmap.rows, coverage, glyph.page, glyph.source);
    return glyph;
}

// Scripts whose letters join, reorder or stack in ways that drawing a character at a
// time cannot show.
bool IsComplexScript(UScriptCode script)
{
    switch (script) {
    case USCRIPT_ARABIC: case USCRIPT_HEBREW: case USCRIPT_SYRIAC: case USCRIPT_THAANA: case USCRIPT_NKO:
    case USCRIPT_DEVANAGARI: case USCRIPT_BENGALI: case USCRIPT_GURMUKHI: case USCRIPT_GUJARATI:
    case USCRIPT_ORIYA: case USCRIPT_TAMIL: case USCRIPT_TELUGU: case USCRIPT_KANNADA: case USCRIPT_MALAYALAM:
    case USCRIPT_SINHALA: case USCRIPT_THAI: case USCRIPT_LAO: case USCRIPT_TIBETAN: case USCRIPT_MYANMAR:
    case USCRIPT_KHMER: case USCRIPT_MONGOLIAN:
        return true;
    default:
        return false;
    }
}

// Whether the code points need ordering or shaping: right-to-left characters, marks,
// joining letters or a complex script.
bool NeedsShaping(const uint32_t* points, size_t count)
{
    for (size_t i = 0; i < count; ++i) {
        const UChar32 c = UChar32(points[i]);
        if (c < 0x0300) continue;
        const UCharDirection direction = u_charDirection(c);
        if (direction == U_RIGHT_TO_LEFT || direction == U_RIGHT_TO_LEFT_ARABIC || direction == U_ARABIC_NUMBER ||
            direction == U_DIR_NON_SPACING_MARK)
            return true;
        if (u_getIntPropertyValue(c, UCHAR_JOINING_TYPE) != U_JT_NON_JOINING) return true;
        UErrorCode error = U_ZERO_ERROR;
        if (IsComplexScript(uscript_getScript(c, &error))) return true;
    }
    return false;
}

// A glyph of a shaped line: its atlas key, where its pen stands from the line's start
// and its offset from there, in pixels.
struct PlacedGlyph {
    uint32_t key;
    int32_t x, dx, dy;
};

int32_t Pixels(hb_position_t value)
{
    return static_cast<int32_t>(std::lround(double(value) / 64.0));
}

// Orders a line by its bidi levels (the paragraph's base direction right to left with
// `rightToLeft`) and shapes each run of one direction and script in the face; the glyphs
// come out left to right. Returns the line's width.
int32_t ShapeLine(hb_font_t* font, const uint32_t* points, size_t count, bool rightToLeft,
                  std::vector<PlacedGlyph>& placed)
{
    placed.clear();
    std::u16string units;
    std::vector<uint32_t> pointOf;   // the code point of each unit
    for (size_t i = 0; i < count; ++i) {
        // Line feeds take no room and draw nothing.
        const uint32_t c = points[i];
        if (c == L'\n' || c == L'\r') continue;
        if (c >= 0x10000) {
            units.push_back(char16_t(0xD800 + ((c - 0x10000) >> 10)));
            units.push_back(char16_t(0xDC00 + ((c - 0x10000) & 0x3FF)));
            pointOf.insert(pointOf.end(), {c, c});
        } else {
            units.push_back(char16_t(c));
            pointOf.push_back(c);
        }
    }
    const int32_t length = int32_t(units.size());
    if (font == nullptr || length == 0) return 0;
    std::unique_ptr<UBiDi, void (*)(UBiDi*)> bidi(ubidi_open(), ubidi_close);
    UErrorCode error = U_ZERO_ERROR;
    if (bidi) ubidi_setPara(bidi.get(), units.data(), length, rightToLeft ? UBIDI_RTL : UBIDI_LTR, nullptr, &error);
    const int32_t runs = bidi && U_SUCCESS(error) ? ubidi_countRuns(bidi.get(), &error) : 0;
    if (!bidi || U_FAILURE(error) || runs <= 0) return 0;

    // Each unit's script; common and inherited characters take the one before them.
    std::vector<UScriptCode> scripts(size_t(length), USCRIPT_COMMON);
    UScriptCode current = USCRIPT_COMMON;
    for (int32_t i = 0; i < length; ++i) {
        UErrorCode scriptError = U_ZERO_ERROR;
        const UScriptCode script = uscript_getScript(UChar32(pointOf[size_t(i)]), &scriptError);
        if (U_SUCCESS(scriptError) && script != USCRIPT_COMMON && script != USCRIPT_INHERITED &&
            script != USCRIPT_UNKNOWN)
            current = script;
        scripts[size_t(i)] = current;
    }

    std::unique_ptr<hb_buffer_t, void (*)(hb_buffer_t*)> buffer(hb_buffer_create(), hb_buffer_destroy);
    int32_t x = 0;
    for (int32_t r = 0; r < runs; ++r) {
        int32_t start = 0, runLength = 0;
        const UBiDiDirection direction = ubidi_getVisualRun(bidi.get(), r, &start, &runLength);
        const bool rtl = direction == UBIDI_RTL;
        // The run's pieces of one script, in the order they are seen.
        std::vector<std::pair<int32_t, int32_t>> pieces;
        for (int32_t i = start; i < start + runLength;) {
            int32_t j = i + 1;
            while (j < start + runLength && scripts[size_t(j)] == scripts[size_t(i)]) ++j;
            pieces.emplace_back(i, j - i);
            i = j;
        }
        if (rtl) std::reverse(pieces.begin(), pieces.end());
        for (const auto& [from, size] : pieces) {
            hb_buffer_t* b = buffer.get();
            hb_buffer_clear_contents(b);
            hb_buffer_add_utf16(b, reinterpret_cast<const uint16_t*>(units.data()), length, unsigned(from), size);
            hb_buffer_set_direction(b, rtl ? HB_DIRECTION_RTL : HB_DIRECTION_LTR);
            const char* name = uscript_getShortName(scripts[size_t(from)]);
            hb_buffer_set_script(b, name != nullptr ? hb_script_from_string(name, -1) : HB_SCRIPT_COMMON);
            hb_buffer_guess_segment_properties(b);
            hb_shape(font, b, nullptr, 0);
            unsigned int glyphs = 0;
            const hb_glyph_info_t* info = hb_buffer_get_glyph_infos(b, &glyphs);
            const hb_glyph_position_t* position = hb_buffer_get_glyph_positions(b, &glyphs);
            for (unsigned int g = 0; g < glyphs; ++g) {
                placed.push_back({kGlyphIndexKey | info[g].codepoint, x, Pixels(position[g].x_offset),
                                  -Pixels(position[g].y_offset)});
                x += Pixels(position[g].x_advance);
            }
        }
    }
    return x;
}

}  // namespace

namespace {

using Atlas = ID3DXFont::Atlas;

const Glyph& GlyphOf(Atlas& atlas, FT_Face face, Device* device, uint32_t key)
{
    auto found = atlas.glyphs.find(key);
    if (found == atlas.glyphs.end()) found = atlas.glyphs.emplace(key, RenderGlyph(face, atlas, device, key)).first;
    return found->second;
}

// The format bits a layout depends on.
constexpr uint32_t kLayoutFormat = DT_SINGLELINE | DT_WORDBREAK | DT_RTLREADING;

// Breaks the text into lines in the atlas's working buffers (`points`, `pointGlyphs`,
// `lineSpans`), each line's width as drawn: lines of complex scripts are shaped, and
// `onShaped(line, glyphs)` gets the glyphs of each one that shapes to any.
template <class OnShaped>
void BreakIntoLines(const ID3DXFont& font, Atlas& atlas, FT_Face face, Device* device, std::wstring_view text,
                    int32_t boxWidth, uint32_t format, OnShaped onShaped)
{
    const bool single = (format & DT_SINGLELINE) != 0;
    const bool wrap = (format & DT_WORDBREAK) != 0 && !single;

    // Code points (a surrogate pair is one) with their glyphs.
    std::vector<uint32_t>& points = atlas.points;
    points.clear();
    for (size_t i = 0; i < text.size(); ++i) {
        uint32_t unit = uint16_t(text[i]);
        if (unit >= 0xD800 && unit < 0xDC00 && i + 1 < text.size() && uint16_t(text[i + 1]) >= 0xDC00 &&
            uint16_t(text[i + 1]) < 0xE000)
            unit = 0x10000 + ((unit - 0xD800) << 10) + (uint16_t(text[++i]) - 0xDC00);
        points.push_back(unit);
    }
    std::vector<const Glyph*>& glyphs = atlas.pointGlyphs;
    glyphs.clear();
    for (uint32_t point : points) glyphs.push_back(&GlyphOf(atlas, face, device, point));
    auto advance = [&](size_t i) { return points[i] == L'\n' || points[i] == L'\r' ? 0 : glyphs[i]->advance; };

    std::vector<Atlas::Line>& lines = atlas.lineSpans;
    lines.clear();
    size_t begin = 0;
    while (begin <= points.size()) {
        int32_t width = 0;
        size_t end = begin, lastSpace = SIZE_MAX;
        int32_t widthAtSpace = 0;
        bool broke = false;
        for (; end < points.size(); ++end) {
            if (!single && points[end] == L'\n') {
                broke = true;
                break;
            }
            if (wrap && points[end] == L' ') {
                lastSpace = end;
                widthAtSpace = width;
            }
            const int32_t next = width + advance(end);
            // A word longer than the line is not cut: it runs on to the next space.
            if (wrap && next > boxWidth && lastSpace != SIZE_MAX && points[end] != L' ') {
                lines.push_back({begin, lastSpace, widthAtSpace});
                begin = lastSpace + 1;
                width = -1;
                break;
            }
            width = next;
        }
        if (width < 0) continue;
        lines.push_back({begin, end, width});
        if (!broke) break;
        begin = end + 1;
    }
    // Lines of complex scripts are shaped: their glyphs and widths replace the
    // characters'.
    if (NeedsShaping(points.data(), points.size())) {
        hb_font_t* shapingFont = font.ShapingFont();
        std::lock_guard<std::recursive_mutex> guard(g_freeTypeLock);
        std::vector<PlacedGlyph> shaped;
        for (size_t l = 0; l < lines.size(); ++l) {
            if (!NeedsShaping(points.data() + lines[l].begin, lines[l].end - lines[l].begin)) continue;
            lines[l].width = ShapeLine(shapingFont, points.data() + lines[l].begin, lines[l].end - lines[l].begin,
                                       (format & DT_RTLREADING) != 0, shaped);
            // A line that shapes to nothing still draws its characters.
            if (shaped.empty()) continue;
            onShaped(l, shaped);
            lines[l].begin = lines[l].end = SIZE_MAX;
        }
    }
}

// What a layout depends on, the format reduced to its bits that do.
Atlas::KeyView LayoutKey(std::wstring_view text, int32_t boxWidth, uint32_t& format)
{
    format &= kLayoutFormat;
    const bool wrap = (format & DT_WORDBREAK) != 0 && (format & DT_SINGLELINE) == 0;
    return {text, wrap ? boxWidth : 0, format};
}

// The text's layout in the font, from the atlas's cache when it was laid out lately.
const Atlas::Layout& LayOut(const ID3DXFont& font, Atlas& atlas, FT_Face face, Device* device, std::wstring_view text,
                            int32_t boxWidth, uint32_t format)
{
    const Atlas::KeyView key = LayoutKey(text, boxWidth, format);
    if (atlas.lastLayout != nullptr && Atlas::KeyEqual()(key, atlas.lastLayout->first)) return atlas.lastLayout->second;
    if (const auto found = atlas.layouts.find(key); found != atlas.layouts.end()) {
        atlas.lastLayout = &*found;
        return found->second;
    }

    Atlas::Layout layout;
    BreakIntoLines(font, atlas, face, device, text, boxWidth, format, [&](size_t l, const std::vector<PlacedGlyph>& shaped) {
        if (layout.lines.size() <= l) layout.lines.resize(l + 1);
        layout.lines[l].glyphs.reserve(shaped.size());
        for (const PlacedGlyph& placed : shaped)
            layout.lines[l].glyphs.push_back({&GlyphOf(atlas, face, device, placed.key), placed.x + placed.dx, placed.dy});
    });
    const std::vector<Atlas::Line>& lines = atlas.lineSpans;
    const std::vector<const Glyph*>& glyphs = atlas.pointGlyphs;
    const std::vector<uint32_t>& points = atlas.points;
    auto advance = [&](size_t i) { return points[i] == L'\n' || points[i] == L'\r' ? 0 : glyphs[i]->advance; };
    layout.lines.resize(lines.size());
    for (size_t l = 0; l < lines.size(); ++l) {
        Atlas::LaidLine& line = layout.lines[l];
        line.width = lines[l].width;
        layout.widest = std::max(layout.widest, line.width);
        if (lines[l].begin == SIZE_MAX) continue;
        line.glyphs.reserve(lines[l].end - lines[l].begin);
        int32_t x = 0;
        for (size_t i = lines[l].begin; i < lines[l].end; ++i) {
            line.glyphs.push_back({glyphs[i], x, 0});
            x += advance(i);
        }
    }
    layout.serial = ++atlas.layoutsMade;
    if (atlas.layouts.size() >= Atlas::kLayoutsKept) atlas.layouts.clear();
    const auto made = atlas.layouts.emplace(Atlas::Key{std::wstring(text), key.width, key.format}, std::move(layout));
    atlas.lastLayout = &*made.first;
    return atlas.lastLayout->second;
}

// The text's size in the font (its widest line and its number of lines) as its layout
// would give it. A text only measured is not kept among the layouts: a long list
// measures every row's text and draws the few on screen, and keeping a layout for each
// row would make and drop them by the thousand. The text measured last is kept, for a
// control that measures it again at once.
Atlas::Measure MeasureLaidOut(const ID3DXFont& font, Atlas& atlas, FT_Face face, Device* device, std::wstring_view text,
                              int32_t boxWidth, uint32_t format)
{
    const Atlas::KeyView key = LayoutKey(text, boxWidth, format);
    const auto measureOf = [](const Atlas::Layout& layout) { return Atlas::Measure{layout.widest, layout.lines.size()}; };
    if (atlas.lastLayout != nullptr && Atlas::KeyEqual()(key, atlas.lastLayout->first))
        return measureOf(atlas.lastLayout->second);
    if (const auto found = atlas.layouts.find(key); found != atlas.layouts.end()) return measureOf(found->second);
    if (atlas.measuredValid && Atlas::KeyEqual()(key, atlas.measuredKey)) return atlas.measured;

    BreakIntoLines(font, atlas, face, device, text, boxWidth, format, [](size_t, const std::vector<PlacedGlyph>&) {});
    Atlas::Measure measure{0, atlas.lineSpans.size()};
    for (const Atlas::Line& line : atlas.lineSpans) measure.widest = std::max(measure.widest, line.width);
    atlas.measuredKey.text.assign(text);
    atlas.measuredKey.width = key.width;
    atlas.measuredKey.format = key.format;
    atlas.measured = measure;
    atlas.measuredValid = true;
    return measure;
}

}  // namespace

namespace {

// The laid-out text's glyphs placed in the rectangle (into `placement`).
void PlaceLaidOut(const Atlas::Layout& layout, const TEXTMETRICW& metrics, const RECT& rect, uint32_t format,
                  Atlas::Placement& placement)
{
    placement.Clear();
    const bool single = (format & DT_SINGLELINE) != 0;
    const int32_t boxWidth = rect.right - rect.left;
    const int32_t lineHeight = metrics.tmHeight;
    const int32_t height = int32_t(layout.lines.size()) * lineHeight;
    int32_t top = rect.top;
    if (single && (format & DT_VCENTER)) top = rect.top + (rect.bottom - rect.top - height) / 2;
    if (single && (format & DT_BOTTOM)) top = rect.bottom - height;

    const bool clip = (format & DT_NOCLIP) == 0;
    for (size_t l = 0; l < layout.lines.size(); ++l) {
        const Atlas::LaidLine& line = layout.lines[l];
        int32_t x = rect.left;
        if (format & DT_CENTER) x = rect.left + (boxWidth - line.width) / 2;
        if (format & DT_RIGHT) x = rect.right - line.width;
        const int32_t baseline = top + int32_t(l) * lineHeight + metrics.tmAscent;
        for (const Atlas::LaidGlyph& placed : line.glyphs) {
            const Glyph& glyph = *placed.glyph;
            if (glyph.page < 0) continue;
            RECT source = glyph.source;
            int32_t left = x + placed.x + glyph.left, glyphTop = baseline + placed.y + glyph.top;
            const int32_t right = left + (source.right - source.left);
            const int32_t bottom = glyphTop + (source.bottom - source.top);
            if (clip) {
                source.left += std::max(0, rect.left - left);
                source.top += std::max(0, rect.top - glyphTop);
                source.right -= std::max(0, right - rect.right);
                source.bottom -= std::max(0, bottom - rect.bottom);
                left = std::max(left, rect.left);
                glyphTop = std::max(glyphTop, rect.top);
            }
            const bool whole = source == glyph.source;
            if (source.right > source.left && source.bottom > source.top)
                placement.Add(glyph.page, {source, float(left), float(glyphTop)}, whole ? &glyph : nullptr);
        }
    }
    placement.height = (single && (format & (DT_VCENTER | DT_BOTTOM))) ? top - rect.top + height : height;
}

// The placed pieces moved by (dx, dy) through the sprite, those of one page in a row
// together; in place, straight from where they were placed.
void DrawPlaced(const Atlas& atlas, const Atlas::Placement& placed, int32_t dx, int32_t dy, ID3DXSprite& drawer,
                uint32_t colour)
{
    std::span<const ID3DXSprite::Piece> pieces = placed.pieces;
    if (dx != 0 || dy != 0) {
        thread_local std::vector<ID3DXSprite::Piece> moved;
        moved.assign(pieces.begin(), pieces.end());
        for (ID3DXSprite::Piece& piece : moved) {
            // Whole pixels, exact in a float either way.
            piece.x += float(dx);
            piece.y += float(dy);
        }
        pieces = moved;
    }
    for (size_t begin = 0, end = 0; begin < pieces.size(); begin = end) {
        const int32_t page = placed.pages[begin];
        while (end < pieces.size() && placed.pages[end] == page) ++end;
        drawer.DrawPieces(atlas.pages[size_t(page)].Get(), pieces.subspan(begin, end - begin), colour);
    }
}

// A draw of the set of offsets with the opacity in the frame counted; the set's index
// among those the atlas keeps once it is composed, -1 until then (and when an offset is
// too far or no place is left for a new set).
int32_t ComposedSetOf(Atlas& atlas, std::span<const std::pair<int32_t, int32_t>> offsets, uint8_t opacity,
                      uint64_t frame)
{
    const auto counted = [&atlas, frame](size_t i) {
        Atlas::OffsetSet& set = atlas.offsetSets[i];
        if (set.frames < Atlas::kFramesBeforeComposing && set.lastFrame != frame) ++set.frames;
        set.lastFrame = frame;
        return set.frames < Atlas::kFramesBeforeComposing ? -1 : int32_t(i);
    };
    for (size_t i = 0; i < atlas.offsetSets.size(); ++i)
        if (atlas.offsetSets[i].opacity == opacity && std::ranges::equal(atlas.offsetSets[i].drawn, offsets))
            return counted(i);
    thread_local std::vector<std::pair<int32_t, int32_t>> sorted;
    sorted.assign(offsets.begin(), offsets.end());
    std::sort(sorted.begin(), sorted.end());
    for (size_t i = 0; i < atlas.offsetSets.size(); ++i) {
        Atlas::OffsetSet& set = atlas.offsetSets[i];
        if (set.opacity != opacity || set.offsets != sorted) continue;
        set.drawn.assign(offsets.begin(), offsets.end());
        return counted(i);
    }
    constexpr int32_t far = Atlas::kLargestOffset;
    for (const auto& [dx, dy] : sorted)
        if (dx < -far || dx > far || dy < -far || dy > far) return -1;
    Atlas::OffsetSet* place = nullptr;
    if (atlas.offsetSets.size() < Atlas::kOffsetSetsKept)
        place = &atlas.offsetSets.emplace_back();
    else
        // No glyph has a composite for a set not composed yet: its place can be taken.
        for (Atlas::OffsetSet& set : atlas.offsetSets)
            if (set.frames < Atlas::kFramesBeforeComposing && (place == nullptr || set.frames < place->frames))
                place = &set;
    if (place != nullptr) *place = {opacity, sorted, 1, frame, {offsets.begin(), offsets.end()}};
    return -1;
}

// The glyph's composite for the set of offsets, made and placed in the atlas the first
// time (from the glyph's own texels); page -1 when it cannot be.
const Atlas::Composite& CompositeOf(Atlas& atlas, Device* device, const Glyph& glyph, int32_t set)
{
    if (glyph.composites.size() <= size_t(set)) glyph.composites.resize(size_t(set) + 1);
    std::optional<Atlas::Composite>& made = glyph.composites[size_t(set)];
    if (made) return *made;
    made.emplace();
    const int32_t w = glyph.source.right - glyph.source.left, h = glyph.source.bottom - glyph.source.top;
    std::vector<uint8_t> coverage(size_t(w) * size_t(h));
    IDirect3DTexture9& page = *atlas.pages[size_t(glyph.page)];
    D3DLOCKED_RECT locked;
    if (Failed(page.LockRect(0, &locked, &glyph.source, D3DLOCK_READONLY))) return *made;
    for (int32_t row = 0; row < h; ++row)
        for (int32_t column = 0; column < w; ++column) {
            uint32_t texel;
            std::memcpy(&texel, static_cast<const uint8_t*>(locked.pBits) + size_t(row) * uint32_t(locked.Pitch) +
                                    size_t(column) * 4,
                        4);
            coverage[size_t(row) * size_t(w) + size_t(column)] = uint8_t(texel >> 24);
        }
    page.UnlockRect(0);
    const std::vector<std::pair<int32_t, int32_t>>& offsets = atlas.offsetSets[size_t(set)].offsets;
    const float opacity = float(atlas.offsetSets[size_t(set)].opacity) / 255.0f;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
    for (const auto& [dx, dy] : offsets) {
        left = std::min(left, dx), right = std::max(right, dx);
        top = std::min(top, dy), bottom = std::max(bottom, dy);
    }
    // Texel (column, row) of the composite is the glyph's (column + left, row + top); the
    // copy moved by (dx, dy) puts there the glyph's texel that far back.
    const auto composed = [&](uint32_t column, uint32_t row) {
        float through = 1.0f;  // the share of what lies below that still shows
        for (const auto& [dx, dy] : offsets) {
            const int32_t x = int32_t(column) + left - dx, y = int32_t(row) + top - dy;
            if (x >= 0 && x < w && y >= 0 && y < h)
                through *= 1.0f - opacity * float(coverage[size_t(y) * size_t(w) + size_t(x)]) / 255.0f;
        }
        return uint8_t(std::lround((1.0f - through) * 255.0f));
    };
    Place(atlas, device, uint32_t(w + right - left), uint32_t(h + bottom - top), composed, made->page, made->source);
    made->dx = left;
    made->dy = top;
    return *made;
}

// The placed pieces drawn at every offset, in one colour over blending: each whole glyph
// as its composite for the set (in the colour made opaque: the composite holds the
// opacity), one piece instead of one per offset; a glyph the rectangle clips (each copy
// clipped where it falls), or one without a composite, at every offset in turn.
// Same-coloured copies blend alike in any order.
void DrawComposed(Atlas& atlas, Device* device, int32_t set, const Atlas::Placement& placed,
                  std::span<const std::pair<int32_t, int32_t>> offsets, ID3DXSprite& drawer, uint32_t colour)
{
    thread_local Atlas::Placement composed, apart;
    composed.Clear();
    apart.Clear();
    for (size_t i = 0; i < placed.pieces.size(); ++i) {
        const Glyph* whole = placed.wholes[i];
        const ID3DXSprite::Piece& piece = placed.pieces[i];
        const Atlas::Composite* composite = whole != nullptr ? &CompositeOf(atlas, device, *whole, set) : nullptr;
        if (composite != nullptr && composite->page >= 0)
            composed.Add(composite->page,
                         {composite->source, piece.x + float(composite->dx), piece.y + float(composite->dy)}, nullptr);
        else
            apart.Add(placed.pages[i], piece, nullptr);
    }
    DrawPlaced(atlas, composed, 0, 0, drawer, colour | 0xFF000000u);
    if (!apart.pieces.empty())
        for (const auto& [dx, dy] : offsets) DrawPlaced(atlas, apart, dx, dy, drawer, colour);
}

}  // namespace

int32_t ID3DXFont::DrawTextW(ID3DXSprite* sprite, const std::wstring& text, int32_t count, RECT* rect,
                             uint32_t format, uint32_t colour)
{
    if (rect == nullptr) return 0;
    static constexpr std::pair<int32_t, int32_t> kInPlace[] = {{0, 0}};
    if ((format & DT_CALCRECT) == 0) return DrawTextShifted(sprite, text, count, *rect, format, colour, kInPlace);
    const size_t length = count < 0 ? std::min(text.size(), text.find(L'\0')) : std::min(text.size(), size_t(count));
    if (length == 0) return 0;
    const Atlas::Measure measure = MeasureLaidOut(*this, *atlas_, face_->face, device_,
                                                  std::wstring_view(text).substr(0, length), rect->right - rect->left, format);
    const int32_t height = int32_t(measure.lines) * metrics_.tmHeight;
    rect->right = rect->left + measure.widest;
    rect->bottom = rect->top + height;
    return height;
}

int32_t ID3DXFont::DrawTextShifted(ID3DXSprite* sprite, const std::wstring& text, int32_t count, const RECT& rect,
                                   uint32_t format, uint32_t colour,
                                   std::span<const std::pair<int32_t, int32_t>> offsets)
{
    format &= ~DT_CALCRECT;
    const size_t length = count < 0 ? std::min(text.size(), text.find(L'\0')) : std::min(text.size(), size_t(count));
    const std::wstring_view drawn = std::wstring_view(text).substr(0, length);
    log_->Keep(drawn, rect, offsets, format, colour);
    if (length == 0 || offsets.empty()) return 0;
    // Every shifted box is as wide as the rectangle: one layout serves them all.
    const Atlas::Layout& layout = LayOut(*this, *atlas_, face_->face, device_, drawn, rect.right - rect.left, format);
    ComPtr<ID3DXSprite> own;
    ID3DXSprite* drawer = sprite;
    if (drawer == nullptr && device_ != nullptr) {
        own = ComPtr<ID3DXSprite>(new ID3DXSprite(device_));
        own->Begin(D3DXSPRITE_ALPHABLEND);
        drawer = own.Get();
    }
    // A box moved by an offset clips its text as the unmoved one does: the glyphs are
    // placed once and drawn moved by each offset in turn.
    Atlas& atlas = *atlas_;
    const Atlas::Placement& placed = atlas.placed;
    if (atlas.placedLayout != layout.serial || atlas.placedFormat != format || atlas.placedRect != rect) {
        PlaceLaidOut(layout, metrics_, rect, format, atlas.placed);
        atlas.placedLayout = layout.serial;
        atlas.placedRect = rect;
        atlas.placedFormat = format;
    }
    // An outline drawn in one opacity frame after frame: its copies blend as one
    // composite picture a glyph (drawn texel for pixel: a scaled or turned picture would
    // be filtered unlike its copies).
    const auto texelForPixel = [](const ID3DXSprite& sprite) {
        D3DXMATRIX m;
        sprite.GetTransform(&m);
        return m.m[0][0] == 1.0f && m.m[0][1] == 0.0f && m.m[1][0] == 0.0f && m.m[1][1] == 1.0f;
    };
    const int32_t set = drawer != nullptr && device_ != nullptr && offsets.size() > 1 && drawer->Blends() &&
                                texelForPixel(*drawer)
                            ? ComposedSetOf(atlas, offsets, uint8_t(colour >> 24), device_->StreamBytesGeneration())
                            : -1;
    if (set >= 0)
        DrawComposed(atlas, device_, set, placed, offsets, *drawer, colour);
    else if (drawer != nullptr)
        for (const auto& [dx, dy] : offsets) DrawPlaced(atlas, placed, dx, dy, *drawer, colour);
    if (own) own->End();
    return placed.height;
}

HRESULT D3DXCreateFontW(Device* device, int32_t height, uint32_t width, uint32_t weight, uint32_t mipLevels,
                        bool italic, uint32_t charSet, uint32_t outputPrecision, uint32_t quality,
                        uint32_t pitchAndFamily, const std::wstring& faceName, ID3DXFont** font)
{
    if (device == nullptr || font == nullptr) return D3DERR_INVALIDCALL;
    if (const HRESULT failure = device->TakeCreationFailure(); Failed(failure)) return failure;
    auto face = FindFace(faceName, weight >= FW_BOLD, italic);
    if (!face) return D3DERR_NOTAVAILABLE;
    TEXTMETRICW metrics;
    {
        std::lock_guard<std::recursive_mutex> guard(g_freeTypeLock);
        metrics = Measure(face->face, height == 0 ? 16 : height, weight, italic);
    }
    const D3DXFONT_DESCW desc{height, width, weight, mipLevels, italic, charSet, outputPrecision, quality,
                              pitchAndFamily, faceName};
    *font = new ID3DXFont(device, desc, std::move(face), metrics);
    return S_OK;
}

bool GetTextMetricsW(HDC dc, TEXTMETRICW* metrics)
{
    if (dc == nullptr || metrics == nullptr || dc->metrics_.tmHeight <= 0) return false;
    *metrics = dc->metrics_;
    return true;
}

}  // namespace Platform
