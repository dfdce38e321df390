// Writes the patch window's two sample pictures as JPEG files into a folder:
//   PatchBackground.jpg  700 x 800: the window's background before the notes arrive
//                        (upper half) and after (lower half, darker where the notes and
//                        the status line go)
//   PatchButton.jpg      128 x 128: the launch button's three cells of 95 x 35 stacked
//                        from the top (normal, mouse over, pressed or disabled)
// usage: sample_patch_art FOLDER (the output is committed under content/program).
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <jpeglib.h>
#include <string>
#include <vector>

namespace {

// Channels run from 0 to 255 but stay fractional, so that stacked blends do not round at each
// step; whole numbers are made only in Save.
struct Rgb {
    double r, g, b;
};

class Picture {
public:
    Picture(int width, int height) : width_(width), height_(height), pixels_(size_t(width) * height, Rgb{0, 0, 0}) {}
    int Width() const { return width_; }
    int Height() const { return height_; }
    // No bounds check: the caller keeps x and y inside the picture, while Fill clips before it
    // calls this.
    Rgb& At(int x, int y) { return pixels_[size_t(y) * width_ + x]; }
    // x1 and y1 are exclusive, so (94, 0, 95, 35) is one column. The rectangle is clipped to the
    // picture and may be empty.
    void Fill(int x0, int y0, int x1, int y1, Rgb colour)
    {
        for (int y = std::max(y0, 0); y < std::min(y1, height_); ++y)
            for (int x = std::max(x0, 0); x < std::min(x1, width_); ++x) At(x, y) = colour;
    }
    bool Save(const std::string& path) const
    {
        FILE* file = std::fopen(path.c_str(), "wb");
        if (file == nullptr) return false;
        jpeg_compress_struct info{};
        jpeg_error_mgr errors{};
        // Set before jpeg_create_compress, which may already report errors through it. The
        // standard handler ends the program on a fatal libjpeg error, so false from Save means a
        // failed open or close.
        info.err = jpeg_std_error(&errors);
        jpeg_create_compress(&info);
        jpeg_stdio_dest(&info, file);
        info.image_width = JDIMENSION(width_);
        info.image_height = JDIMENSION(height_);
        info.input_components = 3;
        info.in_color_space = JCS_RGB;
        // The defaults depend on in_color_space, so that comes first; they also reset the quality,
        // so jpeg_set_quality comes after.
        jpeg_set_defaults(&info);
        jpeg_set_quality(&info, 92, TRUE);
        jpeg_start_compress(&info, TRUE);
        std::vector<JSAMPLE> row(size_t(width_) * 3);
        for (int y = 0; y < height_; ++y) {
            for (int x = 0; x < width_; ++x) {
                const Rgb& p = pixels_[size_t(y) * width_ + x];
                // Clamped first because converting an out-of-range double to a byte is undefined;
                // the fraction is then dropped, 167.9 giving 167.
                row[size_t(x) * 3 + 0] = JSAMPLE(std::clamp(p.r, 0.0, 255.0));
                row[size_t(x) * 3 + 1] = JSAMPLE(std::clamp(p.g, 0.0, 255.0));
                row[size_t(x) * 3 + 2] = JSAMPLE(std::clamp(p.b, 0.0, 255.0));
            }
            JSAMPROW rows[] = {row.data()};
            jpeg_write_scanlines(&info, rows, 1);
        }
        jpeg_finish_compress(&info);
        jpeg_destroy_compress(&info);
        return std::fclose(file) == 0;
    }

private:
    int width_, height_;
    std::vector<Rgb> pixels_;
};

Rgb Mix(Rgb a, Rgb b, double t)
{
    // t = 0 gives a and 1 gives b; t is not limited here, so callers cap it.
    return {a.r + (b.r - a.r) * t, a.g + (b.g - a.g) * t, a.b + (b.b - a.b) * t};
}

// Block letters of 5 x 7 cells.
const char* Glyph(char c)
{
    // Each string holds 35 cells, row by row from the top, and Letters reads them all. Only the
    // letters of the two captions exist; another character is blank but still takes its width.
    switch (c) {
    case 'L': return "10000100001000010000100001000011111";
    case 'a': return "00000000000111000001011111000101111";
    case 'u': return "00000000001000110001100011001101101";
    case 'n': return "00000000001011011001100011000110001";
    case 'c': return "00000000000111010000100001000101110";
    case 'h': return "10000100001011011001100011000110001";
    case 'D': return "11110100011000110001100011000111110";
    case 'U': return "10001100011000110001100011000101110";
    case 'S': return "01111100001000001110000010000111110";
    case 'K': return "10001100101010011000101001001010001";
    case 'R': return "11110100011000111110101001001010001";
    case 'E': return "11111100001000011110100001000011111";
    case 'A': return "01110100011000111111100011000110001";
    case 'C': return "01110100011000010000100001000101110";
    case 'H': return "10001100011000111111100011000110001";
    default: return "00000000000000000000000000000000000";
    }
}

void Letters(Picture& picture, const std::string& text, int x, int y, int scale, Rgb colour, Rgb shadow)
{
    for (const char c : text) {
        const char* cells = Glyph(c);
        for (int row = 0; row < 7; ++row)
            for (int column = 0; column < 5; ++column)
                if (cells[row * 5 + column] == '1') {
                    const int px = x + column * scale, py = y + row * scale;
                    // The shadow lies one pixel right and down. Cells go left to right and top to
                    // bottom, so it never covers a finished cell, and later cells paint over it.
                    picture.Fill(px + 1, py + 1, px + scale + 1, py + scale + 1, shadow);
                    picture.Fill(px, py, px + scale, py + scale, colour);
                }
        // Five cells and a gap of one: "Launch" at scale 2 advances 12 pixels a letter, 72 in all.
        x += 6 * scale;
    }
}

// The dusk scene of one half, 700 x 400 from row `top`.
void Scene(Picture& picture, int top, bool notes)
{
    const Rgb zenith{22, 16, 42}, horizon{168, 86, 58}, hills{26, 17, 28}, far{58, 34, 52}, ground{14, 10, 18};
    for (int y = 0; y < 400; ++y) {
        for (int x = 0; x < 700; ++x) {
            // The power keeps the upper sky dark: at y = 135 the blend is 0.5^1.6, about 0.33, and
            // from y = 270 it is all horizon.
            Rgb colour = Mix(zenith, horizon, std::pow(std::min(y / 270.0, 1.0), 1.6));
            const double sun = std::hypot(x - 520.0, y - 232.0);
            // Solid up to radius 38, then a soft rim into the sky already computed: at 41 the two
            // mix evenly. Without the max, t would be negative inside the disc.
            if (sun < 44) colour = Mix(Rgb{246, 176, 96}, colour, std::max(0.0, (sun - 38) / 6));
            else if (sun < 110) colour = Mix(colour, Rgb{220, 130, 80}, 0.25 * (1 - (sun - 44) / 66));
            // y grows downwards, so a pixel below the line is hill. The far ridge stays within
            // rows 195 to 249 and hides the sun's lower part.
            const double farLine = 222 + 18 * std::sin(x / 61.0) + 9 * std::sin(x / 23.0 + 1.3);
            const double nearLine = 262 + 22 * std::sin(x / 97.0 + 0.7) + 7 * std::sin(x / 31.0 + 2.1);
            if (y > farLine) colour = Mix(far, ground, std::min(1.0, (y - farLine) / 160));
            // Tested after the far hills so that the near ones cover them.
            if (y > nearLine) colour = Mix(hills, ground, std::min(1.0, (y - nearLine) / 90));
            if (notes) {
                // Darker where the notes and the status line are read.
                if (x >= 10 && x < 690 && y >= 10 && y < 300) colour = Mix(colour, Rgb{8, 6, 10}, 0.62);
                // Rows 300 to 304 keep their full colour, a bright strip between the two darkened
                // areas.
                if (y >= 305) colour = Mix(colour, Rgb{8, 6, 10}, 0.45);
            }
            picture.At(x, top + y) = colour;
        }
    }
    // Drawn last, since the loop above sets every pixel of the half.
    if (!notes) Letters(picture, "DUSKREACH", 40, top + 40, 5, Rgb{214, 184, 120}, Rgb{20, 12, 10});
}

void ButtonCell(Picture& picture, int top, Rgb light, Rgb dark, Rgb text)
{
    // Dividing by 34.0 puts pure light on row 0 and pure dark on row 34, the last.
    for (int y = 0; y < 35; ++y)
        for (int x = 0; x < 95; ++x) picture.At(x, top + y) = Mix(light, dark, y / 34.0);
    const Rgb edge{36, 24, 12};
    picture.Fill(0, top, 95, top + 1, edge);
    picture.Fill(0, top + 34, 95, top + 35, edge);
    picture.Fill(0, top, 1, top + 35, edge);
    picture.Fill(94, top, 95, top + 35, edge);
    // A highlight just under the top edge, kept inside the side edges.
    picture.Fill(1, top + 1, 94, top + 2, Mix(light, Rgb{255, 240, 200}, 0.4));
    Letters(picture, "Launch", 12, top + 10, 2, text, edge);
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: sample_patch_art FOLDER\n");
        return 2;
    }
    const std::string folder = argv[1];
    Picture background(700, 800);
    Scene(background, 0, false);
    Scene(background, 400, true);
    Picture button(128, 128);
    // The cells cover only columns 0 to 94 and rows 0 to 104; the rest keeps this colour.
    button.Fill(0, 0, 128, 128, Rgb{30, 22, 16});
    ButtonCell(button, 0, Rgb{150, 104, 50}, Rgb{84, 56, 26}, Rgb{240, 222, 170});
    ButtonCell(button, 35, Rgb{196, 142, 72}, Rgb{118, 80, 36}, Rgb{255, 244, 210});
    ButtonCell(button, 70, Rgb{88, 78, 66}, Rgb{58, 50, 42}, Rgb{150, 140, 120});
    // The folder must exist, as fopen does not create it. If the background fails, the button is
    // not tried.
    if (!background.Save(folder + "/PatchBackground.jpg") || !button.Save(folder + "/PatchButton.jpg")) {
        std::fprintf(stderr, "cannot write into %s\n", folder.c_str());
        return 1;
    }
    return 0;
}
