#!/usr/bin/env python3
"""Writes the sample user interface art: one A8R8G8B8 DDS atlas,
Art/2DArt/UIImages/SampleAtlas.dds, holding every image the standard controls ask for
as a region of one flat colour (shades as a ramp of black opacity; the check boxes drawn
as a well, ticked or empty), and the image
definition file that names each region, Metadata/UI/ImageDefinitions.txt (UTF-16LE with
a byte-order mark: a quoted name, the quoted atlas path and the inclusive bounds left,
top, right, bottom). Run from the repository root; the output is committed."""
import hashlib
import struct
from pathlib import Path

ROOT = Path("content/files")
ATLAS = "Art/2DArt/UIImages/SampleAtlas.dds"
DEFINITIONS = "Metadata/UI/ImageDefinitions.txt"
SIZE = 256
PREFIX = "Art/2DArt/UIImages/"

# (name under the prefix, width, height)
IMAGES = [("Background1", 64, 64)]
for border in ("Border2", "Border3"):
    for part, w, h in (("TopLeft", 16, 16), ("Top", 16, 16), ("TopRight", 16, 16), ("Left", 16, 16),
                       ("Right", 16, 16), ("BottomLeft", 16, 16), ("Bottom", 16, 16), ("BottomRight", 16, 16)):
        IMAGES.append((f"Borders/{border}{part}", w, h))
for state in ("Normal", "Hover", "Pressed"):
    for part, w in (("Left", 12), ("Middle", 32), ("Right", 12)):
        IMAGES.append((f"Buttons/GenericButton{state}{part}", w, 32))
IMAGES += [
    ("Buttons/CheckBoxChecked", 24, 24), ("Buttons/CheckBoxUnchecked", 24, 24),
    ("Buttons/ComboBoxButtonNormal", 24, 24), ("Buttons/ComboBoxButtonHover", 24, 24),
    ("Buttons/ComboBoxButtonDown", 24, 24),
    ("Buttons/ExpandButtonNormal", 20, 20), ("Buttons/ExpandButtonHover", 20, 20),
    ("Buttons/ExpandButtonPressed", 20, 20),
    ("Buttons/TriangleButtonNormal", 20, 20), ("Buttons/TriangleButtonHover", 20, 20),
    ("Buttons/TriangleButtonPressed", 20, 20),
    ("ScrollbarTrack", 16, 16), ("ScrollbarThumbTop", 16, 8), ("ScrollbarThumbMiddle", 16, 16),
    ("ScrollbarThumbBottom", 16, 8), ("ScrollbarUp", 16, 16), ("ScrollbarDown", 16, 16),
    ("CompactScrollbarUp", 12, 12), ("CompactScrollbarDown", 12, 12), ("CompactScrollbarEnd", 12, 12),
    ("SliderLeftButton", 12, 16), ("SliderRightButton", 12, 16), ("SliderTrack", 16, 16), ("SliderButton", 12, 20),
    ("TabLabelLeft", 12, 28), ("TabLabelMiddle", 32, 28), ("TabLabelRight", 12, 28), ("TabFadeBottom", 32, 8),
]
# Shades laid over other art: black, clear at the top and darker toward the bottom.
SHADES = {"TabFadeBottom"}
# Named without the art folder, as the radio buttons ask for them.
BARE = {"imgRadioButtonBox", "imgRadioButtonCheck", "imgListBoxMain", "imgListBoxSelection"}
# Images added later are packed after the others, so no earlier region moves.
LATER = [("imgRadioButtonBox", 24, 24), ("imgRadioButtonCheck", 24, 24), ("imgListBoxMain", 32, 32),
         ("imgListBoxSelection", 32, 16)]
# Art of the options panel and its questions, named after regions of the atlas above:
# (name under the prefix, the region it shows).
ALIASES = [("IconOptionsPanel", "Buttons/ExpandButtonNormal"), ("PanelFrameTop", "TabFadeBottom"),
           ("PanelFrameBottom", "TabFadeBottom"), ("Separator", "TabFadeBottom"),
           ("openbetatimer", "Background1")]
for piece in ("TopLeft", "Top", "TopRight", "Left", "Right", "BottomLeft", "Bottom", "BottomRight"):
    ALIASES += [(f"Borders/Ornate{piece}", f"Borders/Border3{piece}"),
                (f"Borders/LoadingScreenBorder{piece}", f"Borders/Border2{piece}")]
