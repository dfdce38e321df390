#!/usr/bin/env python3
"""Writes the character panel's sample content: its row file,
Metadata/character_panel_stats_descriptions.txt (a summary of life, mana and energy
shield for the player, two player tabs and a skill tab, over the stats the sample
Data/Stats.dat names); its layout, Metadata/UI/InGameState/CharacterPanel/CharacterPanel.ui;
and the art it alone uses (the skill strip's selection frame) in one DXT1 atlas,
Art/2DArt/UIImages/SampleCharacterPanel.dds, with its definition file
Metadata/UI/InGameState/CharacterPanelImageDefinitions.txt, listed in
Metadata/UI/UISettings.xml. Text files are UTF-16LE with a byte-order mark.
Run from the repository root; the output is committed."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent.parent / "dkritem"))
from sample_tooltip_art import write_atlas  # noqa: E402

TARGET = "Metadata/character_panel_stats_descriptions.txt"
LAYOUT = "Metadata/UI/InGameState/CharacterPanel/CharacterPanel.ui"
ATLAS = "Art/2DArt/UIImages/SampleCharacterPanel.dds"
DEFINITIONS = "Metadata/UI/InGameState/CharacterPanelImageDefinitions.txt"
SETTINGS = "Metadata/UI/UISettings.xml"

# The panel's named children; the panel adds the class icon, summary table and the lower
# box in code.
LAYOUT_TEXT = """// The character panel's layout: name, area, difficulty and level over the three
// attributes and the summary frame.
include "Metadata/UI/Common/Constants.ui"
<DEFINITIONS>
begin Label id = label_character_name; location = 290, 128; auto_size = false; size = 405, 40;
  text_align = MiddleCentre; font = "DejaVu Sans", 28, false, false; foreground_colour = $characterNameColour; end
begin Picture id = pic_difficulty_icon; location = 700, 136; end
begin Label id = label_area_name; location = 290, 172; auto_size = false; size = 405, 28;
  text_align = MiddleCentre; font = "DejaVu Sans", $globalFontSizeMediumLarge, false, false;
  foreground_colour = $globalTextColour; end
begin Label id = label_level; location = 440, 206; auto_size = false; size = 105, 36;
  text_align = MiddleCentre; font = "DejaVu Sans", 26, true, false; foreground_colour = $globalTitleTextColour; end
begin Label id = label_strength; location = 150, 262; auto_size = false; size = 200, 28;
  text_align = MiddleCentre; font = "DejaVu Serif", $globalFontSizeMediumLarge, false, false;
  foreground_colour = rgb(220, 120, 100); end
begin Label id = label_dexterity; location = 393, 262; auto_size = false; size = 200, 28;
  text_align = MiddleCentre; font = "DejaVu Serif", $globalFontSizeMediumLarge, false, false;
  foreground_colour = rgb(130, 210, 120); end
begin Label id = label_intelligence; location = 636, 262; auto_size = false; size = 200, 28;
  text_align = MiddleCentre; font = "DejaVu Serif", $globalFontSizeMediumLarge, false, false;
  foreground_colour = rgb(120, 160, 230); end
begin Label id = label_strength_value; location = 150, 292; auto_size = false; size = 200, 32;
  text_align = MiddleCentre; font = "DejaVu Sans", 24, true, false; foreground_colour = $globalTextColour; end
begin Label id = label_dexterity_value; location = 393, 292; auto_size = false; size = 200, 32;
  text_align = MiddleCentre; font = "DejaVu Sans", 24, true, false; foreground_colour = $globalTextColour; end
begin Label id = label_intelligence_value; location = 636, 292; auto_size = false; size = 200, 32;
  text_align = MiddleCentre; font = "DejaVu Sans", 24, true, false; foreground_colour = $globalTextColour; end
begin Frame id = frame_character_summary; location = 200, 344; size = 586, 150;
  font = "DejaVu Sans", $globalFontSizeNormal, false, false; foreground_colour = $globalTextColour;
  background_colour = argb(160, 10, 10, 14); end
"""

RECORDS = [
    # context, group, title (as written), block lines
    ("player", '"Summary"', '"Life"', ["1 maximum_life", "1", '# "%1%"']),
    ("player", '"Summary"', '"Mana"', ["1 maximum_mana", "1", '# "%1%"']),
    ("player", '"Summary"', "<Energy Shield>", ["1 maximum_energy_shield", "1", '# "%1%"']),
    ("player", '"Defence"', "<default_title>", ["1 evasion_rating", "1", '# "%1%"']),
    ("player", '"Defence"', '"Life Regeneration\\nper second"',
     ["1 life_regeneration_per_minute", "1", '# "%1%" per_minute_to_per_second 1']),
    ("player", '"Offence"', "<Main Hand Accuracy>", ["1 main_hand_accuracy_rating", "1", '# "%1%"']),
    ("player", '"Offence"', "<Off Hand Accuracy>", ["1 off_hand_accuracy_rating", "1", '# "%1%"']),
    ("skill", '"Skill"', '"Level"', ["1 level", "1", '# "%1%"']),
    ("skill", '"Skill"', "<Mana Cost>", ["1 base_maximum_mana", "2", '0 "Do Not Display"', '# "%1%"']),
]


def text() -> str:
    lines = ['"stat_descriptions"', ""]
    for context, group, title, block in RECORDS:
        lines.append(f"description {context} {group} {title}")
        lines.extend(block)
        lines.append("")
    return "\r\n".join(lines)


def selection_frame(bx, by):
    """A gold ring two blocks wide, clear inside."""
    edge = bx in (0, 1, 22, 23) or by in (0, 1, 22, 23)
    return 0xFFE0B040 if edge else None


def write_utf16(path: Path, text: str) -> None:
    path.parent.mkdir(parents=True, exist_ok=True)
    path.write_bytes(b"\xff\xfe" + text.encode("utf-16-le"))


def main() -> None:
    root = Path(__file__).resolve().parent.parent.parent / "content" / "files"
    write_utf16(root / TARGET, text())
    write_utf16(root / LAYOUT, LAYOUT_TEXT.replace("\n", "\r\n"))
    write_atlas(ATLAS, DEFINITIONS, 128, 128, [
        ("Art/2DArt/UIImages/CharacterPanel/SkillSelectorSelectedFrame", 0, 0, 96, 96, selection_frame),
    ])
    settings = root / SETTINGS
    listed = settings.read_text(encoding="utf-8")
    entry = f'<ImageDefinitionList path="{DEFINITIONS}"/>'
    if entry not in listed:
        listed = listed.replace("</Settings>", f"  {entry}\n</Settings>")
        settings.write_text(listed, encoding="utf-8")


if __name__ == "__main__":
    main()
