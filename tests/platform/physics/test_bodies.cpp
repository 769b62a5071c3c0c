#include <cmath>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/log.h"
#include "platform/core/types.h"
#include "tests/platform/physics/fixture.h"

namespace platform::test {
namespace {

class BodyTest : public PhysicsTest {};

TEST_F(BodyTest, ForceChangesVelocityByForceTimesStepOverMass) {
  for (float dt : {0.02f, 0.0025f}) {
    SCOPED_TRACE(dt);
    Time::fixedStep = dt;
    SceneObject* o = Box("Puck", {0, 0}, {1, 1}, BodyType::Dynamic, 2.0f);
    auto* rb = o->Get<RigidBody>();
    rb->SetGravityScale(0);
    EXPECT_FLOAT_EQ(rb->mass(), 2.0f) << "the explicit mass overrides the density";
    rb->ApplyForce({10, -4});
    EXPECT_EQ(rb->velocity(), (Vec2{0, 0})) << "a force acts during the next step";
    rt->Frame(dt);
    EXPECT_NEAR(rb->velocity().x, 10 * dt / 2, 1e-6f);
    EXPECT_NEAR(rb->velocity().y, -4 * dt / 2, 1e-6f);
    // The force was used up by that step.
    rt->Frame(dt);
    EXPECT_NEAR(rb->velocity().x, 10 * dt / 2, 1e-6f);
    // An impulse acts at once.
    rb->ApplyImpulse({6, 0});
    EXPECT_NEAR(rb->velocity().x, 10 * dt / 2 + 3, 1e-5f);
    Destroy(o);
    rt->Frame(dt);
  }
}

TEST_F(BodyTest, DegreesAtTheApiAndTransformsInSync) {
  SceneObject* o = Box("Spinner", {0, 5}, {1, 1});
  auto* rb = o->Get<RigidBody>();
  rb->SetGravityScale(0);
  rb->SetAngularDrag(0);
  rb->SetAngularVelocity(90);  // a quarter turn per second
  RunSeconds(1);
  EXPECT_NEAR(rb->angularVelocity(), 90.0f, 1e-3f);
  EXPECT_NEAR(o->transform().rotation(), 90.0f, 0.5f);
  // A script move places the body there at the next step; the depth is kept on write-back.
  o->transform().SetLocalPosition({3, 7, 2.5f});
  o->transform().SetLocalRotation(350);
  RunSteps(1);
  EXPECT_NEAR(rb->position().x, 3.0f, 1e-3f);
  EXPECT_NEAR(rb->position().y, 7.0f, 1e-3f);
  EXPECT_NEAR(DeltaAngle(rb->rotation(), 350 + 90 * Time::fixedStep), 0.0f, 0.05f);
  EXPECT_EQ(o->transform().localPosition().z, 2.5f);

  // Out of the simulation the body follows its transform, and comes back where the object stands.
  rb->SetSimulated(false);
  o->transform().SetPosition(Vec2{-4, 1});
  RunSteps(2);
  EXPECT_NEAR(o->transform().position().x, -4.0f, 1e-5f);
  rb->SetSimulated(true);
  EXPECT_NEAR(rb->position().x, -4.0f, 1e-5f);
}

TEST_F(BodyTest, ChildBodiesWriteBackAfterTheirParents) {
  Box("Floor", {0, -0.5f}, {40, 1}, BodyType::Static);
  SceneObject* parent = Box("Parent", {0, 3}, {1, 1});
  auto child = std::make_unique<SceneObject>("Child");
  child->transform().SetLocalPosition({3, 0, 0});
  child->Add<RigidBody>();
  child->Add<BoxCollider>();
  SceneObject* c = parent->AddChild(std::move(child));
  rt->Activate(*c);
  parent->Get<RigidBody>()->SetVelocity({2, 0});
  RunSeconds(2);
  // Both fell onto the floor as separate bodies; the child's world pose is its own body's.
  auto* crb = c->Get<RigidBody>();
  EXPECT_NEAR(c->transform().position().x, crb->position().x, 1e-4f);
  EXPECT_NEAR(c->transform().position().y, crb->position().y, 1e-4f);
  EXPECT_NEAR(c->transform().position().y, 0.5f, 0.05f);
  EXPECT_NEAR(parent->transform().position().y, 0.5f, 0.05f);
}

TEST_F(BodyTest, FixedJointHoldsThePlateUntilRemoved) {
  Box("Floor", {0, -0.5f}, {40, 1}, BodyType::Static);
  SceneObject* hull = Box("Hull", {0, 0.5f}, {2, 1}, BodyType::Dynamic, 20);
  SceneObject* plate = Box("Plate", {1.4f, 1.2f}, {0.6f, 0.6f}, BodyType::Dynamic, 1);
  plate->transform().SetLocalRotation(30);
  RunSteps(1);  // the tilt reaches the body
  // Added at run time: holds the current pose.
  auto* joint = hull->Add<FixedJoint>();
  joint->SetConnectedBody(plate->Get<RigidBody>());
  ASSERT_NE(joint->box2dJoint(), nullptr);
  Vec2 rel0 = hull->transform().InverseTransformPoint(plate->transform().position().xy());
  RunSeconds(2);
  Vec2 rel = hull->transform().InverseTransformPoint(plate->transform().position().xy());
  EXPECT_NEAR(rel.x, rel0.x, 0.02f);
  EXPECT_NEAR(rel.y, rel0.y, 0.02f);
  EXPECT_NEAR(DeltaAngle(hull->transform().rotation(), plate->transform().rotation()), 30.0f, 0.5f);

  Destroy(joint);
  RunSeconds(1);
  EXPECT_LT(plate->transform().position().y, 0.5f) << "the plate fell once the joint went";
}

// A light body without colliders welded to a hull (a car's root on its chassis): torque on it turns
// the pair, and the pair turns as one when the hull is spun. Box2D alone would give such a body no
// rotational inertia and hold it, and everything welded to it, at a fixed rotation.
TEST_F(BodyTest, ABodyWithoutCollidersTurnsWithWhatItIsWeldedTo) {
  SceneObject* hull = Box("Hull", {0, 5}, {3, 0.6f}, BodyType::Dynamic, 29);
  SceneObject* root = NewObject("Root", {0, 5});
  auto* light = root->Add<RigidBody>();
  light->SetMass(1);
  light->SetAngularDrag(0);
  auto* weld = root->Add<FixedJoint>();
  weld->SetConnectedBody(hull->Get<RigidBody>());
  auto* heavy = hull->Get<RigidBody>();
  for (RigidBody* b : {light, heavy}) b->SetGravityScale(0);
  heavy->SetAngularDrag(0);

  for (int i = 0; i < 25; ++i) {  // half a second of torque on the light body
    light->ApplyTorque(400);
    RunSteps(1);
  }
  EXPECT_GT(hull->transform().rotation(), 3.0f) << "the torque on the light body turned the hull";
  EXPECT_NEAR(DeltaAngle(root->transform().rotation(), hull->transform().rotation()), 0.0f, 0.5f);

  heavy->SetAngularVelocity(-90);
  light->SetAngularVelocity(-90);
  RunSeconds(1);
  EXPECT_NEAR(light->angularVelocity(), heavy->angularVelocity(), 1.0f);
  EXPECT_LT(light->angularVelocity(), -60.0f) << "the pair keeps turning";
  EXPECT_NEAR(DeltaAngle(root->transform().rotation(), hull->transform().rotation()), 0.0f, 0.5f);
}

// A block 1 m wide and 2 m tall stands on the ground; where its centre of mass sits decides whether it
// stands, falls over, or rights itself from a lean.
TEST_F(BodyTest, TheCentreOfMassDecidesWhetherABlockTipsOver) {
  Ground();
  struct Case {
    const char* name;
    std::optional<Vec2> centre;  // none: where the collider puts it
    float lean;                  // degrees, counter-clockwise, at the start
    float after;                 // the block's rotation 3 s later: near 0, below -45 or above 45
  };
  const Case cases[] = {
      {"upright, centre in the middle", std::nullopt, 0, 0},
      {"centre out beyond the right edge", Vec2{0.7f, 0}, 0, -90},
      {"centre out beyond the left edge", Vec2{-0.7f, 0}, 0, 90},
      {"leaning past its corner, centre in the middle", std::nullopt, -35, -90},
      {"leaning as far, centre low", Vec2{0, -0.9f}, -35, 0},
  };
  float x = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    x += 10;
    // Standing on its lower right corner when it leans clockwise.
    const float a = c.lean * kDegToRad;
    const Vec2 at{x + 0.5f - (0.5f * std::cos(a) + 1.0f * std::sin(a)),
                  0.5f * -std::sin(a) + 1.0f * std::cos(a)};
    SceneObject* block = Box("Block", at, {1, 2}, BodyType::Dynamic, 20);
    block->transform().SetLocalRotation(c.lean);
    auto* body = block->Get<RigidBody>();
    const float inertiaAboutCentre = body->box2dBody()->GetInertia();
    if (c.centre) {
      body->SetCenterOfMass(*c.centre);
      EXPECT_FALSE(body->autoCenterOfMass());
      EXPECT_NEAR(body->centerOfMass().x, c.centre->x, 1e-5f);
      EXPECT_NEAR(body->centerOfMass().y, c.centre->y, 1e-5f);
      const float moved = body->mass() * (c.centre->x * c.centre->x + c.centre->y * c.centre->y);
      EXPECT_NEAR(body->box2dBody()->GetInertia() - moved, inertiaAboutCentre, 1e-3f)
          << "the block spins as hard about its new centre as about the old one";
    }
    RunSeconds(3);
    const float r = DeltaAngle(0, block->transform().rotation());
    if (c.after == 0) {
      EXPECT_NEAR(r, 0, 2) << "it stands";
    } else if (c.after < 0) {
      EXPECT_LT(r, -45) << "it fell over clockwise";
    } else {
      EXPECT_GT(r, 45) << "it fell over counter-clockwise";
    }
  }
}

TEST_F(BodyTest, ASetCentreOfMassHoldsWhenCollidersChange) {
  SceneObject* fixed = Box("Fixed", {0, 5}, {2, 0.5f});
  SceneObject* automatic = Box("Auto", {10, 5}, {2, 0.5f});
  auto* set = fixed->Get<RigidBody>();
  auto* free = automatic->Get<RigidBody>();
  set->SetCenterOfMass({0.3f, -0.4f});
  for (SceneObject* o : {fixed, automatic}) {
    auto* top = o->Add<BoxCollider>();
    top->SetSize({1, 1});
    top->SetOffset({0, 1});
  }
  EXPECT_NEAR(set->centerOfMass().x, 0.3f, 1e-5f);
  EXPECT_NEAR(set->centerOfMass().y, -0.4f, 1e-5f);
  EXPECT_NEAR(set->mass(), 1, 1e-5f) << "the explicit mass holds too";
  EXPECT_GT(free->centerOfMass().y, 0.3f) << "the automatic centre rose with the new collider";

  set->SetUseAutoMass(true);
  EXPECT_NEAR(set->centerOfMass().y, -0.4f, 1e-5f) << "a set centre holds with the densities' mass";
  for (BoxCollider* b : fixed->GetAll<BoxCollider>()) platform::Destroy(b);
  RunSteps(1);
  ASSERT_TRUE(fixed->GetAll<BoxCollider>().empty());
  EXPECT_NEAR(set->centerOfMass().x, 0.3f, 1e-5f) << "and without colliders";
  set->SetAutoCenterOfMass(true);
  EXPECT_NEAR(set->centerOfMass().x, 0, 1e-5f);
  EXPECT_NEAR(set->centerOfMass().y, 0, 1e-5f);
}

TEST_F(BodyTest, AddingARigidBodyReHomesATriggerCollider) {
  SceneObject* crate = Box("Crate", {4, 0}, {1, 1}, BodyType::Static);
  auto* crateRec = crate->Add<Recorder>();
  SceneObject* probe = NewObject("Probe", {0, 0});
  auto* trigger = probe->Add<CircleCollider>();
  trigger->SetRadius(0.5f);
  trigger->SetTrigger(true);
  RunSteps(1);
  int bodies = world->bodyCount();
  EXPECT_EQ(trigger->attachedBody(), nullptr);

  auto* rb = probe->Add<RigidBody>();
  EXPECT_EQ(trigger->attachedBody(), rb);
  ASSERT_EQ(trigger->fixtures().size(), 1u);
  EXPECT_EQ(trigger->fixtures()[0]->GetBody(), rb->box2dBody());
  EXPECT_EQ(world->bodyCount(), bodies) << "the collider's own static body is gone";
  rb->SetGravityScale(0);
  rb->SetVelocity({5, 0});
  RunSeconds(1.2f);
  EXPECT_EQ(crateRec->enters, 1) << "the trigger moves with its new body";

  // Removing the body hands the collider back to a static body of its own.
  Destroy(rb);
  Frame();
  EXPECT_EQ(trigger->attachedBody(), nullptr);
  EXPECT_TRUE(trigger->attached());
}

TEST_F(BodyTest, RunTimeShapeChangesTakeEffectAtOnce) {
  SceneObject* o = NewObject("Thing", {0, 0});
  auto* box = o->Add<BoxCollider>();
  RunSteps(1);
  EXPECT_TRUE(box->OverlapPoint({0.4f, 0}));
  EXPECT_FALSE(box->OverlapPoint({1.5f, 0}));
  box->SetSize({4, 1});
  EXPECT_TRUE(box->OverlapPoint({1.5f, 0}));
  // Scale from the hierarchy; a negative scale mirrors the offset.
  box->SetOffset({1, 0});
  o->transform().SetLocalScale({-1, 1, 1});
  RunSteps(1);
  EXPECT_TRUE(box->OverlapPoint({-2.5f, 0}));
  EXPECT_FALSE(box->OverlapPoint({2.5f, 0}));

  auto* circle = o->Add<CircleCollider>();
  circle->SetRadius(3);
  EXPECT_TRUE(circle->OverlapPoint({0, 2.9f}));
  circle->SetEnabled(false);
  EXPECT_FALSE(circle->OverlapPoint({0, 2.9f}));

  // A concave outline is split into convex pieces that cover it and not its notch.
  auto* poly = o->Add<PolygonCollider>();
  poly->SetOffset({0, 10});
  poly->SetPoints({{0, 0}, {3, 0}, {3, 3}, {2, 3}, {2, 1}, {1, 1}, {1, 3}, {0, 3}});
  EXPECT_GE(poly->fixtures().size(), 2u);
  EXPECT_TRUE(poly->OverlapPoint({-0.5f, 12.5f}));   // mirrored: the left leg sits at x in [-1, 0]
  EXPECT_FALSE(poly->OverlapPoint({-1.5f, 12.5f}));  // the notch
}

TEST_F(BodyTest, ComponentsWithoutAWorldDoNothingAndAttachWhenOneExists) {
  rt.reset();
  world.reset();
  {
    Runtime lonely;
    auto o = std::make_unique<SceneObject>("Early");
    o->Add<RigidBody>();
    o->Add<BoxCollider>();
    SceneObject* placed = lonely.AddToScene(std::move(o));
    lonely.Frame(1.0f / 60);
    EXPECT_FALSE(placed->Get<Collider>()->attached());
    EXPECT_EQ(placed->Get<RigidBody>()->box2dBody(), nullptr);
    EXPECT_EQ(placed->Get<RigidBody>()->velocity(), (Vec2{0, 0}));
    PhysicsWorld late;
    lonely.AddSubsystem(&late);
    lonely.Frame(1.0f / 60);
    lonely.Frame(1.0f / 60);
    EXPECT_TRUE(placed->Get<Collider>()->attached());
    EXPECT_LT(placed->transform().position().y, 0.0f) << "it falls once the world exists";
    lonely.RemoveSubsystem(&late);
  }
}

TEST(PhysicsTypes, EveryDesignerFieldIsRegistered) {
  RegisterPhysicsTypes();
  RegisterPhysicsTypes();  // twice is fine
  auto& reg = TypeRegistry::Get();
  const std::pair<const char*, std::vector<const char*>> expected[] = {
      {"RigidBody",
       {"bodyType", "simulated", "mass", "useAutoMass", "centerOfMass", "autoCenterOfMass", "linearDrag",
        "angularDrag", "gravityScale", "continuous", "fixedRotation"}},
      {"BoxCollider", {"isTrigger", "density", "friction", "bounciness", "offset", "size", "edgeRadius"}},
      {"CircleCollider", {"radius", "offset"}},
      {"PolygonCollider", {"points"}},
      {"ChainCollider", {"points", "loop"}},
      {"FixedJoint", {"connectedBody", "anchor", "frequency", "dampingRatio"}},
      {"RevoluteJoint", {"useLimits", "limits", "useMotor", "motor", "enableCollision"}}};
  for (auto& [type, fields] : expected) {
    const TypeInfo* t = reg.Find(type);
    ASSERT_NE(t, nullptr) << type;
    ASSERT_TRUE(t->create) << type;
    for (const char* f : fields) EXPECT_NE(t->FindField(f), nullptr) << type << "." << f;
  }
  EXPECT_FALSE(reg.Find("Collider")->create) << "Collider is abstract";
  EXPECT_TRUE(reg.Find("BoxCollider")->IsA(*reg.Find("Collider")));
}

}  // namespace
}  // namespace platform::test

