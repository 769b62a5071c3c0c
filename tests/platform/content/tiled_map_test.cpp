// Levels as Tiled maps: the mapping on small hand-written maps (tests/data/tiled), and every error a
// designer can make with the file, the object and the reason it names.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/content/content.h"
#include "platform/content/tiled.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/physics/collider.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite.h"
#include "platform/render/sprite_renderer.h"

namespace {

using platform::Json;

/// A component with a field of every kind a map property can set.
class TiledProbe : public platform::Behaviour {
 public:
  bool flag = false;
  int count = 0;
  float speed = 0;
  std::string label;
  platform::Color tint;
  platform::Vec2 offset;
  // The tests reach these two by different routes: other is set by properties in the map, while
  // target on the crate comes from the template's own data and has to be remapped to the placed
  // copy.
  platform::Ref<platform::SceneObject> other, target;
};

// Run by the fixture's constructor, so it repeats for each test. TiledProbe has to be registered
// before a map is built, because a property such as "TiledProbe.count" is resolved by component
// name and then by field name.
void RegisterTypes() {
  platform::RegisterPhysicsTypes();
  platform::RegisterRenderTypes();
  platform::TypeRegistry::Get().Register<TiledProbe, platform::Behaviour>(
      "TiledProbe", [](platform::TypeBuilder<TiledProbe>& t) {
        // These strings are the spelling a map property must use after the dot. Renaming one
        // breaks the maps and templates that set it, and the error texts expected further down.
        t.Field("flag", &TiledProbe::flag)
            .Field("count", &TiledProbe::count)
            .Field("speed", &TiledProbe::speed)
            .Field("label", &TiledProbe::label)
            .Field("tint", &TiledProbe::tint)
            .Field("offset", &TiledProbe::offset)
            .Field("other", &TiledProbe::other)
            .Field("target", &TiledProbe::target);
      });
}

// The macro must expand to a string literal, since it is joined to the rest of the path by literal
// concatenation.
const std::string kDir = SCRAPDRIVE_SOURCE_DIR "/tests/data/tiled";

// Holds what a level needs in order to load: the registered types, a sprite catalog with the
// ground's two sprites, a content library rooted at the test data, and the scene built last. Tests
// either call Load for the shared level or pass their own Json to content_.
class TiledMapTest : public ::testing::Test {
 protected:
  TiledMapTest() {
    RegisterTypes();
    // The ground's look names its sprites by id.
    int sheet = catalog_.AddSheet(platform::TextureImage::White());
    // Both ids share the one white sheet, as the tests look at names and placement of the ground's
    // sprites and not at their pixels.
    for (const char* id : {"ground", "ground_edge"})
      catalog_.AddSprite(id, sheet, 0, 0, 1, 1, {0.5f, 0.5f}, 1);
  }

  // Replaces the scene held by the fixture, so pointers taken from an earlier Load dangle after
  // the next one. The reference returned stays valid until then or until the fixture ends.
  platform::Scene& Load(const std::string& name) {
    scene_ = std::make_unique<platform::Scene>(name);
    content_.Build(name, *scene_);
    return *scene_;
  }
  // Looks at root objects only, not at their children, and returns the first with that name, or
  // null if there is none. A parented object has to be reached through its parent's transform.
  platform::SceneObject* Root(const std::string& name) {
    for (auto& r : scene_->roots())
      if (r->name == name) return r.get();
    return nullptr;
  }

