#!/usr/bin/env python3
"""Writes the sample item content: Data/BaseItemTypes.dat with six base item types (each
but the scroll costing a vendor's price in Scrolls of Wisdom),
the ".ot" and client ".otc" files of each and the component table rows that complete them (the scroll's
currency row, the blade's weapon and requirement rows, the cap's armour row, the
flask's flask and charge rows), and Data/ItemVisualIdentity.dat with the plain look
(key 0) and each base item's own look after it (keys 1 to 6), which every item of the
type starts with: its picture in the item grids (an art file naming a DXT1 icon of flat
4 x 4 blocks, 32 texels a cell, under Art/2DArt/Items/Sample; the flask's three such
pictures side by side: glass, inside and liquid), its model on the ground
(a few boxes in one colour under Art/Models/Items/Sample) and the sound of placing it
(Data/SoundEffects.dat row 2; the flask's drinking sound is row 3, both rows written by
the sample table writer of tests/data); and the gem stat description files: the skill
pop-up filter file naming each active skill's description file, the active skills' file
and the support gems' Metadata/gem_stat_descriptions.txt. Run from the repository root;
the output is committed."""
import shutil
import struct
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
sys.path.insert(0, str(HERE.parent / "dkrrender"))
from sample_tooltip_art import rgb565, write_dds  # noqa: E402
from sample_render import boxes_mesh, material, text_file  # noqa: E402

ROOT = Path("content/files")
NONE = 0xFEFEFEFE
ROW = 128

BLADE = "Metadata/Items/Weapons/OneHandSwords/RustedBlade"
CAP = "Metadata/Items/Armours/Helmets/LeatherCap"
SCROLL = "Metadata/Items/Currency/ScrollOfWisdom"
FLASK = "Metadata/Items/Flasks/SmallLifeFlask"
SPARK_GEM = "Metadata/Items/Gems/SkillGemSpark"
STRIKE_GEM = "Metadata/Items/Gems/SkillGemDoubleStrike"

ICONS = "Art/2DArt/Items/Sample"
MODELS = "Art/Models/Items/Sample"
# The rows of Data/SoundEffects.dat that the items name.
PLACE_SOUND, DRINK_SOUND = 2, 3
DRINK_FILE = "Audio/Sound Effects/ItemSounds/flask_drink.ogg"

# (path, name, item class, width, height, drop level, parent, components; a component
# may carry the keys of its block)
ITEMS = [
    (BLADE, "Rusted Blade", 10, 1, 3, 1, "",
     ["AttributeRequirements", "Base", "LocalStats", "Mods", "Sockets", 'Weapon weapon_class = "OneHandSword"',
      "Quality"]),
    (CAP, "Leather Cap", 26, 2, 2, 1, "",
     ["Armour", "AttributeRequirements", "Base", "LocalStats", "Mods", "Sockets", "Quality"]),
    (SPARK_GEM, "Spark", 19, 1, 1, 1, "",
     ["Base", "SkillGem", "Quality"]),
    (SCROLL, "Scroll of Wisdom", 31, 1, 1, 1, "",
     ["Base", "Stack", "Usable"]),
    (FLASK, "Small Life Flask", 1, 1, 2, 1, "",
     ["Base", "LocalStats", "Mods", "Quality", "Charges", "Flask"]),
    # Last, so that the rows and looks before it keep their places.
    (STRIKE_GEM, "Double Strike", 19, 1, 1, 1, "",
     ["Base", "SkillGem", "Quality"]),
]

# What a vendor asks for each item, in Scrolls of Wisdom (the base types' normal cost).
PRICES = {BLADE: 4, CAP: 3, SPARK_GEM: 5, FLASK: 2, STRIKE_GEM: 5}


# Icon colours.
STEEL, RUST, GOLD, WOOD = 0xFFB8B8C0, 0xFF8A5A38, 0xFFD0A030, 0xFF5A3A20
LEATHER, STITCH, GEM, GEM_LIGHT = 0xFF8A5A30, 0xFF5A3818, 0xFF2050D0, 0xFF80B0FF
PAPER, PAPER_EDGE, SEAL, GLASS, LIFE = 0xFFE8D8A8, 0xFFB0986A, 0xFFB02020, 0xFFA0C0C8, 0xFFD02020
DARK_GLASS = 0xFF182028
RED_GEM, RED_GEM_LIGHT = 0xFFC02828, 0xFFFF9080


