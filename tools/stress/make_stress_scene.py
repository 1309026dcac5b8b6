#!/usr/bin/env python3
"""Writes the stress levels of the match benchmark.

content/scenes/stress.json: a 48 x 48 board whose four corners (22 x 22 cells each) belong to the four kingdoms,
with a neutral cross between them holding crates and rocks. Each kingdom has 25 troop spawners spread over its
corner, 10 opening troops each: 1,000 troops on the board five seconds after the start. The board itself is made
by the level tool (`territory edit`: resize, paint, obstacle), so the cells are exactly what the grid tool makes.
bench/scenes/stress_16.json and stress_32.json are the same level on smaller boards (corners in proportion), for
the frame cost against the board size.

usage: tools/stress/make_stress_scene.py [--territory PATH]
       tools/stress/make_stress_scene.py --side N --out FILE [--troops-per-spawner K]
None of these scenes is in the build list; bench/match_bench.cpp loads them by file.
"""
import argparse
import json
import os
import subprocess
import sys
import tempfile

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

LEVEL_SECONDS = 120
SPAWNERS_PER_SIDE = 5  # a 5 x 5 lattice of spawners in every corner

KINGDOMS = [
    # id, display name, cell colour, troop colour, player
    ("blue", "Blue", [0.43529412, 0.65882355, 1.0, 1.0], [0.12156863, 0.30980393, 0.81960785, 1.0], True),
    ("red", "Red", [1.0, 0.48235294, 0.44705883, 1.0], [0.78431374, 0.11764706, 0.11764706, 1.0], False),
    ("yellow", "Yellow", [1.0, 0.8352941, 0.30980393, 1.0], [0.7882353, 0.5921569, 0.0, 1.0], False),
    ("green", "Green", [0.48235294, 0.8392157, 0.47843137, 1.0], [0.11764706, 0.56078434, 0.18039216, 1.0], False),
]


class Layout:
    def __init__(self, side):
        self.side = side
        self.corner = max(2, round(side * 22 / 48))  # cells per side of a kingdom's corner
        far = side - self.corner
        self.corners = [(0, 0), (far, 0), (0, far), (far, far)]
        step = self.corner / SPAWNERS_PER_SIDE
        self.lattice = [int(step * (i + 0.5)) for i in range(SPAWNERS_PER_SIDE)]
        self.origin = [-side / 2, -side / 2]


def base_scene(lay, troops_per_spawner):
    objects = [{
        "name": "Main Camera", "tag": "MainCamera",
        "transform": {"position": [0, 0, -10]},
        "components": [{"type": "Camera", "settings": {"orthographic": True, "orthographicSize": lay.side / 2 + 2,
                                                       "backgroundColor": [0.16862746, 0.19215687, 0.25882354, 1]}}],
    }]
    for kid, name, color, troop_color, player in KINGDOMS:
        objects.append({"id": kid, "name": name, "components": [{"type": "Kingdom", "settings": {
            "cellBaseParent": "@cells", "displayName": name, "color": color, "troopColor": troop_color,
            "isPlayerKingdom": player, "troopSpawner": "@%sSpawner0#TroopSpawner" % kid}}]})
    objects.append({
        "id": "board", "name": "Board", "transform": {"position": lay.origin},
        "components": [{"type": "EditableGrid", "settings": {
            "gridSize": [1, 1], "cellSize": [1, 1], "spacing": 0.1,
            "transparentColor": [0.8666667, 0.88235295, 0.9098039, 1.0],
            "cellPrefab": "template:cell", "cellsParent": "@cells", "obstacleParent": "@obstacles",
            "kingdom1": "@blue#Kingdom", "kingdom2": "@red#Kingdom", "kingdom3": "@yellow#Kingdom",
            "kingdom4": "@green#Kingdom",
            "breakableObstaclePrefab": "template:obstacle_breakable",
            "unbreakableObstaclePrefab": "template:obstacle_unbreakable"}}],
        "children": [{"id": "cells", "name": "Cells"}, {"id": "obstacles", "name": "Obstacles"}],
    })
    for (kid, *_), (cx, cy) in zip(KINGDOMS, lay.corners):
        i = 0
        for gx in lay.lattice:
            for gy in lay.lattice:
                sid = "%sSpawner%d" % (kid, i)
                at = [lay.origin[0] + cx + gx + 0.5, lay.origin[1] + cy + gy + 0.5]
                objects.append({
                    "id": sid, "name": sid[0].upper() + sid[1:],
                    "components": [{"type": "TroopSpawner", "settings": {
                        "grid": "@board#EditableGrid", "owner": "@%s#Kingdom" % kid,
                        "spawnCount": troops_per_spawner, "spawnPoint": "@%s/SpawnPoint" % sid,
                        "troopPrefab": "template:troop"}}],
                    "children": [{"name": "SpawnPoint", "transform": {"position": at}}],
                })
                i += 1
    objects.append({"name": "LevelController", "components": [{"type": "LevelController", "settings": {
        "levelDuration": LEVEL_SECONDS, "timerText": None,
        "kingdoms": ["@%s#Kingdom" % k[0] for k in KINGDOMS]}}]})
    return {"objects": objects}


