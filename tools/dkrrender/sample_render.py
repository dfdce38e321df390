#!/usr/bin/env python3
"""Writes the renderer's sample content: DDS textures (mips, a cube, a volume, an A8L8
mask), materials (ground, roof, "Ocean", the map marker, a decal material with a version 2
atlas), the environment settings of the sample "town" row, tile meshes at the names the sample tiles hold (version 2,
version 1 opened directly, and a description naming a version 1 body; ground formats 1 to 3;
lights; the two parts of the bridge tile group, whose placeholders sample_tiles.py writes; the
sample area's tiles), a doodad layer with its fixed mesh, and the ground materials list of the
sample masters. Run from the repository root after the terrain's sample
writers; the output is committed.

Text files are UTF-16LE with a byte-order mark; binary files are little-endian."""
import struct
from pathlib import Path

ROOT = Path("content/files")
TEX = "Art/Textures/Sample"
TERRAIN = "Art/Terrain/Sample"
DOODADS = "Art/Doodads/Sample"


def text_file(lines):
    return b"\xff\xfe" + "\r\n".join(lines + [""]).encode("utf-16-le")


def dds(width, height, pixel_bytes, pixel_format, levels=1, faces=1, depth=1):
    """A DDS file of an uncompressed format: pixel_bytes(level, face) gives each level."""
    flags = 0x1 | 0x2 | 0x4 | 0x1000 | (0x20000 if levels > 1 else 0) | (0x800000 if depth > 1 else 0)
    caps = 0x1000 | (0x8 | 0x400000 if levels > 1 else 0) | (0x8 if faces > 1 or depth > 1 else 0)
    caps2 = (0x200 | 0xFC00 if faces == 6 else 0) | (0x200000 if depth > 1 else 0)
    header = struct.pack("<4s7I44x", b"DDS ", 124, flags, height, width, 0, depth if depth > 1 else 0, levels)
    header += pixel_format
    header += struct.pack("<4I4x", caps, caps2, 0, 0)
    body = b"".join(pixel_bytes(level, face) for face in range(faces) for level in range(levels))
    return header + body


ARGB = struct.pack("<2I4s5I", 32, 0x41, b"\0\0\0\0", 32, 0xFF0000, 0xFF00, 0xFF, 0xFF000000)
A8L8 = struct.pack("<2I4s5I", 32, 0x20001, b"\0\0\0\0", 16, 0xFF, 0, 0, 0xFF00)


def argb_level(width, height, colour):
    return lambda level, face: struct.pack("<I", colour ^ (face << 4)) * (max(width >> level, 1) *
                                                                         max(height >> level, 1))


def textures():
    files = {
        f"{TEX}/ground.dds": dds(8, 8, argb_level(8, 8, 0xFF6B5A3C), ARGB, levels=4),
        f"{TEX}/ground_normal.dds": dds(8, 8, argb_level(8, 8, 0xFF8080FF), ARGB, levels=4),
        f"{TEX}/roof.dds": dds(4, 4, argb_level(4, 4, 0xFF803020), ARGB, levels=3),
        f"{TEX}/water.dds": dds(4, 4, argb_level(4, 4, 0x80204060), ARGB),
        f"{TEX}/decals.dds": dds(16, 16, argb_level(16, 16, 0xC0300000), ARGB, levels=5),
        f"{TEX}/marker.dds": dds(4, 4, argb_level(4, 4, 0xFFFFD000), ARGB),
        f"{TEX}/grass.dds": dds(4, 4, argb_level(4, 4, 0xFF30A030), ARGB, levels=3),
        f"{TEX}/moss.dds": dds(8, 8, argb_level(8, 8, 0xFF4A6A34), ARGB, levels=4),
        f"{TEX}/sky_diffuse.dds": dds(4, 4, argb_level(4, 4, 0xFF404860), ARGB, faces=6),
        f"{TEX}/sky_specular.dds": dds(4, 4, argb_level(4, 4, 0xFF8090B0), ARGB, faces=6),
        # The colour mapping: 16 x 16 x 16, red along x, green along y, blue along z, texel
        # k of an axis holding k / 15: the identity, as the post-processing effect looks it
        # up between the first and last texels' centres (B, G, R, A bytes).
        f"{TEX}/grade.dds": dds(16, 16, lambda level, face: bytes(
            v for b in range(16) for g in range(16) for r in range(16)
            for v in (b * 17, g * 17, r * 17, 255)),
            ARGB, depth=16),
        # The ground blend mask: luminance the blend, alpha the coverage.
        "Art/Textures/masks/mask.dds": dds(8, 8, lambda level, face: bytes((x * 32) & 0xFF for x in range(128)), A8L8),
    }
    return files


