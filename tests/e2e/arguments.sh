# Bad arguments exit with 2 and the usage; the window mode without a display says so in one line naming
# --headless; the level tool rewrites a scene file that still loads.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

for args in "--frames x" "--bogus" "--seconds 1 --frames 2" "--audio loud" "--screenshot a.png@soon" "--scene 99 --headless"; do
  code=0
  # shellcheck disable=SC2086
  "$bin" $args >"$work/out.txt" 2>"$work/err.txt" || code=$?
  [ "$code" -eq 2 ] || { echo "'$args': exit $code, expected 2"; cat "$work/err.txt"; exit 1; }
  grep -q "usage:" "$work/err.txt" || { echo "'$args': no usage"; cat "$work/err.txt"; exit 1; }
done
echo "ok: bad arguments"

code=0
env -u DISPLAY -u WAYLAND_DISPLAY SDL_VIDEODRIVER=x11 "$bin" --frames 1 >"$work/out.txt" 2>"$work/err.txt" || code=$?
[ "$code" -eq 1 ] || { echo "window without display: exit $code, expected 1"; cat "$work/err.txt"; exit 1; }
[ "$(grep -c . "$work/err.txt")" -eq 1 ] && grep -q -- "--headless" "$work/err.txt" || {
  echo "window without display: expected one line naming --headless"; cat "$work/err.txt"; exit 1; }
echo "ok: $(cat "$work/err.txt")"

mkdir -p "$work/content"
cp -r "$src/content/." "$work/content/"
first="$(sed -n 's/.*"\(scenes\/[^"]*\)".*/\1/p' "$work/content/project.json" | head -1)"
"$bin" --content "$work/content" edit "$work/content/$first" >"$work/out.txt"
grep -q "^wrote " "$work/out.txt" || { echo "edit wrote nothing"; cat "$work/out.txt"; exit 1; }
cp "$work/content/$first" "$work/once.json"
"$bin" --content "$work/content" edit "$work/content/$first" >/dev/null
cmp -s "$work/once.json" "$work/content/$first" || { echo "a second edit pass changed the file"; exit 1; }
"$bin" --headless --frames 2 --content "$work/content" 2>"$work/err.txt" || { echo "the rewritten scene does not load"; cat "$work/err.txt"; exit 1; }
code=0
"$bin" --content "$work/content" edit "$work/content/$first" no-such-step 2>"$work/err.txt" || code=$?
[ "$code" -eq 2 ] || { echo "unknown step: exit $code, expected 2"; exit 1; }
echo "ok: level tool round trip"