def steps(lay):
    side, mid = lay.side, lay.side // 2
    out = ["resize:%d,%d" % (side, side)]
    for n, (cx, cy) in enumerate(lay.corners, start=1):
        out.append("paint:%d,%d,%d,%d,%d" % (n, cx, cy, cx + lay.corner - 1, cy + lay.corner - 1))
    # Crates along the neutral cross, rocks at its centre.
    for i in range(2, side, 6):
        out.append("obstacle:breakable,%d,%d" % (i, mid - 1))
        out.append("obstacle:breakable,%d,%d" % (mid, i))
    for x, y in [(mid - 2, mid - 2), (mid + 1, mid - 2), (mid - 2, mid + 1), (mid + 1, mid + 1)]:
        out.append("obstacle:unbreakable,%d,%d" % (x, y))
    return out


def write(territory, side, troops_per_spawner, out):
    lay = Layout(side)
    with tempfile.TemporaryDirectory() as tmp:
        base = os.path.join(tmp, "stress_base.json")
        made = os.path.join(tmp, "stress.json")
        with open(base, "w") as f:
            json.dump(base_scene(lay, troops_per_spawner), f, indent=1)
        cmd = [territory, "--content", os.path.join(ROOT, "content"), "edit", base] + steps(lay) + ["--out", made]
        result = subprocess.run(cmd, stdout=subprocess.DEVNULL)
        if result.returncode != 0:
            sys.exit("the level tool failed (exit %d) on the %d x %d board" % (result.returncode, side, side))
        with open(made) as f:
            scene = json.load(f)
    # One root object per line: the file stays diffable without the writer's indentation tripling its size.
    with open(out, "w") as f:
        f.write('{"objects": [\n')
        f.write(",\n".join(json.dumps(o, separators=(",", ":")) for o in scene["objects"]))
        f.write("\n]}\n")
    print("wrote %s (%d x %d, %d troops)" % (out, side, side, 4 * SPAWNERS_PER_SIDE ** 2 * troops_per_spawner))


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("--territory", default=os.path.join(
        os.environ.get("TERRITORY_BUILD_DIR", os.path.join(ROOT, "build")), "territory"))
    ap.add_argument("--side", type=int)
    ap.add_argument("--troops-per-spawner", type=int, default=10)
    ap.add_argument("--out")
    args = ap.parse_args()
    if args.side is not None or args.out is not None:
        if args.side is None or args.out is None or args.side < 8:
            sys.exit("--side (8 or more) and --out go together")
        write(args.territory, args.side, args.troops_per_spawner, args.out)
        return
    write(args.territory, 48, 10, os.path.join(ROOT, "content", "scenes", "stress.json"))
    os.makedirs(os.path.join(ROOT, "bench", "scenes"), exist_ok=True)
    for side in (16, 32):
        write(args.territory, side, 10, os.path.join(ROOT, "bench", "scenes", "stress_%d.json" % side))


if __name__ == "__main__":
    main()
