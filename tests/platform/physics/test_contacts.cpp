/*
 * Runs small physics scenes and checks which contact and trigger callbacks the objects hear, how
 * often and in which step. A Recorder on an object counts what that object is told, and its
 * counters add up over the whole scene, so later checks compare against a value read earlier or
 * expect the running total. Several contact tests start from the same dropped box, while the layer
 * tests change the collision matrix before any object exists. The parser tests at the end need no
 * world and feed JSON straight to the settings reader.
 */
#include <cmath>
#include <string>

#include "tests/platform/physics/fixture.h"

namespace platform::test {
namespace {

// The pointers refer to objects of the current scene and are overwritten by each DropBox call, so
// they are valid only until those objects are destroyed.
class ContactTest : public PhysicsTest {
 protected:
  /// A static floor (top at y = 0) and a 1x1 box whose bottom is `drop` above it.
  void DropBox(float drop) {
    floor = Box("Floor", {0, -0.5f}, {20, 1}, BodyType::Static);
    floorRec = floor->Add<Recorder>();
    // Positions are centres: a drop of 5 puts the box centre at 5.5 and its bottom at 5.
    box = Box("Box", {0, drop + 0.5f}, {1, 1});
    boxRec = box->Add<Recorder>();
  }
  SceneObject* floor = nullptr;
  SceneObject* box = nullptr;
  Recorder* floorRec = nullptr;
  Recorder* boxRec = nullptr;
};

TEST_F(ContactTest, BeginOnceStayEveryStepWithPointsAndImpactVelocity) {
  DropBox(5);
  // Falling 5 units takes sqrt(2 * 5 / 9.81), about 1 s, which leaves roughly half a second of
  // contact before the checks.
  RunSeconds(1.5f);
  // Stops the test on failure, because others.back() below needs at least one recorded begin.
  ASSERT_EQ(boxRec->begins, 1);
  EXPECT_EQ(floorRec->begins, 1);
  // Other minus this, recorded before the solver stops the box: sqrt(2 g h) = 9.9 upwards for the box.
  EXPECT_NEAR(boxRec->beginRelativeVelocity.y, 9.9f, 0.3f);
  // The length equals the vertical part, so the impact velocity has no sideways component.
  EXPECT_NEAR(boxRec->beginRelativeVelocity.Length(), 9.9f, 0.3f);
  EXPECT_NEAR(floorRec->beginRelativeVelocity.y, -9.9f, 0.3f);
  EXPECT_EQ(boxRec->others.back(), floor->Get<Collider>());

  int stepsAtBegin = boxRec->beginStep;
  RunSteps(40);  // the box comes to rest flat
  EXPECT_EQ(boxRec->begins, 1) << "a resting box does not begin again";
  // The step of the begin brings no stay of its own: a begin in step 60 with 100 steps run gives
  // 40 stays.
  EXPECT_EQ(boxRec->stays, boxRec->steps - stepsAtBegin) << "one stay per step after the begin";
  EXPECT_EQ(floorRec->stays, boxRec->stays);
  EXPECT_EQ(boxRec->lastPointCount, 2) << "a box flat on a box touches at two points";
  EXPECT_EQ(boxRec->ends, 0);

  // Separation: thrown up, the pair ends once.
  box->Get<RigidBody>()->SetVelocity({0, 8});
  // A launch at 8 stays airborne for about 2 * 8 / 9.81 = 1.6 s, so the box must not land again
  // within these 15 steps, or a second begin would spoil the counts.
  RunSteps(10);
  EXPECT_EQ(boxRec->ends, 1);
  EXPECT_EQ(floorRec->ends, 1);
  int staysAtEnd = boxRec->stays;
  RunSteps(5);
  EXPECT_EQ(boxRec->stays, staysAtEnd) << "no stays after the end";
}

TEST_F(ContactTest, EndsWhenEitherSideIsDisabledDeactivatedOrDestroyed) {
  enum Action { DisableBoxCollider, DisableFloorCollider, DeactivateBox, DeactivateFloor, DestroyBox };
  const std::pair<Action, const char*> cases[] = {{DisableBoxCollider, "disable the box's collider"},
                                                  {DisableFloorCollider, "disable the floor's collider"},
                                                  {DeactivateBox, "deactivate the box"},
                                                  {DeactivateFloor, "deactivate the floor"},
                                                  {DestroyBox, "destroy the box"}};
  // Each case builds a fresh floor and box, so every count starts from zero.
  for (auto [action, name] : cases) {
    SCOPED_TRACE(name);
    DropBox(0.2f);
    RunSeconds(1);
    ASSERT_EQ(boxRec->begins, 1);
    ASSERT_EQ(boxRec->ends, 0);
    switch (action) {
      case DisableBoxCollider:
        box->Get<Collider>()->SetEnabled(false);
        break;
      case DisableFloorCollider:
        floor->Get<Collider>()->SetEnabled(false);
        break;
      case DeactivateBox:
        box->SetActive(false);
        break;
      case DeactivateFloor:
        floor->SetActive(false);
        break;
      case DestroyBox:
        Destroy(box);
        break;
    }
    RunSteps(2);
    // The surviving (active) side hears the end exactly once; a deactivated side hears nothing.
    if (action != DeactivateFloor) {
      EXPECT_EQ(floorRec->ends, 1);
    }
    // In the DestroyBox case boxRec went away with its object and must not be read.
    if (action != DeactivateBox && action != DestroyBox) {
      EXPECT_EQ(boxRec->ends, 1);
    }
    int floorStays = floorRec->stays;
    RunSteps(3);
    EXPECT_EQ(floorRec->stays, floorStays) << "no stays once ended";
    // Clean up for the next case.
    if (action != DestroyBox) Destroy(box);
    Destroy(floor);
    // The next DropBox uses the same positions, so the destruction has to take effect first; a
    // leftover floor would touch the new box and add to its counts.
    Frame();
  }
}

TEST_F(ContactTest, HandlersMayDestroyTheOtherDisableTheirOwnColliderAndSpawnBodies) {
  DropBox(0.5f);
  // The box destroys the floor it hits and spawns a new body from inside the handler.
  SceneObject* spawned = nullptr;
  // The lambda captures locals by reference, so it may only run while this test body is active.
  // The check on spawned keeps it to one new body.
  boxRec->onBegin = [&](const Collision& c) {
    Destroy(c.otherObject);
    if (!spawned) spawned = Box("Spawned", {5, 5}, {1, 1});
  };
  // The floor answers by switching its own collider off in the same dispatch.
  floorRec->onBegin = [&](const Collision& c) { c.collider->SetEnabled(false); };
  RunSeconds(1);
  EXPECT_EQ(boxRec->begins, 1);
  // The pair has two reasons to end, the destroyed floor and its disabled collider, yet the box
  // hears a single end.
  EXPECT_EQ(boxRec->ends, 1) << "disabling a collider inside a handler ends the pair";
  ASSERT_NE(spawned, nullptr);
  EXPECT_TRUE(spawned->Get<Collider>()->attached());
  EXPECT_EQ(FindByName("Floor"), nullptr);
  // The box falls freely now and nothing dangles.
  float y = box->transform().position().y;
  RunSeconds(0.5f);
  EXPECT_LT(box->transform().position().y, y - 0.5f);
}

TEST_F(ContactTest, ChildrenOfAChainAreOnePair) {
  Ground(-10, 60, 0, 140);  // 0.5 units per edge
  SceneObject* ball = NewObject("Ball", {0, 0.6f});
  ball->Add<RigidBody>();
  ball->Add<CircleCollider>()->SetRadius(0.5f);
  ball->Get<RigidBody>()->SetVelocity({8, 0});
  auto* rec = ball->Add<Recorder>();
  RunSeconds(2);
  // Each chain edge is a separate contact in Box2D, and reaching x = 8 takes the ball over more
  // than ten of them. Passing raw contacts on would therefore give many begins and ends.
  EXPECT_GT(ball->transform().position().x, 8.0f) << "the ball rolled over many edges";
  EXPECT_EQ(rec->begins, 1);
  EXPECT_EQ(rec->ends, 0);
  EXPECT_GE(rec->lastPointCount, 1);
}

// ---- triggers ----

class Mover : public Behaviour {
 public:
  // In units per second, since OnFrame scales it by the frame time.
  Vec2 velocity;
  void OnFrame() override { transform().SetPosition(transform().position().xy() + velocity * Time::delta); }
};

TEST_F(ContactTest, MovingStaticTriggerReportsEnterStayExit) {
  SceneObject* zone = NewObject("Zone", {0, 0});
  auto* trigger = zone->Add<BoxCollider>();
  trigger->SetSize({2, 2});
  trigger->SetTrigger(true);
  zone->Add<Mover>()->velocity = {0.5f, 0};
  auto* zoneRec = zone->Add<Recorder>();

  SceneObject* ball = NewObject("Ball", {-4, 0});
  auto* rb = ball->Add<RigidBody>();
  // Without gravity the ball keeps a straight path at exactly 4, which the velocity check at the
  // end relies on.
  rb->SetGravityScale(0);
  rb->SetVelocity({4, 0});
  ball->Add<CircleCollider>()->SetRadius(0.25f);
  auto* ballRec = ball->Add<Recorder>();

  // The ball gains 3.5 units per second on the zone and they touch while their centres are within
  // 1 + 0.25 units. Starting 4 apart, it enters after about 2.75 / 3.5 = 0.8 s and leaves after
  // 5.25 / 3.5 = 1.5 s.
  RunSeconds(3);
  EXPECT_EQ(ballRec->enters, 1);
  EXPECT_EQ(ballRec->exits, 1);
  EXPECT_EQ(zoneRec->enters, 1);
  EXPECT_EQ(zoneRec->exits, 1);
  EXPECT_EQ(ballRec->begins, 0) << "a trigger reports no contacts";
  EXPECT_GT(ballRec->exitStep, ballRec->enterStep);
  // Neither the enter step nor the exit step counts as a stay: entering in step 40 and leaving in
  // step 75 gives 34 stays.
  EXPECT_EQ(ballRec->triggerStays, ballRec->exitStep - ballRec->enterStep - 1) << "a stay every step between";
  EXPECT_EQ(zoneRec->triggerStays, ballRec->triggerStays);
  EXPECT_NEAR(rb->velocity().x, 4.0f, 1e-4f) << "a trigger pushes nothing";
}

TEST_F(ContactTest, TriggerMovedOntoASleepingBodyWakesIt) {
  Box("Floor", {0, -0.5f}, {40, 1}, BodyType::Static);
  SceneObject* crate = Box("Crate", {0, 0.5f}, {1, 1});
  auto* crateRec = crate->Add<Recorder>();
  RunSeconds(2);
  ASSERT_FALSE(crate->Get<RigidBody>()->IsAwake()) << "the crate fell asleep";
  SceneObject* zone = NewObject("Zone", {10, 0.5f});
  auto* trigger = zone->Add<BoxCollider>();
  trigger->SetTrigger(true);
  // The trigger first settles far from the crate, so the enter below comes from the move and not
  // from its creation.
  RunSteps(2);
  // Box2D updates a contact only if one of its bodies is awake and not static, so without waking
  // the crate this overlap would go unnoticed.
  zone->transform().SetPosition(Vec2{0, 0.5f});
  RunSteps(2);
  EXPECT_EQ(crateRec->enters, 1);
  // Switching the trigger off and on reports a new enter.
  trigger->SetEnabled(false);
  RunSteps(2);
  EXPECT_EQ(crateRec->exits, 1);
  trigger->SetEnabled(true);
  RunSteps(2);
  EXPECT_EQ(crateRec->enters, 2);
}

TEST_F(ContactTest, TriggerHearsTheExitOfABodyDestroyedInsideIt) {
  SceneObject* zone = NewObject("Zone", {0, 0});
  auto* trigger = zone->Add<BoxCollider>();
  trigger->SetSize({4, 4});
  trigger->SetTrigger(true);
  auto* zoneRec = zone->Add<Recorder>();
  SceneObject* ball = NewObject("Ball", {0, 0});
  ball->Add<RigidBody>()->SetGravityScale(0);
  auto* ballCollider = ball->Add<CircleCollider>();
  Collider* exited = nullptr;
  struct ExitProbe : Behaviour {
    Collider** out;
    void OnTriggerExit(Collider& other) override { *out = &other; }
  };
  zone->Add<ExitProbe>()->out = &exited;
  RunSteps(2);
  ASSERT_EQ(zoneRec->enters, 1);
  Destroy(ball);
  Frame();
  EXPECT_EQ(zoneRec->exits, 1);
  // Only the addresses are compared; the ball is gone by now, so neither pointer may be
  // dereferenced.
  EXPECT_EQ(exited, ballCollider) << "reported while the leaving collider still existed";
  int stays = zoneRec->triggerStays;
  RunSteps(3);
  EXPECT_EQ(zoneRec->exits, 1);
  EXPECT_EQ(zoneRec->triggerStays, stays) << "nothing after the exit";
}

// ---- the layer matrix ----

class MatrixTest : public PhysicsTest {
 protected:
  // The base fixture has to create the world in its own constructor, since it is already used
  // here. Layer pairs not named keep their default.
  MatrixTest() {
    PhysicsSettings s;
    s.SetLayersCollide(8, 9, false);
    s.SetLayersCollide(0, 9, false);
    world->SetSettings(s);
  }
};

TEST_F(MatrixTest, LayersSetApartPassThroughAndALayerChangeActsAtTheNextStep) {
  SceneObject* floor = Box("Floor", {0, -0.5f}, {20, 1}, BodyType::Static);
  floor->layer = 8;
  SceneObject* ghost = Box("Ghost", {-3, 1}, {1, 1});
  ghost->layer = 9;
  SceneObject* crate = Box("Crate", {3, 1}, {1, 1});
  crate->layer = 10;
  auto* crateRec = crate->Add<Recorder>();
  RunSeconds(1.5f);
  EXPECT_LT(ghost->transform().position().y, -2.0f) << "layers 8 and 9 do not collide";
  EXPECT_NEAR(crate->transform().position().y, 0.5f, 0.05f) << "layers 8 and 10 do";
  ASSERT_EQ(crateRec->begins, 1);

  // The crate is resting on the floor, so this turns a touching pair from 8 and 10 into 8 and 9,
  // which must end without any movement.
  crate->layer = 9;
  RunSteps(1);
  EXPECT_EQ(crateRec->ends, 1) << "the new layer applies at the next step";
  RunSeconds(1);
  EXPECT_LT(crate->transform().position().y, -1.0f);
}

TEST(PhysicsSettingsParse, ReadsGravityAndASymmetricMatrix) {
  std::vector<std::string> rows(32, std::string(32, '1'));
  // A pair of layers occupies two mirrored cells, and both must change or the parser rejects the
  // matrix.
  rows[8][9] = rows[9][8] = '0';
  PhysicsSettings s = ParsePhysicsSettings({{"gravity", {0, -20}}, {"collisionMatrix", rows}});
  EXPECT_EQ(s.gravity, (Vec2{0, -20}));
  EXPECT_FALSE(s.LayersCollide(8, 9));
  EXPECT_FALSE(s.LayersCollide(9, 8));
  EXPECT_TRUE(s.LayersCollide(8, 8));
  EXPECT_TRUE(s.LayersCollide(0, 31));
  // Settings without a matrix fall back to the defaults, where a layer collides with itself.
  EXPECT_TRUE(ParsePhysicsSettings(nlohmann::json::object()).LayersCollide(2, 2));
}

TEST(PhysicsSettingsParse, RejectsBadMatricesWithAClearMessage) {
  std::vector<std::string> good(32, std::string(32, '1'));
  // Returns an empty string when parsing succeeds; no expected text is found in it, so wrongly
  // accepted input fails the test.
  auto message = [](const nlohmann::json& j) {
    try {
      ParsePhysicsSettings(j);
    } catch (const std::invalid_argument& e) {
      return std::string(e.what());
    }
    return std::string();
  };
  auto asym = good;
  // The mirrored cell, row 7 column 3, stays '1'. The message counts from zero and names the cell
  // reached first in row order.
  asym[3][7] = '0';
  auto shortRow = good;
  shortRow[5] = std::string(31, '1');
  auto badChar = good;
  badChar[1][2] = 'x';
  const std::pair<nlohmann::json, const char*> cases[] = {
      {{{"collisionMatrix", std::vector<std::string>(31, std::string(32, '1'))}}, "32 rows"},
      {{{"collisionMatrix", asym}}, "not symmetric: row 3 column 7"},
      {{{"collisionMatrix", shortRow}}, "row 5"},
      {{{"collisionMatrix", badChar}}, "row 1 column 2"},
      {{{"gravity", {0}}}, "gravity"}};
  for (auto& [json, expected] : cases) {
    std::string m = message(json);
    EXPECT_NE(m.find(expected), std::string::npos)
        << "message: \"" << m << "\", expected to mention " << expected;
  }
}

}  // namespace
}  // namespace platform::test
