#!/usr/bin/env python3
"""Writes the sample effect content: Data/MiscAnimated.dat with 137 rows over three
authored effects in Metadata/Effects/Sample (a plain spark for every row, the falling
arrow of the rain of arrows for row 55 and its golden look for row 68, both playing
"rainofarrows"), the rain's sound group file, the sound files of the shield charge's
push and the puncture's impact, the sound files of the groups the skill visuals and
hit reactions play, and Arc's burst on the struck bone. Run from the
repository root; the output is committed."""
import shutil
import struct
from pathlib import Path

ROOT = Path("content/files")
FOLDER = "Metadata/Effects/Sample"
ROWS = 137

# name -> (animation name, length in milliseconds)
EFFECTS = {
    "spark": ("play", 500),
    "rainarrow": ("rainofarrows", 1000),
    "goldenrainarrow": ("rainofarrows", 1000),
}
ROW_EFFECTS = {55: "rainarrow", 68: "goldenrainarrow"}


def write_text(path: str, lines: list) -> None:
    """A text file as the content reader takes it: UTF-16LE with a byte-order mark."""
    target = ROOT / path
    target.parent.mkdir(parents=True, exist_ok=True)
    target.write_bytes(b"\xff\xfe" + "\r\n".join(lines + [""]).encode("utf-16-le"))


def write_effects() -> None:
    for name, (animation, length) in EFFECTS.items():
        base = f"{FOLDER}/{name}"
        write_text(base + ".amd", ["version 1 1", f'"{animation}" once {length} 0'])
        write_text(base + ".ao", ["version 2", 'extends "nothing"',
                                  f'AnimationController {{ metadata = "{base}.amd" default_animation = "{animation}" }}'])
        write_text(base + ".aoc", ["version 2", 'extends "nothing"', "AnimatedRender { }"])


def write_misc_animated() -> None:
    """Rows of two string columns (Id, AnimatedObjectFile), then the variable data after
    its eight 0xBB bytes."""
    block = bytearray(b"\xbb" * 8)

    def text(value: str) -> int:
        at = len(block)
        block.extend(value.encode("utf-16-le") + b"\0\0")
        return at

    rows = bytearray()
    for number in range(1, ROWS + 1):
        effect = ROW_EFFECTS.get(number, "spark")
        rows += struct.pack("<II", text(f"SampleEffect{number}"), text(f"{FOLDER}/{effect}.ao"))
    (ROOT / "Data" / "MiscAnimated.dat").write_bytes(struct.pack("<I", ROWS) + bytes(rows) + bytes(block))


def write_rain_sound() -> None:
    """The rain's group "Rain_Of_Arrows/RainOfArrows$(#).oggSG" finds its one file."""
    copy_tone(("Skills/Rain_Of_Arrows/RainOfArrows01.ogg",))


def copy_tone(names) -> None:
    """The sample tone under each name below the sound effects."""
    sounds = ROOT / "Audio/Sound Effects"
    for name in names:
        target = sounds / name
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(sounds / "Elemental/Lightning01.ogg", target)


def write_skill_sounds() -> None:
    """One file for each group "...$(#).oggSG" that a melee skill plays on its target."""
    copy_tone(("Skills/Shield_Charge/Push_01.ogg", "Skills/rupturing_strike/Start_Impact_01.ogg"))


def write_visual_sounds() -> None:
    """One file for each group the skill visuals and hit reactions play that had none:
    the breath's start, the shotgun's impacts, the extra gore of a hit and the critical
    hits on ghosts, rock and bone."""
    copy_tone(("Skills/Arctic_Breath/Start_01.ogg", "Skills/Ninja_Shotgun/Impact_01.ogg",
               "WeaponImpacts/ExtraGoreMicro/Hit_01.ogg", "WeaponImpacts/Critical/Critical_Ghost_01.ogg",
               "WeaponImpacts/Critical/Critical_Rock_01.ogg", "WeaponImpacts/Critical/Critical_Skele_01.ogg"))


def write_arc_burst() -> None:
    """Arc's burst on the struck bone: the lightning slash's small impact."""
    particles = ROOT / "Metadata/Particles"
    target = particles / "arc/end.pet"
    target.parent.mkdir(parents=True, exist_ok=True)
    shutil.copyfile(particles / "lightning_slash/impact_small.pet", target)


def main() -> None:
    write_effects()
    write_misc_animated()
    write_rain_sound()
    write_skill_sounds()
    write_visual_sounds()
    write_arc_burst()


if __name__ == "__main__":
    main()