def materials():
    return {
        f"{TEX}/ground.mat": text_file([
            "Version 3", f'ColourTexture "{TEX}/ground.dds"', f'NormalTexture "{TEX}/ground_normal.dds"',
            "SpecularExponent 12", "Tiled", "MinimapColour 4285225532 1"]),
        f"{TEX}/roof.mat": text_file([
            "Version 3", f'ColourTexture "{TEX}/roof.dds"', "BlendMode AlphaTestWithShadow", "RoofSection"]),
        f"{TEX}/ocean.mat": text_file([
            "Version 3", 'ShaderType "Ocean"', f'ColourTexture "{TEX}/water.dds"', "AlphaBlend", "AddressU Clamp"]),
        f"{TEX}/decals.mat": text_file(["Version 2", f'ColourTexture "{TEX}/decals.dds"', "BlendMode AlphaBlend",
                                        'SourceTextures "Art/Source/blood.png;Art/Source/scorch.png"']),
        f"{TEX}/grass.mat": text_file(["Version 3", f'ColourTexture "{TEX}/grass.dds"', "BlendMode AlphaTest"]),
        f"{TEX}/moss.mat": text_file(["Version 3", f'ColourTexture "{TEX}/moss.dds"', "Tiled", "MinimapColour 4283066932 1"]),
        "Art/Textures/Misc/mapc.mat": text_file(["Version 3", f'ColourTexture "{TEX}/marker.dds"']),
        f"{TEX}/decals.atlas": text_file([f'version 2 "{TEX}/decals.mat" 16 16', "blood 0 0 8", "blood 8 0 8",
                                          "scorch 0 8 8"]),
    }


def environment(particles=""):
    """Environment settings under the sample sky, with that ambient particle effect."""
    return text_file([
        "true { true 2.3561945 5.4977875 1 0.95 0.85 1.2 1 0 1000 }",
        "true { true 1 1 1 0.7 0.62831855 }",
        "{ 0.5 3 0.3 }",
        f'{{ "{TEX}/sky_diffuse.dds" 0.8 "{TEX}/sky_specular.dds" 0.05 }}',
        # Fog from 1500 to 4000 render units: the in-game camera's ground (about 1200
        # away at the middle of the picture) keeps its colours.
        "true { 1500 4000 0.1 0.1 0.15 }",
        "0.005",
        f'"{particles}"',
        "0",
        "false",
        "{ 0.05 0.15 0.2 0.3 0.3 0.007 0.009 0.5 1 0.44 0.36 }",
        "{ 75 3000 }",
        f'{{ 1 "{TEX}/grade.dds" }}',
        "{ 1 0 }",
    ])


DUST = "Metadata/Particles/Sample/dungeon_dust.pet"


def dust():
    """The dungeon's ambient particles: pale motes spawned across the camera's view,
    sinking slowly and turning, fading in and out over six seconds."""
    return text_file([
        "1", "{", 'CameraFrustumPlaneEmitter "Art/Textures/Particles/spark.dds"', "blend_type AdditiveBlend",
        "scatter_cone_size 3.1", "particle_duration 6", "is_infinite 0",
        "particles_per_second 12 12 12 12 12 12 12", "opacity 0 0.5 0.8 0.8 0.8 0.5 0",
        "velocity_along 4 4 4 4 4 4 4", "velocity_along_variance 3", "velocity_up -6 -6 -6 -6 -6 -6 -6",
        "velocity_up_variance 2", "scale 3 3 3 3 3 3 3", "scale_variance 1",
        "rotation_speed 0.5 0.5 0.5 0.5 0.5 0.5 0.5", "rotation_speed_variance 0.5", "emitter_duration 0",
        "colour 80d8c8a0 80d8c8a0 80d8c8a0 80d8c8a0 80d8c8a0 80d8c8a0 80d8c8a0", "}"])


def box(x0, x1, y0, y1, z0, z1):
    return struct.pack("<6f", x0, x1, y0, y1, z0, z1)


