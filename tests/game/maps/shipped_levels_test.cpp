// Every shipped level against what a player can bring to it: each garage car and the inscription car
// reach every level, every level places the one shared HUD, and no slow motion starts after the finish.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iostream>
#include <string>
#include <vector>

#include "../level_run_fixture.h"
#include "game/level/level_manager.h"
#include "game/level/slow_mo_manager.h"
#include "game/level/ui.h"
#include "game/progress/garage.h"
#include "game/progress/progress.h"
#include "game/vehicle/car.h"
#include "game/vehicle/controls.h"

namespace {

using game::Garage;
using platform::Json;

/// The shipped levels, in build order.
std::vector<std::string> Levels(const platform::ContentLibrary& content) {
  std::vector<std::string> out;
  for (const std::string& s : content.project().scenes)
    if (s.rfind("Map_", 0) == 0) out.push_back(s);
  return out;
}

class ShippedLevelsTest : public test::LevelRunFixture {};

TEST_F(ShippedLevelsTest, EveryGarageCarAndTheInscriptionCarReachEveryLevel) {
  const std::vector<std::string> levels = Levels(*content_);
  ASSERT_EQ(static_cast<int>(levels.size()),
            content_->project().settings["progress"]["countMaps"].get<int>());
  const int countCars = Garage::countCars();
  for (const std::string& level : levels) {
    for (int index = 0; index <= countCars; ++index) {
      SCOPED_TRACE(level + " with car index " + std::to_string(index));
      Garage::SetIndexCurrentCar(index);
      runtime_->LoadSceneNow(level);
      runtime_->Frame(1.0f / 60);
      std::vector<game::Car*> cars = platform::FindAll<game::Car>();
      ASSERT_EQ(cars.size(), 1u);
      const std::string expected = index < countCars ? "Car_" + std::to_string(index + 1) : "Texto";
      EXPECT_EQ(cars[0]->object().name, expected + "(Clone)");
      EXPECT_EQ(store().GetInt("curCar", -1), index) << "the choice survives the level";
    }
  }
}

TEST_F(ShippedLevelsTest, ASpawnerListThatDisagreesWithTheCarCountIsAContentError) {
  for (const char* cars : {R"([{"template": "Car_1"}, {"template": "Car_2"}])",
                           R"([{"template": "Car_1"}, {"template": "Car_2"}, {"template": "Car_3"},
                               {"template": "Car_1"}])"}) {
    SCOPED_TRACE(cars);
    Json doc = Json::parse(R"({"objects": [{"name": "CarSpawn", "components": [
        {"type": "SpawnCar", "texto": {"template": "Texto"}}]}]})");
    doc["objects"][0]["components"][0]["cars"] = Json::parse(cars);
    platform::Scene scene("Map_9");
    try {
      content_->BuildFromJson(doc, "scenes/Map_9.json", scene);
      ADD_FAILURE() << "loaded without an error";
    } catch (const platform::ContentError& e) {
      EXPECT_EQ(e.file, "scenes/Map_9.json");
      EXPECT_EQ(e.pointer, "/objects/0/components/0/cars");
      EXPECT_NE(e.reason.find("the garage has 3"), std::string::npos) << e.reason;
    }
  }
}

