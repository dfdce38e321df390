#!/usr/bin/env python3
"""Writes the sample login scene: the cargo-hold ship (a deck over a hold, as one fixed
mesh, with a skeleton whose "camera_bone" the animations "ontop", "bottom", "descend" and
"ascend" carry between the deck and the hold, and whose "env_" events switch the login
environments), its two bone attachments, the environments, the six class models (boxy
figures in their own colours, each standing in its own place at the back of the hold,
with "L_Weapon", "R_Weapon" and "Back" bones and the six intro animations; the same
models walk the game's world with their "idle", "run", "attack", "cast", "hit" and "death"
clips, which stand them at the origin and swing their arms, legs and head), their held
items and the companion rig, and the fixed-mesh parent type. The Characters rows that
name the models are written by the class sample writer (tests). Up is -z. Run from the
repository root after tools/dkrrender/sample_render.py; the output is committed."""
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "dkrrender"))
from sample_render import (ROOT, CELLS, about, boxes_mesh, cell_texture, material, rig_skeleton,  # noqa: E402
                           skinned_mesh, swing, text_file)

SHIP = "Metadata/Terrain/CargoHold/cargohold"
SHIP_ART = "Art/Models/Terrain/CargoHold"
MODELS = "Art/Models/Sample/Hold"
CLASSES = ("Str", "Dex", "Int", "StrDex", "StrInt", "DexInt")
# Each class's colour (ARGB) and where it stands along x.
CLASS_COLOURS = (0xFFB04030, 0xFF40A050, 0xFF4060C0, 0xFFC09030, 0xFFA040A0, 0xFF30A0A0)
CLASS_X = (-200, -120, -40, 40, 120, 200)
# The ship's animations in metadata order (the skeleton's order too): name, playback,
# length in milliseconds, environment events (milliseconds, name).
SHIP_ANIMATIONS = [
    ("ontop", "loop", 4000, [(0, "env_login_deck")]),
    ("bottom", "loop", 4000, [(0, "env_login_hold")]),
    ("descend", "once", 4000, [(0, "env_login_deck"), (2000, "env_login_hold")]),
    ("ascend", "once", 4000, [(0, "env_login_hold"), (2000, "env_login_deck")]),
]
# Where the camera bone stands on deck and in the hold.
DECK_EYE = (0, -900, -430)
HOLD_EYE = (0, -260, -150)
# How far in front of its place a class model stands when chosen.
FORWARD = 120


def skeleton(bones, animations):
    """A version 3 skeleton. bones: (name, sibling, child, (x, y, z)); animations: (name,
    playback char, ticks per second, tracks); a track: (bone, translation keys (tick, x,
    y, z)[, rotation keys (tick, (x, y, z, w))]). Bones are skinning bones; no lights."""
    return rig_skeleton(bones, [(name, playback, ticks, [(track[0], track[1], track[2] if len(track) > 2 else [])
                                                         for track in tracks])
                                for name, playback, ticks, tracks in animations])


def metadata(animations):
    """An animation metadata file: (name, playback, milliseconds, events (ms, name))."""
    lines = ["version 1", str(len(animations))]
    for name, playback, length, events in animations:
        lines.append(f'"{name}" {playback} {length} {len(events)}' +
                     "".join(f' "{event}" {at} 0 0 0' for at, event in events))
    return text_file([" ".join(lines[:2])] + lines[2:])


def plain_type(path, blocks=()):
    """An object type whose ".aoc" holds nothing: the ".ao" with the blocks."""
    return {
        f"{path}.ao": text_file(["version 2", 'extends "nothing"', *blocks]),
        f"{path}.aoc": text_file(["version 2", 'extends "nothing"']),
    }