def quad_vertices(size, count_per_side=1):
    """A flat 250 x 250 square as two triangles: 4 vertices of `size` bytes."""
    out = b""
    for x, y in ((0, 0), (250, 0), (250, 250), (0, 250)):
        v = struct.pack("<3f3f4f", x, y, 0, 0, 0, -1, 1, 0, 0, 1)
        v += struct.pack("<2f", x / 250, y / 250) * ((size - 40) // 8)
        out += v[:size].ljust(size, b"\0")
    return out


def block_vertices(height):
    """A 250 x 250 block standing `height` high (up is -z): its top and four sides, 4
    vertices each (position, normal, tangent, uv: 48 bytes), and the 30 indices that wind
    each face clockwise seen from outside, the way the in-game camera draws fronts."""
    top = -height
    faces = [
        (((0, 0, top), (250, 0, top), (250, 250, top), (0, 250, top)), (0, 0, -1)),
        (((0, 0, 0), (250, 0, 0), (250, 0, top), (0, 0, top)), (0, -1, 0)),
        (((250, 250, 0), (0, 250, 0), (0, 250, top), (250, 250, top)), (0, 1, 0)),
        (((0, 250, 0), (0, 0, 0), (0, 0, top), (0, 250, top)), (-1, 0, 0)),
        (((250, 0, 0), (250, 250, 0), (250, 250, top), (250, 0, top)), (1, 0, 0)),
    ]
    vertices, indices = b"", []
    for n, (corners, normal) in enumerate(faces):
        edge = [corners[1][i] - corners[0][i] for i in range(3)]
        length = sum(e * e for e in edge) ** 0.5
        for corner, uv in zip(corners, ((0, 0), (1, 0), (1, 1), (0, 1))):
            vertices += struct.pack("<3f3f4f2f", *corner, *normal, *(e / length for e in edge), 1, *uv)
        # Front: (b - a) x (c - a) along the outward normal.
        a, b, c = corners[0], corners[2], corners[1]
        u = [b[i] - a[i] for i in range(3)]
        v = [c[i] - a[i] for i in range(3)]
        cross = (u[1] * v[2] - u[2] * v[1], u[2] * v[0] - u[0] * v[2], u[0] * v[1] - u[1] * v[0])
        outward = sum(cross[i] * normal[i] for i in range(3)) > 0
        indices += [4 * n + i for i in ((0, 2, 1, 0, 3, 2) if outward else (0, 1, 2, 0, 2, 3))]
    return vertices, indices


def light(kind, colour, position, rng, shadows):
    return struct.pack("<II3f3f3fB", kind, colour, *position, 0, 0, 1, rng, 0.5, 0.8, shadows)


def tile_mesh(version, ground_format, lights=(), masked=False, with_strings=True, wall=True, facing_camera=False,
              block_height=0):
    """A tile: an optional wall block (normal part, one material) and a ground square.
    Facing the camera, the squares' triangles wind clockwise seen from above (up is -z),
    the way the in-game camera draws their fronts; else the other way round. With a block
    height the wall is a block standing that high; else a flat square."""
    square = (0, 2, 1, 0, 3, 2) if facing_camera else (0, 1, 2, 0, 2, 3)
    ground_size = {1: 40, 2: 48, 3: 56}[ground_format]
    pool = ""
    offsets = {}

    def ref(text):
        nonlocal pool
        if text not in offsets:
            offsets[text] = len(pool)
            pool += text + "\0"
        return offsets[text]

    normal_vertices = quad_vertices(48) if wall else b""
    normal_indices = list(square)
    if wall and block_height:
        normal_vertices, normal_indices = block_vertices(block_height)
    normal_triangles = len(normal_indices) // 3 if wall else 0
    header = struct.pack("<B", version) + box(0, 250, 0, 250, -100, 0)
    header += struct.pack("<HIIHII", 1 if wall else 0, len(normal_vertices) // 48, normal_triangles, 1, 4, 2)
    header += struct.pack("<I" if version == 2 else "<B", ground_format) + struct.pack("<B", len(lights))

    def segment(start, count, material, mask):
        record = box(0, 250, 0, 250, -100, 0) + struct.pack("<II", start, count)
        if with_strings:
            record += struct.pack("<II", ref(material) if material else 0xFFFFFFFF,
                                  ref(mask) if mask else 0xFFFFFFFF)
        return record

    body = b""
    if wall:
        body += segment(0, len(normal_indices), f"wall:{TEX}/roof.mat", None)
        body += normal_vertices + struct.pack(f"<{len(normal_indices)}H", *normal_indices)
    body += segment(0, 6, None, "Art/Textures/masks/mask.dds" if masked else None)
    body += quad_vertices(ground_size) + struct.pack("<6H", *square)
    body += b"".join(lights)
    if with_strings:
        body += struct.pack("<I", len(pool)) + pool.encode("utf-16-le")
    return header + body


def tile_meshes():
    lamp = light(1, 0xFFC080, (125, 125, -150), 400, 1)
    spot = light(0, 0x80A0FF, (20, 20, -200), 600, 0)
    return {
        f"{TERRAIN}/floor.tgt": tile_mesh(2, 2, masked=True, wall=False),
        f"{TERRAIN}/end.tgt": tile_mesh(1, 1, lights=[lamp]),
        f"{TERRAIN}/pillar.tgt": tile_mesh(2, 3, lights=[lamp, spot], masked=True),
        f"{TERRAIN}/corridor_body.tgm": tile_mesh(1, 1, with_strings=False),
        # The bridge group's two cells: a walled part and an open one.
        f"{TERRAIN}/bridge_c1r1.tgt": tile_mesh(2, 1, lights=[lamp]),
        f"{TERRAIN}/bridge_c2r1.tgt": tile_mesh(1, 2, wall=False),
        f"{TERRAIN}/corridor.tgt": text_file([
            "version 1", f'TileMesh "{TERRAIN}/corridor_body.tgm"', 'GroundMask "Art/Textures/masks/mask.dds"',
            f'NormalMaterials 1 "{TEX}/roof.mat" 1']),
    }


def fixed_mesh(material, name="tuft", vertices=None, indices=None, bounds=(-5, 5, -5, 5, -20, 0)):
    """A version 2 fixed mesh of one segment; by default one crossed pair of quads (4
    triangles, 8 vertices). Vertices are 48 bytes: position, normal, tangent, uv."""
    if vertices is None:
        vertices = b""
        for x, y, z in ((-5, 0, 0), (5, 0, 0), (5, 0, -20), (-5, 0, -20), (0, -5, 0), (0, 5, 0), (0, 5, -20),
                        (0, -5, -20)):
            vertices += struct.pack("<3f3f4f2f", x, y, z, 0, 0, -1, 1, 0, 0, 1, (x + 5) / 10, -z / 20)
        indices = [0, 1, 2, 0, 2, 3, 4, 5, 6, 4, 6, 7]
    pool = name + "\0" + material + "\0"
    out = struct.pack("<BIIHBHB", 2, len(indices) // 3, len(vertices) // 48, 1, 0, 0, 0) + box(*bounds)
    out += struct.pack("<III", 0, len(name) + 1, 0)
    out += struct.pack(f"<{len(indices)}H", *indices) + vertices
    out += struct.pack("<I", len(pool)) + pool.encode("utf-16-le")
    return out


def area_tile_meshes():
    """The sample area's tiles (terrain/sample_area.py): open ground, and a walled block
    for the wall, ring and corner pieces and the pillar."""
    area = f"{TERRAIN}/Area"
    open_ground = tile_mesh(2, 1, wall=False, facing_camera=True)
    walled = tile_mesh(2, 1, facing_camera=True, block_height=100)
    return {
        f"{area}/floor.tgt": open_ground,
        f"{area}/slab_c1r1.tgt": open_ground,
        f"{area}/slab_c2r1.tgt": open_ground,
        f"{area}/waypoint.tgt": open_ground,
        f"{area}/wall.tgt": walled,
        f"{area}/ring.tgt": walled,
        f"{area}/corner.tgt": walled,
        f"{area}/pillar.tgt": walled,
    }


OUTDOOR = "Art/Terrain/SampleOutdoor"


def outdoor_tile_meshes():
    """A tile mesh for every cell of the sample outdoor tiles (terrain/sample_outdoor.py,
    which runs first): open ground for the grass, dirt, paths, the junction, the gate and
    the bends, a low block for the fences and a high one for the cliffs' cells."""
    open_ground = tile_mesh(2, 1, wall=False, facing_camera=True)
    fence = tile_mesh(2, 1, facing_camera=True, block_height=40)
    rock = tile_mesh(2, 1, facing_camera=True, block_height=120)
    files = {}
    for tile in sorted((ROOT / OUTDOOR).glob("*.tdt")):
        name = tile.stem
        mesh = fence if name.startswith("fence") else rock if name.startswith("cliff") else open_ground
        if name.startswith(("cliff", "bend")):
            for column in range(1, 4):
                for row in range(1, 4):
                    files[f"{OUTDOOR}/{name}_c{column}r{row}.tgt"] = mesh
        else:
            files[f"{OUTDOOR}/{name}.tgt"] = mesh
    return files


def outdoor_materials_list():
    """The ground materials of the sample outdoor master: moss on the grass, the brown
    ground on the dirt."""
    return text_file([
        "version 5",
        f'1 0 "{TEX}/moss.mat"',
        f'"SampleGrass" 1 0 "{TEX}/moss.mat"',
        f'"SampleDirt" 1 0 "{TEX}/ground.mat"',
    ])


def materials_list():
    """The ground materials of the sample masters (master_file in terrain/sample_area.py):
    plain ground by default; the floor mixes ground and moss, each with the grass layer,
    and sprinkles moss; the wall is plain ground without cover."""
    grass = f"{DOODADS}/grass.dlp"
    return text_file([
        "version 5",
        f'1 0 "{TEX}/ground.mat"',
        '"SampleFloor" 2 1',
        f'"{TEX}/ground.mat" "{grass}"',
        f'"{TEX}/moss.mat" "{grass}"',
        "3 1 2",
        "10 0",
        f'"{TEX}/moss.mat" ""{grass}"',
        f'"SampleWall" 1 0 "{TEX}/ground.mat"',
    ])


def doodads():
    return {
        f"{DOODADS}/tuft.fmt": fixed_mesh(f"{TEX}/grass.mat"),
        f"{DOODADS}/grass.dlp": text_file(["0.6 1.2 1 90", f'"{DOODADS}/tuft.fmt" 0.5', f'"{DOODADS}/tuft.fmt" 0.2']),
    }


MODELS = "Art/Models/Sample"


def png(width, height, rgba_rows):
    """An 8-bit RGBA PNG of the rows (each width × 4 bytes)."""
    import zlib

    def chunk(kind, data):
        return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))
    raw = b"".join(b"\0" + row for row in rgba_rows)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)) +
            chunk(b"IDAT", zlib.compress(raw, 9)) + chunk(b"IEND", b""))


