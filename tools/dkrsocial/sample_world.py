#!/usr/bin/env python3
"""Writes the sample world map: the rows of two acts (Data/MapPins.dat: six locations in
act 1, among them a town, waypoints and one location without areas, three in act 2, and
the loopback world's SampleDungeon and SampleOutdoor with their waypoints in act 1;
Data/MapConnections.dat: the roads between them, one blocked until a quest clears it;
Data/Quest.dat, Data/QuestStates.dat and Data/QuestStaticRewards.dat: four quests with
their states, locations and rewards; Data/Difficulties.dat: three difficulties;
Data/VoteType.dat and Data/VoteState.dat: a vote to skip waves for a reward, and the
three states of its voters), and the
world panel's art: one DXT1 atlas, Art/2DArt/UIImages/SampleWorldPanel.dds (the act maps,
pin icons, connections, legend icon, quest frames, divider, tab label, pop-up cards and
the quest strip's background), its definition file
Metadata/UI/InGameState/WorldPanelImageDefinitions.txt, and a quest icon
Art/2DArt/UIImages/Quests/SampleQuest.dds. The world map's areas are rows of
Data/WorldAreas.dat (tools/dkrterrain/sample_area.py). Run from the repository root;
the output is committed."""
import struct
import sys
from pathlib import Path

HERE = Path(__file__).parent
sys.path.insert(0, str(HERE.parent / "dkritem"))
sys.path.insert(0, str(HERE.parent / "dkrterrain"))
from sample_tooltip_art import ROOT, rgb565, write_atlas, write_dds  # noqa: E402
from sample_area import AREAS, MAP_AREAS, NONE, Table  # noqa: E402

ATLAS = "Art/2DArt/UIImages/SampleWorldPanel.dds"
DEFINITIONS = "Metadata/UI/InGameState/WorldPanelImageDefinitions.txt"
QUEST_ICON = "Art/2DArt/UIImages/Quests/SampleQuest.dds"
WORLD = "Art/2DArt/UIImages/WorldPanel/"
POPUPS = "Art/2DArt/UIImages/WaypointPopups/"
CLEAR = None
NO_FLAG = 485
MAP_W, MAP_H = 496, 352


def area(area_id):
    """The row index of an area by its Id."""
    ids = [a[0] for a in AREAS] + [a[0] for a in MAP_AREAS]
    return ids.index(area_id)