def ship():
    """The deck runs from the stern (near the camera) to a hatch; the hold lies under it
    and beyond, its floor 300 below the deck, its back wall at the far end; a mast, two
    crates and two rails stand on deck."""
    hull = [
        (-420, 420, -1000, -120, -310, -300),  # deck
        (-430, -410, -1000, -120, -340, -310), (410, 430, -1000, -120, -340, -310),  # rails
        (-12, 12, -420, -396, -900, -310),  # mast
        (-200, -120, -560, -480, -370, -310), (150, 230, -640, -560, -350, -310),  # crates
        (-420, 420, -120, 420, 0, 20),  # hold floor
        (-420, 420, 400, 420, -320, 0),  # back wall
        (-440, -420, -120, 420, -320, 0), (420, 440, -120, 420, -320, 0),  # side walls
    ]
    bones = [("root", 255, 1, (0, 0, 0)), ("camera_bone", 2, 255, DECK_EYE), ("matte_bone", 3, 255, (0, 600, -200)),
             ("fx_joinhere", 255, 255, (0, 0, -300))]
    # Ten ticks a second; each animation holds or moves the camera bone.
    travel = {
        "ontop": [(0, *DECK_EYE), (40, *DECK_EYE)],
        "bottom": [(0, *HOLD_EYE), (40, *HOLD_EYE)],
        "descend": [(0, *DECK_EYE), (40, *HOLD_EYE)],
        "ascend": [(0, *HOLD_EYE), (40, *DECK_EYE)],
    }
    animations = [(name, b"l" if playback == "loop" else b"o", 10, [(1, travel[name])])
                  for name, playback, _, _ in SHIP_ANIMATIONS]
    files = {
        f"{SHIP}.amd": metadata(SHIP_ANIMATIONS),
        f"{SHIP}.ao": text_file([
            "version 2", 'extends "nothing"', f'AnimationController {{ metadata = "{SHIP}.amd" }}',
            "AttachedAnimatedObject { }"]),
        f"{SHIP}.aoc": text_file([
            "version 2", 'extends "nothing"', "AnimatedRender { }",
            f'ClientAnimationController {{ skeleton = "{SHIP}.ast" }}',
            f'FixedMesh {{ fixed_mesh = "{SHIP_ART}/cargohold.fmt" }}']),
        f"{SHIP}.ast": skeleton(bones, animations),
        f"{SHIP_ART}/cargohold.fmt": boxes_mesh(f"{SHIP_ART}/cargohold.mat", "hull", hull),
    }
    files.update(material(f"{SHIP_ART}/cargohold", 0xFF6A4A2E))
    # The matte: a sky far beyond the bow, hung on "matte_bone".
    matte = "Metadata/Effects/interface/cargohold/background"
    files[f"{matte}.ao"] = text_file(["version 2", 'extends "nothing"'])
    files[f"{matte}.aoc"] = text_file([
        "version 2", 'extends "nothing"', "AnimatedRender { }", f'FixedMesh {{ fixed_mesh = "{SHIP_ART}/matte.fmt" }}'])
    files[f"{SHIP_ART}/matte.fmt"] = boxes_mesh(f"{SHIP_ART}/matte.mat", "sky", [(-6000, 6000, 1400, 1420, -4000, 600)])
    files.update(material(f"{SHIP_ART}/matte", 0xFF7A9CC8))
    files.update(plain_type("Metadata/Effects/interface/cargohold/cargoholdvfx"))
    return files


def environment(sun, fog):
    """Login environment settings: a sun of that colour (or none), the sample sky's
    cubes, and fog of that colour."""
    light = f"true {{ false 2.3 5.5 {sun[0]} {sun[1]} {sun[2]} 1.2 1 0 1000 }}" if sun else "false"
    return text_file([
        light, "false", "{ 0.5 3 0.3 }",
        '{ "Art/Textures/Sample/sky_diffuse.dds" 0.8 "Art/Textures/Sample/sky_specular.dds" 0.05 }',
        f"true {{ 1500 5000 {fog[0]} {fog[1]} {fog[2]} }}", "0.005",
    ])


# The class model's bones: the figure's body, the three the held items hang on, and the
# legs (after the others, so that the intro clips' bone numbers stay).
MODEL_BONES = ["root", "spine", "head", "arm_l", "arm_r", "L_Weapon", "R_Weapon", "Back", "leg_l", "leg_r"]
MODEL_LINKS = [(255, 1, (0, 0, 0)), (8, 2, (0, 0, -100)), (3, 255, (0, 0, -90)), (4, 5, (-40, 0, -80)),
               (7, 6, (40, 0, -80)), (255, 255, (0, 0, 75)), (255, 255, (0, 0, 75)), (255, 255, (0, 12, -40)),
               (9, 255, (-12, 0, -100)), (255, 255, (12, 0, -100))]
