#!/usr/bin/env python3
"""Writes the sample area: the SampleArea world area and its one topology (the sample
room list), the master file that room list uses, the tiles the tiled rooms are built
from (a floor tile and a 2 x 1 slab on which doodads may stand, a wall tile, a floor
tile carrying a Waypoint, the straight and corner pieces of the ring of room wall
edges around the rooms), their tile set list and fill tiles, the doodad lists, and the
Doodad and Waypoint object types (the waypoint's line in the object register too). Run
from the repository root after sample_tiles.py and sample_rooms.py; the output is
committed.

`dkrterrain gen --pack build/release/Content.dskp --area SampleArea --seed 1` builds it."""
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from sample_tiles import ROOT, tdt, tmd  # noqa: E402

SAMPLE = "Metadata/Terrain/Sample"
AREA_ART = "Art/Terrain/Sample/Area"
WALL_GT = f"{SAMPLE}/wall.gt"
ROOMS_ET = "Metadata/Terrain/Dungeon/rooms.et"
DOODADS_OK = 4
NONE = 0xFEFEFEFE
POINTS = 23
DOODADS = "Art/Models/Terrain/Sample"


def text_file(lines):
    return b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le")


class Table:
    """A data file: fixed rows, then the variable data after its eight 0xBB bytes."""

    def __init__(self, row_bytes):
        self.row_bytes = row_bytes
        self.rows = []
        self.block = bytearray(b"\xbb" * 8)

    def text(self, value):
        at = len(self.block)
        self.block.extend(value.encode("utf-16-le") + b"\0\0")
        return at

    def list(self, row, at, elements):
        """A list of 8-byte row references."""
        offset = len(self.block)
        for e in elements:
            self.block.extend(struct.pack("<II", e, 0))
        struct.pack_into("<II", row, at, len(elements), offset)

    def row(self):
        self.rows.append(bytearray(self.row_bytes))
        return self.rows[-1]

    def data(self):
        return struct.pack("<I", len(self.rows)) + b"".join(self.rows) + bytes(self.block)


# (area Id, name, topology Id, topology file): SampleArea is the sample rooms; SampleHalls
# tiles an 8 x 8 grid of them (the generation benchmark's larger area); SampleDungeon is
# laid out by room placement (sample_dungeon.py); SampleOutdoor is the outdoor layout's
# sample (sample_outdoor.py). SampleTown (after the map areas) is a town on SampleDungeon's
# topology, and SampleArena (after it) a PvP area on the same. SampleDungeon and
# SampleOutdoor lie in act 1 with a waypoint each, the loopback world's way between them.
AREAS = [
    ("SampleArea", "Sample Area", "SampleRooms", f"{SAMPLE}/Sample_rooms.arl"),
    ("SampleHalls", "Sample Halls", "SampleHalls", f"{SAMPLE}/Sample_halls.arl"),
    ("SampleDungeon", "Sample Dungeon", "SampleDungeon", f"{SAMPLE}/SampleDungeon.dgr"),
    ("SampleOutdoor", "Sample Outdoor", "SampleOutdoor", "Metadata/Terrain/SampleOutdoor/SampleOutdoor.tgr"),
]

WAYPOINT_AREAS = ("SampleDungeon", "SampleOutdoor")


# Areas that only the world map names (no topology): id, name, act, town, waypoint,
# monster level. SampleArea itself lies in act 1.
MAP_AREAS = [
    ("1_1_town", "Shore Camp", 1, True, True, 1),
    ("1_1_2", "Tidal Flats", 1, False, True, 2),
    ("1_1_3", "Salt Caves", 1, False, False, 3),
    ("1_1_4", "Old Watch", 1, False, True, 5),
    ("1_1_5", "Fallen Bridge", 1, False, False, 6),
    ("1_2_town", "Forest Camp", 2, True, True, 10),
    ("1_2_1", "Riverways", 2, False, True, 11),
    ("1_2_2", "Broken Mill", 2, False, False, 12),
]


def area_row(areas, area_id, name, key, topologies, act=0, town=False, waypoint=False, level=1,
             team_mode=False, party_only=False, pvp=False):
    """team_mode: the party frames show the player's team; party_only: the map shows only
    the party among the other players; pvp: the PvP area flag (byte 123)."""
    row = areas.row()
    struct.pack_into("<IIi", row, 0, areas.text(area_id), areas.text(name), act)
    struct.pack_into("<BB", row, 12, int(town), int(waypoint))
    areas.list(row, 14, [])
    struct.pack_into("<I", row, 22, level)
    struct.pack_into("<I", row, 31, key)
    areas.list(row, 35, [])
    struct.pack_into("<II", row, 51, areas.text(""), 0)
    struct.pack_into("<I", row, 63, areas.text(""))
    areas.list(row, 71, topologies)
    struct.pack_into("<I", row, 79, NONE)
    # Every sample area is of the first difficulty (Data/Difficulties.dat's "Standard",
    # tools/dkrsocial/sample_world.py): the large map's information names it.
    struct.pack_into("<II", row, 83, 0, 0)
    struct.pack_into("<BB", row, 91, int(team_mode), int(party_only))
    areas.list(row, 107, [])
    areas.list(row, 115, [])
    struct.pack_into("<BI", row, 123, int(pvp), 0)


