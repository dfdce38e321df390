#!/usr/bin/env python3
"""Writes the sample item control art: one DXT1 DDS atlas,
Art/2DArt/UIImages/SampleItemControls.dds, holding the four socket colours, the link
between sockets, the socket glow, the gem-ready badge, the socketed gem pictures (active
and support, four colours), the cell backgrounds of items 1 to 2 cells wide and 1 to 4
high, and a sample flask in three columns (glass, content, liquid; 24 wide, 64 high,
liquid rows 8 to 55); each region flat 4 x 4 blocks, transparent where a block is left
empty; and its image definition file,
Metadata/UI/InGameState/ItemControlImageDefinitions.txt (UTF-16LE with a byte-order
mark). Run from the repository root; the output is committed."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from sample_tooltip_art import write_atlas  # noqa: E402

ATLAS = "Art/2DArt/UIImages/SampleItemControls.dds"
DEFINITIONS = "Metadata/UI/InGameState/ItemControlImageDefinitions.txt"
UI = "Art/2DArt/UIImages/"
ITEMS = UI + "Items/"
WIDTH, HEIGHT = 256, 256
CLEAR = None

COLOURS = [("Red", 0xFFC83030), ("Green", 0xFF30B040), ("Blue", 0xFF3060D0), ("White", 0xFFE0E0E0)]


def ring(colour, size):
    """A socket: a dark rim around the colour, corners left clear."""
    n = size // 4
    def paint(bx, by):
        if (bx in (0, n - 1)) and (by in (0, n - 1)):
            return CLEAR
        if bx in (0, n - 1) or by in (0, n - 1):
            return 0xFF202020
        return colour
    return paint


def gem(colour):
    """A socketed gem: a cut stone of the socket's colour made lighter, with a dark edge and
    a white glint, so that a filled socket reads apart from an empty one."""
    light = 0xFF000000 | (((colour & 0xFEFEFE) >> 1) + 0x7F7F7F) & 0xFFFFFF
    edge = {(2, 0), (1, 1), (3, 1), (0, 2), (4, 2), (1, 3), (3, 3), (2, 4)}
    def paint(bx, by):
        if (bx, by) in edge:
            return 0xFF101010
        if (bx, by) == (2, 1):
            return 0xFFFFFFFF
        return light if abs(bx - 2) + abs(by - 2) < 2 else CLEAR
    return paint


def regions():
    """(name, x, y, w, h, painter): painter(bx, by) the colour of a block, or CLEAR."""
    out = []
    for i, (word, colour) in enumerate(COLOURS):
        out.append((ITEMS + "Socket" + word, i * 32, 0, 32, 32, ring(colour, 32)))
        dark = 0xFF000000 | ((colour >> 1) & 0x7F7F7F)
        out.append((ITEMS + "ActiveSocketed" + word, i * 24, 32, 20, 20, gem(colour)))
        out.append((ITEMS + "SupportSocketed" + word, i * 24, 56, 20, 20,
                    lambda bx, by, d=dark: d if (bx + by) % 2 == 0 else CLEAR))
    out.append((ITEMS + "SocketConnection", 128, 0, 24, 8, lambda bx, by: 0xFFD8B060))
    out.append((UI + "Glow01", 160, 0, 48, 48,
                lambda bx, by: 0xFFFFF0A0 if 1 <= bx <= 10 and 1 <= by <= 10 and (bx + by) % 3 else CLEAR))
    out.append((UI + "GemPlus", 208, 0, 24, 24,
                lambda bx, by: 0xFF40E040 if bx in (2, 3) or by in (2, 3) else CLEAR))
    for w in (1, 2):
        for h in (1, 2, 3, 4):
            x = 96 + ((w - 1) * 4 + (h - 1)) * 16
            out.append((ITEMS + f"Background{w}x{h}", x, 80, 16, 16,
                        lambda bx, by: 0xFF485068 if bx in (0, 3) or by in (0, 3) else 0xFF202838))
    # The flask: glass outline, the dark content behind it, the liquid column.
    out.append((ITEMS + "SampleFlask", 0, 128, 72, 64, flask))
    out.extend(grid_regions())
    return out


def grid_regions():
    """The item grid's cell, its glow border and the trade offers' (eight pieces each,
    16 x 16) and the 12x5 and 10x6 grid borders (four edges, 8 wide or high)."""
    out = [(UI + "InventorySquare", 80, 128, 32, 32,
            lambda bx, by: 0xFF3A3020 if bx in (0, 7) or by in (0, 7) else 0xFF141210)]
    glow = ["TopLeft", "Top", "TopRight", "Left", "Right", "BottomLeft", "Bottom", "BottomRight"]
    for i, word in enumerate(glow):
        out.append((UI + "Borders/InventoryGlow" + word, 112 + (i % 4) * 16, 128 + (i // 4) * 16, 16, 16,
                    lambda bx, by: 0xFFFFFFFF if (bx + by) % 2 == 0 else CLEAR))
    # The trade offers' glow: a solid inner edge under a checked outer one, told apart
    # from the equipment glow.
    for i, word in enumerate(glow):
        out.append((UI + "Borders/TradeInventoryGlow" + word, 112 + (i % 4) * 16, 160 + (i // 4) * 16, 16, 16,
                    lambda bx, by: 0xFFFFFFFF if (bx + by) % 2 == 0 or 1 <= bx <= 2 and 1 <= by <= 2 else CLEAR))
    edges = [("Left", 0, 192, 8, 64), ("Right", 8, 192, 8, 64), ("Top", 16, 192, 64, 8), ("Bottom", 16, 200, 64, 8)]
    for word, x, y, w, h in edges:
        out.append((UI + "Borders/12x5_InventoryBorder" + word, x, y, w, h, lambda bx, by: 0xFF806040))
    # The reward grid's 10x6 border shows the same edges.
    for word, x, y, w, h in edges:
        out.append((UI + "Borders/10x6_InventoryBorder" + word, x, y, w, h, lambda bx, by: 0xFF806040))
    return out


def flask(bx, by):
    column, x = divmod(bx, 6)
    if column == 0:
        return 0xFFC0D0E0 if x in (0, 5) or by in (0, 15) or (by < 4 and x in (1, 4)) else CLEAR
    if column == 1:
        return 0xFF182028 if 0 < x < 5 and 3 < by < 15 else CLEAR
    return 0xFFD02020 if 2 <= by < 14 and 0 < x < 5 else CLEAR


def main():
    write_atlas(ATLAS, DEFINITIONS, WIDTH, HEIGHT, regions())


if __name__ == "__main__":
    main()
