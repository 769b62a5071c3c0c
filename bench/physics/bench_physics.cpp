// The worst moment of a level, built once through the physics layer and once in raw Box2D, stepped
// side by side in the same run: a car of 8 bodies on a 3,000-vertex ground chain, 300 loose pieces,
// 30 piled ragdolls, a collapsed 60-box tower and 4 bullets. Prints the per-step times and the
// ratio of the layer's whole fixed step to the raw Box2D step (budget: 1.25).

#include <box2d/box2d.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <memory>
#include <unordered_map>
#include <vector>

#include "platform/core/class_state.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"

using namespace platform;

namespace {

// ---- one description, two builders ----

struct BodySpec {
  int group;  // index of the root object it sits under, -1: top level
  Vec2 pos;
  float angle = 0;  // degrees
  bool circle = false;
  Vec2 size;  // box size, or radius in x
  bool bullet = false;
  // Layered copies this to the scene object; Raw ignores it and leaves its fixtures on Box2D's
  // default filter.
  int layer = 0;
  Vec2 velocity{};
};
// a and b index Level::bodies, so both bodies must be added before the joint. The limits are in
// degrees and are read for Revolute alone.
struct JointSpec {
  enum Kind { Wheel, Fixed, Revolute } kind;
  int a, b;
  Vec2 anchor;  // world
  float lower = 0, upper = 0;
};
// Positions in these lists act as ids: joints refer to bodies by index, bodies refer to groups by
// index, and the three Step methods expect the bullets to be the last four bodies.
struct Level {
  std::vector<Vec2> ground;
  std::vector<Vec2> groups;  // root positions
  std::vector<BodySpec> bodies;
  std::vector<JointSpec> joints;
};

// Two sines of different wavelength, about 90 and 20 units, give long hills with small bumps; the
// height stays within 0.9 of zero.
float GroundY(float x) { return 0.6f * std::sin(x * 0.07f) + 0.3f * std::sin(x * 0.31f); }

// Nothing here is random, so each run builds the same 672 bodies: 8 for the car, 300 pieces, 300
// limbs, 60 boxes and 4 bullets.
Level MakeLevel() {
  Level L;
  // Right to left is what Box2D needs; the layer orders it itself, raw Box2D gets it that way.
  for (int i = 0; i < 3000; ++i) {
    // x climbs from -100 to 2899, left to right; Raw walks the list backwards when it builds its
    // own chain.
    float x = -100.0f + i * 1.0f;
    L.ground.push_back({x, GroundY(x)});
  }
  // Returns the new body's index, which is what JointSpec stores.
  auto body = [&](BodySpec s) {
    L.bodies.push_back(s);
    return static_cast<int>(L.bodies.size()) - 1;
  };
  // Car: chassis, two wheels, three welded armor plates, a saw arm on two hinges.
  L.groups.push_back({0, 2});
  int chassis = body({0, {0, 2}, 0, false, {3, 0.8f}, false, 12});
  for (float dx : {-1.1f, 1.1f}) {
    // For a circle, size.x is the radius and size.y goes unused. The joint's anchor is the wheel's
    // centre.
    int w = body({0, {dx, 1.3f}, 0, true, {0.5f, 0}, false, 13});
    L.joints.push_back({JointSpec::Wheel, chassis, w, {dx, 1.3f}});
  }
  for (float dx : {-1.0f, 0.0f, 1.0f}) {
    int p = body({0, {dx, 2.55f}, 0, false, {0.9f, 0.3f}, false, 12});
    L.joints.push_back({JointSpec::Fixed, chassis, p, {dx, 2.55f}});
  }
  int arm = body({0, {2.0f, 2.2f}, 0, false, {0.8f, 0.15f}, false, 12});
  // The hinge sits at x = 1.5, the chassis's right edge, since the chassis is 3 wide and centred
  // on 0.
  L.joints.push_back({JointSpec::Revolute, chassis, arm, {1.5f, 2.2f}, -30, 30});
  int saw = body({0, {2.5f, 2.2f}, 0, true, {0.3f, 0}, false, 12});
  L.joints.push_back({JointSpec::Revolute, arm, saw, {2.5f, 2.2f}, -360, 360});

  // 300 loose pieces dropped in a heap.
  for (int i = 0; i < 300; ++i) {
    // Fifteen to a row and twenty rows: piece 17 is column 2 of row 1, at (11.1, 2.55).
    Vec2 at{10.0f + (i % 15) * 0.55f, 2.0f + (i / 15) * 0.55f};
    // Every third piece is a circle, the rest are boxes. The angle varies but repeats from run to
    // run: piece 5 gets 185 % 90 = 5 degrees.
    body({-1, at, static_cast<float>(i * 37 % 90), (i % 3) == 0,
          (i % 3) == 0 ? Vec2{0.2f, 0} : Vec2{0.4f, 0.3f}, false, 22});
  }
  // 30 ragdolls of 10 limbs on limited hinges, dropped onto each other.
  struct Part {
    // Positions and joint anchors are relative to the ragdoll's root; parent is an index into the
    // parts table, -1 for the part the others hang from.
    Vec2 pos, size;
    int parent;
    Vec2 joint;
  };
  // Row order matters, because parent refers to a row by its index. The last part hangs on 8,
  // which hangs on 2, which hangs on 0.
  const Part parts[] = {{{0, 0}, {0.4f, 0.7f}, -1, {}},
                        {{0, 0.55f}, {0.3f, 0.3f}, 0, {0, 0.38f}},
                        {{0, -0.5f}, {0.35f, 0.25f}, 0, {0, -0.38f}},
                        {{-0.3f, 0.15f}, {0.12f, 0.35f}, 0, {-0.22f, 0.3f}},
                        {{-0.3f, -0.2f}, {0.1f, 0.3f}, 3, {-0.3f, -0.02f}},
                        {{0.3f, 0.15f}, {0.12f, 0.35f}, 0, {0.22f, 0.3f}},
                        {{0.3f, -0.2f}, {0.1f, 0.3f}, 5, {0.3f, -0.02f}},
                        {{-0.1f, -0.9f}, {0.14f, 0.5f}, 2, {-0.1f, -0.62f}},
                        {{0.1f, -0.9f}, {0.14f, 0.5f}, 2, {0.1f, -0.62f}},
                        {{0.1f, -1.2f}, {0.2f, 0.08f}, 8, {0.1f, -1.15f}}};
  for (int r = 0; r < 30; ++r) {
    // Five across and six high: ragdoll 7 is column 2 of row 1, at (32.4, 5.6).
    Vec2 root{30.0f + (r % 5) * 1.2f, 3.0f + (r / 5) * 2.6f};
    int g = static_cast<int>(L.groups.size());
    L.groups.push_back(root);
    // Turns a table index into a body index. The first ragdoll starts at 308, after the car and
    // the loose pieces, so its part 4 is body 312 and is hinged to body 311.
    int first = static_cast<int>(L.bodies.size());
    for (const Part& p : parts) body({g, root + p.pos, 0, false, p.size, false, 8 + r % 4});
    // Starts at 1 because part 0 has no parent; that makes nine hinges for ten limbs.
    for (int i = 1; i < 10; ++i)
      L.joints.push_back(
          {JointSpec::Revolute, first + parts[i].parent, first + i, root + parts[i].joint, -40, 40});
  }
  // A tower of 60 boxes, knocked over by a sideways start.
  for (int i = 0; i < 60; ++i) {
    // Two columns of thirty. Rows are 0.52 apart and boxes 0.5 high, so they start with a gap of
    // 0.02 and no overlap.
    Vec2 at{50.0f + (i % 2) * 1.0f, 1.5f + (i / 2) * 0.52f};
    // Sideways speed grows with height, from 0 for the first box to 2.95 for the last, which
    // shears the tower.
    body({-1, at, 0, false, {0.95f, 0.5f}, false, 0, {i * 0.05f, 0}});
  }
  // Four bullets.
  for (int i = 0; i < 4; ++i) body({-1, {-5.0f, 3.0f + i * 0.7f}, 0, true, {0.08f, 0}, true, 0, {60, 0}});
  return L;
}

// Shared by the three worlds so that their bullets restart alike. Called on each 50th step, it
// cycles the start x through -5, 15 and 35: step 100 gives 100 / 50 % 3 = 2, so x = 35.
void BulletReset(int step, int i, Vec2& pos, Vec2& vel) {
  pos = {-5.0f + (step / 50 % 3) * 20.0f, 3.0f + i * 0.7f};
  vel = {60, 0};
}

// ---- raw Box2D ----

struct Raw {
  b2World world{{0, -9.81f}};
  std::vector<b2Body*> bodies;
  explicit Raw(const Level& L) {
    // A default body definition is static. The ground is not put in bodies, so indices there match
    // Level::bodies.
    b2BodyDef gd;
    b2Body* ground = world.CreateBody(&gd);
    std::vector<b2Vec2> v;
    // Chain shapes collide on one side, to the right of their direction. Running right to left
    // makes the ground's normals point up; the other way round, bodies would fall through.
    for (auto it = L.ground.rbegin(); it != L.ground.rend(); ++it) v.push_back({it->x, it->y});
    b2ChainShape chain;
    // The last two arguments are ghost vertices, which smooth collision at the ends. Each extends
    // its end segment in a straight line, to x = 2900 and x = -101.
    chain.CreateChain(v.data(), static_cast<int>(v.size()), v[0] + (v[0] - v[1]),
                      v.back() + (v.back() - v[v.size() - 2]));
    ground->CreateFixture(&chain, 0);
    // Same creation order as the layer's activation: grouped bodies first, then the loose ones.
    bodies.resize(L.bodies.size());
    // The specs mix grouped and loose bodies, so two passes sort the indices: the first ragdoll
    // limb, spec 308, is created right after the car's eight bodies.
    std::vector<std::size_t> order;
    for (std::size_t i = 0; i < L.bodies.size(); ++i)
      if (L.bodies[i].group >= 0) order.push_back(i);
    for (std::size_t i = 0; i < L.bodies.size(); ++i)
      if (L.bodies[i].group < 0) order.push_back(i);
    for (std::size_t index : order) {
      const BodySpec& s = L.bodies[index];
      b2BodyDef d;
      d.type = b2_dynamicBody;
      d.position = {s.pos.x, s.pos.y};
      d.angle = s.angle * kDegToRad;
      d.bullet = s.bullet;
      // Set explicitly because Box2D's default is 0.
      d.angularDamping = 0.05f;
      d.linearVelocity = {s.velocity.x, s.velocity.y};
      b2Body* b = world.CreateBody(&d);
      b2FixtureDef f;
      // The shapes are declared outside the branches because the fixture definition holds only a
      // pointer to one; it must live until CreateFixture clones it.
      b2CircleShape c;
      b2PolygonShape p;
      if (s.circle) {
        c.m_radius = s.size.x;
        f.shape = &c;
      } else {
        // SetAsBox takes half extents: the 3 by 0.8 chassis becomes 1.5 and 0.4.
        p.SetAsBox(s.size.x / 2, s.size.y / 2);
        f.shape = &p;
      }
      f.density = 1;
      f.friction = 0.4f;
      b->CreateFixture(&f);
      // Stored by spec index, not creation order, so joints and the bullet lookup can use the
      // level's numbering.
      bodies[index] = b;
    }
    for (const JointSpec& j : L.joints) {
      b2Body* a = bodies[j.a];
      b2Body* b = bodies[j.b];
      b2Vec2 anchor{j.anchor.x, j.anchor.y};
      if (j.kind == JointSpec::Wheel) {
        b2WheelJointDef d;
        d.Initialize(a, b, anchor, {0, 1});
        d.enableMotor = true;
        // Box2D wants radians: -2000 degrees per second is about -34.9. Layered gives its motor
        // the same -2000 and 3000.
        d.motorSpeed = -2000 * kDegToRad;
        d.maxMotorTorque = 3000;
        // Turns 4 Hz and a damping ratio of 0.7 into a spring constant and damping using both
        // bodies' masses, so the fixtures must already be attached.
        b2LinearStiffness(d.stiffness, d.damping, 4, 0.7f, a, b);
        world.CreateJoint(&d);
      } else if (j.kind == JointSpec::Fixed) {
        b2WeldJointDef d;
        d.Initialize(a, b, anchor);
        world.CreateJoint(&d);
      } else {
        b2RevoluteJointDef d;
        d.Initialize(a, b, anchor);
        d.enableLimit = true;
        d.lowerAngle = j.lower * kDegToRad;
        d.upperAngle = j.upper * kDegToRad;
        world.CreateJoint(&d);
      }
    }
  }
  // Returns the milliseconds spent in world.Step alone; moving the bullets happens before the
  // clock starts.
  double Step(int step, const Level& L) {
    if (step % 50 == 0)
      for (int i = 0; i < 4; ++i) {
        Vec2 p, v;
        BulletReset(step, i, p, v);
        b2Body* b = bodies[L.bodies.size() - 4 + i];
        b->SetTransform({p.x, p.y}, 0);
        b->SetLinearVelocity({v.x, v.y});
      }
    auto t0 = std::chrono::steady_clock::now();
    // Steps of 0.02 s with 8 velocity and 3 position iterations. Mirror::Step uses the same
    // numbers, and they must change together for the times to compare.
    world.Step(0.02f, 8, 3);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
  }
};

// ---- through the layer ----

/// What game code on every body looks like to the dispatcher: handlers that do nothing.
class EmptyHandlers : public Behaviour {
 public:
  void OnContactBegin(const Collision&) override {}
  void OnContactStay(const Collision&) override {}
  void OnContactEnd(const Collision&) override {}
  void OnTriggerEnter(Collider&) override {}
  void OnTriggerStay(Collider&) override {}
  void OnTriggerExit(Collider&) override {}
};

// The world is declared before the runtime, so it is destroyed after it and the runtime's
// subsystem pointer stays valid throughout. The objects list does not own what it points to.
struct Layered {
  PhysicsWorld world;
  Runtime rt;
  std::vector<SceneObject*> objects;
  explicit Layered(const Level& L) {
    rt.AddSubsystem(&world);
    auto ground = std::make_unique<SceneObject>("Ground");
    ground->Add<ChainCollider>()->SetPoints(L.ground);
    rt.AddToScene(std::move(ground));
    // Roots and loose pieces are held back here until their bodies, colliders and joints are
    // complete, then handed to the runtime together.
    std::vector<std::unique_ptr<SceneObject>> roots;
    for (Vec2 g : L.groups) {
      roots.push_back(std::make_unique<SceneObject>("Group"));
      roots.back()->transform().SetLocalPosition({g.x, g.y, 0});
    }
    std::vector<std::unique_ptr<SceneObject>> loose;
    for (const BodySpec& s : L.bodies) {
      std::unique_ptr<SceneObject> owned;
      SceneObject* o;
      if (s.group >= 0) {
        o = roots[s.group]->CreateChild("Part");
        // Children are placed relative to their root. The roots are not rotated, so subtracting
        // positions is enough.
        Vec2 local = s.pos - L.groups[s.group];
        o->transform().SetLocalPosition({local.x, local.y, 0});
      } else {
        owned = std::make_unique<SceneObject>("Piece");
        o = owned.get();
        o->transform().SetLocalPosition({s.pos.x, s.pos.y, 0});
      }
      o->transform().SetLocalRotation(s.angle);
      o->layer = s.layer;
      auto* rb = o->Add<RigidBody>();
      rb->SetUseAutoMass(true);
      rb->SetContinuous(s.bullet);
      rb->SetVelocity(s.velocity);
      if (s.circle)
        o->Add<CircleCollider>()->SetRadius(s.size.x);
      else
        o->Add<BoxCollider>()->SetSize(s.size);
      o->Add<EmptyHandlers>();
      // Filled in spec order whether grouped or loose, so joint and bullet indices work here as
      // they do in Raw. The pointer stays good when its owner is moved, since the object itself
      // stays put.
      objects.push_back(o);
      if (owned) loose.push_back(std::move(owned));
    }
    for (const JointSpec& j : L.joints) {
      SceneObject* a = objects[j.a];
      Joint* joint;
      if (j.kind == JointSpec::Wheel) {
        auto* w = a->Add<WheelJoint>();
        w->SetMotor({-2000, 3000});
        w->SetSuspension({0.7f, 4, 90});
        joint = w;
      } else if (j.kind == JointSpec::Fixed) {
        joint = a->Add<FixedJoint>();
      } else {
        auto* r = a->Add<RevoluteJoint>();
        r->SetUseLimits(true);
        r->SetLimits({j.lower, j.upper});
        joint = r;
      }
      // The joint component sits on body a's object and points to body b's, matching the A and B
      // order in Raw.
      joint->connectedBody = objects[j.b]->Get<RigidBody>();
      // Anchors are local to the joint's object, which still sits at its authored place.
      Vec2 local = Rotate(j.anchor - L.bodies[j.a].pos, -L.bodies[j.a].angle);
      // For the saw, the anchor (2.5, 2.2) less the arm's centre (2.0, 2.2) gives (0.5, 0).
      joint->SetAnchor(local);
    }
    // Grouped bodies enter the scene before loose ones; Raw's creation order copies this, so
    // changing one means changing the other.
    for (auto& r : roots) rt.AddToScene(std::move(r));
    for (auto& o : loose) rt.AddToScene(std::move(o));
  }
  // Returns the physics world's own figure for its fixed step, not the duration of the whole
  // frame. The frame length equals the fixedStep that main sets.
  double Step(int step, const Level& L) {
    if (step % 50 == 0)
      for (int i = 0; i < 4; ++i) {
        Vec2 p, v;
        BulletReset(step, i, p, v);
        SceneObject* b = objects[L.bodies.size() - 4 + i];
        b->transform().SetPosition(p);
        b->Get<RigidBody>()->SetVelocity(v);
      }
    rt.Frame(0.02f);
    return world.lastFixedStepMs();
  }
};

// ---- raw Box2D, copied from the layer's world before the first step ----

/// The same bodies, fixtures and joints as the layer made, in the same order, so both worlds
/// simulate the same state step for step: the difference is the layer's own work.
struct Mirror {
  b2World world{{0, -9.81f}};
  std::vector<b2Body*> source, bodies;
  // Copies bodies, fixtures and joints but no contacts or stored impulses, so it must run before
  // the layer's first step; later on, the copy would start from a different solver state.
  explicit Mirror(b2World& from) {
    // This list includes the ground, unlike Raw's bodies. The bullets are still found because they
    // are counted from the end.
    for (b2Body* b = from.GetBodyList(); b; b = b->GetNext()) source.push_back(b);
    std::reverse(source.begin(), source.end());  // Box2D lists the newest first
    std::unordered_map<const b2Body*, b2Body*> map;
    for (b2Body* b : source) {
      b2BodyDef d;
      d.type = b->GetType();
      d.position = b->GetPosition();
      d.angle = b->GetAngle();
      d.linearVelocity = b->GetLinearVelocity();
      d.angularVelocity = b->GetAngularVelocity();
      d.linearDamping = b->GetLinearDamping();
      d.angularDamping = b->GetAngularDamping();
      d.gravityScale = b->GetGravityScale();
      d.bullet = b->IsBullet();
      d.fixedRotation = b->IsFixedRotation();
      d.awake = b->IsAwake();
      d.enabled = b->IsEnabled();
      b2Body* copy = world.CreateBody(&d);
      std::vector<b2Fixture*> fixtures;
      // Fixtures are also listed newest first, hence the second reversal.
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) fixtures.push_back(f);
      std::reverse(fixtures.begin(), fixtures.end());
      for (b2Fixture* f : fixtures) {
        b2FixtureDef fd;
        // The shape is only borrowed: CreateFixture clones it, so the two worlds share no memory.
        fd.shape = f->GetShape();
        fd.density = f->GetDensity();
        fd.friction = f->GetFriction();
        fd.restitution = f->GetRestitution();
        fd.isSensor = f->IsSensor();
        copy->CreateFixture(&fd);
      }
      b2MassData a, m;
      b->GetMassData(&a);
      copy->GetMassData(&m);
      // CreateFixture has already derived a mass from the density. It is overwritten only if the
      // layer's body differs, for instance because its mass was set directly, so that equal bodies
      // skip a rounding round trip.
      if (d.type == b2_dynamicBody && (a.mass != m.mass || a.I != m.I || !(a.center == m.center)))
        copy->SetMassData(&a);
      map[b] = copy;
      bodies.push_back(copy);
    }
    std::vector<b2Joint*> joints;
    for (b2Joint* j = from.GetJointList(); j; j = j->GetNext()) joints.push_back(j);
    // Joints need the same reversal, as their order affects the order in which the solver handles
    // them.
    std::reverse(joints.begin(), joints.end());
    for (b2Joint* j : joints) {
      b2Body* a = map[j->GetBodyA()];
      b2Body* b = map[j->GetBodyB()];
      // One branch for each kind MakeLevel uses. A kind without a branch would be left out of the
      // copy, so adding one to the level means adding one here.
      if (auto* w = dynamic_cast<b2WheelJoint*>(j)) {
        b2WheelJointDef d;
        d.bodyA = a;
        d.bodyB = b;
        d.collideConnected = w->GetCollideConnected();
        // Local anchors are copied directly; going through Initialize would recompute them from
        // world positions and could round differently.
        d.localAnchorA = w->GetLocalAnchorA();
        d.localAnchorB = w->GetLocalAnchorB();
        d.localAxisA = w->GetLocalAxisA();
        d.enableMotor = w->IsMotorEnabled();
        d.motorSpeed = w->GetMotorSpeed();
        d.maxMotorTorque = w->GetMaxMotorTorque();
        // Already a spring constant and not a frequency, so it needs no conversion.
        d.stiffness = w->GetStiffness();
        d.damping = w->GetDamping();
        world.CreateJoint(&d);
      } else if (auto* wj = dynamic_cast<b2WeldJoint*>(j)) {
        b2WeldJointDef d;
        d.bodyA = a;
        d.bodyB = b;
        d.collideConnected = wj->GetCollideConnected();
        d.localAnchorA = wj->GetLocalAnchorA();
        d.localAnchorB = wj->GetLocalAnchorB();
        // The rest angle between the bodies; left at its default of 0, the weld would pull bodies
        // that were joined at another angle.
        d.referenceAngle = wj->GetReferenceAngle();
        d.stiffness = wj->GetStiffness();
        d.damping = wj->GetDamping();
        world.CreateJoint(&d);
      } else if (auto* r = dynamic_cast<b2RevoluteJoint*>(j)) {
        b2RevoluteJointDef d;
        d.bodyA = a;
        d.bodyB = b;
        d.collideConnected = r->GetCollideConnected();
        d.localAnchorA = r->GetLocalAnchorA();
        d.localAnchorB = r->GetLocalAnchorB();
        d.referenceAngle = r->GetReferenceAngle();
        d.enableLimit = r->IsLimitEnabled();
        d.lowerAngle = r->GetLowerLimit();
        d.upperAngle = r->GetUpperLimit();
        d.enableMotor = r->IsMotorEnabled();
        d.motorSpeed = r->GetMotorSpeed();
        d.maxMotorTorque = r->GetMaxMotorTorque();
        world.CreateJoint(&d);
      }
    }
  }
  /// The bullets are the last four bodies made, as in the layer.
  double Step(int step) {
    if (step % 50 == 0)
      for (int i = 0; i < 4; ++i) {
        Vec2 p, v;
        BulletReset(step, i, p, v);
        b2Body* b = bodies[bodies.size() - 4 + i];
        // Keeps the current angle because the layer's reset sets a position without giving a
        // rotation.
        b->SetTransform({p.x, p.y}, b->GetAngle());
        b->SetLinearVelocity({v.x, v.y});
      }
    auto t0 = std::chrono::steady_clock::now();
    world.Step(0.02f, 8, 3);
    auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count();
  }
  /// The largest distance between a body here and its original in the layer's world.
  float Divergence() const {
    // Compares positions, not angles or speeds. It reads the layer's bodies through stored
    // pointers, so they must still exist, and both worlds must have taken the same number of
    // steps.
    float d = 0;
    for (std::size_t i = 0; i < bodies.size(); ++i)
      d = std::max(d, b2Distance(bodies[i]->GetPosition(), source[i]->GetPosition()));
    return d;
  }
};

