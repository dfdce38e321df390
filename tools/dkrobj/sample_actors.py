#!/usr/bin/env python3
"""Writes the sample actors' object types: the parent type of the player characters,
Metadata/Characters/Character (".ot" and client ".otc"), which each class of
Data/Characters.dat extends (the class's row names its model and its actor file), and
the six classes' actor files, Metadata/Characters/CLASS/CLASS.act, which play the class
models' "idle", "run", "attack", "hit" and "death" clips
(tools/dkrpregame/sample_login_scene.py); and the sample monster: the parent type of
monsters, Metadata/Monsters/Monster (which walks, strikes and spits the sample spit of
tools/dkraction/sample_projectiles.py), the beetle's actor file over the beetle model
(tools/dkrrender/sample_render.py), and its rows: Data/MonsterVarieties.dat (the cave
beetle, Metadata/Monsters/Sample/Beetle, three times the critter's size; a monster of
level N is the type "Metadata/Monsters/Sample/Beetle@N"), Data/MonsterTypes.dat and the
default monster values of levels 1 to 10, Data/DefaultMonsterStats.dat; and the
character levels, Data/ExperienceLevels.dat (the experience each level 1 to 100 starts
at, so a new character with none is level 1). Run from the repository root; the output
is committed."""
import struct
import sys
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "dkrrender"))
sys.path.insert(0, str(HERE.parent / "dkrterrain"))
from sample_render import BEETLE, ROOT, text_file  # noqa: E402
from sample_area import NONE, Table  # noqa: E402

CHARACTER = "Metadata/Characters/Character"
MONSTER = "Metadata/Monsters/Monster"
SAMPLE_BEETLE = "Metadata/Monsters/Sample/Beetle"
BEETLE_SIZE = 7
CLASSES = ("Str", "Dex", "Int", "StrDex", "StrInt", "DexInt")
HOLD = "Art/Models/Sample/Hold"
# Ground units a second that one "run" clip covers at its own speed.
RUN_SPEED = 360
# The animation kinds every actor plays: the kind, then the clip (or "@" and another kind).
KINDS = [("Idle", "idle"), ("Run", "run"), ("Melee", "attack"), ("TakeHit", "hit"), ("Death", "death"),
         ("OffMelee", "@Melee"), ("DoubleStrike", "@Melee"), ("DualStrike", "@Melee"), ("HeavyStrike", "@Melee"),
         ("Cleave", "@Melee"), ("GroundSlam", "@Melee"), ("SpellProjectile", "@Melee"),
         ("SpellAreaOfEffect", "@Melee"), ("SpellBuff", "@Melee"), ("Throw", "@Melee"), ("PowerShot", "@Melee")]
# The characters cast their fire spells with the "cast" clip, whose "contact" lets the
# spell go; the beetle spits with its "spit" clip.
CHARACTER_KINDS = {"SpellProjectileFire": "cast"}
BEETLE_KINDS = {"SpellProjectile": "spit"}


def block(name, keys=()):
    return [name, "{"] + [f"\t{key}" for key in keys] + ["}"]


def actor_file(animated_object, action_set, run_speed=RUN_SPEED, own=None):
    """An actor file of one stance: each kind's clip (`own` adds or replaces some), the
    run clip's speed, the action set and the animated object whose clips these are."""
    clips = dict(KINDS)
    clips.update(own or {})
    kinds = " ".join(f'{kind} = "{clip}" ;' for kind, clip in clips.items())
    return text_file([f"{{ {kinds} }}", f"movement_speed {run_speed}",
                      f'action_set {action_set} animated_object "{animated_object}"'])


