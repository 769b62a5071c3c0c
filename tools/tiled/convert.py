#!/usr/bin/env python3
"""Turns the map generators' drafts into Tiled maps: content/maps/Map_N.tmj for every level of the
scene build list.

    python3 tools/tiled/convert.py                 # every level: run its generator, convert, write
    python3 tools/tiled/convert.py --from DIR      # convert DIR/Map_N.json drafts instead
    python3 tools/tiled/convert.py --out DIR       # write DIR/maps/*.tmj and DIR/templates/*.json only
    python3 tools/tiled/convert.py --content C --from DIR --out OUT  # drafts placing the templates of C

The generators (tools/mapgen/make_map_N.py) write a level's first draft as a JSON scene; this script
turns each into a .tmj that a designer edits from then on in Tiled. What a level holds once becomes map
properties (the Language object, the HUD template); the ground's chain becomes a polyline on a ground
layer (the game draws the ground's look from the line); every other root becomes an object whose type
names the template it places. Roots that are plain objects in the draft (the finish, the director, the
activation areas, ...) become level templates, content/templates/<Name>.json, one per name with the
trailing number taken off; where two roots of one name differ, the differences become the object's
custom properties. The children of the main camera (the sky and the scrolling strips) become objects of
their own, parented to the camera. Rerunning it gives the same files for the same drafts.
"""
import argparse
import copy
import json
import math
import os
import re
import shutil
import subprocess
import sys
import tempfile

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
CONTENT = os.path.join(ROOT, "content")
PPM = 32  # map pixels in one metre; one 32-pixel tile is a metre
TILE = 32
MARGIN = 10.0  # metres of map around the level
CANVAS = "LevelCanvas"
COLOR = re.compile(r"^#[0-9a-fA-F]{6}([0-9a-fA-F]{2})?$")
OBJECT_KEYS = ("tag", "layer", "active", "position", "rotation", "scale")


class ConvertError(Exception):
    pass


def group_name(name):
    """The level template a plain root goes to: its name without a trailing number, letters only."""
    base = re.sub(r"_?\d+$", "", name)
    return re.sub(r"[^A-Za-z0-9_]", "", base) or "Object"


def load_template(name, extra):
    if name in extra:
        return extra[name]
    path = os.path.join(CONTENT, "templates", name + ".json")
    if not os.path.exists(path):
        raise ConvertError(f"no template {name}")
    with open(path) as f:
        return json.load(f)


def trigger_box(obj):
    """The trigger BoxCollider of an object entry's own components, or None."""
    for c in obj.get("components", []):
        if c.get("type") == "BoxCollider" and c.get("isTrigger"):
            return c
    return None


