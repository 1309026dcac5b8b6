# The road of one purchase in the game scene, driven by scripted pointer input.
#   poor: with 5 coins every card press shows "Not enough Coins" for 2 s, and nothing else changes;
#   rich: with 100 coins a card dragged onto a free cell of the player's kingdom places its building there, takes
#         its cost from the balance and the economy file and deals a new card; the next buildings, released over
#         a neutral cell, an enemy cell, a rock and the occupied cell, fly back and cost nothing.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
src="$2"
content="$src/content"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

run() {  # run NAME SECONDS INPUT [more territory arguments]
  local name="$1" seconds="$2" input="$3"
  shift 3
  "$bin" --headless --content "$content" --scene 1 --seed 7 --data-dir "$name" --seconds "$seconds" \
    --input "$input" "$@" >"$name.out" 2>"$name.err" || { echo "$name: territory failed: $?"; cat "$name.err"; exit 1; }
  grep -q ', 0 faults$' "$name.err" || { echo "$name: faults in the run:"; cat "$name.err"; exit 1; }
}

# The saves of a first short run, then the balance set in the economy file (its last value before the end).
balance() {  # balance DIR COINS
  "$bin" --headless --content "$content" --scene 1 --data-dir "$1" --frames 2 >/dev/null 2>&1
  python3 - "$1/economy.dat" "$2" <<'PY'
import struct, sys
path, coins = sys.argv[1], int(sys.argv[2])
b = bytearray(open(path, "rb").read())
assert b[-1] == 0x0B, "economy.dat does not end with a message end"
b[-5:-1] = struct.pack("<i", coins)
open(path, "wb").write(b)
PY
}

# Cards sit at x 97, 270 and 443, y 111 (pixels from the bottom left of 540 x 960); the building is drawn
# 2.5 units (125 px) above the finger, so the finger goes 125 px below the cell it aims at.
cat >poor.json <<'JSON'
[{"t": 1.0, "type": "down", "x": 97, "y": 111}, {"t": 1.1, "type": "up"},
 {"t": 1.5, "type": "down", "x": 270, "y": 111}, {"t": 1.6, "type": "up"},
 {"t": 2.0, "type": "down", "x": 443, "y": 111}, {"t": 2.1, "type": "up"}]
JSON
balance poor 5
cp -r poor poor_late
run poor 2.3 poor.json --dump poor.json.dump --screenshot toast.png@1.4
run poor_late 4.5 poor.json --dump poor_late.dump

cat >rich.json <<'JSON'
[{"t": 1.0, "type": "down", "x": 97, "y": 111},
 {"t": 1.1, "type": "move", "at": "Blue/Cell_3_3", "dy": -125, "duration": 0.4},
 {"t": 1.8, "type": "up"},
 {"t": 2.5, "type": "down", "x": 97, "y": 111},
 {"t": 2.6, "type": "move", "at": "Board/Cells/Cell_4_7", "dy": -125, "duration": 0.4},
 {"t": 3.3, "type": "up"},
 {"t": 4.0, "type": "down", "x": 270, "y": 111},
 {"t": 4.1, "type": "move", "at": "Red/Cell_7_10", "dy": -125, "duration": 0.4},
 {"t": 4.8, "type": "up"},
 {"t": 5.5, "type": "down", "x": 443, "y": 111},
 {"t": 5.6, "type": "move", "at": "Board/Cells/Cell_5_4", "dy": -125, "duration": 0.4},
 {"t": 6.3, "type": "up"},
 {"t": 7.0, "type": "down", "x": 270, "y": 111},
 {"t": 7.1, "type": "move", "at": "Blue/Cell_3_3", "dy": -125, "duration": 0.4},
 {"t": 7.8, "type": "up"}]
JSON
balance rich0 100
# The castle pays for its troops' visits meanwhile, so the balance is read just before and just after each release.
for t in 1.78 1.82 3.28 3.32 4.78 4.82 6.28 6.32 7.78 7.82; do
  cp -r rich0 "rich_$t"
  run "rich_$t" "$t" rich.json --dump "rich_$t.dump"
done
cp -r rich0 rich
run rich 8.6 rich.json --dump rich.dump --screenshot drag.png@1.45 --screenshot placed.png@2.3 \
  --screenshot back.png@8.0

