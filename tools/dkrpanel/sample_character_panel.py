#!/usr/bin/env python3
"""Writes the character panel's sample row file,
Metadata/character_panel_stats_descriptions.txt (UTF-16LE with a byte-order mark): a
summary of life, mana and energy shield for the player, a defence tab and a skill tab,
over the stats the sample Data/Stats.dat names.
Run from the repository root; the output is committed."""
from pathlib import Path

TARGET = "Metadata/character_panel_stats_descriptions.txt"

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


def main() -> None:
    root = Path(__file__).resolve().parent.parent.parent / "content" / "files"
    target = root / TARGET
    target.write_bytes(b"\xff\xfe" + text().encode("utf-16-le"))


if __name__ == "__main__":
    main()
