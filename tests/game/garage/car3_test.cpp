// The third car on flat ground: heavier than the buggy, it drives forward with the gas held, stays
// upright and keeps within the physics limits.

#include "game/vehicle/controls.h"
#include "platform/physics/collider.h"
#include "tests/game/garage/garage_fixture.h"

namespace test {
namespace {

// Holds the gas for six seconds on a flat chain collider and checks the truck's mass, tilt,
// distance and top speed. SetUp puts the project's own physics settings in place and lays the
// ground; the test then drops the cars from just above it, settles the truck for half a second and
// drives.
class ThirdCarTest : public GarageTest {
 protected:
  void SetUp() override {
    GarageTest::SetUp();
    physics.SetSettings(platform::ParsePhysicsSettings(content->project().physics));
    auto g = std::make_unique<platform::SceneObject>("Ground");
    g->tag = "GROUND";
    std::vector<platform::Vec2> pts;
    // 41 points spaced 20 apart run from x = -50 to x = 750. A truck starting near 0 and staying
    // below 100 units per second covers under 600 in six seconds, so it cannot run off the end.
    for (int i = 0; i <= 40; ++i) pts.push_back({-50.0f + 20.0f * i, 0});
    auto* chain = g->Add<platform::ChainCollider>();
    chain->SetPoints(pts);
    chain->SetFriction(0.9f);
    rt->AddToScene(std::move(g));
  }
  void TearDown() override {
    // The gas flag is static and would stay pressed for the next test.
    game::InputController::gas = false;
    GarageTest::TearDown();
  }
};

TEST_F(ThirdCarTest, HeavierAndDrivesUpright) {
  platform::SceneObject* buggy =
      platform::Instantiate(content->Template("Car_2"), platform::Vec2{-30, 1.3f}, 0);
  platform::SceneObject* truck =
      platform::Instantiate(content->Template("Car_3"), platform::Vec2{0, 1.5f}, 0);
  game::Car* car = truck->Get<game::Car>();
  EXPECT_GT(car->GetTotalMass(), buggy->Get<game::Car>()->GetTotalMass());
  EXPECT_NE(car->preview.get(), nullptr);
  platform::Destroy(buggy);
  Frames(30);

  game::InputController::gas = true;
  float top = 0;
  for (int i = 0; i < 6 * 60; ++i) {
    Frames(1);
    top = std::max(top, truck->Get<platform::RigidBody>()->velocity().x);
    ASSERT_LT(std::abs(car->angleCar), 60) << "frame " << i;
  }
  EXPECT_GT(truck->transform().position().x, 25);
  EXPECT_LT(top, 100);
}

}  // namespace
}  // namespace test