# Where each bone stands on its parent.
MODEL_AT = [at for _, _, at in MODEL_LINKS]


def body_parts():
    """The figure, facing -y with its feet at 0 (up is -z): legs in trousers and boots,
    the torso and arms in the class colour, a belt, the neck, hands and head in skin
    with a dark band for the eyes; colour cells: skin, class colour, trousers, dark."""
    skin, cloth, trousers, dark = CELLS
    return [
        ((-21, -3, -9, 9, -100, -14), 8, trousers), ((3, 21, -9, 9, -100, -14), 9, trousers),
        ((-22, -2, -16, 10, -14, 0), 8, dark), ((2, 22, -16, 10, -14, 0), 9, dark),
        ((-30, 30, -15, 15, -186, -106), 1, cloth), ((-31, 31, -16, 16, -108, -96), 1, dark),
        ((-7, 7, -7, 7, -192, -184), 1, skin), ((-15, 15, -15, 15, -222, -190), 2, skin),
        ((-11, 11, -17, -14, -212, -205), 2, dark), ((-16, 16, -16, 16, -226, -218), 2, dark),
        ((-48, -32, -8, 8, -182, -118), 3, cloth), ((32, 48, -8, 8, -182, -118), 4, cloth),
        ((-47, -33, -7, 7, -118, -102), 3, skin), ((33, 47, -7, 7, -118, -102), 4, skin),
    ]


def model_skeleton(x):
    """The class model at its place x at the back of the hold: the root stands there
    while idle and comes FORWARD nearer the camera to stand forward (ten ticks a second).
    In the world the root stands at the origin: "idle" breathes and sways the arms, "run"
    swings legs and arms against each other with a bob, "attack" raises the right arm
    and strikes down and forward, "cast" throws both arms forward, "hit" jolts the body
    back and "death" falls backwards;
    every world clip keys every bone that any of them moves."""
    back, front = (x, 250, 0), (x, 250 - FORWARD, 0)
    hold = lambda at, ticks: [(0, *at), (ticks, *at)]  # noqa: E731
    animations = [
        ("intro_idle", b"l", 10, [(0, hold(back, 20))]),
        ("intro_idle_alternate", b"o", 10, [(0, [(0, *back), (5, back[0], back[1], -20), (10, *back)])]),
        ("intro_idle_forward", b"l", 10, [(0, hold(front, 20))]),
        ("intro_idle_forward_alternate", b"o", 10, [(0, [(0, *front), (5, front[0], front[1], -20), (10, *front)])]),
        ("intro_walk_in", b"o", 10, [(0, [(0, *back), (10, *front)])]),
        ("intro_walk_back", b"o", 10, [(0, [(0, *front), (10, *back)])]),
    ]
    animations += [(name, playback, 10, world_tracks(keys)) for name, playback, keys in WORLD_CLIPS]
    # The bind pose stands at the origin, where the mesh is; the animations place the root.
    bones = [(name, sibling, child, at) for name, (sibling, child, at) in zip(MODEL_BONES, MODEL_LINKS)]
    return skeleton(bones, animations)


