# Bad content ends with exit code 3 and one line naming the file, the object and the field; nothing crashes.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/content/scenes"
echo '{"scenes": ["scenes/level.json"], "tags": []}' >"$work/content/project.json"

check() {  # name, objects json, expected fragments...
  local name="$1" objects="$2"
  shift 2
  echo "{\"objects\": $objects}" >"$work/content/scenes/level.json"
  local code=0
  "$bin" --headless --frames 5 --content "$work/content" >"$work/out.txt" 2>"$work/err.txt" || code=$?
  if [ "$code" -ne 3 ]; then
    echo "$name: exit code $code, expected 3"; cat "$work/err.txt"; exit 1
  fi
  local lines
  lines="$(grep -c . "$work/err.txt" || true)"
  if [ "$lines" -ne 1 ]; then
    echo "$name: $lines lines on stderr, expected one"; cat "$work/err.txt"; exit 1
  fi
  for part in "scenes/level.json" "$@"; do
    grep -qF -- "$part" "$work/err.txt" || { echo "$name: message lacks '$part'"; cat "$work/err.txt"; exit 1; }
  done
  echo "ok: $name: $(cat "$work/err.txt")"
}

check "missing reference" \
  '[{"name": "Eye", "components": [{"type": "Camera", "settings": {"orthographicSize": 5}}]},
    {"name": "Cell", "components": [{"type": "SpriteRenderer", "settings": {"sprite": "sprites/none.png"}}]}]' \
  'object "Cell"' 'field "sprite"' 'missing sprite'
check "missing object reference" \
  '[{"name": "Canvas", "components": [{"type": "Canvas", "settings": {"worldCamera": "@nobody"}}]}]' \
  'object "Canvas"' 'field "worldCamera"' 'missing reference "@nobody"'
check "wrong type" \
  '[{"name": "Eye", "components": [{"type": "Camera", "settings": {"orthographicSize": "big"}}]}]' \
  'object "Eye"' 'field "orthographicSize"' 'wrong type'
check "unknown component" \
  '[{"name": "Thing", "components": [{"type": "NoSuchComponent"}]}]' \
  'object "Thing"' 'field "type"' 'unknown component "NoSuchComponent"'
check "duplicate mission id" \
  '[{"name": "Missions", "components": [{"type": "MissionManager", "settings": {"mainMissions": ["@m1", "@m2"]}}]},
    {"name": "First", "id": "m1", "components": [{"type": "Mission", "settings": {"id": 4}}]},
    {"name": "Second", "id": "m2", "components": [{"type": "Mission", "settings": {"id": 4}}]}]' \
  'object "Missions"' 'field "mainMissions"' 'duplicate mission id 4'

# Broken JSON, and a project naming a scene that is not there.
printf '{"objects": [' >"$work/content/scenes/level.json"
code=0; "$bin" --headless --frames 1 --content "$work/content" 2>"$work/err.txt" || code=$?
[ "$code" -eq 3 ] && grep -q "scenes/level.json: not valid JSON" "$work/err.txt" || {
  echo "broken JSON: exit $code"; cat "$work/err.txt"; exit 1; }
echo '{"scenes": ["scenes/gone.json"]}' >"$work/content/project.json"
code=0; "$bin" --headless --frames 1 --content "$work/content" 2>"$work/err.txt" || code=$?
[ "$code" -eq 3 ] && grep -q "scenes/gone.json: missing file" "$work/err.txt" || {
  echo "missing scene: exit $code"; cat "$work/err.txt"; exit 1; }
echo "ok: broken JSON and missing scene file"
