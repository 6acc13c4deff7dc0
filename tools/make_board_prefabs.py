#!/usr/bin/env python3
"""Writes the board's packed templates and scenes from the candy outlines:
assets/Prefabs/SoftCandy/SoftCandy*.prefab.json, assets/Prefabs/Particle_1.prefab.json,
assets/Scenes/Game.scene.json, assets/Scenes/Board.scene.json (the same board
without the game around it: no ads, no music; the proof verifier's) and
assets/Scenes/Login.scene.json.

Run from the repository root:  python3 tools/make_board_prefabs.py
The output is committed; the game never runs this script.
"""
import json
import math
import os

ROOT = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..")
ASSETS = os.path.join(ROOT, "assets")

KINDS = 11
SMALLEST, LARGEST = 0.55, 2.6   # world diameters of the smallest and largest candy
BODY_WIDTH = 2.4                # sprite units across the candy body (240 px at 100 px/unit)


def kind_name(k):
    return "SoftCandy" if k == 0 else "SoftCandy%d" % k


def diameter(k):
    return SMALLEST * (LARGEST / SMALLEST) ** (k / (KINDS - 1))


# Points of a piece's outline collider, taken evenly from the sprite's
# outline: twelve keep a piece round to within 4% of its radius and make
# two convex shapes for the physics, where the full outline makes four
# (every pair of touching pieces tests each shape against each).
OUTLINE_POINTS = 12


