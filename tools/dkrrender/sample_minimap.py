#!/usr/bin/env python3
"""Writes the minimap's sample content: one procedural minimap tile pack per sample tile
folder ("Minimap/Art_Terrain_Sample.mtp", "Minimap/Art_Terrain_Sample_Area.mtp",
"Minimap/Art_Terrain_SampleOutdoor.mtp", each with its PNG image beside it) and the marker
texture "Art/2DArt/minimap/player.png" (five markers side by side). Run from the
repository root after the terrain's and the renderer's sample writers (it reads the tile
files and the tile meshes they wrote); the output is committed.

Every tile of a folder (".tdt" files and the tile groups named by their "_c1r1.tgt" parts)
gets one image per image orientation 0-3, measured as the client measures it: the fixed
minimap view from (-400, -400, -754.248) to the origin, 8.8388 render units a pixel, 40
pixel columns, the height range of the tile parts' meshes (flat without meshes). An image
shows the tile's footprint: its top face at the top of the meshes in the tile's colour, the
sides below it darker, the cell borders and a light stripe along the side the tile's own
top edge turns to.

The images of a pack sit in rows at most 2048 pixels wide. A pack (little-endian): the image path's index in the string table, the record count, 32
bytes a record (tile path index, orientation, height, columns, origin x, origin y, origin
x and y within the whole image), the string table's length in UTF-16 units and the
zero-terminated UTF-16 strings."""
import math
import struct
import zlib
from pathlib import Path

ROOT = Path("content/files")
FOLDERS = ["Art/Terrain/Sample", "Art/Terrain/Sample/Area", "Art/Terrain/SampleOutdoor"]
COLUMN = 40
POINTS = 23
PASSABILITY = 31


def sub(a, b):
    return [a[i] - b[i] for i in range(3)]


def cross(a, b):
    return [a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]]


def dot(a, b):
    return sum(a[i] * b[i] for i in range(3))


def normalised(a):
    length = math.sqrt(dot(a, a))
    return [v / length for v in a]


# The view: a left-handed look-at matrix from the eye to the origin.
EYE = [-400.0, -400.0, -754.248]
N = normalised(EYE)
UP = cross(N, cross([0.0, 0.0, -1.0], N))
Z_AXIS = normalised(sub([0.0, 0.0, 0.0], EYE))
X_AXIS = normalised(cross(UP, Z_AXIS))
Y_AXIS = cross(Z_AXIS, X_AXIS)
SCALE = math.sqrt(125000.0) * 0.025


def view_y(p):
    return dot(Y_AXIS, p) - dot(Y_AXIS, EYE)


def f32(value):
    return struct.unpack("<f", struct.pack("<f", value))[0]


def read_tdt(path):
    """(width, height, part names) of a version 3 tile data file."""
    data = path.read_bytes()
    version, units = struct.unpack_from("<ii", data, 0)
    assert version == 3, path
    table = data[8:8 + 2 * units].decode("utf-16-le")
    at = 8 + 2 * units + 4 + 16
    width, height = struct.unpack_from("<ii", data, at)
    at += 8 + 16 + 4 + 32
    (count,) = struct.unpack_from("<i", data, at)
    at += 4
    parts = []
    for _ in range(count):
        at += POINTS * POINTS + 4 + PASSABILITY * PASSABILITY + 1
        (ref,) = struct.unpack_from("<i", data, at)
        at += 4
        parts.append(table[ref:table.index("\0", ref)] if ref >= 0 else "")
    return width, height, parts


def mesh_z_range(part):
    """(lowest z, highest z) of a tile mesh's box, None when the part has no mesh."""
    path = ROOT / part
    if not part or not path.is_file():
        return None
    data = path.read_bytes()
    if data[:2] == b"\xff\xfe":
        text = data[2:].decode("utf-16-le")
        body = text.split('TileMesh "')[1].split('"')[0]
        data = (ROOT / body).read_bytes()
    box = struct.unpack_from("<6f", data, 1)
    return box[4], box[5]


