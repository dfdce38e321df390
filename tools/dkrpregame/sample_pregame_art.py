#!/usr/bin/env python3
"""Writes the sample art of the character selection and creation: DXT1 atlases of flat
regions, Art/2DArt/UIImages/SamplePreGame.dds and SampleCreation.dds (each region on
4-texel blocks, clear outside them), the definitions that name their regions,
Metadata/UI/PreGameState/PreGameImageDefinitions.txt, and the creation screen's layout,
Metadata/UI/PreGameState/CreateCharacterScreen.ui (both UTF-16LE with a byte-order
mark, as the other definition and layout files), and the creation screen's voices
(copies of a one-second sample tone). Colours come from the same name hash as the other
sample art. Run from the repository root; the output is committed."""
import shutil
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parents[1] / "dkrui"))
from sample_ui_art import ROOT, dxt1_atlas  # noqa: E402

ATLAS = "Art/2DArt/UIImages/SamplePreGame.dds"
DEFINITIONS = "Metadata/UI/PreGameState/PreGameImageDefinitions.txt"
SIZE = (1024, 368)
CLASSES = ("StrDexInt", "Str", "Dex", "Int", "StrDex", "StrInt", "DexInt")

# (name under the prefix, x, y, w, h)
IMAGES = [
    ("Social/CharacterBarLeft", 0, 0, 24, 100), ("Social/CharacterBarMiddle", 24, 0, 640, 100),
    ("Social/CharacterBarRightBlank", 664, 0, 184, 100),
    ("Social/LeagueDefault", 0, 100, 184, 100), ("Social/LeagueHardcore", 184, 100, 184, 100),
]
IMAGES += [(f"Social/Icon{name}", 368 + 52 * i, 100, 52, 88) for i, name in enumerate(CLASSES)]
IMAGES += [
    ("Social/Icon/IconUnannounced", 368 + 52 * len(CLASSES), 100, 52, 88),
    ("AccountPanel/LeagueBackground", 0, 200, 640, 140),
    ("AccountPanel/FadeTop", 0, 340, 880, 12), ("AccountPanel/FadeBottom", 0, 352, 880, 12),
]

# The creation screen's class portraits, one per class it offers (1 to 6).
CREATION_ATLAS = "Art/2DArt/UIImages/SampleCreation.dds"
CREATION_SIZE = (768, 144)
CREATION_IMAGES = [(f"CharacterCreation/Portrait{name}", 124 * i, 0, 120, 140) for i, name in enumerate(CLASSES[1:])]

CREATION_LAYOUT = "Metadata/UI/PreGameState/CreateCharacterScreen.ui"
FONT = '"DejaVu Sans"'
# The layout is in the units of the 1600-unit-tall screen: the overlays stand where they
# stood at 1080 units, scaled.
SCALE = 1600 / 1080


