#pragma once
// Levels as Tiled maps (Tiled 1.8 JSON, content/maps/NAME.tmj), read at run time by
// ContentLibrary::Build in place of content/scenes/NAME.json. The mapping:
//
// Map properties
//   pixelsPerMetre (float, required)  map pixels in one metre.
//   originX, originY (float, pixels)  where the world's origin lies on the map (default 0, 0). Tiled's
//                                     y axis points down, ours up: world = ((x - originX) / ppm,
//                                     (originY - y) / ppm), snapped to a micrometre; rotations turn the
//                                     other way (ours = -Tiled's).
//   language (bool)                   the scene's first root is "Language" with a Language component.
//   hud (string)                      the template the level places as its last root, named "Canvas".
//   hud:PATH (any)                    an override of the hud placement, as an object property below.
//
// Layers: object layers, in file order (groups depth first); tile and image layers are sketches for the
// designer and are skipped. Visibility is the editor's: hidden layers and objects load too. A layer with the
// bool property `ground` holds the ground: each polyline (or polygon, a closed loop bodies meet from outside)
// becomes a root object with a ChainCollider whose vertices run right to left (chains are one-sided), tagged
// with the layer's `tag` (default "GROUND") on its `layer` (name or number, default 0), and the ground's look
// built from the line (a grass band and dirt along every segment; for polylines also dirt down to `floor`
// metres (default -26) and the walls at both ends); `sprite` and `edgeSprite` name the dirt's and the band's
// sprite ids (default "ground", "ground_edge"). A ground object's properties `ChainCollider.FIELD` set the
// chain's other fields.
//
// Other objects: the object's class (or, in Tiled 1.8, its type) names a template in
// content/templates; the object places it, in map order, named as the object (or as the template
// when the name is empty). A point object sits at its point; a rectangle's size goes to the trigger
// BoxCollider of the template's root (the rectangle is that collider's area). The object's rotation
// applies. Custom properties override the placed tree, applied in name order:
//   [PATH/]Component.field   a field of a component of the root or of the descendant at PATH;
//   [PATH/]KEY               KEY one of tag, layer, active, z, scaleX, scaleY (and, for a descendant,
//                            x, y, rotation: its local placement in metres and degrees);
//   flipX (bool)             mirrors the object (its x scale is negated; Tiled flips only tiles);
//   parent (object)          the object becomes a child of that map object, keeping its place on the map.
// Values: bool, int, float as they are; colour as the colour; an object property refers to that map
// object; a string is the text, or, when it starts with "[" or "{", JSON (vectors "[1, 2]", lists,
// curves {"keys": [...]}, references {"template": "Car_1"} and {"object": ID, "path": "A/B"}).
//
// Errors name the .tmj file, the object's id and name (and the property) and the reason, and stop the
// load. Coordinates beyond kTiledCoordinateLimit metres from the origin are errors: beyond that a
// float's step is a millimetre or more, and Box2D's contacts lose their precision.

namespace platform {

/// The farthest a map's coordinate may lie from the world's origin, in metres.
inline constexpr double kTiledCoordinateLimit = 10000.0;

}  // namespace platform