def box_faces(x0, x1, y0, y1, z0, z1):
    """The six faces of a box (up is -z, z0 above z1), each as four corners and the
    outward normal; the indices (0, 2, 1, 0, 3, 2) of a face's corners draw its front."""
    return [
        (((x0, y0, z0), (x1, y0, z0), (x1, y1, z0), (x0, y1, z0)), (0, 0, -1)),
        (((x0, y0, z1), (x1, y0, z1), (x1, y0, z0), (x0, y0, z0)), (0, -1, 0)),
        (((x1, y1, z1), (x0, y1, z1), (x0, y1, z0), (x1, y1, z0)), (0, 1, 0)),
        (((x0, y1, z1), (x0, y0, z1), (x0, y0, z0), (x0, y1, z0)), (-1, 0, 0)),
        (((x1, y0, z1), (x1, y1, z1), (x1, y1, z0), (x1, y0, z0)), (1, 0, 0)),
        (((x0, y1, z1), (x1, y1, z1), (x1, y0, z1), (x0, y0, z1)), (0, 0, 1)),
    ]


def box_vertices(x0, x1, y0, y1, z0, z1, extra=lambda: b""):
    """A box as 24 vertices (position, normal, tangent, uv, then `extra()`) and 36 indices."""
    vertices, indices = b"", []
    for n, (corners, normal) in enumerate(box_faces(x0, x1, y0, y1, z0, z1)):
        edge = [corners[1][i] - corners[0][i] for i in range(3)]
        length = sum(e * e for e in edge) ** 0.5
        for corner, uv in zip(corners, ((0, 0), (1, 0), (1, 1), (0, 1))):
            vertices += struct.pack("<3f3f4f2f", *corner, *normal, *(e / length for e in edge), 1, *uv) + extra()
        indices += [4 * n + i for i in (0, 2, 1, 0, 3, 2)]
    return vertices, indices