# The map receptacle window's artwork.
ALIASES += [("Receptacle", "Background1")]
# The split stack window's tick button.
ALIASES += [("Buttons/TickNormal", "Buttons/ExpandButtonNormal"), ("Buttons/TickHover", "Buttons/ExpandButtonHover"),
            ("Buttons/TickPressed", "Buttons/ExpandButtonPressed")]


def colour(name: str) -> int:
    """An opaque colour of the name's own, the same on every run."""
    digest = hashlib.sha256(name.encode("utf-8")).digest()
    return 0xFF000000 | (0x40 + digest[0] % 0xA0) << 16 | (0x40 + digest[1] % 0xA0) << 8 | (0x40 + digest[2] % 0xA0)


def check_box(ticked: bool):
    """A check box: a light rim around a dark well and, when ticked, a bright tick
    across the well, so that the two read apart whatever colour the names give."""
    def paint(x: int, y: int, w: int, h: int) -> int:
        if x in (0, w - 1) or y in (0, h - 1):
            return 0xFFB0B0B0
        if x in (1, w - 2) or y in (1, h - 2):
            return 0xFF303030
        if ticked:
            # Two strokes three texels thick: down from the left to the bottom third, then
            # up to the top right.
            down = y - h // 2 - (x - 5)
            up = (h - 7) - y - (x - 10)
            if 5 <= x <= 10 and 0 <= down <= 2 and y < h - 4 or 9 <= x <= w - 5 and 0 <= up <= 2 and y >= 4:
                return 0xFF40E040
        return 0xFF181818
    return paint


# Drawn in place of a flat colour: (name under the prefix) -> paint(x, y, w, h).
PAINTED = {"Buttons/CheckBoxChecked": check_box(True), "Buttons/CheckBoxUnchecked": check_box(False)}


