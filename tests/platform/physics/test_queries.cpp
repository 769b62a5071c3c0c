#include <algorithm>
#include <cmath>

#include "tests/platform/physics/fixture.h"

namespace platform::test {
namespace {

class QueryTest : public PhysicsTest {};

TEST_F(QueryTest, RayDownFromInsideTheCarHitsTheCarThenTheGround) {
  SceneObject* ground = Ground();
  Car car = BuildCar({0, 1.4f});
  RunSeconds(1);  // settle on the suspension
  Vec2 origin = car.body->transform().position().xy();
  auto hits = world->CastRay(origin, {0, -1}, 5);
  ASSERT_EQ(hits.size(), 2u);
  EXPECT_EQ(hits[0].collider, car.body->Get<Collider>());
  EXPECT_EQ(hits[0].distance, 0.0f);
  EXPECT_EQ(hits[0].object, car.body);
  EXPECT_EQ(hits[0].body, car.body->Get<RigidBody>());
  EXPECT_EQ(hits[1].collider, ground->Get<Collider>());
  EXPECT_EQ(hits[1].object->tag, "GROUND");
  EXPECT_EQ(hits[1].body, nullptr);
  EXPECT_NEAR(hits[1].distance, origin.y, 1e-3f);
  EXPECT_NEAR(hits[1].normal.y, 1.0f, 1e-4f);

  // Masks: without the car's layer only the ground is left; layer 2 is out of the default mask.
  auto groundOnly = world->CastRay(origin, {0, -1}, 5, kDefaultQueryMask & ~(1u << 12));
  ASSERT_EQ(groundOnly.size(), 1u);
  EXPECT_EQ(groundOnly[0].collider, ground->Get<Collider>());
  car.body->layer = 2;
  EXPECT_EQ(world->CastRay(origin, {0, -1}, 5).size(), 1u);
  // Too short to reach the ground.
  car.body->layer = 12;
  EXPECT_EQ(world->CastRay(origin, {0, -1}, 0.5f).size(), 1u);
}

TEST_F(QueryTest, RayReportsEveryTriggerInDistanceOrder) {
  std::vector<Collider*> zones;
  for (float x : {6.0f, 2.0f, 4.0f}) {
    SceneObject* z = NewObject("Zone", {x, 0});
    auto* c = z->Add<BoxCollider>();
    c->SetTrigger(true);
    zones.push_back(c);
  }
  RunSteps(1);
  auto hits = world->CastRay({0, 0}, {1, 0}, 10);
  ASSERT_EQ(hits.size(), 3u);
  EXPECT_EQ(hits[0].collider, zones[1]);
  EXPECT_EQ(hits[1].collider, zones[2]);
  EXPECT_EQ(hits[2].collider, zones[0]);
  EXPECT_NEAR(hits[0].distance, 1.5f, 1e-3f);
  EXPECT_NEAR(hits[2].distance, 5.5f, 1e-3f);
  EXPECT_EQ(world->CastRay({0, 0}, {1, 0}, 4).size(), 2u);
}

TEST_F(QueryTest, ARayFromOutOfRangeHitsNothing) {
  Ground();
  // A body flung out by a blown-up joint reaches such places; the ray must not stop the game.
  for (Vec2 origin : {Vec2{5.7e13f, -7.6e13f}, Vec2{std::nanf(""), 0}, Vec2{0, INFINITY}})
    EXPECT_TRUE(world->CastRay(origin, {0, -1}, 5).empty());
  EXPECT_EQ(world->CastRay({5, 2}, {0, -1}, 5).size(), 1u) << "an ordinary ray still hits";
}

TEST_F(QueryTest, RotatedOverlapBoxFindsExactlyWhatItOverlaps) {
  // A zig-zag ground of many edges; the query touches only one edge far from the first.
  SceneObject* ground = NewObject("Ground", {0, 0});
  std::vector<Vec2> pts;
  for (int i = 0; i <= 100; ++i) pts.push_back({i * 1.0f, (i % 2) ? 1.0f : 0.0f});
  auto* chain = ground->Add<ChainCollider>();
  chain->SetPoints(pts);

  // The box: centre (50.5, 3), 2x2, turned 45 degrees: a diamond reaching 1.414 from its centre.
  // Its axis-aligned bounds cover [49.09, 51.91] x [1.59, 4.41].
  auto circle = [&](const char* name, Vec2 at, float r) {
    SceneObject* o = NewObject(name, at);
    auto* c = o->Add<CircleCollider>();
    c->SetRadius(r);
    return c;
  };
  Collider* centre = circle("Centre", {50.5f, 3}, 0.2f);     // inside
  Collider* corner = circle("Corner", {49.3f, 1.8f}, 0.2f);  // in the bounds' corner, outside the diamond
  Collider* tip = circle("Tip", {50.5f, 4.6f}, 0.3f);        // touches the top tip
  Collider* far = circle("Far", {60, 3}, 0.5f);              // elsewhere
  SceneObject* crate = Box("Crate", {52.2f, 3}, {0.8f, 0.8f}, BodyType::Static);  // overlaps the right tip
  crate->layer = 5;
  RunSteps(1);

  auto found = world->OverlapBox({50.5f, 3}, {2, 2}, 45);
  auto has = [&](const Collider* c) { return std::find(found.begin(), found.end(), c) != found.end(); };
  EXPECT_TRUE(has(centre));
  EXPECT_TRUE(has(tip));
  EXPECT_TRUE(has(crate->Get<Collider>()));
  EXPECT_FALSE(has(corner)) << "an AABB test would report it";
  EXPECT_FALSE(has(far));
  EXPECT_FALSE(has(chain)) << "the ground's edges lie below the diamond";
  EXPECT_EQ(found.size(), 3u);

  // Lowered onto the zig-zag: the chain is found once, through the edge it touches.
  auto low = world->OverlapBox({50.5f, 1.0f}, {1, 1}, 45);
  EXPECT_EQ(std::count(low.begin(), low.end(), chain), 1);
  // In the chain's bounds but clear of every edge.
  auto clear = world->OverlapBox({50.5f, 0.2f}, {0.2f, 0.2f}, 45);
  EXPECT_EQ(std::count(clear.begin(), clear.end(), chain), 0);
  // Layer masks apply.
  auto masked = world->OverlapBox({50.5f, 3}, {2, 2}, 45, ~(1u << 5));
  EXPECT_EQ(std::count(masked.begin(), masked.end(), crate->Get<Collider>()), 0);
}

TEST_F(QueryTest, DebugViewDrawsOutlinesJointsAndContacts) {
  Ground(-10, 10, 0, 4);
  Car car = BuildCar({0, 1.4f});
  RunSeconds(1);
  PhysicsDebugDraw d = world->DebugDraw();
  // 4 ground edges + 4 box edges + 2 wheel spokes, and 3 lines per joint.
  EXPECT_EQ(d.lines.size(), 4u + 4u + 2u + 6u);
  ASSERT_EQ(d.circles.size(), 2u);
  EXPECT_NEAR(d.circles[0].radius, 0.5f, 1e-5f);
  EXPECT_GE(d.points.size(), 2u) << "both wheels touch the ground";
  for (auto& p : d.points) EXPECT_NEAR(p.at.y, 0.0f, 0.05f);
  (void)car;
}

}  // namespace
}  // namespace platform::test
