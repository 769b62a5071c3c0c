// Map_1 from the game's own content, driven in-process by the autopilot from a fresh save: it presses
// the HUD's gas pedal like a finger and works the tilt buttons until the car reaches the finish.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../level_run_fixture.h"
#include "game/audio/sounds_manager.h"
#include "game/host/pelvanto_adapter.h"
#include "game/level/autopilot.h"
#include "game/level/behavior_camera.h"
#include "game/level/level_report.h"
#include "game/level/level_types.h"
#include "game/level/ui.h"
#include "game/progress/garage.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"
#include "game/startup/startup.h"
#include "game/vehicle/car.h"
#include "game/vehicle/controls.h"
#include "game/vehicle/parts.h"
#include "platform/audio/audio_system.h"
#include "platform/audio/clip_catalog.h"
#include "platform/audio/components.h"
#include "platform/camera/cameras.h"
#include "platform/content/content.h"
#include "platform/core/device.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/host/host.h"
#include "platform/physics/physics.h"
#include "platform/render/sprite.h"
#include "platform/ui/ui_system.h"

namespace {

class MapRunTest : public test::LevelRunFixture {};

TEST_F(MapRunTest, TheAutopilotDrivesMap1ToTheFinish) {
  runtime_->LoadSceneNow("Map_1");
  runtime_->Frame(1.0f / 60);
  auto* car = platform::FindFirst<game::Car>();
  ASSERT_NE(car, nullptr) << "the spawner placed the current car";
  EXPECT_EQ(game::UI::ui->car.get(), car);
  float startX = car->transform().position().x;

  double maxX = startX;
  int frames = 0;
  bool heldGas = false;
  int tiltFrames = 0;
  float maxRoll = 0;
  for (; frames < 60 * 150 && !game::UI::ui->resultShown(); ++frames) {
    runtime_->Frame(1.0f / 60);
    heldGas |= pilot_.holdingGas() && game::InputController::gas;
    if (auto* c = platform::FindFirst<game::Car>()) {
      maxX = std::max<double>(maxX, c->transform().position().x);
      maxRoll = std::max(maxRoll, std::fabs(c->angleCar));
    }
    tiltFrames += pilot_.tilting() != 0;
  }
  ASSERT_TRUE(game::UI::ui->resultShown())
      << "the car got no further than x = " << maxX << " in " << platform::Time::now << " s";
  EXPECT_TRUE(heldGas) << "the gas flag came from the pedal the autopilot pressed";
  // The completion follows the finish by 0.8 s; let it land.
  for (int i = 0; i < 120; ++i) runtime_->Frame(1.0f / 60);
  platform::Json level = game::DumpLevel();
  EXPECT_EQ(level["message"], "Completed!");
  EXPECT_TRUE(level["resultShown"].get<bool>());
  EXPECT_TRUE(game::Maps::GetCompleted(0));
  EXPECT_EQ(store().GetInt("curCar", -1), 0);
  EXPECT_FALSE(game::InputController::gas) << "the result cleared the gas flag";
  EXPECT_FALSE(pilot_.holdingGas());

  ASSERT_FALSE(calls_.Calls().empty());
  EXPECT_EQ(calls_.Calls().front(), (platform::HostCall{"OnGameAction", {"game", "start", "0"}}));
  int finishes = 0;
  for (auto& c : calls_.Calls()) finishes += c == platform::HostCall{"OnGameAction", {"game", "finish", ""}};
  EXPECT_EQ(finishes, 1);
  std::cout << "Map_1 finished after " << platform::Time::now << " s of game time; tilt buttons held "
            << tiltFrames << " frames; largest roll " << maxRoll << " degrees\n";
}

// The inscription car drives a level like any car; its result pays a tenth of the coins, rounded down.
TEST_F(MapRunTest, TheInscriptionCarEarnsATenthOfItsDrivesPayout) {
  game::Garage::SetIndexCurrentCar(game::Garage::countCars());
  game::SetCurrentCoins(0);
  runtime_->LoadSceneNow("Map_1");
  runtime_->Frame(1.0f / 60);
  ASSERT_TRUE(game::UI::ui);
  for (int frame = 0; frame < 60 * 150 && !game::UI::ui->resultShown(); ++frame) runtime_->Frame(1.0f / 60);
  ASSERT_TRUE(game::UI::ui->resultShown()) << "after " << platform::Time::now << " s";
  Run(2.0f);  // the payout follows the result
  const platform::Json level = game::DumpLevel();
  ASSERT_TRUE(level["paid"].is_object()) << level.dump();
  const int full =
      8 * level["paid"]["countShotDown"].get<int>() + level["paid"]["countDamagedPart"].get<int>();
  ASSERT_GE(full, 10) << "the drive earns enough for a tenth to show";
  EXPECT_EQ(level["earned"], full / 10);
  EXPECT_EQ(game::CurrentCoins(), full / 10);
}

// The shipped HUD's result panel in each language: the headline an empty tank leaves (the template's
// own, fitted to the language) and the ones a death and a completion set, and the payout lines.
TEST_F(MapRunTest, TheResultPanelSpeaksTheDevicesLanguage) {
  struct Case {
    platform::SystemLanguage language;
    void (*end)();
    const char* headline;
    std::vector<std::string> lines;  // downed, damages, earned
    int fuelStage;                   // the car's fuel tank stage
    const char* fuelHint;            // "": no hint shown
  };
  const std::vector<std::string> english{"Downed enemies 2", "Damages has done ", "Earned - 19"};
  const std::vector<std::string> russian{"Сбито врагов 2", "Нанесено повреждений ", "Заработано - 19"};
  const char* tankEnglish = "A bigger fuel tank can be bought in the garage";
  const char* tankRussian = "Бак побольше можно купить в гараже";
  const int lastTankStage = 8;
  const Case cases[] = {
      {platform::SystemLanguage::English, &game::UI::ShowLevelComplete, "Out of fuel", english, 0,
       tankEnglish},
      {platform::SystemLanguage::English, &game::UI::ShowLevelComplete, "Out of fuel", english,
       lastTankStage - 1, tankEnglish},
      {platform::SystemLanguage::English, &game::UI::ShowLevelComplete, "Out of fuel", english, lastTankStage,
       ""},
      {platform::SystemLanguage::English, &game::UI::GameOver, "You have died", english, 0, ""},
      {platform::SystemLanguage::English, &game::UI::MapCompleted, "Completed!", english, 0, ""},
      {platform::SystemLanguage::Russian, &game::UI::ShowLevelComplete, "Кончилось топливо", russian, 0,
       tankRussian},
      {platform::SystemLanguage::Russian, &game::UI::GameOver, "Ты погиб", russian, 0, ""},
      {platform::SystemLanguage::Russian, &game::UI::MapCompleted, "Уровень пройден!", russian, 0, ""},
  };
  const platform::SystemLanguage before = platform::Device::language;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.headline) + ", fuel tank stage " + std::to_string(c.fuelStage));
    platform::Device::language = c.language;
    game::WriteStage("Car_1", game::PartName::FuelTank, c.fuelStage);
    runtime_->LoadSceneNow("Map_1");
    runtime_->Frame(1.0f / 60);
    game::UI* ui = game::UI::ui.get();
    ASSERT_NE(ui, nullptr);
    ui->countShotDown = 2;
    ui->countDamagedPart = 3;
    c.end();
    // The panel's first showing (its texts' own first activation) comes in the next frames.
    for (int i = 0; i < 3; ++i) runtime_->Frame(1.0f / 60);
    ASSERT_TRUE(ui->resultShown());
    EXPECT_EQ(ui->txtMessage->text, c.headline);
    EXPECT_EQ(
        (std::vector<std::string>{ui->txtDownedEnemies->text, ui->txtDamagesDone->text, ui->txtEarned->text}),
        c.lines);
    ASSERT_TRUE(ui->txtFuelHint);
    EXPECT_EQ(ui->txtFuelHint->object().activeInHierarchy() ? ui->txtFuelHint->text : "", c.fuelHint);
  }
  platform::Device::language = before;
}

}  // namespace
