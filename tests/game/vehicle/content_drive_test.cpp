// The shipped car templates on a flat ground: every stage of engine, transmission, wheels, tank and
// suspension shows in the report's car values and changes the drive the way a player pays for.

#include <cstdio>
#include <filesystem>
#include <functional>

#include "game/progress/progress.h"
#include "game/vehicle/parts.h"
#include "platform/content/content.h"
#include "platform/render/sprite.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace test {
namespace {

using game::PartName;
using platform::SceneObject;

// Drives the car templates along a flat ground and compares the measurements stage by stage.
// Drive() stores the wanted part stages, instantiates the template, takes the car's report, then
// holds the gas and removes the car again. The loops keep the previous stage's numbers, so a stage
// passes only by beating the one before it. Stages live in stored progress under the car's name
// and outlast the car itself, so they have to be written before the template is instantiated, and
// one car must be gone before the next is placed.
struct DriveResult {
  platform::Json report;   // DumpCar() right after the car was placed
  // The engine loop asserts that this is above 0 before comparing it, because a leftover -1 would
  // count as faster than every real time.
  float secondsTo10 = -1;  // first time the car's speed reached 10 units/s
  float topSpeed = 0;
  bool upright = true;
};

class ContentDriveTest : public VehicleTest {
 protected:
  void SetUp() override {
    VehicleTest::SetUp();
    std::string error;
    // A fatal failure here leaves SetUp before content_ exists, and the test framework then skips
    // the test body, so no test touches a null library.
    ASSERT_TRUE(sprites_.LoadFolder(std::string(SCRAPDRIVE_GENERATED_DIR) + "/art", &error)) << error;
    content_ =
        std::make_unique<platform::ContentLibrary>(std::filesystem::path(SCRAPDRIVE_SOURCE_DIR) / "content");
    // The world takes its physics from the project's own settings rather than the fixture's, so
    // the measured speeds belong to the shipped content.
    world->SetSettings(platform::ParsePhysicsSettings(content_->project().physics));
    Ground(-50, 1500, 0, 60);
  }

  // A part missing from stages is not reset: it keeps whatever an earlier call stored for this
  // car. Callers that compare stages therefore name each part whose effect must stay fixed.
  DriveResult Drive(const std::string& carName, const std::vector<std::pair<PartName, int>>& stages,
                    float seconds) {
    for (auto [part, stage] : stages) game::WriteStage(carName, part, stage);
    SceneObject* car = platform::Instantiate(content_->Template(carName), platform::Vec2{0, 1.3f}, 0.0f);
    DriveResult out;
    // The report has to be taken here, since the run below removes the car and would leave nothing
    // to dump.
    out.report = game::DumpCar();
    GasRun run = HoldGasThenRemove(car, seconds);
    out.secondsTo10 = run.secondsTo10;
    out.topSpeed = run.topSpeed;
    out.upright = run.upright;
    return out;
  }

