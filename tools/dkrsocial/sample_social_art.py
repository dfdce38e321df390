#!/usr/bin/env python3
"""Writes the sample art of the social views: one DXT1 DDS atlas,
Art/2DArt/UIImages/SampleSocial.dds, holding the account line (online and offline caps
and middles, the account icons), the character bar's unannounced class icon and its
online and difficulty icons (its caps, middle, class icons and league art are the
pre-game art's), the category line,
the expand/collapse, options, send and search buttons, the loading picture, the status
and search lines, the commit line of the party boxes and the public party lines; each region flat 4 x 4 blocks with a darker rim, transparent where a
block is left empty; and its image definition file,
Metadata/UI/InGameState/SocialImageDefinitions.txt (UTF-16LE with a byte-order mark).
Run from the repository root; the output is committed."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent.parent / "dkritem"))
from sample_tooltip_art import write_atlas  # noqa: E402

ATLAS = "Art/2DArt/UIImages/SampleSocial.dds"
DEFINITIONS = "Metadata/UI/InGameState/SocialImageDefinitions.txt"
UI = "Art/2DArt/UIImages/"
SOCIAL = UI + "Social/"
BUTTONS = UI + "Buttons/"
WIDTH, HEIGHT = 1024, 512
CLEAR = None


def dark(colour):
    return 0xFF000000 | ((colour >> 1) & 0x7F7F7F)


def plate(colour):
    """A flat plate with a rim one block wide in the darker shade."""
    def paint(bx, by, w, h):
        return dark(colour) if bx in (0, w - 1) or by in (0, h - 1) else colour
    return paint


def band(colour):
    """A strip: the colour in its middle rows, clear above and below."""
    def paint(bx, by, w, h):
        return colour if h // 3 <= by < h - h // 3 else CLEAR
    return paint


def disc(colour):
    """A round badge: the colour inside a circle, clear outside."""
    def paint(bx, by, w, h):
        cx, cy = (w - 1) / 2, (h - 1) / 2
        d = ((bx - cx) / (w / 2)) ** 2 + ((by - cy) / (h / 2)) ** 2
        if d > 1.0:
            return CLEAR
        return dark(colour) if d > 0.6 else colour
    return paint


def wedge(colour):
    """The loading picture: a ring with one bright quarter."""
    def paint(bx, by, w, h):
        cx, cy = (w - 1) / 2, (h - 1) / 2
        d = ((bx - cx) / (w / 2)) ** 2 + ((by - cy) / (h / 2)) ** 2
        if d > 1.0 or d < 0.35:
            return CLEAR
        return colour if bx >= cx and by < cy else dark(colour)
    return paint


# (name, w, h, painter); packed left to right in rows.
IMAGES = [
    (SOCIAL + "StatusLine", 920, 68, plate(0xFF201C18)),
    (SOCIAL + "SearchLine", 840, 64, plate(0xFF201C18)),
    (SOCIAL + "CategoryLine", 840, 28, band(0xFF6A5A40)),
    (SOCIAL + "AccountLineOnlineMiddle", 32, 56, plate(0xFF28342A)),
    (SOCIAL + "AccountLineOnlineLeft", 24, 56, plate(0xFF34503A)),
    (SOCIAL + "AccountLineOnlineRight", 24, 56, plate(0xFF34503A)),
    (SOCIAL + "AccountLineOfflineMiddle", 32, 56, plate(0xFF2A2A2A)),
    (SOCIAL + "AccountLineOfflineLeft", 24, 56, plate(0xFF404040)),
    (SOCIAL + "AccountLineOfflineRight", 24, 56, plate(0xFF404040)),
    (SOCIAL + "AccountIconOnline", 36, 56, disc(0xFF50C060)),
    (SOCIAL + "AccountIconOffline", 36, 56, disc(0xFF707070)),
    (SOCIAL + "IconUnannounced", 48, 48, disc(0xFF606060)),
    (SOCIAL + "CharacterIconOnline", 24, 24, disc(0xFF50C060)),
    (SOCIAL + "CharacterIconOffline", 24, 24, disc(0xFF707070)),
    (SOCIAL + "DifficultyNormal", 24, 24, disc(0xFFD0D0D0)),
    (SOCIAL + "DifficultyCruel", 24, 24, disc(0xFFD08030)),
    (SOCIAL + "DifficultyMerciless", 24, 24, disc(0xFFC02020)),
    (BUTTONS + "CollapseButtonNormal", 20, 20, plate(0xFF807050)),
    (BUTTONS + "CollapseButtonHover", 20, 20, plate(0xFFA09070)),
    (BUTTONS + "CollapseButtonPressed", 20, 20, plate(0xFF605038)),
    (BUTTONS + "ContextMenuButtonNormal", 24, 24, plate(0xFF807050)),
    (BUTTONS + "ContextMenuButtonHover", 24, 24, plate(0xFFA09070)),
    (BUTTONS + "ContextMenuButtonPressed", 24, 24, plate(0xFF605038)),
    (BUTTONS + "RoundButtonSendNormal", 48, 48, disc(0xFF8A7040)),
    (BUTTONS + "RoundButtonSendHover", 48, 48, disc(0xFFB09050)),
    (BUTTONS + "RoundButtonSendPressed", 48, 48, disc(0xFF605030)),
    (BUTTONS + "SearchButtonNormal", 48, 48, disc(0xFF8A7040)),
    (BUTTONS + "SearchButtonHover", 48, 48, disc(0xFFB09050)),
    (BUTTONS + "SearchButtonPressed", 48, 48, disc(0xFF605030)),
    (UI + "Loading", 48, 48, wedge(0xFFE0C080)),
    (SOCIAL + "CommitLine", 960, 68, plate(0xFF201C18)),
    (SOCIAL + "PartyLineInactive", 840, 60, plate(0xFF2C2820)),
    (SOCIAL + "PartyLineActive", 840, 60, plate(0xFF4A3C22)),
]


def regions(images=None, width=WIDTH, height=HEIGHT):
    """(name, x, y, w, h, painter(bx, by)) packed in rows left to right: of these images
    (name, w, h, painter; this script's own when none) in an atlas of that size."""
    out = []
    x = y = row = 0
    for name, w, h, paint in IMAGES if images is None else images:
        if x + w > width:
            x, y, row = 0, y + row, 0
        bw, bh = w // 4, h // 4
        out.append((name, x, y, w, h, lambda bx, by, p=paint, bw=bw, bh=bh: p(bx, by, bw, bh)))
        x += w
        row = max(row, h)
    assert y + row <= height
    return out


def main():
    write_atlas(ATLAS, DEFINITIONS, WIDTH, HEIGHT, regions())


if __name__ == "__main__":
    main()
