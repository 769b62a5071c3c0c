#include <cmath>

#include "platform/core/types.h"
#include "tests/platform/physics/fixture.h"

namespace platform::test {
namespace {

class CarTest : public PhysicsTest {};

TEST_F(CarTest, DrivesTowardsPlusXAndKeepsTheMotorAsWritten) {
  Ground();
  Car car = BuildCar({0, 1.4f});
  float startX = car.body->transform().position().x;
  RunSeconds(3);
  float travelled = car.body->transform().position().x - startX;
  EXPECT_GT(travelled, 10.0f) << "negative motor speed drives towards +x";
  EXPECT_GT(car.body->transform().position().y, 0.5f) << "the car stays on top of the chain";
  for (WheelJoint* j : car.joints) {
    EXPECT_EQ(j->motor().motorSpeed, -2000.0f);
    EXPECT_EQ(j->motor().maxMotorTorque, 1500.0f);
    ASSERT_NE(j->box2dJoint(), nullptr);
    // Box2D's motor is the same speed in radians per second.
    EXPECT_NEAR(static_cast<b2WheelJoint*>(j->box2dJoint())->GetMotorSpeed(), -2000.0f * kDegToRad, 1e-3f);
  }
  // The wheels spin clockwise relative to the body at about the motor speed.
  EXPECT_NEAR(car.joints[0]->jointSpeed(), -2000.0f, 150.0f);
  EXPECT_LT(car.wheels[0]->Get<RigidBody>()->angularVelocity(), -1500.0f);
}

TEST_F(CarTest, SuspensionFrequencyChangeKeepsRatioAndAngleAndFollowsMass) {
  Ground();
  Car car = BuildCar({0, 1.4f});
  WheelJoint* j = car.joints[0];
  auto expected = [](float hz, float ratio, float mA, float mB) {
    float m = mA * mB / (mA + mB), w = 2 * kPi * hz;
    return std::pair{m * w * w, 2 * m * ratio * w};
  };
  auto [k4, d4] = expected(4, 0.7f, 10, 1);
  EXPECT_NEAR(j->springStiffness(), k4, k4 * 1e-4f);
  EXPECT_NEAR(j->springDamping(), d4, d4 * 1e-4f);

  JointSuspension s = j->suspension();
  s.frequency = 6;
  j->SetSuspension(s);
  EXPECT_EQ(j->suspension().frequency, 6.0f);
  EXPECT_EQ(j->suspension().dampingRatio, 0.7f);
  EXPECT_EQ(j->suspension().angle, 90.0f);
  auto [k6, d6] = expected(6, 0.7f, 10, 1);
  EXPECT_NEAR(j->springStiffness(), k6, k6 * 1e-4f);
  EXPECT_NEAR(j->springDamping(), d6, d6 * 1e-4f);

  // A mass change recomputes the spring from the same frequency and ratio.
  car.wheels[0]->Get<RigidBody>()->SetMass(3);
  auto [k6b, d6b] = expected(6, 0.7f, 10, 3);
  EXPECT_NEAR(j->springStiffness(), k6b, k6b * 1e-4f);
  EXPECT_NEAR(j->springDamping(), d6b, d6b * 1e-4f);

  // Writing a new motor keeps the torque as given and the suspension untouched.
  j->SetMotor({-3000, 1500});
  EXPECT_EQ(j->motor().motorSpeed, -3000.0f);
  EXPECT_EQ(j->motor().maxMotorTorque, 1500.0f);
  EXPECT_EQ(j->suspension(), s);
}

TEST_F(CarTest, CopiedTemplateKeepsJointSettingsAndDrives) {
  Ground();
  // A template outside the scene: the copy must carry every joint setting and point at its own wheels.
  auto tmpl = std::make_unique<SceneObject>("CarTemplate");
  SceneObject* body = tmpl->CreateChild("Body");
  body->Add<RigidBody>()->SetMass(10);
  body->Add<BoxCollider>()->SetSize({3, 0.8f});
  SceneObject* wheel = tmpl->CreateChild("Wheel");
  wheel->transform().SetLocalPosition({1.1f, -0.7f, 0});
  wheel->Add<RigidBody>()->SetMass(1);
  wheel->Add<CircleCollider>()->SetRadius(0.5f);
  auto* j = body->Add<WheelJoint>();
  j->SetConnectedBody(wheel->Get<RigidBody>());
  j->SetAnchor({1.1f, -0.7f});
  j->SetMotor({-2000, 800});
  j->SetSuspension({0.5f, 4, 80});
  j->SetEnableCollision(true);
  EXPECT_EQ(j->box2dJoint(), nullptr) << "templates get no Box2D objects";

  SceneObject* copy = Instantiate(*tmpl, Vec2{0, 1.4f}, 0);
  auto* cj = copy->transform().Child("Body")->object().Get<WheelJoint>();
  ASSERT_NE(cj, nullptr);
  EXPECT_EQ(cj->motor(), (JointMotor{-2000, 800}));
  EXPECT_EQ(cj->suspension(), (JointSuspension{0.5f, 4, 80}));
  EXPECT_TRUE(cj->enableCollision());
  EXPECT_EQ(cj->connectedBody.get(), copy->transform().Child("Wheel")->object().Get<RigidBody>());
  ASSERT_NE(cj->box2dJoint(), nullptr);
  EXPECT_TRUE(cj->box2dJoint()->GetCollideConnected());

  // Registry round trip: every designer field is dumped and can be read back.
  const TypeInfo* t = TypeRegistry::Get().Find("WheelJoint");
  ASSERT_NE(t, nullptr);
  for (const char* f : {"motor", "useMotor", "suspension", "connectedBody", "anchor", "connectedAnchor",
                        "enableCollision", "autoConfigureConnectedAnchor"})
    EXPECT_NE(t->FindField(f), nullptr) << f;
  Json dumped = DumpComponent(*cj);
  EXPECT_EQ(dumped["motor"]["motorSpeed"], -2000.0f);
  EXPECT_EQ(dumped["suspension"]["angle"], 80.0f);
}

}  // namespace
}  // namespace platform::test
