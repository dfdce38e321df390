#!/usr/bin/env python3
"""Writes the sample art of the character selection: one DXT1 atlas of flat regions,
Art/2DArt/UIImages/SamplePreGame.dds (each region on 4-texel blocks, clear outside
them), and the definitions that name its regions,
Metadata/UI/PreGameState/PreGameImageDefinitions.txt (UTF-16LE with a byte-order mark,
as the other definition files). Colours come from the same name hash as the other
sample art. Run from the repository root; the output is committed."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "dkrui"))
from sample_ui_art import ROOT, dxt1_atlas  # noqa: E402

ATLAS = "Art/2DArt/UIImages/SamplePreGame.dds"
DEFINITIONS = "Metadata/UI/PreGameState/PreGameImageDefinitions.txt"
SIZE = (1024, 368)
CLASSES = ("StrDexInt", "Str", "Dex", "Int", "StrDex", "StrInt", "DexInt")

# (name under the prefix, x, y, w, h)
IMAGES = [
    ("Social/CharacterBarLeft", 0, 0, 24, 100), ("Social/CharacterBarMiddle", 24, 0, 640, 100),
    ("Social/CharacterBarRightBlank", 664, 0, 184, 100),
    ("Social/LeagueDefault", 0, 100, 184, 100), ("Social/LeagueHardcore", 184, 100, 184, 100),
]
IMAGES += [(f"Social/Icon{name}", 368 + 52 * i, 100, 52, 88) for i, name in enumerate(CLASSES)]
IMAGES += [
    ("Social/Icon/IconUnannounced", 368 + 52 * len(CLASSES), 100, 52, 88),
    ("AccountPanel/LeagueBackground", 0, 200, 640, 140),
    ("AccountPanel/FadeTop", 0, 340, 880, 12), ("AccountPanel/FadeBottom", 0, 352, 880, 12),
]


def main() -> None:
    width, height = SIZE
    for name, x, y, w, h in IMAGES:
        assert x % 4 == 0 and y % 4 == 0 and w % 4 == 0 and h % 4 == 0 and x + w <= width and y + h <= height, name
    lines = dxt1_atlas(ATLAS, SIZE, IMAGES)
    text = "\r\n".join(lines) + "\r\n"
    (ROOT / DEFINITIONS).write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


if __name__ == "__main__":
    main()
