// Levels as Tiled maps: the mapping is documented in platform/content/tiled.h.
#include "platform/content/tiled.h"

#include <algorithm>
#include <cmath>
#include <deque>
#include <map>
#include <memory>
#include <numbers>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/content/src/file_loader.h"
#include "platform/core/log.h"

namespace platform {
namespace {

// One Tiled custom property as read from the file. The type is Tiled's own word for it and decides
// in Value how the value is checked and converted.
struct Property {
  std::string name, type;
  Json value;
};

// Kept in double until the last step, where values are cast to float for a Transform.
struct Point {
  double x = 0, y = 0;
};

// Rounds to a number of decimal places: Round(1.23456, 3) scales to 1234.56, rounds to 1235 and
// gives 1.235.
double Round(double v, double places) {
  const double k = std::pow(10.0, places);
  return std::round(v * k) / k;
}

std::string Quote(const std::string& s) { return "\"" + s + "\""; }

// Map pixels divided into metres leave noise in the last bits (0.1 m is no whole number of pixels):
// places snap to a micrometre, so a map says exactly what its numbers say.
// A key's text or flag, or nothing: for the names in error messages, before the values are checked.
std::string Text(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_string() ? it->get<std::string>() : std::string();
}
bool Flag(const Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_boolean() && it->get<bool>();
}

// Removes division noise at the sixth decimal: 1.23456789 becomes 1.234568. World and the
// rectangle code share it, so equal places on the map give equal numbers.
double Snap(double metres) { return std::round(metres * 1e6) / 1e6; }

// The ground's look along a line that runs left to right: a dirt band under every segment and the
// grass edge on it; for an open line also unstretched dirt tiles in 4 m columns down to the floor,
// larger tiles below that for the wide shots, and a column of dirt beyond each end.
struct GroundLook {
  std::string dirt = "ground", edge = "ground_edge";
  double floor = -26.0;

  // Makes one object entry in the content format, which BuildGround hands to the reader as a child
  // of the ground. Rotation and scale are left out when they would change nothing.
  static Json Sprite(const std::string& name, double x, double y, const std::string& id, double rotation,
                     double sx, double sy, int order) {
    Json o = {
        {"name", name},
        {"position", Json::array({Round(x, 3), Round(y, 3)})},
        {"components",
         Json::array({Json{
             {"type", "SpriteRenderer"}, {"sprite", id}, {"sortingLayer", 1}, {"sortingOrder", order}}})}};
    if (Round(rotation, 3) != 0) o["rotation"] = Round(rotation, 3);
    if (sx != 1 || sy != 1) o["scale"] = Json::array({Round(sx, 4), Round(sy, 4)});
    return o;
  }

