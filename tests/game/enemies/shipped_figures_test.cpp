// The figures as shipped: every car seats exactly one driver in a level, and the plain zombie stands
// animated until the car drives into it, then falls as a bleeding ragdoll that pays for itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "game/common/types.h"
#include "game/enemies/enemy.h"
#include "game/enemies/enemy_types.h"
#include "game/enemies/player.h"
#include "game/enemies/pose_bone.h"
#include "game/level/ui.h"
#include "game/progress/garage.h"
#include "game/progress/progress.h"
#include "game/vehicle/armor.h"
#include "game/vehicle/car.h"
#include "game/vehicle/health_bar.h"
#include "game/world/blood.h"
#include "game/world/limbs.h"
#include "game/world/obstacles.h"
#include "platform/physics/joint.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "tests/game/level_run_fixture.h"

namespace test {
namespace {

using game::Player;

class ShippedFiguresTest : public LevelRunFixture {
 protected:
  /// The ground's height under x (the topmost solid collider tagged "GROUND").
  float GroundY(float x) {
    for (const platform::RayHit& hit : physics_->CastRay({x, 60}, {0, -1}, 200))
      if (hit.collider && !hit.collider->isTrigger() && hit.collider->object().tag == "GROUND")
        return hit.point.y;
    ADD_FAILURE() << "no ground under " << x;
    return 0;
  }
};

// Every garage car and the inscription car, in a level: one Player, published, riding in the car on
// limbs that are not the car's own, with the HUD's health bar pointing at it; a drive leaves it alive.
TEST_F(ShippedFiguresTest, EveryCarSeatsExactlyOneDriverInALevel) {
  game::SetFollowEnabled(false);  // the HUD, and with it the health bar, shows at once
  for (int index = 0; index <= game::Garage::countCars(); ++index) {
    SCOPED_TRACE(testing::Message() << "car index " << index);
    game::Garage::SetIndexCurrentCar(index);
    runtime_->LoadSceneNow("Map_1");
    Run(0.5f);
    auto* car = platform::FindFirst<game::Car>();
    ASSERT_NE(car, nullptr);
    auto drivers = platform::FindAll<Player>();
    ASSERT_EQ(drivers.size(), 1u);
    Player* driver = drivers[0];
    EXPECT_EQ(Player::inst.get(), driver);
    EXPECT_EQ(driver->object().parent(), &car->object()) << "the driver rides in the car";
    EXPECT_EQ(driver->currentHealthPoint, driver->healthPoint);
    ASSERT_TRUE(game::PlayerStickPart::healthBar) << "the HUD's health bar";
    EXPECT_EQ(game::PlayerStickPart::healthBar->player.get(), driver);
    auto limbs = driver->object().FindAllInChildren<game::PlayerStickPart>();
    ASSERT_GE(limbs.size(), 3u);
    for (auto* limb : limbs) {
      const platform::SceneObject& o = limb->object();
      EXPECT_EQ(limb->player.get(), driver);
      EXPECT_EQ(o.tag, game::tags::kDriver) << o.name;
      EXPECT_EQ(o.layer, game::layers::kDriver) << o.name;
      EXPECT_EQ(o.parent()->Get<game::Car>(), nullptr) << o.name << " would count as a part of the car";
      EXPECT_NE(o.Get<platform::RigidBody>(), nullptr) << o.name;
    }
    // The car keeps its wheels first: the driving law, the engine sound and the report read joint 0.
    ASSERT_FALSE(car->wheelJoints.empty());
    EXPECT_EQ(car->wheelJoints[0]->connectedBody->object().layer, game::layers::kCarWheels);

    // A short drive on the flat start: the driver stays in the seat and takes no knocks from its car.
    Run(6.0f);
    EXPECT_EQ(driver->currentHealthPoint, driver->healthPoint);
    const platform::Vec2 seat = car->transform().InverseTransformPoint(driver->transform().position().xy());
    for (auto* limb : limbs) {
      const platform::Vec2 at = car->transform().InverseTransformPoint(limb->transform().position().xy());
      EXPECT_LT((at - seat).Length(), 1.5f) << limb->object().name << " left the seat";
    }
    EXPECT_EQ(
        game::DumpDriver(),
        (platform::Json{{"driverHealth", driver->healthPoint}, {"driverDead", false}, {"bulletHits", 0}}));
  }
  game::Garage::SetIndexCurrentCar(0);
}

TEST_F(ShippedFiguresTest, TheZombieStandsAnimatedUntilTheCarDownsIt) {
  const platform::SceneObject& zombieTemplate = content_->Template("Zombie");
  auto* def = zombieTemplate.Get<game::Enemy>();
  ASSERT_NE(def, nullptr);
  EXPECT_GE(def->rb2ds.size(), 10u);
  EXPECT_FALSE(def->screams.empty());
  EXPECT_FALSE(def->bloods.empty());
  ASSERT_TRUE(def->IKs);
  // Every limb hangs on a revolute joint with limits, but the hip; and its bone is under IKs.
  for (auto& body : def->rb2ds) {
    auto* joint = body->Get<platform::RevoluteJoint>();
    if (body->object().name == "Hip") continue;
    ASSERT_NE(joint, nullptr) << body->object().name;
    EXPECT_TRUE(joint->useLimits());
    EXPECT_FALSE(body->simulated());
    bool boned = false;
    for (auto* bone : def->IKs->FindAllInChildren<game::PoseBone>(true))
      boned = boned || bone->bone.get() == &body->object();
    EXPECT_TRUE(boned) << body->object().name << " has no bone in the rig";
  }

  runtime_->LoadSceneNow("Map_1");
  runtime_->Frame(1.0f / 60);
  auto* car = platform::FindFirst<game::Car>();
  ASSERT_NE(car, nullptr);
  const platform::Json before = game::DumpEnemies();  // the map's own figures
  const float x = car->transform().position().x + 25;
  platform::SceneObject* zombie = platform::Instantiate(zombieTemplate, platform::Vec2{x, GroundY(x)}, 0.0f);
  auto* enemy = zombie->Get<game::Enemy>();
  runtime_->Frame(1.0f / 60);
  platform::SceneObject* head = nullptr;
  for (auto& b : enemy->rb2ds)
    if (b->object().name.rfind("Head", 0) == 0) head = &b->object();
  ASSERT_NE(head, nullptr);
  const float pose0 = head->transform().rotation();
  Run(0.4f);
  EXPECT_GT(std::fabs(platform::DeltaAngle(pose0, head->transform().rotation())), 0.5f) << "the head sways";
  EXPECT_FALSE(enemy->shotDown);

  for (int i = 0; i < 60 * 20 && !enemy->shotDown; ++i) runtime_->Frame(1.0f / 60);
  ASSERT_TRUE(enemy->shotDown) << "the car never reached the zombie";
  EXPECT_EQ(game::UI::ui->countShotDown, 1);
  EXPECT_FALSE(enemy->IKs->activeSelf());
  Run(2.0f);
  EXPECT_GT(game::UI::ui->countDamagedPart, 0) << "the limbs the car hit bled and counted";
  const platform::Json after = game::DumpEnemies();
  EXPECT_EQ(after["total"], before["total"].get<int>() + 1) << after;
  EXPECT_EQ(after["downed"], before["downed"].get<int>() + 1) << after;
  EXPECT_GE(after["active"].get<int>(), 1) << after;
  // The ragdoll lies on the ground, not below it.
  for (auto& b : enemy->rb2ds) {
    EXPECT_TRUE(b->simulated());
    const float bx = b->transform().position().x;
    EXPECT_GT(b->transform().position().y, GroundY(bx) - 0.5f)
        << b->object().name << " fell through the ground";
  }
}

// With every armor stage bought, a trooper's bullet flying at the driver's head or chest from ahead or
// from behind, level or from a little above or below, meets a plate before it meets the driver.
TEST_F(ShippedFiguresTest, EveryGarageCarsPlatesStandBetweenTheTroopersAndTheDriver) {
  game::SetFollowEnabled(false);
  for (int index = 0; index < game::Garage::countCars(); ++index) {
    SCOPED_TRACE(testing::Message() << "car index " << index);
    game::Garage::SetIndexCurrentCar(index);
    runtime_->LoadSceneNow("Map_1");
    auto* car = platform::FindFirst<game::Car>();
    ASSERT_NE(car, nullptr);
    const std::string name = car->object().name;
    game::WriteStage(name, game::PartName::Armor, static_cast<int>(car->armors.size()));
    runtime_->LoadSceneNow("Map_1");
    Run(0.1f);
    car = platform::FindFirst<game::Car>();
    ASSERT_EQ(platform::FindAll<game::Armor>().size(), car->armors.size());
    const platform::Vec2 hip = Player::inst->transform().position().xy();
    for (float targetUp : {0.4f, 0.85f}) {          // chest, head
      for (float side : {1.0f, -1.0f}) {            // ahead, behind
        for (float rise : {-0.15f, 0.0f, 0.15f}) {  // the bullet's climb per metre
          SCOPED_TRACE(testing::Message() << "at " << targetUp << " from " << side << " rising " << rise);
          const platform::Vec2 target = hip + platform::Vec2{0, targetUp};
          const platform::Vec2 origin = target + platform::Vec2{side * 12, -rise * 12};
          const platform::Vec2 direction = (target - origin).Normalized();
          const game::Armor* plate = nullptr;
          bool driverFirst = false;
          for (const platform::RayHit& hit : physics_->CastRay(origin, direction, 14)) {
            if (!hit.collider || hit.collider->isTrigger()) continue;
            if (hit.object && hit.object->tag == game::tags::kDriver) {
              driverFirst = true;
              break;
            }
            if ((plate = hit.collider->object().Get<game::Armor>())) break;
          }
          EXPECT_FALSE(driverFirst) << "the bullet reaches the driver";
          EXPECT_NE(plate, nullptr);
        }
      }
    }
    game::WriteStage(name, game::PartName::Armor, 0);
  }
  game::Garage::SetIndexCurrentCar(0);
}

}  // namespace
}  // namespace test

