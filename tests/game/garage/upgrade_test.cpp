// The upgrade buttons: prices, the stage icons, "MAX", refused purchases and what a purchase saves.

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "game/startup/language.h"
#include "game/vehicle/parts.h"
#include "tests/game/garage/garage_fixture.h"

namespace test {
namespace {

using game::BtnUpgradeCar;
using game::Garage;
using game::PartName;

// Colours come back in child order under holderStages, so index 0 is the first icon. Each child
// must carry an Image, because the result of Get is dereferenced unchecked.
std::vector<platform::Color> IconColors(const BtnUpgradeCar& b) {
  std::vector<platform::Color> out;
  for (const auto& icon : b.holderStages->children()) out.push_back(icon->Get<platform::Image>()->color);
  return out;
}

// The expected factors equal the whole part of 1.3 * (stage + 1): stage 3 gives 5.2, hence 5.
// Stage 9 lands right on 13, where a small change in float rounding could yield 12.
TEST(UpgradePrice, FactorsOfTheDefaultMultiplier) {
  const int factors[] = {1, 2, 3, 5, 6, 7, 9, 10, 11, 13};
  for (int stage = 0; stage < 10; ++stage)
    EXPECT_EQ(BtnUpgradeCar::Price(1.3f, stage, 1), factors[stage]) << stage;
  // The fraction is dropped before the base price is applied: 5 * 50 = 250, whereas 5.2 * 50 would
  // be 260.
  EXPECT_EQ(BtnUpgradeCar::Price(1.3f, 3, 50), 250);
}

class UpgradeTest : public GarageTest {
 protected:
  void SetUp() override {
    GarageTest::SetUp();
    // A static flag outlives a single test, so it is set again before each one.
    Garage::firstStart = false;
  }
};

TEST_F(UpgradeTest, EngineStagesCostTheSequenceAndEndAtMax) {
  game::SetCurrentCoins(50 + 100 + 150 + 250);
  Scene s = OpenGarage({PartName::Engine});
  BtnUpgradeCar& engine = *s.buttons[0];
  // The button gets its price and icons during frames, not while the garage opens, so the checks
  // below need these frames first.
  Frames(2);
  ASSERT_EQ(engine.countStage, 4);
  ASSERT_EQ(engine.originPrice, 50);
  ASSERT_EQ(IconColors(engine).size(), 4u);

  int coins = game::CurrentCoins();
  for (int price : {50, 100, 150, 250}) {
    // The label has to name the price of the next stage before the click that pays it.
    EXPECT_EQ(engine.txtPrice->text, std::to_string(price));
    engine.OnClick(static_cast<int>(PartName::Engine));
    EXPECT_EQ(game::CurrentCoins(), coins - price);
    coins -= price;
    Frames(1);
  }
  // The account held exactly the four prices: the last purchase leaves nothing.
  EXPECT_EQ(game::CurrentCoins(), 0);
  EXPECT_EQ(engine.txtPrice->text, "MAX");
  EXPECT_TRUE(engine.max);
  EXPECT_EQ(Garage::car->stageEngine(), 4);
  for (auto c : IconColors(engine)) EXPECT_EQ(c, kBoughtColor);

  // At "MAX" a click with coins buys nothing.
  game::SetCurrentCoins(1000);
  engine.OnClick(static_cast<int>(PartName::Engine));
  EXPECT_EQ(game::CurrentCoins(), 1000);
  // Four purchases plus the refused click at the maximum: a click is reported whether or not it
  // buys.
  EXPECT_EQ(MenuReports("OnUpgrade"), 5);
}

TEST_F(UpgradeTest, TooFewCoinsOrAnUnfilledButtonBuyNothingButAreReported) {
  game::SetCurrentCoins(49);
  Scene s = OpenGarage({PartName::Engine});
  BtnUpgradeCar& engine = *s.buttons[0];
  // Before the first fill there is no price yet.
  ASSERT_FALSE(engine.filled());
  // Ample coins leave the missing price as the only possible reason for the refusal.
  game::SetCurrentCoins(10000);
  engine.OnClick(static_cast<int>(PartName::Engine));
  EXPECT_EQ(game::CurrentCoins(), 10000);
  Frames(2);
  // One coin short of the first engine price, 50, now that the button is filled.
  game::SetCurrentCoins(49);
  engine.OnClick(static_cast<int>(PartName::Engine));
  EXPECT_EQ(game::CurrentCoins(), 49);
  EXPECT_EQ(Garage::car->stageEngine(), 0);
  EXPECT_EQ(MenuReports("OnUpgrade"), 2);
}

TEST_F(UpgradeTest, AnUpgradeTheCoinsDoNotCoverIsDimmedAndShakesWhenClicked) {
  game::SetCurrentCoins(49);
  Scene s = OpenGarage({PartName::Engine});
  BtnUpgradeCar& engine = *s.buttons[0];
  const platform::Color faceColor{1, 1, 1, 1}, priceColor{1, 0.9f, 0.4f, 1};
  // The face and its colours are in place before the first frame, so the button dims from these
  // values and can be checked for returning to exactly them.
  auto* face = engine.object().Add<platform::Image>();
  face->color = faceColor;
  engine.txtPrice->color = priceColor;
  Frames(3);  // filled, then drawn
  ASSERT_TRUE(engine.unaffordable());
  EXPECT_LT(face->color.r, faceColor.r);
  EXPECT_LT(engine.txtPrice->color.g, priceColor.g);
  EXPECT_EQ(engine.transform().localRotation(), 0);

  engine.OnClick(static_cast<int>(PartName::Engine));
  EXPECT_EQ(game::CurrentCoins(), 49);
  EXPECT_EQ(Garage::car->stageEngine(), 0);
  EXPECT_TRUE(engine.shaking());
  float swing = 0;
  for (int i = 0; i < 10; ++i) {
    Frames(1);
    // The rotation may swing either way and pass through zero, so the largest absolute angle over
    // ten frames is kept.
    swing = std::max(swing, std::abs(engine.transform().localRotation()));
  }
  EXPECT_GT(swing, 1.0f) << "degrees";
  // The cast truncates the frame count; two extra frames make sure the full shake time has passed.
  Frames(static_cast<int>(BtnUpgradeCar::kShakeSeconds / kFrame) + 2);
  EXPECT_FALSE(engine.shaking());
  EXPECT_EQ(engine.transform().localRotation(), 0);

  // With the coins the colours come back, and a click buys without a shake.
  game::SetCurrentCoins(50);
  Frames(1);
  EXPECT_FALSE(engine.unaffordable());
  EXPECT_EQ(face->color, faceColor);
  EXPECT_EQ(engine.txtPrice->color, priceColor);
  engine.OnClick(static_cast<int>(PartName::Engine));
  EXPECT_FALSE(engine.shaking());
  EXPECT_EQ(Garage::car->stageEngine(), 1);
}

TEST_F(UpgradeTest, OnlyTheLastBoughtStagesAreColoured) {
  // The stage is stored before the garage opens, so the button's first fill already sees one
  // purchase.
  game::WriteStage("Car_1", PartName::Engine, 1);
  Scene s = OpenGarage({PartName::Engine});
  Frames(2);
  std::vector<platform::Color> colors = IconColors(*s.buttons[0]);
  ASSERT_EQ(colors.size(), 4u);
  EXPECT_EQ(colors[0], kIconColor);
  EXPECT_EQ(colors[1], kIconColor);
  EXPECT_EQ(colors[2], kIconColor);
  // Bought stages colour the icons from the end of the list: with one of four bought, only index 3
  // changes.
  EXPECT_EQ(colors[3], kBoughtColor);
  // With stage 1 stored, the whole part of 1.3 * 2 is 2, and 2 * 50 = 100.
  EXPECT_EQ(s.buttons[0]->txtPrice->text, "100");
}

TEST_F(UpgradeTest, APartWithNoStagesShowsMaxInThePlayersLanguage) {
  // A car without weapons, already in the scene when the garage opens.
  platform::SceneObject* car =
      platform::Instantiate(content->Template("Car_1"), platform::Vec2{0, 1.98f}, 0.0f);
  // The weapons go before the garage opens, so the button finds no stages to count when it fills.
  car->Get<game::Car>()->weapons.clear();
  Scene s = OpenGarage({PartName::Weapon});
  Frames(2);
  EXPECT_EQ(s.buttons[0]->countStage, 0);
  EXPECT_EQ(s.buttons[0]->txtPrice->text, "MAX");
  EXPECT_TRUE(s.buttons[0]->max);
  game::Language::rus = true;
  // The label is rewritten by this call, with no frame in between, so it picks up the language
  // flag just changed.
  s.buttons[0]->UpdateViewStages(0);
  EXPECT_EQ(s.buttons[0]->txtPrice->text, "МАКС");
  // The flag is static and would otherwise carry over into later tests.
  game::Language::rus = false;
}

TEST_F(UpgradeTest, APurchaseSavesCoinsAndStageTogether) {
  game::SetCurrentCoins(300);
  Scene s = OpenGarage({PartName::Engine});
  Frames(2);
  s.buttons[0]->OnClick(static_cast<int>(PartName::Engine));
  // Closing the store without another flush keeps what the purchase saved: both keys.
  ReopenStore();
  // 300 coins less the first engine price of 50.
  EXPECT_EQ(game::CurrentCoins(), 250);
  EXPECT_EQ(game::ReadStage("Car_1", PartName::Engine), 1);
}

}  // namespace
}  // namespace test