  // Returns the children of a ground object. Points are in map metres, and the ground entry has no
  // position of its own, so they serve as local positions unchanged. An open line must already run
  // left to right, or the normals point down and the column loop does not run.
  Json Build(const std::vector<Point>& pts, bool closed) const {
    Json art = Json::array();
    const double band = 4.0;
    // A closed loop has one more segment, from the last point back to the first; the modulo below
    // supplies its end.
    const std::size_t segments = closed ? pts.size() : pts.size() - 1;
    for (std::size_t i = 0; i < segments; ++i) {
      const Point a = pts[i], b = pts[(i + 1) % pts.size()];
      const double dx = b.x - a.x, dy = b.y - a.y;
      const double length = std::hypot(dx, dy);
      // Also catches two equal points, whose length of 0 would otherwise be a divisor for the
      // normal.
      if (std::fabs(dx) < 1e-6) continue;  // walls: a plain column of dirt
      const double angle = std::atan2(dy, dx) * 180.0 / std::numbers::pi;
      const double mx = (a.x + b.x) / 2, my = (a.y + b.y) / 2;
      // For a segment from (0, 0) to (4, 0) the normal is (0, 1). The dirt's centre is moved half
      // a band against it, to y = -2, so the top of the 4 m band lies on the line.
      const double nx = -dy / length, ny = dx / length;  // the normal to the left: up, or out of a loop
      // The extra 0.3 m makes neighbouring pieces overlap where the line bends. A 7.7 m segment
      // gives (7.7 + 0.3) / 4 = 2.
      const double w = (length + 0.3) / 4.0;
      const std::string n = std::to_string(i);
      art.push_back(Sprite("Dirt_" + n, mx - nx * band / 2, my - ny * band / 2, dirt, angle, w, 1, 0));
      art.push_back(Sprite("Edge_" + n, mx, my, edge, angle, w, 1, 1));
    }
    // The columns, deep tiles and end walls below assume a left and a right end, which a loop does
    // not have.
    if (closed) return art;
    const double first = pts.front().x, last = pts.back().x;
    for (double x0 = first; x0 < last; x0 += 4.0) {
      const double x1 = x0 + 4.0;
      double lowest = pts.back().y;
      bool any = false;
      for (const Point& p : pts) any = any || (x0 <= p.x && p.x <= x1);
      // At least one point lies in the column, so the minimum is sure to replace the starting
      // maximum. The small slack in the test keeps points on a column's edge.
      if (any) {
        lowest = std::numeric_limits<double>::max();
        for (const Point& p : pts)
          if (x0 - 1e-6 <= p.x && p.x <= x1 + 1e-6) lowest = std::min(lowest, p.y);
      }
      // Tiles start 0.5 m under the lowest point and step down until their top passes the floor.
      // With lowest 0 and floor -26 the tops are -0.5, -4.5 and so on to -24.5: seven tiles. The
      // scale of 1.02 overlaps the seams, and order -1 keeps them behind the bands.
      for (double y = lowest - 0.5; y > floor; y -= 4.0)
        art.push_back(Sprite("Soil_" + std::to_string(static_cast<long long>(x0)) + "_" +
                                 std::to_string(static_cast<long long>(-y)),
                             x0 + 2.0, y - 2.0, dirt, 0, 1.02, 1.02, -1));
    }
    // Tiles 16 m wide, starting one tile left of the line and running past its right end. The
    // three rows are centred 8, 24 and 40 m below the floor, so they cover the 48 m beneath it,
    // behind the soil.
    for (long long x = static_cast<long long>(first) - 16; x < static_cast<long long>(last) + 16; x += 16)
      for (double y : {floor - 8.0, floor - 24.0, floor - 40.0})
        art.push_back(Sprite("Deep_" + std::to_string(x) + "_" + std::to_string(static_cast<long long>(-y)),
                             static_cast<double>(x) + 8.0, y, dirt, 0, 4.02, 4.02, -2));
    int wall = 0;
    for (double x : {first, last}) {
      const double side = x < 0 ? -1 : 1;
      art.push_back(Sprite("Wall_" + std::to_string(wall++), x + side * 8, -7.5 + 15, dirt, 0, 4, 11, 0));
    }
    return art;
  }
};

// Settings of one object layer, with the values used when a property is absent. Only ground lines
// read them: a placed template keeps the tag and layer it came with.
struct Layer {
  bool ground = false;
  // The tag and the layer below go into the ground's entry as they stand. A layer may be a name or
  // a number; the reader checks it when the entry is read.
  std::string tag = "GROUND";
  Json layer = 0;
  GroundLook look;
};

// One map object on its way into the scene. CollectLayers fills the first fields, the build step
// sets built and raw, ApplyProperties sets the parent and placement, and Assemble moves built
// away.
struct Entry {
  // Points into the parsed document, which must outlive the load.
  const Json* object = nullptr;
  const Layer* layer = nullptr;
  long long id = 0;
  std::string where;
  std::string type;  // the template it places
  std::unique_ptr<SceneObject> built;
  // Stays usable after built has been handed to a parent or to the list of roots, because moving
  // the pointer does not move the object.
  SceneObject* raw = nullptr;
  long long parent = 0;  // 0: a root
  Point world;           // the placement on the map, in metres and degrees (ours)
  double rotation = 0;
};

// Loads one map into one scene, in fixed stages: collect, build, apply properties, attach, resolve
// references. Each stage relies on the one before having finished for all entries. The members
// gather state and are not reset, so an instance serves a single Load.
class TiledMapLoader {
 public:
  TiledMapLoader(ContentLibrary& library, std::string file, Scene& scene)
      : library_(library), file_(std::move(file)), scene_(scene), reader_(library, file_) {
    reader_.scene = &scene;
    // Lets the reader turn {"object": id} values into scene objects. The map is still empty here
    // and fills as objects are built.
    reader_.objectIds = &ids_;
  }

  void Load(const Json& doc) {
    if (!doc.is_object()) Fail("map", "expected a Tiled map: a JSON object");
    if (doc.contains("type") && doc["type"] != "map") Fail("map", "expected a Tiled map (\"type\": \"map\")");
    if (doc.contains("orientation") && doc["orientation"] != "orthogonal")
      Fail("map", "only orthogonal maps are levels");
    // Comes before any building, since World divides by the unit read here.
    ReadMapProperties(doc);
    if (!doc.contains("layers") || !doc["layers"].is_array()) Fail("map", "expected \"layers\": [...]");
    CollectLayers(doc["layers"]);
    if (!ignoredLayers_.empty()) {
      std::string kinds;
      for (const std::string& kind : ignoredLayers_) kinds += (kinds.empty() ? "" : ", ") + kind;
      Log::Warning(file_ + ": layers of kind " + kinds +
                   " are not read (a level is built from object layers)");
    }

    // Every object first, so that parents and references may point anywhere in the map.
    for (Entry& e : entries_) {
      if (e.layer->ground)
        BuildGround(e);
      else
        BuildPlacement(e);
    }
    // A separate pass, because a property may name an object that stands later in the map. By now
    // ids_ holds every built object, and property values replace those from the template.
    for (Entry& e : entries_) ApplyProperties(e);
    Assemble();
    // Place still names the last thing that was read, while the deferred references come from all
    // over the map.
    reader_.place.clear();
    reader_.RunDeferred();
  }

 private:
  [[noreturn]] void Fail(const std::string& where, const std::string& reason) {
    throw ContentError(file_, where, reason);
  }

  // Gives a double for further arithmetic, but refuses what a float could not hold, since most
  // results end up in float fields.
  double Number(const Json& j, const std::string& where, const std::string& what) {
    if (!j.is_number() || !std::isfinite(j.get<double>()))
      Fail(where, "wrong type: " + what + " is a number");
    if (!FitsFloat(j)) Fail(where, what + " is out of range");
    return j.get<double>();
  }

