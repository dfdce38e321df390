#!/usr/bin/env python3
"""Writes the sample art of the NPC dialogue, the inventory panel's weapon swap buttons
and the microtransaction panel: one DXT1 DDS atlas, Art/2DArt/UIImages/SampleNpcShop.dds,
holding the NPC menu bar and the speech's fading edge (the speech bar and the divider
are the HUD art's), the two
weapon swap buttons and the microtransaction panel's background; each region flat 4 x 4
blocks with a darker rim (the fading edge shades from clear to dark), and its image
definition file, Metadata/UI/InGameState/NpcShopImageDefinitions.txt (UTF-16LE with a
byte-order mark); and the sample NPC's two voice lines, a greeting and a speech, copies
of the sample music under Audio/Dialogue/Sample/. Run from the repository root; the
output is committed."""
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent.parent / "dkritem"))
sys.path.insert(0, str(Path(__file__).parent.parent / "dkrsocial"))
from sample_tooltip_art import write_atlas  # noqa: E402
from sample_social_art import CLEAR, dark, plate, regions as packed  # noqa: E402

ATLAS = "Art/2DArt/UIImages/SampleNpcShop.dds"
DEFINITIONS = "Metadata/UI/InGameState/NpcShopImageDefinitions.txt"
UI = "Art/2DArt/UIImages/"
WIDTH, HEIGHT = 1024, 256
def fade(colour):
    """The fading edge: clear at the top, then the colour in every other block row."""
    def paint(bx, by, w, h):
        return colour if by >= h // 2 or (by >= h // 4 and bx % 2 == by % 2) else CLEAR
    return paint


def swap(colour, bars):
    """A weapon swap button: a plate with one or two light bars."""
    def paint(bx, by, w, h):
        if bx in (0, w - 1) or by in (0, h - 1):
            return dark(colour)
        marks = [w // 2] if bars == 1 else [w // 3, w - 1 - w // 3]
        return 0xFFE0D0A0 if bx in marks and 1 < by < h - 2 else colour
    return paint


# (name, w, h, painter); packed left to right in rows.
IMAGES = [
    (UI + "NPC/menubar", 344, 56, plate(0xFF3A2C1C)),
    (UI + "NPC/TextFade", 700, 32, fade(0xFF140F0A)),
    (UI + "InventoryPanel/WeaponSwap1", 48, 24, swap(0xFF5A4A30, 1)),
    (UI + "InventoryPanel/WeaponSwap2", 48, 24, swap(0xFF5A4A30, 2)),
    (UI + "MicrotransactionPanel/MicrotransactionPanelBackground", 960, 64, plate(0xFF1E1A24)),
]


ROOT = Path("content/files")
VOICE_SOURCE = "Audio/Music/MainMenu.ogg"
VOICES = ["Audio/Dialogue/Sample/Aria_Greeting.ogg", "Audio/Dialogue/Sample/Aria_Speech.ogg"]


def main():
    write_atlas(ATLAS, DEFINITIONS, WIDTH, HEIGHT, packed(IMAGES, WIDTH, HEIGHT))
    for voice in VOICES:
        target = ROOT / voice
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(ROOT / VOICE_SOURCE, target)


if __name__ == "__main__":
    main()
