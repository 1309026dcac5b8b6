# The settings button opens the settings popup; pressing its effects and music switches turns both off: the
# preference file holds the new switches at once, the knobs show off, and the music source falls silent.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

cat >input.json <<'JSON'
[{"t": 5.0, "type": "down", "at": "SettingsButton"}, {"t": 5.1, "type": "up"},
 {"t": 6.0, "type": "down", "at": "SoundSwitch"}, {"t": 6.1, "type": "up"},
 {"t": 6.5, "type": "down", "at": "MusicSwitch"}, {"t": 6.6, "type": "up"}]
JSON

# A player past the tutorial: its message panel would cover the settings button.
mkdir -p data && echo '{"TUTORIAL_ID_": 100, "isTutorialFinished": 1}' >data/preferences.json
"$bin" --headless --seconds 7.5 --data-dir data >/dev/null 2>first.txt || { echo "territory failed"; cat first.txt; exit 1; }
before="$(od -An -tx1 data/preference.dat | tr -d ' \n')"
"$bin" --headless --seconds 7.5 --data-dir data --input input.json --dump open.json >out.txt 2>err.txt || {
  echo "territory failed: $?"; cat err.txt; exit 1; }
grep -q ', 0 faults$' err.txt || { echo "faults in the run:"; cat err.txt; exit 1; }
after="$(od -An -tx1 data/preference.dat | tr -d ' \n')"
# The record ends with the three switches (music, effects, haptics) and the message end.
[ "${before: -8}" = "0101010b" ] || { echo "a first run stores every switch on: ${before: -8}"; exit 1; }
[ "${after: -8}" = "0000010b" ] || { echo "expected music and effects off, haptics on: ${after: -8}"; exit 1; }
[ "${before:0:${#before}-8}" = "${after:0:${#after}-8}" ] || { echo "only the switches may change"; exit 1; }

PYTHONPATH="$2/tests/e2e" python3 - <<'PY'
from dump_query import Dump
settings = Dump("open.json").settings

panel = "Popups/SettingsPopup/Panel/"
assert settings("Popups/SettingsPopup", "CanvasGroup")["alpha"] == 1, "the settings popup is open"
assert settings(panel + "SoundRow/SoundSwitch", "Slider")["value"] == 0, "the effects knob shows off"
assert settings(panel + "MusicRow/MusicSwitch", "Slider")["value"] == 0, "the music knob shows off"
assert settings(panel + "HapticsRow/HapticsSwitch", "Slider")["value"] == 1, "the haptics knob still on"
assert settings(panel + "SoundRow/SoundSwitch", "Image")["sprite"] == "sprites/cell_outline.png", "the off face"
music = settings("AudioManager/Music", "AudioSource")
assert music["volume"] == 0, "the music is stopped and muted: %r" % music
print("ok: both switches off, saved at once, the music silent")
PY

# Every operation of the popup is bound to a control of the scene; main menu and skip each close the popup
# and leave the level playing on.
for button in MainMenuButton SkipButton; do
  cat >input.json <<JSON
[{"t": 5.0, "type": "down", "at": "SettingsButton"}, {"t": 5.1, "type": "up"},
 {"t": 6.0, "type": "down", "at": "$button"}, {"t": 6.1, "type": "up"}]
JSON
  "$bin" --headless --seconds 7.5 --data-dir data --input input.json --dump "$button.json" >out.txt 2>err.txt || {
    echo "territory failed: $?"; cat err.txt; exit 1; }
  grep -q ', 0 faults$' err.txt || { echo "faults in the run:"; cat err.txt; exit 1; }
  BUTTON="$button" PYTHONPATH="$2/tests/e2e" python3 - <<'PY'
import os
from dump_query import Dump
dump = Dump(os.environ["BUTTON"] + ".json")
button = os.environ["BUTTON"]
assert dump.settings("Popups/SettingsPopup", "CanvasGroup")["alpha"] == 0, button + " closes the popup"
assert [s["name"] for s in dump.data["scenes"]][0] == "game", "no scene change: %r" % [s["name"] for s in dump.data["scenes"]]
bound = set()
for path, o in dump.objects():
    for c in o.get("components", []):
        if c["type"] == "Button":
            for call in c["settings"].get("onClick", []):
                if call["target"].endswith("#SettingsPopup"):
                    bound.add(call["method"])
every = {"SoundButtonPressed", "MusicButtonPressed", "HepticButtonPressed", "CloseButtonPressed", "DisableView",
         "OnResumeClicked", "OnMainMenuClicked", "OnSkipClicked", "OnRestartClicked", "OnSettingsButtonClicked"}
assert bound == every, "not bound: %r" % sorted(every - bound)
print("ok: %s clicks and closes, the level goes on; every operation is bound" % button)
PY
done
