"""The destructible world of a level: obstacles, towers and saws along the ground, activation areas
around each field of them, the object pool with the blood effects, the wind's looping ambience, and
the background as endless scrolling strips that ride with the camera.

A make_map_N.py script calls place(objects, pts, OBSTACLES, TOWERS, SAWS) after mapgen.level_objects.
"""

KINDS = {"C": "Obstacle_Crates", "F": "Obstacle_Fence", "B": "Obstacle_Barrels", "S": "Obstacle_Stones",
         "T": "Tower_Small", "TT": "Tower_Tall", "Z": "Zombie", "R": "Trooper"}
VEHICLES = {"V": "EnemyVehicle", "VR": "EnemyVehicle_Trooper"}
VEHICLE_CLEARANCE = 1.0  # the vehicle's root above the ground: its wheels hang 0.92 below it
FIELD_GAP = 45.0   # structures closer than this share one activation area
LEAD_IN = 30.0     # an area starts this far before its first structure
SAW_HEIGHT = 3.7   # the disc's centre above the ground: high enough for a car on its wheels to pass
WHITE = 0.08       # the plain white sprite is 8 px at 100 px a metre
FILL_DEPTH = 30.0  # how far a backdrop strip's fill reaches below its picture, in the strip's units
FILL_TOP = 0.05    # the fill's top edge above the picture's bottom, covering its outline


def ground_y(pts, x):
    for (x0, y0), (x1, y1) in zip(pts, pts[1:]):
        if x0 <= x <= x1 and x1 > x0:
            return y0 + (y1 - y0) * (x - x0) / (x1 - x0)
    raise ValueError(f"x={x} is off the ground")


def strips():
    """Three strips of four tiles each, children of the main camera: far hills, scrap piles, fences.
    Each moves on screen at `fx` of the camera's speed (and `fy` vertically), so the far ones lag least."""
    out = []
    tile = 16.0  # the parallax sprites are 16 units wide
    for k, (sprite, scale, base, fx, fy, order, fill) in enumerate([
            ("parallax_0", 2.0, -1.0, -0.15, -0.15, -30, "#6b834d"),
            ("parallax_1", 1.6, -1.0, -0.35, -0.3, -20, "#7e624e"),
            ("parallax_2", 1.2, -0.5, -0.55, -0.5, -10, None)]):
        n = 4
        width = tile * scale
        tiles = [{"name": f"Tile{i}", "components": [
            {"type": "SpriteRenderer", "sprite": sprite, "sortingLayer": 0, "sortingOrder": order}]}
            for i in range(n)]
        if fill:
            # The hills and the scrap piles go on below their pictures in their bottom colour, deep enough
            # that however the strips ride with the camera no sky shows between them and the ground. The
            # fill overlaps the picture's bottom outline by a few pixels, so the two join without a seam.
            for t in tiles:
                t["children"] = [{"name": "Fill", "position": [0, round(FILL_TOP - FILL_DEPTH / 2, 3)],
                                  "scale": [round((tile + 0.02) / WHITE, 2), round(FILL_DEPTH / WHITE, 2)],
                                  "components": [{"type": "SpriteRenderer", "sprite": "ui_white",
                                                  "sortingLayer": 0, "sortingOrder": order + 1, "color": fill}]}]
        cam_y = 3.0  # where the main camera rests on flat ground: the strip's bottom sits at `base` then
        strip = {"name": "Strip", "position": [-(n - 2) * width / 2, 0], "scale": [scale, scale],
                 "components": [
                     {"type": "SpriteCycle",
                      "spriteRenderers": [{"path": f"Main Camera/Backdrop{k}/Strip/Tile{i}"} for i in range(n)]},
                     {"type": "SpriteCycleParallax", "factor": [fx, fy]}],
                 "children": tiles}
        out.append({"name": f"Backdrop{k}", "position": [0, round(base - cam_y * (1 + fy), 3), 10],
                    "children": [strip]})
    return out


# Where a sentry post's two troopers stand on its deck, from the post's middle.
SENTRIES = (-1.5, 1.5)


