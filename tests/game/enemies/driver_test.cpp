// The driver: its limbs turn knocks into damage, the health bar follows, and its death ends the level
// once, in every order with the finish, the result panel and an empty tank.

#include <gtest/gtest.h>

#include "game/level/level_report.h"
#include "game/progress/maps.h"
#include "game/progress/progress.h"
#include "game/vehicle/car.h"
#include "game/vehicle/health_bar.h"
#include "tests/game/enemies/enemy_fixture.h"
#include "tests/game/level/level_fixture.h"

namespace test {
namespace {

using game::Player;
using game::UI;

class DriverTest : public EnemyTest {
 protected:
  /// A health bar as the HUD holds one: a frame 400 wide and, stretched over it, the bar.
  game::Healthbar* MakeHealthBar() {
    platform::SceneObject* canvas = MakeObject("HealthCanvas");
    canvas->Add<platform::Canvas>();
    canvas->Add<platform::RectTransform>();
    platform::SceneObject* frame = canvas->CreateChild("HealthBar");
    frame->Add<platform::RectTransform>()->sizeDelta = {400, 36};
    platform::SceneObject* fill = frame->CreateChild("Bar");
    auto* rect = fill->Add<platform::RectTransform>();
    rect->anchorMin = {0, 0};
    rect->anchorMax = {1, 1};
    rect->sizeDelta = {0, 0};
    auto* bar = frame->Add<game::Healthbar>();
    bar->bar = fill->Add<platform::Image>();
    return bar;
  }
  static platform::RectTransform& BarRect(game::Healthbar& bar) {
    return *bar.bar->Get<platform::RectTransform>();
  }
};

// One knock each, as (what hits the resting limb, its speed): the health lost.
TEST_F(DriverTest, TheDriversLimbsTurnKnocksIntoDamage) {
  struct Case {
    const char* what;
    const char* tag;
    int layer;
    float speed;
    int lost;
  };
  const Case cases[] = {
      {"the ground, slowly", "GROUND", 0, 2, 1},
      {"an enemy limb at 8", "MEAT", 9, 8, 0},
      {"an enemy limb just above 8", "MEAT", 9, 8.5f, 1},
      {"any of the enemy layers", "Untagged", 11, 12, 1},
      {"layer 16 (a trooper's bullet) fast", "BULLET", 16, 20, 1},
      {"layer 16 slowly", "BULLET", 16, 5, 0},
      {"a fast object on an enemy layer tagged GROUND", "GROUND", 8, 12, 2},
      {"the car's parts", "CAR", 12, 20, 0},
      {"debris", "Untagged", 22, 20, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    rt->LoadSceneNow("Empty");
    Player* driver = MakeDriver({0, 0});
    Frames(1);
    ASSERT_EQ(Player::inst.get(), driver);
    ASSERT_EQ(driver->currentHealthPoint, 100);
    Hitter(c.tag, {-1.0f, 0}, {c.speed, 0}, c.layer);
    Run(1.0f);
    EXPECT_EQ(driver->currentHealthPoint, 100 - c.lost) << "each contact counts once, staying costs nothing";
  }
  rt->LoadSceneNow("Empty");
}

TEST_F(DriverTest, TheHealthBarShortensFromItsRightEnd) {
  Player* driver = MakeDriver({0, 0});
  game::Healthbar* bar = MakeHealthBar();
  Frames(1);
  ASSERT_EQ(game::PlayerStickPart::healthBar.get(), bar);
  EXPECT_FLOAT_EQ(bar->sizeX, 400 * 0.92f);
  struct Case {
    int health;
    float delta;  // of sizeX
  };
  for (Case c : {Case{100, 0}, Case{50, -0.5f}, Case{0, -1}, Case{-5, -1}}) {
    SCOPED_TRACE(c.health);
    driver->currentHealthPoint = c.health;
    bar->SetValue();
    EXPECT_NEAR(BarRect(*bar).sizeDelta.x, c.delta * bar->sizeX, 1e-3f);
    EXPECT_EQ(BarRect(*bar).sizeDelta.y, 0);
    EXPECT_NEAR(BarRect(*bar).anchoredPosition().x, c.delta * bar->sizeX / 2, 1e-3f);
    EXPECT_EQ(BarRect(*bar).anchoredPosition().y, 0);
  }
  // Laid out, the bar keeps its left end and 8% of its width at zero.
  driver->currentHealthPoint = 0;
  bar->SetValue();
  platform::UiSystem ui(nullptr, 1920, 1080);
  ui.Layout();
  EXPECT_NEAR(BarRect(*bar).size().x, 400 * 0.08f, 1e-3f);
  EXPECT_NEAR(BarRect(*bar).localMin().x + BarRect(*bar).anchoredPosition().x, -200, 1e-3f);

  // A knock redraws it: the ground costs 1 of 100.
  driver->currentHealthPoint = 100;
  Hitter("GROUND", {-1.0f, 0}, {2, 0});
  Run(1.0f);
  EXPECT_EQ(driver->currentHealthPoint, 99);
  EXPECT_NEAR(BarRect(*bar).sizeDelta.x, -0.01f * bar->sizeX, 1e-3f);
}

TEST_F(DriverTest, WithoutAHealthBarKnocksStillHurt) {
  Player* driver = MakeDriver({0, 0});
  Frames(1);
  EXPECT_FALSE(game::PlayerStickPart::healthBar);
  Hitter("GROUND", {-1.0f, 0}, {2, 0});
  Run(1.0f);
  EXPECT_EQ(driver->currentHealthPoint, 99);
}

// The driver's death in a level with a car and the finish line (100 ahead of the car's start).
class DriverDeathTest : public LevelTest {
 protected:
  void SetUp() override {
    LevelTest::SetUp();
    game::RegisterVehicleTypes();
    extraBuild = [this](const std::string& name, platform::Scene& scene) {
      if (name == "Map_1") scene.AddRoot(BuildCar());
    };
  }
  /// "Car_1" at (90, 0) without gravity: a root body and a chassis child (the car's part), and the
  /// driver (a Player) under the root with 1 health left.
  std::unique_ptr<platform::SceneObject> BuildCar() {
    auto root = std::make_unique<platform::SceneObject>("Car_1");
    root->transform().SetLocalPosition({90, 0, 0});
    auto* body = root->Add<platform::RigidBody>();
    body->SetMass(1);
    body->SetGravityScale(0);
    platform::SceneObject* chassis = root->CreateChild("Chassis");
    chassis->tag = "CAR";
    chassis->layer = 12;
    auto* cb = chassis->Add<platform::RigidBody>();
    cb->SetMass(20);
    cb->SetGravityScale(0);
    chassis->Add<platform::BoxCollider>()->SetSize({2, 0.5f});
    root->Add<platform::FixedJoint>()->SetConnectedBody(platform::Ref<platform::RigidBody>(cb));
    root->Add<game::Car>()->corpus = platform::Ref<platform::RigidBody>(cb);
    platform::SceneObject* driver = root->CreateChild("Driver");
    driver->Add<Player>()->healthPoint = 1;
    return root;
  }
  Player& driver() { return *Player::inst; }
  void Push(platform::Vec2 v) {
    for (auto* b : platform::FindFirst<game::Car>()->object().FindAllInChildren<platform::RigidBody>())
      b->SetVelocity(v);
  }
  int Finishes() {
    int n = 0;
    for (auto& e : GameEvents()) n += e.first == "finish";
    return n;
  }
  /// Pushes the car across the finish; returns the game time it crossed.
  double CrossFinish() {
    Push({20, 0});
    auto* finish = platform::FindFirst<game::LevelManager>();
    while (!finish->completed && platform::Time::now < 30) Frame();
    EXPECT_TRUE(finish->completed);
    return platform::Time::now;
  }
};

TEST_F(DriverDeathTest, DamageFrom1To0EndsTheLevelOnceAndFrom0ToMinus1Nothing) {
  StartLevel(false);
  ui().countShotDown = 2;
  ui().countDamagedPart = 3;
  const int coins = game::CurrentCoins();
  driver().Damage(1);
  EXPECT_EQ(driver().currentHealthPoint, 0);
  EXPECT_FALSE(driver().isLive);
  EXPECT_TRUE(ui().resultShown());
  EXPECT_EQ(TextOf("Canvas/Result/Message"), "You have died");
  EXPECT_EQ(game::CurrentCoins(), coins + 19);
  EXPECT_EQ(game::DumpLevel()["driverHealth"], 0);
  EXPECT_EQ(game::DumpLevel()["driverDead"], true);
  // The level is over: more damage changes neither the health shown nor the headline.
  Find("Canvas/Result/Message")->Get<platform::Text>()->text = "marker";
  driver().Damage(1);
  Frame();
  EXPECT_EQ(driver().currentHealthPoint, 0);
  EXPECT_EQ(TextOf("Canvas/Result/Message"), "marker") << "no second GameOver";
  EXPECT_EQ(game::CurrentCoins(), coins + 19);
  EXPECT_EQ(Finishes(), 1);
}

// The orderings of the death with the other ends of a level: one payout and one "finish" report in
// each; the first result shown stays, and past the finish or the result the driver takes no harm.
enum class Order { ResultThenDeath, CrossThenDeathWithin08, DeathThenCross, EmptyTankThenDeath };
struct OrderCase {
  const char* name;
  Order order;
  const char* headline;
  bool completed;
  bool alive;
};
void PrintTo(const OrderCase& c, std::ostream* os) { *os << c.name; }

class DriverDeathOrderTest : public DriverDeathTest, public ::testing::WithParamInterface<OrderCase> {};

TEST_P(DriverDeathOrderTest, OnePayoutWhateverEndsFirst) {
  const OrderCase& c = GetParam();
  StartLevel(false);
  MarkCalls();
  ui().countShotDown = 1;
  const int coins = game::CurrentCoins();
  switch (c.order) {
    case Order::ResultThenDeath:
      UI::MapCompleted();
      driver().Damage(1);
      break;
    case Order::CrossThenDeathWithin08: {
      const double crossed = CrossFinish();
      driver().Damage(1);
      EXPECT_FALSE(ui().resultShown()) << "no harm past the finish";
      while (platform::Time::now < crossed + 0.9) Frame();
      break;
    }
    case Order::DeathThenCross: {
      driver().Damage(1);
      EXPECT_EQ(TextOf("Canvas/Result/Message"), "You have died");
      const double crossed = CrossFinish();
      while (platform::Time::now < crossed + 0.9) Frame();
      break;
    }
    case Order::EmptyTankThenDeath:
      UI::ShowLevelComplete();
      driver().Damage(1);
      break;
  }
  RunGameSeconds(1);
  EXPECT_EQ(TextOf("Canvas/Result/Message"), c.headline);
  EXPECT_EQ(game::Maps::GetCompleted(0), c.completed);
  EXPECT_EQ(game::CurrentCoins(), coins + 8) << "one payout";
  EXPECT_EQ(Finishes(), 1);
  EXPECT_EQ(driver().isLive, c.alive);
}

INSTANTIATE_TEST_SUITE_P(
    Orders, DriverDeathOrderTest,
    ::testing::Values(OrderCase{"ResultThenDeath", Order::ResultThenDeath, "Completed!", true, true},
                      OrderCase{"CrossThenDeathWithin08", Order::CrossThenDeathWithin08, "Completed!", true,
                                true},
                      OrderCase{"DeathThenCross", Order::DeathThenCross, "You have died", false, false},
                      OrderCase{"EmptyTankThenDeath", Order::EmptyTankThenDeath, "", false, true}),
    [](const ::testing::TestParamInfo<OrderCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace test