def blade_icon(bx, by):
    """8 x 24 blocks: the point, a rusted blade, the guard, the grip and the pommel."""
    if by == 0:
        return STEEL if bx in (3, 4) else None
    if by <= 16:
        return (RUST if (bx + by) % 5 == 0 else STEEL) if bx in (3, 4) else None
    if by in (17, 18):
        return GOLD if 1 <= bx <= 6 else None
    if by <= 22:
        return WOOD if bx in (3, 4) else None
    return GOLD if 2 <= bx <= 5 else None


def cap_icon(bx, by):
    """16 x 16 blocks: a leather dome with a stitched seam and a brim."""
    if by < 3 or by > 12:
        return None
    if by == 12:
        return STITCH if 1 <= bx <= 14 else None
    half = (3, 5, 6, 7, 7, 7, 7, 7, 7)[by - 3]
    if not 8 - half <= bx < 8 + half:
        return None
    return STITCH if bx in (7, 8) or by == 11 else LEATHER


def gem_painter(colour, light):
    """8 x 8 blocks: a diamond of the colour with a light facet."""
    def paint(bx, by):
        d = abs(bx - 3.5) + abs(by - 3.5)
        if d > 4:
            return None
        return light if bx < 4 and by < 4 and d < 2.5 else colour
    return paint


gem_icon = gem_painter(GEM, GEM_LIGHT)
strike_gem_icon = gem_painter(RED_GEM, RED_GEM_LIGHT)


def scroll_icon(bx, by):
    """8 x 8 blocks: a rolled sheet with a red seal."""
    if by in (1, 6):
        return PAPER_EDGE if 1 <= bx <= 6 else None
    if 2 <= by <= 5:
        if bx in (3, 4) and by in (3, 4):
            return SEAL
        return PAPER if 1 <= bx <= 6 else None
    return None


def flask_icon(bx, by):
    """Three columns of 8 x 16 blocks, as a flask's art is cut (the in-game layout's
    $flask_* constants: 32 wide, bottom 64, the liquid 32 high ending 8 above the bottom):
    the glass (a cork, a narrow neck and the outline of a round body, clear inside), the
    dark inside drawn behind it, and the red liquid that fills the body (block rows 6 to
    13), cut to the charges left."""
    column, x = divmod(bx, 8)
    inside = 1 <= x <= 6 and 6 <= by <= 13
    if column == 1:
        return DARK_GLASS if inside else None
    if column == 2:
        return LIFE if inside else None
    if by == 1:
        return WOOD if x in (3, 4) else None
    if by in (2, 3, 4):
        return GLASS if x in (3, 4) else None
    if 5 <= by <= 14:
        if x in (0, 7) and by in (5, 14):
            return None
        if x in (0, 7) or by in (5, 14):
            return GLASS
    return None


# Columns of a look's art: a flask's art holds its glass, inside and liquid side by side.
COLUMNS = {"SmallLifeFlask": 3}


# Each item's look: (identity Id, icon painter, ground model boxes (x0, x1, y0, y1, z0, z1)
# lying on the ground (up is -z), its colour).
LOOKS = {
    BLADE: ("RustedBlade", blade_icon, [(-3, 3, -45, 25, -3, 0), (-10, 10, 25, 29, -5, 0), (-2, 2, 29, 45, -4, 0)],
            0xFF9A8A80),
    CAP: ("LeatherCap", cap_icon, [(-16, 16, -16, 16, -12, 0), (-12, 12, -12, 12, -18, -12)], LEATHER),
    SPARK_GEM: ("SkillGemSpark", gem_icon, [(-7, 7, -7, 7, -14, 0)], GEM),
    STRIKE_GEM: ("SkillGemDoubleStrike", strike_gem_icon, [(-7, 7, -7, 7, -14, 0)], RED_GEM),
    SCROLL: ("ScrollOfWisdom", scroll_icon, [(-12, 12, -5, 5, -9, 0)], PAPER),
    FLASK: ("SmallLifeFlask", flask_icon, [(-8, 8, -8, 8, -18, 0), (-3, 3, -3, 3, -26, -18)], LIFE),
}