# Forward is -y; every turn is about x.
X = (1, 0, 0)
# The world clips: name, playback and, for each moving bone, its (tick, degrees) turns
# about its axis; "root" keys are (tick, (x, y, z)) places, "fall" the root's turn
# about x. Bones a clip does not name stand straight.
WORLD_CLIPS = [
    ("idle", b"l", {"root": [(0, (0, 0, 0)), (10, (0, 0, -2)), (20, (0, 0, 0))],
                    "arm_l": [(0, -4), (10, 4), (20, -4)], "arm_r": [(0, 4), (10, -4), (20, 4)],
                    "head": [(0, 0), (10, 3), (20, 0)]}),
    ("run", b"l", {"root": [(0, (0, 0, 0)), (2, (0, 0, -8)), (4, (0, 0, 0)), (6, (0, 0, -8)), (8, (0, 0, 0))],
                   "spine": [(0, 8), (8, 8)],
                   "leg_l": [(0, 35), (4, -35), (8, 35)], "leg_r": [(0, -35), (4, 35), (8, -35)],
                   "arm_l": [(0, -40), (4, 40), (8, -40)], "arm_r": [(0, 40), (4, -40), (8, 40)]}),
    ("attack", b"o", {"root": [(0, (0, 0, 0)), (6, (0, 0, 0))], "spine": [(0, 0), (2, -10), (3, 15), (6, 0)],
                      "arm_r": [(0, 0), (2, 160), (3, 60), (4, 40), (6, 0)], "arm_l": [(0, 0), (3, -20), (6, 0)],
                      "leg_l": [(0, 0), (3, 15), (6, 0)], "leg_r": [(0, 0), (3, -15), (6, 0)]}),
    # Both arms thrown forward: the spell leaves the hands at the clip's "contact".
    ("cast", b"o", {"root": [(0, (0, 0, 0)), (6, (0, 0, 0))], "spine": [(0, 0), (2, -8), (3, 10), (6, 0)],
                    "arm_r": [(0, 0), (2, 120), (3, 90), (6, 0)], "arm_l": [(0, 0), (2, -120), (3, -90), (6, 0)]}),
    ("hit", b"o", {"root": [(0, (0, 0, 0)), (1, (0, 6, 0)), (3, (0, 0, 0))], "spine": [(0, 0), (1, -15), (3, 0)],
                   "head": [(0, 0), (1, -15), (3, 0)]}),
    ("death", b"o", {"root": [(0, (0, 0, 0)), (10, (0, 0, -15))], "fall": [(0, 0), (6, -80), (10, -90)],
                     "arm_l": [(0, 0), (10, -30)], "arm_r": [(0, 0), (10, 25)], "leg_r": [(0, 0), (10, 10)]}),
]
WORLD_BONES = ["root", "spine", "head", "arm_l", "arm_r", "leg_l", "leg_r"]
MODEL_ANIMATIONS = [("intro_idle", "loop", 2000, []), ("intro_idle_alternate", "once", 1000, []),
                    ("intro_idle_forward", "loop", 2000, []), ("intro_idle_forward_alternate", "once", 1000, []),
                    ("intro_walk_in", "once", 1000, []), ("intro_walk_back", "once", 1000, []),
                    ("idle", "loop", 2000, []), ("run", "loop", 800, []), ("attack", "once", 600, []),
                    ("cast", "once", 600, [(300, "contact")]), ("hit", "once", 300, []), ("death", "once", 1000, [])]


def world_tracks(keys):
    """Every world bone's track of a clip, from its keys (see WORLD_CLIPS)."""
    end = max(tick for turns in keys.values() for tick, _ in turns)
    tracks = []
    for name in WORLD_BONES:
        bone = MODEL_BONES.index(name)
        if name == "root":
            tracks.append((bone, [(tick, *at) for tick, at in keys["root"]],
                           [(tick, about(X, degrees)) for tick, degrees in keys.get("fall", [(0, 0), (end, 0)])]))
            continue
        translations, rotations = swing(MODEL_AT[bone], X, keys.get(name, [(0, 0), (end, 0)]))
        tracks.append((bone, translations, rotations))
    return tracks