  // No "properties" key means an empty list. A name given twice is an error rather than a silent
  // choice between two values.
  std::vector<Property> ReadProperties(const Json& owner, const std::string& where) {
    std::vector<Property> out;
    if (!owner.contains("properties")) return out;
    const Json& list = owner["properties"];
    if (!list.is_array()) Fail(where, "expected \"properties\": [...]");
    std::set<std::string> seen;
    for (const Json& p : list) {
      if (!p.is_object() || !p.contains("name") || !p["name"].is_string())
        Fail(where, "a property is {\"name\": ..., \"type\": ..., \"value\": ...}");
      Property prop;
      prop.name = p["name"].get<std::string>();
      if (p.contains("type") && !p["type"].is_string())
        Fail(where + ", property " + Quote(prop.name), "wrong type: a property's type is text");
      // A property without a type is treated as text, the same as one marked "string".
      prop.type = p.contains("type") ? p["type"].get<std::string>() : "string";
      if (!p.contains("value")) Fail(where + ", property " + Quote(prop.name), "the property has no value");
      prop.value = p["value"];
      if (!seen.insert(prop.name).second) Fail(where, "property " + Quote(prop.name) + " is given twice");
      out.push_back(std::move(prop));
    }
    // Tiled writes properties sorted by name; the order they apply in does not depend on the file.
    std::sort(out.begin(), out.end(), [](const Property& a, const Property& b) { return a.name < b.name; });
    return out;
  }

  // A property's value as our content JSON.
  Json Value(const Property& p, const std::string& where) {
    // The declared type decides, not the look of the value: a whole number in a "string" property
    // is an error.
    const Json& v = p.value;
    if (p.type == "bool") {
      if (!v.is_boolean()) Fail(where, "wrong type: a bool property holds true or false");
      return v;
    }
    if (p.type == "int") {
      if (!v.is_number_integer()) Fail(where, "wrong type: an int property holds a whole number");
      return v;
    }
    if (p.type == "float") {
      Number(v, where, "a float property");
      return v;
    }
    if (p.type == "string") {
      if (!v.is_string()) Fail(where, "wrong type: a string property holds text");
      const std::string s = v.get<std::string>();
      const auto first = s.find_first_not_of(" \t\r\n");
      // Text is the way to write arrays and objects in a property: "[1, 2]" becomes an array,
      // "Hello" stays text. It follows that plain text cannot begin with a bracket or brace unless
      // it is valid JSON.
      if (first != std::string::npos && (s[first] == '[' || s[first] == '{')) {
        try {
          return ParseJsonText(s, file_);
        } catch (const ContentError& e) {
          // Thrown again with the property's place, since ParseJsonText knows only the file.
          Fail(where, "the text starts like JSON but does not parse: " + e.reason);
        }
      }
      return v;
    }
    if (p.type == "color") {
      // Tiled writes #aarrggbb (or #rrggbb); ours is #rrggbbaa.
      if (!v.is_string()) Fail(where, "wrong type: a color property holds \"#aarrggbb\"");
      const std::string s = v.get<std::string>();
      // Moves the alpha pair to the end: "#80ff0000" splits into "ff0000" and "80" and becomes
      // "#ff000080".
      if (s.size() == 9 && s[0] == '#') return "#" + s.substr(3) + s.substr(1, 2);
      if (s.size() == 7 && s[0] == '#') return s;
      Fail(where, "wrong type: a color property holds \"#aarrggbb\", not \"" + s + "\"");
    }
    if (p.type == "object") {
      if (!v.is_number_integer()) Fail(where, "wrong type: an object property holds an object id");
      // Id 0 is Tiled's empty object reference and becomes null. Other ids are wrapped for the
      // reader, which looks them up in ids_.
      if (v.get<long long>() == 0) return nullptr;
      return Json{{"object", v.get<long long>()}};
    }
    if (p.type == "file")
      Fail(where, "wrong type: a level names sprites by id, never files (art is generated)");
    Fail(where, "wrong type: properties of type \"" + p.type + "\" are not read");
  }

