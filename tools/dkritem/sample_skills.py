#!/usr/bin/env python3
"""Writes the sample skills: Data/GrantedEffects.dat, Data/ActiveSkills.dat and
Data/GrantedEffectsPerLevel.dat with Double Strike (an attack on an enemy, the skill the
loopback world gives every sample class, LEVELS levels) and Spark (a spell on an enemy,
the sample Spark gem's skill, LEVELS levels), Data/SkillGems.dat pairing the Spark and
Double Strike gems of tools/dkritem/sample_items.py with their skills,
Data/ItemExperiencePerLevel.dat with the experience at which each gem's levels start, and each skill's icon (a DXT1 texture of
flat 4 x 4 blocks under Art/2DArt/SkillIcons/Sample) that the skills bar shows. Run from
the repository root after tools/dkritem/sample_items.py; the output is committed."""
import struct
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE))
from sample_items import ITEMS, ROOT, SPARK_GEM, STRIKE_GEM  # noqa: E402
from sample_tooltip_art import rgb565, write_dds  # noqa: E402

ICONS = "Art/2DArt/SkillIcons/Sample"
# Each gem and its skill, with its attribute weights (strength, dexterity, intelligence).
GEMS = [(SPARK_GEM, "Spark", (0, 0, 100)), (STRIKE_GEM, "DoubleStrike", (0, 100, 0))]
LEVELS = 3
# The experience at which each gem's levels 1 to LEVELS start.
GEM_EXPERIENCE = [0, 600, 2400]
# Active skill types: 1 used at a point, 2 used on an enemy.
AT_POINT, ON_ENEMY = 1, 2

# (granted effect and action name, displayed name, description, skill types, cast time
# in ms, mana cost at level 1, icon painter)
SKILLS = [
    ("DoubleStrike", "Double Strike", "Strikes an enemy twice in quick succession.", [AT_POINT, ON_ENEMY], 0, 5,
     "blades"),
    ("Spark", "Spark", "Launches a crackling spark at an enemy.", [ON_ENEMY], 650, 6, "spark"),
]
# Icon colours.
DARK, STEEL, EDGE, BOLT, GLOW = 0xFF202028, 0xFFB8B8C0, 0xFFF0F0F8, 0xFF3060F0, 0xFFA0C8FF


def icon(kind, bx, by):
    """16 x 16 blocks (a 64-texel square) on a dark ground: two crossed blades, or a
    jagged bolt with a glow."""
    if kind == "blades":
        if bx == by or bx == 15 - by:
            return EDGE
        if abs(bx - by) == 1 or abs(bx - (15 - by)) == 1:
            return STEEL
        return DARK
    if abs((bx + (by // 4) % 2 * 3) - 7) <= 1:
        return BOLT
    if abs((bx + (by // 4) % 2 * 3) - 7) == 2:
        return GLOW
    return DARK


class Table:
    """A data file: fixed rows, then the variable data after its eight 0xBB bytes."""

    def __init__(self, row_bytes):
        self.row_bytes = row_bytes
        self.rows = []
        self.block = bytearray(b"\xbb" * 8)

    def row(self):
        self.rows.append(bytearray(self.row_bytes))
        return self.rows[-1]

    def text(self, row, at, value):
        struct.pack_into("<I", row, at, len(self.block))
        self.block.extend(value.encode("utf-16-le") + b"\0\0")

    def ref(self, row, at, index):
        struct.pack_into("<II", row, at, index, 0)

    def numbers(self, row, at, values):
        """A list of 32-bit numbers: count, then the offset of its elements."""
        struct.pack_into("<II", row, at, len(values), len(self.block))
        for v in values:
            self.block.extend(struct.pack("<i", v))

    def refs(self, row, at, indices):
        """A list of row references (8 bytes each)."""
        struct.pack_into("<II", row, at, len(indices), len(self.block))
        for i in indices:
            self.block.extend(struct.pack("<II", i, 0))

    def write(self, name):
        data = struct.pack("<I", len(self.rows)) + b"".join(self.rows) + bytes(self.block)
        (ROOT / "Data" / name).write_bytes(data)


def main():
    effects, active, levels, gems = Table(29), Table(70), Table(124), Table(36)
    (ROOT / ICONS).mkdir(parents=True, exist_ok=True)
    for index, (name, shown, description, types, cast_ms, mana, painter) in enumerate(SKILLS):
        effect = effects.row()
        effects.text(effect, 0, name)
        # The two offsets the client never follows point at the start of the data.
        struct.pack_into("<I", effect, 9, 8)
        effects.text(effect, 13, "")
        struct.pack_into("<i", effect, 17, 3 if name == "Spark" else 1)
        struct.pack_into("<I", effect, 25, 8)

        skill = active.row()
        icon_path = f"{ICONS}/{name}.dds"
        active.text(skill, 0, name)
        active.text(skill, 4, shown)
        active.text(skill, 8, description)
        active.text(skill, 12, name)
        active.text(skill, 16, icon_path)
        struct.pack_into("<I", skill, 24, 8)
        struct.pack_into("<i", skill, 28, cast_ms)
        active.numbers(skill, 32, types)
        active.numbers(skill, 40, [])
        for at in (48, 52, 66):
            active.text(skill, at, "")
        active.ref(skill, 57, index)

        for level in range(1, LEVELS + 1):
            row = levels.row()
            levels.ref(row, 0, index)
            struct.pack_into("<I", row, 8, level)
            levels.refs(row, 12, [])
            levels.ref(row, 52, index)
            # The level a character needs, and the attribute level.
            struct.pack_into("<II", row, 68, 1 + 2 * (level - 1), level)
            levels.refs(row, 76, [])
            levels.numbers(row, 84, [])
            # Mana multiplier and cost, no stored uses or cooldown, 5% critical chance,
            # full damage effectiveness.
            struct.pack_into("<6i", row, 92, 100, mana + level - 1, 0, 0, 500, 100)
            levels.refs(row, 116, [])

        cells = {(bx, by): rgb565(icon(painter, bx, by)) for by in range(16) for bx in range(16)}
        write_dds(icon_path, 64, 64, cells)

    for item, skill_name, weights in GEMS:
        gem = gems.row()
        gems.ref(gem, 0, [path for path, *_ in ITEMS].index(item))
        gems.ref(gem, 8, [name for name, *_ in SKILLS].index(skill_name))
        struct.pack_into("<III", gem, 16, *weights)
        gems.refs(gem, 28, [])

    experience = Table(16)
    for item, _, _ in GEMS:
        for level, total in enumerate(GEM_EXPERIENCE, 1):
            row = experience.row()
            experience.ref(row, 0, [path for path, *_ in ITEMS].index(item))
            struct.pack_into("<II", row, 8, level, total)

    effects.write("GrantedEffects.dat")
    active.write("ActiveSkills.dat")
    levels.write("GrantedEffectsPerLevel.dat")
    gems.write("SkillGems.dat")
    experience.write("ItemExperiencePerLevel.dat")


if __name__ == "__main__":
    main()
