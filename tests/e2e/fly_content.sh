# The coin fly manager's content is checked when it loads: a manager without its canvas, or with an icon
# template that lacks what a flight touches, ends with exit code 3 and one line naming the field.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/content/scenes" "$work/content/templates"
echo '{"scenes": ["scenes/level.json"], "tags": []}' >"$work/content/project.json"
echo '{"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}]}' \
  >"$work/content/templates/no_flight.json"
echo '{"name": "Icon", "components": [{"type": "RectTransform"}, {"type": "Image"}, {"type": "FlyingObject"}]}' \
  >"$work/content/templates/icon.json"

run() {  # components json -> exit code; stderr in err.txt
  echo "{\"objects\": [{\"name\": \"Fly\", \"components\": $1}]}" >"$work/content/scenes/level.json"
  local code=0
  "$bin" --headless --frames 5 --content "$work/content" >"$work/out.txt" 2>"$work/err.txt" || code=$?
  echo "$code"
}
refused() {  # name, components, expected fragment
  local code
  code="$(run "$2")"
  [ "$code" -eq 3 ] || { echo "$1: exit $code, expected 3"; cat "$work/err.txt"; exit 1; }
  [ "$(grep -c . "$work/err.txt")" -eq 1 ] || { echo "$1: not one line"; cat "$work/err.txt"; exit 1; }
  grep -qF -- "$3" "$work/err.txt" || { echo "$1: message lacks '$3'"; cat "$work/err.txt"; exit 1; }
  echo "ok: $1: $(cat "$work/err.txt")"
}

refused "no canvas" '[{"type": "FlyobjectManager", "settings": {"flyingObjectPrefab": "template:icon"}}]' \
  "needs a Canvas"
refused "no template" '[{"type": "Canvas"}, {"type": "FlyobjectManager"}]' 'field "flyingObjectPrefab"'
refused "an icon that cannot fly" \
  '[{"type": "Canvas"}, {"type": "FlyobjectManager", "settings": {"flyingObjectPrefab": "template:no_flight"}}]' \
  "no FlyingObject component"
code="$(run '[{"type": "Canvas"}, {"type": "FlyobjectManager", "settings": {"flyingObjectPrefab": "template:icon"}}]')"
[ "$code" -eq 0 ] || { echo "a well-formed manager is refused: exit $code"; cat "$work/err.txt"; exit 1; }
echo "ok: a manager with its canvas and a flying icon loads"