def tables():
    topologies = Table(28)
    areas = Table(128)
    for index, (area_id, name, topology_id, path) in enumerate(AREAS):
        row = topologies.row()
        struct.pack_into("<II", row, 0, topologies.text(topology_id), topologies.text(path))
        struct.pack_into("<II", row, 20, NONE, 0)

        travel = area_id in WAYPOINT_AREAS
        area_row(areas, area_id, name, index + 1, [index], act=1 if area_id == "SampleArea" or travel else 0,
                 waypoint=travel)
    for index, (area_id, name, act, town, waypoint, level) in enumerate(MAP_AREAS):
        area_row(areas, area_id, name, len(AREAS) + index + 1, [], act, town, waypoint, level)
    # SampleTown: a town laid out as SampleDungeon (the walk's stash steps need a town it
    # can enter); last, so that the rows before keep their places.
    dungeon = AREAS.index(next(a for a in AREAS if a[0] == "SampleDungeon"))
    area_row(areas, "SampleTown", "Sample Town", len(AREAS) + len(MAP_AREAS) + 1, [dungeon], town=True)
    # SampleArena: a PvP area on the same layout, where teams count and the map keeps to
    # the party; after the town for the same reason.
    area_row(areas, "SampleArena", "Sample Arena", len(AREAS) + len(MAP_AREAS) + 2, [dungeon],
             team_mode=True, party_only=True, pvp=True)
    return {"Data/Topologies.dat": topologies.data(), "Data/WorldAreas.dat": areas.data()}


def master_file(last):
    """A sample master file: the sample tiles and fill in rooms of 5 cells, the ground
    materials (written by dkrrender/sample_render.py), and `last`."""
    return text_file([
        "version 3",
        "RoomUnitSize 5",
        "RoomOverlap 1",
        "OuterBufferSize 1",
        "StoreyHeight 16",
        'OuterGroundType "wall.gt"',
        f'OuterEdgeType "{ROOMS_ET}"',
        'TileSet "area_tiles.tst"',
        'FillTiles "area.gft"',
        'MaterialsList "area_materials.txt"',
        last,
    ])


def halls():
    """An 8 x 8 room list of the two sample rooms, turned by their position, no doors."""
    lines = ["version 1", "64"]
    turns = ["I", "R90", "R180", "R270", "FI", "FR90", "FR180", "FR270"]
    for y in range(8):
        for x in range(8):
            room = "start" if (x + y) % 2 == 0 else "end"
            lines.append(f'"{SAMPLE}/Rooms/{room}.arm" {x} {y} 0 {turns[(x * 3 + y) % 8]} 1 0')
    return text_file(lines)


REGISTER = ROOT / "Metadata/GameObjectRegister"


def registered(path):
    """The object register's UTF-16 text with `path` as one of its lines (added last once)."""
    text = REGISTER.read_bytes().decode("utf-16") if REGISTER.exists() else ""
    lines = [line for line in text.splitlines() if line]
    if path not in lines:
        lines.append(path)
    return "\ufeff".encode("utf-16-le") + "".join(f"{line}\r\n" for line in lines).encode("utf-16-le")


def object_type(components):
    blocks = "".join(f"{name}\r\n{{\r\n" + "".join(f"\t{k}\r\n" for k in keys) + "}\r\n" for name, keys in components)
    return b"\xff\xfe" + f'version 2\r\nextends "nothing"\r\n{blocks}'.encode("utf-16-le")


