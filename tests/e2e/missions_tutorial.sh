# A new player's first two sessions. First run, fresh data dir: the tutorial's message tells the player to drag a
# card onto a blue cell; the player buys a house (the first mission counts houses): the message goes, the first
# step ends, the mission completes and the chain moves on to the second mission, all kept in the preference file.
# Second run on the same data dir: the second mission shows at once and the tutorial goes on at its second step
# (the first, finished, never comes back); tapping through it finishes the tutorial, and a third run shows none.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
src="$2"
content="$src/content"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

run() {  # run DIR SECONDS [more territory arguments]
  local dir="$1" seconds="$2"
  shift 2
  "$bin" --headless --content "$content" --scene 1 --seed 3 --data-dir "$dir" --seconds "$seconds" "$@" \
    >"$dir.out" 2>"$dir.err" || { echo "$dir: territory failed: $?"; cat "$dir.err"; exit 1; }
  grep -q ', 0 faults$' "$dir.err" || { echo "$dir: faults in the run:"; cat "$dir.err"; exit 1; }
}

# With seed 3 the house is the third card (x 443); the castle's visits have paid for it by 8 s. The building is
# drawn above the finger, so the finger goes below the cell it aims at.
cat >buy.json <<'JSON'
[{"t": 8.5, "type": "down", "x": 443, "y": 111},
 {"t": 8.6, "type": "move", "at": "Blue/Cell_3_3", "dy": -118, "duration": 0.4},
 {"t": 9.3, "type": "up"}]
JSON
# The second step's message has fully appeared 4.2 s after it started (two frames in): a tap anywhere goes on.
cat >tap.json <<'JSON'
[{"t": 5.0, "type": "down", "x": 270, "y": 600}, {"t": 5.1, "type": "up"}]
JSON

run shown 5 --dump shown.dump --screenshot message.png@5
run first 12.5 --input buy.json --dump first.dump --screenshot complete.png@9.9 --screenshot burst.png@10.3 --screenshot next.png@11.4
cp first/preferences.json first.prefs
cp -r first second
run second 4.6 --dump second.dump
cp -r first finish
run finish 9 --input tap.json --dump finish.dump --screenshot banner.png@6.9 --screenshot hud.png@8.8
cp -r finish third
run third 5 --dump third.dump

PYTHONPATH="$src/tests/e2e" python3 - <<'PY'
import json
from dump_query import Dump

STEP1 = "Drag a card from the shop onto a blue cell to build there!"
STEP2 = "Missions up top count what you build. Finish one to start the next!"

def texts(dump, path):
    return [t["text"] for t in dump.data["texts"] if t["object"] == path]

def mission(dump):
    return texts(dump, "HUD/MissionBar/MissionText") + texts(dump, "HUD/MissionBar/ProgressText")

def prefs(d):
    return json.load(open(d + "/preferences.json"))

# the message on a fresh data dir, with the first mission
shown = Dump("shown.dump")
assert shown.active("TutorialPanel/DarkBg"), "the message panel shows"
assert texts(shown, "TutorialPanel/DarkBg/Bubble/Text") == [STEP1], texts(shown, "TutorialPanel/DarkBg/Bubble/Text")
assert shown.settings("TutorialPanel", "Canvas")["sortingOrder"] == 3, "the panel's canvas is raised"
assert mission(shown) == ["Build a House", "0 / 1"], mission(shown)
assert prefs("shown").get("TUTORIAL_ID_") == 1, prefs("shown")
print("ok: fresh data dir: the tutorial message '%s' over the board; mission 'Build a House' 0 / 1" % STEP1)

# the purchase: the first step ended, the house counted, the first mission ended, the second shown
p = json.load(open("first.prefs"))
expected = {"TUTORIAL_ID_": 2, "Current Progress 1": 1, "Is Ended 1": 1, "Current Mission": 1}
for k, v in expected.items():
    assert p.get(k) == v, "preference %r: %r, not %r (%r)" % (k, p.get(k), v, p)
assert "isTutorialFinished" not in p, p
first = Dump("first.dump")
assert mission(first) == ["Build 2 Coffee Shops", "0 / 2"], mission(first)
assert not first.active("TutorialHints/DragHint"), "the first step's hint is gone"
assert texts(first, "TutorialPanel/DarkBg/Bubble/Text") == [STEP2], "the second step follows the first"
print("ok: the house ended step 1 and mission 1; stored:", {k: p[k] for k in expected})

# the second run: the next mission at once, the tutorial at its second step, the first never again
second = Dump("second.dump")
assert mission(second) == ["Build 2 Coffee Shops", "0 / 2"], mission(second)
assert not second.active("TutorialHints/DragHint"), "the finished first step does not show"
assert texts(second, "TutorialPanel/DarkBg/Bubble/Text") == [STEP2], texts(second, "TutorialPanel/DarkBg/Bubble/Text")
assert prefs("second")["TUTORIAL_ID_"] == 2 and prefs("second")["Current Mission"] == 1, prefs("second")
print("ok: second run: mission 'Build 2 Coffee Shops' 0 / 2 shown; tutorial at step 2, step 1 not shown")

# tapping through the last step finishes the tutorial; a later run shows none of it
assert prefs("finish").get("TUTORIAL_ID_") == 3 and prefs("finish").get("isTutorialFinished") == 1, prefs("finish")
finish = Dump("finish.dump")
assert not finish.active("TutorialPanel/DarkBg") and not finish.active("TutorialPanel/Complete"), "panel and banner gone"
assert finish.settings("TutorialPanel", "Canvas")["sortingOrder"] == -1, "the panel's canvas is lowered"
third = Dump("third.dump")
assert not third.active("TutorialPanel/DarkBg"), "a finished tutorial never shows again"
assert not third.active("TutorialHints/DragHint") and not third.active("TutorialHints/MissionHint")
assert mission(third) == ["Build 2 Coffee Shops", "0 / 2"], mission(third)
print("ok: the last step stored isTutorialFinished = 1; the next run shows no tutorial")
PY
for shot in message.png complete.png burst.png next.png banner.png hud.png; do
  [ -s "$shot" ] || { echo "no screenshot $shot"; exit 1; }
done
if [ -n "${MISSION_SHOTS:-}" ]; then cp message.png complete.png burst.png next.png banner.png hud.png "$MISSION_SHOTS/"; fi