def figure_box(x0, x1, y0, y1, z0, z1, bone):
    """A box (up is -z, z0 above z1) as 24 skinned vertices (format 4: position, normal,
    tangent, uv, four bone indices, three weights) following one bone, and 36 indices."""
    return box_vertices(x0, x1, y0, y1, z0, z1, lambda: struct.pack("<4B3f", bone, 0, 0, 0, 1, 0, 0))


# The figure's bones: name, parent's local translation (x, y, z); up is -z, the feet at 0.
FIGURE_BONES = [("root", (0, 0, 0)), ("spine", (0, 0, -100)), ("head", (0, 0, -90)), ("arm_l", (-40, 0, -80)),
                ("arm_r", (40, 0, -80)), ("hand_r", (0, 0, 75)), ("tip", (0, 0, 70))]
# (bone, sibling, child)
FIGURE_LINKS = [(0, 255, 1), (1, 255, 2), (2, 3, 255), (3, 4, 255), (4, 255, 5), (5, 255, 6), (6, 255, 255)]


def figure_skeleton():
    """Version 3: the bones above and "Idle" (10 ticks a second, looping over 10 ticks):
    the right arm swings out sideways to 100 degrees at tick 5 and back, the left arm out
    25 degrees, the head turns a little."""
    bones = [(name, sibling, child, at) for (name, at), (_, sibling, child) in zip(FIGURE_BONES, FIGURE_LINKS)]
    swings = [(4, (0, 1, 0), 100), (3, (0, 1, 0), -25), (2, (0, 0, 1), -20)]
    tracks = [(bone, *swing(FIGURE_BONES[bone][1], axis, [(0, 0), (5, degrees), (10, 0)]))
              for bone, axis, degrees in swings]
    return rig_skeleton(bones, [("Idle", b"l", 10, tracks)])


FIGURE_PARTS = [
    ((-22, -4, -10, 10, -100, 0), 0), ((4, 22, -10, 10, -100, 0), 0),
    ((-30, 30, -15, 15, -186, -96), 1), ((-15, 15, -15, 15, -222, -190), 2),
    ((-48, -32, -8, 8, -182, -106), 3), ((32, 48, -8, 8, -182, -106), 4),
]