  // Reads the whole map's settings. Checks that depend on two properties wait until the loop ends,
  // so they do not lean on the order the names sort in.
  void ReadMapProperties(const Json& doc) {
    bool hasUnit = false;
    for (const Property& p : ReadProperties(doc, "map")) {
      const std::string where = "map, property " + Quote(p.name);
      if (p.name == "pixelsPerMetre") {
        if (p.type != "float" && p.type != "int") Fail(where, "wrong type: expected a float");
        ppm_ = Number(p.value, where, "pixelsPerMetre");
        if (!(ppm_ > 0)) Fail(where, "pixelsPerMetre is more than 0");
        hasUnit = true;
      } else if (p.name == "originX" || p.name == "originY") {
        if (p.type != "float" && p.type != "int") Fail(where, "wrong type: expected a float");
        (p.name == "originX" ? originX_ : originY_) = Number(p.value, where, p.name);
      } else if (p.name == "language") {
        if (p.type != "bool" || !p.value.is_boolean()) Fail(where, "wrong type: expected a bool");
        language_ = p.value.get<bool>();
      } else if (p.name == "hud") {
        if (p.type != "string" || !p.value.is_string()) Fail(where, "wrong type: expected a template name");
        hud_ = p.value.get<std::string>();
        CheckTemplate(hud_, where);
      } else if (p.name.rfind("hud:", 0) == 0) {
        // Keeps the property without its prefix, so "hud:Bar/active" is stored as "Bar/active".
        // Assemble applies it once the HUD exists.
        Property o = p;
        o.name = p.name.substr(4);
        hudProperties_.push_back(std::move(o));
      } else {
        Fail(where, "unknown map property (pixelsPerMetre, originX, originY, language, hud, hud:PATH)");
      }
    }
    // There is no default: a guessed unit would load a level at the wrong size without any
    // message.
    if (!hasUnit) Fail("map", "the map has no pixelsPerMetre property (map pixels in one metre)");
    if (!hudProperties_.empty() && hud_.empty()) Fail("map", "hud: overrides without a hud property");
  }

  // Only asks whether the template exists. It is not loaded here, so a broken template file fails
  // later, when it is cloned.
  void CheckTemplate(const std::string& name, const std::string& where) {
    if (!library_.HasTemplate(name))
      Fail(where, "unknown class " + Quote(name) + " (no template content/templates/" + name + ".json)");
  }

  // Kinds of layer met that a level does not read.
  std::set<std::string> ignoredLayers_;

  // Walks the layers in file order and flattens groups, whose own properties are not read. The
  // order of entries_ that results is the order in which Assemble attaches objects.
  void CollectLayers(const Json& list) {
    for (const Json& l : list) {
      if (!l.is_object()) Fail("map", "expected a layer object");
      const long long lid = l.contains("id") && l["id"].is_number_integer() ? l["id"].get<long long>() : 0;
      const std::string where = "layer " + std::to_string(lid) + " " + Quote(Text(l, "name"));
      const std::string type = Text(l, "type");
      if (type == "group") {
        if (l.contains("layers") && l["layers"].is_array()) CollectLayers(l["layers"]);
        continue;
      }
      if (type != "objectgroup") {  // tile and image layers: the designer's sketches, said once
        ignoredLayers_.insert(type.empty() ? "untyped" : type);
        continue;
      }
      Layer layer;
      for (const Property& p : ReadProperties(l, where)) {
        const std::string pw = where + ", property " + Quote(p.name);
        if (p.name == "ground") {
          if (!p.value.is_boolean()) Fail(pw, "wrong type: expected a bool");
          layer.ground = p.value.get<bool>();
        } else if (p.name == "tag" || p.name == "sprite" || p.name == "edgeSprite") {
          if (!p.value.is_string()) Fail(pw, "wrong type: expected a string");
          std::string s = p.value.get<std::string>();
          (p.name == "tag" ? layer.tag : p.name == "sprite" ? layer.look.dirt : layer.look.edge) = s;
        } else if (p.name == "layer") {
          if (!p.value.is_string() && !p.value.is_number_integer())
            Fail(pw, "wrong type: a layer name or number");
          layer.layer = p.value;
        } else if (p.name == "floor") {
          layer.look.floor = Number(p.value, pw, "floor");
        } else {
          Fail(pw, "unknown layer property (ground, tag, layer, floor, sprite, edgeSprite)");
        }
      }
      // A deque keeps its elements in place when it grows at the end, so the layer pointers of
      // earlier entries stay valid.
      layers_.push_back(layer);
      if (!l.contains("objects")) continue;
      if (!l["objects"].is_array()) Fail(where, "expected \"objects\": [...]");
      for (const Json& o : l["objects"]) {
        if (!o.is_object() || !o.contains("id") || !o["id"].is_number_integer())
          Fail(where, "an object without an id");
        Entry e;
        e.object = &o;
        e.layer = &layers_.back();
        e.id = o["id"].get<long long>();
        e.where = "object " + std::to_string(e.id) + " " + Quote(Text(o, "name"));
        if (o.contains("name") && !o["name"].is_string()) Fail(e.where, "wrong type: a name is text");
        // The index spans all layers, so ids must be unique in the whole map, not just within a
        // layer.
        if (byId_.count(e.id)) Fail(e.where, "two objects have the id " + std::to_string(e.id));
        // An index rather than a pointer, because entries_ is a vector and moves its elements as
        // it grows.
        byId_[e.id] = entries_.size();
        entries_.push_back(std::move(e));
      }
    }
  }

  // Map pixels to our metres, checked against the coordinate limit.
  Point World(double px, double py, const std::string& where) {
    // Moves the origin, flips y and divides by the unit. With 32 pixels per metre and the origin
    // at (0, 320), pixel (64, 256) becomes (2, 2).
    Point p{Snap((px - originX_) / ppm_), Snap((originY_ - py) / ppm_)};
    // Written as a negated "within the limit" so that a NaN fails as well.
    if (!(std::fabs(p.x) <= kTiledCoordinateLimit && std::fabs(p.y) <= kTiledCoordinateLimit)) {
      std::ostringstream s;
      s << "coordinates (" << p.x << ", " << p.y << ") m lie beyond " << kTiledCoordinateLimit
        << " m of the origin";
      Fail(where, s.str());
    }
    return p;
  }