// Takes a copy because it sorts. The list must not be empty; an even count gives the upper middle
// value, so 1, 2, 3, 4 gives 3.
double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Mean(const std::vector<double>& v) {
  double s = 0;
  for (double x : v) s += x;
  return s / static_cast<double>(v.size());
}

}  // namespace

int main(int argc, char** argv) {
  int warmup = 300, measured = 500;
  // The optional argument is the number of measured steps. Text that is not a number reads as 0
  // and is raised to 10, so the median and mean have samples.
  if (argc > 1) measured = std::max(10, std::atoi(argv[1]));
  ClassState::ResetAll();
  RegisterPhysicsTypes();
  Level level = MakeLevel();
  Raw raw(level);
  Layered layered(level);
  // Built after the layer's world is filled and before the loop takes the first step.
  Mirror mirror(layered.world.box2dWorld());
  // Must match the 0.02 s used by the two Box2D worlds, and be set before the first frame.
  Time::fixedStep = 0.02f;

  std::vector<double> rawMs, layerMs, layerBox2dMs, mirrorMs;
  for (int step = 0; step < warmup + measured; ++step) {
    // Alternate which goes first, so neither always runs on a warmer cache.
    double r, l, m;
    // The mirror runs in the middle both ways, so its step is next to the raw one and the layer's.
    if (step % 2) {
      r = raw.Step(step, level);
      m = mirror.Step(step);
      l = layered.Step(step, level);
    } else {
      l = layered.Step(step, level);
      m = mirror.Step(step);
      r = raw.Step(step, level);
    }
    // The first 300 steps let the heaps fall and settle and are not recorded. With the default
    // count, steps 300 to 799 are, which includes ten bullet resets.
    if (step >= warmup) {
      rawMs.push_back(r);
      mirrorMs.push_back(m);
      layerMs.push_back(l);
      layerBox2dMs.push_back(layered.world.lastStepMs());
    }
  }
  int rawAwake = 0, rawContacts = 0;
  for (b2Body* b = raw.world.GetBodyList(); b; b = b->GetNext())
    rawAwake += b->IsAwake() && b->GetType() != b2_staticBody;
  // Box2D lists a contact as soon as two bounding boxes overlap, so those not actually touching
  // are filtered out.
  for (b2Contact* c = raw.world.GetContactList(); c; c = c->GetNext()) rawContacts += c->IsTouching();
  nlohmann::json perf = layered.world.PerfReport();
  // The raw count has one taken off for the ground body.
  std::printf(
      "level: %d bodies (%d awake), %d touching contacts through the layer; %d bodies (%d awake), %d "
      "contacts raw\n",
      layered.world.bodyCount(), layered.world.awakeBodyCount(), layered.world.contactCount(),
      raw.world.GetBodyCount() - 1, rawAwake, rawContacts);
  std::printf("raw Box2D step:            median %.3f ms  mean %.3f ms\n", Median(rawMs), Mean(rawMs));
  // A "yes" here means both worlds still hold the same positions to within 1e-4, so the time
  // between the two rows is the layer's work and not a different simulation.
  std::printf(
      "raw copy of layer's world: median %.3f ms  mean %.3f ms  (state still equal to the layer's: %s)\n",
      Median(mirrorMs), Mean(mirrorMs), mirror.Divergence() < 1e-4f ? "yes" : "no");
  std::printf("layer, inside Box2D step:  median %.3f ms  mean %.3f ms\n", Median(layerBox2dMs),
              Mean(layerBox2dMs));
  std::printf("layer, whole fixed step:   median %.3f ms  mean %.3f ms\n", Median(layerMs), Mean(layerMs));
  // Each layer step is paired with the raw step run right next to it, so load from elsewhere on
  // the machine hits both; the median of the paired ratios is the figure held to the budget.
  std::vector<double> paired;
  // A step of 1.2 ms beside a raw one of 1.0 ms gives 1.2. Taking the median of such pairs keeps a
  // single disturbed step from moving the result.
  for (std::size_t i = 0; i < rawMs.size(); ++i) paired.push_back(layerMs[i] / rawMs[i]);
  double ratio = Median(paired);
  std::vector<double> pairedMirror;
  for (std::size_t i = 0; i < mirrorMs.size(); ++i) pairedMirror.push_back(layerMs[i] / mirrorMs[i]);
  // The ratios of medians and of means are printed for comparison; the verdict rests on the paired
  // median.
  std::printf(
      "ratio (layer fixed step / raw step): paired median %.3f, of medians %.3f, of means %.3f"
      "  (budget 1.25) %s\n",
      ratio, Median(layerMs) / Median(rawMs), Mean(layerMs) / Mean(rawMs),
      ratio <= 1.25 ? "OK" : "OVER BUDGET");
  std::printf("ratio against the raw copy (the layer's own cost on the same state): paired median %.3f\n",
              Median(pairedMirror));
  std::printf("perf: %s\n", perf.dump().c_str());
  // The unrounded ratio is tested, so 1.2504 prints as 1.250 and still fails.
  return ratio <= 1.25 ? 0 : 1;
}
