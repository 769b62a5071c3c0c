#pragma once
// The physics world: one Box2D world per run, stepped once per fixed step, with contacts and
// triggers dispatched to components after the step, layer filtering, ray and box queries, a debug
// view and timing figures for the run report.
//
// Units are metres, kilograms and seconds; angles at this API are degrees (counter-clockwise
// positive), angular velocities degrees per second.

#include <array>
#include <cstdint>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <vector>

#include "platform/core/math.h"
#include "platform/core/runtime.h"

class b2World;

namespace platform {

class Collider;
class RigidBody;
class Joint;

/// World settings; the defaults are the game's.
struct PhysicsSettings {
  Vec2 gravity{0.0f, -9.81f};
  int velocityIterations = 8;
  int positionIterations = 3;
  /// A body farther than this from the origin on either axis (metres) is taken out of the world.
  float worldLimit = 100000.0f;
  /// Bit j of row i set: layers i and j collide. Every pair collides by default.
  std::array<std::uint32_t, 32> collisionMasks;

  PhysicsSettings() { collisionMasks.fill(0xFFFFFFFFu); }
  bool LayersCollide(int a, int b) const { return (collisionMasks[a & 31] >> (b & 31)) & 1u; }
  /// Sets both (a, b) and (b, a), keeping the matrix symmetric.
  void SetLayersCollide(int a, int b, bool collide);
};

/// Reads the "physics" object of content/project.json:
///   {"gravity": [0, -9.81], "collisionMatrix": ["0101...", ...]}
/// Both keys are optional. The matrix is 32 strings of 32 '0'/'1' characters (row i, column j) and
/// must be symmetric. Throws std::invalid_argument with a message naming the bad row or cell.
PhysicsSettings ParsePhysicsSettings(const nlohmann::json& physics);

/// Every layer but 2, the default of CastRay and OverlapBox.
inline constexpr std::uint32_t kDefaultQueryMask = ~(1u << 2);

/// One contact point as reported to handlers, in world units.
struct ContactPoint {
  Vec2 point;
  /// Points from this side's collider towards the other one.
  Vec2 normal;
  /// Negative when the shapes overlap.
  float separation = 0;
  /// Velocity of the other body at the point minus this body's, when reported.
  Vec2 relativeVelocity;
};

/// What a contact handler receives, seen from the side of the component's collider.
/// Pointers are valid during the call; `otherBody` is null when the other collider has no rigid body
/// (or it was removed since the contact began), `otherCollider` and `otherObject` only on an end
/// whose other collider is already gone.
struct Collision {
  /// The collider on this side.
  Collider* collider = nullptr;
  Collider* otherCollider = nullptr;
  /// The object carrying the other collider's rigid body; for a collider without a body, its object.
  SceneObject* otherObject = nullptr;
  /// The other collider's rigid body, or null.
  RigidBody* otherBody = nullptr;
  /// The other body's velocity minus this one's, recorded when the contact began.
  Vec2 relativeVelocity;
  /// The pair's current contact points (every child of a chain merged); empty on an end.
  std::span<const ContactPoint> contacts;