  // Declared before content_, so it is filled first and destroyed last.
  platform::SpriteCatalog sprites_;
  std::unique_ptr<platform::ContentLibrary> content_;
};

TEST_F(ContentDriveTest, TemplatesAreCompleteCars) {
  for (const char* name : {"Car_1", "Car_2"}) {
    SCOPED_TRACE(name);
    const SceneObject& t = content_->Template(name);
    EXPECT_EQ(t.tag, "CAR");
    auto* car = t.Get<game::Car>();
    // This assertion is fatal because the lines below dereference car. It ends the whole test, so
    // a failure on Car_1 also leaves Car_2 unchecked.
    ASSERT_NE(car, nullptr);
    EXPECT_NE(t.Get<platform::RigidBody>(), nullptr);
    EXPECT_EQ(t.FindAllInChildren<platform::WheelJoint>(true).size(), 2u);
    ASSERT_TRUE(car->engine && car->transmission && car->fuelTank && car->stabs);
    EXPECT_NE(car->engine->Get<game::Engine>(), nullptr);
    EXPECT_NE(car->transmission->Get<game::Transmission>(), nullptr);
    EXPECT_TRUE(car->fuelTank->activeSelf()) << "the tank is active as authored";
    // Compares addresses: stabs has to be a direct child of this very template, not of a nested
    // object or a copy.
    EXPECT_EQ(car->stabs->parent(), &t);
    // The kit may be one entry shorter than the stage count: with a countStage of 5, four entries
    // pass and three fail. The cast keeps the comparison signed.
    EXPECT_GE(static_cast<int>(car->engine->Get<game::Engine>()->engineKit.size()),
              car->engine->Get<game::Engine>()->countStage - 1);
    EXPECT_FALSE(car->armors.empty());
    EXPECT_FALSE(car->weapons.empty());
    ASSERT_TRUE(car->spark && car->preview);
    EXPECT_EQ(car->preview->tag, "CAR_PREVIEW");
    int wheels = 0, parts = 0;
    for (auto& child : t.children()) {
      // Only direct children with a body are sorted into wheels (layer 13) and parts (layer 12).
      // Children without one are skipped and may be on any layer.
      if (!child->Get<platform::RigidBody>()) continue;
      if (child->layer == 13) {
        ++wheels;
        auto* w = child->Get<game::Wheel>();
        ASSERT_NE(w, nullptr);
        // Six sprites match the six wheel stages, 0 to 5, that the drive test goes through.
        EXPECT_EQ(w->wheelSprites.size(), 6u);
      } else {
        EXPECT_EQ(child->layer, 12);
        ++parts;
      }
    }
    EXPECT_EQ(wheels, 2);
    EXPECT_GE(parts, 1);
  }
}

TEST_F(ContentDriveTest, EveryStageImprovesTheDrive) {
  for (const char* name : {"Car_1", "Car_2"}) {
    SCOPED_TRACE(name);
    const std::string car = name;
    // Engine: each stage reaches 10 units/s sooner, and the gas rate shows in the report.
    float lastTime = 1e9f, lastAcceleration = 0;
    // Transmission and wheels stay at stage 0 in all five runs, so a shorter time can come only
    // from the engine.
    for (int stage = 0; stage <= 4; ++stage) {
      DriveResult r =
          Drive(car, {{PartName::Engine, stage}, {PartName::Transmission, 0}, {PartName::Wheel, 0}}, 8);
      SCOPED_TRACE(testing::Message() << "engine stage " << stage << " report " << r.report.dump());
      EXPECT_EQ(r.report["stages"]["engine"], stage);
      EXPECT_GT(r.report["acceleration"].get<float>(), lastAcceleration);
      ASSERT_GT(r.secondsTo10, 0) << "never reached 10 units/s";
      EXPECT_LT(r.secondsTo10, lastTime);
      EXPECT_TRUE(r.upright);
      std::printf("%s engine %d: %.3f s to 10\n", name, stage, r.secondsTo10);
      lastTime = r.secondsTo10;
      lastAcceleration = r.report["acceleration"].get<float>();
    }
    // Transmission and wheels: each stage a higher top speed on the flat.
    for (PartName part : {PartName::Transmission, PartName::Wheel}) {
      float lastTop = 0, lastValue = 0;
      for (int stage = 0; stage <= 5; ++stage) {
        // The engine is held at stage 4 and whichever part is not under test at 0. That also puts
        // the transmission back from 5 to 0 when the wheel loop begins.
        DriveResult r = Drive(car,
                              {{PartName::Engine, 4},
                               {PartName::Transmission, part == PartName::Transmission ? stage : 0},
                               {PartName::Wheel, part == PartName::Wheel ? stage : 0}},
                              12);
        SCOPED_TRACE(testing::Message()
                     << game::PartWord(part) << " stage " << stage << " report " << r.report.dump());
        // Forward speeds are negative in this code, so a better transmission has a lower maxSpeed.
        // Negating it turns -12000 into 12000 and lets both parts share the rising comparison
        // below.
        float value = part == PartName::Transmission ? -r.report["maxSpeed"].get<float>()
                                                     : r.report["wheelRadius"].get<float>();
        EXPECT_GT(value, lastValue);
        // The half unit of margin keeps noise from passing as progress: after a top speed of 40,
        // the next stage needs more than 40.5.
        EXPECT_GT(r.topSpeed, lastTop + 0.5f);
        EXPECT_LT(r.topSpeed, 100.0f);
        EXPECT_TRUE(r.upright);
        std::printf("%s %s %d: top %.2f\n", name, std::string(game::PartWord(part)).c_str(), stage,
                    r.topSpeed);
        lastTop = r.topSpeed;
        lastValue = value;
      }
    }
    // The loops end with the engine at 4 and the wheels at 5 in the store, so this car is put back
    // to its lowest stages.
    game::WriteStage(car, PartName::Engine, 0);
    game::WriteStage(car, PartName::Transmission, 0);
    game::WriteStage(car, PartName::Wheel, 0);
  }
}

TEST_F(ContentDriveTest, TankAndSuspensionStagesShowInTheReport) {
  float lastFuel = 0;
  for (int stage = 0; stage <= 8; ++stage) {
    game::WriteStage("Car_1", PartName::FuelTank, stage);
    SceneObject* car = platform::Instantiate(content_->Template("Car_1"), platform::Vec2{0, 1.3f}, 0.0f);
    platform::Json r = game::DumpCar();
    EXPECT_EQ(r["name"], "Car_1(Clone)");
    EXPECT_EQ(r["stages"]["fuel"], stage);
    EXPECT_GT(r["fuelAmount"].get<float>(), lastFuel) << "stage " << stage;
    lastFuel = r["fuelAmount"].get<float>();
    // DumpCar() takes no argument, so there must be just one car to report. The frame after
    // Destroy lets the removal finish before the next one is placed.
    platform::Destroy(car);
    Frame();
  }
  EXPECT_FLOAT_EQ(lastFuel, 130.0f);
  float lastFrequency = 0;
  for (int stage = 0; stage <= 4; ++stage) {
    game::WriteStage("Car_1", PartName::Stabs, stage);
    SceneObject* car = platform::Instantiate(content_->Template("Car_1"), platform::Vec2{0, 1.3f}, 0.0f);
    // Unlike the tank loop, this one runs a frame before the dump, so the frequency is read after
    // the car's first update.
    Frame();
    platform::Json r = game::DumpCar();
    EXPECT_GT(r["suspensionFrequency"].get<float>(), lastFrequency) << "stage " << stage;
    lastFrequency = r["suspensionFrequency"].get<float>();
    platform::Destroy(car);
    Frame();
  }
  EXPECT_EQ(game::DumpCar(), nullptr) << "no car, no car section";
}

}  // namespace
}  // namespace test