  // Translates the line into an ordinary object entry with a ChainCollider and the sprites as
  // children, then has the reader build it. Field checks are thus the same as for a JSON scene.
  void BuildGround(Entry& e) {
    const Json& o = *e.object;
    const bool closed = o.contains("polygon");
    if (!o.contains("polyline") && !closed) Fail(e.where, "a ground layer holds polylines and polygons only");
    const Json& list = closed ? o["polygon"] : o["polyline"];
    if (!list.is_array()) Fail(e.where, "expected a list of points");
    if (list.size() < (closed ? 3u : 2u))
      Fail(e.where,
           closed ? "a polygon needs at least three points" : "a polyline needs at least two points");
    const double x = Number(o.value("x", Json(0)), e.where, "x"),
                 y = Number(o.value("y", Json(0)), e.where, "y");
    // Point offsets are relative to the object and turn with it. At 90 degrees an offset of (10,
    // 0) becomes (0, 10), which is downwards on the map.
    const double turn = Number(o.value("rotation", Json(0)), e.where, "rotation") * std::numbers::pi / 180.0;
    std::vector<Point> pts;
    for (const Json& p : list) {
      if (!p.is_object()) Fail(e.where, "a point is {\"x\": ..., \"y\": ...}");
      const double px = Number(p.value("x", Json()), e.where, "a point's x");
      const double py = Number(p.value("y", Json()), e.where, "a point's y");
      // Tiled turns clockwise on a y-down map: the usual rotation in its own axes.
      pts.push_back(World(x + px * std::cos(turn) - py * std::sin(turn),
                          y + px * std::sin(turn) + py * std::cos(turn), e.where));
    }
    std::vector<Point> line = pts;   // the look's order: left to right (a loop: as drawn)
    std::vector<Point> chain = pts;  // a loop as drawn: the collider winds it so bodies meet it outside
    if (!closed) {
      // The collider needs right to left and the look needs the reverse, whichever way the line
      // was drawn. Drawn from (0, 0) to (4, 1), the chain becomes (4, 1), (0, 0) and the look
      // keeps the drawn order.
      if (chain.front().x < chain.back().x) std::reverse(chain.begin(), chain.end());  // right to left
      line.assign(chain.rbegin(), chain.rend());
    }
    Json points = Json::array();
    for (const Point& p : chain) points.push_back(Json::array({p.x, p.y}));
    Json collider = {{"type", "ChainCollider"}, {"points", points}};
    if (closed) collider["loop"] = true;
    for (const Property& p : ReadProperties(o, e.where)) {
      const std::string where = e.where + ", property " + Quote(p.name);
      const std::string prefix = "ChainCollider.";
      // The second test refuses a bare "ChainCollider." with no field name after it.
      if (p.name.rfind(prefix, 0) != 0 || p.name.size() == prefix.size())
        Fail(where, "unknown field: a ground line takes ChainCollider.FIELD properties only");
      const std::string field = p.name.substr(prefix.size());
      // Properties are written into the same JSON object, so these would replace the drawn points,
      // the loop flag or the component type.
      if (field == "points" || field == "loop" || field == "type")
        Fail(where, "the line itself gives " + field);
      collider[field] = Value(p, where);
    }
    const std::string name = Text(o, "name");
    Json ground = {{"name", name.empty() ? std::string("Ground") : name},
                   {"tag", e.layer->tag},
                   {"layer", e.layer->layer},
                   {"components", Json::array({collider})},
                   {"children", e.layer->look.Build(line, closed)}};
    // Set before reading, so an error inside the generated entry names the map object it came
    // from.
    reader_.place = e.where;
    e.built = reader_.ReadObject(ground);
    e.raw = e.built.get();
    ids_[e.id] = e.raw;
  }

  // Rejects the kinds of Tiled object that have no meaning here, then clones the named template.
  // Position, rotation and size wait for ApplyProperties.
  void BuildPlacement(Entry& e) {
    const Json& o = *e.object;
    if (o.contains("gid")) Fail(e.where, "a tile object is not a level object: use a point or a rectangle");
    if (o.contains("polyline") || o.contains("polygon"))
      Fail(e.where,
           "a polyline or polygon belongs on a ground layer (a layer with the bool property ground)");
    if (o.contains("text")) Fail(e.where, "a text object is not a level object");
    if (Flag(o, "ellipse")) Fail(e.where, "an ellipse is not a level object: use a point or a rectangle");
    std::string type;
    // Both keys are accepted because Tiled has used either for an object's class. The first one
    // with text wins, and an empty "class" falls through to "type".
    for (const char* key : {"class", "type"})
      if (type.empty() && o.contains(key)) {
        if (!o[key].is_string()) Fail(e.where, std::string("wrong type: the object's ") + key + " is text");
        type = o[key].get<std::string>();
      }
    if (type.empty()) Fail(e.where, "the object has no class (type): name the template it places");
    CheckTemplate(type, e.where);
    e.type = type;
    // A copy, since the library's template is shared by every placement of that name.
    e.built = CloneTree(library_.Template(type));
    e.raw = e.built.get();
    const std::string name = Text(o, "name");
    // An unnamed map object keeps the name of its template.
    if (!name.empty()) e.raw->name = name;
    ids_[e.id] = e.raw;
  }

