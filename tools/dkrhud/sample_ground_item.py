#!/usr/bin/env python3
"""Writes the sample ground item's object types: Metadata/Sample/GroundItem.ot (placed,
animated over the plain item look (tools/dkritem/sample_items.py) until an item's own look
replaces it, holding a dropped item) and its client file GroundItem.otc (drawn and
targetable, so the world labels name it, and sounding as its item lands), and its line in
the object register, Metadata/GameObjectRegister (a server that drops an item names the
type by its key, which the client finds only through the register). The play scene's
allocation clock and the world labels' benchmark drop their items on it. Run from the
repository root after tools/dkritem/sample_items.py; the output is committed."""
import sys
from pathlib import Path

sys.path.insert(0, str(Path(__file__).parent.parent / "dkrterrain"))
from sample_area import object_type, registered  # noqa: E402

ROOT = Path("content/files")
GROUND_ITEM = "Metadata/Sample/GroundItem"
LOOK = "Art/Models/Items/Sample/Plain.ao"


def main() -> None:
    files = {
        f"{GROUND_ITEM}.ot": object_type([("Positioned", []),
                                          ("Animated", [f'animated_object = "{LOOK}"']),
                                          ("WorldItem", [])]),
        f"{GROUND_ITEM}.otc": object_type([("Render", []), ("Targetable", []), ("ClientWorldItem", [])]),
        "Metadata/GameObjectRegister": registered(GROUND_ITEM),
    }
    for path, data in files.items():
        (ROOT / path).parent.mkdir(parents=True, exist_ok=True)
        (ROOT / path).write_bytes(data)


if __name__ == "__main__":
    main()
