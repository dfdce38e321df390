#!/usr/bin/env python3
"""Writes the sample NPC, Aria the trader, whom the loopback world stands in SampleDungeon:
her row of Data/NPCs.dat (her name, her figure (the sample Int class's) and her greeting, the voice lines of
sample_npc_shop_art.py), her three talks in Data/NPCTalk.dat (who she is, a speech;
buying and selling, which the server answers with its shop and its sale) with their
lines in Data/NPCTextAudio.dat, and the NPC object types she is made of,
Metadata/NPC/NPC.ot and its client half (drawn, targetable, her name on her label). Run
from the repository root; the output is committed."""
import struct
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent.parent / "dkrterrain"))
from sample_area import NONE, Table, object_type  # noqa: E402

ROOT = Path("content/files")
NPC_ID = "Metadata/NPC/Sample/Aria"
FIGURE = "Art/Models/Sample/Hold/int.ao"
GREETING = "Audio/Dialogue/Sample/Aria_Greeting.ogg"
# No talk raises the marker: none has a quest flag (485 stands for none).
NO_QUEST_FLAG = 485
# The flag that would grey a talk out; no quest sets it.
NEVER_SET = 500

# talk number, option text, menu group, line id, line text, voice
TALKS = [
    (0, "Who are you?", 0, "Aria_Speech",
     "I am Aria. I trade in whatever the beetles leave behind, and I sell what keeps you alive down here.",
     "Audio/Dialogue/Sample/Aria_Speech.ogg"),
    (1, "Purchase Items", 1, "Aria_Purchase", "Take a look.", ""),
    (2, "Sell Items", 1, "Aria_Sell", "Show me what you found.", ""),
]


def tables():
    npcs = Table(72)
    row = npcs.row()
    # The clip she plays while she stands: her figure's "idle".
    struct.pack_into("<IIII", row, 0, npcs.text(NPC_ID), npcs.text("Aria the Trader"), npcs.text(FIGURE), npcs.text("idle"))
    struct.pack_into("<I", row, 24, npcs.text(""))
    for at in (28, 40, 56):
        npcs.list(row, at, [])
    struct.pack_into("<I", row, 52, npcs.text(""))
    greeting = npcs.text(GREETING)
    offset = len(npcs.block)
    npcs.block.extend(struct.pack("<I", greeting))
    struct.pack_into("<II", row, 64, 1, offset)

    lines = Table(20)
    talks = Table(80)
    for index, (number, option, group, line_id, text, voice) in enumerate(TALKS):
        line = lines.row()
        struct.pack_into("<IIIII", line, 0, lines.text(line_id), NONE, 0, lines.text(text), lines.text(voice))
        talk = talks.row()
        struct.pack_into("<III", talk, 0, 0, 0, number)
        struct.pack_into("<I", talk, 12, talks.text(option))
        talks.list(talk, 16, [])
        talks.list(talk, 24, [])
        struct.pack_into("<III", talk, 36, talks.text(""), talks.text(""), NO_QUEST_FLAG)
        struct.pack_into("<IIII", talk, 48, group, NONE, 0, NEVER_SET)
        talks.list(talk, 64, [])
        talks.list(talk, 72, [index])
    return {"Data/NPCs.dat": npcs.data(), "Data/NPCTalk.dat": talks.data(), "Data/NPCTextAudio.dat": lines.data()}


def main():
    files = tables()
    # An NPC's row gives her type its figure; the server sends her talkable state.
    files["Metadata/NPC/NPC.ot"] = object_type([("Positioned", []), ("Animated", []), ("NPC", [])])
    files["Metadata/NPC/NPC.otc"] = object_type([("Render", []), ("Targetable", []), ("ClientNPC", [])])
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)


if __name__ == "__main__":
    main()