def figure_mesh(parts=FIGURE_PARTS + [((37, 43, -4, 4, -106, -32), 5)]):
    """The skinned figure (raw data version 1, one segment "body"): legs on the root, the
    torso on the spine, the head, both arms, and by default a blade in the right hand;
    every vertex follows one bone. Bind-pose positions are the bones' world positions."""
    vertices, indices = b"", []
    for (x0, x1, y0, y1, z0, z1), bone in parts:
        v, i = figure_box(x0, x1, y0, y1, z0, z1, bone)
        indices += [len(vertices) // 64 + n for n in i]
        vertices += v
    name = "body".encode("utf-16-le")
    out = struct.pack("<BIIBHI", 1, len(indices) // 3, len(vertices) // 64, 4, 1, len(name))
    out += box(-48, 48, -15, 15, -222, 0) + struct.pack("<II", len(name), 0) + name
    out += struct.pack(f"<{len(indices)}H", *indices) + vertices
    return out


def material(path, colour):
    """A material of one colour: its file and its 4 x 4 texture beside it."""
    return {
        f"{path}.mat": text_file(["Version 3", f'ColourTexture "{path}.dds"']),
        f"{path}.dds": dds(4, 4, argb_level(4, 4, colour), ARGB, levels=3),
    }


def boxes_mesh(material_path, name, parts):
    """A fixed mesh of boxes (x0, x1, y0, y1, z0, z1) in one segment."""
    vertices, indices = b"", []
    for part in parts:
        v, i = box_vertices(*part)
        indices += [len(vertices) // 48 + n for n in i]
        vertices += v
    xs = [p[0] for p in parts] + [p[1] for p in parts]
    ys = [p[2] for p in parts] + [p[3] for p in parts]
    zs = [p[4] for p in parts] + [p[5] for p in parts]
    return fixed_mesh(material_path, name, vertices, indices, (min(xs), max(xs), min(ys), max(ys), min(zs), max(zs)))


def skinned_mesh(parts, segment="body"):
    """A skinned mesh (raw data version 1, one segment) of boxes ((x0, x1, y0, y1, z0, z1),
    bone, (u, v)): every vertex of a box follows its bone and samples the one texel (u, v),
    so one small texture of colour cells colours the parts. Bind-pose positions are the
    bones' world positions."""
    vertices, indices = b"", []
    for (x0, x1, y0, y1, z0, z1), bone, uv in parts:
        for corners, normal in box_faces(x0, x1, y0, y1, z0, z1):
            edge = [corners[1][i] - corners[0][i] for i in range(3)]
            length = sum(e * e for e in edge) ** 0.5
            first = len(vertices) // 64
            for corner in corners:
                vertices += struct.pack("<3f3f4f2f4B3f", *corner, *normal, *(e / length for e in edge), 1, *uv,
                                        bone, 0, 0, 0, 1, 0, 0)
            indices += [first + i for i in (0, 2, 1, 0, 3, 2)]
    xs = [p[0][0] for p in parts] + [p[0][1] for p in parts]
    ys = [p[0][2] for p in parts] + [p[0][3] for p in parts]
    zs = [p[0][4] for p in parts] + [p[0][5] for p in parts]
    name = segment.encode("utf-16-le")
    out = struct.pack("<BIIBHI", 1, len(indices) // 3, len(vertices) // 64, 4, 1, len(name))
    out += box(min(xs), max(xs), min(ys), max(ys), min(zs), max(zs)) + struct.pack("<II", len(name), 0) + name
    out += struct.pack(f"<{len(indices)}H", *indices) + vertices
    return out


# The texel centres of the four cells of a cell texture.
CELLS = ((0.25, 0.25), (0.75, 0.25), (0.25, 0.75), (0.75, 0.75))


def cell_texture(colours):
    """An 8 x 8 ARGB texture of four 4 x 4 cells (top left, top right, bottom left,
    bottom right) in the four colours, with two mip levels that keep the cells apart."""
    def level(n, face):
        size = 8 >> n
        half = size // 2
        return b"".join(struct.pack("<I", colours[(y >= half) * 2 + (x >= half)])
                        for y in range(size) for x in range(size))
    return dds(8, 8, level, ARGB, levels=3)


def about(axis, degrees):
    """The rotation of that many degrees about the axis, as a quaternion (x, y, z, w)."""
    import math
    half = math.radians(degrees) / 2
    return tuple(math.sin(half) * a for a in axis) + (math.cos(half),)


def rig_skeleton(bones, animations):
    """A version 3 skeleton of skinning bones without lights. bones: (name, sibling,
    child, (x, y, z) from the parent); animations: (name, playback b"l" or b"o", ticks
    per second, tracks); a track: (bone, translation keys (tick, x, y, z), rotation keys
    (tick, (x, y, z, w))). A bone a clip leaves out keeps the pose it had, so a clip
    that moves a bone is best followed by clips that key it too."""
    out = struct.pack("<BBBIB", 3, len(bones), 0, len(animations), 0)
    for name, sibling, child, (x, y, z) in bones:
        out += struct.pack("<BB16f", sibling, child, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, x, y, z, 1)
        out += struct.pack("<B", len(name)) + name.encode()
    for name, playback, ticks, tracks in animations:
        out += struct.pack("<BBBcB", len(tracks), 0, ticks, playback, len(name)) + name.encode()
        for bone, translations, rotations in tracks:
            out += struct.pack("<BI6I", 0, bone, 0, len(rotations), len(translations), 0, 0, 0)
            for tick, quaternion in rotations:
                out += struct.pack("<f4f", tick, *quaternion)
            for key in translations:
                out += struct.pack("<f3f", *key)
    return out


def swing(bone_at, axis, keys):
    """A track's keys for a bone that stays at its place and turns about the axis:
    (translation keys, rotation keys) from (tick, degrees) pairs."""
    return ([(keys[0][0], *bone_at), (keys[-1][0], *bone_at)],
            [(tick, about(axis, degrees)) for tick, degrees in keys])


def figure():
    """The animated sample figure: its object types, skeleton, skinned mesh, material
    and textures, and the trails' texture."""
    ribbon = bytes(b for u in range(16) for b in (90 + 10 * u, 160 + 6 * u, 255, 255))
    return {
        f"{MODELS}/figure.amd": text_file(["version 1 1", '"Idle" loop 1000 0']),
        f"{MODELS}/figure.ao": text_file([
            "version 2", 'extends "nothing"',
            f'AnimationController {{ metadata = "{MODELS}/figure.amd" default_animation = "Idle" }}']),
        f"{MODELS}/figure.aoc": text_file([
            "version 2", 'extends "nothing"', "AnimatedRender { }",
            f'ClientAnimationController {{ skeleton = "{MODELS}/figure.ast" }}',
            f'SkinMesh {{ skin = "{MODELS}/figure.sm" }}',
            'BoneGroups { bone_group = "blade true hand_r tip " }', "BoneGroupTrail { }"]),
        f"{MODELS}/figure.ast": figure_skeleton(),
        f"{MODELS}/figure.sm": text_file([
            f'version 3 SkinnedMeshData "{MODELS}/figure.raw" Materials 1 MaterialFile "{MODELS}/figure.mat"']),
        f"{MODELS}/figure.raw": figure_mesh(),
        f"{MODELS}/figure.mat": text_file([
            "Version 3", f'ColourTexture "{MODELS}/figure.dds"', f'NormalTexture "{MODELS}/figure_normal.dds"',
            "SpecularExponent 12"]),
        f"{MODELS}/figure.dds": dds(4, 4, argb_level(4, 4, 0xFF5080C0), ARGB, levels=3),
        # Flat: the normal's x and y (alpha and green) at the middle, a little gloss (blue).
        f"{MODELS}/figure_normal.dds": dds(4, 4, argb_level(4, 4, 0x80008040), ARGB, levels=3),
        "Art/2DArt/Trails/trailtest.png": png(16, 2, [ribbon, ribbon]),
    }


BEETLE = "Art/Models/Sample/Critters"
# The beetle's bones: the root on the ground, the body above it, the head in front and
# the two tripods of legs (front and back on one side with the middle of the other).
BEETLE_BONES = [("root", 255, 1, (0, 0, 0)), ("body", 255, 2, (0, 0, -15)), ("head", 3, 255, (0, -25, 0)),
                ("legs_a", 4, 255, (0, 0, 0)), ("legs_b", 255, 255, (0, 0, 0))]


def beetle_parts():
    """The shell, the head with its mandibles and amber eyes, six legs; facing -y, up -z,
    the feet at 0."""
    shell, head, leg, eye = CELLS
    parts = [((-17, 17, -25, 25, -24, -8), 1, shell), ((-13, 13, -20, 22, -27, -24), 1, shell),
             ((-10, 10, -36, -25, -19, -8), 2, head), ((-9, -5, -44, -36, -14, -10), 2, leg),
             ((5, 9, -44, -36, -14, -10), 2, leg), ((-8, -4, -38, -35, -18, -14), 2, eye),
             ((4, 8, -38, -35, -18, -14), 2, eye)]

    def legs(side, y, bone):
        upper = (-30, -17) if side < 0 else (17, 30)
        foot = (-31, -27) if side < 0 else (27, 31)
        return [((*upper, y - 2, y + 2, -14, -10), bone, leg), ((*foot, y - 2, y + 2, -10, 0), bone, leg)]
    for side, y, bone in ((-1, -15, 3), (-1, 15, 3), (1, 0, 3), (1, -15, 4), (1, 15, 4), (-1, 0, 4)):
        parts += legs(side, y, bone)
    return parts


def beetle_skeleton():
    """"idle" breathes, "run" swings the tripods against each other, "attack" rears the
    head and snaps it down, "spit" rears it and throws it forward, "hit" jolts the body
    back and "death" turns it over; every
    clip keys every bone (ten ticks a second)."""
    root, body, head = (0, 0, 0), (0, 0, -15), (0, -25, 0)
    z, x, y = (0, 0, 1), (1, 0, 0), (0, 1, 0)

    def still(bone, at, ticks):
        return (bone, *swing(at, z, [(0, 0), (ticks, 0)]))

    def clip(name, playback, ticks, body_keys, head_keys=None, a_keys=None, b_keys=None, body_turn=None):
        return (name, playback, 10, [
            still(0, root, ticks),
            (1, [(t, *at) for t, at in body_keys], [(t, about(y, d)) for t, d in (body_turn or [(0, 0), (ticks, 0)])]),
            (2, *swing(head, x, head_keys or [(0, 0), (ticks, 0)])),
            (3, *swing((0, 0, 0), z, a_keys or [(0, 0), (ticks, 0)])),
            (4, *swing((0, 0, 0), z, b_keys or [(0, 0), (ticks, 0)])),
        ])

    animations = [
        clip("idle", b"l", 20, [(0, body), (10, (0, 0, -16)), (20, body)], [(0, 0), (10, -6), (20, 0)]),
        clip("run", b"l", 6, [(0, body), (1.5, (0, 0, -18)), (3, body), (4.5, (0, 0, -18)), (6, body)], None,
             [(0, 0), (1.5, 22), (3, 0), (4.5, -22), (6, 0)], [(0, 0), (1.5, -22), (3, 0), (4.5, 22), (6, 0)]),
        clip("attack", b"o", 6, [(0, body), (2, (0, 6, -17)), (3, (0, -10, -15)), (6, body)],
             [(0, 0), (2, -35), (3, 20), (6, 0)]),
        clip("hit", b"o", 3, [(0, body), (1, (0, 8, -17)), (3, body)], [(0, 0), (1, -15), (3, 0)]),
        clip("death", b"o", 10, [(0, body), (4, (0, 0, -40)), (10, (0, 0, -24))], [(0, 0), (10, 25)],
             [(0, 0), (10, 30)], [(0, 0), (10, -30)], [(0, 0), (10, 180)]),
        # In the metadata's order: after the others.
        clip("spit", b"o", 6, [(0, body), (2, (0, 8, -18)), (3, (0, -6, -15)), (6, body)],
             [(0, 0), (2, -30), (3, 10), (6, 0)]),
    ]
    return rig_skeleton(BEETLE_BONES, animations)


# The beetle's sound groups (one file each) and the clip times that play them.
BEETLE_SOUNDS = "Audio/Sound Effects/Monsters/Beetle"
BEETLE_SOUND_EVENTS = [("attack", 0.2, "Attack"), ("hit", 0, "Hit"), ("death", 0.1, "Death")]
BEETLE_ANIMATIONS = [("idle", "loop", 2000), ("run", "loop", 600), ("attack", "once", 600), ("hit", "once", 300),
                     ("death", "once", 1000), ("spit", "once", 600)]
# The clip events: the spit leaves the mouth at the "contact" of its clip.
BEETLE_EVENTS = {"spit": [(300, "contact")]}


def beetle():
    """The sample dungeon's critter, and the look of the sample monster (scaled up): a
    beetle 50 long and 27 high of a few boxes on five bones with its five clips, one
    skinned mesh and a texture of four colour cells (shell, head, legs, eyes)."""
    clips = [f'"{name}" {playback} {length} {len(BEETLE_EVENTS.get(name, []))}' +
             "".join(f' "{event}" {at} 0 0 0' for at, event in BEETLE_EVENTS.get(name, []))
             for name, playback, length in BEETLE_ANIMATIONS]
    return {
        f"{BEETLE}/beetle.amd": text_file([f"version 1 {len(clips)}"] + clips),
        f"{BEETLE}/beetle.ao": text_file([
            "version 2", 'extends "nothing"',
            f'AnimationController {{ metadata = "{BEETLE}/beetle.amd" default_animation = "idle" }}',
            "AttachedAnimatedObject { }"]),
        f"{BEETLE}/beetle.aoc": text_file([
            "version 2", 'extends "nothing"', "AnimatedRender { }",
            f'ClientAnimationController {{ skeleton = "{BEETLE}/beetle.ast" }}',
            f'SkinMesh {{ skin = "{BEETLE}/beetle.sm" }}',
            "SoundEvents {"] + [f'\tanimation = "{clip}" {at} = "{BEETLE_SOUNDS}/{name}_$(#).ogg"'
                                for clip, at, name in BEETLE_SOUND_EVENTS] + ["}"]),
        f"{BEETLE}/beetle.ast": beetle_skeleton(),
        f"{BEETLE}/beetle.sm": text_file([
            f'version 3 SkinnedMeshData "{BEETLE}/beetle.raw" Materials 1 MaterialFile "{BEETLE}/beetle.mat"']),
        f"{BEETLE}/beetle.raw": skinned_mesh(beetle_parts(), "shell"),
        f"{BEETLE}/beetle.mat": text_file(["Version 3", f'ColourTexture "{BEETLE}/beetle.dds"']),
        f"{BEETLE}/beetle.dds": cell_texture((0xFF141838, 0xFF1C1C2C, 0xFF0C0C10, 0xFFE0B040)),
    }


TERRAIN_MODELS = "Art/Models/Terrain/Sample"

# The sample area's doodads, each a few boxes of one colour (up is -z, standing on 0):
# name, colour, boxes.
TERRAIN_DOODADS = [
    ("pebbles", 0xFF8A8A80, [(-8, 0, -6, 2, -5, 0), (3, 10, -2, 5, -4, 0), (-3, 3, 6, 11, -3, 0)]),
    ("rubble", 0xFF5E5A54, [(-20, -5, -10, 5, -10, 0), (0, 15, -15, 0, -8, 0), (-8, 8, 5, 18, -12, 0),
                            (10, 22, 8, 16, -6, 0)]),
    # Two crossed bones with knobbed ends.
    ("bones", 0xFFDCD4BC, [(-25, 25, -2, 2, -3, 0), (-28, -22, -4, 4, -5, 0), (22, 28, -4, 4, -5, 0),
                           (-2, 2, -20, 20, -3, 0), (-4, 4, -23, -17, -5, 0), (-4, 4, 17, 23, -5, 0)]),
    # Round enough from above: a square and a cross, and a lid.
    ("barrel", 0xFF7A4A24, [(-30, 30, -16, 16, -80, 0), (-16, 16, -30, 30, -80, 0), (-26, 26, -26, 26, -80, 0),
                            (-22, 22, -22, 22, -84, -80)]),
    ("crate", 0xFFB08850, [(-35, 35, -35, 35, -66, 0), (-38, 38, -38, 38, -74, -66)]),
]


def terrain_doodads():
    """The meshes the sample area's doodad list and rooms name (terrain/sample_area.py and
    sample_rooms.py): pebbles and rubble as bare meshes, the bones, barrel and crate as
    animated types drawing their mesh."""
    files = {}
    for name, colour, parts in TERRAIN_DOODADS:
        base = f"{TERRAIN_MODELS}/{name}"
        files[f"{base}.fmt"] = boxes_mesh(f"{base}.mat", name, parts)
        files.update(material(base, colour))
        if name in ("pebbles", "rubble"):
            continue
        files[f"{base}.ao"] = text_file(["version 2", 'extends "nothing"'])
        files[f"{base}.aoc"] = text_file([
            "version 2", 'extends "nothing"', "AnimatedRender { }", f'FixedMesh {{ fixed_mesh = "{base}.fmt" }}'])
    return files


def main():
    files = {}
    files.update(textures())
    files.update(materials())
    # Named by the "town" row of Data/Environments.dat (the sample table writer of tests/data).
    files["Metadata/EnvironmentSettings/sample.env"] = environment()
    # The sample areas fall back to the "Default" row, which names no file: the client
    # world reads the settings named after the area.
    for area in ("SampleArea", "SampleHalls", "SampleOutdoor"):
        files[f"Metadata/EnvironmentSettings/{area}.env"] = environment()
    # Dust drifts through the dungeon's air around the camera.
    files["Metadata/EnvironmentSettings/SampleDungeon.env"] = environment(DUST)
    files[DUST] = dust()
    files.update(tile_meshes())
    files.update(doodads())
    files.update(area_tile_meshes())
    files["Metadata/Terrain/Sample/area_materials.txt"] = materials_list()
    files.update(outdoor_tile_meshes())
    files["Metadata/Terrain/SampleOutdoor/outdoor_materials.txt"] = outdoor_materials_list()
    files.update(figure())
    files.update(beetle())
    files.update(terrain_doodads())
    tone = (ROOT / "Audio/Sound Effects/Elemental/Fire02.ogg").read_bytes()
    for _, _, name in BEETLE_SOUND_EVENTS:
        files[f"{BEETLE_SOUNDS}/{name}_01.ogg"] = tone
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)


if __name__ == "__main__":
    main()
