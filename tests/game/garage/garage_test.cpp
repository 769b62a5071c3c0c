// The garage screen: the opening parade, switching cars, locked cars as previews, unlocking the next
// car, the blood and sound switches, coins from the reward and the cheat key, and the time settings.

#include <cmath>
#include <string>

#include "game/progress/blood.h"
#include "platform/core/input.h"
#include "tests/game/garage/garage_fixture.h"

namespace test {
namespace {

using game::Garage;
using game::PartName;

// The garage slides its cars along x: -17 is the waiting place on the left, 0 the platform and 17
// the far right.
float X(const platform::SceneObject* o) { return o->transform().position().x; }

// The frame counts follow the parade's clock at 60 frames a second. With the first frame included,
// the checks fall at about 0.52, 0.82, 1.02 and 1.15 s, on either side of the moments when
// something should start.
TEST_F(GarageTest, FirstOpeningParadesThePreviewsThenCentresTheCurrentCar) {
  OpenGarage();
  Frames(1);
  ASSERT_EQ(Cars().size(), 1u);
  platform::SceneObject* car = &Cars()[0]->object();
  // The current car exists from the first frame but waits out of view at the left with its physics
  // off, so it neither falls nor drifts before its turn.
  EXPECT_NEAR(X(car), -17, 1e-4);
  EXPECT_NEAR(car->transform().position().y, 1.5f, 1e-4);
  EXPECT_FALSE(car->Get<platform::RigidBody>()->simulated());
  EXPECT_TRUE(Previews().empty());

  // 0.5 s: the last car's preview starts at the left; 0.3 s later the next one.
  Frames(30);
  ASSERT_EQ(Previews().size(), 1u);
  EXPECT_EQ(Previews()[0]->name, "Car_3_Preview(Clone)");
  Frames(18);
  ASSERT_EQ(Previews().size(), 2u);
  // Car 0 is the current car: no preview of it; it starts its slide 0.3 s after the last preview.
  Frames(12);
  EXPECT_EQ(Previews().size(), 2u);
  EXPECT_NEAR(X(car), -17, 1e-4);
  // The car's slide is due at 0.5 + 0.3 + 0.3 = 1.1 s. The check before this one was at 61 frames,
  // just early enough to see it still waiting; this one is at 69 frames.
  Frames(8);
  EXPECT_GT(X(car), -16.9f);
  Frames(120);
  // All of them start at the left, but the previews cross to the right side while the current car
  // stops in the middle and gets its physics back.
  EXPECT_NEAR(X(car), 0, 0.05f);
  EXPECT_TRUE(car->Get<platform::RigidBody>()->simulated());
  for (auto* p : Previews()) EXPECT_NEAR(X(p), 17, 0.05f);
  // The flag is static and is cleared by the parade, which is what makes the second opening below
  // different.
  EXPECT_FALSE(Garage::firstStart);

  // A later opening in the same process places the car without the parade.
  platform::Destroy(&Garage::inst->object());
  platform::Destroy(car);
  for (auto* p : Previews()) platform::Destroy(p);
  Frames(1);
  OpenGarage();
  // 40 frames are about 0.67 s, past the 0.5 s at which a parade would have shown its first
  // preview, so the empty list below does prove that none ran.
  Frames(40);
  ASSERT_EQ(Cars().size(), 1u);
  // Placed at 0; its physics on, it then settles a fraction of a millimetre as the driver's limbs do.
  EXPECT_NEAR(X(&Cars()[0]->object()), 0, 0.005f);
  EXPECT_TRUE(Previews().empty());
}

TEST_F(GarageTest, SwitchingClampsAtBothEnds) {
  Garage::firstStart = false;
  // The first car is open from the start, so these two unlocks open all three and each switch
  // brings a real car instead of a preview.
  for (int i = 1; i < 3; ++i) Garage::UnlockCar(i);
  Scene s = OpenGarage();
  Frames(2);
  game::Car* first = Garage::car.get();
  ASSERT_NE(first, nullptr);

  s.garage->SwitchCar(-1);  // at car 0: car 0 leaves to the right, a new car 0 comes from the left
  game::Car* again = Garage::car.get();
  ASSERT_NE(again, nullptr);
  // The clamp does not keep the car in place: the selection stays at 0, yet a new object with the
  // same name slides in while the old one slides out.
  EXPECT_NE(again, first);
  EXPECT_EQ(again->object().name, "Car_1(Clone)");
  EXPECT_EQ(s.garage->currentSwitchableCar, 0);
  EXPECT_LT(X(&again->object()), -16);
  Frames(90);
  EXPECT_NEAR(X(&again->object()), 0, 0.05f);
  EXPECT_GT(X(&first->object()), 16.9f);
  // A switch that was clamped is still reported to the host, once.
  EXPECT_EQ(MenuReports("SwitchCar"), 1);

  s.garage->SwitchCar(1);
  Frames(90);
  s.garage->SwitchCar(1);
  Frames(90);
  EXPECT_EQ(Garage::car->object().name, "Car_3(Clone)");
  EXPECT_EQ(Garage::indexCurrentCar(), 2);
  s.garage->SwitchCar(1);  // past the last car: the last car again, from the right
  EXPECT_EQ(s.garage->currentSwitchableCar, 2);
  EXPECT_EQ(Garage::car->object().name, "Car_3(Clone)");
  // Read before any frame has run, so the new car is still at its starting place on the right.
  EXPECT_GT(X(&Garage::car->object()), 16);
}

TEST_F(GarageTest, TheInscriptionCarIsOneStepPastTheLastCarOnceAllAreOpen) {
  Garage::firstStart = false;
  // Serves as the template: the garage shows copies of it, which is why the names below end in
  // "(Clone)".
  platform::SceneObject texto("Texto");
  texto.Add<platform::SpriteRenderer>()->sprite = sprites.Find("car_body_1");
  // Set before the opening, so the garage starts at the third car and one step right is already
  // past the end.
  Garage::SetIndexCurrentCar(2);
  Scene s = OpenGarage();
  s.garage->textox = platform::Ref<platform::SceneObject>(&texto);
  Frames(2);

  // Car 1 still locked: the last car is the end.
  Garage::UnlockCar(2);
  s.garage->SwitchCar(1);
  EXPECT_EQ(s.garage->carObject->name, "Car_3(Clone)");
  Frames(90);

  Garage::UnlockCar(1);
  s.garage->SwitchCar(1);
  // Held as a Ref, not a raw pointer, because a Ref turns false once its object is destroyed, and
  // the check further down depends on that.
  platform::Ref<platform::SceneObject> shown = s.garage->carObject;
  ASSERT_TRUE(shown);
  EXPECT_EQ(shown->name, "Texto(Clone)");
  // The inscription has no Car component, so Garage::car is null while carObject is set. The index
  // becomes 3, one past the last real index of 2.
  EXPECT_EQ(Garage::car.get(), nullptr);
  EXPECT_EQ(Garage::indexCurrentCar(), Garage::countCars());
  Frames(90);
  EXPECT_NEAR(X(shown.get()), 0, 0.05f);

  s.garage->SwitchCar(1);  // clamped: a new inscription car, the old one removed once out of view
  EXPECT_EQ(s.garage->currentSwitchableCar, 3);
  Frames(90);
  EXPECT_FALSE(shown) << "the inscription car that left is removed";
  EXPECT_EQ(s.garage->carObject->name, "Texto(Clone)");

  s.garage->SwitchCar(-1);
  Frames(2);
  ASSERT_NE(Garage::car.get(), nullptr);
  EXPECT_EQ(Garage::car->object().name, "Car_3(Clone)");
  EXPECT_EQ(Garage::indexCurrentCar(), 2);
}

TEST_F(GarageTest, ALockedCarShowsItsPreviewAndTheButtonsKeepTheLastCar) {
  Garage::firstStart = false;
  // Far more than the first engine stage costs, so the purchase refused below cannot be explained
  // by a lack of coins.
  game::SetCurrentCoins(5000);
  Scene s = OpenGarage({PartName::Engine});
  Frames(2);
  game::Car* first = Garage::car.get();
  ASSERT_NE(first, nullptr);
  // The buttons come in the order of the parts passed to OpenGarage, so index 0 is the engine.
  game::BtnUpgradeCar* engine = s.buttons[0];
  ASSERT_EQ(engine->car.get(), first);

  s.garage->SwitchCar(1);
  EXPECT_EQ(Garage::car.get(), nullptr);
  ASSERT_TRUE(s.garage->carObject);
  EXPECT_EQ(s.garage->carObject->name, "Car_2_Preview(Clone)");
  // The button keeps the car it was bound to although Garage::car is now null, so the panel goes
  // on showing the last real car.
  EXPECT_EQ(engine->car.get(), first);
  Frames(60);
  EXPECT_EQ(Garage::indexCurrentCar(), 0);

  // A purchase with no car shown takes nothing and raises nothing, and is still reported.
  engine->OnClick(static_cast<int>(PartName::Engine));
  EXPECT_EQ(game::CurrentCoins(), 5000);
  EXPECT_EQ(game::ReadStage("Car_1", PartName::Engine), 0);
  EXPECT_EQ(MenuReports("OnUpgrade"), 1);
}

TEST_F(GarageTest, FullUpgradeUnlocksTheNextCarAndTheLastCarClamps) {
  const std::vector<PartName> all = {PartName::Engine,   PartName::Stabs, PartName::Transmission,
                                     PartName::FuelTank, PartName::Armor, PartName::Weapon,
                                     PartName::Wheel};
  struct Case {
    int current;
    bool nextLocked;
    int expectUnlocked;
    bool iconShown;
  };
  // From the first car, a full upgrade opens index 1 and shows the icon. From the last car there
  // is no next one, so the index clamps to 2, which is open already, and the icon stays hidden.
  for (Case c : {Case{0, true, 1, true}, Case{2, false, 2, false}}) {
    SCOPED_TRACE(c.current);
    // Both cases run in one test, so the state left by the first has to be cleared before the
    // second sets up its own.
    NewProcess();
    Garage::firstStart = false;
    if (c.current == 2)
      for (int i = 1; i < 3; ++i) Garage::UnlockCar(i);
    Garage::SetIndexCurrentCar(c.current);
    // Indices start at 0 and names at 1: index 2 is "Car_3".
    const std::string carName = "Car_" + std::to_string(c.current + 1);
    // The engine is left one stage short of its four. 99 is above any real stage count and reads
    // as fully bought, so one engine purchase completes the car.
    for (PartName p : all) game::WriteStage(carName, p, p == PartName::Engine ? 3 : 99);
    // Exactly the price of the fourth engine stage, factor 5 * 50, so the purchase brings the
    // account to 0.
    game::SetCurrentCoins(250);
    Scene s = OpenGarage(all);
    Frames(3);
    for (auto* b : s.buttons) EXPECT_EQ(b->max, b->name != PartName::Engine) << game::PartWord(b->name);
    EXPECT_FALSE(s.iconUnlock->activeSelf());
    EXPECT_EQ(s.buttons[0]->finalPrice, 250);

    s.buttons[0]->OnClick(static_cast<int>(PartName::Engine));
    EXPECT_TRUE(s.buttons[0]->max);
    EXPECT_EQ(game::CurrentCoins(), 0);
    EXPECT_EQ(s.iconUnlock->activeSelf(), c.iconShown);
    EXPECT_TRUE(Garage::GetUnlockCar(c.expectUnlocked));
    Frames(1);
    // The garage and its cars are removed before the stored values are read and before the next
    // case opens a garage of its own.
    platform::Destroy(&Garage::inst->object());
    for (auto* car : Cars()) platform::Destroy(&car->object());
    Frames(1);
    // The store keeps one flag for each car in index order, each closed by a semicolon. The first
    // case opens only the second car; in the other case all three were open beforehand.
    EXPECT_EQ(std::get<std::string>(OnDisk("cars")), c.current == 0 ? "True;True;False;" : "True;True;True;");
    EXPECT_EQ(std::get<int>(OnDisk(game::StageKey(carName, PartName::Engine))), 4);
  }
}

TEST_F(GarageTest, BloodAndSoundSwitchesWithTheirIcons) {
  Garage::firstStart = false;
  Scene s = OpenGarage();
  // Two separate sources show that the switch reaches more than one. They get a looping clip so
  // that they can still be playing when the sound returns.
  auto* a = rt->AddToScene(std::make_unique<platform::SceneObject>("Music"))->Add<platform::SoundSource>();
  auto* b = rt->AddToScene(std::make_unique<platform::SceneObject>("Wind"))->Add<platform::SoundSource>();
  for (auto* src : {a, b}) {
    src->clip = platform::ClipCatalog::Find("engine_idle_1");
    src->loop = true;
  }
  Frames(2);
  EXPECT_EQ(s.iconBlood->sprite, s.garage->iconsBlood[0]);
  EXPECT_FALSE(s.soundCross->enabled());

  s.garage->SwitchColorBlood();
  EXPECT_EQ(game::Blood::currentColor(), 1);
  EXPECT_EQ(s.iconBlood->sprite, s.garage->iconsBlood[1]);
  // There are two colours, so a second switch wraps from 1 back to 0.
  s.garage->SwitchColorBlood();
  EXPECT_EQ(game::Blood::currentColor(), 0);
  EXPECT_EQ(s.iconBlood->sprite, s.garage->iconsBlood[0]);

  s.garage->SoundEnableSwitch();
  EXPECT_FALSE(game::SoundEnabled());
  EXPECT_TRUE(s.soundCross->enabled());
  EXPECT_FALSE(a->enabled());
  EXPECT_FALSE(b->enabled());
  s.garage->SoundEnableSwitch();
  EXPECT_TRUE(game::SoundEnabled());
  EXPECT_FALSE(s.soundCross->enabled());
  // Enabling alone is not enough: a source that was silenced must also be playing again.
  for (auto* src : {a, b}) {
    EXPECT_TRUE(src->enabled());
    EXPECT_TRUE(src->isPlaying());
  }
  EXPECT_EQ(MenuReports("SoundEnableSwitch"), 2);
}

TEST_F(GarageTest, CoinsFromTheRewardAndTheCheatKeyAndTheArrowKeys) {
  Garage::firstStart = false;
  Scene s = OpenGarage();
  Frames(1);
  struct Case {
    std::string ret;
    int delta;
  };
  // Only the exact answer "1" pays 1500; a "0" or an empty string leaves the coins alone.
  for (const Case& c : {Case{"1", 1500}, Case{"0", 0}, Case{"", 0}}) {
    int before = game::CurrentCoins();
    // The host's path: an operation by name on the object carrying the garage.
    platform::SceneObject* target = platform::FindByName(game::kGarageObjectName);
    ASSERT_NE(target, nullptr);
    const platform::OperationInfo* op =
        platform::TypeRegistry::Get().Find("Garage")->FindOperation("OnReward");
    ASSERT_NE(op, nullptr);
    platform::InvokeOperation(*target->Get<Garage>(), *op, c.ret);
    EXPECT_EQ(game::CurrentCoins(), before + c.delta) << '"' << c.ret << '"';
  }
  // Press and release are given a frame each, so the key is seen going down once and adds 1800
  // once. Together with the reward that makes 3300.
  platform::Keyboard::QueueDown(platform::Key::P);
  Frames(1);
  platform::Keyboard::QueueUp(platform::Key::P);
  Frames(1);
  EXPECT_EQ(game::CurrentCoins(), 1500 + 1800);
  EXPECT_EQ(s.coins->text, "3300");

  // The arrow keys switch cars as the arrow buttons do.
  platform::Keyboard::QueueDown(platform::Key::Right);
  Frames(1);
  platform::Keyboard::QueueUp(platform::Key::Right);
  Frames(1);
  // The second car is locked, but the browsing index moves to it all the same.
  EXPECT_EQ(s.garage->currentSwitchableCar, 1);
  platform::Keyboard::QueueDown(platform::Key::Left);
  Frames(1);
  platform::Keyboard::QueueUp(platform::Key::Left);
  Frames(1);
  EXPECT_EQ(s.garage->currentSwitchableCar, 0);
  EXPECT_EQ(MenuReports("SwitchCar"), 2);
}

TEST_F(GarageTest, ComingBackFromAPausedLevelRestoresTime) {
  // The state a paused level leaves behind: the time scale is static and would keep the garage
  // frozen at 0. The checks come before any frame, so it is the opening itself that restores both
  // values.
  platform::Time::scale = 0;
  platform::Time::fixedStep = 0.005f;
  OpenGarage();
  EXPECT_EQ(platform::Time::scale, 1.0f);
  EXPECT_EQ(platform::Time::fixedStep, 0.02f);
}

}  // namespace
}  // namespace test