  // Finds the component of a type (or a subclass) on an object.
  Component* FindComponent(SceneObject& target, const TypeInfo& type) {
    // The first match in component order wins. IsA lets a property written with a base type's name
    // reach a subclass.
    for (auto& c : target.components())
      if (c->type() && c->type()->IsA(type)) return c.get();
    return nullptr;
  }

  // Splits a name at its last slash, then at the first dot. "Body/Wheel/WheelJoint.useMotor" goes
  // to the object at Body/Wheel, component WheelJoint, field useMotor. Without a dot the key
  // belongs to the object itself. The fromMap flag only restores the "hud:" prefix in error
  // messages.
  void ApplyProperty(SceneObject& root, const std::string& templateName, const Property& p,
                     const std::string& objectWhere, bool fromMap) {
    const std::string where = objectWhere + ", property " + Quote((fromMap ? "hud:" : "") + p.name);
    const auto slash = p.name.rfind('/');
    const std::string path = slash == std::string::npos ? "" : p.name.substr(0, slash);
    const std::string key = slash == std::string::npos ? p.name : p.name.substr(slash + 1);
    Transform* t = path.empty() ? &root.transform() : root.transform().Find(path);
    if (!t)
      Fail(where, "unknown field: the template " + Quote(templateName) + " has no object at " + Quote(path));
    SceneObject& target = t->object();
    const auto dot = key.find('.');
    if (dot == std::string::npos) {
      ApplyObjectKey(target, key, p, where, !path.empty());
      return;
    }
    const std::string typeName = key.substr(0, dot), field = key.substr(dot + 1);
    const TypeInfo* type = TypeRegistry::Get().Find(typeName);
    if (!type) Fail(where, "unknown field: there is no component type " + Quote(typeName));
    Component* c = FindComponent(target, *type);
    if (!c) Fail(where, "unknown field: " + Quote(target.Path()) + " has no " + typeName);
    const Json value = Value(p, where);
    // Handled apart from the registered fields, because the switch has to go through SetEnabled.
    if (field == "enabled") {
      if (!value.is_boolean()) Fail(where, "wrong type: expected true or false");
      c->SetEnabled(value.get<bool>());
      return;
    }
    // Looked up on the component's actual type, so a subclass's own fields can be set even when
    // the property names the base.
    const FieldInfo* f = c->type()->FindField(field);
    if (!f) Fail(where, "unknown field " + Quote(field) + " of " + c->type()->name);
    reader_.place = where;
    f->load(*c, value, reader_);
  }

  // Sets what belongs to the object rather than to a component. For a descendant, x, y and
  // rotation are local to its parent and in our units, so metres and counter-clockwise degrees,
  // not map pixels.
  void ApplyObjectKey(SceneObject& target, const std::string& key, const Property& p,
                      const std::string& where, bool descendant) {
    Transform& t = target.transform();
    const Json v = Value(p, where);
    auto number = [&] { return Number(v, where, key); };
    if (key == "tag") {
      if (!v.is_string()) Fail(where, "wrong type: a tag is text");
      target.tag = v.get<std::string>();
    } else if (key == "layer") {
      // Stays -1 for an unknown name, so bad names and bad numbers share the range check below.
      int l = -1;
      if (v.is_number_integer())
        l = v.get<int>();
      else if (v.is_string())
        l = library_.project().LayerByName(v.get<std::string>());
      else
        Fail(where, "wrong type: a layer name or number");
      if (l < 0 || l > 31) Fail(where, "no layer " + v.dump());
      target.layer = l;
    } else if (key == "active") {
      if (!v.is_boolean()) Fail(where, "wrong type: expected a bool");
      target.SetActive(v.get<bool>());
    } else if (key == "z" || (descendant && (key == "x" || key == "y"))) {
      const double n = number();
      if (std::fabs(n) > kTiledCoordinateLimit) Fail(where, "the coordinate lies beyond the limit");
      // The whole position is read and written back so that the other two axes keep their values.
      Vec3 pos = t.localPosition();
      (key == "x" ? pos.x : key == "y" ? pos.y : pos.z) = static_cast<float>(n);
      t.SetLocalPosition(pos);
    } else if (descendant && key == "rotation") {
      t.SetLocalRotation(static_cast<float>(number()));
    } else if (key == "scaleX" || key == "scaleY") {
      Vec3 s = t.localScale();
      (key == "scaleX" ? s.x : s.y) = static_cast<float>(number());
      t.SetLocalScale(s);
    } else if (!descendant && (key == "x" || key == "y" || key == "rotation")) {
      // ApplyProperties writes these three from the map object afterwards, so a value given here
      // would be lost.
      Fail(where, "unknown field: the object's " + key + " is its place on the map");
    } else {
      Fail(where, "unknown field " + Quote(key) +
                      " (Component.field, tag, layer, active, z, scaleX, scaleY, flipX, parent)");
    }
  }