namespace platform::test {
namespace {

class HierarchyTest : public PhysicsTest {};

TEST_F(HierarchyTest, ChildColliderMovedByAScriptFollowsOnItsParentsBody) {
  SceneObject* hull = Box("Hull", {0, 5}, {1, 1});
  hull->Get<RigidBody>()->SetGravityScale(0);
  auto child = std::make_unique<SceneObject>("Arm");
  child->transform().SetLocalPosition({2, 0, 0});
  auto* arm = child->Add<CircleCollider>();
  arm->SetRadius(0.3f);
  SceneObject* c = hull->AddChild(std::move(child));
  rt->Activate(*c);
  EXPECT_EQ(arm->attachedBody(), hull->Get<RigidBody>()) << "attached to the nearest body up";
  EXPECT_TRUE(arm->OverlapPoint({2, 5}));
  c->transform().SetLocalPosition({-2, 0, 0});
  RunSteps(1);
  EXPECT_TRUE(arm->OverlapPoint({-2, 5}));
  EXPECT_FALSE(arm->OverlapPoint({2, 5}));
}

TEST_F(HierarchyTest, HandlersMayAddJointsAndChangeLayers) {
  PhysicsSettings s;
  s.SetLayersCollide(3, 0, false);
  world->SetSettings(s);
  Box("Floor", {0, -0.5f}, {20, 1}, BodyType::Static);
  SceneObject* a = Box("A", {0, 0.6f}, {1, 1});
  SceneObject* b = Box("B", {3, 3}, {1, 1});
  b->Get<RigidBody>()->SetGravityScale(0);
  auto* rec = a->Add<Recorder>();
  FixedJoint* made = nullptr;
  rec->onBegin = [&](const Collision&) {
    if (made) return;
    made = a->Add<FixedJoint>();
    made->SetConnectedBody(b->Get<RigidBody>());
    a->layer = 3;  // passes through the floor from the next step
  };
  RunSeconds(0.5f);
  ASSERT_NE(made, nullptr);
  ASSERT_NE(made->box2dJoint(), nullptr);
  RunSeconds(1);
  // A fell through the floor on its new layer, and B, welded to it where it was, came along.
  EXPECT_LT(a->transform().position().y, -1.0f);
  Vec2 offset = a->transform().InverseTransformPoint(b->transform().position().xy());
  EXPECT_NEAR(offset.x, 3.0f, 0.1f);
  EXPECT_NEAR(offset.y, 2.4f, 0.1f);
  EXPECT_NEAR(DeltaAngle(a->transform().rotation(), b->transform().rotation()), 0.0f, 2.0f);
}

TEST_F(BodyTest, PerfReportKeepsTheRunsPeaksBesideTheValuesNow) {
  Ground();
  std::vector<SceneObject*> boxes;
  for (int i = 0; i < 10; ++i)
    boxes.push_back(Box("Box" + std::to_string(i), {2.5f + i * 5.0f, 0.55f}, {1, 1}));
  RunSteps(10);  // landed mid-edge of the ground chain, one contact each, none asleep yet
  const int bodies = world->bodyCount(), awake = world->awakeBodyCount(), contacts = world->contactCount();
  ASSERT_EQ(awake, 10);
  ASSERT_EQ(contacts, 10);
  for (int i = 0; i < 7; ++i) Destroy(boxes[i]);
  RunSteps(3);
  nlohmann::json perf = world->PerfReport();
  EXPECT_EQ(perf["bodies"], bodies - 7);
  EXPECT_EQ(perf["awakeBodies"], 3);
  EXPECT_EQ(perf["contacts"], 3);
  EXPECT_EQ(perf["maxBodies"], bodies);
  EXPECT_EQ(perf["maxAwakeBodies"], 10);
  EXPECT_EQ(perf["maxContacts"], 10);
}

// An object blown to a place that is not a number (a joint that flung it, then switched off and on
// again) comes back without a body instead of aborting inside Box2D, and says so once.
TEST_F(BodyTest, AnObjectAtAPlaceThatIsNotANumberGetsNoBodyAndOneError) {
  std::vector<std::string> errors;
  const int sink = Log::AddSink([&](LogLevel level, std::string_view line) {
    if (level == LogLevel::Error) errors.emplace_back(line);
  });
  for (Vec2 at : {Vec2{std::nanf(""), 0}, Vec2{0, INFINITY}}) {
    SCOPED_TRACE(testing::Message() << at.x << ", " << at.y);
    errors.clear();
    SceneObject* o = Box("Lost", {0, 0}, {1, 1});
    o->SetActive(false);
    o->transform().SetLocalPosition({at.x, at.y, 0});
    o->SetActive(true);
    rt->Frame(1.0f / 60);
    EXPECT_EQ(o->Get<RigidBody>()->box2dBody(), nullptr);
    o->SetActive(false);
    o->SetActive(true);
    rt->Frame(1.0f / 60);
    ASSERT_EQ(errors.size(), 1u) << "one error however often it comes back";
    EXPECT_NE(errors[0].find("Lost"), std::string::npos) << errors[0];
  }
  Log::RemoveSink(sink);
  SceneObject* fine = Box("Fine", {0, 5}, {1, 1});
  rt->Frame(1.0f / 60);
  EXPECT_NE(fine->Get<RigidBody>()->box2dBody(), nullptr) << "an ordinary body is still made";
}

}  // namespace
}  // namespace platform::test

