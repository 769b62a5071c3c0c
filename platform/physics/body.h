#pragma once
// RigidBody: the Box2D body of an object. Colliders on the object and below it (down to the next
// RigidBody) attach to it.

#include <initializer_list>
#include <utility>
#include <vector>

#include "platform/core/object.h"
#include "platform/core/types.h"

class b2Body;

namespace platform {

class Joint;
namespace detail {
struct WorldImpl;
struct BodyLink;
}  // namespace detail

enum class BodyType { Dynamic, Kinematic, Static };
template <>
struct EnumNames<BodyType> {
  static constexpr std::pair<BodyType, const char*> values[] = {
      {BodyType::Dynamic, "dynamic"}, {BodyType::Kinematic, "kinematic"}, {BodyType::Static, "static"}};
};

enum class ForceMode { Force, Impulse };

/// Every setter takes effect at once on a live body, and is kept for when the body is made.
class RigidBody : public Component {
 public:
  RigidBody();
  ~RigidBody() override;

  BodyType bodyType() const { return type_; }
  void SetBodyType(BodyType type);
  /// In the simulation (Box2D's enabled flag). A body out of it follows its transform and has no
  /// contacts.
  bool simulated() const { return simulated_; }
  void SetSimulated(bool on);
  /// When true the mass comes from the colliders' densities; otherwise `mass` holds.
  bool useAutoMass() const { return useAutoMass_; }
  void SetUseAutoMass(bool on);
  /// The body's mass (kg): the explicit one, or the one the densities give. A body with an explicit
  /// mass and no colliders turns like a disc of radius 0.5 m of that mass, so it can be welded to
  /// others without holding them at a fixed rotation.
  float mass() const;
  /// Sets an explicit mass (and switches auto mass off).
  void SetMass(float kg);
  /// The centre of mass in the body's own frame (metres from its origin, along its axes). By default
  /// (autoCenterOfMass) it is where the colliders put it (the origin for a body without colliders); a
  /// set centre holds however colliders are added, removed or resized, and the body keeps its turning
  /// inertia about its centre: moving the centre shifts where gravity and contacts act, not how hard
  /// the body is to spin. Lowering it makes a body harder to tip over.
  Vec2 centerOfMass() const;
  /// Sets the centre (and switches autoCenterOfMass off).
  void SetCenterOfMass(Vec2 local);
  bool autoCenterOfMass() const { return autoCenterOfMass_; }
  void SetAutoCenterOfMass(bool on);
  float linearDrag() const { return linearDrag_; }
  void SetLinearDrag(float d);
  float angularDrag() const { return angularDrag_; }
  void SetAngularDrag(float d);
  float gravityScale() const { return gravityScale_; }
  void SetGravityScale(float s);
  /// Continuous collision against every body (for bullets and fast bodies).
  bool continuous() const { return continuous_; }
  void SetContinuous(bool on);
  bool fixedRotation() const { return fixedRotation_; }
  void SetFixedRotation(bool on);

  Vec2 velocity() const;
  /// Here and in the forces and torques below, a value that is not a finite number is ignored (with
  /// one error in the log for the body).
  void SetVelocity(Vec2 v);
  /// Degrees per second, counter-clockwise positive.
  float angularVelocity() const;
  void SetAngularVelocity(float degreesPerSecond);
  /// World position and rotation (degrees) of the body.
  Vec2 position() const;
  float rotation() const;
  /// Centre of mass in world space.
  Vec2 worldCenterOfMass() const;
  bool IsAwake() const;
  void WakeUp();

  /// A force acts during the next step; an impulse changes the velocity at once. Both wake the body.
  void ApplyForce(Vec2 force, ForceMode mode = ForceMode::Force);
  void ApplyImpulse(Vec2 impulse) { ApplyForce(impulse, ForceMode::Impulse); }
  void ApplyForceAtPoint(Vec2 force, Vec2 worldPoint, ForceMode mode = ForceMode::Force);
  /// Newton metres; with Impulse mode, an angular impulse.
  void ApplyTorque(float torque, ForceMode mode = ForceMode::Force);
  void ApplyAngularImpulse(float impulse) { ApplyTorque(impulse, ForceMode::Impulse); }
  /// The velocity of the body at a world point.
  Vec2 GetPointVelocity(Vec2 worldPoint) const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  /// The Box2D body, or nullptr when none exists (no world, inactive). For the physics module.
  b2Body* box2dBody() const;

  /// The world took this body out for good: its state stopped being a finite number or it left the
  /// world's limits. The object keeps its last sound place; it collides with nothing any more.
  bool takenOut() const { return takenOut_; }

  // Internal: used by colliders and joints of this module.
  /// Makes the body if the component is active and a world exists; idempotent. An object whose
  /// position or rotation is not a finite number gets no body (one error in the log).
  b2Body* EnsureBody();
  void AttachJoint(Joint* j);
  void DetachJoint(Joint* j);
  /// Re-applies an explicit mass after a fixture change and tells joints the mass changed.
  void MassChanged();
  /// The world dropped every Box2D object (it is being destroyed).
  void ForgetWorld();
  /// Takes the body out of the world for good, with one error in the log; outside the step only.
  void TakeOut();

 private:
  friend struct detail::WorldImpl;
  friend class Collider;
  void DestroyBody(bool rehome);
  void ApplyMass();
  /// True (with one error for the body) when a value is not a finite number.
  bool RefusedNotANumber(std::initializer_list<float> values, const char* what);

  BodyType type_ = BodyType::Dynamic;
  bool simulated_ = true;
  bool useAutoMass_ = false;
  float mass_ = 1.0f;
  bool autoCenterOfMass_ = true;
  Vec2 centerOfMass_;
  float linearDrag_ = 0.0f;
  float angularDrag_ = 0.05f;
  float gravityScale_ = 1.0f;
  bool continuous_ = false;
  bool fixedRotation_ = false;
  Vec2 pendingVelocity_;
  float pendingAngularVelocity_ = 0;

  detail::BodyLink* link_ = nullptr;
  bool reportedInvalidPlace_ = false;
  bool takenOut_ = false;
  bool reportedNotANumber_ = false;
  std::vector<Joint*> joints_;
};

}  // namespace platform