def creation_layout() -> str:
    """The creation screen: six overlays over the class models, each with its portrait;
    the form; the message line over the form; the league's description beside its box;
    the chosen class's name and description."""
    lines = [
        "// The character creation screen: the class overlays above the form, the form with",
        "// its name, league and league password, the message line, the league description",
        "// frame, and the chosen class's name and description.",
        'include "Metadata/UI/Common/Constants.ui"',
        "<DEFINITIONS>",
    ]
    for i, name in enumerate(CLASSES[1:]):
        lines += [
            f"begin Frame id = class_overlay_{name}; location = {round((150 + 280 * i) * SCALE)}, 59; size = 356, 444;",
            "  mouse_enabled = true; background_colour = argb(48, 255, 255, 255);",
            "  begin Frame id = class_portrait; location = 89, 119; size = 178, 207;",
            f'    background = "Art/2DArt/UIImages/CharacterCreation/Portrait{name}", stretch; end',
            "end",
        ]
    lines += [
        'begin Frame',
        '  id = cc_main_frame; location = 978, 563; size = 889, 919;',
        '  mouse_enabled = true; background_colour = argb(220, 16, 20, 28);',
        f'  begin Label id = title; location = 44, 36; size = 800, 71; font = {FONT}, 47, false, false;',
        '    text = "Create a character"; end',
        '  begin Frame',
        '    id = name_frame; location = 44, 163; size = 800, 59;',
        f'    begin Label id = caption; location = 0, 0; size = 222, 59; font = {FONT}, 36, false, false; text = "Name"; end',
        f'    begin TextBox id = name_textbox; location = 237, 0; size = 563, 59; font = {FONT}, 36, false, false; end',
        '  end',
        '  begin Frame',
        '    id = combobox_frame; location = 44, 400; size = 800, 59;',
        f'    begin Label id = caption; location = 0, 0; size = 222, 59; font = {FONT}, 36, false, false; text = "League"; end',
        f'    begin ComboBox id = league_combobox; location = 237, 0; size = 563, 59; font = {FONT}, 36, false, false;',
        '      drop_height = 140; end',
        '  end',
        '  begin Button id = create_button; location = 89, 800; size = 326, 65; text = "Create"; end',
        '  begin Button id = cancel_button; location = 474, 800; size = 326, 65; text = "Cancel"; end',
        '  begin Frame',
        '    id = password_frame; location = 44, 904; size = 800, 89; visible = false;',
        f'    begin Label id = caption; location = 0, 15; size = 222, 59; font = {FONT}, 36, false, false; text = "Password"; end',
        f'    begin TextBox id = password_textbox; location = 237, 15; size = 563, 59; font = {FONT}, 36, false, false;',
        '      mode = password; end',
        '  end',
        'end',
        f'begin Label id = message; location = 1022, 1259; size = 800, 89; font = {FONT}, 30, false, false; end',
        'begin Frame',
        '  id = cc_league_frame; location = 1896, 652; size = 622, 178; visible = false;',
        '  background_colour = argb(230, 8, 8, 12);',
        f'  begin Label id = league_description_label; location = 18, 18; size = 587, 142; font = {FONT}, 27, false, false;',
        '  end',
        'end',
        'begin Frame',
        '  id = class_info; location = 89, 593; size = 830, 593;',
        f'  begin AdvancedLabel id = class_name; location = 0, 0; size = 830, 89; font = {FONT}, 47, false, false;',
        '    foreground_colour = $globalTitleTextColour; end',
        f'  begin AdvancedLabel id = class_description; location = 0, 104; size = 830, 444; font = {FONT}, 30, false, false;',
        '    foreground_colour = $globalTitleTextColour; end',
        'end',
    ]
    return "\r\n".join(lines) + "\r\n"


# The guard's six lines and the classes' introductions, all one second-long tone.
VOICE_SOURCE = "Audio/Music/MainMenu.ogg"
VOICES = [f"Audio/Dialogue/{name}.ogg" for name in
          ("Guard_1", "GuardPersonal_1", "Guard_2", "Guard_3", "GuardPersonal_2", "Guard_4")]
VOICES += [f"Audio/Dialogue/Character/{path}.ogg" for path in
           ("Str/Intro/PCMa01", "Dex/Intro/Ranger_01", "Int/Intro/Witch_01", "StrDex/Intro/Duelist_01",
            "StrInt/Intro/T01", "DexInt/Intro/Shadow_01")]


def write_voices() -> None:
    for voice in VOICES:
        target = ROOT / voice
        target.parent.mkdir(parents=True, exist_ok=True)
        shutil.copyfile(ROOT / VOICE_SOURCE, target)


def checked(size: tuple, images: list) -> None:
    width, height = size
    for name, x, y, w, h in images:
        assert x % 4 == 0 and y % 4 == 0 and w % 4 == 0 and h % 4 == 0 and x + w <= width and y + h <= height, name


def main() -> None:
    checked(SIZE, IMAGES)
    checked(CREATION_SIZE, CREATION_IMAGES)
    lines = dxt1_atlas(ATLAS, SIZE, IMAGES) + dxt1_atlas(CREATION_ATLAS, CREATION_SIZE, CREATION_IMAGES)
    text = "\r\n".join(lines) + "\r\n"
    (ROOT / DEFINITIONS).write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))
    (ROOT / CREATION_LAYOUT).write_bytes(b"\xff\xfe" + creation_layout().encode("utf-16-le"))
    write_voices()


if __name__ == "__main__":
    main()
