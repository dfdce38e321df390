#!/usr/bin/env python3
"""Writes the sample tiles: a corridor end, a corridor piece, a floor, a floor with a
pillar (and its tile object list), a two-cell tile group, and the tile set list naming
them. Run from the repository root; the output is committed.

A ".tdt" (version 3) holds a UTF-16 string table, the key (edge and ground type paths
as table references, size, corner heights, edge offsets in thirds of a side), one
record per cell (heights, corner codes, 31 x 31 passability bytes with the 4-point
margin: layer 0 in the low nibble, layer 1 in the high one, each the distance to the
nearest blocked point up to 5), the corners' ground types and heights."""
import struct
from pathlib import Path

ROOT = Path("content/files")
ART = "Art/Terrain/Sample"
FLOOR_GT = "Metadata/Terrain/Sample/floor.gt"
FLOOR_ET = "Metadata/Terrain/Sample/floor.et"
LABEL = "SampleHall"
POINTS = 23
MARGIN = 4
GRID = POINTS + 2 * MARGIN

UNIFORM0, UNIFORM1, NO_OBJECTS = 1, 2, 8


def layer_values(blocked):
    """The 31 x 31 distances (capped at 5) to the nearest blocked point of a cell."""
    values = []
    for gy in range(GRID):
        for gx in range(GRID):
            x, y = gx - MARGIN, gy - MARGIN
            d = 5
            for bx, by in blocked:
                d = min(d, max(abs(x - bx), abs(y - by)))
            values.append(d)
    return values


def cell(blocked0, blocked1, objects, extra_flags=0):
    """One cell's passability bytes and flags: walls block layer 0, tall things both."""
    low, high = layer_values(blocked0), layer_values(blocked1)
    flags = (0 if blocked0 else UNIFORM0) | (0 if blocked1 else UNIFORM1) | (0 if objects else NO_OBJECTS) | extra_flags
    return bytes(l | (h << 4) for l, h in zip(low, high)), flags


def tdt(name, width, height, edges, offsets, cells, objects=False, ground_path=FLOOR_GT, extra_flags=0, label_text=LABEL,
        key_grounds=None, corner_grounds=None):
    """edges: four edge paths or None (top, right, bottom, left); offsets: thirds from
    each side's start corner; cells: (layer-0 blocked points, layer-1 blocked points);
    extra_flags are ORed into every cell's flags (4: doodads may stand on it); a ground
    path of None gives the tile no ground types; key_grounds (four, clockwise from the
    top-left) and corner_grounds ((width + 1) x (height + 1), rows top down) give the
    corners ground types of their own in place of it."""
    table = []
    refs = {}

    def ref(text):
        if text is None:
            return -1
        if text not in refs:
            refs[text] = sum(len(t) + 1 for t in table)
            table.append(text)
        return refs[text]

    label = ref(label_text)
    edge_refs = [ref(e) for e in edges]
    ground = ref(ground_path)
    key_refs = [ref(g) for g in key_grounds] if key_grounds else [ground] * 4
    corner_refs = [ref(g) for g in corner_grounds] if corner_grounds else None
    # The parts' names give the tile object list's name: for one cell, name.tmd.
    parts = [ref(f"{name}.tgt" if len(cells) == 1 else f"{name}_c{i % width + 1}r{height - i // width}.tgt")
             for i in range(len(cells))]
    out = bytearray(struct.pack("<i", 3))
    text = "".join(t + "\0" for t in table)
    out += struct.pack("<i", len(text)) + text.encode("utf-16-le")
    out += struct.pack("<i", label)
    out += struct.pack("<4i", *edge_refs)
    out += struct.pack("<ii", width, height)
    out += struct.pack("<4i", *key_refs)
    out += struct.pack("<4b", 0, 0, 0, 0)
    lengths = [3 * width, 3 * height, 3 * width, 3 * height]
    a = [offsets[n] if edges[n] else lengths[n] for n in range(4)]
    out += struct.pack("<4i", *a) + struct.pack("<4i", *lengths)
    out += struct.pack("<i", len(cells))
    for (blocked0, blocked1), part in zip(cells, parts):
        passability, flags = cell(blocked0, blocked1, objects, extra_flags)
        out += bytes(POINTS * POINTS) + bytes(4) + passability + bytes([flags]) + struct.pack("<i", part)
    corners = (width + 1) * (height + 1)
    out += struct.pack(f"<{corners}i", *(corner_refs or [ground] * corners))
    out += struct.pack(f"<{corners}i", *([0] * corners))
    return bytes(out)