namespace test {
namespace {

/// Renders the scene through a fixture camera at `at` (orthographic size `size`) into a 480 x 320 picture;
/// with SCRAPDRIVE_SCREENSHOT_DIR set, also into that folder as `name`.
class FigurePictureTest : public ShippedFiguresTest {
 protected:
  platform::Pixels Shoot(platform::Vec2 at, float size, const std::string& name = "") {
    platform::RendererSettings settings;
    settings.width = 480;
    settings.height = 320;
    platform::Renderer renderer(settings);
    runtime_->AddSubsystem(&renderer);
    platform::Pixels shot = Shoot(renderer, at, size, name);
    runtime_->RemoveSubsystem(&renderer);
    return shot;
  }
  /// The same through a renderer the test keeps (so that the level's own camera decides what is
  /// visible until the shot, as in play).
  platform::Pixels Shoot(platform::Renderer& renderer, platform::Vec2 at, float size,
                         const std::string& name) {
    auto cam = std::make_unique<platform::SceneObject>("Fixture Camera");
    cam->tag = "MainCamera";
    cam->transform().SetLocalPosition({at.x, at.y, -10});
    auto* camera = cam->Add<platform::Camera>();
    camera->orthographicSize = size;
    camera->background = {1, 1, 1, 1};
    // Weak handles: a camera whose object is already being destroyed (the last shot's) is gone after
    // the frame, so it is left out.
    std::vector<platform::Ref<platform::Camera>> others;
    for (auto* other : platform::FindAll<platform::Camera>())
      if (!other->object().destroyPending()) {
        other->SetEnabled(false);
        others.emplace_back(other);
      }
    platform::SceneObject* placed = runtime_->AddToScene(std::move(cam));
    runtime_->Frame(1.0f / 60);
    platform::Pixels shot = renderer.Capture();
    if (const char* dir = std::getenv("SCRAPDRIVE_SCREENSHOT_DIR"); dir && !name.empty())
      shot.SavePng(std::string(dir) + "/" + name);
    platform::Destroy(placed);
    for (auto& other : others)
      if (other) other->SetEnabled(true);
    return shot;
  }
  static int Differing(const platform::Pixels& a, const platform::Pixels& b) {
    int n = 0;
    for (int y = 0; y < a.height; ++y)
      for (int x = 0; x < a.width; ++x) {
        platform::Color p = a.At(x, y), q = b.At(x, y);
        n += std::fabs(p.r - q.r) + std::fabs(p.g - q.g) + std::fabs(p.b - q.b) > 0.2f;
      }
    return n;
  }
};

// The driver shows in every car: its head and upper body are not hidden behind the car's body.
TEST_F(FigurePictureTest, TheDriverCanBeSeenInEveryCar) {
  std::vector<std::string> cars;
  for (int i = 1; i <= game::Garage::countCars(); ++i) cars.push_back("Car_" + std::to_string(i));
  cars.push_back("Texto");
  for (const std::string& name : cars) {
    SCOPED_TRACE(name);
    runtime_->LoadSceneNow("Map_1");
    runtime_->Frame(1.0f / 60);
    for (auto* c : platform::FindAll<game::Car>()) platform::Destroy(&c->object());
    runtime_->Frame(1.0f / 60);
    platform::SceneObject* car =
        platform::Instantiate(content_->Template(name), platform::Vec2{0, -200}, 0.0f);
    for (auto* b : car->FindAllInChildren<platform::RigidBody>()) b->SetGravityScale(0);
    const platform::Pixels with = Shoot({0, -199.6f}, 1.6f, "driver_" + name + ".png");
    Player* driver = car->FindInChildren<Player>();
    ASSERT_NE(driver, nullptr);
    for (auto* limb : driver->object().FindAllInChildren<game::PlayerStickPart>())
      if (limb->object().name == "Head" || limb->object().name == "Torso") limb->object().SetActive(false);
    const platform::Pixels without = Shoot({0, -199.6f}, 1.6f);
    EXPECT_GT(Differing(with, without), 400) << "the driver's head and torso barely show";
  }
}

// A pile of zombies the car drove into, bleeding: every figure downed, their limbs strewn over the ground
// and blood drawn where they fell. With SCRAPDRIVE_SCREENSHOT_DIR set the picture is kept.
TEST_F(FigurePictureTest, ARagdollPileBleeds) {
  game::Blood::SetCurrentColor(1);  // red, to be told apart from the rusty cars in the picture
  game::SetFollowEnabled(false);
  platform::RendererSettings settings;
  settings.width = 960;
  settings.height = 540;
  platform::Renderer renderer(settings);
  runtime_->AddSubsystem(&renderer);
  runtime_->LoadSceneNow("Map_1");
  runtime_->Frame(1.0f / 60);
  auto* car = platform::FindFirst<game::Car>();
  ASSERT_NE(car, nullptr);
  // The zombies alone: the level's obstacles would meet them first.
  for (auto* s : platform::FindAll<game::BreakableStructure>()) s->object().SetActive(false);
  std::vector<game::Enemy*> zombies;
  for (int i = 0; i < 6; ++i) {
    const float x = car->transform().position().x + 45 + 1.4f * i;
    zombies.push_back(platform::Instantiate(content_->Template("Zombie"), platform::Vec2{x, GroundY(x)}, 0.0f)
                          ->Get<game::Enemy>());
  }
  auto allDown = [&] {
    for (auto* z : zombies)
      if (!z->shotDown) return false;
    return true;
  };
  for (int i = 0; i < 60 * 20 && !zombies[0]->shotDown; ++i) runtime_->Frame(1.0f / 60);
  const float speedIn = car->corpus->velocity().x;
  // Into the pile, until the moment blood flows from a few limbs at once (or the last one is down).
  auto downed = [&] {
    int n = 0;
    for (auto* z : zombies) n += z->shotDown;
    return n;
  };
  for (int i = 0; i < 60 * 20 && !(downed() >= 3 && game::Blood::countParticleSys >= 3) && !allDown(); ++i)
    runtime_->Frame(1.0f / 60);
  std::printf("car speed %.2f into the pile, %.2f now; %d downed, %d blood effects\n", speedIn,
              car->corpus->velocity().x, downed(), game::Blood::countParticleSys);
  EXPECT_GE(downed(), 3);
  EXPECT_GE(game::UI::ui->countDamagedPart, 2) << "limbs the car knocked bled";
  platform::Vec2 centre{};
  int n = 0;
  for (auto* z : zombies)
    if (z->shotDown)
      for (auto& b : z->rb2ds) centre = centre + b->transform().position().xy(), ++n;
  centre = centre * (1.0f / static_cast<float>(n));
  ASSERT_GT(game::Blood::countParticleSys, 0) << "blood is flowing";
  const platform::Pixels shot = Shoot(renderer, {centre.x, centre.y + 0.5f}, 3.6f, "ragdoll_pile.png");
  int red = 0;
  for (int y = 0; y < shot.height; ++y)
    for (int x = 0; x < shot.width; ++x) {
      const platform::Color c = shot.At(x, y);
      red += c.r > 0.45f && c.g < 0.15f && c.b < 0.15f;
    }
  EXPECT_GT(red, 30) << "blood shows in the picture";
  for (int i = 0; i < 60 * 20 && !allDown(); ++i) runtime_->Frame(1.0f / 60);
  EXPECT_TRUE(allDown());
  EXPECT_EQ(game::UI::ui->countShotDown, 6) << "each counted once";
  runtime_->RemoveSubsystem(&renderer);
  game::Blood::SetCurrentColor(0);
}

}  // namespace
}  // namespace test
