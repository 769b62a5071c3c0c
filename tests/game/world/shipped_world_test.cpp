// The world as shipped: the templates and every level's placement of them, loaded from the game's own
// content with the generated art and sound.

#include <gtest/gtest.h>

#include <cstdlib>
#include <set>
#include <string>

#include "game/enemies/enemy_vehicle.h"
#include "game/pool/pool_objects.h"
#include "game/progress/progress.h"
#include "game/vehicle/car.h"
#include "game/world/blood.h"
#include "game/world/hazards.h"
#include "game/world/obstacles.h"
#include "platform/audio/components.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/render/sprite_renderer.h"
#include "tests/game/level_run_fixture.h"

namespace test {
namespace {

// Checks the shipped content in two stages: templates read straight from content_, and whole maps
// loaded into runtime_ and stepped for a few frames before their objects are inspected. Tests that
// need one pass hang on ShippedWorldTest, while those repeated per map take a MapCase through
// ShippedMapWorldTest. The last test goes on to the picture itself, adding a renderer and a camera
// of its own and judging the blood by counting pixels. The sound switch and the blood colour are
// set through static or free functions, so each is set before the scene load whose result it
// should affect.
class ShippedWorldTest : public LevelRunFixture {};

TEST_F(ShippedWorldTest, TemplatesHoldTheirPiecesAndDesignerValues) {
  struct Case {
    const char* name;
    int minPieces, maxPieces;
  };
  // Both bounds are inclusive: a crate template with 10 or 40 direct children passes, one with 9
  // or 41 fails.
  const Case cases[] = {{"Obstacle_Crates", 10, 40}, {"Obstacle_Fence", 10, 40}, {"Obstacle_Barrels", 10, 40},
                        {"Obstacle_Stones", 10, 40}, {"Tower_Small", 20, 60},    {"Tower_Tall", 20, 60}};
  for (const Case& c : cases) {
    const platform::SceneObject& t = content_->Template(c.name);
    // The lookup accepts any kind of breakable structure, so obstacles and towers share this loop.
    // The assert ends the whole test, leaving later templates unchecked, because the pointer is
    // used right after it.
    auto* structure = t.Get<game::BreakableStructure>();
    ASSERT_NE(structure, nullptr) << c.name;
    EXPECT_FALSE(structure->sounds.empty()) << c.name;
    int pieces = 0;
    for (auto& child : t.children()) {
      ASSERT_NE(child->Get<platform::RigidBody>(), nullptr) << c.name << "/" << child->name;
      ASSERT_NE(child->Get<platform::Collider>(), nullptr) << c.name << "/" << child->name;
      EXPECT_NE(child->Get<platform::SpriteRenderer>()->sprite.get(), nullptr)
          << c.name << "/" << child->name;
      // Only pieces under a DestructabaleObstacle must carry an ObstaclePart; for other structures
      // its absence is accepted.
      if (t.Get<game::DestructabaleObstacle>()) {
        EXPECT_NE(child->Get<game::ObstaclePart>(), nullptr) << child->name;
      }
      ++pieces;
    }
    EXPECT_GE(pieces, c.minPieces) << c.name;
    EXPECT_LE(pieces, c.maxPieces) << c.name;
    bool hasArea = false;
    // One trigger among the root's box colliders is enough, and solid ones beside it do no harm.
    for (auto* col : t.GetAll<platform::BoxCollider>()) hasArea |= col->isTrigger();
    EXPECT_TRUE(hasArea) << c.name << " needs its trigger area";
  }
  const platform::SceneObject& saw = content_->Template("Saw");
  // The saw's components sit on the child named Disc, not on the template's root, so they are
  // looked up there.
  auto* disc = &saw.transform().Child("Disc")->object();
  EXPECT_NE(disc->Get<game::Saw>(), nullptr);
  ASSERT_NE(disc->Get<game::SawHandler>(), nullptr);
  EXPECT_EQ(disc->Get<game::SawHandler>()->reducer, 1);
  EXPECT_FALSE(disc->Get<game::Saw>()->sounds.empty());
}

// Matches pool and enum by name in both directions: a prefab other than the bullet must be a blood
// effect, and each kind up to SplashHitWave must have a prefab with its PoolableName.
TEST_F(ShippedWorldTest, ThePoolServesABloodEffectForEveryKind) {
  const platform::SceneObject& pool = content_->Template("PoolObjects");
  auto* p = pool.Get<game::PoolObjects>();
  ASSERT_NE(p, nullptr);
  std::set<std::string> names;
  for (auto& prefab : p->prefabs) {
    ASSERT_TRUE(prefab);
    // The name goes in before the bullet is skipped, or the check for "Bullet" after the loop
    // would fail.
    names.insert(prefab->name);
    if (prefab->name == "Bullet") continue;  // the troopers' bullet, pooled too
    EXPECT_NE(prefab->Get<game::Blood>(), nullptr) << prefab->name;
    EXPECT_NE(prefab->Get<platform::ParticleEmitter>(), nullptr) << prefab->name;
  }
  EXPECT_TRUE(names.count("Bullet"));
  // Walks the enum by number from 0 through SplashHitWave, so a kind numbered above that would go
  // unchecked.
  for (int k = 0; k <= static_cast<int>(game::Poolable::SplashHitWave); ++k)
    EXPECT_TRUE(names.count(std::string(game::PoolableName(static_cast<game::Poolable>(k)))))
        << game::PoolableName(static_cast<game::Poolable>(k));
}

struct MapCase {
  const char* scene;
  // Minimums, not exact counts: a map may gain structures or saws without failing.
  int obstacles, towers, saws;
};
// googletest finds this by argument-dependent lookup and shows the scene name for a failing
// parameter instead of the struct's raw bytes.
void PrintTo(const MapCase& c, std::ostream* os) { *os << c.scene; }

// The fixture already brings in googletest's Test base, so only the parameter interface is added;
// TestWithParam would bring in a second one.
class ShippedMapWorldTest : public LevelRunFixture, public ::testing::WithParamInterface<MapCase> {};

TEST_P(ShippedMapWorldTest, EveryStructureIsPlacedInAnActivationAreaAndAsleepUntilTheCarComes) {
  const MapCase& c = GetParam();
  runtime_->LoadSceneNow(c.scene);
  for (int i = 0; i < 3; ++i) runtime_->Frame(1.0f / 60);
  std::vector<game::BreakableStructure*> structures;
  // Distant structures are expected to be inactive, so this walk has to reach inactive objects
  // too, or the sleep check below would have nothing to test.
  runtime_->scene().Visit(true, [&](platform::SceneObject& o) {
    for (auto* s : o.GetAll<game::BreakableStructure>()) structures.push_back(s);
    return true;
  });
  int obstacles = 0, towers = 0;
  // The conditional picks which counter to raise; whatever is not a Tower counts as an obstacle.
  // On Map_1, seven structures with one Tower among them give 6 and 1, just enough.
  for (auto* s : structures) (dynamic_cast<game::Tower*>(s) ? towers : obstacles) += 1;
  EXPECT_GE(obstacles, c.obstacles);
  EXPECT_GE(towers, c.towers);
  EXPECT_GE(static_cast<int>(platform::FindAll<game::Saw>().size()), c.saws);

  // The union of all areas' lists, so an object named by two areas appears once. An empty
  // reference would enter as null, which the vehicle loop below allows for.
  std::set<const platform::SceneObject*> managed;
  for (auto* area : platform::FindAll<game::ActivatorObjects>())
    for (auto& o : area->objects) managed.insert(o.get());
  const float carX = platform::FindFirst<game::Car>()->transform().position().x;
  for (auto* s : structures) {
    EXPECT_TRUE(managed.count(&s->object()))
        << c.scene << ": " << s->object().name << " has no activation area";
    // Only structures well ahead must sleep, as nearer ones may already have been woken. With the
    // car at x = 0, one at 61 is checked and one at 60 is not.
    if (s->transform().position().x > carX + 60) {
      EXPECT_FALSE(s->object().activeSelf()) << c.scene << ": " << s->object().name << " is awake far ahead";
    }
  }
  // Enemy vehicles drive from the start: a rider an area switched off would vanish from its vehicle.
  for (auto* vehicle : platform::FindAll<game::EnemyVehicle>())
    for (const platform::SceneObject* o : managed)
      for (const platform::Transform* t = o ? &o->transform() : nullptr; t; t = t->parent())
        EXPECT_NE(t, &vehicle->transform()) << c.scene << ": an activation area takes " << o->Path();
  ASSERT_NE(game::PoolObjects::instance.get(), nullptr);
  EXPECT_EQ(game::PoolObjects::poolInstances.size(), 7u) << "six blood effects and the troopers' bullet";

  // The background: scrolling strips under the camera, covering the view wherever the camera goes.
  auto strips = platform::FindAll<game::SpriteCycle>();
  ASSERT_EQ(strips.size(), 3u);
  for (auto* strip : strips) {
    EXPECT_NE(strip->object().Get<game::SpriteCycleParallax>(), nullptr);
    EXPECT_GT(strip->totalWidth, 0);
  }
}

TEST_P(ShippedMapWorldTest, TheWindLoopsUnderTheLevelAndFollowsTheSoundSwitch) {
  for (bool soundOn : {true, false}) {
    // Set before the load so that the wind starts under this setting. Switching sound off must
    // only bring the volume to 0, with the source still playing.
    game::SetSoundEnabled(soundOn);
    runtime_->LoadSceneNow(GetParam().scene);
    for (int i = 0; i < 3; ++i) runtime_->Frame(1.0f / 60);
    auto ambience = platform::FindAll<game::EbayjaZatichka>();
    ASSERT_EQ(ambience.size(), 1u) << GetParam().scene;
    auto* source = ambience[0]->Get<platform::SoundSource>();
    ASSERT_NE(source, nullptr);
    EXPECT_TRUE(source->loop);
    EXPECT_TRUE(source->isPlaying()) << "plays from the start, heard or not";
    EXPECT_EQ(source->volume, soundOn ? 1.0f : 0.0f);
  }
  // The loop ends with sound off, so the switch is put back on for later tests.
  game::SetSoundEnabled(true);
}

// Map_N wears look N: its sky, strips, ground and props are all look N's sprites (look 1's keep
// their plain ids: sky, ground, ground_edge, parallax_0..2), and each kind is there.
TEST_P(ShippedMapWorldTest, TheBackdropIsInTheMapsOwnLook) {
  const std::string scene = GetParam().scene;
  // For "Map_3" this gives "3" and the suffix "_3", hence "sky_3" and "parallax_3_0"; for "Map_1"
  // the suffix is empty.
  const std::string n = scene.substr(scene.rfind('_') + 1);
  const std::string suffix = n == "1" ? "" : "_" + n;
  const std::set<std::string> own = {"sky" + suffix,
                                     "ground" + suffix,
                                     "ground_edge" + suffix,
                                     "parallax" + suffix + "_0",
                                     "parallax" + suffix + "_1",
                                     "parallax" + suffix + "_2"};
  runtime_->LoadSceneNow(scene);
  std::set<std::string> seen;
  int props = 0;
  runtime_->scene().Visit(true, [&](platform::SceneObject& o) {
    for (auto* r : o.GetAll<platform::SpriteRenderer>()) {
      const std::string& id = r->sprite.id();
      // rfind with position 0 can match only at the start, which makes it a prefix test.
      if (id.rfind("prop_", 0) == 0) {
        // Props carry the number even in look 1. The closing underscore keeps "prop_1_" from
        // matching a look 10.
        EXPECT_EQ(id.rfind("prop_" + n + "_", 0), 0u) << scene << ": " << o.name << " shows " << id;
        ++props;
      } else if (id.rfind("sky", 0) == 0 || id.rfind("ground", 0) == 0 || id.rfind("parallax", 0) == 0) {
        EXPECT_TRUE(own.count(id)) << scene << ": " << o.name << " shows " << id << ", not look " << n
                                   << "'s";
        // Foreign ids are recorded as well, so the final comparison fails both for a missing piece
        // and for one from another look.
        seen.insert(id);
      }
    }
    return true;
  });
  EXPECT_EQ(seen, own) << scene;
  EXPECT_GE(props, 5) << scene;
}

INSTANTIATE_TEST_SUITE_P(Maps, ShippedMapWorldTest,
                         ::testing::Values(MapCase{"Map_1", 6, 1, 0}, MapCase{"Map_2", 10, 2, 2},
                                           MapCase{"Map_3", 10, 2, 2}, MapCase{"Map_4", 14, 8, 2},
                                           MapCase{"Map_5", 10, 4, 4}, MapCase{"Map_6", 14, 6, 3}),
                         [](const ::testing::TestParamInfo<MapCase>& info) {
                           // Becomes part of the test name, where googletest takes only letters,
                           // digits and underscores and needs each name to be unique.
                           return std::string(info.param.scene);
                         });

}  // namespace
}  // namespace test

