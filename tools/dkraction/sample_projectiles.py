#!/usr/bin/env python3
"""Writes the sample projectiles: the fireball of the sample Fireball skill
(Metadata/Projectiles/Fireball) and the spit the cave beetle spits
(Metadata/Projectiles/RootSpiderSpit). Each is an object type (Positioned, Animated; the
client's Render) over a small model of its own under Art/Models/Sample/Projectiles: a
glowing lump raised above the ground on one bone, whose "flight" clip spins it as it
flies and whose "impact" clip drops it to the ground and turns it over before it goes;
and Data/Projectiles.dat, one row each naming the two clips, the speed, the collision
radius and that it flies to the point it is aimed at. Run from the repository root
after tools/dkrrender/sample_render.py; the output is committed."""
import struct
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "dkrrender"))
sys.path.insert(0, str(HERE.parent / "dkrterrain"))
from sample_render import CELLS, ROOT, about, cell_texture, rig_skeleton, skinned_mesh, text_file  # noqa: E402
from sample_area import Table  # noqa: E402

MODELS = "Art/Models/Sample/Projectiles"
# The lump flies this high (up is -z) and lands on the ground at the impact; its boxes
# below are this many times their size (about 50 units across, as large as a beetle).
RAISED, LANDED, SIZE = -45, -14, 2.5
BONES = [("root", 255, 1, (0, 0, 0)), ("core", 255, 255, (0, 0, RAISED))]
FLIGHT_MS, IMPACT_MS = 500, 400
# (object type, model name, the four cell colours: outside, inside, core, glow; base
# speed: 92 world units a second for 1000; collision radius)
PROJECTILES = [
    ("Metadata/Projectiles/Fireball", "fireball", (0xFFF06018, 0xFFFFB030, 0xFFFFE070, 0xFFC02008), 700, 4),
    ("Metadata/Projectiles/RootSpiderSpit", "spit", (0xFF60C030, 0xFFA0F050, 0xFFD0FF90, 0xFF305818), 600, 3),
]


def skeleton():
    """"flight" turns the core about the vertical axis twice a second where it flies;
    "impact" drops it to the ground and rolls it half over (ten ticks a second)."""
    z, x = (0, 0, 1), (1, 0, 0)
    spin = [(0, about(z, 0)), (1.25, about(z, 90)), (2.5, about(z, 180)), (3.75, about(z, 270)), (5, about(z, 360))]
    flight = ("flight", b"l", 10, [
        (0, [(0, 0, 0, 0), (5, 0, 0, 0)], [(0, about(z, 0)), (5, about(z, 0))]),
        (1, [(0, 0, 0, RAISED), (5, 0, 0, RAISED)], spin),
    ])
    impact = ("impact", b"o", 10, [
        (0, [(0, 0, 0, 0), (4, 0, 0, 0)], [(0, about(z, 0)), (4, about(z, 0))]),
        (1, [(0, 0, 0, RAISED), (2, 0, 0, LANDED), (4, 0, 0, LANDED)],
         [(0, about(x, 0)), (2, about(x, 90)), (4, about(x, 180))]),
    ])
    return rig_skeleton(BONES, [flight, impact])


def mesh():
    """A lump of boxes round the core bone (which stands at the raised height): a
    shell, a brighter heart and four glowing nubs."""
    outside, inside, core, glow = CELLS
    boxes = [((-6, 6, -6, 6, -6, 6), outside), ((-4, 4, -8, 8, -4, 4), inside), ((-8, 8, -4, 4, -4, 4), inside),
             ((-3, 3, -3, 3, -8, 8), core), ((-10, -7, -2, 2, -2, 2), glow), ((7, 10, -2, 2, -2, 2), glow),
             ((-2, 2, -10, -7, -2, 2), glow), ((-2, 2, 7, 10, -2, 2), glow)]
    parts = []
    for (x0, x1, y0, y1, z0, z1), cell in boxes:
        x0, x1, y0, y1, z0, z1 = (SIZE * v for v in (x0, x1, y0, y1, z0, z1))
        parts.append(((x0, x1, y0, y1, RAISED + z0, RAISED + z1), 1, cell))
    return skinned_mesh(parts, "lump")


def model(name, colours):
    base = f"{MODELS}/{name}"
    return {
        f"{base}.amd": text_file([f'version 1 2', f'"flight" loop {FLIGHT_MS} 0', f'"impact" once {IMPACT_MS} 0']),
        f"{base}.ao": text_file([
            "version 2", 'extends "nothing"',
            f'AnimationController {{ metadata = "{base}.amd" default_animation = "flight" }}']),
        f"{base}.aoc": text_file([
            "version 2", 'extends "nothing"', "AnimatedRender { }",
            f'ClientAnimationController {{ skeleton = "{MODELS}/projectile.ast" }}',
            f'SkinMesh {{ skin = "{base}.sm" }}']),
        f"{base}.sm": text_file([
            f'version 3 SkinnedMeshData "{base}.raw" Materials 1 MaterialFile "{base}.mat"']),
        f"{base}.raw": mesh(),
        f"{base}.mat": text_file(["Version 3", f'ColourTexture "{base}.dds"']),
        f"{base}.dds": cell_texture(colours),
    }


def projectiles_table():
    """Data/Projectiles.dat (30-byte rows): Id, animated object file, flight and impact
    clips, base speed, a text, flies to the aim (byte 24), collision radius (25, not
    aligned), random orientation (29)."""
    table = Table(30)
    for path, name, _, speed, radius in PROJECTILES:
        row = table.row()
        struct.pack_into("<IIIIiI", row, 0, table.text(path), table.text(f"{MODELS}/{name}.ao"), table.text("flight"),
                         table.text("impact"), speed, table.text(""))
        struct.pack_into("<BiB", row, 24, 1, radius, 0)
    return table.data()


def main():
    files = {f"{MODELS}/projectile.ast": skeleton(), "Data/Projectiles.dat": projectiles_table()}
    for path, name, colours, _, _ in PROJECTILES:
        files.update(model(name, colours))
        files[f"{path}.ot"] = text_file([
            "version 2", 'extends "nothing"', "Positioned", "{", "}", "Animated", "{",
            f'\tanimated_object = "{MODELS}/{name}.ao"', "}"])
        files[f"{path}.otc"] = text_file(["version 2", 'extends "nothing"', "Render", "{", "}"])
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)


if __name__ == "__main__":
    main()
