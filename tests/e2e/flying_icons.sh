# The flying icons' sample scene runs on its own: every icon it spawns arrives, the counter ends at the icon
# count, and no icon is left behind.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

scene="$(python3 -c 'import json,sys
print(json.load(open(sys.argv[1]))["scenes"].index("scenes/flying_icons.json"))' "$src/content/project.json")"
game="$(python3 -c 'import json,sys
print(json.load(open(sys.argv[1]))["scenes"].index("scenes/game.json"))' "$src/content/project.json")"
[ "$scene" -gt "$game" ] || { echo "the sample must come after the game scene in the build"; exit 1; }

run() {  # seconds dump-file
  "$bin" --headless --scene "$scene" --seconds "$1" --seed 4 --data-dir "$work/data" --dump "$2" \
    >"$work/out.txt" 2>"$work/err.txt" || { echo "exit $?"; cat "$work/err.txt"; exit 1; }
  grep -q ", 0 faults" "$work/err.txt" || { echo "faults in the run:"; cat "$work/err.txt"; exit 1; }
}
run 8 "$work/end.json"
run 1.5 "$work/mid.json"

python3 - "$src/tests/e2e" "$work" <<'PY'
import sys
sys.path.insert(0, sys.argv[1])
from dump_query import Dump
work = sys.argv[2]
end = Dump(work + "/end.json")
count = end.settings("ObjectManager", "ObjectManager")["ObjectCount"]
texts = end.texts()
assert texts.get("HUD/Counter") == str(count), f"counter shows {texts.get('HUD/Counter')!r}, not {count}"
left = [p for p, _ in end.objects() if p.startswith("ObjectManager/")]
assert not left, f"icons left: {left}"
mid = Dump(work + "/mid.json")
midText = mid.texts()["HUD/Counter"]
flying = [p for p, _ in mid.objects() if p.startswith("ObjectManager/")]
assert 0 < int(midText) < count and flying, f"at 1.5 s: counter {midText}, {len(flying)} in flight"
print(f"ok: {count} icons arrived; at 1.5 s {midText} had, {len(flying)} were in flight")
PY
