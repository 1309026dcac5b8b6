#!/bin/bash
# The four save files across headless starts: created in an empty data dir, left alone when whole, only the
# missing one recreated, a damaged one set aside and replaced.
# usage: save_files.sh TERRITORY SOURCE_DIR
set -u
territory="$1"
source_dir="$2"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

# A content folder with only the game manager and one building definition.
content="$work/content"
mkdir -p "$content/scenes" "$content/data" "$content/templates"
cat > "$content/project.json" <<'JSON'
{"scenes": ["scenes/core.json"], "layers": {}, "tags": []}
JSON
cat > "$content/scenes/core.json" <<'JSON'
{"objects": [{"name": "GameManager", "components": [{"type": "GameManager",
  "settings": {"isDebug": true, "InitialCoinAmountForDebug": 100000, "allBuildingData": ["data/house"]}}]}]}
JSON
cat > "$content/data/house.json" <<'JSON'
{"type": "BuildingDataSO", "settings": {"buildingName": "House", "buildingCost": 40, "buildingPrefab": "template:house"}}
JSON
cat > "$content/templates/house.json" <<'JSON'
{"name": "House", "components": [{"type": "Building", "settings": {"isDebug": false, "buildingLayerMask": 1}}]}
JSON

files="preference.dat economy.dat playerData.dat gameMetaData.dat"

start() {  # start CONTENT: one short headless run (long enough for the shipped loading scene to hand over)
    "$territory" --headless --seconds "$run_seconds" --data-dir "$data" --content "$1" > "$work/out.txt" 2>&1
    local rc=$?
    if [ $rc -ne 0 ]; then
        fail "territory exited with $rc"
        cat "$work/out.txt"
    fi
}
age_all() { for f in "$data"/*; do touch -d '2001-01-01 00:00:00' "$f"; done; }
written() { [ "$(stat -c %Y "$data/$1")" != "$(date -d '2001-01-01 00:00:00' +%s)" ]; }

check_run() {  # check_run NAME CONTENT SECONDS CHECK_BALANCE
    local name="$1" where="$2"
    run_seconds="$3"
    data="$work/data-$name"
    mkdir -p "$data"

    start "$where"
    for f in $files; do [ -s "$data/$f" ] || fail "$name: first start did not write $f"; done
    [ -z "$(ls "$data" | grep -v -E '^(preference|economy|playerData|gameMetaData)\.dat$' | grep -v -E '^(preferences\.json|sdk\.jsonl)$')" ] ||
        fail "$name: unexpected files after the first start: $(ls "$data")"
    # The meta file holds 2000-01-01 12:00:00 as its last value, then the message end.
    [ "$(tail -c 9 "$data/gameMetaData.dat" | od -An -tx1 | tr -d ' \n')" = "002019dd6622c1080b" ] ||
        fail "$name: the meta file does not hold the default moment"
    # The economy file ends with the balance of 100000 (the shipped level decides its own).
    if [ "$4" = yes ] && [ "$(tail -c 5 "$data/economy.dat" | od -An -tx1 | tr -d ' \n')" != "a08601000b" ]; then
        fail "$name: the economy file does not hold 100000 coins"
    fi

    age_all
    start "$where"
    for f in $files; do written "$f" && fail "$name: a second start rewrote $f"; done

    rm "$data/gameMetaData.dat"
    age_all
    start "$where"
    [ -s "$data/gameMetaData.dat" ] || fail "$name: the deleted meta file was not recreated"
    for f in preference.dat economy.dat playerData.dat; do written "$f" && fail "$name: deleting the meta file rewrote $f"; done

    local whole
    whole=$(od -An -tx1 "$data/economy.dat")
    head -c 20 "$data/economy.dat" > "$data/economy.cut" && mv "$data/economy.cut" "$data/economy.dat"
    age_all
    start "$where"
    [ "$(stat -c %s "$data/economy.dat.bad" 2>/dev/null)" = "20" ] || fail "$name: the damaged economy file was not set aside"
    [ "$(od -An -tx1 "$data/economy.dat")" = "$whole" ] || fail "$name: the damaged economy file was not replaced by the defaults"
    for f in preference.dat playerData.dat gameMetaData.dat; do written "$f" && fail "$name: a damaged economy file rewrote $f"; done
}

check_run minimal "$content" 0.1 yes
# The shipped content too, once its scenes hold the game manager.
if grep -q '"type": *"GameManager"' "$source_dir"/content/scenes/*.json 2>/dev/null; then
    check_run shipped "$source_dir/content" 3 no
fi

[ $failures -eq 0 ] && echo "save files: ok"
exit $((failures > 0))