namespace test {
namespace {

/// The shipped blood effect drawn on a white fixture through the software renderer: dark by default,
/// red with the option on. With SCRAPDRIVE_SCREENSHOT_DIR set, the pictures are written there too.
TEST_F(ShippedWorldTest, BloodIsDrawnDarkOrRedAfterTheOption) {
  for (int option : {0, 1}) {
    game::Blood::SetCurrentColor(option);
    runtime_->LoadSceneNow("Map_1");  // any level: the pool and the blood templates come with it
    platform::RendererSettings settings;
    settings.width = 320;
    settings.height = 240;
    platform::Renderer renderer(settings);
    runtime_->AddSubsystem(&renderer);
    auto cam = std::make_unique<platform::SceneObject>("Fixture Camera");
    cam->tag = "MainCamera";
    cam->transform().SetLocalPosition({0, -100, -10});
    auto* camera = cam->Add<platform::Camera>();
    camera->orthographicSize = 1.2f;
    // White lets the pixel count below tell background from blood.
    camera->background = {1, 1, 1, 1};
    // Runs before the fixture camera joins the scene, so the search does not find it and it alone
    // stays enabled.
    for (auto* other : platform::FindAll<platform::Camera>()) other->SetEnabled(false);
    runtime_->AddToScene(std::move(cam));
    runtime_->Frame(1.0f / 60);
    const platform::SceneObject& splash = *game::PoolObjects::instance->prefabs[0];
    for (int i = 0; i < 3; ++i)
      game::PoolObjects::Spawn(splash, nullptr, {-0.5f + 0.5f * i, -100.3f, 0}, 90, 5.0f);
    // Six frames, 0.1 s of game time, let the splashes develop before the capture.
    for (int i = 0; i < 6; ++i) runtime_->Frame(1.0f / 60);
    platform::Pixels shot = renderer.Capture();
    ASSERT_FALSE(shot.empty());
    if (const char* dir = std::getenv("SCRAPDRIVE_SCREENSHOT_DIR"))
      shot.SavePng(std::string(dir) + (option ? "/blood_red.png" : "/blood_dark.png"));
    int drawn = 0, red = 0, dark = 0;
    for (int y = 0; y < shot.height; ++y)
      for (int x = 0; x < shot.width; ++x) {
        platform::Color c = shot.At(x, y);
        if (c.r > 0.9f && c.g > 0.9f && c.b > 0.9f) continue;
        ++drawn;
        // Each comparison adds 0 or 1. A pixel of (0.6, 0.1, 0.1) is red only, (0.2, 0.05, 0.05)
        // dark only, and (0.4, 0.1, 0.1) counts as both.
        red += c.r > 0.3f && c.r > 2 * c.g && c.r > 2 * c.b;
        dark += c.r < 0.45f && c.g < 0.45f && c.b < 0.45f;
      }
    // Keeps the shares below meaningful: with nothing drawn there would be no blood to judge.
    ASSERT_GT(drawn, 50) << "the splashes show";
    if (option == 0) {
      // With 200 pixels drawn, more than 120 must be dark and fewer than 20 red.
      EXPECT_GT(dark, drawn * 0.6) << "dark blood: " << dark << " of " << drawn;
      EXPECT_LT(red, drawn * 0.1);
    } else {
      // The dark count is not limited here, since a deep red pixel can count as dark too.
      EXPECT_GT(red, drawn * 0.6) << "red blood: " << red << " of " << drawn;
    }
    // The renderer is local to this pass, so the runtime must let go of it before it is destroyed.
    runtime_->RemoveSubsystem(&renderer);
    runtime_->LoadSceneNow("Map_1");
  }
}

}  // namespace
}  // namespace test