  // Properties come first, then the flip, then the placement, because each step reads what the
  // earlier ones left: the trigger, its offset, the scale and z.
  void ApplyProperties(Entry& e) {
    if (e.layer->ground) return;  // read with the line
    const Json& o = *e.object;
    // Remembered rather than applied at once. Properties arrive sorted, so "flipX" comes before
    // "scaleX", and an immediate flip would be overwritten by the scale.
    bool flip = false;
    const std::vector<Property> properties = ReadProperties(o, e.where);
    for (const Property& p : properties) {
      const std::string where = e.where + ", property " + Quote(p.name);
      if (p.name == "flipX") {
        if (p.type != "bool" || !p.value.is_boolean()) Fail(where, "wrong type: expected a bool");
        flip = p.value.get<bool>();
      } else if (p.name == "parent") {
        if (p.type != "object" || !p.value.is_number_integer()) Fail(where, "wrong type: expected an object");
        e.parent = p.value.get<long long>();
        // Makes sure that the byId_.at calls in Depth and Assemble find the id. Loops through
        // several objects are left to Depth.
        if (e.parent != 0 && !byId_.count(e.parent))
          Fail(where, "no object with id " + std::to_string(e.parent) + " in the map");
        if (e.parent == e.id) Fail(where, "an object cannot be its own parent");
      } else {
        ApplyProperty(*e.raw, e.type, p, e.where, false);
      }
    }
    Transform& t = e.raw->transform();
    if (flip) {
      // Negates what is there, so a template that is already mirrored turns back.
      Vec3 s = t.localScale();
      s.x = -s.x;
      t.SetLocalScale(s);
    }
    // The placement: ours turns counter-clockwise, Tiled's clockwise.
    const double x = Number(o.value("x", Json(0)), e.where, "x"),
                 y = Number(o.value("y", Json(0)), e.where, "y");
    const double w = Number(o.value("width", Json(0)), e.where, "width");
    const double h = Number(o.value("height", Json(0)), e.where, "height");
    const double tiledRotation = Number(o.value("rotation", Json(0)), e.where, "rotation");
    const double turn = tiledRotation * std::numbers::pi / 180.0;
    if (w < 0 || h < 0) Fail(e.where, "a rectangle's width and height are 0 or more");
    // The point flag beats any size, and a rectangle of size 0 by 0 is treated as a point.
    const bool rectangle = !Flag(o, "point") && (w > 0 || h > 0);
    e.rotation = -tiledRotation;
    if (!rectangle) {
      e.world = World(x, y, e.where);
    } else {
      // Tiled places a rectangle by its top left corner and turns it about that corner, so half
      // the size is rotated before it is added. Unturned, 64 by 32 pixels puts the centre 32 right
      // and 16 down.
      const Point centre = World(x + std::cos(turn) * w / 2 - std::sin(turn) * h / 2,
                                 y + std::sin(turn) * w / 2 + std::cos(turn) * h / 2, e.where);
      const TypeInfo* box = TypeRegistry::Get().Find("BoxCollider");
      Component* trigger = nullptr;
      for (auto& c : e.raw->components())
        if (box && c->type() && c->type()->IsA(*box)) {
          const FieldInfo* isTrigger = c->type()->FindField("isTrigger");
          // Reads the current value, after properties were applied, so a property can make a box a
          // trigger or stop it being one. The first trigger found takes the size.
          if (isTrigger && isTrigger->dump(*c) == true) {
            trigger = c.get();
            break;
          }
        }
      if (!trigger)
        Fail(e.where, "a rectangle gives its size to a trigger, and " + Quote(e.type) +
                          " has no trigger BoxCollider on its root: use a point object");
      // Two sizes for one trigger would leave the map showing an area the game does not use.
      for (const Property& p : properties) {
        // Only names without a path can mean the root's trigger. A size on a descendant's collider
        // is left alone.
        const auto dot = p.name.find('.');
        if (p.name.find('/') != std::string::npos || dot == std::string::npos ||
            p.name.substr(dot + 1) != "size")
          continue;
        const TypeInfo* type = TypeRegistry::Get().Find(p.name.substr(0, dot));
        // Compares the component found, not the type name, so a size given through a base type is
        // caught too.
        if (type && FindComponent(*e.raw, *type) == trigger)
          Fail(e.where + ", property " + Quote(p.name),
               "the rectangle gives the trigger its size: resize the rectangle and drop the property");
      }
      reader_.place = e.where;
      const FieldInfo* size = trigger->type()->FindField("size");
      const FieldInfo* offsetField = trigger->type()->FindField("offset");
      size->load(*trigger, Json::array({Snap(w / ppm_), Snap(h / ppm_)}), reader_);
      // The rectangle is the collider's area: the object sits where the collider's offset leads back to.
      Json off = offsetField->dump(*trigger);
      // The scale already includes the flip, so a mirrored object has its offset mirrored as well.
      const Vec3 s = t.localScale();
      const double ox = off[0].get<double>() * s.x, oy = off[1].get<double>() * s.y;
      // The angle is negated because these axes have y up, where Tiled's clockwise turn is a
      // negative one.
      const double c = std::cos(-turn), sn = std::sin(-turn);
      // With no turn, scale 1, offset (0, 1) and the centre at (5, 3), the object goes to (5, 2).
      // With offset (1, 0) and a flip, ox is -1 and x becomes 6.
      e.world = {Snap(centre.x - (c * ox - sn * oy)), Snap(centre.y - (sn * ox + c * oy))};
    }
    // The map gives no depth, so z stays as the template or a "z" property set it.
    Vec3 pos = t.localPosition();
    // Correct as it stands for a root. For an object with a parent it is provisional, and Assemble
    // replaces it with a true local position.
    t.SetLocalPosition({static_cast<float>(e.world.x), static_cast<float>(e.world.y), pos.z});
    t.SetLocalRotation(static_cast<float>(e.rotation));
  }