  platform::SpriteCatalog catalog_;
  platform::ContentLibrary content_{kDir};
  std::unique_ptr<platform::Scene> scene_;
};

// Compares each axis by itself to within 0.0001 m. The checks are non-fatal, so a wrong x does not
// hide a wrong y.
void ExpectNear(platform::Vec2 got, platform::Vec2 want) {
  EXPECT_NEAR(got.x, want.x, 1e-4);
  EXPECT_NEAR(got.y, want.y, 1e-4);
}
// Drops z, so a 3D position or scale can be checked against a 2D expectation. Depth needs a check
// of its own, as the crate's z has.
void ExpectNear(platform::Vec3 got, platform::Vec2 want) { ExpectNear(platform::Vec2{got.x, got.y}, want); }

TEST_F(TiledMapTest, GroundLinesBecomeChainsRunningRightToLeftInOurAxes) {
  Load("Level");
  platform::SceneObject* hills = Root("Hills");
  ASSERT_NE(hills, nullptr);
  EXPECT_EQ(hills->tag, "GROUND");
  EXPECT_EQ(hills->layer, 8) << "the ground layer's layer property";
  auto* chain = hills->Get<platform::ChainCollider>();
  ASSERT_NE(chain, nullptr);
  // Drawn left to right at y = 320 px (the origin's height), 32 px a metre, with the hill 64 px up.
  const std::vector<platform::Vec2> want = {{18, 0}, {8, 2}, {-2, 0}};
  // Fatal on purpose: the loop below indexes the chain by the expected count and would run past
  // the end of a shorter one.
  ASSERT_EQ(chain->points().size(), want.size());
  for (std::size_t i = 0; i < want.size(); ++i) ExpectNear(chain->points()[i], want[i]);
  EXPECT_FALSE(chain->loop());
  EXPECT_FLOAT_EQ(chain->friction(), 0.75f);
  // The look: a dirt band and a grass edge per segment, dirt down to the floor, walls at both ends.
  int dirt = 0, edges = 0, soil = 0, walls = 0;
  for (auto& c : hills->children()) {
    ASSERT_NE(c->Get<platform::SpriteRenderer>(), nullptr) << c->name;
    // rfind with start position 0 can match only at the beginning, so this is a prefix test; the
    // bool result adds 0 or 1 to the count.
    dirt += c->name.rfind("Dirt_", 0) == 0;
    edges += c->name.rfind("Edge_", 0) == 0;
    soil += c->name.rfind("Soil_", 0) == 0;
    walls += c->name.rfind("Wall_", 0) == 0;
  }
  EXPECT_EQ(dirt, 2);
  EXPECT_EQ(edges, 2);
  EXPECT_GT(soil, 0);
  EXPECT_EQ(walls, 2);
  platform::Transform* edge = hills->transform().Find("Edge_0");
  ASSERT_NE(edge, nullptr);
  // Edge_0 is the leftmost segment although the chain's points run from the right. It spans (-2,
  // 0) to (8, 2), so its middle is (3, 1), and its slope is 2 m up over 10 m along, about 11.3
  // degrees.
  ExpectNear(platform::Vec2{edge->localPosition().x, edge->localPosition().y}, {3, 1});
  EXPECT_NEAR(edge->localRotation(), std::atan2(2.0, 10.0) * 180 / 3.14159265, 1e-3);

  // A polygon is a closed loop, wound so that its inside is solid.
  auto* rock = Root("Rock")->Get<platform::ChainCollider>();
  ASSERT_NE(rock, nullptr);
  EXPECT_TRUE(rock->loop());
  const std::vector<platform::Vec2> loop = {{8, 5}, {10, 5}, {10, 4}};
  ASSERT_EQ(rock->points().size(), loop.size());
  for (std::size_t i = 0; i < loop.size(); ++i) ExpectNear(rock->points()[i], loop[i]);
}

TEST_F(TiledMapTest, ATemplateObjectTakesOverridesOfEveryValueTypeAndObjectReferences) {
  Load("Level");
  platform::SceneObject* crate = Root("Crate");
  platform::SceneObject* area = Root("Area");
  ASSERT_NE(crate, nullptr);
  ASSERT_NE(area, nullptr);
  auto* p = crate->Get<TiledProbe>();
  ASSERT_NE(p, nullptr);
  EXPECT_TRUE(p->flag);
  EXPECT_EQ(p->count, 7);
  EXPECT_FLOAT_EQ(p->speed, 2.5f);
  EXPECT_EQ(p->label, "crate");
  EXPECT_FLOAT_EQ(p->tint.r, 1);
  EXPECT_FLOAT_EQ(p->tint.g, 0);
  EXPECT_NEAR(p->tint.a, 128 / 255.0f, 1e-6) << "Tiled writes #aarrggbb";
  ExpectNear(p->offset, {0.5f, -1.25f});
  EXPECT_EQ(p->other.get(), area) << "an object property refers to that map object";
  // The expected object is looked up under the placed crate, so a reference still aimed at the
  // template's own Arm, or left null, fails here.
  EXPECT_EQ(p->target.get(),
            crate->transform().Find("Arm") ? &crate->transform().Find("Arm")->object() : nullptr)
      << "the template's own reference points into the placed copy";
  auto* arm = crate->transform().Find("Arm")->object().Get<TiledProbe>();
  EXPECT_EQ(arm->count, 3) << "a dotted path reaches a descendant's component";
  EXPECT_EQ(arm->label, "arm");
  EXPECT_EQ(arm->other.get(), area) << "{\"object\": id} in JSON text";
  EXPECT_FLOAT_EQ(arm->transform().localPosition().x, 2);
  EXPECT_EQ(crate->tag, "CRATE");
  EXPECT_EQ(crate->layer, 8);
  // The hud: the template named by the map property, placed last, with its own overrides.
  ASSERT_FALSE(scene_->roots().empty());
  platform::SceneObject* canvas = scene_->roots().back().get();
  EXPECT_EQ(canvas->name, "Canvas");
  // Bar is a child inside the hud template and Area is an object of the map, so this reference
  // crosses from one to the other. It can resolve only if the hud is handled together with the
  // map's object ids.
  EXPECT_EQ(canvas->transform().Find("Bar")->object().Get<TiledProbe>()->target.get(), area);
  std::vector<std::string> order;
  for (auto& r : scene_->roots()) order.push_back(r->name);
  // Roots keep this exact order, with the hud at the end. The crate's child Thing is absent
  // because a parented object is not a root.
  EXPECT_EQ(order, (std::vector<std::string>{"Hills", "Rock", "Crate", "Area", "Turned", "Canvas"}));
}

// The expected places follow from an origin at (64, 320) px and 32 px a metre, with y turned over.
// The crate's (128, 224) px gives x = (128 - 64) / 32 = 2 and y = (320 - 224) / 32 = 3.
TEST_F(TiledMapTest, RotationFlipsRectanglesAndParentsPlaceObjectsWhereTheMapShowsThem) {
  Load("Level");
  platform::SceneObject* crate = Root("Crate");
  // A point at (128, 224) px; Tiled turns clockwise, we counter-clockwise.
  ExpectNear(crate->transform().position(), {2, 3});
  // 30 degrees clockwise on the map is -30 in the scene's sense, which is kept here as 330.
  EXPECT_NEAR(crate->transform().localRotation(), 330, 1e-3);
  EXPECT_FLOAT_EQ(crate->transform().localScale().x, -1) << "flipX mirrors";
  EXPECT_FLOAT_EQ(crate->transform().localPosition().z, 2) << "the template's depth stays";

  // A rectangle is its trigger's area: the size goes to the collider, and the object sits where the
  // collider's offset (0, 1) leads back from the rectangle's centre (256, 224) px.
  platform::SceneObject* area = Root("Area");
  auto* box = area->Get<platform::BoxCollider>();
  ExpectNear(box->size(), {4, 2});
  // The rectangle's centre (256, 224) px is (6, 3) m. The collider sits 1 m above its object, so
  // the object itself must be at (6, 2) for the trigger to cover the rectangle.
  ExpectNear(area->transform().position(), {6, 2});
  // Turned a quarter clockwise about its top-left corner (320, 320) px: centre (304, 352) px.
  platform::SceneObject* turned = Root("Turned");
  ExpectNear(turned->Get<platform::BoxCollider>()->size(), {2, 1});
  EXPECT_NEAR(turned->transform().localRotation(), 270, 1e-3);
  // The centre (304, 352) px is (7.5, -1) m. At 270 degrees the offset (0, 1) points along +x, so
  // the object stands 1 m to the left of the centre, at x = 6.5. The next check goes the other
  // way, from the object back to the centre.
  ExpectNear(turned->transform().position(), {6.5f, -1});
  ExpectNear(turned->transform().TransformPoint({0, 1}), {7.5f, -1});

  // A parented object keeps its place on the map under the mirrored, turned parent.
  platform::Transform* child = crate->transform().Child("Thing");
  ASSERT_NE(child, nullptr);
  // This is the world position. The parent is mirrored, turned and away from the origin, so the
  // loader has to convert the map's place through the parent's inverse; using the map's place as a
  // local position would land elsewhere.
  ExpectNear(child->position(), {1, 1});
  EXPECT_NEAR(std::fmod(child->rotation() + 360, 360), 0, 1e-3);
  // Reads the object's own flag, so the result does not depend on whether the parent is active.
  EXPECT_FALSE(child->object().activeSelf());
}

TEST_F(TiledMapTest, TheMapStandsInForTheSceneAndIsReadAtEveryLoad) {
  // A content folder with the level both as a scene and as a map: the map is the level.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "tiled_reload";
  // Clears what an earlier run may have left behind: the copy below does not overwrite, so it
  // would throw on files that already exist.
  std::filesystem::remove_all(dir);
  std::filesystem::copy(kDir, dir, std::filesystem::copy_options::recursive);
  std::filesystem::create_directories(dir / "scenes");
  // The temporary stream closes at the end of the statement, so the file is complete before the
  // library looks for it. Its only object has a name the map lacks, which tells the two sources
  // apart.
  std::ofstream(dir / "scenes" / "Level.json") << R"({"objects": [{"name": "FromTheScene"}]})";
  platform::ContentLibrary content(dir);
  // Each call builds a new scene from the same library. A map cached by that library would show up
  // as an unmoved crate in the last check.
  auto load = [&] {
    auto scene = std::make_unique<platform::Scene>("Level");
    content.Build("Level", *scene);
    return scene;
  };
  auto first = load();
  EXPECT_EQ(first->FindPath("FromTheScene"), nullptr);
  ASSERT_NE(first->FindPath("Crate"), nullptr);
  ExpectNear(first->FindPath("Crate")->transform().position(), {2, 3});
  // The designer drags the crate 2 m to the right and saves: the next load has it there.
  Json map = platform::ReadJsonFile(dir / "maps" / "Level.tmj", "Level.tmj");
  // The map also has a tile layer, which has no objects. The contains check keeps the non-const
  // operator[] from adding a null entry to such a layer.
  for (Json& layer : map["layers"])
    if (layer.contains("objects"))
      for (Json& o : layer["objects"])
        if (o["name"] == "Crate") o["x"] = o["x"].get<double>() + 64;
  std::ofstream(dir / "maps" / "Level.tmj") << map.dump();
  // 64 px at 32 px a metre moves the crate from x = 2 to x = 4. The temporary scene lives until
  // the end of this full expression, so the pointer from FindPath is still good when the position
  // is read.
  ExpectNear(load()->FindPath("Crate")->transform().position(), {4, 3});
}

TEST_F(TiledMapTest, TheConverterGivesATriggersOverriddenSizeToItsRectangle) {
  // A draft places the Zone trigger (1 x 1 m, offset (0, 1)) with its size and offset overridden,
  // turned and stretched, as the map generators place the flying-zombie areas over the drops.
  const std::filesystem::path dir = std::filesystem::path(::testing::TempDir()) / "tiled_convert";
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir / "drafts");
  const Json draft = Json::parse(R"({"objects": [
    {"template": "Zone", "name": "Zone_0", "position": [3, 4], "rotation": 30, "scale": [2, 1],
     "overrides": [{"path": "", "components": {"BoxCollider": {"size": [6, 2], "offset": [1, 0.5]}}}]}]})");
  std::ofstream(dir / "drafts" / "Draft.json") << draft.dump();
  const std::string log = (dir / "convert.log").string();
  // Paths are wrapped in single quotes for the shell, so a space in a folder name does not split
  // an argument. Both output streams go to the log, which is printed if the script exits with an
  // error.
  const std::string command = "python3 '" SCRAPDRIVE_SOURCE_DIR "/tools/tiled/convert.py' --content '" +
                              kDir + "' --from '" + (dir / "drafts").string() + "' --out '" +
                              (dir / "out").string() + "' Draft >'" + log + "' 2>&1";
  ASSERT_EQ(std::system(command.c_str()), 0) << std::ifstream(log).rdbuf();
  const Json map = platform::ReadJsonFile(dir / "out" / "maps" / "Draft.tmj", "Draft.tmj");

  // The designer sees the area the game uses: the rectangle is 6 x 2 m, with no second size beside it.
  const Json* zone = nullptr;
  for (const Json& layer : map["layers"])
    for (const Json& o : layer["objects"])
      if (o["name"] == "Zone_0") zone = &o;
  ASSERT_NE(zone, nullptr);
  // The rectangle holds the collider's own size, 192 x 64 px. The object's scale of 2 is not
  // multiplied in, which would give 384; it travels separately and is checked at the end of the
  // test.
  EXPECT_DOUBLE_EQ((*zone)["width"].get<double>(), 6 * 32);
  EXPECT_DOUBLE_EQ((*zone)["height"].get<double>(), 2 * 32);
  // A size property beside the rectangle would also stop the map from loading: the loader rejects
  // a trigger whose size is given twice.
  for (const Json& p : zone->value("properties", Json::array())) EXPECT_NE(p["name"], "BoxCollider.size");

  // And the map loads to the draft's trigger: its size, offset and place.
  platform::Scene fromDraft("Draft"), fromMap("Draft");
  // The draft is built directly as a reference, so the offset and rotation of the map's version
  // are compared with what the scene format itself yields and not with numbers worked out by hand.
  content_.BuildFromJson(draft, "Draft.json", fromDraft);
  content_.BuildFromTiled(map, "Draft.tmj", fromMap);
  platform::SceneObject* a = fromDraft.FindPath("Zone_0");
  platform::SceneObject* b = fromMap.FindPath("Zone_0");
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  ExpectNear(b->Get<platform::BoxCollider>()->size(), {6, 2});
  ExpectNear(b->Get<platform::BoxCollider>()->offset(), a->Get<platform::BoxCollider>()->offset());
  // The rectangle is placed by the trigger's area, which the offset, turn and scale shift away
  // from the object. Getting (3, 4) back requires the loader to undo exactly the shift the
  // converter applied.
  ExpectNear(b->transform().position(), {3, 4});
  EXPECT_NEAR(b->transform().rotation(), a->transform().rotation(), 1e-3);
  ExpectNear(b->transform().localScale(), {2, 1});
}

