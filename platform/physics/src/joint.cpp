/*
 * Keeps a Box2D joint in step with its component, the RigidBody on the same object and an optional
 * connected body, with the world's ground body standing in when none is connected. Register lists
 * the joint on both bodies, so that they can release, recreate or retune it as they change.
 * Recreate drops the old joint, makes sure the bodies exist and calls the subclass's Create.
 * Setters store their value first, then update the live joint or recreate it where Box2D fixes the
 * value at creation.
 */
#include <algorithm>

#include "platform/core/log.h"
#include "platform/physics/src/internal.h"

namespace platform {
using detail::FromB2;
using detail::ToB2;
using detail::WorldImpl;

Joint::Joint() = default;

Joint::~Joint() {
  Release();
  Unregister();
}

RigidBody* Joint::body() const { return object().Get<RigidBody>(); }

void Joint::Register() {
  // Leaves the old bodies' lists first, so a body that is no longer connected stops driving this
  // joint.
  Unregister();
  registeredA_ = body();
  registeredB_ = connectedBody.get();
  if (registeredA_) registeredA_->AttachJoint(this);
  if (registeredB_) registeredB_->AttachJoint(this);
}

void Joint::Unregister() {
  if (registeredA_) registeredA_->DetachJoint(this);
  if (registeredB_) registeredB_->DetachJoint(this);
  registeredA_ = registeredB_ = nullptr;
}

// Called from the RigidBody destructor. Clearing the raw pointer keeps a later Unregister from
// calling into a destroyed body.
void Joint::BodyGone(RigidBody* b) {
  if (registeredA_ == b) registeredA_ = nullptr;
  if (registeredB_ == b) registeredB_ = nullptr;
}

void Joint::OnEnable() {
  // Must be set before Recreate, which makes nothing while it is false.
  active_ = true;
  Register();
  Recreate();
}

void Joint::OnDisable() {
  // Cleared first, so a Recreate that was deferred or comes from a body makes no new joint.
  active_ = false;
  Release();
  Unregister();
}

void Joint::OnDestroy() {
  Release();
  Unregister();
}

void Joint::Recreate() {
  WorldImpl* w = WorldImpl::Current();
  if (!w) return;
  if (w->DeferIfLocked(*this, [this] { Recreate(); })) return;
  // Released before the checks below, so a joint that no longer qualifies does not linger in the
  // world.
  Release();
  if (!active_ || !isActiveAndEnabled()) return;
  RigidBody* a = body();
  if (!a) {
    Log::Warning("physics: " + Describe() + " needs a RigidBody on its own object");
    return;
  }
  // Catches a body added or a connectedBody changed since the last registration.
  if (a != registeredA_ || connectedBody.get() != registeredB_) Register();
  // Without a body there is no joint for now; being registered, it is tried again when EnsureBody
  // succeeds.
  if (!a->EnsureBody()) return;
  RigidBody* b = connectedBody.get();
  if (b && !b->EnsureBody()) return;  // made when the connected body is
  if (b == a || joint_) return;       // joint_: made already while a body was being made
  joint_ = Create(*a, b);
  if (joint_) w->joints.push_back(this);
}

void Joint::Release() {
  if (!joint_) return;
  WorldImpl* w = WorldImpl::Current();
  if (!w) {
    // With no world there is nothing left to destroy, so just the pointer is dropped.
    joint_ = nullptr;
    return;
  }
  // Box2D cannot destroy joints during its step. The joint stays alive and joint_ keeps pointing
  // at it.
  if (w->world.IsLocked()) {
    Log::Error("physics: " + Describe() + " released inside the physics step");
    return;
  }
  w->world.DestroyJoint(joint_);
  joint_ = nullptr;
  w->joints.erase(std::remove(w->joints.begin(), w->joints.end(), this), w->joints.end());
}

void Joint::SetConnectedBody(Ref<RigidBody> b) {
  connectedBody = b;
  // While inactive, the new body is just stored; OnEnable registers it later.
  if (active_) {
    Register();
    Recreate();
  }
}
// Box2D takes this flag and the anchors from the definition at creation, so changing them means a
// new joint.
void Joint::SetEnableCollision(bool on) {
  collideConnected_ = on;
  if (joint_) Recreate();
}
void Joint::SetAnchor(Vec2 a) {
  anchor_ = a;
  if (joint_) Recreate();
}
void Joint::SetConnectedAnchor(Vec2 a) {
  connectedAnchor_ = a;
  if (joint_) Recreate();
}
void Joint::SetAutoConfigureConnectedAnchor(bool on) {
  autoConnectedAnchor_ = on;
  if (joint_) Recreate();
}

// Gives the second anchor in the other body's space. In automatic mode it is the spot where the
// joint's own anchor lies now: anchor (1,0) on an unrotated, unscaled object at (3,1) is world
// (4,1), or (0,1) on such a body at (4,0). Without a connected body, connectedAnchor_ is a world
// point.
Vec2 Joint::LocalAnchorB(RigidBody& a, RigidBody* b) {
  Vec2 world;
  if (autoConnectedAnchor_)
    world = a.transform().TransformPoint(anchor_);
  else
    world = b ? b->transform().TransformPoint(connectedAnchor_) : connectedAnchor_;
  // Stored back, so switching automatic mode off later keeps the last computed anchor.
  if (autoConnectedAnchor_) connectedAnchor_ = b ? b->transform().InverseTransformPoint(world) : world;
  b2Body* bb = b ? b->box2dBody() : WorldImpl::Current()->Ground();
  return FromB2(bb->GetLocalPoint(ToB2(world)));
}

namespace {
template <class Def>
void FillCommon(Def& def, Joint& j, RigidBody& a, RigidBody* b, Vec2 localB) {
  // Both bodies must already exist in Box2D; Recreate sees to that before calling Create.
  def.bodyA = a.box2dBody();
  def.bodyB = b ? b->box2dBody() : WorldImpl::Current()->Ground();
  def.collideConnected = j.enableCollision();
  // The anchor passes through world space because Box2D bodies have no scale: (1,0) on an object
  // scaled by 2 becomes (2,0).
  def.localAnchorA = def.bodyA->GetLocalPoint(ToB2(a.transform().TransformPoint(j.anchor())));
  def.localAnchorB = ToB2(localB);
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(&j);
}
}  // namespace

// ---- WheelJoint ----

b2Joint* WheelJoint::Create(RigidBody& a, RigidBody* b) {
  b2WheelJointDef def;
  FillCommon(def, *this, a, b, LocalAnchorB(a, b));
  // The angle is taken in world space at creation, 90 degrees being straight up. Stored in body
  // A's space, the axis then turns with that body.
  Vec2 axis = Rotate({1, 0}, suspension_.angle);
  def.localAxisA = def.bodyA->GetLocalVector(ToB2(axis));
  def.enableMotor = useMotor_;
  def.motorSpeed = motor_.motorSpeed * kDegToRad;
  def.maxMotorTorque = motor_.maxMotorTorque;
  b2LinearStiffness(def.stiffness, def.damping, suspension_.frequency, suspension_.dampingRatio, def.bodyA,
                    def.bodyB);
  return WorldImpl::Current()->world.CreateJoint(&def);
}

void WheelJoint::SetMotor(JointMotor m) {
  motor_ = m;
  if (auto* j = static_cast<b2WheelJoint*>(joint_)) {
    j->SetMotorSpeed(m.motorSpeed * kDegToRad);
    j->SetMaxMotorTorque(m.maxMotorTorque);
  }
}
void WheelJoint::SetUseMotor(bool on) {
  useMotor_ = on;
  if (auto* j = static_cast<b2WheelJoint*>(joint_)) j->EnableMotor(on);
}
void WheelJoint::SetSuspension(JointSuspension s) {
  // Compared before the old value is overwritten. A new angle needs a new joint, since the axis is
  // fixed at creation; frequency and damping can change in place.
  bool axisChanged = s.angle != suspension_.angle;
  suspension_ = s;
  if (!joint_) return;
  if (axisChanged)
    Recreate();
  else
    ApplySpring();
}
// Stiffness and damping depend on the masses of both bodies as well as the frequency. Two 2 kg
// bodies have an effective mass of 1 kg, so 2 Hz gives about 158 N/m.
void WheelJoint::ApplySpring() {
  auto* j = static_cast<b2WheelJoint*>(joint_);
  if (!j) return;
  float k, d;
  b2LinearStiffness(k, d, suspension_.frequency, suspension_.dampingRatio, j->GetBodyA(), j->GetBodyB());
  j->SetStiffness(k);
  j->SetDamping(d);
}
// Called through RigidBody::MassChanged; without it the spring would keep its old stiffness and
// drift from the set frequency.
void WheelJoint::OnMassChanged() { ApplySpring(); }
float WheelJoint::jointSpeed() const {
  auto* j = static_cast<b2WheelJoint*>(joint_);
  // Degrees per second, or 0 while no joint exists.
  return j ? j->GetJointAngularSpeed() * kRadToDeg : 0.0f;
}
float WheelJoint::springStiffness() const {
  auto* j = static_cast<b2WheelJoint*>(joint_);
  return j ? j->GetStiffness() : 0.0f;
}
float WheelJoint::springDamping() const {
  auto* j = static_cast<b2WheelJoint*>(joint_);
  return j ? j->GetDamping() : 0.0f;
}

// ---- FixedJoint ----

b2Joint* FixedJoint::Create(RigidBody& a, RigidBody* b) {
  b2WeldJointDef def;
  FillCommon(def, *this, a, b, LocalAnchorB(a, b));
  // The relative rotation at creation becomes the rest pose: bodies at 10 and 40 degrees are held
  // 30 degrees apart.
  def.referenceAngle = def.bodyB->GetAngle() - def.bodyA->GetAngle();
  // At 0 Hz or below, stiffness stays 0, which Box2D treats as a rigid weld.
  if (frequency_ > 0)
    b2AngularStiffness(def.stiffness, def.damping, frequency_, dampingRatio_, def.bodyA, def.bodyB);
  return WorldImpl::Current()->world.CreateJoint(&def);
}
void FixedJoint::SetFrequency(float hz) {
  frequency_ = hz;
  // Recomputes the spring exactly as after a mass change, and does nothing while no joint exists.
  OnMassChanged();
}
void FixedJoint::SetDampingRatio(float r) {
  dampingRatio_ = r;
  OnMassChanged();
}
void FixedJoint::OnMassChanged() {
  auto* j = static_cast<b2WeldJoint*>(joint_);
  if (!j) return;
  // Starting from 0 turns a soft weld rigid again when the frequency is set to 0.
  float k = 0, d = 0;
  if (frequency_ > 0) b2AngularStiffness(k, d, frequency_, dampingRatio_, j->GetBodyA(), j->GetBodyB());
  j->SetStiffness(k);
  j->SetDamping(d);
}

// ---- RevoluteJoint ----

b2Joint* RevoluteJoint::Create(RigidBody& a, RigidBody* b) {
  b2RevoluteJointDef def;
  FillCommon(def, *this, a, b, LocalAnchorB(a, b));
  // Makes the pose at creation angle 0, from which the limits and jointAngle are measured.
  def.referenceAngle = def.bodyB->GetAngle() - def.bodyA->GetAngle();
  def.enableLimit = useLimits_;
  // Box2D requires lower <= upper, so swapped limits are put in order: min 45, max -30 becomes -30
  // to 45.
  def.lowerAngle = std::min(limits_.min, limits_.max) * kDegToRad;
  def.upperAngle = std::max(limits_.min, limits_.max) * kDegToRad;
  def.enableMotor = useMotor_;
  def.motorSpeed = motor_.motorSpeed * kDegToRad;
  def.maxMotorTorque = motor_.maxMotorTorque;
  return WorldImpl::Current()->world.CreateJoint(&def);
}
void RevoluteJoint::SetUseLimits(bool on) {
  useLimits_ = on;
  if (auto* j = static_cast<b2RevoluteJoint*>(joint_)) j->EnableLimit(on);
}
// Keeps the values as given in limits_ and orders them just for Box2D, as Create does.
void RevoluteJoint::SetLimits(JointAngleLimits l) {
  limits_ = l;
  if (auto* j = static_cast<b2RevoluteJoint*>(joint_))
    j->SetLimits(std::min(l.min, l.max) * kDegToRad, std::max(l.min, l.max) * kDegToRad);
}
void RevoluteJoint::SetUseMotor(bool on) {
  useMotor_ = on;
  if (auto* j = static_cast<b2RevoluteJoint*>(joint_)) j->EnableMotor(on);
}
void RevoluteJoint::SetMotor(JointMotor m) {
  motor_ = m;
  // The motor's values are updated even while it is switched off, ready for SetUseMotor.
  if (auto* j = static_cast<b2RevoluteJoint*>(joint_)) {
    j->SetMotorSpeed(m.motorSpeed * kDegToRad);
    j->SetMaxMotorTorque(m.maxMotorTorque);
  }
}
float RevoluteJoint::jointAngle() const {
  auto* j = static_cast<b2RevoluteJoint*>(joint_);
  return j ? j->GetJointAngle() * kRadToDeg : 0.0f;
}

}  // namespace platform
