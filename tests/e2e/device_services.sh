#!/bin/bash
# What the game asks of the device services on the shipped content, read back from the desktop services' files:
# on Android the channel and the two reminders 6 and 25 hours ahead in notifications.jsonl; nothing there on the
# desktop or with the permission refused; the analytics start-up (after the tracking answer on iOS) and the
# publisher SDK listener in sdk.jsonl.
# usage: device_services.sh TERRITORY SOURCE_DIR
set -u
territory="$1"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
failures=0
fail() { echo "FAIL: $*"; failures=$((failures + 1)); }

run() {  # run NAME ARGS...: a 3-second headless run in its own data dir
    local name="$1"
    shift
    mkdir -p "$work/$name"
    if ! "$territory" --headless --seconds 3 --data-dir "$work/$name" "$@" > "$work/$name.log" 2>&1; then
        fail "$name: territory failed"
        cat "$work/$name.log"
    fi
}

run android --platform android
run android-denied --platform android --notification-permission denied
run desktop
run ios --platform ios

python3 - "$work" <<'PY' || failures=$((failures + 1))
import json, os, sys
work = sys.argv[1]
bad = []

def lines(run, name):
    path = os.path.join(work, run, name)
    if not os.path.exists(path):
        return None
    with open(path) as f:
        return [json.loads(l) for l in f if l.strip()]

def calls(entries):
    return [e["call"] for e in entries or []]

n = lines("android", "notifications.jsonl")
if n is None:
    bad.append("android: no notifications.jsonl")
else:
    if calls(n) != ["registerChannelGroup", "registerChannel", "requestPermission", "sendNotification", "sendNotification"]:
        bad.append("android: calls " + str(calls(n)))
    sent = [e for e in n if e["call"] == "sendNotification"]
    got = [(e["title"], e["secondsAhead"], e["channel"]) for e in sent]
    want = [("Hey Genius!", 6 * 3600, "Game_Ret_Channel"), ("You're Awesome!", 25 * 3600, "Game_Ret_Channel")]
    if got != want:
        bad.append("android: reminders " + str(got))
    channel = next((e for e in n if e["call"] == "registerChannel"), {})
    if (channel.get("importance"), channel.get("lockScreenVisibility"), channel.get("group")) != (4, 0, "Main"):
        bad.append("android: channel " + str(channel))
    else:
        for e in sent:
            print("android reminder:", e["title"], "fires", e["fireTime"], "=", e["secondsAhead"] // 3600, "hours ahead")

d = lines("android-denied", "notifications.jsonl")
if calls(d) != ["registerChannelGroup", "registerChannel", "requestPermission"]:
    bad.append("android, denied: calls " + str(calls(d)))
if lines("desktop", "notifications.jsonl") is not None:
    bad.append("desktop: notifications.jsonl was written")
if lines("ios", "notifications.jsonl") is not None:
    bad.append("ios: notifications.jsonl was written")

for run, analytics in [("desktop", ["initialize"]), ("android", ["initialize"]),
                       ("ios", ["requestTrackingAuthorization", "trackingAnswer", "initialize"])]:
    s = lines(run, "sdk.jsonl") or []
    got = [e["call"] for e in s if e["sdk"] == "analytics"]
    if got != analytics:
        bad.append(run + ": analytics calls " + str(got))
    publisher = [e["call"] for e in s if e["sdk"] == "publisher"]
    if publisher != ["addInitializedHandler", "initialized", "removeInitializedHandler"]:
        bad.append(run + ": publisher calls " + str(publisher))

for b in bad:
    print("FAIL:", b)
sys.exit(1 if bad else 0)
PY

# The reachability checker's sample scene, on a copy of the content whose addresses are this machine's own
# (the shipped ones are public hosts, which a test does not probe).
cp -r "$2/content" "$work/content"
sed -i -e 's/"dnsResolverAddress": "[^"]*"/"dnsResolverAddress": "127.0.0.1"/' \
       -e 's/"webHostAddress": "[^"]*"/"webHostAddress": "localhost"/' "$work/content/scenes/internet_checker.json"
index=$(python3 -c "import json,sys; print(json.load(open(sys.argv[1]))['scenes'].index('scenes/internet_checker.json'))" \
        "$work/content/project.json")
if ! "$territory" --headless --seconds 2 --scene "$index" --content "$work/content" --data-dir "$work/sample" \
        > "$work/sample.log" 2>&1; then
    fail "the checker's sample scene did not run"
fi
grep -q ", 0 faults" "$work/sample.log" || { fail "the checker's sample scene faulted"; cat "$work/sample.log"; }

[ $failures -eq 0 ] && echo "device services: ok"
exit $((failures > 0))