PYTHONPATH="$src/tests/e2e" python3 - "$content" <<'PY'
import json, os, struct, sys
from dump_query import Dump
content = sys.argv[1]
kinds = {}  # template root name -> cost
for f in os.listdir(os.path.join(content, "data")):
    d = json.load(open(os.path.join(content, "data", f)))
    if d.get("type") == "BuildingDataSO":
        t = json.load(open(os.path.join(content, "templates", d["settings"]["buildingPrefab"].split(":")[1] + ".json")))
        kinds[t["name"]] = d["settings"]["buildingCost"]

def load(path):
    return Dump(path)

def objects(dump):
    return dump.objects()

def find(dump, path):
    return dump.find(path)

def active(o):
    return o["runtime"]["activeInHierarchy"]

def texts(dump, path):
    return [t["text"] for t in dump.data["texts"] if t["object"] == path]

def coins_saved(d):
    return struct.unpack("<i", open(d + "/economy.dat", "rb").read()[-5:-1])[0]

def shown_cards(dump):
    row = find(dump, "Shop/CardRow")
    return [c for c in row.get("children", []) if active(c)]

def owner(o):
    for c in o["components"]:
        if "owner" in c.get("settings", {}) and "isDebug" in c["settings"]:
            return c["settings"]["owner"]
    return None

def buildings(dump):
    """The buildings that came out of the shop: the computer kingdoms' own ones have their owner set."""
    return [(p, o) for p, o in objects(dump)
            if "/" not in p and o.get("name") in kinds and owner(o) in (None, "@blue#Kingdom")]

# poor: the toast is up, nothing bought, nothing on the board
dump = load("poor.json.dump")
assert active(find(dump, "Toast/Area/Panel")), "the toast is shown after the presses"
assert texts(dump, "Toast/Area/Panel/Text") == ["Not enough Coins"], texts(dump, "Toast/Area/Panel/Text")
assert texts(dump, "HUD/TopBar/CoinCounter/CoinText") == ["5"], texts(dump, "HUD/TopBar/CoinCounter/CoinText")
assert coins_saved("poor") == 5
assert len(shown_cards(dump)) == 3, "the cards stay"
assert not [b for b in buildings(dump) if active(b[1])], "no building leaves the shop"
late = load("poor_late.dump")
assert not active(find(late, "Toast/Area/Panel")), "the toast hides 2 s after its last arrival"
print("ok: poor: 'Not enough Coins' for each press, then hidden; balance 5 kept")

# rich: one building on Blue/Cell_3_3, paid once; the four others flew back
dump = load("rich.dump")
cell = find(dump, "Blue/Cell_3_3")
placed = [(p, o) for p, o in buildings(dump) if active(o)]
assert len(placed) == 1, "one building on the board, not %d" % len(placed)
name, building = placed[0]
cost = kinds[name]
pos, cpos = building["transform"]["position"], cell["transform"]["position"]
assert abs(pos[0] - cpos[0]) < 1e-3 and abs(pos[1] - cpos[1]) < 1e-3, (pos, cpos)
assert owner(building) == "@blue#Kingdom", owner(building)
cell_settings = next(c["settings"] for c in cell["components"] if c["type"] == "GridCellComponent")
assert cell_settings["unusable"], "the cell is taken"
assert len(shown_cards(dump)) == 3, "every returned card is back"

def counter(d):
    return int(texts(load("rich_%s.dump" % d), "HUD/TopBar/CoinCounter/CoinText")[0])

releases = [("1.78", "1.82", cost, "the free cell"), ("3.28", "3.32", 0, "a neutral cell"),
            ("4.78", "4.82", 0, "an enemy cell"), ("6.28", "6.32", 0, "a rock"), ("7.78", "7.82", 0, "the occupied cell")]
for before, after, paid, where in releases:
    assert counter(before) - counter(after) == paid, "release over %s: %d -> %d" % (where, counter(before), counter(after))
    assert coins_saved("rich_" + after) == counter(after), "the economy file follows the balance"
    assert len(shown_cards(load("rich_%s.dump" % after))) == (3 if paid else 2), "after the release over " + where
for p, o in buildings(dump):
    if o is not building:
        assert not active(o) and owner(o) is None, "a returned building waits in the pool: " + p
print("ok: rich: %s placed on Blue/Cell_3_3 for %d coins at the release (saved), a new card dealt at once; "
      "four releases elsewhere flew back for free" % (name, cost))
PY
for shot in toast.png drag.png placed.png back.png; do [ -s "$shot" ] || { echo "no screenshot $shot"; exit 1; }; done
if [ -n "${PURCHASE_SHOTS:-}" ]; then cp toast.png drag.png placed.png back.png "$PURCHASE_SHOTS/"; fi