class MapWriter:
    def __init__(self, scene_name, doc):
        self.name = scene_name
        self.roots = doc["objects"]
        self.templates = {}  # level templates extracted here: name -> entry
        self.ids = {}  # root name -> map object id (the first root of a name, as paths resolve)
        self.next_id = 1
        self.layers = []
        self.map_props = []
        self.points = []  # world points, for the map's extent
        self.current = None  # the id of the object being converted
        self.fixed = set()  # templates that are not level templates: never overwritten

    # ---- values ----
    def ref_json(self, v, inside=None, template=False):
        """A field value with its scene paths turned into map references. `inside` is the scene path of
        the tree being converted: a path into it stays relative in its template ({"path": "B"}) and
        names the object itself in a property ({"object": own id, "path": "B"}); a path elsewhere
        names that root, {"object": id, "path": "rest"}."""
        if isinstance(v, dict):
            if set(v) == {"path"} and isinstance(v["path"], str):
                p = v["path"]
                if inside is not None and (p == inside or p.startswith(inside + "/")):
                    rest = p[len(inside) + 1:]
                    if template:
                        return {"path": rest}
                    out = {"object": self.current}
                    if rest:
                        out["path"] = rest
                    return out
                head, _, rest = p.partition("/")
                if head not in self.ids:
                    raise ConvertError(f"{self.name}: a reference to {p!r}, which is no root of the map")
                out = {"object": self.ids[head]}
                if rest:
                    out["path"] = rest
                return out
            return {k: self.ref_json(x, inside, template) for k, x in v.items()}
        if isinstance(v, list):
            return [self.ref_json(x, inside, template) for x in v]
        return v

    def has_outside_ref(self, v, inside):
        if isinstance(v, dict):
            if set(v) == {"path"} and isinstance(v["path"], str):
                p = v["path"]
                return not (p == inside or p.startswith(inside + "/"))
            return any(self.has_outside_ref(x, inside) for x in v.values())
        if isinstance(v, list):
            return any(self.has_outside_ref(x, inside) for x in v)
        return False

    def prop(self, name, v, inside=None):
        """One Tiled property for a value of our content JSON."""
        v = self.ref_json(v, inside)
        if isinstance(v, bool):
            return {"name": name, "type": "bool", "value": v}
        if isinstance(v, int):
            return {"name": name, "type": "int", "value": v}
        if isinstance(v, float):
            return {"name": name, "type": "float", "value": v}
        if v is None:
            return {"name": name, "type": "object", "value": 0}
        if isinstance(v, str):
            if COLOR.match(v):
                rgba = v[1:] if len(v) == 9 else v[1:] + "ff"
                return {"name": name, "type": "color", "value": "#" + rgba[6:] + rgba[:6]}
            if v.lstrip()[:1] in ("[", "{"):
                raise ConvertError(f"{self.name}: text {v!r} of {name} would read as JSON")
            return {"name": name, "type": "string", "value": v}
        if isinstance(v, dict) and set(v) == {"object"}:
            return {"name": name, "type": "object", "value": v["object"]}
        return {"name": name, "type": "string", "value": json.dumps(v, separators=(", ", ": "))}

    # ---- geometry ----
    def px(self, x, y):
        self.points.append((x, y))
        return x, y  # world metres for now; placed on the map once its extent is known

    def new_object(self, name, type_, x, y, props, rect=None, rotation=0.0, poly=None):
        oid = self.next_id
        self.next_id += 1
        o = {"id": oid, "name": name, "type": type_, "_world": (x, y), "_rect": rect, "_rotation": rotation,
             "_poly": poly, "properties": sorted(props, key=lambda p: p["name"])}
        self.points.append((x, y))
        return o

    # ---- templates ----
    def extract(self, root, inside):
        """The level template of a plain root (found or made): its name and its entry."""
        body = copy.deepcopy(root)
        name = group_name(root["name"])

        def strip_refs(node, obj_path):
            # External references cannot live in a template: they are the object's properties.
            for c in node.get("components", []):
                for k, v in list(c.items()):
                    if k != "type" and self.has_outside_ref(v, inside):
                        c[k] = [] if isinstance(v, list) else None
                    elif k != "type":
                        c[k] = self.ref_json(v, inside, template=True)
            for ch in node.get("children", []):
                strip_refs(ch, obj_path + [ch.get("name", "Object")])
        strip_refs(body, [])
        body["name"] = name
        pos = body.pop("position", None)
        body.pop("rotation", None)
        if pos and len(pos) == 3 and pos[2] != 0:
            body["position"] = [0, 0, pos[2]]
        for variant in range(1, 100):
            tname = name if variant == 1 else f"{name}_{variant}"
            if tname in self.fixed:
                raise ConvertError(f"{self.name}: the root {root['name']!r} would become the level template "
                                   f"{tname}, which is a template of its own: rename the root")
            have = self.templates.get(tname)
            if have is None:
                body["name"] = tname  # a template's root is named after its file
                self.templates[tname] = body
                return tname, body
            if same_shape(have, dict(body, name=tname)):
                return tname, have
        raise ConvertError(f"{self.name}: too many shapes of {name}")

    def diff_props(self, tmpl, inst, inside, path, is_root, skip_fields=()):
        """Properties that turn the template's tree into the instance's."""
        props = []
        pre = path + "/" if path else ""
        if not is_root:
            tp, ip = tmpl.get("position", [0, 0]), inst.get("position", [0, 0])
            for i, k in enumerate("xyz"):
                a = tp[i] if i < len(tp) else 0
                b = ip[i] if i < len(ip) else (a if i == 2 else 0)
                if a != b:
                    props.append(self.prop(pre + k, float(b)))
            if tmpl.get("rotation", 0) != inst.get("rotation", 0):
                props.append(self.prop(pre + "rotation", float(inst.get("rotation", 0))))
        else:
            tz = tmpl.get("position", [0, 0, 0])
            iz = inst.get("position", [0, 0])
            if len(iz) == 3 and (tz[2] if len(tz) == 3 else 0) != iz[2]:
                props.append(self.prop("z", float(iz[2])))
        ts, is_ = scale2(tmpl.get("scale", 1)), scale2(inst.get("scale", 1))
        for i, k in enumerate(("scaleX", "scaleY")):
            if ts[i] != is_[i]:
                props.append(self.prop(pre + k, float(is_[i])))
        for k in ("tag", "layer", "active"):
            if tmpl.get(k) != inst.get(k):
                if k not in inst:
                    raise ConvertError(f"{self.name}: {inside}/{path} drops its {k}")
                props.append(self.prop(pre + k, inst[k]))
        for tc, ic in zip(tmpl.get("components", []), inst.get("components", [])):
            for k, v in ic.items():
                if k == "type" or (is_root and (ic["type"], k) in skip_fields):
                    continue
                rv = self.ref_json(v, inside, template=True)
                if self.has_outside_ref(v, inside) or tc.get(k) != rv:
                    props.append(self.prop(pre + ic["type"] + "." + k, v, inside))
        for tch, ich in zip(tmpl.get("children", []), inst.get("children", [])):
            props += self.diff_props(tch, ich, inside, pre + ich.get("name", "Object"), False)
        return props

    # ---- the map ----
    def place_plain(self, root, extra_props=(), world=None, sprites=False, inside=None):
        inside = inside or root["name"]
        self.current = self.next_id
        tname, tmpl = self.extract(root, inside)
        inst = copy.deepcopy(root)
        inst["name"] = tname
        box = trigger_box(tmpl)
        skip = {("BoxCollider", "size")} if box else set()
        props = self.diff_props(tmpl, inst, inside, "", True, skip)
        if sprites:
            props += sprite_props(inst, self)
            props = dedupe(props)
        props += list(extra_props)
        pos = world or tuple(root.get("position", [0, 0])[:2])
        return self.placed(root["name"], tname, pos, root.get("rotation", 0.0), props,
                           box_of(inst, box is not None), tmpl)

    def placed(self, name, tname, pos, rotation, props, box, tmpl, scale=None):
        rect = None
        x, y = pos
        if box is not None:
            (w, h), (ox, oy) = box
            s = scale2(tmpl.get("scale", 1) if scale is None else scale)
            a = math.radians(rotation)
            cx = x + math.cos(a) * ox * s[0] - math.sin(a) * oy * s[1]
            cy = y + math.sin(a) * ox * s[0] + math.cos(a) * oy * s[1]
            rect = (w, h)
            x, y = cx, cy
        return self.new_object(name, tname, x, y, props, rect, rotation)

    def place_template(self, root):
        tname = root["template"]
        self.current = self.next_id
        if "children" in root:
            raise ConvertError(f"{self.name}: a placement of {tname} with children of its own")
        tmpl = load_template(tname, self.templates)
        box = box_of(tmpl, trigger_box(tmpl) is not None)
        scale = root.get("scale")  # the root's own, then its overrides' (they apply after it)
        props = []
        for o in root.get("overrides", []):
            path = o.get("path", "")
            pre = path + "/" if path else ""
            for k in ("tag", "layer", "active"):
                if k in o:
                    props.append(self.prop(pre + k, o[k]))
            if "position" in o:
                if not path:
                    raise ConvertError(f"{self.name}: an override of the root's position")
                for i, k in enumerate("xyz"[:len(o["position"])]):
                    props.append(self.prop(pre + k, float(o["position"][i])))
            if "rotation" in o:
                props.append(self.prop(pre + "rotation", float(o["rotation"])))
            if "scale" in o:
                if not path:
                    scale = o["scale"]
                s = scale2(o["scale"])
                props += [self.prop(pre + "scaleX", float(s[0])), self.prop(pre + "scaleY", float(s[1]))]
            for ctype, fields in o.get("components", {}).items():
                for k, v in fields.items():
                    if box is not None and not path and ctype == "BoxCollider" and first_box(tmpl) is \
                            trigger_box(tmpl) and k in ("size", "offset"):
                        # The rectangle is the trigger's area: an override of its size is the
                        # rectangle's size, one of its offset moves the rectangle with it.
                        size, offset = box
                        box = (tuple(v), offset) if k == "size" else (size, tuple(v))
                        if k == "size":
                            continue
                    props.append(self.prop(pre + ctype + "." + k, v))
        for k in ("tag", "layer", "active"):
            if k in root:
                props.append(self.prop(k, root[k]))
        if "scale" in root:
            s = scale2(root["scale"])
            props += [self.prop("scaleX", float(s[0])), self.prop("scaleY", float(s[1]))]
        pos = root.get("position", [0, 0])
        if len(pos) == 3:
            props.append(self.prop("z", float(pos[2])))
        return self.placed(root.get("name", ""), tname, tuple(pos[:2]), root.get("rotation", 0.0), props, box,
                           tmpl, scale)

    def ground(self, root):
        chain = None
        props = []
        for c in root["components"]:
            if c["type"] != "ChainCollider":
                raise ConvertError(f"{self.name}: the ground {root['name']} holds a {c['type']}")
            chain = c
            for k, v in c.items():
                if k not in ("type", "points", "loop"):
                    props.append(self.prop("ChainCollider." + k, v))
        ox, oy = root.get("position", [0, 0])[:2]
        pts = [(ox + x, oy + y) for x, y in chain["points"]]
        closed = bool(chain.get("loop"))
        if not closed and pts[0][0] > pts[-1][0]:
            pts.reverse()  # drawn left to right; the game runs the chain right to left
        for p in pts:
            self.points.append(p)
        return self.new_object(root["name"], "", pts[0][0], pts[0][1], props, poly=(closed, pts))

    def convert(self):
        roots = list(self.roots)
        if roots and roots[0].get("name") == "Language" and roots[0].get("components") == [{"type": "Language"}] \
                and "template" not in roots[0] and not roots[0].get("children"):
            self.map_props.append({"name": "language", "type": "bool", "value": True})
            roots = roots[1:]
        hud = None
        if roots and roots[-1].get("template") == CANVAS and roots[-1].get("name", CANVAS) == "Canvas":
            hud = roots[-1]
            roots = roots[:-1]
        # Ids in root order, so references can name any root.
        for r in roots:
            self.ids.setdefault(r.get("name", r.get("template")), None)
        # Runs of ground and of other roots become layers in the same order.
        runs = []
        for r in roots:
            kind = "ground" if is_ground(r) else "objects"
            if runs and runs[-1][0] == kind:
                runs[-1][1].append(r)
            else:
                runs.append((kind, [r]))
        # Number the roots first (references may point forward).
        counter = 1
        planned = []
        for kind, rs in runs:
            for r in rs:
                name = r.get("name", r.get("template"))
                if self.ids.get(name) is None:
                    self.ids[name] = counter
                planned.append(counter)
                counter += 1
                if r.get("tag") == "MainCamera" and "template" not in r:
                    counter += len(r.get("children", []))
        i = 0
        for kind, rs in runs:
            objects = []
            for r in rs:
                self.next_id = planned[i]
                i += 1
                if kind == "ground":
                    objects.append(self.ground(r))
                elif "template" in r:
                    objects.append(self.place_template(r))
                elif r.get("tag") == "MainCamera":
                    cam = copy.deepcopy(r)
                    children = cam.pop("children", [])
                    cam_obj = self.place_plain(cam)
                    objects.append(cam_obj)
                    cx, cy = cam.get("position", [0, 0])[:2]
                    for ch in children:
                        lx, ly = ch.get("position", [0, 0])[:2]
                        objects.append(self.place_plain(
                            ch, [{"name": "parent", "type": "object", "value": cam_obj["id"]}],
                            world=(cx + lx, cy + ly), sprites=True, inside=r["name"] + "/" + ch["name"]))
                else:
                    objects.append(self.place_plain(r))
            name = "Ground" if kind == "ground" else ("Camera" if all(
                o["type"] in ("MainCamera", "Sky", "Backdrop") for o in objects) else "Objects")
            layer = {"name": name, "objects": objects}
            if kind == "ground":
                g = rs[0]
                layer["properties"] = [{"name": "ground", "type": "bool", "value": True},
                                       {"name": "tag", "type": "string", "value": g.get("tag", "GROUND")}]
                if "layer" in g:
                    layer["properties"].append(self.prop("layer", g["layer"]))
                # The ground's look: the draft's dirt and edge sprites, where they are not the game's default.
                for key, art, default in (("sprite", "Dirt_", "ground"), ("edgeSprite", "Edge_", "ground_edge")):
                    sid = next((c["sprite"] for ch in g.get("children", []) if ch.get("name", "").startswith(art)
                                for c in ch.get("components", []) if c.get("type") == "SpriteRenderer"), default)
                    if sid != default:
                        layer["properties"].append({"name": key, "type": "string", "value": sid})
            self.layers.append(layer)
        self.next_id = counter
        if hud is not None:
            self.map_props.append({"name": "hud", "type": "string", "value": CANVAS})
            for o in hud.get("overrides", []):
                path = o.get("path", "")
                pre = path + "/" if path else ""
                if set(o) - {"path", "components"}:
                    raise ConvertError(f"{self.name}: the hud override {o} sets more than fields")
                for ctype, fields in o.get("components", {}).items():
                    for k, v in fields.items():
                        p = self.prop(pre + ctype + "." + k, v)
                        p["name"] = "hud:" + p["name"]
                        self.map_props.append(p)
        return self.tmj()

    def tmj(self):
        xs = [p[0] for p in self.points]
        ys = [p[1] for p in self.points]
        min_x, max_x = math.floor(min(xs) - MARGIN), math.ceil(max(xs) + MARGIN)
        min_y, max_y = math.floor(min(ys) - MARGIN), math.ceil(max(ys) + MARGIN)
        origin_x, origin_y = -min_x * PPM, max_y * PPM

        def to_px(x, y):
            return x * PPM + origin_x, origin_y - y * PPM

        layers = []
        for lid, layer in enumerate(self.layers, start=1):
            objects = []
            for o in layer["objects"]:
                x, y = to_px(*o.pop("_world"))
                rect, rotation, poly = o.pop("_rect"), o.pop("_rotation"), o.pop("_poly")
                out = {"id": o["id"], "name": o["name"], "type": o["type"], "rotation": -rotation if rotation else 0,
                       "visible": True, "width": 0, "height": 0}
                if poly is not None:
                    closed, pts = poly
                    x0, y0 = to_px(*pts[0])
                    out["x"], out["y"] = x0, y0
                    out["polygon" if closed else "polyline"] = [
                        {"x": to_px(*p)[0] - x0, "y": to_px(*p)[1] - y0} for p in pts]
                elif rect is not None:
                    w, h = rect[0] * PPM, rect[1] * PPM
                    t = math.radians(out["rotation"])
                    out["x"] = x - (math.cos(t) * w / 2 - math.sin(t) * h / 2)
                    out["y"] = y - (math.sin(t) * w / 2 + math.cos(t) * h / 2)
                    out["width"], out["height"] = w, h
                else:
                    out["x"], out["y"] = x, y
                    out["point"] = True
                if o["properties"]:
                    out["properties"] = o["properties"]
                objects.append(out)
            entry = {"draworder": "index", "id": lid, "name": layer["name"], "objects": objects, "opacity": 1,
                     "type": "objectgroup", "visible": True, "x": 0, "y": 0}
            if "properties" in layer:
                entry["properties"] = sorted(layer["properties"], key=lambda p: p["name"])
            layers.append(entry)
        props = self.map_props + [
            {"name": "originX", "type": "float", "value": float(origin_x)},
            {"name": "originY", "type": "float", "value": float(origin_y)},
            {"name": "pixelsPerMetre", "type": "float", "value": float(PPM)}]
        return {"compressionlevel": -1, "height": int((max_y - min_y) * PPM // TILE), "infinite": False,
                "layers": layers, "nextlayerid": len(layers) + 1, "nextobjectid": self.next_id,
                "orientation": "orthogonal", "properties": sorted(props, key=lambda p: p["name"]),
                "renderorder": "right-down", "tiledversion": "1.8.2", "tileheight": TILE, "tilesets": [],
                "tilewidth": TILE, "type": "map", "version": "1.8",
                "width": int((max_x - min_x) * PPM // TILE)}


def scale2(s):
    if isinstance(s, (int, float)):
        return [s, s]
    return list(s[:2])


def first_box(obj):
    """The first BoxCollider of an entry's own components (the one an override of BoxCollider sets)."""
    return next((c for c in obj.get("components", []) if c.get("type") == "BoxCollider"), None)


def box_of(obj, has):
    """(size, offset) of an entry's root trigger box, when it has one."""
    if not has:
        return None
    b = trigger_box(obj)
    return tuple(b.get("size", [1, 1])), tuple(b.get("offset", [0, 0]))


def is_ground(r):
    return "template" not in r and any(c.get("type") == "ChainCollider" for c in r.get("components", []))


def same_shape(a, b):
    """Whether two entries have the same objects and components (field values may differ)."""
    if [c["type"] for c in a.get("components", [])] != [c["type"] for c in b.get("components", [])]:
        return False
    for ca, cb in zip(a.get("components", []), b.get("components", [])):
        if set(cb) - set(ca):
            pass  # a field the template leaves at its default: the instance sets it
        if set(ca) - set(cb):
            return False  # the template sets a field the instance leaves at its default
    for k in ("tag", "layer", "active", "scale"):
        if k in a and k not in b:
            return False
    ca, cb = a.get("children", []), b.get("children", [])
    if [c.get("name") for c in ca] != [c.get("name") for c in cb]:
        return False
    return all(same_shape(x, y) for x, y in zip(ca, cb))


def sprite_props(inst, writer, pre=""):
    """Every sprite id of the tree, as properties (the sky and the strips name their sprites)."""
    out = []
    for c in inst.get("components", []):
        if c.get("type") == "SpriteRenderer" and "sprite" in c:
            out.append(writer.prop(pre + "SpriteRenderer.sprite", c["sprite"]))
    for ch in inst.get("children", []):
        out += sprite_props(ch, writer, pre + ch.get("name", "Object") + "/")
    return out


def dedupe(props):
    seen = {}
    for p in props:
        seen[p["name"]] = p
    return list(seen.values())


def level_names():
    with open(os.path.join(CONTENT, "project.json")) as f:
        return [s for s in json.load(f)["scenes"] if s.startswith("Map_")]


def run_generators(names, out):
    for n in names:
        script = os.path.join(ROOT, "tools", "mapgen", "make_" + n.lower() + ".py")
        if not os.path.exists(script):
            raise ConvertError(f"{n}: no generator {os.path.relpath(script, ROOT)} (use --from DIR)")
        subprocess.run([sys.executable, script], check=True, cwd=ROOT, env=dict(os.environ, MAPGEN_OUT=out),
                       stdout=subprocess.DEVNULL)


def write_json(path, doc, compact=False):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        if compact:
            json.dump(doc, f, indent=1)
        else:
            json.dump(doc, f, indent=1)
        f.write("\n")


def write_object_types():
    """Regenerates content/maps/objecttypes.json (the templates may have changed) with a built tiled_types."""
    built = [os.path.join(ROOT, "build", b, "tools", "tiled", "tiled_types") for b in ("release", "test")]
    built = [b for b in built if os.path.exists(b)]
    target = os.path.join(CONTENT, "maps", "objecttypes.json")
    if not built:
        print("no tiled_types built yet: after a build run  build/release/tools/tiled/tiled_types content "
              "content/maps/objecttypes.json")
        return
    newest = max(built, key=os.path.getmtime)
    subprocess.run([newest, CONTENT, target], check=True)
    print(f"object types: {os.path.relpath(target, ROOT)} (by {os.path.relpath(newest, ROOT)})")


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--from", dest="source", help="a folder of Map_N.json drafts (default: run the generators)")
    ap.add_argument("--out", help="write DIR/maps and DIR/templates instead of content/ (the scenes stay)")
    ap.add_argument("--content", help="the content folder whose templates the drafts place (default: content/)")
    ap.add_argument("maps", nargs="*", help="levels to convert (default: every Map_N of the build list)")
    args = ap.parse_args()
    if args.content:
        if not (args.source and args.out):
            sys.exit("convert: --content takes --from and --out (the game's content stays as it is)")
        global CONTENT
        CONTENT = os.path.abspath(args.content)
    names = args.maps or level_names()
    out = args.out or CONTENT
    try:
        with tempfile.TemporaryDirectory() as tmp:
            source = args.source
            if not source:
                run_generators(names, tmp)
                source = tmp
            templates = {}
            shipped_list = os.path.join(CONTENT, "maps", "level_templates.txt")
            previous = set()
            if os.path.exists(shipped_list):
                with open(shipped_list) as f:
                    previous = {line for line in f.read().split("\n") if line and not line.startswith("#")}
            folder = os.path.join(CONTENT, "templates")
            fixed = {f[:-5] for f in os.listdir(folder) if f.endswith(".json")} - previous
            for n in names:
                with open(os.path.join(source, n + ".json")) as f:
                    doc = json.load(f)
                w = MapWriter(n, doc)
                w.templates = templates  # one set of level templates for every map
                w.fixed = fixed
                tmj = w.convert()
                write_json(os.path.join(out, "maps", n + ".tmj"), tmj)
                count = sum(len(l["objects"]) for l in tmj["layers"])
                print(f"{n}: {count} map objects in {len(tmj['layers'])} layers -> "
                      f"{os.path.relpath(os.path.join(out, 'maps', n + '.tmj'), ROOT)}")
            for t, body in sorted(templates.items()):
                write_json(os.path.join(out, "templates", t + ".json"), body)
            canvas = os.path.join(source, CANVAS + ".json")  # the generators' canvas, beside the drafts
            if os.path.exists(canvas):
                os.makedirs(os.path.join(out, "templates"), exist_ok=True)
                shutil.copy(canvas, os.path.join(out, "templates", CANVAS + ".json"))
            for t in sorted(previous - set(templates)):
                old = os.path.join(out, "templates", t + ".json")
                if os.path.exists(old):
                    os.remove(old)  # a level template no draft makes any more
            with open(os.path.join(out, "maps", "level_templates.txt"), "w") as f:
                f.write("# Level templates tools/tiled/convert.py made from the drafts' plain objects (it may\n"
                        "# rewrite these; it never touches another template).\n")
                f.write("".join(t + "\n" for t in sorted(templates)))
            print(f"level templates: {', '.join(sorted(templates))}")
            if not args.out:
                write_object_types()
                for n in names:
                    old = os.path.join(CONTENT, "scenes", n + ".json")
                    if os.path.exists(old):
                        os.remove(old)  # the level lives in its map now
                        print(f"removed {os.path.relpath(old, ROOT)}")
    except ConvertError as e:
        sys.exit(f"convert: {e}")


if __name__ == "__main__":
    main()
