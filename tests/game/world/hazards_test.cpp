// Saws, activation areas, the scene-sound mute, the contact counters and the presentation helpers.

#include <gtest/gtest.h>

#include "platform/render/camera.h"
#include "tests/game/world/world_fixture.h"

namespace test {
namespace {

/// Stands in for an enemy limb until the enemies exist: a component of the registered type "StickPart"
/// (the real one when it is registered, else this).
class LimbStandIn : public platform::Behaviour {};
/// The same for "Enemy".
class EnemyStandIn : public platform::Behaviour {};

// Goes through the registry, so a test gets whichever type currently holds the name. An unknown
// name, or a type with no create function, gives null and leaves the object as it was.
platform::Component* AddByTypeName(platform::SceneObject& o, const std::string& name) {
  const platform::TypeInfo* info = platform::TypeRegistry::Get().Find(name);
  if (!info || !info->create) return nullptr;
  return o.AttachComponent(info->create());
}

// The builders return raw pointers into trees they have handed to the scene, so a pointer is good
// only until its object is destroyed.
class HazardTest : public WorldTest {
 protected:
  void SetUp() override {
    WorldTest::SetUp();
    auto& reg = platform::TypeRegistry::Get();
    // Registers only while the name is free, so a type that already holds it stays the one
    // AddByTypeName creates.
    if (!reg.Find("StickPart")) reg.Register<LimbStandIn, platform::Behaviour>("StickPart");
    if (!reg.Find("Enemy")) reg.Register<EnemyStandIn, platform::Behaviour>("Enemy");
  }
  /// A saw disc on a wheel joint from a static hub, spinning at `speed` degrees per second.
  struct FixtureSaw {
    // The disc is a child of the hub, while the joint sits on the hub itself: joint->object() is
    // the hub, and destroying it removes the whole saw.
    platform::SceneObject* disc;
    platform::WheelJoint* joint;
    game::Saw* saw;
    game::SawHandler* handler;
  };
  // The whole tree, joint included, is built before it enters the scene, so the handler can find
  // its joint in the first frame.
  FixtureSaw MakeSaw(platform::Vec2 at, float speed, bool inverse = false, float reducer = 1) {
    auto hub = std::make_unique<platform::SceneObject>("SawHub");
    hub->transform().SetLocalPosition({at.x, at.y, 0});
    hub->Add<platform::RigidBody>()->SetBodyType(platform::BodyType::Static);
    platform::SceneObject* disc = hub->CreateChild("Saw");
    auto* body = disc->Add<platform::RigidBody>();
    body->SetMass(5);
    // Without gravity the disc does not sag on the joint's spring.
    body->SetGravityScale(0);
    disc->Add<platform::CircleCollider>()->SetRadius(1.0f);
    auto* saw = disc->Add<game::Saw>();
    saw->sounds = {Clip("saw", 0.4f)};
    auto* handler = disc->Add<game::SawHandler>();
    handler->inverse = inverse;
    handler->reducer = reducer;
    auto* joint = hub->Add<platform::WheelJoint>();
    joint->SetConnectedBody(platform::Ref<platform::RigidBody>(body));
    // The second value is the torque limit, which the handler has to leave as it is.
    joint->SetMotor({speed, 10000});
    rt->AddToScene(std::move(hub));
    return {disc, joint, saw, handler};
  }
  // With isLimb false the body is the same but lacks the "StickPart" component, so only that
  // component separates a silent contact from a cutting sound.
  platform::SceneObject* Limb(platform::Vec2 at, platform::Vec2 velocity, bool isLimb = true) {
    auto o = std::make_unique<platform::SceneObject>("Limb");
    o->transform().SetLocalPosition({at.x, at.y, 0});
    auto* body = o->Add<platform::RigidBody>();
    body->SetGravityScale(0);
    o->Add<platform::BoxCollider>()->SetSize({0.4f, 0.4f});
    if (isLimb) AddByTypeName(*o, "StickPart");
    platform::SceneObject* placed = rt->AddToScene(std::move(o));
    body->SetVelocity(velocity);
    return placed;
  }
};

TEST_F(HazardTest, ASawMakesOneCuttingSoundAtATimeForLimbsOnly) {
  auto s = MakeSaw({0, 5}, -300);
  Frames(1);
  // The box has 4 - 1 (disc radius) - 0.2 (half its width) = 2.8 units to go, so at 10 units/s it
  // hits after about 0.28 s, within the 0.4 s run.
  Limb({-4, 5}, {0, 0}, false)->Get<platform::RigidBody>()->SetVelocity({10, 0});
  Run(0.4f);
  EXPECT_FALSE(s.saw->source) << "a contact with anything but a limb is silent";
  Limb({4, 5}, {-10, 0});
  Run(0.4f);
  ASSERT_TRUE(s.saw->source);
  // Kept to compare identity: a replaced sound would be a different source.
  platform::SoundSource* first = s.saw->source.get();
  EXPECT_TRUE(first->spatial);
  Limb({4, 5}, {-10, 0});
  Run(0.2f);
  EXPECT_EQ(s.saw->source.get(), first) << "no second sound while the first lives";
  // A 0.4 s clip plus half a second is 0.9 s. By the end of this run about 1.5 s have passed since
  // the first cut.
  Run(1.2f);
  EXPECT_FALSE(s.saw->source) << "the sound manager destroyed it half a second after its clip";
  Limb({4, 5}, {-10, 0});
  Run(0.4f);
  EXPECT_TRUE(s.saw->source);
}

TEST_F(HazardTest, TheSawHandlerRewritesTheMotorOfItsJointEveryFrame) {
  struct Case {
    bool inverse;
    float reducer;
    float speed;
    float expected;
  };
  // The speed is divided by the reducer and then, if inverse, negated: -300 / 2 = -150, which
  // becomes 150. The last case shows that a reducer of 1 leaves the motor alone, even with inverse
  // set.
  const Case cases[] = {
      {true, 2, -300, 150}, {false, 2, -300, -150}, {false, 1, -300, -300}, {true, 1, 200, 200}};
  for (const Case& c : cases) {
    auto s = MakeSaw({0, 0}, c.speed, c.inverse, c.reducer);
    // Exactly one frame, because a second one would divide the result again.
    Frames(1);
    EXPECT_EQ(s.handler->wj2d.get(), s.joint);
    EXPECT_FLOAT_EQ(s.joint->motor().motorSpeed, c.expected)
        << c.inverse << " " << c.reducer << " " << c.speed;
    EXPECT_FLOAT_EQ(s.joint->motor().maxMotorTorque, 10000);
    // Takes hub and disc away together, and the frame after it lets the removal finish before the
    // next saw is built in the same place.
    platform::Destroy(&s.joint->object());
    Frames(1);
  }
  // Every frame: a reducer above 1 keeps dividing, so the saw stops at once.
  auto s = MakeSaw({0, 0}, -300, false, 10);
  // Three divisions by 10: -300, -30, -3, -0.3.
  Frames(3);
  EXPECT_NEAR(s.joint->motor().motorSpeed, -0.3f, 1e-4);
}

TEST_F(HazardTest, TheSawHandlerTakesTheJointThatSpinsItsOwnSaw) {
  // Joints that spin something else, or nothing, come first in the scene.
  auto other = MakeSaw({20, 0}, -500);
  // With its own handler off, only the handler under test could change this motor from -500.
  other.handler->SetEnabled(false);
  auto* hub = MakeObject("EmptyHub", {40, 0, 0});
  hub->Add<platform::RigidBody>()->SetBodyType(platform::BodyType::Static);
  // This joint has no connected body, so the search has to get past an empty reference as well as
  // a wrong one.
  auto* loose = hub->Add<platform::WheelJoint>();
  loose->SetMotor({-700, 10000});
  auto s = MakeSaw({0, 0}, -300, true, 2);
  Frames(1);
  EXPECT_EQ(s.handler->wj2d.get(), s.joint);
  EXPECT_FLOAT_EQ(s.joint->motor().motorSpeed, 150);
  EXPECT_FLOAT_EQ(other.joint->motor().motorSpeed, -500) << "another saw's joint is left alone";
  EXPECT_FLOAT_EQ(loose->motor().motorSpeed, -700);
}

TEST_F(HazardTest, ASawNoJointConnectsToDoesNothing) {
  auto* loose = MakeObject("LooseSaw");
  auto* handler = loose->Add<game::SawHandler>();
  handler->reducer = 2;
  // The second frame runs the handler again after its first search has found nothing.
  Frames(2);
  EXPECT_FALSE(handler->wj2d);
}

TEST_F(HazardTest, AnActivationAreaHoldsItsObjectsOffUntilEveryCarEntry) {
  Ground();
  auto car = MakeCar({-30, 1});
  auto* obstacle = MakeObstacle({10, 0}, 3);
  auto* tower = MakeStructure<game::Tower>({14, 0}, 3, {3, 6}, 0, "Tower");
  auto* enemy = MakeObject("Enemy", {12, 1, 0});
  enemy->Add<platform::BoxCollider>()->SetSize({1, 2});
  AddByTypeName(*enemy, "Enemy");
  auto* outside = MakeObstacle({60, 0}, 2);
  auto* area = MakeObject("Activator", {0, 3, 0});
  auto* box = area->Add<platform::BoxCollider>();
  box->SetTrigger(true);
  // Centred on (0, 3), the area spans x -20 to 20 and y -2 to 8. The obstacle at 10, the enemy at
  // 12 and the tower at 14 lie inside; the obstacle at 60 and the car at -30 do not.
  box->SetSize({40, 10});
  auto* activator = area->Add<game::ActivatorObjects>();
  Frames(1);
  EXPECT_TRUE(obstacle->object().activeSelf()) << "the area waits one frame before it looks";
  Frames(1);
  EXPECT_FALSE(obstacle->object().activeSelf());
  EXPECT_FALSE(tower->object().activeSelf());
  EXPECT_FALSE(enemy->activeSelf());
  EXPECT_TRUE(outside->object().activeSelf());
  // Exactly the obstacle, the tower and the enemy: the ground and the outside obstacle are not
  // collected.
  EXPECT_EQ(activator->objects.size(), 3u);

  // Something that is not a part of the car: nothing happens.
  Limb({-3, 2}, {10, 0}, false);
  Run(0.5f);
  EXPECT_FALSE(obstacle->object().activeSelf());

  // 0.6 s at 20 units/s is 12 units, which takes the car from -30 to about -18, past the area's
  // left edge at -20.
  car.body->SetVelocity({20, 0});
  Run(0.6f);
  EXPECT_TRUE(obstacle->object().activeSelf());
  EXPECT_TRUE(tower->object().activeSelf());
  EXPECT_TRUE(enemy->activeSelf());

  // Out and in again: an obstacle that went off since comes back.
  car.body->SetVelocity({0, 0});
  obstacle->object().SetActive(false);
  MoveCar(car, {-40, 1});
  // The steps spent outside let physics report the end of the contact; without them the move back
  // would not count as a new entry.
  Run(0.2f);
  MoveCar(car, {0, 1});
  Run(0.2f);
  EXPECT_TRUE(obstacle->object().activeSelf());
}

TEST_F(HazardTest, AnActivationAreaTurnedByItsAngleHoldsWhatLiesInsideTheTurnedBox) {
  for (float angle : {0.0f, 90.0f}) {
    SCOPED_TRACE(angle);
    // Each angle starts from an empty scene, so the previous area cannot hold the new obstacles.
    // The car stands far to the left, where it cannot enter the area and switch them on.
    rt->LoadSceneNow("Empty");
    PlaceSoundsManager();
    MakeCar({-100, 1});
    // A long, narrow area high above the ground, and one obstacle along each of its axes.
    auto* along = MakeObstacle({15, 50}, 1);
    auto* across = MakeObstacle({0, 65}, 1);
    auto* area = MakeObject("Activator", {0, 50, 0});
    area->transform().SetLocalRotation(angle);
    auto* box = area->Add<platform::BoxCollider>();
    box->SetTrigger(true);
    // At 0 degrees the box covers x -20 to 20 and y 48 to 52, which holds (15, 50). At 90 degrees
    // it covers x -2 to 2 and y 30 to 70, which holds (0, 65) instead.
    box->SetSize({40, 4});
    area->Add<game::ActivatorObjects>();
    Frames(2);
    // A held obstacle is inactive, so each one is active at the angle that leaves it outside.
    EXPECT_EQ(along->object().activeSelf(), angle != 0);
    EXPECT_EQ(across->object().activeSelf(), angle == 0);
  }
}

TEST_F(HazardTest, EbayjaZatichkaMutesItsSourceWhileSoundIsOff) {
  auto* o = MakeObject("Ambience");
  auto* source = o->Add<platform::SoundSource>();
  source->clip = Clip("wind", 2.0f);
  source->loop = true;
  o->Add<game::EbayjaZatichka>();
  source->Play();
  game::SoundsManager::SetEnabled(false);
  Frames(1);
  EXPECT_EQ(source->volume, 0.0f);
  // Muting changes only the volume; the loop runs on and is heard again once sound is back.
  EXPECT_TRUE(source->isPlaying());
  game::SoundsManager::SetEnabled(true);
  Frames(1);
  EXPECT_EQ(source->volume, 1.0f);
}

TEST_F(HazardTest, ContactCountersCountBeginsMinusEndsAndADisabledTouchingCounter) {
  Ground();
  // Half the box's height is 0.25, so it starts with its underside at y 0.
  auto* box = MakeObject("Box", {0, 0.25f, 0});
  box->Add<platform::RigidBody>();
  box->Add<platform::BoxCollider>()->SetSize({0.5f, 0.5f});
  auto* optimizer = MakeObject("Optimizator")->Add<game::Optimizator>();
  // The checks right below run without a frame in between, so the routine must attach the counters
  // and log the first total as soon as it is started.
  optimizer->StartRoutine(optimizer->CheckActiveRigidbody());
  EXPECT_NE(box->Get<game::CollisionContactCounter>(), nullptr);
  EXPECT_EQ(CountLog("колууумус - 0"), 1);
  Run(0.6f);
  EXPECT_EQ(game::CollisionContactCounter::value, 1);
  EXPECT_EQ(CountLog("колууумус - 1"), 1);
  // The value is static and outlives the component, so a counter switched off while touching has
  // to take its open contact back, or the total would stay one too high.
  box->Get<game::CollisionContactCounter>()->SetEnabled(false);
  EXPECT_EQ(game::CollisionContactCounter::value, 0);
}

TEST_F(HazardTest, FollowKeepsItsOffsetFromTheTarget) {
  auto* target = MakeObject("Target", {3, 4, 0});
  auto* follower = MakeObject("Follower")->Add<game::Follow>();
  follower->target = target;
  follower->offset = {1, -2, 5};
  Frames(1);
  platform::Vec3 p = follower->transform().position();
  EXPECT_FLOAT_EQ(p.x, 4);
  EXPECT_FLOAT_EQ(p.y, 2);
  EXPECT_FLOAT_EQ(p.z, 5);
}

class StripTest : public HazardTest {
 protected:
  void SetUp() override {
    HazardTest::SetUp();
    catalog = std::make_unique<platform::SpriteCatalog>();
    std::vector<std::uint8_t> rgba(10 * 10 * 4, 255);
    int sheet = catalog->AddSheet(platform::TextureImage::FromPixels(10, 10, rgba.data()));
    // The pivot is at the left edge, so a tile's local x is where it begins, and neighbours sit 10
    // apart.
    tile = catalog->AddSprite("tile10", sheet, 0, 0, 10, 10, {0, 0.5f}, 1);  // 10 units wide
  }
  // The tiles are listed before the object enters the scene, because the strip lays them out at
  // creation.
  game::SpriteCycle* Strip(int tiles) {
    auto o = std::make_unique<platform::SceneObject>("Strip");
    auto* cycle = o->Add<game::SpriteCycle>();
    for (int i = 0; i < tiles; ++i) {
      auto* r = o->CreateChild("Tile" + std::to_string(i))->Add<platform::SpriteRenderer>();
      r->sprite = tile;
      cycle->spriteRenderers.emplace_back(r);
    }
    rt->AddToScene(std::move(o));
    return cycle;
  }
  // Keeps the order of the list rather than sorting by x, so a test can tell which tile wrapped.
  static std::vector<float> Xs(game::SpriteCycle& c) {
    std::vector<float> out;
    for (auto& r : c.spriteRenderers) out.push_back(r->transform().localPosition().x);
    return out;
  }
  std::unique_ptr<platform::SpriteCatalog> catalog;
  platform::SpriteRef tile;
};

TEST_F(StripTest, TilesWrapAroundTheStrip) {
  struct Case {
    float position, scale, offset;
    std::vector<float> xs;
  };
  // At 25 the tiles land on 25, 35 and 45, and those past the width of 30 lose 30: 25, 5, 15. At
  // -25 they land on -25, -15 and -5; the first two gain 30, while -5 stays, being less than one
  // tile off the left end. An offset of 0.5 then shifts all of them left by half the width, 15.
  const Case cases[] = {
      {0, 1, 0, {0, 10, 20}},  {25, 1, 0, {25, 5, 15}},     {-5, 1, 0, {-5, 5, 15}}, {-25, 1, 0, {5, 15, -5}},
      {50, 2, 0, {25, 5, 15}}, {25, 1, 0.5f, {10, -10, 0}}, {30, 1, 0, {0, 10, 20}},
  };
  for (const Case& c : cases) {
    game::SpriteCycle* strip = Strip(3);
    EXPECT_EQ(Xs(*strip), (std::vector<float>{0, 10, 20})) << "laid out at creation";
    strip->transform().SetLocalScale({c.scale, 1, 1});
    strip->offset = c.offset;
    strip->SetPosition(c.position);
    EXPECT_FLOAT_EQ(strip->totalWidth, 30);
    std::vector<float> got = Xs(*strip);
    ASSERT_EQ(got.size(), c.xs.size());
    for (std::size_t i = 0; i < got.size(); ++i)
      EXPECT_NEAR(got[i], c.xs[i], 1e-4) << "position " << c.position << " tile " << i;
    // The position is kept in the strip's own units: 50 at scale 2 reads back as 25.
    EXPECT_FLOAT_EQ(strip->position(), c.position / c.scale);
    platform::Destroy(&strip->object());
  }
}

TEST_F(StripTest, AStripWithoutSpritesLaysNothingOut) {
  game::SpriteCycle* strip = Strip(2);
  for (auto& r : strip->spriteRenderers) r->sprite = platform::SpriteRef();
  // The strip was already laid out with sprites at creation, so a width of 0 shows that
  // SetPosition measures the tiles again.
  strip->SetPosition(12);
  EXPECT_EQ(strip->totalWidth, 0);
}

TEST_F(StripTest, TheParallaxScrollsTheStripWithTheMainCameraByItsFactors) {
  auto* cam = MakeObject("Main Camera", {40, 6, -10});
  cam->tag = "MainCamera";
  cam->Add<platform::Camera>();
  game::SpriteCycle* strip = Strip(3);
  // No target is assigned here: the parallax has to find the main camera by itself.
  auto* parallax = strip->object().Add<game::SpriteCycleParallax>();
  parallax->factor = {-0.5f, 0.25f};
  Frames(1);
  EXPECT_EQ(parallax->target.get(), cam);
  // Each axis is the camera's coordinate times its factor: 40 * -0.5 = -20 scrolls the tiles, and
  // 6 * 0.25 = 1.5 moves the whole strip vertically.
  EXPECT_FLOAT_EQ(strip->position(), -20);
  EXPECT_FLOAT_EQ(strip->transform().localPosition().y, 1.5f);
  cam->transform().SetPosition(platform::Vec3{50, 6, -10});
  Frames(1);
  EXPECT_FLOAT_EQ(strip->position(), -25);
  std::vector<float> got = Xs(*strip);
  EXPECT_NEAR(got[0], 5, 1e-4);  // 0 - 25 wrapped
  EXPECT_NEAR(got[1], 15, 1e-4);
  EXPECT_NEAR(got[2], -5, 1e-4);
}

}  // namespace
}  // namespace test
