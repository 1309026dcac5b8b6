# The grid's level-tool steps on a copy of the default level: resize, remove a cell, paint, place obstacles,
# clear and generate, each written back to a scene file that still loads.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/content"
cp -r "$src/content/." "$work/content/"
scene="$work/content/scenes/game.json"

cells() {  # the number of cells the grid lists
  python3 -c 'import json,sys
d=json.load(open(sys.argv[1]))
for o in d["objects"]:
    for c in o.get("components", []):
        if c["type"] == "EditableGrid": print(len(c["settings"].get("gridCells", [])))' "$scene"
}
edit() { "$bin" --content "$work/content" edit "$scene" "$@" >"$work/out.txt" 2>&1 || { echo "edit $*: failed"; cat "$work/out.txt"; exit 1; }; }

[ "$(cells)" -eq 130 ] || { echo "the default board has $(cells) cells, expected 10 x 13"; exit 1; }
edit resize:6,5
[ "$(cells)" -eq 30 ] || { echo "resize:6,5 left $(cells) cells"; exit 1; }
edit remove:2,3
[ "$(cells)" -eq 29 ] || { echo "remove:2,3 left $(cells) cells"; exit 1; }
code=0
"$bin" --content "$work/content" edit "$scene" remove:2,3 >"$work/out.txt" 2>&1 || code=$?
[ "$code" -eq 3 ] || { echo "removing a missing cell: exit $code, expected 3"; exit 1; }
edit paint:2,0,0,1,1 obstacle:unbreakable,4,4 generate
[ "$(cells)" -eq 30 ] || { echo "generate after a removal left $(cells) cells"; exit 1; }
"$bin" --headless --frames 3 --content "$work/content" --scene "$(python3 -c 'import json,sys
print(json.load(open(sys.argv[1]))["scenes"].index("scenes/game.json"))' "$work/content/project.json")" \
  >/dev/null 2>"$work/err.txt" || { echo "the edited level does not load"; cat "$work/err.txt"; exit 1; }
edit clear
[ "$(cells)" -eq 0 ] || { echo "clear left $(cells) cells"; exit 1; }
echo "ok: resize, remove, paint, obstacle, generate, clear"

# A cell template without the cell component: the tool refuses to generate and leaves the file as it was.
echo '{"name": "Plain", "components": [{"type": "SpriteRenderer"}]}' >"$work/content/templates/plain_cell.json"
edit generate
sed -i 's/"cellPrefab": "template:cell"/"cellPrefab": "template:plain_cell"/' "$scene"
cp "$scene" "$work/before.json"
code=0
"$bin" --content "$work/content" edit "$scene" resize:12,12 generate >"$work/out.txt" 2>&1 || code=$?
[ "$code" -eq 3 ] && grep -q 'carries no GridCellComponent' "$work/out.txt" || {
  echo "generate with a plain cell template: exit $code, expected 3"; cat "$work/out.txt"; exit 1; }
cmp -s "$scene" "$work/before.json" || { echo "a refused generate changed the scene file"; exit 1; }
echo "ok: a cell template without GridCellComponent is refused"
