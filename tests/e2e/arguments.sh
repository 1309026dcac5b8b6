# Bad arguments exit with 2 and the usage; the window mode without a display says so in one line naming
# --headless; the level tool rewrites a scene file that still loads.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
src="$2"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT

# Numbers out of range and empty values too; refused starts tear down what they loaded (the sanitizer build
# checks that nothing is touched after it is freed on the way out).
bad_args() {
  local code=0
  "$bin" "$@" >"$work/out.txt" 2>"$work/err.txt" || code=$?
  [ "$code" -eq 2 ] || { echo "'$*': exit $code, expected 2"; cat "$work/err.txt"; exit 1; }
  grep -q "usage:" "$work/err.txt" || { echo "'$*': no usage"; cat "$work/err.txt"; exit 1; }
}
for args in "--frames x" "--bogus" "--seconds 1 --frames 2" "--audio loud" "--screenshot a.png@soon" "--scene 99 --headless" \
  "--headless --frames 99999999999999999999" "--headless --scene 4294967297" "--headless --seconds 1e300" \
  "--headless --seed 99999999999999999999" "--headless --frames 2 --platform toaster"; do
  # shellcheck disable=SC2086
  bad_args $args
done
for option in --data-dir --content --input --platform --screenshot --dump; do
  bad_args --headless --frames 1 "$option" ""
done
echo "ok: bad arguments"

code=0
"$bin" --headless --frames 2 --input "$work/no-such-input.json" >"$work/out.txt" 2>"$work/err.txt" || code=$?
[ "$code" -eq 3 ] && grep -q "no-such-input.json" "$work/err.txt" || {
  echo "missing input script: exit $code, expected 3"; cat "$work/err.txt"; exit 1; }
echo "ok: missing input script"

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
