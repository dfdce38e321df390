#!/usr/bin/env python3
"""Writes the sample rooms and the room list joining them: two rooms of one room unit
(5 x 5 cells, the sample master file's RoomUnitSize), version 22, each with one exit,
a pillar in the middle, a doodad and a "default" marker (spawn slot 7). The list puts
the start room left of the end room with the facing exits open as doors. Run from the
repository root; the output is committed.

Room files are UTF-16 text: a dictionary of names the rest refers to by 1-based index
(0 for none), the sizes, the type, the key record, one exit slot per border unit
(clockwise from the top-left: top, right, bottom, left), the spawn blocks, one record
per cell ("s" plain floor, "f N" a named feature), the doodads, the decals, the special
tile flag."""
from pathlib import Path

ROOT = Path("content/files")
SAMPLE = "Metadata/Terrain/Sample"
ROOMS = f"{SAMPLE}/Rooms"
SIZE = 5
DICTIONARY = ["Metadata/Terrain/Dungeon/rooms.et", f"{SAMPLE}/floor.gt", "pillar"]
EXIT, FLOOR, PILLAR = 1, 2, 3
# Exit slot of a one-unit room: 0 top, 1 right, 2 bottom, 3 left.
RIGHT, LEFT = 1, 3


def text_file(lines):
    return b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le")


def room(exit_slot, doodad):
    dictionary = " ".join(f'"{name}"' for name in DICTIONARY)
    # Key: size, four side edges (none), their offsets, corner grounds, corner heights,
    # feature, corner.
    key = f"k {SIZE} {SIZE} 0 0 0 0 " + "0 " * 8 + f"{FLOOR} {FLOOR} {FLOOR} {FLOOR} 0 0 0 0 0 0"
    exits = " ".join(f"{EXIT if slot == exit_slot else 0} 0" for slot in range(4))
    # Counts of slots 0, 1, 9, 2, 4, 3, 5, 6, 7, 8; the marker sits in slot 7.
    spawns = "0 0 0 0 0 0 0 0 1 2 2 0 \"default\" 0"
    middle = SIZE * SIZE // 2
    tiles = " ".join(f"f {PILLAR}" if i == middle else "s" for i in range(SIZE * SIZE))
    x, y, name = doodad
    # x y angle, quaternion, flip, fixed height, scale, file, object type.
    doodads = f'1 {x} {y} 0 0 0 0 1 0 0 1 "{name}" "Metadata/MiscellaneousObjects/Doodad"'
    return text_file([
        "version 22",
        f"{len(DICTIONARY)} {dictionary}",
        f"{SIZE} {SIZE} 1 1 1",
        '"SampleHall" 0 1',
        key,
        exits,
        spawns,
        tiles,
        doodads,
        "0",
        "0",
    ])


def main() -> None:
    files = {
        f"{ROOMS}/start.arm": room(RIGHT, (30, 40, "Art/Models/Terrain/Sample/barrel.ao")),
        f"{ROOMS}/end.arm": room(LEFT, (80, 20, "Art/Models/Terrain/Sample/crate.ao")),
        # version, count, then per room: file, x, y, height offset, orientation,
        # monster level, door count, door slots.
        f"{SAMPLE}/Sample_rooms.arl": text_file([
            "version 1",
            "2",
            f'"{ROOMS}/start.arm" 0 0 0 I 1 1 {RIGHT}',
            f'"{ROOMS}/end.arm" 1 0 0 I 1 1 {LEFT}',
        ]),
    }
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)


if __name__ == "__main__":
    main()
