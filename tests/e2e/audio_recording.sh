# A headless run with real sound output under SDL's disk driver records the music; with the music switch stored
# off only the short effects of the shop and the board remain, and with the effects off too the recording is silent.
set -euo pipefail
bin="$(cd "$(dirname "$1")" && pwd)/$(basename "$1")"
work="$(mktemp -d)"
trap 'rm -rf "$work"' EXIT
cd "$work"

record() {  # data dir, recording file
  SDL_AUDIODRIVER=disk SDL_DISKAUDIOFILE="$2" "$bin" --headless --seconds 5 --audio sdl --data-dir "$1" 2>>err.txt || {
    echo "territory failed: $?"; cat err.txt; exit 1; }
  [ -s "$2" ] || { echo "no recording in $2"; cat err.txt; exit 1; }
}
loud_bytes() { python3 -c 'import sys; b=open(sys.argv[1],"rb").read(); print(sum(1 for x in b if x not in (0, 255)))' "$1"; }

record on on.raw
on=$(loud_bytes on.raw)
[ "$on" -gt 10000 ] || { echo "the recording with music on is (almost) silent: $on non-zero bytes"; exit 1; }

# The stored switches: isBgmOn, isSfxOn, isVibrationOn are the three bytes before the message end.
store() {  # data dir, bgm byte, sfx byte
  python3 - "$1/preference.dat" "$2" "$3" <<'PY'
import sys
p = sys.argv[1]
b = bytearray(open(p, "rb").read())
assert b[-1] == 0x0B and b[-4] in (0, 1) and b[-3] in (0, 1), b[-4:].hex()
b[-4], b[-3] = int(sys.argv[2]), int(sys.argv[3])
open(p, "wb").write(bytes(b))
PY
}
store on 0 1
record on music_off.raw
music_off=$(loud_bytes music_off.raw)
[ "$music_off" -lt $(( on / 2 )) ] || { echo "music stored off, yet $music_off of $on bytes still sound"; exit 1; }
store on 0 0
record on all_off.raw
all_off=$(loud_bytes all_off.raw)
[ "$all_off" -eq 0 ] || { echo "music and effects stored off, yet the recording has $all_off non-zero bytes"; exit 1; }
echo "ok: music on records $on non-zero bytes, music off $music_off (effects only), everything off none"