TEST_F(ShippedLevelsTest, EveryLevelPlacesTheOneHud) {
  for (const std::string& level : Levels(*content_)) {
    SCOPED_TRACE(level);
    std::ifstream in(std::string(SCRAPDRIVE_SOURCE_DIR) + "/content/maps/" + level + ".tmj");
    Json doc = Json::parse(in);
    int placed = 0;
    for (const Json& p : doc["properties"]) placed += p["name"] == "hud" && p["value"] == "LevelCanvas";
    for (const Json& layer : doc["layers"])
      for (const Json& o : layer.value("objects", Json::array()))
        EXPECT_NE(o.value("type", ""), "LevelCanvas")
            << "the level places a second canvas: " << o.value("name", "");
    EXPECT_EQ(placed, 1);

    runtime_->LoadSceneNow(level);
    runtime_->Frame(1.0f / 60);
    game::UI* ui = game::UI::ui.get();
    ASSERT_NE(ui, nullptr);
    EXPECT_TRUE(ui->hud && ui->p_Pause && ui->p_LevelComplete && ui->p_ToSkip && ui->txtEarned);
    std::vector<game::PathShower*> bars = ui->hud->FindAllInChildren<game::PathShower>(true);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_EQ(bars[0]->finish.get(), platform::FindByName("Finish"))
        << "the progress bar runs to this level's finish";
    // The shared pause panel works in every level: a tap pauses, another resumes (once the opening
    // shot has handed over and the HUD shows).
    Run(5);
    Tap("Canvas/HUD/PauseButton");
    EXPECT_TRUE(ui->p_Pause->activeSelf());
    Tap("Canvas/Pause/Panel/Resume");
    EXPECT_FALSE(ui->p_Pause->activeSelf());
    EXPECT_EQ(platform::Time::scale, 1.0f);
  }
}

struct LevelCase {
  const char* scene;
  // Stages the car brings: engine, transmission, fuel tank, stabs.
  int engine, transmission, fuel, stabs;
};
void PrintTo(const LevelCase& c, std::ostream* os) { *os << c.scene; }

class FinishSlowMoTest : public test::LevelRunFixture, public ::testing::WithParamInterface<LevelCase> {};

// The jump's cinematic trigger slows time once when the car takes the jump; after the finish the car
// stands, and nothing may slow time again.
TEST_P(FinishSlowMoTest, NoSlowMotionStartsAfterTheFinish) {
  const LevelCase& c = GetParam();
  GiveFirstCarStages(c.engine, c.transmission, c.fuel, c.stabs);
  runtime_->LoadSceneNow(c.scene);
  runtime_->Frame(1.0f / 60);
  auto* finish = platform::FindFirst<game::LevelManager>();
  ASSERT_NE(finish, nullptr);

  int before = 0, after = 0;
  float finishedAt = -1, lastAfter = -1;
  float previous = platform::Time::scale;
  auto step = [&] {
    runtime_->Frame(1.0f / 60);
    const float scale = platform::Time::scale;
    const bool started = scale < previous && scale > 0.1f && scale < 1;  // a pause drops to 0.001
    previous = scale;
    if (!started) return;
    if (finishedAt < 0) {
      ++before;
    } else {
      ++after;
      lastAfter = platform::Time::now - finishedAt;
    }
  };
  for (int frames = 0; frames < 60 * 250 && !finish->completed; ++frames) step();
  ASSERT_TRUE(finish->completed) << c.scene << ": the car never reached the finish";
  finishedAt = platform::Time::now;
  // Well past the moment the car comes to rest and the trigger would have caught up with it.
  for (int frames = 0; frames < 60 * 20; ++frames) step();
  EXPECT_GE(before, 1) << "the jump's cinematic moment still slows time";
  EXPECT_EQ(after, 0) << c.scene << ": slow motion started " << lastAfter << " s after the finish";
  std::cout << c.scene << ": " << before << " slow motion periods before the finish\n";
}

INSTANTIATE_TEST_SUITE_P(EveryLevel, FinishSlowMoTest,
                         ::testing::Values(LevelCase{"Map_1", 0, 0, 0, 0}, LevelCase{"Map_2", 2, 3, 8, 2},
                                           LevelCase{"Map_3", 4, 5, 8, 4}, LevelCase{"Map_4", 4, 4, 4, 4},
                                           LevelCase{"Map_5", 4, 4, 4, 4}, LevelCase{"Map_6", 4, 4, 4, 4}),
                         [](const ::testing::TestParamInfo<LevelCase>& info) {
                           return std::string(info.param.scene);
                         });

}  // namespace