namespace platform::test {
namespace {

// A body whose state runs away is taken out after the step it happened in, with one error naming it, and
// forces or velocities that are not numbers never reach Box2D (a body at such a place overlaps every
// other in the broad phase and drags all of them along within the step): the bodies beside it rest on.
TEST_F(BodyTest, ARunawayBodyIsTakenOutAndNoNumberThatIsNotFiniteReachesTheWorld) {
  struct Case {
    const char* name;
    Vec2 force, velocity;
    bool takenOut;
  };
  const Case cases[] = {{"a force that is not a number", {std::nanf(""), 0}, {}, false},
                        {"an infinite velocity", {}, {0, INFINITY}, false},
                        {"a flight out of the world's limits", {}, {0, 90}, true}};
  PhysicsSettings limited = world->settings();
  limited.worldLimit = 40;
  world->SetSettings(limited);
  Ground();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<std::string> errors;
    const int sink = Log::AddSink([&](LogLevel level, std::string_view line) {
      if (level == LogLevel::Error) errors.emplace_back(line);
    });
    std::vector<SceneObject*> boxes;
    for (float x : {-3.0f, 0.0f, 3.0f}) boxes.push_back(Box("Box", {x, 0.5f}, {1, 1}));
    SceneObject* above = Box("Runaway", {0, 1.5f}, {1, 1});
    RunSeconds(0.5f);
    RigidBody* runaway = above->Get<RigidBody>();
    runaway->ApplyForce(c.force);
    if (c.velocity.y != 0) {
      runaway->SetGravityScale(0);
      runaway->SetVelocity(c.velocity);
    }
    RunSeconds(1.0f);
    EXPECT_EQ(runaway->takenOut(), c.takenOut);
    EXPECT_EQ(runaway->box2dBody() == nullptr, c.takenOut);
    Vec3 kept = above->transform().position();
    EXPECT_TRUE(std::isfinite(kept.x) && std::isfinite(kept.y) && std::fabs(kept.y) <= 40)
        << "the object keeps a sound place";
    for (SceneObject* box : boxes) {
      RigidBody* body = box->Get<RigidBody>();
      EXPECT_FALSE(body->takenOut());
      EXPECT_TRUE(std::isfinite(body->velocity().x) && std::isfinite(body->velocity().y));
      EXPECT_NEAR(box->transform().position().y, 0.5f, 0.05f) << "the boxes rest as before";
    }
    above->SetActive(false);
    above->SetActive(true);
    RunSeconds(0.2f);
    if (c.takenOut) EXPECT_EQ(runaway->box2dBody(), nullptr) << "taken out for good";
    ASSERT_EQ(errors.size(), 1u) << testing::PrintToString(errors);
    EXPECT_EQ(errors[0].rfind("Runaway:", 0), 0u) << errors[0];
    Log::RemoveSink(sink);
    for (SceneObject* o : boxes) Destroy(o);
    Destroy(above);
    Frame();
  }
  EXPECT_EQ(world->PerfReport()["takenOutBodies"], 1);
}

}  // namespace
}  // namespace platform::test