// A one-object map (object 9, "Bad") to break in one place at a time.
Json SmallMap() {
  // Parsed anew on each call, so one case's damage cannot reach the next. Cases address it by
  // position: layer 0 is the ground with Line, layer 1 holds Bad. No origin is given, and pixel
  // (0, 0) then lies at the scene's origin.
  return Json::parse(R"({"type": "map", "orientation": "orthogonal", "tilewidth": 32, "tileheight": 32,
    "properties": [{"name": "pixelsPerMetre", "type": "float", "value": 32}],
    "layers": [
      {"id": 1, "name": "Ground", "type": "objectgroup",
       "properties": [{"name": "ground", "type": "bool", "value": true}],
       "objects": [{"id": 1, "name": "Line", "x": 0, "y": 0, "polyline": [{"x": 0, "y": 0}, {"x": 64, "y": 0}]}]},
      {"id": 2, "name": "Objects", "type": "objectgroup",
       "objects": [{"id": 9, "name": "Bad", "type": "Thing", "point": true, "x": 0, "y": 0, "properties": []}]}]})");
}

// Each case makes one change to the small map, builds it and compares the error's file, place and
// reason word for word. Rewording a message in the loader therefore means changing it here as
// well.
TEST_F(TiledMapTest, EveryErrorNamesTheFileTheObjectAndTheReason) {
  struct Case {
    const char* what;
    std::function<void(Json&)> change;
    std::string place, reason;
  };
  // The explicit Json& return type matters: a plain auto return would hand back a copy, and the
  // edits would not reach the map.
  auto object = [](Json& m) -> Json& { return m["layers"][1]["objects"][0]; };
  auto property = [&](const char* name, const char* type, Json value) {
    // Captures by value, because the name, type and value are parameters of the outer lambda and
    // are gone by the time the case runs.
    return [=](Json& m) {
      object(m)["properties"].push_back({{"name", name}, {"type", type}, {"value", value}});
    };
  };
  const std::string bad = "object 9 \"Bad\"";
  // The distance cases sit one pixel past the limit: 320001 / 32 is just over 10000 m, which the
  // message prints rounded as 10000. A ground line at y = -320001 px is reported at +10000 m
  // because y is turned over.
  const std::vector<Case> cases = {
      {"unknown class", [&](Json& m) { object(m)["type"] = "Nothing"; }, bad,
       "unknown class \"Nothing\" (no template content/templates/Nothing.json)"},
      {"no class", [&](Json& m) { object(m)["type"] = ""; }, bad,
       "the object has no class (type): name the template it places"},
      {"unknown field", property("TiledProbe.speeed", "float", 1), bad + ", property \"TiledProbe.speeed\"",
       "unknown field \"speeed\" of TiledProbe"},
      {"unknown component", property("Wheel.speed", "float", 1), bad + ", property \"Wheel.speed\"",
       "unknown field: there is no component type \"Wheel\""},
      {"unknown descendant", property("Leg/TiledProbe.count", "int", 1),
       bad + ", property \"Leg/TiledProbe.count\"",
       "unknown field: the template \"Thing\" has no object at \"Leg\""},
      {"unknown key", property("colour", "color", "#ff000000"), bad + ", property \"colour\"",
       "unknown field \"colour\" (Component.field, tag, layer, active, z, scaleX, scaleY, flipX, parent)"},
      {"wrong type", property("TiledProbe.count", "string", "seven"), bad + ", property \"TiledProbe.count\"",
       "expected an integer"},
      {"wrong type of a bool", property("TiledProbe.speed", "bool", true),
       bad + ", property \"TiledProbe.speed\"", "expected a number"},
      {"wrong value for the type", property("TiledProbe.flag", "bool", 1),
       bad + ", property \"TiledProbe.flag\"", "wrong type: a bool property holds true or false"},
      {"missing object", property("TiledProbe.other", "object", 77), bad + ", property \"TiledProbe.other\"",
       "no object with id 77 in the map"},
      {"missing object in JSON text", property("TiledProbe.other", "string", "{\"object\": 78}"),
       bad + ", property \"TiledProbe.other\"", "no object with id 78 in the map"},
      {"missing parent", property("parent", "object", 79), bad + ", property \"parent\"",
       "no object with id 79 in the map"},
      {"file property", property("TiledProbe.label", "file", "sky.png"),
       bad + ", property \"TiledProbe.label\"",
       "wrong type: a level names sprites by id, never files (art is generated)"},
      {"short polyline",
       [](Json& m) {
         // Leaves a single point, one short of the smallest line.
         m["layers"][0]["objects"][0]["polyline"] = Json::array({{{"x", 0}, {"y", 0}}});
       },
       "object 1 \"Line\"", "a polyline needs at least two points"},
      {"point on a ground layer", [](Json& m) { m["layers"][0]["objects"][0].erase("polyline"); },
       "object 1 \"Line\"", "a ground layer holds polylines and polygons only"},
      {"polyline elsewhere", [&](Json& m) { object(m)["polyline"] = Json::array(); }, bad,
       "a polyline or polygon belongs on a ground layer (a layer with the bool property ground)"},
      {"far away", [&](Json& m) { object(m)["x"] = 320001; }, bad,
       "coordinates (10000, 0) m lie beyond 10000 m of the origin"},
      {"far ground", [](Json& m) { m["layers"][0]["objects"][0]["y"] = -320001; }, "object 1 \"Line\"",
       "coordinates (0, 10000) m lie beyond 10000 m of the origin"},
      {"rectangle without a trigger", [&](Json& m) { object(m).erase("point"), object(m)["width"] = 32; },
       bad,
       "a rectangle gives its size to a trigger, and \"Thing\" has no trigger BoxCollider on its root: use a "
       "point "
       "object"},
      {"no unit", [](Json& m) { m["properties"] = Json::array(); }, "map",
       "the map has no pixelsPerMetre property (map pixels in one metre)"},
      {"unknown map property",
       [](Json& m) {
         // Has no type entry, yet the error expected is about the unknown name.
         m["properties"].push_back({{"name", "gravity"}, {"value", 1}});
       },
       "map, property \"gravity\"",
       "unknown map property (pixelsPerMetre, originX, originY, language, hud, hud:PATH)"},
      {"unknown hud",
       [](Json& m) {
         // The hud template is named by a map property and not by an object, so the place in the
         // error is that property.
         m["properties"].push_back({{"name", "hud"}, {"value", "Nope"}});
       },
       "map, property \"hud\"", "unknown class \"Nope\" (no template content/templates/Nope.json)"},
      {"name not text", [&](Json& m) { object(m)["name"] = 5; }, "object 9 \"\"",
       "wrong type: a name is text"},
      {"negative rectangle", [&](Json& m) { object(m).erase("point"), object(m)["width"] = -32; }, bad,
       "a rectangle's width and height are 0 or more"},
      {"duplicate id", [&](Json& m) { m["layers"][1]["objects"].push_back(object(m)); }, bad,
       "two objects have the id 9"},
      {"a trigger's size twice",
       [&](Json& m) {
         // Zone has a trigger on its root, so the rectangle itself is acceptable here: 64 x 32 px
         // gives 2 x 1 m. Point has to go first, as it marks the object as having no area.
         object(m)["type"] = "Zone", object(m).erase("point"), object(m)["width"] = 64,
         object(m)["height"] = 32;
         // property only builds the edit; the trailing (m) applies it at once. With the rectangle
         // already in place, the size is now stated twice, as 2 x 1 and as 3 x 1.
         property("BoxCollider.size", "string", "[3, 1]")(m);
       },
       bad + ", property \"BoxCollider.size\"",
       "the rectangle gives the trigger its size: resize the rectangle and drop the property"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Json map = SmallMap();
    c.change(map);
    platform::Scene scene("Bad");
    try {
      content_.BuildFromTiled(map, "maps/Bad.tmj", scene);
      // Non-fatal, so a case that loads by mistake is reported under its trace and the remaining
      // cases still run.
      ADD_FAILURE() << "loaded without an error";
    } catch (const platform::ContentError& e) {
      // The Json is handed over directly and no such file exists: the loader reports the name it
      // was given.
      EXPECT_EQ(e.file, "maps/Bad.tmj");
      EXPECT_EQ(e.pointer, c.place);
      EXPECT_EQ(e.reason, c.reason);
      EXPECT_EQ(std::string(e.what()), "maps/Bad.tmj:" + c.place + ": " + c.reason);
    }
  }
  // The unbroken map loads.
  platform::Scene scene("Good");
  // The control for the table above: it shows that the errors come from the changes and not from
  // the small map itself.
  EXPECT_NO_THROW(content_.BuildFromTiled(SmallMap(), "maps/Good.tmj", scene));
}

// A ground line turned in Tiled lies where the map shows it: Tiled turns an object clockwise about its
// place on the y-down map, so the points keep their distances and the line its shape.
TEST_F(TiledMapTest, ARotatedGroundLineKeepsItsShape) {
  struct Case {
    double rotation;
    std::vector<platform::Vec2> chain;  // right to left, metres
  };
  // An L of 2 m along and 1 m up, placed at (64, 64) px = (2, -2) m.
  const std::vector<Case> cases = {
      {0, {{4, -1}, {4, -2}, {2, -2}}},
      {90, {{3, -4}, {2, -4}, {2, -2}}},
      {180, {{2, -2}, {0, -2}, {0, -3}}},
      {-30, {{3.2320508, -0.1339746}, {3.7320508, -1}, {2, -2}}},
  };
  // Traced for 90 degrees: a clockwise turn on the y-down map takes (x, y) to (-y, x), so (64,
  // -32) becomes (32, 64). Adding the place (64, 64) gives (96, 128) px, which is (3, -4) m, the
  // first point expected.
  for (const Case& c : cases) {
    SCOPED_TRACE(c.rotation);
    Json map = SmallMap();
    Json& line = map["layers"][0]["objects"][0];
    line["x"] = 64;
    line["y"] = 64;
    line["rotation"] = c.rotation;
    line["polyline"] = Json::parse(R"([{"x": 0, "y": 0}, {"x": 64, "y": 0}, {"x": 64, "y": -32}])");
    platform::Scene scene("Turned");
    content_.BuildFromTiled(map, "maps/Turned.tmj", scene);
    platform::SceneObject* ground = scene.FindPath("Line");
    ASSERT_NE(ground, nullptr);
    auto* chain = ground->Get<platform::ChainCollider>();
    ASSERT_NE(chain, nullptr);
    ASSERT_EQ(chain->points().size(), c.chain.size());
    // The right-to-left order is settled after the turn. At 0 degrees the drawn order runs to the
    // right and is reversed; at 180 it already runs from x = 2 to x = 0 and is kept.
    for (std::size_t i = 0; i < c.chain.size(); ++i) ExpectNear(chain->points()[i], c.chain[i]);
  }
}

TEST_F(TiledMapTest, TileLayersAreSaidOnceAndAnXmlMapSaysHowToExportIt) {
  std::vector<std::string> warnings;
  // The sink writes to the local vector by reference, so it must be removed before the vector goes
  // out of scope. Each line is copied into a string, since a view owns no text.
  int sink = platform::Log::AddSink([&](platform::LogLevel level, std::string_view line) {
    if (level == platform::LogLevel::Warning) warnings.emplace_back(line);
  });
  Load("Level");  // its sketch is a tile layer
  platform::Log::RemoveSink(sink);
  // Exactly one warning is allowed, so a second one about the same layer, or one about anything
  // else in the level, fails the test.
  ASSERT_EQ(warnings.size(), 1u);
  EXPECT_NE(warnings[0].find("layers of kind tilelayer are not read"), std::string::npos) << warnings[0];

  // A content folder whose level was saved in Tiled's own XML format.
  const std::filesystem::path root = std::filesystem::temp_directory_path() / "scrapdrive-tmx";
  std::filesystem::remove_all(root);
  std::filesystem::copy(kDir, root, std::filesystem::copy_options::recursive);
  // Only the name changes; the content is still JSON. The error must come from finding a .tmx
  // where the .tmj should be, not from trying to parse XML.
  std::filesystem::rename(root / "maps" / "Level.tmj", root / "maps" / "Level.tmx");
  platform::ContentLibrary library(root);
  platform::Scene scene("Level");
  try {
    library.Build("Level", scene);
    ADD_FAILURE() << "built from a .tmx";
  } catch (const platform::ContentError& e) {
    // Here the library located the file itself, so the error carries the full path, unlike the
    // errors from BuildFromTiled, which repeat the label passed in.
    EXPECT_EQ(e.file, (root / "maps" / "Level.tmx").string());
    EXPECT_NE(e.reason.find("File > Export As"), std::string::npos) << e.what();
    EXPECT_NE(e.reason.find("Level.tmj"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(root);
}

TEST_F(TiledMapTest, AHostileFileGivesOneContentErrorNeverACrash) {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / "scrapdrive-hostile-tmj";
  std::filesystem::create_directories(dir);
  // Repeats the opening text depth times, then the inner text, then the closing text depth times:
  // nested("[", "", "]", 3) gives "[[[]]]".
  auto nested = [](const std::string& open, const std::string& inner, const std::string& close, int depth) {
    std::string text;
    for (int i = 0; i < depth; ++i) text += open;
    text += inner;
    for (int i = 0; i < depth; ++i) text += close;
    return text;
  };
  // The first number is beyond the largest double, about 1.8e308. The second is valid JSON, so
  // only a depth limit can refuse it.
  const struct {
    const char* what;
    std::string text;
    std::string reason;  // a part of the error's reason
  } kCases[] = {
      {"a number beyond a double", R"({"type": "map", "width": 1e400, "layers": []})", "number overflow"},
      {"50,000 nested group layers",
       R"({"type": "map", "layers": )" + nested(R"([{"type": "group", "layers": )", "[]", "}]", 50000) + "}",
       "nested deeper than 100 levels"},
  };
  for (const auto& c : kCases) {
    SCOPED_TRACE(c.what);
    const std::filesystem::path file = dir / "Hostile.tmj";
    std::ofstream(file, std::ios::binary) << c.text;
    try {
      platform::Scene scene("Hostile");
      // Reading happens inside the try together with building, so the error may come from either
      // step. The second argument of ReadJsonFile is the name shown in errors, which is why the
      // temporary path does not appear in them.
      content_.BuildFromTiled(platform::ReadJsonFile(file, "maps/Hostile.tmj"), "maps/Hostile.tmj", scene);
      ADD_FAILURE() << "loaded without an error";
    } catch (const platform::ContentError& e) {
      EXPECT_EQ(e.file, "maps/Hostile.tmj");
      EXPECT_NE(e.reason.find(c.reason), std::string::npos) << e.what();
    }
  }
  // JSON text in a property, nested 400,000 deep.
  {
    // The map itself stays shallow here, as the nesting is inside a string value. The depth limit
    // must therefore also hold where property text is parsed as JSON, even for a field that is a
    // plain string.
    Json map = SmallMap();
    map["layers"][1]["objects"][0]["properties"].push_back(
        {{"name", "TiledProbe.label"}, {"type", "string"}, {"value", nested("[", "", "]", 400000)}});
    platform::Scene scene("Hostile");
    try {
      content_.BuildFromTiled(map, "maps/Hostile.tmj", scene);
      ADD_FAILURE() << "loaded without an error";
    } catch (const platform::ContentError& e) {
      EXPECT_NE(e.reason.find("nested deeper than 100 levels"), std::string::npos) << e.what();
    }
  }
  // A file far larger than any level is refused before it is read.
  const std::filesystem::path huge = dir / "Huge.tmj";
  std::ofstream(huge).close();
  // Grows the empty file to one byte over the limit without having to write that much text. The
  // added bytes are zeros and not JSON, so looking for "larger than" below also shows that the
  // size check came before parsing.
  std::filesystem::resize_file(huge, platform::kMaxContentFileBytes + 1);
  try {
    platform::ReadJsonFile(huge, "maps/Huge.tmj");
    ADD_FAILURE() << "read a huge file";
  } catch (const platform::ContentError& e) {
    EXPECT_NE(e.reason.find("larger than"), std::string::npos) << e.what();
  }
  std::filesystem::remove_all(dir);
}

}  // namespace
