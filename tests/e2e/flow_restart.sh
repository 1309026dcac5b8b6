# The music switched off in the settings, the level played to its end, then a double tap on the result popup's
# restart (the second press comes before the growing mask covers the button): the game scene reloads once behind
# the mask, with the balance and the switches as they were.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

# Times are seconds since the start, the loading scene included (the level ends about 122 s in).
cat >input.json <<'JSON'
[{"t": 5.0, "type": "down", "at": "SettingsButton"}, {"t": 5.1, "type": "up"},
 {"t": 6.0, "type": "down", "at": "MusicSwitch"}, {"t": 6.1, "type": "up"},
 {"t": 7.0, "type": "down", "at": "CloseButton"}, {"t": 7.1, "type": "up"},
 {"t": 125.0, "type": "down", "at": "ResultPopup/Panel/RestartButton"}, {"t": 125.02, "type": "up"},
 {"t": 125.04, "type": "down"}, {"t": 125.06, "type": "up"}]
JSON

# A player past the tutorial: its message panel would cover the settings button.
for d in before data; do mkdir -p $d && echo '{"TUTORIAL_ID_": 100, "isTutorialFinished": 1}' >$d/preferences.json; done

# The same run stopped just before the restart gives the balance to keep.
"$bin" --headless --seconds 124.9 --seed 1 --data-dir before --input input.json >/dev/null 2>before.txt || {
  echo "territory failed: $?"; cat before.txt; exit 1; }
"$bin" --headless --seconds 126.2 --seed 1 --data-dir data --input input.json --dump after.json \
  --screenshot covered.png@125.4 >out.txt 2>err.txt || { echo "territory failed: $?"; cat err.txt; exit 1; }

grep -q ', 0 faults$' err.txt || { echo "faults in the run:"; cat err.txt; exit 1; }
[ "$(grep -c '^YOU \(WIN\|LOSE\)!$' out.txt)" -eq 1 ] || { echo "the level must end once before the restart"; exit 1; }
games="$(grep -c 'scene "game" (build index 1) loaded' err.txt || true)"
[ "$games" -eq 2 ] || { echo "the game scene loaded $games times, not twice (start and one reload)"; cat err.txt; exit 1; }
[ -s covered.png ] || { echo "no screenshot of the mask"; exit 1; }

PYTHONPATH="$2/tests/e2e" python3 - <<'PY'
from dump_query import Dump
dump = Dump("after.json")
texts = dump.texts()
settings, find = dump.settings, dump.find

assert dump.data["activeScene"] == "game", dump.data["activeScene"]
# The economy record ends with the coin balance (32-bit, little-endian) and the message end.
kept = int.from_bytes(open("before/economy.dat", "rb").read()[-5:-1], "little", signed=True)
now = int.from_bytes(open("data/economy.dat", "rb").read()[-5:-1], "little", signed=True)
assert now == kept, "the balance changed across the reload: %d -> %d" % (kept, now)
counter = texts["HUD/TopBar/CoinCounter/CoinText"]
def short(n):  # the counter's number format
    for limit, div, places, unit in ((100_000_000, 100_000, 1, "M"), (1_000_000, 10_000, 2, "M"),
                                     (100_000, 100, 1, "k"), (10_000, 10, 2, "k")):
        if n >= limit:
            units = (n + div // 2) // div
            return ("%d.%0*d" % (units // 10**places, places, units % 10**places)).rstrip("0").rstrip(".") + unit
    return "{:,}".format(n)
assert counter == short(kept), "the reloaded counter shows %s, the balance is %d" % (counter, kept)
assert texts["HUD/TopBar/Timer"] == "01:59", "the level restarted: " + texts["HUD/TopBar/Timer"]
assert settings("Popups/ResultPopup", "CanvasGroup")["alpha"] == 0, "the new scene's result popup is closed"
assert not find("Transition/Mask")["runtime"]["activeInHierarchy"], "the mask is gone again"
assert settings("Popups/SettingsPopup/Panel/MusicRow/MusicSwitch", "Slider")["value"] == 0, "the music switch shows off"
assert settings("Popups/SettingsPopup/Panel/SoundRow/SoundSwitch", "Slider")["value"] == 1, "effects still on"
assert settings("AudioManager/Music", "AudioSource")["volume"] == 0, "the music stays off after the reload"

pref = open("data/preference.dat", "rb").read()
assert pref[-4:-1] == bytes([0, 1, 1]), "preference.dat holds music off, effects and haptics on: %r" % pref[-4:]
print("ok: one reload behind the mask; the balance (%d) and the music switch kept" % kept)
PY
