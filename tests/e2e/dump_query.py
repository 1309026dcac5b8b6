"""Reading a `territory --dump` file in the end-to-end scripts: objects by their path of names."""
import json
import sys


class Dump:
    def __init__(self, path):
        self.data = json.load(open(path))

    def objects(self):
        """(path, object) of every object, scene by scene, parents before their children."""
        out = []

        def walk(objs, path):
            for o in objs:
                p = path + [o.get("name", "")]
                out.append(("/".join(p), o))
                walk(o.get("children", []), p)

        for scene in self.data["scenes"]:
            walk(scene["objects"], [])
        return out

    def find(self, path):
        for p, o in self.objects():
            if p == path:
                return o
        sys.exit("no object " + path)

    def settings(self, path, type_):
        for c in self.find(path)["components"]:
            if c["type"] == type_:
                return c["settings"]
        sys.exit("%s has no %s" % (path, type_))

    def scale(self, path):
        return self.find(path)["runtime"]["worldScale"][0]

    def active(self, path):
        return self.find(path)["runtime"]["activeInHierarchy"]

    def texts(self):
        """The shown text of every text object, by object path."""
        return {t["object"]: t["text"] for t in self.data["texts"]}
