#!/usr/bin/env python3
"""Writes the sample heads-up display art: one DXT1 DDS atlas of 1024 x 1024 texels,
Art/2DArt/UIImages/SampleHud.dds, holding the orb layers (discs of 315 texels, the size
the orb's trim circle is made for), the reserved trim, the experience bar's fill and
marker, and a flask cell. `dkrhud scene` names the regions (HudArt in main.cpp). Run from
the repository root; the output is committed."""
import struct
from pathlib import Path

ROOT = Path("content/files")
ATLAS = "Art/2DArt/UIImages/SampleHud.dds"
SIZE = 1024
DISC = 315

# (x, y, w, h, painter) regions; a painter gives the ARGB colour of a texel (u, v) of the
# region, alpha 0 or 255.
CLEAR = 0x00000000


def disc(inner, outer, rim_width=0, rim=0):
    """A disc of the inner colour fading to the outer colour at its edge, with a rim."""
    r = DISC / 2.0

    def paint(u, v):
        dx, dy = u + 0.5 - r, v + 0.5 - r
        d = (dx * dx + dy * dy) ** 0.5
        if d > r:
            return CLEAR
        if rim_width and d > r - rim_width:
            return rim
        return inner if (v // 16 + u // 16) % 2 == 0 or d < r * 0.55 else outer
    return paint


def ring(colour, width):
    r = DISC / 2.0

    def paint(u, v):
        dx, dy = u + 0.5 - r, v + 0.5 - r
        d = (dx * dx + dy * dy) ** 0.5
        return colour if r - width < d <= r else CLEAR
    return paint


def flat(colour):
    return lambda u, v: colour


def stripes(a, b, period):
    return lambda u, v: a if (u // period) % 2 == 0 else b


def checker(a, b, period):
    return lambda u, v: a if (u // period + v // period) % 2 == 0 else b


def framed(inside, rim, width):
    """A fill with a rim of the given width along the region's edges."""
    def paint(u, v):
        return inside
    paint.rim = (rim, width)
    return paint


def windowed(inside, rim, width, window):
    """A framed fill with a clear window (left, top, right, bottom) the bars show through."""
    left, top, right, bottom = window

    def paint(u, v):
        return CLEAR if left <= u < right and top <= v < bottom else inside
    paint.rim = (rim, width)
    return paint


def cross(colour, ground):
    return lambda u, v: colour if abs(u - v) < 3 or abs(u + v - 23) < 3 else ground


REGIONS = [
    (0, 0, DISC, DISC, disc(0xFF281E1C, 0xFF201818)),                       # orb background
    (316, 0, DISC, DISC, disc(0xFFC02020, 0xFF901010)),                     # life content
    (632, 0, DISC, DISC, disc(0xFF2040D0, 0xFF1830A0)),                     # mana content
    (0, 316, DISC, DISC, disc(0xFF707070, 0xFF585858)),                     # reserved layer
    (316, 316, DISC, DISC, ring(0xFFC8A060, 12)),                           # orb foreground
    (632, 316, DISC, 10, stripes(0xFFF0E0A0, 0xFFB09050, 8)),               # reserved trim
    (632, 332, 32, 12, stripes(0xFF40B040, 0xFF309030, 4)),                 # experience fill
    (672, 332, 4, 16, flat(0xFFF0F0F0)),                                    # experience marker
    (632, 352, 64, 64, flat(0xFF304050)),                                   # flask cell
    # The play scene's panels, from row 640 down.
    (0, 640, 400, 100, windowed(0xFF282430, 0xFFC8A060, 3, (148, 57, 337, 97))),  # party member frame
    (400, 640, 160, 30, stripes(0xFFC02020, 0xFFA01818, 6)),                # party life fill
    (560, 640, 160, 30, stripes(0xFF60A0E0, 0xFF4080C0, 6)),                # party shield fill
    (720, 640, 140, 96, checker(0xFF806040, 0xFF604830, 12)),               # class icon
    (860, 640, 24, 24, cross(0xFFE0D0C0, 0xFF802020)),                      # close button
    (0, 744, 300, 250, checker(0xFF1C2A1C, 0xFF243424, 25)),                # corner map ground
    (300, 744, 300, 250, framed(CLEAR, 0xFFC8A060, 6)),                     # corner map rim
    (600, 744, 420, 230, framed(0xFF202028, 0xFF807050, 3)),                # map information frame
    # A minion frame: the skill icon's place at (18, 16), and under it the life bar's
    # frame (the fill stands at (19, 1), 54 wide at most) or the number's.
    (888, 640, 100, 96, windowed(0xFF282430, 0xFFC8A060, 3, (18, 16, 82, 80))),  # minion frame
    (0, 998, 92, 24, framed(0xFF181014, 0xFFC8A060, 1)),                    # minion life frame
    (100, 998, 92, 24, framed(0xFF282430, 0xFFC8A060, 2)),                  # minion number frame
]


def rgb565(argb):
    r, g, b = (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)


def image(width=SIZE, height=SIZE):
    texels = [[CLEAR] * width for _ in range(height)]
    for x, y, w, h, paint in REGIONS:
        rim, width = getattr(paint, "rim", (None, 0))
        for v in range(h):
            row = texels[y + v]
            for u in range(w):
                edge = width and (u < width or v < width or u >= w - width or v >= h - width)
                row[x + u] = rim if edge else paint(u, v)
    return texels


def block(texels, bx, by):
    """One DXT1 block in its three-colour mode (colour 0 <= colour 1), index 3 clear."""
    colours = []
    for v in range(4):
        for u in range(4):
            c = texels[by + v][bx + u]
            if c >> 24 and rgb565(c) not in colours:
                colours.append(rgb565(c))
    colours.sort()
    c0 = colours[0] if colours else 0
    c1 = colours[-1] if colours else 0
    bits = 0
    for i in range(16):
        c = texels[by + i // 4][bx + i % 4]
        if not c >> 24:
            index = 3
        else:
            index = 0 if abs(rgb565(c) - c0) <= abs(rgb565(c) - c1) else 1
        bits |= index << (2 * i)
    return struct.pack("<HHI", c0, c1, bits)


def write(width=SIZE, height=SIZE):
    texels = image(width, height)
    header = struct.pack("<4sIIIIIII44x", b"DDS ", 124, 0x81007, height, width, width * height // 2, 0, 1)
    pixel_format = struct.pack("<II4s20x", 32, 0x4, b"DXT1")
    caps = struct.pack("<I16x", 0x1000)
    blocks = b"".join(block(texels, bx, by) for by in range(0, height, 4) for bx in range(0, width, 4))
    path = ROOT / ATLAS
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(header + pixel_format + caps + blocks)


if __name__ == "__main__":
    write()


# The PvP displays (match timer and pips, round banner, fight banner, countdown digits),
# the lobby windows' rows, title bar and divider, the skull window and the tutorial
# tooltip: a second atlas, Art/2DArt/UIImages/SamplePvp.dds, named by
# Metadata/UI/InGameState/HudImageDefinitions.txt.
PVP_ATLAS = "Art/2DArt/UIImages/SamplePvp.dds"

SEGMENTS = {0: "abcdef", 1: "bc", 2: "abged", 3: "abgcd", 4: "fgbc", 5: "afgcd", 6: "afgecd", 7: "abc",
            8: "abcdefg", 9: "abcdfg"}


def digit(n, colour, ground=CLEAR):
    """A seven-segment digit in an 80 x 112 cell."""
    lit = SEGMENTS[n]
    t, left, right, top, mid, bottom = 12, 14, 66, 10, 56, 102

    def paint(u, v):
        horizontal = left <= u < right
        upper = top <= v < mid
        lower = mid <= v < bottom
        on = (("a" in lit and horizontal and top <= v < top + t) or
              ("g" in lit and horizontal and mid - t // 2 <= v < mid + t // 2) or
              ("d" in lit and horizontal and bottom - t <= v < bottom) or
              ("f" in lit and left <= u < left + t and upper) or
              ("b" in lit and right - t <= u < right and upper) or
              ("e" in lit and left <= u < left + t and lower) or
              ("c" in lit and right - t <= u < right and lower))
        return colour if on else ground
    return paint


def pip(inside, rim):
    """A round pip of 52 texels with a rim."""
    def paint(u, v):
        d = ((u + 0.5 - 26) ** 2 + (v + 0.5 - 26) ** 2) ** 0.5
        if d > 25:
            return CLEAR
        return rim if d > 20 else inside
    return paint


def panel(inside, inner, box):
    """A fill with an inner box (left, top, right, bottom) of another colour."""
    left, top, right, bottom = box
    return lambda u, v: inner if left <= u < right and top <= v < bottom else inside


def with_rim(paint, rim, width):
    paint.rim = (rim, width)
    return paint


PVP_REGIONS = [
    (0, 0, 640, 150, with_rim(panel(0xFF202438, 0xFF101220, (200, 70, 440, 150)), 0xFFC8A060, 4)),  # timer background
    (648, 0, 52, 52, pip(0xFFD03020, 0xFFF0D0A0)),                                  # red win pip
    (704, 0, 52, 52, pip(0xFF2060E0, 0xFFF0D0A0)),                                  # blue win pip
    (760, 0, 52, 52, pip(0xFFB0B0B0, 0xFFF0D0A0)),                                  # draw pip
    (816, 0, 52, 52, pip(0xFF303030, 0xFF807050)),                                  # empty pip
    (0, 160, 400, 128, with_rim(stripes(0xFFB02018, 0xFF901810, 16), 0xFFF0D0A0, 6)),  # fight banner
    (408, 160, 480, 128, with_rim(flat(0xFF403020), 0xFFC8A060, 6)),                # round banner
] + [
    (80 * n, 296, 80, 112, digit(n, 0xFFF0E0A0)) for n in range(10)                 # numbers 0-9
] + [
    (0, 416, 640, 58, with_rim(flat(0xFF2A2A34), 0xFF605040, 2)),                   # match row
    (0, 480, 600, 58, with_rim(flat(0xFF3A2C1C), 0xFFC8A060, 3)),                   # title bar
    # The divider also parts the NPC menu's categories, the narrowest window that shows it.
    (0, 544, 300, 12, stripes(0xFFC8A060, 0xFF806030, 40)),                         # divider
    (0, 560, 512, 220, with_rim(panel(0xFF1C1418, 0xFF301C20, (63, 75, 448, 146)), 0xFFA02828, 5)),  # skull window
    (520, 560, 400, 24, with_rim(flat(0xFF283040), 0xFFC8A060, 3)),                 # tutorial top
    (520, 592, 400, 32, flat(0xFF202838)),                                          # tutorial middle
    (520, 632, 400, 24, with_rim(flat(0xFF283040), 0xFFC8A060, 3)),                 # tutorial bottom
]


def write_atlas(atlas, regions, width=SIZE, height=SIZE):
    """write() for another atlas and its regions."""
    global ATLAS, REGIONS
    saved = ATLAS, REGIONS
    ATLAS, REGIONS = atlas, regions
    try:
        write(width, height)
    finally:
        ATLAS, REGIONS = saved


if __name__ == "__main__":
    write_atlas(PVP_ATLAS, PVP_REGIONS)


# The energy shield over the life orb: one picture 230 wide and the orb's height, its
# right edge on the orb's, of which the four shield images are the right 200, 210, 220
# and 230 texels (a larger shield reaches further across the orb), and the trim line
# drawn at the fill level: a third atlas, Art/2DArt/UIImages/SampleShield.dds, whose
# regions (and the constants that place them on the orb) this writer adds to the HUD's
# definitions and the common constants once.
SHIELD_ATLAS = "Art/2DArt/UIImages/SampleShield.dds"
SHIELD_WIDTHS = (200, 210, 220, 230)
TRIM = (0, 320, 100, 16)
HUD_DEFINITIONS = "Metadata/UI/InGameState/HudImageDefinitions.txt"
CONSTANTS = "Metadata/UI/Common/Constants.ui"


def shield(u, v):
    """Inside the orb a deep blue, brightening towards the orb's edge; clear outside."""
    r = DISC / 2.0
    dx, dy = DISC - SHIELD_WIDTHS[-1] + u + 0.5 - r, v + 0.5 - r
    d = (dx * dx + dy * dy) ** 0.5
    if d > r:
        return CLEAR
    if d > r - 10:
        return 0xFF90D0FF
    return 0xFF3868B0 if d > r - 40 else 0xFF1C3870


def trim(u, v):
    return 0xFFE0F4FF if 5 <= v < 11 else 0xFF5090D0


SHIELD_REGIONS = [(0, 0, SHIELD_WIDTHS[-1], DISC, shield), (*TRIM, trim)]


def add_lines_once(path, lines):
    """Appends to a UTF-16 text file the lines it lacks."""
    target = ROOT / path
    text = target.read_bytes().decode("utf-16").lstrip("\ufeff")
    missing = [line for line in lines if line not in text.splitlines()]
    if missing:
        text = text + ("" if text.endswith("\n") else "\r\n") + "\r\n".join(missing) + "\r\n"
        target.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    write_atlas(SHIELD_ATLAS, SHIELD_REGIONS, 256, 336)
    full = SHIELD_WIDTHS[-1]
    add_lines_once(HUD_DEFINITIONS, [
        f'"Art/2DArt/UIImages/HUD/Shield{n}" "{SHIELD_ATLAS}" {full - w} 0 {full - 1} {DISC - 1}'
        for n, w in enumerate(SHIELD_WIDTHS)] + [
        f'"Art/2DArt/UIImages/HUD/ShieldTrim" "{SHIELD_ATLAS}" {TRIM[0]} {TRIM[1]} {TRIM[0] + TRIM[2] - 1} '
        f'{TRIM[1] + TRIM[3] - 1}'])
    # The trim spans each shield's width across the orb; it sits on the fill level.
    add_lines_once(CONSTANTS, ["", "// The energy shield over the life orb: where the shield and its trim meet the orb's edge",
                               "// and top, and each shield's trim as a share of the trim image's width.",
                               "const $shieldOrbEdgeOverlap = 0;", "const $shieldTrimOrbEdgeOverlap = 0;",
                               "const $shieldTrimOrbTopOverlap = 8;"] +
                   [f"const $shield{n + 1}TrimWidthPercent = {w / TRIM[2]};" for n, w in enumerate(SHIELD_WIDTHS)])
