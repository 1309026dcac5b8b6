# From the loading scene, through the bar, into the game scene: the level ends and the result popup shows the
# ranked kingdoms, the title that the run printed, and the restart button.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

"$bin" --headless --seconds 130 --seed 1 --data-dir data --dump end.json >out.txt 2>err.txt || {
  echo "territory failed: $?"; cat err.txt; exit 1; }

loads="$(grep -o 'scene "[a-z]*" (build index [0-9]*) loaded' err.txt || true)"
expected=$'scene "loading" (build index 0) loaded\nscene "game" (build index 1) loaded'
[ "$loads" = "$expected" ] || { echo "expected the loading scene, then the game scene once:"; echo "$loads"; exit 1; }
grep -q ', 0 faults$' err.txt || { echo "faults in the run:"; cat err.txt; exit 1; }
title="$(grep -E '^YOU (WIN|LOSE)!$' out.txt)" || { echo "no title printed"; cat out.txt; exit 1; }

PYTHONPATH="$2/tests/e2e" python3 - "$title" <<'PY'
import sys
from dump_query import Dump
title = sys.argv[1]
dump = Dump("end.json")
settings, scale, find = dump.settings, dump.scale, dump.find

popup = "Popups/ResultPopup"
assert settings(popup, "CanvasGroup")["alpha"] == 1, "the result popup is not open"
assert settings(popup + "/Panel/TitleImage/TitleText", "Text")["text"] == title, "the popup's title is not " + title
panel = scale(popup + "/Panel")
rows = [find(popup + "/Panel/Row%d" % i) for i in range(4)]
assert all(r["runtime"]["activeInHierarchy"] for r in rows), "a row per kingdom: four rows shown"
assert all(abs(scale(popup + "/Panel/Row%d" % i) - panel) < 1e-3 for i in range(4)), "the rows have popped in"
assert abs(scale(popup + "/Panel/RestartButton") - panel) < 1e-3, "the restart button has popped in"
print("ok: result popup open with four rows, the title %s and the restart button" % title)
PY
