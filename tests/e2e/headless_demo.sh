# territory --headless --frames 120 --screenshot shot.png@1.0 --dump scene.json writes a PNG and a JSON dump.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

"$bin" --headless --frames 120 --screenshot shot.png@1.0 --dump scene.json --seed 1 2>err.txt || {
  echo "territory failed: $?"; cat err.txt; exit 1; }

[ -s shot.png ] || { echo "no screenshot"; exit 1; }
sig="$(head -c 8 shot.png | od -An -tx1 | tr -d ' \n')"
[ "$sig" = "89504e470d0a1a0a" ] || { echo "shot.png is not a PNG ($sig)"; exit 1; }
size="$(od -An -tu1 -j16 -N8 shot.png | tr -s ' ' | sed 's/^ //')"
read -r w1 w2 w3 w4 h1 h2 h3 h4 <<<"$size"
width=$(( (w1 << 24) | (w2 << 16) | (w3 << 8) | w4 ))
height=$(( (h1 << 24) | (h2 << 16) | (h3 << 8) | h4 ))
[ "$width" -eq 540 ] && [ "$height" -eq 960 ] || { echo "screenshot is ${width}x${height}, not 540x960"; exit 1; }

[ -s scene.json ] || { echo "no dump"; exit 1; }
grep -q '"frame": 120' scene.json || { echo "the dump is not of frame 120"; head -5 scene.json; exit 1; }
grep -q '"type": "Camera"' scene.json || { echo "the dump shows no camera"; exit 1; }
grep -q '"type": "SpriteRenderer"' scene.json || { echo "the dump shows no sprite"; exit 1; }
if command -v python3 >/dev/null; then
  python3 -c 'import json,sys; d=json.load(open("scene.json")); assert d["scenes"][0]["objects"], "no objects"'
fi
echo "ok: ${width}x${height} screenshot and a dump of $(grep -c '"name"' scene.json) named entries"
