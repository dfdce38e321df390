#!/usr/bin/env python3
"""Writes the sample item content: Data/BaseItemTypes.dat with four base item types
and the ".ot" file of each, and Data/ItemVisualIdentity.dat with the one plain look
(key 0) that they all start with. Run from the repository root; the output is committed."""
import struct
from pathlib import Path

ROOT = Path("content/files")
NONE = 0xFEFEFEFE
ROW = 128

# (path, name, item class, width, height, drop level, parent, components)
ITEMS = [
    ("Metadata/Items/Weapons/OneHandSwords/RustedBlade", "Rusted Blade", 10, 1, 3, 1, "",
     ["AttributeRequirements", "Base", "LocalStats", "Mods", "Sockets", "Weapon", "Quality"]),
    ("Metadata/Items/Armours/Helmets/LeatherCap", "Leather Cap", 26, 2, 2, 1, "",
     ["Armour", "AttributeRequirements", "Base", "LocalStats", "Mods", "Sockets", "Quality"]),
    ("Metadata/Items/Gems/SkillGemSpark", "Spark", 19, 1, 1, 1, "",
     ["Base", "SkillGem", "Quality"]),
    ("Metadata/Items/Currency/ScrollOfWisdom", "Scroll of Wisdom", 31, 1, 1, 1, "",
     ["Base", "Stack", "Usable"]),
]


def murmur2(data: bytes, seed: int = 0) -> int:
    m, r = 0x5BD1E995, 24
    h = (seed ^ len(data)) & 0xFFFFFFFF
    i = 0
    while len(data) - i >= 4:
        k = struct.unpack_from("<I", data, i)[0]
        k = (k * m) & 0xFFFFFFFF
        k ^= k >> r
        k = (k * m) & 0xFFFFFFFF
        h = ((h * m) & 0xFFFFFFFF) ^ k
        i += 4
    rest = len(data) - i
    if rest == 3:
        h ^= data[i + 2] << 16
    if rest >= 2:
        h ^= data[i + 1] << 8
    if rest >= 1:
        h ^= data[i]
        h = (h * m) & 0xFFFFFFFF
    h ^= h >> 13
    h = (h * m) & 0xFFFFFFFF
    h ^= h >> 15
    return h


def main() -> None:
    block = bytearray(b"\xbb" * 8)

    def text(value: str) -> int:
        at = len(block)
        block.extend(value.encode("utf-16-le") + b"\0\0")
        return at

    rows = bytearray()
    for path, name, item_class, width, height, level, parent, components in ITEMS:
        row = bytearray(ROW)
        struct.pack_into("<II", row, 0, text(path), item_class)
        struct.pack_into("<ii", row, 8, width, height)
        struct.pack_into("<I", row, 16, text(name))
        struct.pack_into("<I", row, 20, text(parent))
        struct.pack_into("<i", row, 24, level)
        for ref in (28, 56, 64):
            struct.pack_into("<II", row, ref, NONE, 0)
        struct.pack_into("<II", row, 116, 0, 0)
        for lst in (36, 72, 80, 88, 96, 104):
            struct.pack_into("<II", row, lst, 0, 8)
        struct.pack_into("<i", row, 52, 1)
        struct.pack_into("<I", row, 124, murmur2(bytes(ord(c) & 0xFF for c in path)))
        rows.extend(row)
        blocks = "".join(f"{c}\r\n{{\r\n}}\r\n" for c in components)
        ot = f'version 2\r\nextends "nothing"\r\n{blocks}'
        (ROOT / (path + ".ot")).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / (path + ".ot")).write_bytes(b"\xff\xfe" + ot.encode("utf-16-le"))
    data = struct.pack("<I", len(ITEMS)) + bytes(rows) + bytes(block)
    (ROOT / "Data/BaseItemTypes.dat").write_bytes(data)

    # One visual identity: Id "Plain", no files, no sound, key 0.
    block = bytearray(b"\xbb" * 8)
    identity = bytearray(84)
    empty = text("")
    struct.pack_into("<I", identity, 0, text("Plain"))
    for at in [4, 8] + list(range(24, 84, 4)):
        struct.pack_into("<I", identity, at, empty)
    struct.pack_into("<II", identity, 12, NONE, 0)
    struct.pack_into("<I", identity, 20, 0)
    data = struct.pack("<I", 1) + bytes(identity) + bytes(block)
    (ROOT / "Data/ItemVisualIdentity.dat").write_bytes(data)


if __name__ == "__main__":
    main()