def outline():
    with open(os.path.join(ASSETS, "Sprites", "Candy0.json")) as f:
        meta = json.load(f)
    ppu = meta.get("pixelsPerUnit", 100)
    pts = meta["physicsShape"][0]
    step = max(1, len(pts) // OUTLINE_POINTS)
    return [(x / ppu, y / ppu) for x, y in pts[::step]]


PIECE_LAYER = 8


def r4(v):
    return round(v, 4)


def piece(k, base):
    s = diameter(k) / BODY_WIDTH
    pts = [[r4(x * s), r4(y * s)] for x, y in base]
    rx = max(p[0] for p in pts)
    ry = max(p[1] for p in pts)
    joints = 6
    joint_r = r4(0.2 * min(rx, ry))
    return {
        "name": kind_name(k),
        # Pieces have a physics layer of their own: their joints (layer 9)
        # meet the box but not other pieces.
        "layer": PIECE_LAYER,
        "transform": {"type": "Transform", "position": [0, 0, 0], "rotation": 0, "scale": [1, 1, 1]},
        "components": [
            {"type": "Rigidbody2D", "bodyType": "Static", "useAutoMass": True, "gravityScale": 1,
             "drag": 0.05, "angularDrag": 0.6, "ignoreCollisionsWithin": True},
            {"type": "PolygonCollider2D", "points": pts, "density": 1.0, "friction": 0.35, "bounciness": 0.05},
            {"type": "MeshRenderer", "sprite": "Sprites/Candy%d" % k, "sortingOrder": 10 + k},
            {"type": "SoftObject", "jointCount": joints,
             # The joints sit inside the outline: neighbours rest on the firm
             # outline, and the rim bends by inertia without getting caught.
             "ringRadius": [r4(0.68 * rx), r4(0.68 * ry)], "jointRadius": joint_r,
             "frequency": 4.0, "dampingRatio": 0.35, "jointMassRatio": 0.02},
            {"type": "SoftSprite", "sprite": "Sprites/Candy%d" % k, "meshScale": r4(s), "gridSize": 12, "bend": 1.0},
        ],
        "children": [],
    }


def effect():
    return {
        "name": "Particle_1",
        "transform": {"type": "Transform", "position": [0, 0, 0], "scale": [1, 1, 1]},
        "components": [
            {"type": "ParticleSystem", "duration": 0.3, "burstCount": 18, "startLifetime": 0.6,
             "startSpeed": 3.2, "startSize": 0.28, "startColor": "#FFF3B0", "gravityModifier": 0.35,
             "shapeRadius": 0.25, "fadeOut": True, "sprite": "Sprites/Star", "sortingOrder": 40},
        ],
        "children": [
            {"name": "Sparks", "transform": {"type": "Transform", "position": [0, 0, 0]},
             "components": [
                 {"type": "ParticleSystem", "duration": 0.2, "burstCount": 12, "startLifetime": 0.45,
                  "startSpeed": 4.5, "startSize": 0.16, "startColor": "#FFFFFF", "gravityModifier": 0.0,
                  "shapeRadius": 0.1, "fadeOut": True, "sprite": "Sprites/Particle", "sortingOrder": 41}]},
        ],
    }


def spawn_table():
    # Small kinds come at random; the large ones only from merges.
    weights = [30, 26, 20, 14, 10, 0, 0, 0, 0, 0, 0]
    return [{"fruitType": kind_name(k), "spawnWeight": weights[k], "maxSpawnCount": -1, "spawnedFruitsCount": 0}
            for k in range(KINDS)]


PRAISE = ["Level1Low", "Level1Mid", "Level1High", "Level2Low", "Level2Mid", "Level2High",
          "Level3Low", "Level3Mid", "Level3High"]

# Layout in world units, for a camera of half-height 8 (9:16 gives a 9 × 16 view).
CAMERA_SIZE = 8.0
FLOOR_TOP = -6.4
WARNING_Y = 3.3
SPAWN_Y = 4.9


def sprite_node(name, sprite, pos, scale=(1, 1, 1), order=0, color=None, active=True, extra=None):
    comp = {"type": "SpriteRenderer", "sprite": sprite, "sortingOrder": order}
    if color:
        comp["color"] = color
    node = {"name": name, "active": active,
            "transform": {"type": "Transform", "position": list(pos), "scale": list(scale)},
            "components": [comp]}
    if extra:
        node["components"] += extra
    return node


def board_scene():
    """The board alone: what the board library needs and nothing of the game around it."""
    floor_tiles = [sprite_node("FloorTile_%d" % i, "Sprites/Floor", (-11.52 + 2.56 * i + 1.28, -0.32, 0), order=5)
                   for i in range(10)]
    world = {
        "name": "World",
        "transform": {"type": "Transform", "position": [0, 0, 0]},
        "children": [
            {"name": "Main Camera", "tag": "MainCamera",
             "transform": {"type": "Transform", "position": [0, 0, -10]},
             "components": [{"type": "Camera", "orthographicSize": CAMERA_SIZE, "depth": 0,
                             "backgroundColor": "#9A96DA"}]},
            # Stretched at start to cover screens of any shape.
            sprite_node("Background", "Sprites/Background", (0, 0, 5), order=-100,
                        extra=[{"type": "BackgroundScaler"}]),
            {"name": "BorderLine_Left", "transform": {"type": "Transform", "position": [-4.5, 0, 0]},
             "components": [{"type": "BoxCollider2D", "size": [4, 60], "offset": [-2, 0], "friction": 0.2}]},
            {"name": "BorderLine_Right", "transform": {"type": "Transform", "position": [4.5, 0, 0]},
             "components": [{"type": "BoxCollider2D", "size": [4, 60], "offset": [2, 0], "friction": 0.2}]},
            {"name": "Floor", "transform": {"type": "Transform", "position": [0, FLOOR_TOP, 0]},
             "components": [{"type": "BoxCollider2D", "size": [80, 6], "offset": [0, -3], "friction": 0.5}],
             "children": floor_tiles + [
                 {"name": "FloorFill", "transform": {"type": "Transform", "position": [0, -5.64, 0.5]},
                  "components": [{"type": "SpriteRenderer", "sprite": "Sprites/UI_PanelDark", "drawMode": 1,
                                  "size": [30, 10], "color": "#C9577FFF", "sortingOrder": 4}]}]},
            {"name": "AudioSource", "transform": {"type": "Transform", "position": [0, 0, 0]}},
            {"name": "Particle_0", "transform": {"type": "Transform", "position": [0, 0, 0]},
             "components": [{"type": "ParticleSystem", "duration": 0.4, "burstCount": 40, "startLifetime": 1.0,
                             "startSpeed": 5.0, "startSize": 0.3, "startColor": "#FFE27A",
                             "gravityModifier": 0.5, "shapeRadius": 0.5, "sprite": "Sprites/Star",
                             "sortingOrder": 60}]},
            sprite_node("Cool", "Sprites/Praise_Level1Low", (0, 1.0, 0), order=70, active=False),
        ],
    }
    ui = {
        "name": "UI",
        "transform": {"type": "Transform", "position": [0, 0, 0]},
        "children": [
            {"name": "Canvas",
             "transform": {"type": "RectTransform", "position": [0, 0, 0], "scale": [0.01, 0.01, 1],
                           "anchoredPosition": [0, 0], "sizeDelta": [900, 1600]},
             "components": [{"type": "Canvas", "renderMode": 2, "worldCamera": "World/Main Camera"}],
             "children": [
                 {"name": "SpawnFruitPos",
                  "transform": {"type": "RectTransform", "anchoredPosition": [0, SPAWN_Y * 100],
                                "sizeDelta": [100, 100], "scale": [100, 100, 1]}},
                 {"name": "Warningline",
                  "transform": {"type": "RectTransform", "anchoredPosition": [0, WARNING_Y * 100],
                                "sizeDelta": [1024, 16], "scale": [100, 100, 1]},
                  "components": [{"type": "SpriteRenderer", "sprite": "Sprites/WarningLine", "sortingOrder": 30,
                                  "color": "#FFFFFFC0"}]},
                 {"name": "AimLine",
                  "transform": {"type": "RectTransform", "anchoredPosition": [0, (SPAWN_Y + FLOOR_TOP) * 50],
                                "sizeDelta": [16, 1024], "scale": [100, 100 * (SPAWN_Y - FLOOR_TOP) / 10.24, 1]},
                  "components": [{"type": "SpriteRenderer", "sprite": "Sprites/AimLine", "sortingOrder": 2,
                                  "color": "#FFFFFF90"}]},
             ]},
        ],
    }
    config = {
        "name": "GameConfig",
        "transform": {"type": "Transform", "position": [0, 0, 0]},
        "components": [{
            "type": "GameConfig",
            "FruitSpawnConfig": spawn_table(),
            "floatingImageSprites": ["Sprites/Praise_%s" % p for p in PRAISE],
            "ReduceTime": 0.12, "ReduceScaleFactor": 0.5,
            "ReduceCurve": {"keys": [[0, 0, 0, 2], [1, 1, 0, 0]]},
            "EnlargeDuration": 0.25, "EnlargeScaleFactor": 0.5,
            "EnlargeCurve": {"keys": [[0, 0, 0, 2.5], [0.7, 1.08, 0, 0], [1, 1, 0, 0]]},
            "FallVelocity": [0, -4.0],
            "floatCharacterJudgmentTime": 1.2,
        }],
    }
    start = {"name": "GameStart", "transform": {"type": "Transform", "position": [0, 0, 0]},
             "components": [{"type": "GameStart"}]}
    return {"name": "Game", "objects": [world, ui, config, start]}


def game_scene():
    """The board with the game around it, after the board's objects so that theirs come first."""
    scene = board_scene()
    # Placeholder ads for desktop runs (the SDK bridge's simulator and its panels).
    scene["objects"].append({"prefab": "Prefabs/SDK/FakeAds", "name": "FakeAds"})
    scene["objects"].append({"name": "BackgroundMusic", "transform": {"type": "Transform"},
                             "components": [{"type": "BackgroundMusic", "soundName": "bgm"}]})
    return scene


def login_scene():
    return {"name": "Login", "objects": [{"name": "LoadGame", "components": [{"type": "GameSceneLoader", "sceneIndex": 1}]}]}


def write(rel, doc, compact=False):
    path = os.path.join(ASSETS, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w") as f:
        if compact:
            f.write(json.dumps(doc, ensure_ascii=False, separators=(", ", ": ")) + "\n")
        else:
            f.write(json.dumps(doc, ensure_ascii=False, indent=2) + "\n")
    print("  " + rel)


def main():
    base = outline()
    for k in range(KINDS):
        write("Prefabs/SoftCandy/%s.prefab.json" % kind_name(k), piece(k, base))
    write("Prefabs/Particle_1.prefab.json", effect())
    write("Scenes/Game.scene.json", game_scene())
    write("Scenes/Board.scene.json", board_scene())
    write("Scenes/Login.scene.json", login_scene(), compact=True)


if __name__ == "__main__":
    main()