def folder_tiles(folder):
    """[(tile name, width, height, parts)] of a folder: its .tdt files and tile groups."""
    tiles = []
    base = ROOT / folder
    for path in sorted(base.glob("*.tdt")):
        width, height, parts = read_tdt(path)
        tiles.append((f"{folder}/{path.name}", width, height, parts))
    for first in sorted(base.glob("*_c1r1.tgt")):
        stem = first.name[:-len("_c1r1.tgt")]
        columns = 1
        while (base / f"{stem}_c{columns + 1}r1.tgt").is_file():
            columns += 1
        rows = 1
        while (base / f"{stem}_c1r{rows + 1}.tgt").is_file():
            rows += 1
        parts = [f"{folder}/{stem}_c{c + 1}r{r + 1}.tgt" for r in range(rows) for c in range(columns)]
        tiles.append((f"{folder}/{stem}.tgt", columns, rows, parts))
    return tiles


def measure(width, height, parts, orientation):
    """(columns, origin x, origin y, height in pixels, z top, z base) as the client measures."""
    ranges = [r for r in (mesh_z_range(p) for p in parts) if r]
    z_min = min(r[0] for r in ranges) if ranges else 0.0
    z_max = max(r[1] for r in ranges) if ranges else 0.0
    if orientation & 1:
        width, height = height, width
    q1 = f32(view_y([0.0, 0.0, z_max]))
    q2 = f32(view_y([width * 250.0, height * 250.0, z_min]))
    columns = (width + height + 1) // 2
    origin_x = height * 0.5 * COLUMN
    origin_y = float(int(q2 / SCALE + 0.5))
    pixels = max(0, int(-q1 / SCALE + origin_y + 0.5))
    return columns, origin_x, origin_y, pixels, z_min, z_max, width, height


def tile_colour(name):
    value = zlib.crc32(name.encode())
    return [90 + (value >> 0) % 130, 90 + (value >> 8) % 130, 90 + (value >> 16) % 130]


def ground_point(x_view, y_view, z):
    """The point at height z that the view coordinates show."""
    a, b, c = X_AXIS
    d, e, f = Y_AXIS
    rx = x_view - c * z + dot(X_AXIS, EYE)
    ry = y_view - f * z + dot(Y_AXIS, EYE)
    det = a * e - b * d
    return (rx * e - b * ry) / det, (a * ry - rx * d) / det


