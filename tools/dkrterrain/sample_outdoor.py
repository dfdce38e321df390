#!/usr/bin/env python3
"""Writes the sample outdoor graph: SampleOutdoor.tgr, a 30 x 30 tile topology with a
road (a virtual band that splits into two paths) from the west border to a four-way
junction, a path to the north border and one to the south that may not exist, a river
to the east through a bend node that may not exist, and two camps of which one is kept
(the "unique1" group), with the ground and edge types it names. Run from the repository
root; the output is committed.

`dkrterrain prepare --pack build/release/Content.dskp --topology
Metadata/Terrain/SampleOutdoor/SampleOutdoor.tgr --seed 1 --stage prepared` prepares it."""
from pathlib import Path

ROOT = Path(__file__).resolve().parents[2] / "content" / "files"
FOLDER = "Metadata/Terrain/SampleOutdoor"


def text_file(lines):
    return b"\xff\xfe" + "".join(line + "\r\n" for line in lines).encode("utf-16-le")


def write(name, lines):
    path = ROOT / FOLDER / name
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(text_file(lines))


GRASS = f"{FOLDER}/grass.gt"
PATH = f"{FOLDER}/path.et"

# (x, y, edges, type, descriptions, exist %)
NODES = [
    (0, 500, [0], "", [], 100),
    (500, 500, [0, 1, 2, 4], "", [], 100),
    (500, 20, [1], "", [], 100),
    (980, 500, [3], "", [], 100),
    (250, 800, [], "", ["camp", "unique1"], 100),
    (800, 500, [2, 3], "", [], 50),
    (500, 980, [4], "", [], 60),
    (750, 800, [], "", ["camp", "unique1"], 100),
]
# (first, second, points, exist %, edge type, min width, max width)
EDGES = [
    (0, 1, [(250, 450)], 100, "road.et", 20, 40),
    (1, 2, [(520, 250)], 100, "path.et", 0, 0),
    (1, 5, [], 100, "river.et", 10, 20),
    (5, 3, [(900, 600)], 100, "river.et", 10, 20),
    (1, 6, [], 100, "path.et", 0, 0),
]


def graph():
    lines = ["version 16", "Size: 30 30", "Resolution: 1000 1000", 'MasterFile: ""',
             f"Nodes: {len(NODES)}", f"Edges: {len(EDGES)}", '"" "" ""']
    for x, y, edges, kind, descriptions, exist in NODES:
        described = " ".join(f'"{d}"' for d in descriptions)
        lines.append(f'{x} {y} {len(edges)} {" ".join(map(str, edges))} "{kind}" (any) '
                     f"{len(descriptions)} {described} {exist} 0 0 0")
    for first, second, points, exist, kind, low, high in EDGES:
        coords = " ".join(f"{x} {y}" for x, y in points)
        lines.append(f'{first} {second} {len(points)} {coords} {exist} 0 "{FOLDER}/{kind}" {low} {high}')
    return lines


write("grass.gt", ['SampleGrass 1 1 1 1 0 "Grass"'])
write("path.et", [f"SamplePath {GRASS} {GRASS} 0 1 0"])
write("river.et", [f"SampleRiver {GRASS} {GRASS} 0 3 0"])
write("road.et", [f"SampleRoad {GRASS} {GRASS} 0 3 0 virtual {PATH} 0 {PATH} 0 0 0"])
write("SampleOutdoor.tgr", graph())