  int contactCount() const { return static_cast<int>(contacts.size()); }
};

/// A ray hit.
struct RayHit {
  Collider* collider = nullptr;
  /// The hit collider's rigid body, or null.
  RigidBody* body = nullptr;
  /// The object carrying that body; for a collider without a body, the collider's object.
  SceneObject* object = nullptr;
  Vec2 point;
  Vec2 normal;
  /// From the ray's origin; 0 when the origin lies inside the collider.
  float distance = 0;
};

/// What the debug view draws, in world units; the renderer turns it into pixels.
struct PhysicsDebugDraw {
  struct Line {
    Vec2 a, b;
    Color color;
  };
  struct Circle {
    Vec2 centre;
    float radius;
    Color color;
  };
  struct Point {
    Vec2 at;
    Color color;
  };
  std::vector<Line> lines;
  std::vector<Circle> circles;
  std::vector<Point> points;
};

namespace detail {
struct WorldImpl;
}

/// The physics subsystem. One exists at a time; add it to the runtime with AddSubsystem. Components
/// created while no world exists do nothing until one does (they attach at its first step).
///
/// Contacts and triggers are per collider pair (the edges of a chain count as one collider) and go to
/// the enabled components of the active objects of both colliders, and of their bodies' objects when
/// those differ: a begin (enter) in the step the pair starts touching, a stay in every later step
/// while it touches, an end (exit) when it stops, when either collider is disabled, its object
/// deactivated or its body taken out of the simulation (delivered at the next dispatch), or destroyed
/// (delivered to the other side as it is destroyed). Handlers may change anything: the world is
/// never locked while they run.
class PhysicsWorld : public Subsystem {
 public:
  explicit PhysicsWorld(PhysicsSettings settings = {});
  ~PhysicsWorld() override;
  PhysicsWorld(const PhysicsWorld&) = delete;
  PhysicsWorld& operator=(const PhysicsWorld&) = delete;

  /// The live world, or nullptr.
  static PhysicsWorld* Current();

  const PhysicsSettings& settings() const;
  /// Replaces gravity, iterations and the layer matrix; colliders are re-filtered at once.
  void SetSettings(const PhysicsSettings& settings);

  /// One fixed step of Time::fixedStep: bodies whose transforms moved are placed there, Box2D steps
  /// once, simulated dynamic bodies are written back to their transforms (parents first), then the
  /// step's contacts and triggers are dispatched.
  void OnFixedStep() override;
  /// The same with an explicit step length.
  void Step(float dt);
  /// Once the old scene is gone and the world holds nothing, a new scene starts in a fresh Box2D
  /// world, so that a level plays the same whatever scenes came before it (Box2D hands out its
  /// internal ids in an order that depends on what was freed).
  void OnSceneBuilding(const std::string& name) override;

  /// Every collider hit by the segment origin + direction * [0, distance], one hit per collider,
  /// sorted by distance. Triggers count; a collider containing the origin is hit at distance 0. An
  /// origin that is not finite, or so far out that the segment rounds to a point, hits nothing.
  std::vector<RayHit> CastRay(Vec2 origin, Vec2 direction, float distance,
                              std::uint32_t layerMask = kDefaultQueryMask) const;
  /// Every collider whose shape overlaps the box (centre, full size, rotation in degrees).
  /// Triggers count; chain colliders are tested edge by edge.
  std::vector<Collider*> OverlapBox(Vec2 centre, Vec2 size, float angleDegrees,
                                    std::uint32_t layerMask = kDefaultQueryMask) const;

  /// Collider outlines, joints and contact points of the current state.
  PhysicsDebugDraw DebugDraw() const;

  // Figures.
  int bodyCount() const;
  int awakeBodyCount() const;
  /// Touching contacts.
  int contactCount() const;
  /// Time inside Box2D's step, last step, milliseconds.
  double lastStepMs() const;
  /// Time of the whole last fixed step (sync, Box2D, write-back, dispatch), milliseconds.
  double lastFixedStepMs() const;
  /// {"physicsMs": {"median": m, "p99": p}, "bodies": n, "awakeBodies": n, "contacts": n, "maxBodies": n,
  /// "maxAwakeBodies": n, "maxContacts": n} (times inside Box2D's step over the run so far; the max values
  /// are the peaks after any step so far, the others the values now).
  nlohmann::json PerfReport() const;

  /// The Box2D world underneath (for benchmarks and tools; game code goes through the components).
  b2World& box2dWorld();

  /// Internal to the physics module.
  detail::WorldImpl& impl() { return *impl_; }

 private:
  std::unique_ptr<detail::WorldImpl> impl_;
};

/// Registers RigidBody, the colliders and the joints with the type registry. Safe to call again.
void RegisterPhysicsTypes();

}  // namespace platform
