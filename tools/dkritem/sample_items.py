#!/usr/bin/env python3
"""Writes the sample item content: Data/BaseItemTypes.dat with five base item types,
the ".ot" and client ".otc" files of each and the component table rows that complete them (the scroll's
currency row, the blade's weapon and requirement rows, the cap's armour row, the
flask's flask and charge rows), and Data/ItemVisualIdentity.dat with the one plain look
(key 0) that they all start with; and the gem stat description files: the skill pop-up
filter file naming each active skill's description file, the active skills' file and the
support gems' Metadata/gem_stat_descriptions.txt. Run from the repository root; the
output is committed."""
import struct
from pathlib import Path

ROOT = Path("content/files")
NONE = 0xFEFEFEFE
ROW = 128

BLADE = "Metadata/Items/Weapons/OneHandSwords/RustedBlade"
CAP = "Metadata/Items/Armours/Helmets/LeatherCap"
SCROLL = "Metadata/Items/Currency/ScrollOfWisdom"
FLASK = "Metadata/Items/Flasks/SmallLifeFlask"

# (path, name, item class, width, height, drop level, parent, components; a component
# may carry the keys of its block)
ITEMS = [
    (BLADE, "Rusted Blade", 10, 1, 3, 1, "",
     ["AttributeRequirements", "Base", "LocalStats", "Mods", "Sockets", 'Weapon weapon_class = "OneHandSword"',
      "Quality"]),
    (CAP, "Leather Cap", 26, 2, 2, 1, "",
     ["Armour", "AttributeRequirements", "Base", "LocalStats", "Mods", "Sockets", "Quality"]),
    ("Metadata/Items/Gems/SkillGemSpark", "Spark", 19, 1, 1, 1, "",
     ["Base", "SkillGem", "Quality"]),
    (SCROLL, "Scroll of Wisdom", 31, 1, 1, 1, "",
     ["Base", "Stack", "Usable"]),
    (FLASK, "Small Life Flask", 1, 1, 2, 1, "",
     ["Base", "LocalStats", "Mods", "Quality", "Charges", "Flask"]),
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


class Table:
    """A data file: fixed rows, then the variable data after its eight 0xBB bytes."""

    def __init__(self, row_bytes: int):
        self.row_bytes = row_bytes
        self.rows = []
        self.block = bytearray(b"\xbb" * 8)

    def text(self, value: str) -> int:
        at = len(self.block)
        self.block.extend(value.encode("utf-16-le") + b"\0\0")
        return at

    def row(self) -> bytearray:
        self.rows.append(bytearray(self.row_bytes))
        return self.rows[-1]

    def write(self, name: str) -> None:
        data = struct.pack("<I", len(self.rows)) + b"".join(self.rows) + bytes(self.block)
        (ROOT / "Data" / name).write_bytes(data)


def main() -> None:
    types = Table(ROW)
    index = {}
    for path, name, item_class, width, height, level, parent, components in ITEMS:
        row = types.row()
        index[path] = len(types.rows) - 1
        struct.pack_into("<II", row, 0, types.text(path), item_class)
        struct.pack_into("<ii", row, 8, width, height)
        struct.pack_into("<I", row, 16, types.text(name))
        struct.pack_into("<I", row, 20, types.text(parent))
        struct.pack_into("<i", row, 24, level)
        for ref in (28, 56, 64):
            struct.pack_into("<II", row, ref, NONE, 0)
        struct.pack_into("<II", row, 116, 0, 0)
        for lst in (36, 72, 80, 88, 96, 104):
            struct.pack_into("<II", row, lst, 0, 8)
        struct.pack_into("<i", row, 52, 1)
        struct.pack_into("<I", row, 124, murmur2(bytes(ord(c) & 0xFF for c in path)))
        blocks = ""
        for component in components:
            block, _, keys = component.partition(" ")
            blocks += f"{block}\r\n{{\r\n" + (f"\t{keys}\r\n" if keys else "") + "}\r\n"
        ot = f'version 2\r\nextends "nothing"\r\n{blocks}'
        (ROOT / (path + ".ot")).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / (path + ".ot")).write_bytes(b"\xff\xfe" + ot.encode("utf-16-le"))
        # The client file: the item's art and sounds.
        otc = 'version 2\r\nextends "nothing"\r\nRenderItem\r\n{\r\n}\r\n'
        (ROOT / (path + ".otc")).write_bytes(b"\xff\xfe" + otc.encode("utf-16-le"))
    types.write("BaseItemTypes.dat")

    def ref(row: bytearray, at: int, target: int) -> None:
        struct.pack_into("<II", row, at, target, 0)

    currency = Table(36)
    row = currency.row()
    ref(row, 0, index[SCROLL])
    struct.pack_into("<ii", row, 8, 40, 1)
    struct.pack_into("<II", row, 16, currency.text("identify"), currency.text("Right click to read."))
    ref(row, 24, NONE)
    struct.pack_into("<I", row, 32, currency.text("Identifies an item."))
    currency.write("CurrencyItems.dat")

    weapons = Table(36)
    row = weapons.row()
    ref(row, 0, index[BLADE])
    # critical chance, attack time, damage, range, the value after it, accuracy
    struct.pack_into("<iiiiiii", row, 8, 500, 1250, 4, 9, 11, 6, 0)
    weapons.write("WeaponTypes.dat")

    requirements = Table(16)
    row = requirements.row()
    struct.pack_into("<Iiii", row, 0, requirements.text(BLADE), 8, 8, 0)
    requirements.write("ComponentAttributeRequirements.dat")

    armour = Table(20)
    row = armour.row()
    struct.pack_into("<Iiiii", row, 0, armour.text(CAP), 0, 12, 0, 8)
    armour.write("ComponentArmour.dat")

    flasks = Table(44)
    row = flasks.row()
    ref(row, 0, index[FLASK])
    struct.pack_into("<Iiiii", row, 8, flasks.text("Small Life Flask"), 1, 70, 0, 60)
    ref(row, 28, NONE)
    struct.pack_into("<II", row, 36, 0, 8)
    flasks.write("Flasks.dat")

    charges = Table(12)
    row = charges.row()
    struct.pack_into("<Iii", row, 0, charges.text(FLASK), 21, 7)
    charges.write("ComponentCharges.dat")

    # One visual identity: Id "Plain", no files, no sound, key 0.
    looks = Table(84)
    identity = looks.row()
    empty = looks.text("")
    struct.pack_into("<I", identity, 0, looks.text("Plain"))
    for at in [4, 8] + list(range(24, 84, 4)):
        struct.pack_into("<I", identity, at, empty)
    struct.pack_into("<II", identity, 12, NONE, 0)
    struct.pack_into("<I", identity, 20, 0)
    looks.write("ItemVisualIdentity.dat")
    write_gem_stat_descriptions()


