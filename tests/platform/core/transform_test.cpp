/*
 * Checks how local placement combines into world placement through parents, and how re-parenting
 * affects placement and active state. The first test moves one child step by step, so later
 * expectations build on the placement left by earlier ones.
 */
#include <gtest/gtest.h>

#include "fixture.h"

using platform::SceneObject;
using platform::Vec2;
using platform::Vec3;

class Transforms : public test::CoreTest {};

static void ExpectNear(Vec3 a, Vec3 b) {
  EXPECT_NEAR(a.x, b.x, 1e-4);
  EXPECT_NEAR(a.y, b.y, 1e-4);
  EXPECT_NEAR(a.z, b.z, 1e-4);
}

TEST_F(Transforms, WorldPlacementComposesThroughParents) {
  rt.LoadSceneNow("Empty");
  SceneObject* parent = MakeObject("Parent");
  parent->transform().SetLocalPosition({10, 0, 1});
  parent->transform().SetLocalRotation(90);
  parent->transform().SetLocalScale({2, 2, 1});
  SceneObject* child = parent->CreateChild("Child");
  child->transform().SetLocalPosition({1, 0, 0.5f});
  child->transform().SetLocalRotation(-450);  // read back in [0, 360)
  // Scale, then rotate, then translate: (1, 0) doubles to (2, 0), turns 90 degrees to (0, 2) and
  // moves to (10, 2); z is 1 + 0.5.
  ExpectNear(child->transform().position(), {10, 2, 1.5f});
  EXPECT_FLOAT_EQ(child->transform().localRotation(), 270);
  EXPECT_NEAR(child->transform().rotation(), 0, 1e-4);
  EXPECT_NEAR(child->transform().up().y, 1, 1e-5);

  // Setting the world position goes through the parent's placement.
  child->transform().SetPosition(Vec3{10, 4, 0});
  // The inverse order: (10, 4) minus (10, 0) is (0, 4), turned back 90 degrees is (4, 0), halved
  // is (2, 0); z is 0 - 1.
  ExpectNear(child->transform().localPosition(), {2, 0, -1});

  // Re-parenting keeps the world placement unless told otherwise.
  SceneObject* other = MakeObject("Other");
  other->transform().SetLocalPosition({-5, -5, 0});
  child->transform().SetParent(&other->transform());
  ExpectNear(child->transform().position(), {10, 4, 0});
  // Keeping the world position under Other made the local one (10 + 5, 4 + 5, 0); passing false
  // keeps those local numbers.
  child->transform().SetParent(nullptr, false);
  ExpectNear(child->transform().position(), {15, 9, 0});  // its local placement, now at the top level

  // A negative scale mirrors positions and rotations below it.
  SceneObject* mirror = MakeObject("Mirror");
  mirror->transform().SetLocalScale({-1, 1, 1});
  SceneObject* m = mirror->CreateChild("M");
  m->transform().SetLocalPosition({1, 0, 0});
  m->transform().SetLocalRotation(30);
  ExpectNear(m->transform().position(), {-1, 0, 0});
  // Mirroring x turns 30 degrees into -30, which reads back as 330.
  EXPECT_NEAR(m->transform().rotation(), 330, 1e-3);
  Vec2 back = m->transform().InverseTransformPoint(m->transform().TransformPoint({0.5f, 0.25f}));
  EXPECT_NEAR(back.x, 0.5f, 1e-5);
  EXPECT_NEAR(back.y, 0.25f, 1e-5);
}

TEST_F(Transforms, MovingUnderAnInactiveParentDeactivates) {
  rt.LoadSceneNow("Empty");
  SceneObject* off = MakeObject("Off");
  off->SetActive(false);
  SceneObject* o = MakeObject("O");
  o->Add<test::Probe>();
  // Drops the events from adding the probe, so only those caused by re-parenting are compared.
  test::Take();
  o->transform().SetParent(&off->transform());
  EXPECT_EQ(test::Take(), (std::vector<std::string>{"probe:OnDisable"}));
  o->transform().SetParent(nullptr);
  // The object itself was never set inactive, so leaving the inactive parent enables it again,
  // without a second OnCreate.
  EXPECT_EQ(test::Take(), (std::vector<std::string>{"probe:OnEnable"}));
}
