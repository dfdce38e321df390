#!/usr/bin/env python3
"""Writes the sample art of the passive skill screen: one DXT1 DDS atlas,
Art/2DArt/UIImages/SamplePassives.dds, holding the three quarter-ring curve images (four
rings each, centred on the image's bottom-right texel, the line in each ring's middle),
the three line images, the ornament, the group backdrops, the class start backdrops and
faces, the node frames and glows, the points box, the title bar and icon and the edge
fades; each region flat 4 x 4 blocks, transparent where a block is left empty; and its
image definition file, Metadata/UI/InGameState/PassiveImageDefinitions.txt (UTF-16LE
with a byte-order mark). Run from the repository root; the output is committed."""
import math
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent.parent / "dkritem"))
from sample_tooltip_art import write_atlas  # noqa: E402

ATLAS = "Art/2DArt/UIImages/SamplePassives.dds"
DEFINITIONS = "Metadata/UI/InGameState/PassiveImageDefinitions.txt"
UI = "Art/2DArt/UIImages/"
SCREEN = UI + "PassiveSkillScreen/"
WIDTH, HEIGHT = 2048, 1024
CLEAR = None
# The rings' outer radii; each ring is 32 texels wide with its line in the middle.
RING_OUTER = (104, 184, 357, 515)
CLASS_WORDS = ("StrDexInt", "Str", "Dex", "Int", "StrDex", "StrInt", "DexInt")
CLASS_COLOURS = (0xFFB0A080, 0xFFC04030, 0xFF40B040, 0xFF4070D0, 0xFFC0A030, 0xFFA050C0, 0xFF30A0A0)


def dark(colour):
    return 0xFF000000 | ((colour >> 1) & 0x7F7F7F)


def plate(colour):
    def paint(bx, by, w, h):
        return dark(colour) if bx in (0, w - 1) or by in (0, h - 1) else colour
    return paint


def band(colour):
    """A line: the colour in the middle third of the rows, clear above and below."""
    def paint(bx, by, w, h):
        return colour if h // 3 <= by < h - h // 3 else CLEAR
    return paint


def disc(colour, hole=0.0):
    """A round badge with a darker rim; a ring when the hole is above 0."""
    def paint(bx, by, w, h):
        cx, cy = (w - 1) / 2, (h - 1) / 2
        d = ((bx - cx) / (w / 2)) ** 2 + ((by - cy) / (h / 2)) ** 2
        if d > 1.0 or d < hole:
            return CLEAR
        return dark(colour) if d > 0.7 else colour
    return paint


def half_disc(colour):
    """The upper half of a round backdrop: its centre is the middle of the bottom edge."""
    def paint(bx, by, w, h):
        d = math.hypot(bx - (w - 1) / 2, h - 1 - by) / (w / 2)
        if d > 1.0:
            return CLEAR
        return dark(colour) if d > 0.93 else colour
    return paint


def curves(colour):
    """Four concentric quarter rings about the bottom-right texel, the line in the middle
    12 texels of each ring."""
    def paint(bx, by, w, h):
        d = math.hypot((w - 1 - bx) * 4 + 2, (h - 1 - by) * 4 + 2)
        for outer in RING_OUTER:
            if outer - 22 <= d <= outer - 10:
                return colour
        return CLEAR
    return paint


def arrow(colour):
    """The ornament: a wedge pointing along +x from the middle of its left edge."""
    def paint(bx, by, w, h):
        half = (h - 1) / 2
        return colour if abs(by - half) <= half * (1 - bx / w) else CLEAR
    return paint


def fade(vertical):
    """Black, left clear towards the inside of the screen (down for the corner and side)."""
    def paint(bx, by, w, h):
        return 0xFF000000 if by < h // 2 or (not vertical and bx < w // 2) else CLEAR
    return paint


LINES = (("Normal", 0xFF6A5A40), ("Intermediate", 0xFFA08850), ("Active", 0xFFE8C870))

# (name, w, h, painter), placed in this order left to right in rows.
IMAGES = (
    [(SCREEN + "Curves" + state, 520, 520, curves(colour)) for state, colour in LINES]
    + [
        (SCREEN + "GroupBackgroundLargeHalf", 720, 360, half_disc(0xFF1C1A16)),
        (SCREEN + "GroupBackgroundMedium", 376, 376, disc(0xFF24201A)),
        (SCREEN + "GroupBackgroundSmall", 208, 208, disc(0xFF2C261E)),
        (SCREEN + "StartNodeBackgroundInactive", 96, 96, disc(0xFF505050, 0.35)),
    ]
    + [(SCREEN + "StartNodeBackground" + word, 96, 96, disc(colour, 0.35))
       for word, colour in zip(CLASS_WORDS[1:], CLASS_COLOURS[1:])]
    + [
        (SCREEN + "TitleBar", 480, 96, plate(0xFF302818)),
        (SCREEN + "PointsBackground", 200, 48, plate(0xFF282018)),
        (SCREEN + "KeystoneFrameNormal", 80, 80, disc(0xFF807060, 0.72)),
        (SCREEN + "KeystoneFrameCanAllocate", 80, 80, disc(0xFFC0B080, 0.72)),
        (SCREEN + "KeystoneFrameActive", 80, 80, disc(0xFFF0D060, 0.72)),
        (SCREEN + "NotableFrameNormal", 64, 64, disc(0xFF807060, 0.66)),
        (SCREEN + "NotableFrameCanAllocate", 64, 64, disc(0xFFC0B080, 0.66)),
        (SCREEN + "NotableFrameActive", 64, 64, disc(0xFFF0D060, 0.66)),
        (SCREEN + "PassiveFrameNormal", 48, 48, disc(0xFF706050, 0.6)),
        (SCREEN + "PassiveFrameCanAllocate", 48, 48, disc(0xFFB0A070, 0.6)),
        (SCREEN + "PassiveFrameActive", 48, 48, disc(0xFFF0D060, 0.6)),
        (SCREEN + "AllocatedGlow", 80, 80, disc(0xFF806020, 0.5)),
        (SCREEN + "CanAllocateGlow", 80, 80, disc(0xFF4080C0, 0.5)),
        (SCREEN + "Ornament1", 24, 24, arrow(0xFFD0B070)),
    ]
    + [(SCREEN + "Line" + state, 32, 24, band(colour)) for state, colour in LINES]
    + [
        (UI + "FadeCorner", 64, 64, fade(False)),
        (UI + "FadeSide", 64, 32, fade(True)),
        (UI + "IconPassivesScreen", 48, 48, disc(0xFFE0C080)),
    ]
    + [("PSFace" + word, 48, 48, disc(colour)) for word, colour in zip(CLASS_WORDS, CLASS_COLOURS)]
)


def regions():
    """(name, x, y, w, h, painter(bx, by)) packed in rows left to right."""
    out = []
    x = y = row = 0
    for name, w, h, paint in IMAGES:
        if x + w > WIDTH:
            x, y, row = 0, y + row, 0
        bw, bh = w // 4, h // 4
        out.append((name, x, y, w, h, lambda bx, by, p=paint, bw=bw, bh=bh: p(bx, by, bw, bh)))
        x += w
        row = max(row, h)
    assert y + row <= HEIGHT, (y, row)
    return out


def main():
    write_atlas(ATLAS, DEFINITIONS, WIDTH, HEIGHT, regions())


if __name__ == "__main__":
    main()
