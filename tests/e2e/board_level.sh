# The default level plays by itself to its end: the ranking and the title print once, a seed makes a run
# reproducible, other seeds give other runs, and the troops have moved the borders.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# The game scene's build index (the loading scene before it, when there is one, only leads to it).
scene="$(python3 -c 'import json,sys
print(json.load(open(sys.argv[1]))["scenes"].index("scenes/game.json"))' "$src/content/project.json")"

run() {  # seed -> the ranking block on stdout
  "$bin" --headless --seconds 125 --seed "$1" --scene "$scene" --data-dir "$work/data$1" >"$work/out$1.txt" 2>"$work/err$1.txt" || {
    echo "seed $1: exit $?"; cat "$work/err$1.txt"; exit 1; }
  sed -n '/^Ranking:/,/^YOU \(WIN\|LOSE\)!$/p' "$work/out$1.txt"
}

first="$(run 7)"
[ -n "$first" ] || { echo "no ranking printed"; cat "$work/out7.txt"; exit 1; }
[ "$(grep -c '^Ranking:' "$work/out7.txt")" -eq 1 ] || { echo "the ranking must print once"; exit 1; }
[ "$(echo "$first" | grep -c '^  [1-4]\. ')" -eq 4 ] || { echo "expected four ranked kingdoms:"; echo "$first"; exit 1; }
echo "$first" | tail -1 | grep -qE '^YOU (WIN|LOSE)!$' || { echo "no title"; exit 1; }
echo "$first"

# Best first.
counts="$(echo "$first" | sed -n 's/^  [1-4]\. .* \([0-9]*\) cells$/\1/p')"
[ "$(echo "$counts" | sort -rn)" = "$counts" ] || { echo "not ranked best first: $counts"; exit 1; }
# Each kingdom starts with 16 cells: somebody gained and somebody lost.
echo "$counts" | grep -qvx 16 || { echo "no cell changed hands"; exit 1; }

second="$(run 7)"
[ "$first" = "$second" ] || { echo "seed 7 twice differs:"; echo "$second"; exit 1; }
echo "ok: seed 7 twice gives the same ranking"

differs=0
for seed in 8 9 10; do
  [ "$(run "$seed")" != "$first" ] && differs=1
done
[ "$differs" -eq 1 ] || { echo "seeds 8, 9 and 10 all print seed 7's ranking"; exit 1; }
echo "ok: other seeds give other rankings"
