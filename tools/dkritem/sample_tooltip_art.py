#!/usr/bin/env python3
"""Writes the sample item tooltip art: one DXT1 DDS atlas,
Art/2DArt/UIImages/SampleItemTooltip.dds, holding for each rarity word the header's
three pieces (also the shorter single-line ones) and the section separator, plus the gem
experience bar and its fill, each region a few flat 4 x 4 blocks; the image definition
file that names them, Metadata/UI/InGameState/ItemImageDefinitions.txt (UTF-16LE with a
byte-order mark); and the item text colours appended to Metadata/UI/named_colours.txt
(once). Run from the repository root; the output is committed."""
import struct
from pathlib import Path

ROOT = Path("content/files")
ATLAS = "Art/2DArt/UIImages/SampleItemTooltip.dds"
DEFINITIONS = "Metadata/UI/InGameState/ItemImageDefinitions.txt"
COLOURS = "Metadata/UI/named_colours.txt"
PREFIX = "Art/2DArt/UIImages/Items/"
WIDTH, HEIGHT = 512, 384

# The rarity words and their colours (ARGB).
RARITIES = [("White", 0xFFC8C8C8), ("Magic", 0xFF8888FF), ("Rare", 0xFFFFFF77), ("Unique", 0xFFAF6025),
            ("Gem", 0xFF1BA29B), ("Currency", 0xFFAA9E82), ("Quest", 0xFF4AE63A)]

# The colours of the item text tags.
TEXT_COLOURS = [("default", "argb(255,127,127,127)"), ("valuedefault", "argb(255,255,255,255)"),
                ("augmented", "argb(255,136,136,255)"), ("unmet", "argb(255,210,0,0)"),
                ("fire", "argb(255,150,0,0)"), ("cold", "argb(255,54,100,146)"),
                ("lightning", "argb(255,255,215,0)"), ("chaos", "argb(255,208,32,144)"),
                ("whiteitem", "argb(255,200,200,200)"), ("magicitem", "argb(255,136,136,255)"),
                ("rareitem", "argb(255,255,255,119)"), ("uniqueitem", "argb(255,175,96,37)"),
                ("gemitem", "argb(255,27,162,155)"), ("currencyitem", "argb(255,170,158,130)"),
                ("questitem", "argb(255,74,230,58)")]


def scaled(argb, factor):
    r, g, b = ((argb >> s) & 0xFF for s in (16, 8, 0))
    return 0xFF000000 | int(r * factor) << 16 | int(g * factor) << 8 | int(b * factor)


def rgb565(argb):
    r, g, b = (argb >> 16) & 0xFF, (argb >> 8) & 0xFF, argb & 0xFF
    return (r >> 3) << 11 | (g >> 2) << 5 | (b >> 3)


def regions():
    """(name, x, y, w, h, painter): painter(bx, by) the colour of a block of the region."""
    out = []
    for row, (word, colour) in enumerate(RARITIES):
        y = row * 48
        dark, mid = scaled(colour, 0.3), scaled(colour, 0.6)
        for suffix, top, h in (("", y, 44), ("SingleLine", y, 32)):
            x0 = 0 if not suffix else 64
            # The end pieces: the rarity colour with a darker inner column; the middle a
            # dark band edged top and bottom with the mid colour.
            out.append((f"ItemHeader{word}{suffix}Left", x0, top, 16, h,
                        lambda bx, by, c=colour, m=mid: c if bx == 0 else m))
            out.append((f"ItemHeader{word}{suffix}Middle", x0 + 16, top, 32, h,
                        lambda bx, by, h=h, d=dark, m=mid: m if by in (0, h // 4 - 1) else d))
            out.append((f"ItemHeader{word}{suffix}Right", x0 + 48, top, 16, h,
                        lambda bx, by, c=colour, m=mid: c if bx == 3 else m))
        out.append((f"Separator{word}", 128, y, 320, 4, lambda bx, by, c=scaled(colour, 0.8): c))
    out.append(("ExperienceBar", 0, 336, 200, 16, lambda bx, by: 0xFF302820 if by in (1, 2) else 0xFF8A7A5A))
    out.append(("ExperienceFill", 0, 356, 32, 8, lambda bx, by: 0xFFD8C070))
    return out


def write_dds(path, width, height, cells):
    """A DXT1 texture of flat 4 x 4 blocks: cells maps (block x, block y) to an RGB565
    colour; the other blocks are clear."""
    blocks = []
    for by in range(height // 4):
        for bx in range(width // 4):
            c = cells.get((bx, by))
            blocks.append(struct.pack("<HHI", c, c, 0) if c is not None else struct.pack("<HHI", 0, 0, 0xFFFFFFFF))
    header = struct.pack("<4sIIIIIII44x", b"DDS ", 124, 0x81007, height, width, width * height // 2, 0, 1)
    header += struct.pack("<II4s20x", 32, 0x4, b"DXT1") + struct.pack("<I16x", 0x1000)
    (ROOT / path).write_bytes(header + b"".join(blocks))


def write_atlas(atlas, definitions, width, height, named_regions):
    """Writes the DXT1 atlas of flat 4 x 4 blocks (blocks a painter leaves as None are
    clear, as are those outside every region) and the definition file naming each region:
    named_regions holds (full name, x, y, w, h, painter)."""
    cells = {}
    lines = []
    for name, x, y, w, h, paint in named_regions:
        for by in range(h // 4):
            for bx in range(w // 4):
                c = paint(bx, by)
                if c is not None:
                    cells[(x // 4 + bx, y // 4 + by)] = rgb565(c)
        lines.append(f'"{name}" "{atlas}" {x} {y} {x + w - 1} {y + h - 1}')
    write_dds(atlas, width, height, cells)
    text = "\r\n".join(lines) + "\r\n"
    (ROOT / definitions).write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


def main():
    write_atlas(ATLAS, DEFINITIONS, WIDTH, HEIGHT,
                [(PREFIX + name, x, y, w, h, paint) for name, x, y, w, h, paint in regions()])

    path = ROOT / COLOURS
    colours = path.read_bytes().decode("utf-16")
    known = {line.split(" ")[0] for line in colours.splitlines() if line}
    added = "".join(f"{name} {value}\r\n" for name, value in TEXT_COLOURS if name not in known)
    if added:
        path.write_bytes(b"\xff\xfe" + (colours.lstrip("\ufeff") + added).encode("utf-16-le"))


if __name__ == "__main__":
    main()