  // Counts the steps up to a root, which has depth 0. A chain without a loop cannot have more
  // steps than there are entries, so passing that number proves a loop.
  int Depth(const Entry& e) {
    int depth = 0;
    for (long long p = e.parent; p != 0; p = entries_[byId_.at(p)].parent)
      if (++depth > static_cast<int>(entries_.size())) Fail(e.where, "the parent properties make a loop");
    return depth;
  }

  // Checks the parent links, attaches the children, corrects their local placement and adds the
  // roots: the language object first, then the map's roots in order, then the HUD.
  void Assemble() {
    std::vector<int> depth(entries_.size());
    for (std::size_t i = 0; i < entries_.size(); ++i) {
      // Depths are found before anything is attached, so a loop is reported while each entry still
      // owns its object.
      depth[i] = Depth(entries_[i]);
      if (entries_[i].parent && entries_[byId_.at(entries_[i].parent)].layer->ground)
        Fail(entries_[i].where + ", property \"parent\"", "a ground line is no parent");
    }
    // Children attach in map order; each keeps its place on the map, so its local placement is found
    // once its parent's own placement is final (shallow first).
    std::vector<std::unique_ptr<SceneObject>> roots;
    for (Entry& e : entries_) {
      // Ownership passes to the parent here, and from now on the object is reached through raw.
      if (e.parent)
        entries_[byId_.at(e.parent)].raw->AddChild(std::move(e.built));
      else
        roots.push_back(std::move(e.built));
    }
    // max_element on an empty range returns the end, which may not be dereferenced, so a map
    // without objects is handled apart.
    const int deepest = depth.empty() ? 0 : *std::max_element(depth.begin(), depth.end());
    // Starts at 1, since roots already stand at their place on the map.
    for (int d = 1; d <= deepest; ++d)
      for (std::size_t i = 0; i < entries_.size(); ++i) {
        if (depth[i] != d) continue;
        Entry& e = entries_[i];
        Transform& t = e.raw->transform();
        const Transform* parent = t.parent();
        // Undoes the parent's position, rotation and scale. With a parent at (10, 0), unturned and
        // unscaled, a child at (12, 1) gets the local position (2, 1).
        const Vec2 local =
            parent->InverseTransformPoint({static_cast<float>(e.world.x), static_cast<float>(e.world.y)});
        const Vec3 pos = t.localPosition();
        t.SetLocalPosition({local.x, local.y, pos.z});
        // Sets the rotation in the world, unlike the SetLocalRotation used earlier, so the
        // parent's turn is not added to the child's.
        t.SetRotation(static_cast<float>(e.rotation));
      }
    if (language_) {
      reader_.place = "map, property \"language\"";
      scene_.AddRoot(
          reader_.ReadObject(Json::parse(R"({"name": "Language", "components": [{"type": "Language"}]})")));
    }
    for (auto& r : roots) scene_.AddRoot(std::move(r));
    if (!hud_.empty()) {
      reader_.place = "map, property \"hud\"";
      auto canvas = CloneTree(library_.Template(hud_));
      // The root gets this fixed name whatever the template is called.
      canvas->name = "Canvas";
      // Applied before the canvas joins the scene but after the map's objects were built, so a HUD
      // property may refer to one of them.
      for (const Property& p : hudProperties_) ApplyProperty(*canvas, hud_, p, "map", true);
      scene_.AddRoot(std::move(canvas));
    }
  }

  ContentLibrary& library_;
  // Declared before reader_, which is constructed from it.
  std::string file_;
  Scene& scene_;
  // One reader for the whole map, so that references from all objects gather in it and are
  // resolved by a single RunDeferred.
  ContentFileLoader reader_;
  // The unit is 0 until ReadMapProperties has set it, and World may not be called before that. The
  // origin is in map pixels and stays at (0, 0) if not given.
  double ppm_ = 0, originX_ = 0, originY_ = 0;
  bool language_ = false;
  std::string hud_;
  std::vector<Property> hudProperties_;
  std::deque<Layer> layers_;  // entries point at their layer
  std::vector<Entry> entries_;
  // From a Tiled id to an index in entries_, complete once the layers are collected; used to
  // follow parents.
  std::map<long long, std::size_t> byId_;
  // From a Tiled id to the built object, shared with the reader for object references. It holds
  // plain pointers and owns nothing.
  std::map<long long, SceneObject*> ids_;
};

}  // namespace

// The loader lives for this one call and keeps pointers into doc, which the caller holds until it
// returns.
void ContentLibrary::BuildFromTiled(const Json& doc, const std::string& fileLabel, Scene& scene) {
  TiledMapLoader(*this, fileLabel, scene).Load(doc);
}

}  // namespace platform