def land(base, water):
    """An act map: land in bands of two shades, a winding river, a dark frame."""
    def paint(bx, by):
        if bx in (0, MAP_W // 4 - 1) or by in (0, MAP_H // 4 - 1):
            return 0xFF302418
        river = 40 + (bx * 7 // 10) % 12 - by // 3
        if abs(bx - (60 + (by * by) // 90 % 30)) < 2 or abs(river) < 1:
            return water
        return base if ((bx // 9) + (by // 7)) % 2 else (base - 0x00101008)
    return paint


def disc(colour, rim, size):
    n = size // 4
    def paint(bx, by):
        d = (bx - (n - 1) / 2) ** 2 + (by - (n - 1) / 2) ** 2
        if d > (n / 2) ** 2:
            return CLEAR
        return rim if d > (n / 2 - 1) ** 2 else colour
    return paint


def square(colour, rim):
    return lambda bx, by: rim if bx in (0, 7) or by in (0, 7) else colour


def flat(colour):
    return lambda bx, by: colour


def card(colour, band):
    """A pop-up card: a dark body with a lighter title band."""
    return lambda bx, by: band if 2 <= by <= 14 and 1 <= bx <= 126 else colour


def regions():
    icons = [
        ("VisitedWaypointPinIcon", disc(0xFF8090A0, 0xFF202020, 32)),
        ("ActivatedWaypointPinIcon", disc(0xFF40A0FF, 0xFF102040, 32)),
        ("ActivatedWaypointHighlightedPinIcon", disc(0xFFA0E0FF, 0xFFFFFFFF, 32)),
        ("VisitedPinIcon", disc(0xFFC8A060, 0xFF302010, 32)),
        ("RevealedPinIcon", disc(0xFF707070, 0xFF303030, 32)),
        ("VisitedQuestLocationIcon", lambda bx, by: 0xFFFFD020 if bx in (3, 4) or by in (3, 4) else CLEAR),
        ("RevealedQuestLocationIcon", lambda bx, by: 0xFFB09030 if bx in (3, 4) or by in (3, 4) else CLEAR),
        ("PlayerIcon", lambda bx, by: 0xFF30FF60 if abs(bx - 3.5) + abs(by - 3.5) < 4 else CLEAR),
        ("TownPinIcon", square(0xFFE0C040, 0xFF403010)),
        ("TownHighlightedPinIcon", square(0xFFFFF0A0, 0xFFFFFFFF)),
        ("ladder", lambda bx, by: 0xFFA07040 if bx in (1, 6) or by % 2 == 0 else CLEAR),
        ("LegendIcon", square(0xFF504030, 0xFFD0C0A0)),
        ("BrokenConnectionIcon", lambda bx, by: 0xFFE03020 if bx == by or bx == 7 - by else CLEAR),
        ("BrokenConnectionHighlightedIcon", lambda bx, by: 0xFFFFA080 if bx == by or bx == 7 - by else CLEAR),
    ]
    out = [
        (WORLD + "MapAct1", 0, 0, MAP_W, MAP_H, land(0xFF8C7A50, 0xFF305878)),
        (WORLD + "MapAct2", 0, 352, MAP_W, MAP_H, land(0xFF4E7040, 0xFF2C5068)),
        (WORLD + "MapAct3", 0, 352, MAP_W, MAP_H, land(0xFF4E7040, 0xFF2C5068)),
        (WORLD + "MapMaelstrom", 0, 0, MAP_W, MAP_H, land(0xFF8C7A50, 0xFF305878)),
        ("Art/2DArt/UIImages/CharacterPanel/SkillSelectorBackground", 0, 720, 480, 64,
         lambda bx, by: 0xFF504538 if bx in (0, 119) or by in (0, 15) else 0xFF201C18),
    ]
    for i, (name, paint) in enumerate(icons):
        out.append((WORLD + name, 512 + (i % 8) * 32, (i // 8) * 32, 32, 32, paint))
    out += [
        (WORLD + "Connection", 512, 64, 32, 8, flat(0xFFD8C8A0)),
        (WORLD + "ConnectionHighlighted", 544, 64, 32, 8, flat(0xFFFFE040)),
        (WORLD + "QuestFrameActive", 512, 80, 48, 48, lambda bx, by: 0xFFFFD040 if bx in (0, 11) or by in (0, 11) else CLEAR),
        (WORLD + "QuestFrameInactive", 560, 80, 48, 48, lambda bx, by: 0xFF606060 if bx in (0, 11) or by in (0, 11) else CLEAR),
        (WORLD + "Divider", 608, 80, 8, 48, flat(0xFF807058)),
        (WORLD + "DifficultyTabLabel", 624, 80, 128, 32, lambda bx, by: 0xFF3A3028 if by else 0xFF907858),
        (POPUPS + "WaypointIcon", 752, 80, 32, 32, disc(0xFF40A0FF, 0xFF102040, 32)),
        (POPUPS + "1_default", 512, 400, 512, 100, card(0xE0181410, 0xFF2A2418)),
        (POPUPS + "ShoreCamp", 512, 512, 512, 100, card(0xFF10202C, 0xFF204860)),
    ]
    return out


PINS = [
    # id, act, x, y, name, description, popup art, reveal flags, visit flag, areas, waypoint area
    ("shore_camp", 1, 70, 280, "Shore Camp", "A camp of castaways on the wet sand.", "ShoreCamp", [1], 2,
     ["1_1_town"], "1_1_town"),
    ("tidal_flats", 1, 170, 230, "Tidal Flats", "", "", [2], 3, ["1_1_2", "SampleArea"], "1_1_2"),
    ("salt_caves", 1, 150, 110, "Salt Caves", "Crystals grow in the dark.", "", [3], 4, ["1_1_3"], None),
    ("old_watch", 1, 310, 200, "Old Watch", "", "", [3], 5, ["1_1_4"], "1_1_4"),
    ("fallen_bridge", 1, 410, 120, "Fallen Bridge", "", "", [5], 6, ["1_1_5"], None),
    ("drowned_shrine", 1, 420, 290, "Drowned Shrine", "", "", [5], 7, [], None),
    ("forest_camp", 2, 80, 260, "Forest Camp", "", "", [10], 11, ["1_2_town"], "1_2_town"),
    ("riverways", 2, 230, 180, "Riverways", "", "", [11], 12, ["1_2_1"], "1_2_1"),
    ("broken_mill", 2, 380, 100, "Broken Mill", "", "", [12], 13, ["1_2_2"], None),
    # The loopback world's two waypoints: known once their waypoints are activated.
    ("sample_dungeon", 1, 250, 300, "Sample Dungeon", "Beetles crawl in its dark rooms.", "", [], 60,
     ["SampleDungeon"], "SampleDungeon"),
    ("sample_outdoor", 1, 250, 70, "Sample Outdoor", "Open ground under a pale sky.", "", [], 61,
     ["SampleOutdoor"], "SampleOutdoor"),
]

CONNECTIONS = [
    # pin a, pin b, blockage text, blockage shown flag, blockage cleared flag, route blocked, route unblocked
    (0, 1, "", 40, 41, NO_FLAG, NO_FLAG),
    (1, 2, "", 40, 41, NO_FLAG, NO_FLAG),
    (1, 3, "The old bridge has collapsed.", 20, 21, 20, 21),
    (2, 3, "", 40, 41, NO_FLAG, NO_FLAG),
    (3, 4, "", 40, 41, NO_FLAG, NO_FLAG),
    (4, 5, "", 40, 41, NO_FLAG, NO_FLAG),
    (6, 7, "", 40, 41, NO_FLAG, NO_FLAG),
    (7, 8, "", 40, 41, NO_FLAG, NO_FLAG),
    (9, 10, "", 40, 41, NO_FLAG, NO_FLAG),
]

QUESTS = [
    # id, act, name, states: (number, required, forbidden, text, completed, pins)
    ("stranded", 1, "Stranded", [
        (0, [50], [], "You found your way off the beach.", True, []),
        (1, [2], [], "Find the way to the Old Watch (%d %s when done).", False, [3]),
        (2, [], [], "Reach the Tidal Flats.", False, [1]),
    ]),
    ("salt_and_bone", 1, "Salt and Bone", [
        (0, [51], [], "The caves are quiet again.", True, []),
        (1, [3], [], "Search the Salt Caves and the Old Watch (%d %s when done).", False, [2, 3]),
    ]),
    ("collapsed_bridge", 1, "The Collapsed Bridge", [
        (0, [21], [], "The way to the watch is open again.", True, []),
        (1, [20], [], "Clear the fallen bridge to the Old Watch.", False, [3]),
    ]),
    ("into_the_forest", 2, "Into the Forest", [
        (0, [52], [], "The mill is yours.", True, []),
        (1, [10], [], "Follow the river to the Broken Mill.", False, [7, 8]),
    ]),
]

# flag, stat row, value (difficulty row 0: every difficulty)
REWARDS = [(50, 0, 10), (51, 1, -5)]
DIFFICULTIES = ["Standard", "Harsh", "Grim"]


def refs(table, row, at, indexes):
    table.list(row, at, indexes)


def u32_list(table, row, at, values):
    offset = len(table.block)
    for v in values:
        table.block.extend(struct.pack("<I", v))
    struct.pack_into("<II", row, at, len(values), offset)


def tables():
    pins = Table(88)
    for pin_id, act, x, y, name, description, art, reveal, visit, areas, waypoint in PINS:
        row = pins.row()
        struct.pack_into("<Iii", row, 0, pins.text(pin_id), x, y)
        way = area(waypoint) if waypoint else NONE
        indexes = [area(a) for a in areas]
        struct.pack_into("<II", row, 12, way, 0)
        refs(pins, row, 20, indexes)
        struct.pack_into("<II", row, 28, pins.text(name), pins.text(description))
        u32_list(pins, row, 36, reveal)
        struct.pack_into("<Ii", row, 44, visit, act)
        refs(pins, row, 52, indexes)
        refs(pins, row, 60, indexes)
        struct.pack_into("<IIII", row, 68, way, 0, way, 0)
        struct.pack_into("<I", row, 84, pins.text(art))

    connections = Table(36)
    for a, b, text, shown, cleared, blocked, unblocked in CONNECTIONS:
        row = connections.row()
        struct.pack_into("<IIIIIIIII", row, 0, a, 0, b, 0, cleared, connections.text(text), shown, unblocked, blocked)

    quests = Table(20)
    states = Table(49)
    for index, (quest_id, act, name, quest_states) in enumerate(QUESTS):
        row = quests.row()
        struct.pack_into("<IiIII", row, 0, quests.text(quest_id), act, quests.text(name), 0, quests.text(QUEST_ICON))
        for number, required, forbidden, text, completed, locations in quest_states:
            srow = states.row()
            struct.pack_into("<III", srow, 0, index, 0, number)
            u32_list(states, srow, 12, required)
            u32_list(states, srow, 20, forbidden)
            struct.pack_into("<IBI", srow, 28, states.text(text), int(completed), states.text(""))
            refs(states, srow, 37, locations)
            struct.pack_into("<I", srow, 45, 0)

    rewards = Table(28)
    for flag, stat, value in REWARDS:
        row = rewards.row()
        struct.pack_into("<IiIIiII", row, 0, flag, 0, stat, 0, value, 0, 0)

    # The vote's question takes the reward of its number (the first reward row).
    votes = Table(20)
    row = votes.row()
    struct.pack_into("<IIIII", row, 0, votes.text("SkipWaves"), votes.text("Skip the remaining waves and forfeit %d %s?"),
                     votes.text("Skip"), votes.text("Stay"), 1)
    voter_states = Table(8)
    for name in ("Undecided", "Skip", "Stay"):
        row = voter_states.row()
        struct.pack_into("<II", row, 0, voter_states.text(name), voter_states.text(name))

    difficulties = Table(12)
    for name in DIFFICULTIES:
        row = difficulties.row()
        struct.pack_into("<III", row, 0, difficulties.text(name), 0, 0)

    return {
        "Data/MapPins.dat": pins.data(),
        "Data/MapConnections.dat": connections.data(),
        "Data/Quest.dat": quests.data(),
        "Data/QuestStates.dat": states.data(),
        "Data/QuestStaticRewards.dat": rewards.data(),
        "Data/Difficulties.dat": difficulties.data(),
        "Data/VoteType.dat": votes.data(),
        "Data/VoteState.dat": voter_states.data(),
    }


def main():
    write_atlas(ATLAS, DEFINITIONS, 1024, 1024, regions())
    (ROOT / QUEST_ICON).parent.mkdir(parents=True, exist_ok=True)
    write_dds(QUEST_ICON, 32, 32, {(bx, by): rgb565(0xFFB04020 if (bx + by) % 3 else 0xFFE0C060)
                                   for bx in range(8) for by in range(8)})
    for path, data in tables().items():
        (ROOT / path).write_bytes(data)


if __name__ == "__main__":
    main()