def shade(row: int, height: int) -> int:
    """Black whose opacity grows from clear at the top row to 0xC0 at the bottom one."""
    return (0xC0 * row // max(height - 1, 1)) << 24


def pack():
    """Rows of regions, tallest first, one texel apart, then the later ones in list order;
    (name, x, y, w, h) in list order."""
    order = sorted(range(len(IMAGES)), key=lambda i: (-IMAGES[i][2], i))
    order += list(range(len(IMAGES), len(IMAGES) + len(LATER)))
    images = IMAGES + LATER
    placed = {}
    x = y = row = 0
    for i in order:
        name, w, h = images[i]
        if x + w > SIZE:
            x, y, row = 0, y + row + 1, 0
        if y + h > SIZE:
            raise SystemExit("the atlas is full")
        placed[i] = (name, x, y, w, h)
        x += w + 1
        row = max(row, h)
    return [placed[i] for i in range(len(images))]


def dds(pixels) -> bytes:
    header = struct.pack("<4sIIIIIII44x", b"DDS ", 124, 0x100F, SIZE, SIZE, SIZE * 4, 0, 0)
    header += struct.pack("<IIIIIIII", 32, 0x41, 0, 32, 0x00FF0000, 0x0000FF00, 0x000000FF, 0xFF000000)
    header += struct.pack("<IIIII", 0x1000, 0, 0, 0, 0)
    return header + struct.pack(f"<{len(pixels)}I", *pixels)


def main() -> None:
    regions = pack()
    pixels = [0] * (SIZE * SIZE)
    lines = []
    for name, x, y, w, h in regions:
        for row in range(y, y + h):
            if name in PAINTED:
                pixels[row * SIZE + x:row * SIZE + x + w] = [PAINTED[name](c, row - y, w, h) for c in range(w)]
                continue
            c = shade(row - y, h) if name in SHADES else colour(name)
            pixels[row * SIZE + x:row * SIZE + x + w] = [c] * w
        full = name if name in BARE else PREFIX + name
        lines.append(f'"{full}" "{ATLAS}" {x} {y} {x + w - 1} {y + h - 1}')
    bounds = {name: (x, y, w, h) for name, x, y, w, h in regions}
    for name, source in ALIASES:
        x, y, w, h = bounds[source]
        lines.append(f'"{PREFIX}{name}" "{ATLAS}" {x} {y} {x + w - 1} {y + h - 1}')
    (ROOT / ATLAS).parent.mkdir(parents=True, exist_ok=True)
    (ROOT / ATLAS).write_bytes(dds(pixels))
    lines += panel_atlas()
    text = "\r\n".join(lines) + "\r\n"
    (ROOT / DEFINITIONS).write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


# The panel and window art of the in-game interface, too wide for the atlas above: a
# second atlas of flat regions, DXT1 (every region starts on a 4-texel block), named in
# the same definitions file after the first atlas's names. (name under the prefix, x, y,
# w, h).
PANEL_ATLAS = "Art/2DArt/UIImages/SamplePanels.dds"
PANEL_SIZE = (1024, 328)
PANEL_IMAGES = [
    ("PanelTitleBar", 0, 0, 954, 64), ("PanelTitleBarOverhang", 0, 64, 954, 8), ("PanelBottom", 0, 72, 954, 16),
    ("WindowTitlebarCenterpiece", 0, 88, 304, 120), ("PanelFiller", 304, 88, 64, 64),
    ("WindowTitlebarMiddle", 368, 88, 32, 48), ("WindowTitlebarLeft", 400, 88, 48, 48),
    ("WindowTitlebarRight", 448, 88, 48, 48), ("Buttons/CloseButtonNormal", 496, 88, 32, 32),
    ("Buttons/CloseButtonDown", 528, 88, 32, 32), ("Buttons/CloseButtonHover", 560, 88, 32, 32),
    ("IconCharacterPanel", 592, 88, 28, 28), ("IconInventoryPanel", 620, 88, 28, 28),
    ("IconPurchasesPanel", 648, 88, 28, 28), ("IconSocialPanel", 676, 88, 28, 28),
    ("IconStashPanel", 704, 88, 28, 28), ("IconWorldPanel", 732, 88, 28, 28),
    ("IconMapDeviceWindow", 760, 88, 28, 28), ("CharacterPanel/CharacterBackdrop", 304, 156, 300, 52),
    ("InventoryPanel/UpperBackground", 608, 136, 300, 72),
    # The plate under an accept and a decline button: wide enough for both (261 each, at
    # 10 and 313), so that neither reaches past the plate a list or a window makes room for.
    ("Social/ButtonFrame", 0, 208, 584, 47),
    # The plate under a row of three buttons (255 wide, at 17, 320 and 623, 11 from the
    # top) or two at its ends: the account panel's bars, the options panel's and the vote
    # window's buttons stand on it.
    ("ButtonFrame", 0, 256, 896, 72),
]


def rgb565(argb: int) -> int:
    r, g, b = (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)


def dxt1_atlas(atlas: str, size: tuple, images: list) -> list:
    """Writes a DXT1 atlas of flat regions (name under the prefix, x, y, w, h): each 4 x 4
    block one flat colour (index 0), or clear (index 3 of the three-colour mode) outside
    every region; the definition lines come back."""
    width, height = size
    cells = {}
    lines = []
    for name, x, y, w, h in images:
        for by in range(y // 4, (y + h + 3) // 4):
            for bx in range(x // 4, (x + w + 3) // 4):
                cells[(bx, by)] = rgb565(colour(name))
        lines.append(f'"{PREFIX}{name}" "{atlas}" {x} {y} {x + w - 1} {y + h - 1}')
    blocks = []
    for by in range(height // 4):
        for bx in range(width // 4):
            c = cells.get((bx, by))
            blocks.append(struct.pack("<HHI", c, c, 0) if c is not None else struct.pack("<HHI", 0, 0, 0xFFFFFFFF))
    header = struct.pack("<4sIIIIIII44x", b"DDS ", 124, 0x81007, height, width, width * height // 2, 0, 1)
    header += struct.pack("<II4s20x", 32, 0x4, b"DXT1") + struct.pack("<I16x", 0x1000)
    (ROOT / atlas).write_bytes(header + b"".join(blocks))
    return lines


def panel_atlas() -> list:
    """The panel atlas; its definition lines come back."""
    return dxt1_atlas(PANEL_ATLAS, PANEL_SIZE, PANEL_IMAGES)


if __name__ == "__main__":
    main()