def write_text(name: str, text: str) -> None:
    """A UTF-16 text file with its byte order mark and CR LF line ends, as the game's
    text files are."""
    (ROOT / name).write_bytes(b"\xff\xfe" + text.replace("\n", "\r\n").encode("utf-16-le"))


def write_gem_stat_descriptions() -> None:
    # The first entry is the default, for active skills not listed.
    write_text("Metadata/skillpopup_stat_filters.txt",
               'Default "Metadata/skill_stat_descriptions.txt" { stat_30 stat_31 stat_32 }\n'
               'Spark "Metadata/skill_stat_descriptions.txt" { stat_30 stat_31 stat_32 }\n')
    write_text("Metadata/skill_stat_descriptions.txt",
               '"skill_stat_descriptions"\n'
               'description 1 stat_30 1\n# "Deals %1% Lightning Damage"\n'
               'description 1 stat_31 2\n1 "Fires an additional Projectile"\n# "Fires %1% additional Projectiles"\n'
               'description 1 stat_32 1\n# "%1%%% increased Projectile Speed"\n')
    write_text("Metadata/gem_stat_descriptions.txt",
               '"gem_stat_descriptions"\n'
               'description 1 stat_33 1\n# "Supported Skills deal %1%%% more Damage"\n'
               'description 1 stat_34 1\n# "Supported Skills have %1%%% increased Area of Effect"\n')


if __name__ == "__main__":
    main()
