#pragma once
// Joints between the RigidBody on the joint's own object (Box2D's body A) and a connected body
// (body B; none: the world). Enabling, disabling and changing collide-connected recreate the Box2D
// joint behind the same component.

#include <utility>

#include "platform/core/handle.h"
#include "platform/core/object.h"
#include "platform/core/types.h"

class b2Joint;

namespace platform {

class RigidBody;

/// A motor: speed in degrees per second (the connected body's spin relative to this body),
/// maximum torque in newton metres.
struct JointMotor {
  float motorSpeed = 0;
  float maxMotorTorque = 10000;
  bool operator==(const JointMotor&) const = default;
};

/// Wheel suspension: spring frequency (Hz), damping ratio, and the axis angle in degrees
/// (world angle at the joint's creation; 90 is straight up).
struct JointSuspension {
  float dampingRatio = 0.7f;
  float frequency = 2.0f;
  float angle = 90.0f;
  bool operator==(const JointSuspension&) const = default;
};

/// Revolute limits, degrees, relative to the pose at the joint's creation.
struct JointAngleLimits {
  float min = 0;
  float max = 359;
  bool operator==(const JointAngleLimits&) const = default;
};

template <>
struct FieldCodec<JointMotor> : PlainCodec<JointMotor> {
  static void Load(const Json& j, JointMotor& v, FieldReader& r);
  static Json Dump(const JointMotor& v) {
    return {{"motorSpeed", v.motorSpeed}, {"maxMotorTorque", v.maxMotorTorque}};
  }
};
template <>
struct FieldCodec<JointSuspension> : PlainCodec<JointSuspension> {
  static void Load(const Json& j, JointSuspension& v, FieldReader& r);
  static Json Dump(const JointSuspension& v) {
    return {{"dampingRatio", v.dampingRatio}, {"frequency", v.frequency}, {"angle", v.angle}};
  }
};
template <>
struct FieldCodec<JointAngleLimits> : PlainCodec<JointAngleLimits> {
  static void Load(const Json& j, JointAngleLimits& v, FieldReader& r);
  static Json Dump(const JointAngleLimits& v) { return {{"min", v.min}, {"max", v.max}}; }
};

class Joint : public Component {
 public:
  Joint();
  ~Joint() override;

  /// The connected body (Box2D's body B); empty: the joint holds to the world. A designer field
  /// (copies point at the copied body); change it at run time with SetConnectedBody.
  Ref<RigidBody> connectedBody;
  void SetConnectedBody(Ref<RigidBody> body);
  /// Whether the two joined bodies collide with each other.
  bool enableCollision() const { return collideConnected_; }
  void SetEnableCollision(bool on);
  /// Anchor in this object's local space.
  Vec2 anchor() const { return anchor_; }
  void SetAnchor(Vec2 a);
  /// Anchor in the connected body's local space (or world space without one).
  Vec2 connectedAnchor() const { return connectedAnchor_; }
  void SetConnectedAnchor(Vec2 a);
  /// When true the connected anchor is placed where `anchor` lies when the joint is made.
  bool autoConfigureConnectedAnchor() const { return autoConnectedAnchor_; }
  void SetAutoConfigureConnectedAnchor(bool on);

  /// The live Box2D joint, or nullptr.
  b2Joint* box2dJoint() const { return joint_; }
  /// The body on this object (Box2D's body A).
  RigidBody* body() const;

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Internal to the physics module.
  /// (Re)creates the Box2D joint if both bodies exist.
  void Recreate();
  void Release();
  /// A joined body's mass changed.
  virtual void OnMassChanged() {}
  /// Box2D destroyed the joint with a body.
  void Forget() { joint_ = nullptr; }
  /// A joined RigidBody is being destroyed.
  void BodyGone(RigidBody* b);

 protected:
  virtual b2Joint* Create(RigidBody& a, RigidBody* b) = 0;
  b2Joint* joint_ = nullptr;
  /// Local anchor on B in B's frame (or world point) for the joint being made.
  Vec2 LocalAnchorB(RigidBody& a, RigidBody* b);

 private:
  void Register();
  void Unregister();
  RigidBody* registeredA_ = nullptr;
  RigidBody* registeredB_ = nullptr;
  bool collideConnected_ = false;
  Vec2 anchor_;
  Vec2 connectedAnchor_;
  bool autoConnectedAnchor_ = true;
  bool active_ = false;
};

class WheelJoint : public Joint {
 public:
  JointMotor motor() const { return motor_; }
  /// Speed in degrees per second as written; applied to Box2D in radians.
  void SetMotor(JointMotor m);
  bool useMotor() const { return useMotor_; }
  void SetUseMotor(bool on);
  JointSuspension suspension() const { return suspension_; }
  void SetSuspension(JointSuspension s);
  /// The connected body's spin relative to this body, degrees per second.
  float jointSpeed() const;
  /// Box2D's spring stiffness and damping now in use.
  float springStiffness() const;
  float springDamping() const;
  void OnMassChanged() override;

 protected:
  b2Joint* Create(RigidBody& a, RigidBody* b) override;

 private:
  void ApplySpring();
  JointMotor motor_;
  bool useMotor_ = true;
  JointSuspension suspension_;
};

/// A weld: holds the bodies in the pose they had when it was made. Frequency 0 is rigid.
class FixedJoint : public Joint {
 public:
  float frequency() const { return frequency_; }
  void SetFrequency(float hz);
  float dampingRatio() const { return dampingRatio_; }
  void SetDampingRatio(float r);
  void OnMassChanged() override;

 protected:
  b2Joint* Create(RigidBody& a, RigidBody* b) override;

 private:
  float frequency_ = 0;
  float dampingRatio_ = 0;
};

class RevoluteJoint : public Joint {
 public:
  bool useLimits() const { return useLimits_; }
  void SetUseLimits(bool on);
  JointAngleLimits limits() const { return limits_; }
  void SetLimits(JointAngleLimits l);
  bool useMotor() const { return useMotor_; }
  void SetUseMotor(bool on);
  JointMotor motor() const { return motor_; }
  void SetMotor(JointMotor m);
  /// Angle of the connected body relative to this one since the joint was made, degrees.
  float jointAngle() const;

 protected:
  b2Joint* Create(RigidBody& a, RigidBody* b) override;

 private:
  bool useLimits_ = false;
  JointAngleLimits limits_;
  bool useMotor_ = false;
  JointMotor motor_;
};

}  // namespace platform