def ground_model(name, boxes, colour):
    """A look on the ground: boxes in one colour, its one clip "drop" whose "contact"
    event is the moment the item lands (its sound), and the sound events that play it."""
    base = f"{MODELS}/{name}"
    files = {
        f"{base}.amd": text_file(["version 1 1", '"drop" once 500 1 "contact" 350 0 0 0']),
        f"{base}.ao": text_file(["version 2", 'extends "nothing"',
                                 f'AnimationController {{ metadata = "{base}.amd" }}']),
        f"{base}.aoc": text_file(["version 2", 'extends "nothing"', "AnimatedRender { }",
                                  f'FixedMesh {{ fixed_mesh = "{base}.fmt" }}', "SoundEvents { }"]),
        f"{base}.fmt": boxes_mesh(f"{base}.mat", "item", boxes),
    }
    files.update(material(base, colour))
    for file, data in files.items():
        (ROOT / file).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / file).write_bytes(data)


def write_looks(items):
    """The icon, art file and ground model of each item's look, and the plain look's
    ground model (a small grey bundle) that the ground item shows until its item's own."""
    ground_model("Plain", [(-10, 10, -8, 8, -10, 0)], 0xFF807870)
    for path, _, _, width, height, *_ in items:
        name, paint, boxes, colour = LOOKS[path]
        columns = COLUMNS.get(name, 1)
        cells = {}
        for by in range(height * 8):
            for bx in range(width * 8 * columns):
                c = paint(bx, by)
                if c is not None:
                    cells[(bx, by)] = rgb565(c)
        (ROOT / ICONS).mkdir(parents=True, exist_ok=True)
        write_dds(f"{ICONS}/{name}.dds", width * 32 * columns, height * 32, cells)
        (ROOT / f"{ICONS}/{name}.art").write_bytes(text_file(["version 1", f'image "{ICONS}/{name}.dds"', "0"]))
        ground_model(name, boxes, colour)
    sounds = ROOT / "Audio/Sound Effects/ItemSounds"
    shutil.copyfile(sounds / "item_drop_small.ogg", ROOT / DRINK_FILE)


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
        # Its own look: the identity row after the plain one.
        struct.pack_into("<II", row, 116, len(types.rows), 0)
        if path == FLASK:
            struct.pack_into("<II", row, 56, DRINK_SOUND, 0)
        for lst in (36, 72, 80, 88, 96, 104):
            struct.pack_into("<II", row, lst, 0, 8)
        if path in PRICES:
            # The cost's item (a row index of this table) and its quantity.
            items, quantities = len(types.block), len(types.block) + 4
            types.block.extend(struct.pack("<II", [p for p, *_ in ITEMS].index(SCROLL), PRICES[path]))
            struct.pack_into("<IIII", row, 72, 1, items, 1, quantities)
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
    # Three drinks of one charge each, as the loopback world fills and takes them.
    struct.pack_into("<Iii", row, 0, charges.text(FLASK), 3, 1)
    charges.write("ComponentCharges.dat")

    # The plain look: Id "Plain", no files, no sound, key 0; then each item's own, keyed
    # by its row number.
    looks = Table(84)
    empty = looks.text("")
    for key, (name, art, model, sound) in enumerate([("Plain", "", "", NONE)] + [
            (LOOKS[path][0], f"{ICONS}/{LOOKS[path][0]}.art", f"{MODELS}/{LOOKS[path][0]}.ao", PLACE_SOUND)
            for path, *_ in ITEMS]):
        identity = looks.row()
        struct.pack_into("<I", identity, 0, looks.text(name))
        for at in [4, 8] + list(range(24, 84, 4)):
            struct.pack_into("<I", identity, at, empty)
        if art:
            struct.pack_into("<II", identity, 4, looks.text(art), looks.text(model))
        struct.pack_into("<II", identity, 12, sound, 0)
        struct.pack_into("<I", identity, 20, key)
    looks.write("ItemVisualIdentity.dat")
    write_looks(ITEMS)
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