namespace test {
namespace {

// Four bodies cover the cases: the root, an ordinary child, a child carrying the marker, and an
// inactive child. The switch walks down the hierarchy but passes over the last two.
TEST_F(GarageTest, PhysicsSwitchLeavesMarkedAndInactiveBodiesAlone) {
  auto root = std::make_unique<platform::SceneObject>("Car");
  auto* own = root->Add<platform::RigidBody>();
  auto* part = root->CreateChild("Part")->Add<platform::RigidBody>();
  platform::SceneObject* marked = root->CreateChild("Saw");
  auto* markedBody = marked->Add<platform::RigidBody>();
  marked->Add<game::DontTouchPhysics>();
  platform::SceneObject* hidden = root->CreateChild("Hidden");
  auto* hiddenBody = hidden->Add<platform::RigidBody>();
  hidden->SetActive(false);
  // Ownership moves to the runtime, while the objects stay where they are, so the body pointers
  // taken above remain valid.
  platform::SceneObject* car = rt->AddToScene(std::move(root));

  game::Garage::SetSimulationPhysics(*car, false);
  EXPECT_FALSE(own->simulated());
  EXPECT_FALSE(part->simulated());
  // Both were simulated beforehand and must still be, which shows that they were skipped when the
  // others were switched off.
  EXPECT_TRUE(markedBody->simulated());
  EXPECT_TRUE(hiddenBody->simulated());
  game::Garage::SetSimulationPhysics(*car, true);
  EXPECT_TRUE(own->simulated());
  EXPECT_TRUE(part->simulated());
}

}  // namespace
}  // namespace test