def tmd(records):
    """A version-3 tile object list: (x, y, angle, scale, base name, type name)."""
    table = []
    index = {}

    def at(text):
        if text not in index:
            index[text] = sum(len(t) + 1 for t in table)
            table.append(text)
        return index[text]

    out = bytearray([3]) + struct.pack("<I", len(records))
    for x, y, v3, v4, base, type_name in records:
        out += struct.pack("<4f", x, y, v3, v4) + struct.pack("<3I", at(base), at(""), at(type_name))
    text = "".join(t + "\0" for t in table)
    return bytes(out + struct.pack("<I", len(text)) + text.encode("utf-16-le"))


def rows(ys):
    return [(x, y) for y in ys for x in range(POINTS)]


def main() -> None:
    walls = rows([0, 1, 2, 20, 21, 22])
    end_wall = walls + [(x, y) for x in range(3) for y in range(3, 20)]
    pillar = [(x, y) for x in range(10, 13) for y in range(10, 13)]
    files = {
        # Open to the right, walled on the other three sides.
        f"{ART}/end.tdt": tdt(f"{ART}/end", 1, 1, [None, FLOOR_ET, None, None], [0, 1, 0, 0], [(end_wall, [])]),
        # Open to the left and the right.
        f"{ART}/corridor.tdt": tdt(f"{ART}/corridor", 1, 1, [None, FLOOR_ET, None, FLOOR_ET], [0, 1, 0, 1],
                                   [(walls, [])]),
        f"{ART}/floor.tdt": tdt(f"{ART}/floor", 1, 1, [None] * 4, [0] * 4, [([], [])]),
        f"{ART}/pillar.tdt": tdt(f"{ART}/pillar", 1, 1, [None] * 4, [0] * 4, [(pillar, pillar)], objects=True),
        f"{ART}/pillar.tmd": tmd([(126.5, 126.5, 0.0, 1.0, "pillar", "SamplePillar")]),
        # A plain tile group of two cells: the parts' names are all that counts.
        f"{ART}/bridge_c1r1.tgt": "sample tile group part\n".encode(),
        f"{ART}/bridge_c2r1.tgt": "sample tile group part\n".encode(),
    }
    tiles = ["end.tdt", "corridor.tdt", "floor.tdt", "pillar.tdt", "bridge.tgt"]
    weights = [1, 4, 8, 2, 1]
    listing = "".join(f'{w} "{ART}/{t}"\r\n' for w, t in zip(weights, tiles)) + f'1 "{ART}/end.tdt" R180\r\n'
    files["Metadata/Terrain/Sample/tiles.tst"] = b"\xff\xfe" + listing.encode("utf-16-le")
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)
    Path("tools/dkrterrain/sample_map.txt").write_text(
        "size 3 3\n"
        f"tile {ART}/end.tdt 0 0 0 0\n"
        f"tile {ART}/corridor.tdt 1 0 0 0\n"
        f"tile {ART}/end.tdt 2 0 2 0\n"
        f"tile {ART}/floor.tdt 0 1 0 0\n"
        f"tile {ART}/bridge.tgt 1 1 0 0\n"
        f"tile {ART}/pillar.tdt 0 2 0 0\n"
        f"tile {ART}/floor.tdt 1 2 5 0\n"
        f"tile {ART}/floor.tdt 2 2 3 0\n")


if __name__ == "__main__":
    main()