def main():
    everywhere = [([], [])]
    wall = [[(x, y) for y in range(POINTS) for x in range(POINTS)]] * 2
    pillar = [(x, y) for x in range(9, 14) for y in range(9, 14)]
    files = {
        f"{AREA_ART}/floor.tdt": tdt(f"{AREA_ART}/floor", 1, 1, [None] * 4, [0] * 4, everywhere,
                                     extra_flags=DOODADS_OK),
        f"{AREA_ART}/slab.tdt": tdt(f"{AREA_ART}/slab", 2, 1, [None] * 4, [0] * 4, everywhere * 2,
                                    extra_flags=DOODADS_OK),
        f"{AREA_ART}/wall.tdt": tdt(f"{AREA_ART}/wall", 1, 1, [None] * 4, [0] * 4, [tuple(wall)],
                                    ground_path=WALL_GT),
        f"{AREA_ART}/waypoint.tdt": tdt(f"{AREA_ART}/waypoint", 1, 1, [None] * 4, [0] * 4, everywhere, objects=True),
        # A room's pillar feature: found by its label and a key without ground types.
        f"{AREA_ART}/pillar.tdt": tdt(f"{AREA_ART}/pillar", 1, 1, [None] * 4, [0] * 4, [(pillar, pillar)],
                                      ground_path=None, label_text="pillar"),
        # The ring of the room wall edge around the rooms: a straight piece and a corner,
        # without ground types and found under no label.
        f"{AREA_ART}/ring.tdt": tdt(f"{AREA_ART}/ring", 1, 1, [None, ROOMS_ET, None, ROOMS_ET], [0, 1, 0, 1],
                                    [tuple(wall)], ground_path=None, label_text=""),
        f"{AREA_ART}/corner.tdt": tdt(f"{AREA_ART}/corner", 1, 1, [None, ROOMS_ET, ROOMS_ET, None],
                                           [0, 1, 1, 0], [tuple(wall)], ground_path=None, label_text=""),
        f"{AREA_ART}/waypoint.tmd": tmd([(125.0, 125.0, 0.0, 0.0, "waypoint", "Waypoint")]),
        f"{SAMPLE}/area_tiles.tst": text_file([
            f'6 "{AREA_ART}/floor.tdt"',
            f'2 "{AREA_ART}/slab.tdt"',
            f'1 "{AREA_ART}/waypoint.tdt"',
            f'1 "{AREA_ART}/wall.tdt"',
            f'1 "{AREA_ART}/pillar.tdt"',
            f'1 "{AREA_ART}/ring.tdt"',
            f'1 "{AREA_ART}/corner.tdt"',
        ]),
        # Plain room cells have no ground type and take the default entries; the first entry
# is the fallback.
        f"{SAMPLE}/area.gft": text_file([
            "version 2",
            '"default"',
            f'12 "{AREA_ART}/floor.tdt"',
            f'3 "{AREA_ART}/slab.tdt"',
            f'1 "{AREA_ART}/waypoint.tdt"',
            '"SampleFloor"',
            f'12 "{AREA_ART}/floor.tdt"',
            f'3 "{AREA_ART}/slab.tdt"',
            f'1 "{AREA_ART}/waypoint.tdt"',
            '"SampleWall"',
            f'1 "{AREA_ART}/wall.tdt"',
        ]),
        f"{SAMPLE}/master.tsi": master_file('Doodads "area_doodads.txt"'),
        # A doodad every 2.5 cells or so, thinned to half of them on the floor. A doodad
        # is a bare mesh (".fmt") or an animated type (".ao"); tools/dkrrender/sample_render.py
        # writes both kinds.
        f"{SAMPLE}/area_doodads.txt": text_file([
            "version 3",
            "0.4",
            "Default",
            f'1 "{DOODADS}/pebbles.fmt"',
            '"SampleFloor" 0.5',
            f'3 "{DOODADS}/pebbles.fmt"',
            f'1 "{DOODADS}/bones.ao" 0.25',
        ]),
        # The same at full density, and rubble on every floor cell: a list that no master
        # names, read by the tools' checks.
        f"{SAMPLE}/doodads.txt": text_file([
            "version 3",
            "1.0",
            "Default",
            f'1 "{DOODADS}/pebbles.fmt"',
            '"SampleFloor" 0.5',
            f'3 "{DOODADS}/pebbles.fmt"',
            f'1 "{DOODADS}/bones.ao" 0.25',
            f'All "{DOODADS}/rubble.fmt"',
        ]),
        # A doodad is drawn as the file its placement names, which generation gives its
        # Animated component.
        "Metadata/MiscellaneousObjects/Doodad.ot": object_type([("Positioned", []), ("Animated", [])]),
        # A waypoint stands as the sample crate; the character touches it to travel.
        "Metadata/MiscellaneousObjects/Waypoint.ot": object_type([
            ("Positioned", []), ("Animated", [f'animated_object = "{DOODADS}/crate.ao"'])]),
        # Their client halves: the doodad's drawing; the waypoint's, which the cursor finds.
        "Metadata/MiscellaneousObjects/Doodad.otc": object_type([("Render", [])]),
        "Metadata/MiscellaneousObjects/Waypoint.otc": object_type([("Render", []), ("Targetable", [])]),
        # A server that makes a waypoint names its type by its key, found through the register.
        "Metadata/GameObjectRegister": registered("Metadata/MiscellaneousObjects/Waypoint"),
        # The base of the animated types that tile objects without an ".ao" file of
        # their own get from their mesh names (the waypoint tile's object).
        "Metadata/Parent.ao": object_type([]),
        "Metadata/Parent.aoc": object_type([]),
    }
    files.update(tables())
    files[f"{SAMPLE}/Sample_halls.arl"] = halls()
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)


if __name__ == "__main__":
    main()
