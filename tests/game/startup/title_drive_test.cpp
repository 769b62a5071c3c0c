// The title screen's test drive from the shipped content, as the app wires it (physics, UI with the
// world picker, cameras): the scene holds nothing that looks up a garage car, TEST DRIVE brings out
// the pedals, the gas pedal drives the demo car to the wall at the end of the strip where the drive
// ends, DRIVE AGAIN starts it afresh and PLAY leads to the garage from before, during and after a
// drive; the sky, blood and flip buttons do what they show.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <set>
#include <string>
#include <typeindex>

#include "game/startup/startup.h"
#include "game/vehicle/car.h"
#include "game/vehicle/car_script.h"
#include "game/vehicle/controls.h"
#include "game/world/blood.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/render/camera.h"
#include "tests/game/level_run_fixture.h"

namespace test {
namespace {

using platform::SceneObject;

// Components that look up the player's Car (or the level's session built around it).
const std::set<std::string> kLookUpACar = {"Car",          "SpawnCar",         "CarDestroyer", "PathShower",
                                           "FuelDatchick", "BehaviorCamera",   "LevelManager", "UI",
                                           "CarSound",     "ObstaclePart",     "Obstacle",     "Tower",
                                           "TowerPart",    "ActivatorObjects", "Autopilot",    "Enemy",
                                           "EnemyFlyMeat", "AreaSpawnFlyMeat", "EnemyTrooper", "EnemyVehicle",
                                           "Player",       "CinematicTrigger", "Finish",       "SawHandler"};

class TitleDriveTest : public LevelRunFixture {
 protected:
  void SetUp() override {
    LevelRunFixture::SetUp();
    // As the app picks world objects under a press.
    ui_.SetWorldPicker([this](platform::Vec2 w) -> SceneObject* {
      auto hits = physics_->OverlapBox(w, {0.02f, 0.02f}, 0, 0xFFFFFFFFu);
      return hits.empty() ? nullptr : &hits.front()->object();
    });
    game::ConfigureStartup(content_->project().settings);
  }
  void LoadTitle() {
    runtime_->LoadSceneNow(game::kSceneTitle);
    Run(0.1f);
    ASSERT_EQ(platform::ActiveSceneName(), "AppodealDemo");
  }
  SceneObject* Car() { return platform::FindByName("DemoCar"); }
  game::CarScript* Script() { return Car() ? Car()->Get<game::CarScript>() : nullptr; }
  bool Shown(const std::string& path) {
    SceneObject* o = platform::FindByReference(path);
    return o && o->activeInHierarchy();
  }
  /// A finger held on a world object (a pedal), where the main camera shows it.
  void PressWorld(int pointer, const std::string& path) {
    SceneObject* o = platform::FindByReference(path);
    ASSERT_NE(o, nullptr) << path;
    platform::Camera* cam = platform::Camera::main();
    ASSERT_NE(cam, nullptr);
    const platform::Rect port = platform::GameViewport(ui_.screenWidth(), ui_.screenHeight());
    const platform::Vec2 at =
        cam->WorldToScreen(o->transform().position().xy(), static_cast<int>(port.size().x),
                           static_cast<int>(port.size().y)) +
        port.min;
    ui_.QueuePointerDown(pointer, at);
  }
  void Release(int pointer) { ui_.QueuePointerUp(pointer, {0, 0}); }
  /// Runs until the drive has ended or `seconds` have passed; the seconds it took.
  float RunUntilOver(float seconds) {
    float t = 0;
    while (t < seconds && !Shown("Canvas/DriveOver")) {
      Run(0.1f);
      t += 0.1f;
    }
    return t;
  }
  static constexpr int kGasFinger = 11;
};

TEST_F(TitleDriveTest, TheSceneHoldsNothingThatLooksUpACar) {
  LoadTitle();
  auto& registry = platform::TypeRegistry::Get();
  int components = 0;
  std::function<void(SceneObject&)> visit = [&](SceneObject& o) {
    for (auto& c : o.components()) {
      const platform::TypeInfo* info = registry.Find(std::type_index(typeid(*c)));
      ASSERT_NE(info, nullptr) << o.Path();
      EXPECT_EQ(kLookUpACar.count(info->name), 0u) << o.Path() << " carries " << info->name;
      ++components;
    }
    for (auto& child : o.children()) visit(*child);
  };
  for (auto& root : runtime_->scene().roots()) visit(*root);
  EXPECT_GT(components, 50);
  EXPECT_TRUE(platform::FindAll<game::Car>().empty());
  ASSERT_NE(Script(), nullptr);
  EXPECT_EQ(platform::FindAll<game::CarScript>().size(), 1u);
  // The drive's pieces as the controller expects them.
  EXPECT_TRUE(Script()->btnActiveBlood) << "the blood button was found";
  EXPECT_TRUE(Script()->ControlCar[0] && Script()->ControlCar[1]);
  EXPECT_EQ(Script()->p_HUD.get(), platform::FindByReference("Canvas/DriveHUD"));
  EXPECT_EQ(Script()->p_HUD->children()[1]->name, "TestDrive");
  EXPECT_FALSE(Shown("Main Camera/Pedals")) << "the pedals wait for TEST DRIVE";
  EXPECT_FALSE(Shown("Canvas/DriveOver"));
}

TEST_F(TitleDriveTest, TheGasPedalDrivesToTheWallWhereTheDriveEnds) {
  // The way in: a start-up with the consent question answered.
  store().SetInt("result_gdpr", 1);
  runtime_->LoadSceneNow("Startup");
  Run(0.2f);
  ASSERT_EQ(platform::ActiveSceneName(), "AppodealDemo");
  Run(1);
  const float startX = Car()->transform().position().x;
  // Standing on its wheels.
  EXPECT_NEAR(Script()->angleCar, 0, 2);
  Tap("Canvas/DriveHUD/TestDrive");
  EXPECT_TRUE(Shown("Main Camera/Pedals"));
  EXPECT_FALSE(Shown("Canvas/DriveHUD/TestDrive"));
  EXPECT_TRUE(Shown("Canvas/btn_Switch Background") || Shown("Canvas/DriveHUD/btn_Switch Background"));

  PressWorld(kGasFinger, "Main Camera/Pedals/Gas");
  Run(0.5f);
  ASSERT_TRUE(Script()->ControlCar[0]->clickedIs) << "the press reached the gas pedal";
  EXPECT_TRUE(Script()->isGas);
  EXPECT_FALSE(Shown("Canvas/DriveHUD/btn_Switch Background"));
  EXPECT_FALSE(Shown("Canvas/Btn Enable Blood"));
  EXPECT_TRUE(Shown("Canvas/Play")) << "PLAY stays throughout";

  // Held down: the car crosses the strip; the camera follows it; at the wall it stands and the drive
  // ends three seconds later.
  const float took = RunUntilOver(40);
  Release(kGasFinger);
  Run(0.1f);
  const float endX = Car()->transform().position().x;
  std::printf("title drive: from x=%.1f to x=%.1f, over after %.1f s\n", startX, endX, took);
  ASSERT_TRUE(Shown("Canvas/DriveOver")) << "the drive never ended; the car stands at x=" << endX;
  EXPECT_GT(endX, 140) << "the car came to the wall";
  EXPECT_NEAR(platform::Camera::main()->object().transform().position().x, endX + 4, 3)
      << "the camera followed";
  EXPECT_FALSE(Shown("Canvas/DriveHUD"));
  EXPECT_EQ(Car()->Get<platform::RigidBody>()->bodyType(), platform::BodyType::Kinematic);
  EXPECT_TRUE(Shown("Canvas/Play"));

  // DRIVE AGAIN: the title afresh, the car at the start.
  Tap("Canvas/DriveOver/Again");
  Run(0.2f);
  EXPECT_EQ(platform::ActiveSceneName(), "AppodealDemo");
  EXPECT_NEAR(Car()->transform().position().x, startX, 0.5f);
  EXPECT_TRUE(Shown("Canvas/DriveHUD/TestDrive"));
  EXPECT_FALSE(Shown("Canvas/DriveOver"));
  EXPECT_FALSE(Shown("Main Camera/Pedals"));
  EXPECT_FALSE(game::InputController::gas);
}

TEST_F(TitleDriveTest, PlayLeadsToTheGarageBeforeDuringAndAfterADrive) {
  for (const char* when : {"before", "during", "after"}) {
    SCOPED_TRACE(when);
    LoadTitle();
    const std::string moment = when;
    if (moment != "before") {
      Tap("Canvas/DriveHUD/TestDrive");
      PressWorld(kGasFinger, "Main Camera/Pedals/Gas");
      Run(1);
      Release(kGasFinger);
      Run(0.1f);
      EXPECT_TRUE(Script()->isGas);
    }
    if (moment == "after") {
      // Left alone the car rolls to a stop, and the drive ends once it has stood for three seconds.
      const float took = RunUntilOver(12);
      EXPECT_TRUE(Shown("Canvas/DriveOver"));
      EXPECT_GT(took, 3);
    }
    Tap("Canvas/Play");
    Run(0.2f);
    EXPECT_EQ(platform::ActiveSceneName(), "Garage");
  }
}

TEST_F(TitleDriveTest, AnIdleTestDriveWaitsForThePlayerToDrive) {
  LoadTitle();
  Run(3);
  EXPECT_FALSE(Shown("Canvas/DriveOver")) << "no check before TEST DRIVE";
  Tap("Canvas/DriveHUD/TestDrive");
  Run(10);
  EXPECT_FALSE(Shown("Canvas/DriveOver")) << "the pedal was never touched";
  // A touch of the gas; once the car stands again, six checks half a second apart end the drive.
  PressWorld(kGasFinger, "Main Camera/Pedals/Gas");
  Run(0.3f);
  Release(kGasFinger);
  const float took = RunUntilOver(12);
  EXPECT_TRUE(Shown("Canvas/DriveOver"));
  EXPECT_GT(took, 3);
}

TEST_F(TitleDriveTest, TheSkyBloodAndFlipButtons) {
  LoadTitle();
  // The sky switch turns the evening tint on and off.
  EXPECT_FALSE(Shown("Main Camera/Dusk"));
  Tap("Canvas/DriveHUD/btn_Switch Background");
  EXPECT_TRUE(Shown("Main Camera/Dusk"));
  Tap("Canvas/DriveHUD/btn_Switch Background");
  EXPECT_FALSE(Shown("Main Camera/Dusk"));

  // The blood switch writes the other colour and shows its icon.
  auto* icon = platform::FindByReference("Canvas/Btn Enable Blood")->Get<platform::Image>();
  EXPECT_EQ(game::Blood::currentColor(), 0);
  EXPECT_EQ(icon->sprite.id(), "ui_blood_dark");
  Tap("Canvas/Btn Enable Blood");
  EXPECT_EQ(game::Blood::currentColor(), 1);
  EXPECT_EQ(store().GetInt("colorBlood", -1), 1);
  EXPECT_EQ(icon->sprite.id(), "ui_blood_red");
  LoadTitle();
  EXPECT_EQ(platform::FindByReference("Canvas/Btn Enable Blood")->Get<platform::Image>()->sprite.id(),
            "ui_blood_red")
      << "the stored colour's icon at the next visit";

  // Flip: a car on its roof is stood upright with a hop.
  SceneObject* car = Car();
  car->transform().SetLocalRotation(180);
  Run(1.5f);
  EXPECT_GT(std::fabs(Script()->angleCar), 90) << "on its roof";
  const float y = car->transform().position().y;
  Tap("Canvas/DriveHUD/Flip");
  Run(0.1f);
  EXPECT_GT(car->transform().position().y, y + 0.1f) << "it hopped";
  Run(2);
  EXPECT_LT(std::fabs(Script()->angleCar), 15) << "back on its wheels";
}

}  // namespace
}  // namespace test