def draw_image(name, measured, orientation):
    """RGBA rows of one tile image."""
    columns, origin_x, origin_y, pixels, z_top, z_base, width, height = measured
    w_px = columns * COLUMN
    colour = tile_colour(name)
    image = [[(0, 0, 0, 0)] * w_px for _ in range(pixels)]
    extent_x, extent_y = width * 250.0, height * 250.0
    for py in range(pixels):
        for px in range(w_px):
            xv = (px + 0.5 - origin_x) * SCALE
            yv = (origin_y - (py + 0.5)) * SCALE
            gx, gy = ground_point(xv, yv, z_top)
            if 0 <= gx <= extent_x and 0 <= gy <= extent_y:
                border = min(gx % 250.0, 250.0 - gx % 250.0, gy % 250.0, 250.0 - gy % 250.0)
                edge = min(gx, extent_x - gx, gy, extent_y - gy)
                # The stripe along the side the tile's own top edge turns to.
                side = [gy, extent_x - gx, extent_y - gy, gx][orientation]
                rgb = colour
                if side < 30.0:
                    rgb = [min(255, v + 90) for v in colour]
                elif edge < 14.0:
                    rgb = [v // 2 for v in colour]
                elif border < 6.0:
                    rgb = [v * 3 // 4 for v in colour]
                image[py][px] = (rgb[0], rgb[1], rgb[2], 255)
                continue
            if z_top != z_base:
                bx, by = ground_point(xv, yv, z_base)
                # Below the top face: the block's sides, seen from the camera's side.
                for t in range(1, 9):
                    z = z_top + (z_base - z_top) * t / 8.0
                    sx, sy = ground_point(xv, yv, z)
                    if 0 <= sx <= extent_x and 0 <= sy <= extent_y:
                        shade = [v * 2 // 5 for v in colour] if sx > sy else [v * 3 // 5 for v in colour]
                        image[py][px] = (shade[0], shade[1], shade[2], 255)
                        break
    return image


def png(width, height, rows):
    """An 8-bit RGBA PNG of the rows (lists of (r, g, b, a))."""
    raw = b"".join(b"\0" + bytes(v for pixel in row for v in pixel) for row in rows)

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data) & 0xFFFFFFFF)

    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def pack_folder(folder):
    """The pack file and its image for one folder."""
    stem = folder.replace("/", "_")
    image_path = f"Minimap/{stem}.png"
    images = []
    for name, width, height, parts in folder_tiles(folder):
        for orientation in range(4):
            measured = measure(width, height, parts, orientation)
            images.append((name, orientation, measured, draw_image(name, measured, orientation)))
    # Rows of images at most 2048 pixels wide, each image starting on a column boundary.
    placed = []
    left = top = row_height = sheet_width = 0
    for name, orientation, measured, image in images:
        width = measured[0] * COLUMN
        if left + width > 2048:
            left, top, row_height = 0, top + row_height, 0
        placed.append((left, top))
        left += width
        row_height = max(row_height, measured[3])
        sheet_width = max(sheet_width, left)
    sheet_height = max(1, top + row_height)
    sheet = [[(0, 0, 0, 0)] * sheet_width for _ in range(sheet_height)]
    records = []
    for (name, orientation, measured, image), (x, y) in zip(images, placed):
        columns, origin_x, origin_y, pixels = measured[:4]
        for dy, row in enumerate(image):
            sheet[y + dy][x:x + len(row)] = row
        records.append((name, orientation, pixels, columns, origin_x, origin_y, x + origin_x, y + origin_y))

    table = []
    offsets = {}

    def ref(text):
        if text not in offsets:
            offsets[text] = sum(len(t) + 1 for t in table)
            table.append(text)
        return offsets[text]

    out = struct.pack("<II", ref(image_path), len(records))
    for name, orientation, pixels, columns, ox, oy, wx, wy in records:
        out += struct.pack("<IIII4f", ref(name), orientation, pixels, columns, ox, oy, wx, wy)
    text = "".join(t + "\0" for t in table)
    out += struct.pack("<I", len(text)) + text.encode("utf-16-le")
    return {f"Minimap/{stem}.mtp": out, image_path: png(sheet_width, sheet_height, sheet)}


def markers():
    """Five 32 x 32 markers side by side: a pointed shape with a dark rim, one colour each
    (the local player, party members, other players and two further kinds)."""
    colours = [(255, 220, 40), (60, 220, 90), (90, 160, 255), (235, 60, 50), (200, 90, 230)]
    size = 32
    rows = [[(0, 0, 0, 0)] * (size * 5) for _ in range(size)]
    for kind, colour in enumerate(colours):
        for y in range(size):
            for x in range(size):
                dx, dy = abs(x + 0.5 - size / 2), y + 0.5
                # A triangle pointing up, its tip at the top.
                if dy < 3 or dy > size - 3 or dx > (dy - 3) * 0.5:
                    continue
                rim = dy > size - 6 or dx > (dy - 3) * 0.5 - 2.5
                rgb = tuple(v // 3 for v in colour) if rim else colour
                rows[y][kind * size + x] = (rgb[0], rgb[1], rgb[2], 255)
    return {"Art/2DArt/minimap/player.png": png(size * 5, size, rows)}


def main():
    files = {}
    for folder in FOLDERS:
        files.update(pack_folder(folder))
    files.update(markers())
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)


if __name__ == "__main__":
    main()
