#!/usr/bin/env python3
"""Writes the sample dungeon: a 4 x 3 dungeon graph laid out by room placement, its
master file and room set, the rooms of the set (corridor rooms of one, two and four
units with their exits in every useful arrangement, a plain room that fills the free
cells, an entrance room for the typed
node, a room whose side edges match the template node, a special room) and a one-node
graph in a folder that the graph's special node picks from, and the decal and critter
sets the client decorates its floors with (with the critter's object type). The tiles,
fill tiles and doodads are the sample area's. Run from the repository root after sample_rooms.py and
before sample_area.py (which writes the SampleDungeon rows); the output is committed.

The graph (cells of the 4 x 3 grid):

    .  .  G  .      G special graph area: a graph of its folder is laid out there
    E  .  U  T      E entrance (typed, accessible edge to U), U untyped, T template
    v  .  W  .      v void node, its void edge carved towards the untyped W

`dkrterrain gen --pack build/release/Content.dskp --area SampleDungeon --seed 1 --grid`
shows the room grid it placed."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from sample_area import master_file, object_type  # noqa: E402

ROOT = Path("content/files")
SAMPLE = "Metadata/Terrain/Sample"
DUNGEON = f"{SAMPLE}/Dungeon"
ROOMS_ET = "Metadata/Terrain/Dungeon/rooms.et"
CRITTER = "Metadata/Critters/Sample/Beetle"
UNIT = 5
DICTIONARY = [ROOMS_ET, f"{SAMPLE}/floor.gt"]
EXIT, FLOOR = 1, 2


def text_file(lines):
    return b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le")


def room(units_x, units_y, exits, room_type, key_sides=(0, 0, 0, 0)):
    """A room of plain floor with the default exit edge on the listed perimeter slots
    (clockwise from the top-left: top, right, bottom, left, one slot per unit)."""
    width = units_x * (UNIT - 1) + 1
    height = units_y * (UNIT - 1) + 1
    dictionary = " ".join(f'"{name}"' for name in DICTIONARY)
    sides = " ".join(str(EXIT if s else 0) for s in key_sides)
    key = f"k {width} {height} {sides} " + "0 " * 8 + f"{FLOOR} {FLOOR} {FLOOR} {FLOOR} 0 0 0 0 0 0"
    slots = 2 * (units_x + units_y)
    exit_text = " ".join(f"{EXIT if slot in exits else 0} 0" for slot in range(slots))
    return text_file([
        "version 22",
        f"{len(DICTIONARY)} {dictionary}",
        f"{UNIT} {UNIT} 1 {units_x} {units_y}",
        f'"{room_type}" 0 1',
        key,
        exit_text,
        "0 0 0 0 0 0 0 0 0 0",
        " ".join("s" for _ in range(width * height)),
        "0",
        "0",
        "0",
    ])


# name -> (units x, units y, exit slots, type, key sides)
ROOMS = {
    # Plain floor without exits: the neighbour fill's room for free cells.
    "plain": (1, 1, set(), "", (0, 0, 0, 0)),
    "dead": (1, 1, {0}, "", (0, 0, 0, 0)),
    "straight": (1, 1, {0, 2}, "", (0, 0, 0, 0)),
    "bend": (1, 1, {0, 1}, "", (0, 0, 0, 0)),
    "tee": (1, 1, {0, 1, 2}, "", (0, 0, 0, 0)),
    "cross": (1, 1, {0, 1, 2, 3}, "", (0, 0, 0, 0)),
    "hall": (2, 1, set(range(6)), "", (0, 0, 0, 0)),
    "chamber": (2, 2, set(range(8)), "", (0, 0, 0, 0)),
    "entrance": (1, 1, {1}, "SampleEntrance", (0, 0, 0, 0)),
    # Filed under the empty type with its left side edge set: the template node's room.
    "alcove": (1, 1, {3}, "", (0, 0, 0, 1)),
    "shrine": (1, 1, {1}, "special", (0, 0, 0, 0)),
}


def graph(nodes, edges, size, resolution, master="dungeon.tsi"):
    lines = [
        "version 16",
        f"Size: {size[0]} {size[1]}",
        f"Resolution: {resolution[0]} {resolution[1]}",
        f'MasterFile: "{SAMPLE}/{master}"',
        f"Nodes: {len(nodes)}",
        f"Edges: {len(edges)}",
        '"" "" ""',
        "Default%: 0 0 0",
    ]
    lines += nodes
    lines += edges
    return text_file(lines)


def main() -> None:
    files = {f"{DUNGEON}/{name}.arm": room(*spec) for name, spec in ROOMS.items()}
    # One-unit rooms first: the size list is ordered by size, and 1 x 1 comes first.
    files[f"{SAMPLE}/dungeon.rs"] = text_file(["version 2", ""] + [f'"{DUNGEON}/{name}.arm"' for name in ROOMS])
    # The nook's set lacks the special room, which only the main graph must place.
    files[f"{SAMPLE}/nook.rs"] = text_file(["version 2", ""] + [f'"{DUNGEON}/{name}.arm"' for name in ROOMS
                                                                if ROOMS[name][3] != "special"])
    # The client decorates the dungeon's floors with decals and critters.
    decoration = ['Decals "dungeon_decals.txt"', 'Critters "dungeon_critters.txt"']
    for master, room_set in (("dungeon.tsi", "dungeon.rs"), ("nook.tsi", "nook.rs")):
        files[f"{SAMPLE}/{master}"] = master_file("\r\n".join([f'RoomSet "{room_set}"'] + decoration))
    # Density per square tile; weight, atlas, group, size in render units.
    files[f"{SAMPLE}/dungeon_decals.txt"] = text_file([
        "version 2",
        "0.6",
        "Default",
        '3 "Art/Textures/Sample/decals.atlas" "blood" 150',
        '1 "Art/Textures/Sample/decals.atlas" "scorch" 220',
    ])
    # Packs per square tile; weight, type, pack radius, smallest and largest pack.
    files[f"{SAMPLE}/dungeon_critters.txt"] = text_file([
        "version 2",
        "0.08",
        "Default",
        f'1 "{CRITTER}" 60 1 3',
    ])
    # A drawn object: its animated object (written by tools/dkrrender/sample_render.py).
    files[f"{CRITTER}.ot"] = object_type([("Positioned", []),
                                          ("Animated", ['animated_object = "Art/Models/Sample/Critters/beetle.ao"'])])
    files[f"{CRITTER}.otc"] = object_type([("Render", [])])
    # Nodes: x y, edge count and indices, type, orientation, descriptions, exist %,
    # height, void. Edges: ends, internal points, exist %, chirality, edge type,
    # branching factor and %, extra door %, fuzzy %, impenetrability, impenetrable,
    # void, accessible.
    # The walkable-area check marks what it cannot reach with this ground type.
    files["Metadata/Terrain/impassable_ground.gt"] = text_file(['ImpassableGround 0 0 0 0 0 "Stone"'])
    files[f"{SAMPLE}/SampleDungeon.dgr"] = graph(
        [
            '0 1 1 0 "SampleEntrance" I 0 100 0 N',
            '2 1 2 0 1 "" any 0 100 0 N',
            '3 1 1 1 "" any 1 "template" 100 0 N',
            f'2 0 0 "graph" any 3 "{SAMPLE}/Nooks" "1" "1" 100 0 N',
            '0 2 1 2 "" any 0 100 0 V',
            '2 2 1 2 "" any 0 100 0 N',
        ],
        [
            f'0 1 0 100 0 "{ROOMS_ET}" 0 0 0 0 0 P N 1',
            f'1 2 0 100 0 "{ROOMS_ET}" 0 0 0 0 0 P N 0',
            f'4 5 0 100 0 "{ROOMS_ET}" 0 0 0 0 0 P V 0',
        ],
        (4, 3), (4, 3))
    files[f"{SAMPLE}/Nooks/nook.dgr"] = graph(['0 0 0 "" any 0 100 0 N'], [], (1, 1), (1, 1), "nook.tsi")
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)


if __name__ == "__main__":
    main()
