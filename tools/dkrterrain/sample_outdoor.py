#!/usr/bin/env python3
"""Writes the sample outdoor area: SampleOutdoor.tgr, a 15 x 15 tile topology over grass
and dirt, its master file, the tiles it is built from (edge tiles of the path, the fence
and the cliff for every pair of openings, straight and bent; node tiles for its junction,
its gates and its bend; grass and dirt fill tiles), their tile set list and fill tiles,
and the ground and edge types they name. Run from the repository root after
sample_tiles.py and before sample_area.py (which writes the SampleOutdoor rows); the
output is committed.

The graph (tile coordinates):

    . . . . . . . N . . . . . . .     N north border end of the path through the
    . . . . . . . | . . . . . . .       north gate to the junction J
    . . . . . . . | . . . . . . .
    . . . . . +---G---+ . . . . .     + the corners and G the gates of a fence round
    . . . . . | . | . | . . . . .       the level: every path into it passes a gate
    . . . . . | . | . | . . . . .       (a node tile that crosses the path with the
    . . . . . | . | . G-------. .       fence), so that the border, and the ground
    . . . . . | . J---/ . . . | .       outside that it reaches, stay out of it
    . . . . . | . / . | . . . B .     J junction of three paths
    W====V----G-/ . . | . . . ! .     B bend: the path turns into the cliff (!, size 3)
    . . | . . | . . . | . . . ! .       that ends at the south border (C)
    . . | . . | . . . | . . . ! .     W west border end of the virtual road (a band
    . . | . . | . . . | . . . ! .       that splits into two paths) into V, a junction
    . . | . . +-------+ . . . ! .       for which no node tile exists: its paths
    . . S . . . . . . . . . . C .       continue the road's; S south border end of V's
                                        second path

Border end nodes and the fence keep their places (constrained coordinates) while the
nodes are loosened inside their regions; B stays in its column so that its tile stays
clear of the fence, and the cliff leaves it downwards.

`dkrterrain gen --pack build/release/Content.dskp --area SampleOutdoor --seed 1` lays it
out; `dkrterrain prepare --pack build/release/Content.dskp --topology
Metadata/Terrain/SampleOutdoor/SampleOutdoor.tgr --seed 1 --stage prepared` prepares it."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent))
from sample_tiles import POINTS, tdt  # noqa: E402

ROOT = Path(__file__).resolve().parents[2] / "content" / "files"
FOLDER = "Metadata/Terrain/SampleOutdoor"
ART = "Art/Terrain/SampleOutdoor"
GRASS = f"{FOLDER}/grass.gt"
DIRT = f"{FOLDER}/dirt.gt"
PATH = f"{FOLDER}/path.et"
CLIFF = f"{FOLDER}/cliff.et"
ROAD = f"{FOLDER}/road.et"
FENCE = f"{FOLDER}/fence.et"
EVERYWHERE = ([], [])


def text_file(lines):
    return b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le")


# (x, y in tenths of a tile, edges, type, exist %, x and y constraint): the border end
# nodes keep the coordinate that holds them on the map's border while the nodes are
# loosened inside their regions, or they would drift off it and end their paths inside.
NODES = [
    (0, 90, [0], "", 100, 1, 0),               # 0 W
    (28, 90, [0, 1, 2], "", 100, 1, 1),        # 1 V
    (28, 149, [2], "", 100, 0, 1),             # 2 S
    (72, 0, [3], "", 100, 0, 1),               # 3 N
    (130, 80, [7, 8], "", 100, 1, 0),          # 4 B
    (130, 149, [8], "", 100, 1, 1),            # 5 C
    (72, 75, [4, 5, 6], "", 100, 1, 1),        # 6 J
    (72, 30, [3, 4, 9, 10], "", 100, 1, 1),    # 7 G north
    (95, 65, [6, 7, 11, 12], "", 100, 1, 1),   # 8 G east
    (48, 90, [1, 5, 14, 15], "", 100, 1, 1),   # 9 G west
    (48, 30, [9, 15], "", 100, 1, 1),          # 10 corners of the wall
    (95, 30, [10, 11], "", 100, 1, 1),         # 11
    (95, 130, [12, 13], "", 100, 1, 1),        # 12
    (48, 130, [13, 14], "", 100, 1, 1),        # 13
]
# (first, second, internal points, edge type); the road's band is 20 to 30 world units
# wide where it meets V. The cliff runs from the bend to the border, which puts its
# dirt on the side away from the path.
EDGES = [
    (0, 1, [], ROAD),      # 0
    (1, 9, [], PATH),      # 1
    (1, 2, [(28, 120)], PATH),  # 2
    (3, 7, [], PATH),      # 3
    (7, 6, [], PATH),      # 4
    (9, 6, [], PATH),      # 5
    (6, 8, [], PATH),      # 6
    (8, 4, [], PATH),      # 7
    (4, 5, [], CLIFF),     # 8
    (10, 7, [], FENCE),    # 9
    (7, 11, [], FENCE),    # 10
    (11, 8, [], FENCE),    # 11
    (8, 12, [], FENCE),    # 12
    (12, 13, [], FENCE),   # 13
    (13, 9, [], FENCE),    # 14
    (9, 10, [], FENCE),    # 15
]


def graph():
    # The ground types: top, default, bottom.
    lines = ["version 16", "Size: 15 15", "Resolution: 150 150", f'MasterFile: "{FOLDER}/outdoor.tsi"',
             f"Nodes: {len(NODES)}", f"Edges: {len(EDGES)}", f'"" "{GRASS}" ""']
    for x, y, edges, kind, exist, x_fixed, y_fixed in NODES:
        lines.append(f'{x} {y} {len(edges)} {" ".join(map(str, edges))} "{kind}" (any) 0 {exist} 0 {x_fixed} {y_fixed}')
    for first, second, points, kind in EDGES:
        coords = " ".join(f"{x} {y}" for x, y in points)
        widths = "20 30" if kind == ROAD else "0 0"
        lines.append(f'{first} {second} {len(points)} {coords} 100 0 "{kind}" {widths}'.replace("  ", " "))
    return lines


def grid_grounds(size, corner_of):
    """The (size + 1)^2 corner grounds of a tile, each from the key corner nearest to it
    as corner_of(i, j) names it."""
    return [corner_of(i, j) for j in range(size + 1) for i in range(size + 1)]


def edge_tiles(prefix, size, edge, a_ground, b_ground, blocked):
    """Edge tiles of one edge type, s x s cells: straight from the left side to the right
    and bent from the left side to the top, for every pair of openings. Corners on the
    edge's B side (the top of a straight tile; the inner corner of a bend, or the three
    outer ones) take B's ground. The tile set turns and mirrors them."""
    openings = [size // 2 + k * size for k in range(3)]
    cells = [EVERYWHERE] * (size * size)
    middle = (size * size) // 2
    cells[middle] = (blocked, blocked)
    files = {}
    half = size / 2
    for left in openings:
        for right in openings:
            name = f"{ART}/{prefix}_straight_{left}_{right}"
            files[name] = tdt(name, size, size, [None, edge, None, edge], [0, right, 0, left], cells,
                              label_text="", ground_path=None, key_grounds=[b_ground, b_ground, a_ground, a_ground],
                              corner_grounds=grid_grounds(size, lambda i, j: b_ground if j < half else a_ground))
        for top in openings:
            for inner, outer in sorted({(b_ground, a_ground), (a_ground, b_ground)}):
                kind = "in" if inner == b_ground else "out"
                name = f"{ART}/{prefix}_bend_{left}_{top}_{kind}"
                files[name] = tdt(name, size, size, [edge, None, None, edge], [top, 0, 0, left], cells,
                                  label_text="", ground_path=None, key_grounds=[inner, outer, outer, outer],
                                  corner_grounds=grid_grounds(size, lambda i, j: inner if i < half and j < half
                                                              else outer))
        # The band that carries the edge straight out across the map's border: without
        # ground types, as the map's completion looks it up.
        name = f"{ART}/{prefix}_band_{left}"
        files[name] = tdt(name, size, size, [None, edge, None, edge], [0, 3 * size - left - 1, 0, left], cells,
                          label_text="", ground_path=None)
    return files


def node_tile(name, size, edges, dirt_corner=None):
    """Grass with the edges leaving from the middles of their sides, and dirt at one
    corner (0-3, clockwise from the top-left) where the cliff's dirt side meets it. A
    node tile's corners on an edge's side must be that edge's grounds."""
    middle = (3 * size) // 2
    key = [DIRT if n == dirt_corner else GRASS for n in range(4)]
    outer = {(0, 0): key[0], (size, 0): key[1], (size, size): key[2], (0, size): key[3]}
    return tdt(name, size, size, edges, [middle] * 4, [EVERYWHERE] * (size * size), label_text="",
               ground_path=None, key_grounds=key,
               corner_grounds=grid_grounds(size, lambda i, j: outer.get((i, j), GRASS)))


def main():
    rock = [(x, y) for x in range(9, 14) for y in range(9, 14)]
    post = [(x, y) for x in range(10, 13) for y in range(10, 13)]
    files = {}
    files.update({f"{name}.tdt": data for name, data in edge_tiles("path", 1, PATH, GRASS, GRASS, []).items()})
    files.update({f"{name}.tdt": data for name, data in edge_tiles("cliff", 3, CLIFF, GRASS, DIRT, rock).items()})
    files.update({f"{name}.tdt": data for name, data in edge_tiles("fence", 1, FENCE, GRASS, GRASS, post).items()})
    # The junction of three paths, and the bend where the path meets the cliff, either
    # straight across or round the corner, with the cliff's dirt on either of its
    # corners (the tile set's mirror images give the straight one's other corner).
    files[f"{ART}/junction.tdt"] = node_tile(f"{ART}/junction", 1, [PATH, PATH, None, PATH])
    files[f"{ART}/gate.tdt"] = node_tile(f"{ART}/gate", 1, [PATH, FENCE, PATH, FENCE])
    files[f"{ART}/bend_straight.tdt"] = node_tile(f"{ART}/bend_straight", 3, [None, PATH, None, CLIFF], 0)
    files[f"{ART}/bend_corner_in.tdt"] = node_tile(f"{ART}/bend_corner_in", 3, [PATH, None, None, CLIFF], 0)
    files[f"{ART}/bend_corner_out.tdt"] = node_tile(f"{ART}/bend_corner_out", 3, [PATH, None, None, CLIFF], 3)
    for ground, name in ((GRASS, "grass"), (DIRT, "dirt")):
        files[f"{ART}/{name}.tdt"] = tdt(f"{ART}/{name}", 1, 1, [None] * 4, [0] * 4, [EVERYWHERE],
                                         ground_path=ground, label_text="SampleFill", extra_flags=4)
    listing = [f'1 "{path}"' for path in sorted(files) if "/grass" not in path and "/dirt" not in path]
    text = {
        f"{FOLDER}/outdoor_tiles.tst": listing,
        f"{FOLDER}/outdoor.gft": ["version 2", '"default"', f'1 "{ART}/grass.tdt"', '"SampleGrass"',
                                  f'1 "{ART}/grass.tdt"', '"SampleDirt"', f'1 "{ART}/dirt.tdt"'],
        f"{FOLDER}/outdoor.tsi": ["version 3", "OuterBufferSize 0", "StoreyHeight 16", 'TileSet "outdoor_tiles.tst"',
                                  'FillTiles "outdoor.gft"',
                                  # Written by dkrrender/sample_render.py.
                                  'MaterialsList "outdoor_materials.txt"'],
        f"{FOLDER}/grass.gt": ['SampleGrass 1 1 1 1 0 "Grass"'],
        f"{FOLDER}/dirt.gt": ['SampleDirt 1 1 1 1 0 "Dirt"'],
        # name, ground A, ground B, height step, size, centred flag.
        PATH: [f"SamplePath {GRASS} {GRASS} 0 1 0"],
        CLIFF: [f"SampleCliff {GRASS} {DIRT} 0 3 0"],
        FENCE: [f"SampleFence {GRASS} {GRASS} 0 1 0"],
        ROAD: [f"SampleRoad {GRASS} {GRASS} 0 3 0 virtual {PATH} 0 {PATH} 0 0 0"],
        f"{FOLDER}/SampleOutdoor.tgr": graph(),
    }
    files.update({path: text_file(lines) for path, lines in text.items()})
    stale = ROOT / FOLDER / "river.et"
    if stale.exists():
        stale.unlink()
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)


if __name__ == "__main__":
    main()