def monster_tables():
    """The beetle's variety, its monster type and the default values of levels 1 to 10."""
    types = Table(41)
    row = types.row()
    # Id; four resistance bases; value 20; the alternate base; value 25; the accuracy
    # and energy shield percents; value 37.
    struct.pack_into("<I5i", row, 0, types.text("SampleBeetle"), 0, 0, 0, 0, 100)
    struct.pack_into("<?4i", row, 24, False, 0, 100, 0, 0)

    defaults = Table(32)
    for level in range(1, 11):
        row = defaults.row()
        life = 30 + 12 * level
        # Id, damage, evasion, accuracy, life, experience, type percent, alternate life.
        struct.pack_into("<I7i", row, 0, defaults.text(f"Level{level}"), 3 + 2 * level, 20 * level, 15 * level,
                         life, 5 * level * level, 100, life)

    varieties = Table(228)
    row = varieties.row()
    texts = {0: SAMPLE_BEETLE, 28: f"{SAMPLE_BEETLE}.act", 32: f"{BEETLE}/beetle.ao", 36: MONSTER, 52: "", 56: "",
             60: "", 84: "", 112: "", 124: "", 156: "", 168: "", 180: "Cave Beetle"}
    for at, text in texts.items():
        struct.pack_into("<I", row, at, varieties.text(text))
    struct.pack_into("<II", row, 4, 0, 0)
    # Base speed, object size, two stat values; scale, actor size; the actor value and
    # armour surface. The object size is the model's at its scale: the shell and legs are
    # about 190 render units across, about 17 world units, so a size of 7 (a square of
    # 2 x 6.5 world units around the position, grown by the pointer's margin) is where the
    # beetle is seen; a smaller one lets the character walk into its body to strike it,
    # and then the parts of the model that show around the character cannot be pointed
    # at.
    struct.pack_into("<4i", row, 12, 9, BEETLE_SIZE, 0, 0)
    struct.pack_into("<2i", row, 64, 300, 2)
    struct.pack_into("<2i", row, 76, 0, 8)
    for at in (40, 92, 100, 148, 160):
        varieties.list(row, at, [])
    struct.pack_into("<II", row, 172, NONE, 0)
    # Life at the level's default, no stat 329.
    struct.pack_into("<2i", row, 188, 100, 0)
    for at in (196, 204, 212):
        struct.pack_into("<II", row, at, NONE, 0)
    return {"Data/MonsterTypes.dat": types.data(), "Data/DefaultMonsterStats.dat": defaults.data(),
            "Data/MonsterVarieties.dat": varieties.data()}


def experience_levels():
    """Levels 1 to 100: level L starts at 20 (L - 1)^3 + 500 (L - 1) experience, a curve
    that grows steeply enough that the last levels take long."""
    levels = Table(12)
    for level in range(1, 101):
        struct.pack_into("<IiI", levels.row(), 0, levels.text(str(level)), level,
                         20 * (level - 1) ** 3 + 500 * (level - 1))
    return {"Data/ExperienceLevels.dat": levels.data()}


def basic_actions(*names):
    """An Actor's innate actions: without them its skill table can start nothing (no
    walk, no blow, no pick-up) until the server hands it skills."""
    return [f'basic_action = "{name}"' for name in names]


def main():
    files = {
        # What a class row adds: Animated's model and the Actor's file (Player fills both).
        f"{CHARACTER}.ot": text_file(["version 2", 'extends "nothing"'] + block("Positioned") + block("Stats") +
                                     block("Pathfinding") + block("Life") + block("Animated") +
                                     block("Inventories") +
                                     block("Actor", basic_actions("Move", "Melee", "Interaction")) +
                                     block("Player")),
        f"{CHARACTER}.otc": text_file(["version 2", 'extends "nothing"'] + block("Render") + block("Targetable")),
    }
    for name in CLASSES:
        files[f"Metadata/Characters/{name}/{name}.act"] = actor_file(f"{HOLD}/{name.lower()}.ao", "character",
                                                                     own=CHARACTER_KINDS)
    # What a variety row adds: the scale and size, speed, model and actor file.
    files[f"{MONSTER}.ot"] = text_file(["version 2", 'extends "nothing"'] + block("Positioned") + block("Stats") +
                                       block("Pathfinding") + block("Life") + block("Animated") +
                                       block("ObjectMagicProperties") +
                                       block("Actor", basic_actions("Move", "Melee", "RootSpiderSpit")) +
                                       block("Monster"))
    # Monsters are foes: hovered, they are outlined in the hostile colour.
    files[f"{MONSTER}.otc"] = text_file(["version 2", 'extends "nothing"'] + block("Render") +
                                        block("Targetable", ["attackable = true"]))
    files[f"{SAMPLE_BEETLE}.act"] = actor_file(f"{BEETLE}/beetle.ao", "monster", 100, BEETLE_KINDS)
    files.update(monster_tables())
    files.update(experience_levels())
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)


if __name__ == "__main__":
    main()
