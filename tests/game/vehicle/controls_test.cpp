// The pedals' flags across a scene change, the fuel gauge and the progress bar.

#include "platform/core/scene.h"
#include "platform/render/animator.h"
#include "tests/game/vehicle/vehicle_fixture.h"

namespace test {
namespace {

using platform::SceneObject;

// Two scenes: a level whose HUD has gas and brake pedals bound to the control panel, and a garage.
class TwoScenes : public platform::SceneSource {
 public:
  // The flag decides whether the panel becomes a child of the HUD before or after the pedals,
  // which lets one test cover both orders.
  explicit TwoScenes(bool panelFirst) : panelFirst_(panelFirst) {}
  const std::vector<std::string>& buildList() const override { return names_; }
  void Build(const std::string& name, platform::Scene& scene) override {
    // Any name but "Level" builds nothing, so the garage is an empty scene with no panel or pedals
    // of its own.
    if (name != "Level") return;
    auto hud = std::make_unique<SceneObject>("HUD");
    SceneObject* panel = nullptr;
    auto makePanel = [&] {
      panel = hud->CreateChild("Controls");
      panel->Add<game::InputController>();
    };
    if (panelFirst_) makePanel();
    SceneObject* pedals = hud->CreateChild("Pedals");
    for (const char* pedal : {"Gas", "Brake"}) {
      pedals->CreateChild(pedal)->Add<platform::Button>();
    }
    if (!panelFirst_) makePanel();
    // Binding needs a second pass: when the panel comes last, it does not exist yet while the
    // pedals are being created, and the references would be null.
    for (auto& child : pedals->children()) {
      auto* b = child->Get<platform::Button>();
      std::string word = child->name;
      // The handler is found by a name made from the pedal's: "Gas" gives "GasDown" and "GasUp".
      // Renaming a pedal object therefore breaks its binding.
      b->onDown.push_back({platform::Ref<SceneObject>(panel), word + "Down", ""});
      b->onUp.push_back({platform::Ref<SceneObject>(panel), word + "Up", ""});
    }
    scene.AddRoot(std::move(hud));
  }

 private:
  bool panelFirst_;
  std::vector<std::string> names_{"Level", "Garage"};
};

class ControlsTest : public VehicleTest {};

TEST_F(ControlsTest, PedalHeldWhileTheLevelIsLeftDoesNotKeepItsFlag) {
  for (bool panelFirst : {true, false}) {
    SCOPED_TRACE(panelFirst ? "panel before the pedals" : "pedals before the panel");
    TwoScenes scenes(panelFirst);
    // The runtime is given a pointer to a local object, so the source is detached at the end of
    // each pass, before scenes is destroyed.
    rt->SetSceneSource(&scenes);
    rt->LoadSceneNow("Level");
    auto* gas = platform::FindByReference("HUD/Pedals/Gas")->Get<platform::Button>();
    auto* brake = platform::FindByReference("HUD/Pedals/Brake")->Get<platform::Button>();
    // Each pedal gets its own pointer number, as with two fingers, so releasing 1 leaves the brake
    // held by 2.
    gas->PointerDown(1);
    brake->PointerDown(2);
    Frame();
    EXPECT_TRUE(game::InputController::gas);
    EXPECT_TRUE(game::InputController::brake);
    gas->PointerUp(1, false);
    EXPECT_FALSE(game::InputController::gas) << "released anywhere";
    // Gas is pressed again so that both pedals are down when the scene changes. Neither receives a
    // PointerUp afterwards, and the flags are static, so they would outlive the level unless
    // leaving it cleared them.
    gas->PointerDown(1);
    EXPECT_TRUE(game::InputController::gas);
    rt->LoadSceneNow("Garage");
    EXPECT_FALSE(game::InputController::gas);
    EXPECT_FALSE(game::InputController::brake);
    rt->SetSceneSource(nullptr);
  }
}

TEST_F(ControlsTest, FuelGaugeNeedleAndReserveWarning) {
  Ground();
  // The fuel is set while the car is being built, before the gauge's first frame. The 9.1 expected
  // below is 7 percent of these 130 units.
  FixtureCar c = BuildCar({0, 1.0f}, [](SceneObject&, game::Car& car) { car.fuelAmount = 130; });
  auto gauge = std::make_unique<SceneObject>("Gauge");
  SceneObject* needle = gauge->CreateChild("Needle");
  auto* anim = gauge->Add<platform::Animator>();
  auto* fd = gauge->Add<game::FuelDatchick>();
  fd->fuelCurve = platform::Curve({{0, -45}, {50, 10}, {90, 20}});
  fd->arrow = platform::Ref<SceneObject>(needle);
  fd->anmtr = platform::Ref<platform::Animator>(anim);
  rt->AddToScene(std::move(gauge));
  Frame();
  EXPECT_FLOAT_EQ(fd->limitFuel, 9.1f);
  // Three keys were authored and two remain after the first frame. Rotations read back within a
  // full turn, so 235 stands for -125, just as 315 stands for -45.
  ASSERT_EQ(fd->fuelCurve.KeyCount(), 2);
  EXPECT_FLOAT_EQ(needle->transform().localRotation(), 235.0f);
  c.car->fuelAmount = fd->limitFuel;
  Frame();
  EXPECT_FALSE(anim->IsTriggerSet("Empty")) << "at the reserve exactly: no warning";
  c.car->fuelAmount = 9.0f;
  for (int i = 0; i < 3; ++i) {
    // The trigger is cleared in each pass, so finding it set proves that this very frame raised it
    // and not an earlier one.
    anim->ResetTrigger("Empty");
    Frame();
    EXPECT_TRUE(anim->IsTriggerSet("Empty")) << "every frame below the reserve";
  }
  c.car->fuelAmount = 0;
  Frame();
  EXPECT_FLOAT_EQ(needle->transform().localRotation(), 315.0f) << "the empty angle, -45";
}

TEST_F(ControlsTest, ProgressBarFromStartToFinish) {
  Ground();
  FixtureCar c = BuildCar({0, 1.0f});
  SceneObject* finish = rt->AddToScene(std::make_unique<SceneObject>("Finish"));
  finish->transform().SetPosition(platform::Vec3{30, 5, 0});
  auto bar = std::make_unique<SceneObject>("Path");
  auto* slider = bar->Add<platform::Slider>();
  bar->Add<game::PathShower>()->finish = platform::Ref<SceneObject>(finish);
  rt->AddToScene(std::move(bar));
  Frame();
  // The bar measures the straight line from the car's start at (0, 1) to the finish at (30, 5): 30
  // across and 4 up, about 30.27.
  float total = std::sqrt(30.0f * 30.0f + 4.0f * 4.0f);
  EXPECT_NEAR(slider->maxValue(), total, 0.05f);
  EXPECT_NEAR(slider->value(), 0.0f, 0.05f);
  game::InputController::gas = true;
  Frames(60);
  EXPECT_GT(slider->value(), 0.1f);
  // The car is moved straight to the finish instead of driving there. Gas is still held during the
  // next frame, hence the wider tolerance of 0.3.
  c.root->transform().SetPosition(platform::Vec3{30, 5, 0});
  Frame();
  EXPECT_NEAR(slider->value(), total, 0.3f);
}

}  // namespace
}  // namespace test
