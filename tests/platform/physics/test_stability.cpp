/*
 * Drops large piles of bodies into a valley made of a single chain collider and checks that the
 * simulation stays bounded: nothing sinks through the floor and speeds die down. One test uses
 * loose boxes, the other jointed ragdolls. Both collect raw RigidBody pointers while building the
 * scene, run several simulated seconds, then read positions and speeds through those pointers, so
 * the objects must stay in the scene until the test ends.
 */
#include <algorithm>
#include <cmath>

#include "tests/platform/physics/fixture.h"

namespace platform::test {
namespace {

class StabilityTest : public PhysicsTest {
 protected:
  /// A valley: walls rising on both sides of a flat floor, authored left to right.
  void Valley(float halfWidth) {
    SceneObject* g = NewObject("Ground", {0, 0});
    std::vector<Vec2> pts{{-halfWidth - 6, 12}, {-halfWidth, 0}};
    // The strict bound leaves the right foot of the wall to the push after the loop, so no point
    // is doubled. A half width of 8 gives floor points from -7 to 7 here, 19 points in all.
    for (float x = -halfWidth + 1; x < halfWidth; x += 1) pts.push_back({x, 0});
    pts.push_back({halfWidth, 0});
    pts.push_back({halfWidth + 6, 12});
    g->Add<ChainCollider>()->SetPoints(pts);
  }
  float MaxSpeed(const std::vector<RigidBody*>& bodies) {
    float v = 0;
    for (auto* b : bodies) v = std::max(v, b->velocity().Length());
    return v;
  }

  /// A stick figure of 10 bodies on limited revolute joints (head, torso, pelvis, arms, legs).
  std::vector<RigidBody*> Ragdoll(Vec2 at) {
    auto root = std::make_unique<SceneObject>("Enemy");
    root->transform().SetLocalPosition({at.x, at.y, 0});
    // Positions and joint points are both relative to the figure's root. The parent is an index
    // into the table, with -1 for the torso, which hangs from nothing.
    struct Part {
      const char* name;
      Vec2 pos, size;
      int parent;
      Vec2 joint;
    };
    const Part parts[] = {{"Torso", {0, 0}, {0.4f, 0.7f}, -1, {}},
                          {"Head", {0, 0.55f}, {0.3f, 0.3f}, 0, {0, 0.38f}},
                          {"Pelvis", {0, -0.5f}, {0.35f, 0.25f}, 0, {0, -0.38f}},
                          {"ArmL1", {-0.3f, 0.15f}, {0.12f, 0.35f}, 0, {-0.22f, 0.3f}},
                          {"ArmL2", {-0.3f, -0.2f}, {0.1f, 0.3f}, 3, {-0.3f, -0.02f}},
                          {"ArmR1", {0.3f, 0.15f}, {0.12f, 0.35f}, 0, {0.22f, 0.3f}},
                          {"ArmR2", {0.3f, -0.2f}, {0.1f, 0.3f}, 5, {0.3f, -0.02f}},
                          {"LegL", {-0.1f, -0.9f}, {0.14f, 0.5f}, 2, {-0.1f, -0.62f}},
                          {"LegR", {0.1f, -0.9f}, {0.14f, 0.5f}, 2, {0.1f, -0.62f}},
                          {"Foot", {0.1f, -1.2f}, {0.2f, 0.08f}, 8, {0.1f, -1.15f}}};
    std::vector<SceneObject*> objs;
    for (const Part& p : parts) {
      SceneObject* o = root->CreateChild(p.name);
      o->layer = 8;
      o->transform().SetLocalPosition({p.pos.x, p.pos.y, 0});
      // Mass follows area, so the torso weighs 0.4 * 0.7 * 20 = 5.6 and the foot only 0.32.
      o->Add<RigidBody>()->SetMass(p.size.x * p.size.y * 20);
      o->Add<BoxCollider>()->SetSize(p.size);
      o->Add<Recorder>();
      objs.push_back(o);
    }
    // Joints need a second pass because each one connects two bodies that must already exist. The
    // joint sits on the parent, so the torso carries four of the nine.
    for (std::size_t i = 0; i < std::size(parts); ++i) {
      if (parts[i].parent < 0) continue;
      SceneObject* parent = objs[parts[i].parent];
      auto* j = parent->Add<RevoluteJoint>();
      j->SetConnectedBody(objs[i]->Get<RigidBody>());
      // Moves the joint point from root space into the parent's. For ArmL2 that is (-0.3, -0.02) -
      // (-0.3, 0.15) = (0, -0.17), near the lower end of the upper arm. Plain subtraction is
      // enough because no part is rotated.
      j->SetAnchor(parts[i].joint - parts[parts[i].parent].pos);
      j->SetUseLimits(true);
      j->SetLimits({-40, 40});
    }
    SceneObject* placed = Add(std::move(root));
    return placed->FindAllInChildren<RigidBody>();
  }
};

TEST_F(StabilityTest, ThreeHundredBoxesSettleOnAChain) {
  Valley(8);
  std::vector<RigidBody*> boxes;
  for (int i = 0; i < 300; ++i) {
    // 20 columns by 15 rows, from (-7, 1) to (6.3, 10.8). The 0.7 spacing exceeds the box size, so
    // no two boxes start in contact.
    Vec2 at{-7.0f + (i % 20) * 0.7f, 1.0f + (i / 20) * 0.7f};
    boxes.push_back(Box("Piece", at, {0.3f, 0.3f}, BodyType::Dynamic, 0.5f)->Get<RigidBody>());
  }
  RunSeconds(12);
  for (auto* b : boxes) {
    EXPECT_GT(b->position().y, 0.1f) << "no box fell through the ground";
    EXPECT_LT(std::fabs(b->position().x), 16.0f);
  }
  EXPECT_LT(MaxSpeed(boxes), 0.5f) << "the pile has settled";
  // Strictly below the number of boxes, so at least one must have gone to sleep.
  EXPECT_LT(world->awakeBodyCount(), 300);
}

TEST_F(StabilityTest, ThirtyRagdollsPileAndCalmDown) {
  Valley(5);
  std::vector<RigidBody*> all;
  for (int i = 0; i < 30; ++i) {
    // Six columns and five rows. A figure is about 0.72 wide and 1.94 tall, so steps of 1.6 and
    // 2.6 keep them apart at the start.
    auto parts = Ragdoll({-4.0f + (i % 6) * 1.6f, 2.5f + (i / 6) * 2.6f});
    all.insert(all.end(), parts.begin(), parts.end());
  }
  ASSERT_EQ(all.size(), 300u);
  ASSERT_EQ(world->bodyCount(), 301);  // and the ground
  RunSeconds(10);
  float top = 0;
  for (auto* b : all) {
    EXPECT_GT(b->position().y, 0.0f) << "no limb fell through the ground";
    top = std::max(top, b->position().y);
  }
  EXPECT_GT(top, 2.0f) << "they pile up";
  // Once piled, nothing moves fast, step after step.
  float worst = 0;
  // Keeps the peak over 100 single steps, since one sample could miss a brief jolt.
  for (int i = 0; i < 100; ++i) {
    RunSteps(1);
    worst = std::max(worst, MaxSpeed(all));
  }
  EXPECT_LT(worst, 5.0f);
  EXPECT_GT(world->contactCount(), 100);
}

}  // namespace
}  // namespace platform::test