def class_models():
    files = {f"{MODELS}/body.raw": skinned_mesh(body_parts())}
    for name, colour, x in zip(CLASSES, CLASS_COLOURS, CLASS_X):
        base = f"{MODELS}/{name.lower()}"
        files.update({
            f"{base}.amd": metadata(MODEL_ANIMATIONS),
            f"{base}.ao": text_file([
                "version 2", 'extends "nothing"', f'AnimationController {{ metadata = "{base}.amd" }}',
                "AttachedAnimatedObject { }"]),
            f"{base}.aoc": text_file([
                "version 2", 'extends "nothing"', "AnimatedRender { }",
                f'ClientAnimationController {{ skeleton = "{base}.ast" }}', f'SkinMesh {{ skin = "{base}.sm" }}',
                # The swing of an empty hand as the strike comes down.
                'SoundEvents { animation = "attack" 0.25 = "Audio/Sound Effects/WeaponSwinging/Unarmed/unarmed_$(#).ogg" }']),
            f"{base}.ast": model_skeleton(x),
            f"{base}.sm": text_file([
                f'version 3 SkinnedMeshData "{MODELS}/body.raw" Materials 1 MaterialFile "{base}.mat"']),
            f"{base}.mat": text_file(["Version 3", f'ColourTexture "{base}.dds"']),
            f"{base}.dds": cell_texture((0xFFD8A880, colour, 0xFF4A3C30, 0xFF1E1A18)),
        })
    return files


def held_items():
    """The weapons as thin boxes hanging down from the hand (a bow, quiver and arrow for
    the second class); the bow is an animated type of its own, as is the third class's
    companion rig on the ship, which walks in beside its class."""
    metal = "Art/Models/Items/Sample/metal"
    shapes = {
        "Art/Models/Items/Weapons/TwoHandWeapons/TwoHandMaces/TwoHandMace6.fmt": [(-4, 4, -4, 4, 0, 90), (-10, 10, -10, 10, 90, 110)],
        "Art/Models/Items/Weapons/TwoHandWeapons/Bows/arrow.fmt": [(-1, 1, -1, 1, 0, 60)],
        "Art/Models/Items/Quivers/quiver_01.fmt": [(-8, 8, -6, 6, -30, 30)],
        "Art/Models/Items/Weapons/OneHandWeapons/Wands/Wand4.fmt": [(-2, 2, -2, 2, 0, 40)],
        "Art/Models/Items/Weapons/OneHandWeapons/OneHandSwords/OneHandSword9.fmt": [(-3, 3, -1, 1, 0, 70), (-9, 9, -3, 3, -4, 0)],
        "Art/Models/Items/Weapons/TwoHandWeapons/Staves/Staff6.fmt": [(-3, 3, -3, 3, -60, 110)],
        "Art/Models/Items/Weapons/OneHandWeapons/Daggers/Dagger4.fmt": [(-2, 2, -1, 1, 0, 30)],
        "Art/Models/Items/Weapons/TwoHandWeapons/Bows/Bow2.fmt": [(-2, 2, -2, 2, -50, 50)],
    }
    files = {path: boxes_mesh(f"{metal}.mat", "item", parts) for path, parts in shapes.items()}
    files.update(material(metal, 0xFFB8B8C0))
    bow = "Metadata/Items/Weapons/TwoHandWeapons/Bows/Bow2Held"
    files[f"{bow}.ao"] = text_file(["version 2", 'extends "nothing"'])
    files[f"{bow}.aoc"] = text_file([
        "version 2", 'extends "nothing"', "AnimatedRender { }",
        'FixedMesh { fixed_mesh = "Art/Models/Items/Weapons/TwoHandWeapons/Bows/Bow2.fmt" }'])
    rig = "Metadata/Effects/interface/cargohold_chars/rig"
    files[f"{rig}.amd"] = metadata([("Int_intro_walk_in", "once", 1000, [])])
    files.update(plain_type(rig, [f'AnimationController {{ metadata = "{rig}.amd" }}']))
    files["Metadata/FmtParent.ao"] = text_file(["version 2", 'extends "nothing"'])
    files["Metadata/FmtParent.aoc"] = text_file(["version 2", 'extends "nothing"', "AnimatedRender { }", "FixedMesh { }"])
    return files


def main():
    files = {}
    files.update(ship())
    files["Metadata/EnvironmentSettings/login_deck.env"] = environment((1.0, 0.9, 0.75), (0.55, 0.62, 0.72))
    files["Metadata/EnvironmentSettings/login_hold.env"] = environment(None, (0.08, 0.06, 0.05))
    files.update(class_models())
    files.update(held_items())
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)


if __name__ == "__main__":
    main()