def place(objects, pts, obstacles, towers, saws, enemies=(), vehicles=(), fly_areas=(), sentry_posts=()):
    """Adds the world to a level's roots. obstacles: [(x, kind letter)], towers: [(x, "T" or "TT")],
    saws: [x], enemies: [(x, "Z" zombie or "R" trooper)] standing on the ground, vehicles: [(x, "V" or
    "VR" with a trooper riding)], fly_areas: [(x0, x1)] stretches over drops where flying zombies
    spawn, sentry_posts: [(x, top)] lookouts whose deck's top is at height `top`, each with two troopers
    standing on it. Replaces the static backdrop by the scrolling strips.

    A sentry post stands just past a hill's crest, its deck above the line of a car gun pointing up the
    climb and high enough that a car coming over the crest passes under it: its troopers are the ones
    only a gun downs. Place and height are found by driving: with the gun both troopers fall, without it
    neither (the comparison test drives Map_1's).

    Obstacles, towers and standing enemies share activation areas, so a field wakes as the car comes.
    Enemy vehicles stay out of them: they drive from the start, and the opening shot looks at the first.
    A trooper aims by its gun's position vector from the world origin, which is true only far out along
    +x with a small |y|: keep troopers at x of 150 or more, where the ground's |y| is a few percent of x."""
    sentries = [(x + dx, top) for x, top in sentry_posts for dx in SENTRIES]
    sentry_troopers = [(x, "R") for x, _ in sentries]
    for x, kind in list(enemies) + sentry_troopers:
        if kind == "R" and x < 150:
            raise ValueError(f"a trooper at x={x} would not aim at the driver: place it at x >= 150")
    camera = next(o for o in objects if o.get("name") == "Main Camera")
    camera.setdefault("children", []).extend(strips())
    objects[:] = [o for o in objects if o.get("name") != "Backdrop"]

    world = []
    structures = sorted([(x, k) for x, k in obstacles] + [(x, k) for x, k in towers] + list(enemies))
    for i, (x, kind) in enumerate(structures):
        world.append({"template": KINDS[kind], "name": f"{KINDS[kind]}_{i}",
                      "position": [x, round(ground_y(pts, x), 3)]})
    for i, (x, top) in enumerate(sentry_posts):
        world.append({"template": "SentryPost", "name": f"SentryPost_{i}", "position": [x, top]})
    for i, (x, top) in enumerate(sentries):
        world.append({"template": KINDS["R"], "name": f"Sentry_{i}", "position": [x, top]})
    for i, x in enumerate(saws):
        world.append({"template": "Saw", "name": f"Saw_{i}", "position": [x, round(ground_y(pts, x) + SAW_HEIGHT, 3)]})

    for i, (x, kind) in enumerate(vehicles):
        world.append({"template": VEHICLES[kind], "name": f"{VEHICLES[kind]}_{i}",
                      "position": [x, round(ground_y(pts, x) + VEHICLE_CLEARANCE, 3)]})
    for i, (x0, x1) in enumerate(fly_areas):
        # The car falls through the area: it reaches from the drop's floor to well above the lip.
        ys = [ground_y(pts, x0 + (x1 - x0) * t / 8) for t in range(9)]
        height = max(ys) - min(ys) + 30
        world.append({"template": "AreaSpawnFlyMeat", "name": f"AreaSpawnFlyMeat_{i}",
                      "position": [round((x0 + x1) / 2, 3), round(min(ys) + height / 2 - 2, 3)],
                      "overrides": [{"path": "", "components": {
                          "BoxCollider": {"size": [round(x1 - x0, 3), round(height, 3)]}}}]})

    fields = []
    for x, _ in sorted(structures + sentry_troopers):
        if fields and x - fields[-1][-1] < FIELD_GAP:
            fields[-1].append(x)
        else:
            fields.append([x])
    for i, field in enumerate(fields):
        x0, x1 = field[0] - LEAD_IN, field[-1] + 6
        ys = [ground_y(pts, x) for x in field]
        cy = (min(ys) + max(ys)) / 2 + 4
        for x, kind in vehicles:
            # An area switches off what it overlaps at the start, a vehicle's rider too: it would vanish
            # from its vehicle and come back wherever that has driven once the car enters the area.
            if x0 <= x <= x1:
                raise ValueError(f"the enemy vehicle at x={x} starts inside the activation area from {x0} to {x1}")
        world.append({"name": f"Activator_{i}", "position": [round((x0 + x1) / 2, 3), round(cy, 3)], "components": [
            {"type": "BoxCollider", "isTrigger": True, "size": [round(x1 - x0, 3), round(max(ys) - min(ys) + 24, 3)]},
            {"type": "ActivatorObjects"}]})
    world.append({"template": "PoolObjects"})
    # The wind under the whole level, silenced with the sound switch.
    world.append({"name": "Ambience", "components": [
        {"type": "SoundSource", "clip": "ambience_wind", "loop": True, "playOnEnable": True, "priority": 200},
        {"type": "EbayjaZatichka"}]})

    at = next(i for i, o in enumerate(objects) if o.get("name") == "Finish")
    objects[at:at] = world
