#include <algorithm>
#include <cmath>
#include <cstdio>

#include "platform/core/log.h"
#include "platform/physics/src/internal.h"

namespace platform {
using detail::FromB2;
using detail::ToB2;
using detail::WorldImpl;

namespace {
// A body without colliders turns like a disc of this radius (metres) and its own mass.
constexpr float kColliderlessRadius = 0.5f;

b2BodyType ToB2Type(BodyType t) {
  switch (t) {
    case BodyType::Dynamic:
      return b2_dynamicBody;
    case BodyType::Kinematic:
      return b2_kinematicBody;
    case BodyType::Static:
      return b2_staticBody;
  }
  return b2_dynamicBody;
}
}  // namespace

RigidBody::RigidBody() = default;

RigidBody::~RigidBody() {
  if (link_) DestroyBody(false);
  if (WorldImpl* w = WorldImpl::Current()) w->Scrub(this);
  for (Joint* j : std::vector<Joint*>(joints_)) j->BodyGone(this);
}

b2Body* RigidBody::box2dBody() const { return link_ ? link_->body : nullptr; }

b2Body* RigidBody::EnsureBody() {
  if (link_) return link_->body;
  WorldImpl* w = WorldImpl::Current();
  if (!w || takenOut_ || !isActiveAndEnabled() || destroyPending() || object().isTemplate()) return nullptr;
  if (w->DeferIfLocked(*this, [this] { EnsureBody(); })) return nullptr;
  Transform& t = transform();
  Vec3 p = t.position();
  if (!std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(t.rotation())) {
    // Box2D aborts on such a body. An object gets here only through a blow-up elsewhere (a joint that
    // flung it away); the game goes on without its body, and says so once.
    if (!reportedInvalidPlace_)
      Log::Error(object().Path() +
                 ": left out of the physics world: its position or rotation is not a number");
    reportedInvalidPlace_ = true;
    return nullptr;
  }
  b2BodyDef def;
  def.type = ToB2Type(type_);
  def.position = {p.x, p.y};
  def.angle = t.rotation() * kDegToRad;
  def.linearDamping = linearDrag_;
  def.angularDamping = angularDrag_;
  def.gravityScale = gravityScale_;
  def.bullet = continuous_;
  def.fixedRotation = fixedRotation_;
  def.enabled = simulated_;
  def.linearVelocity = ToB2(pendingVelocity_);
  def.angularVelocity = pendingAngularVelocity_ * kDegToRad;
  def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
  b2Body* body = w->world.CreateBody(&def);
  link_ = w->AddLink(body, t, this, nullptr);
  // Re-home the colliders below that now belong to this body.
  for (Collider* c : object().FindAllInChildren<Collider>())
    if (c->isActiveAndEnabled()) c->Attach();
  ApplyMass();
  for (Joint* j : std::vector<Joint*>(joints_))
    if (j->isActiveAndEnabled()) j->Recreate();
  return body;
}

void RigidBody::DestroyBody(bool rehome) {
  WorldImpl* w = WorldImpl::Current();
  if (!link_ || !w) return;
  for (Joint* j : std::vector<Joint*>(joints_)) j->Release();
  detail::BodyLink* l = link_;
  std::vector<Collider*> cols = l->colliders;
  link_ = nullptr;
  w->RemoveLink(l);  // destroys the body, its fixtures and contacts (their ends are queued)
  for (Collider* c : cols) {
    c->fixtures_.clear();
    c->link_ = nullptr;
    c->body_ = nullptr;
  }
  if (rehome)
    for (Collider* c : cols)
      if (c->isActiveAndEnabled()) c->Attach();
}

void RigidBody::TakeOut() {
  if (takenOut_ || !link_) return;
  const b2Body* b = link_->body;
  b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
  char state[160];
  std::snprintf(state, sizeof state, "at (%g, %g), moving (%g, %g), turning %g deg/s", p.x, p.y, v.x, v.y,
                b->GetAngularVelocity() * kRadToDeg);
  Log::Error(object().Path() + ": taken out of the physics world: its state left the world's bounds or " +
             "stopped being a number (" + state + ")");
  takenOut_ = true;
  ++WorldImpl::Current()->takenOut;
  DestroyBody(false);
}

void RigidBody::ForgetWorld() {
  link_ = nullptr;
  for (Joint* j : joints_) j->Forget();
}

void RigidBody::OnEnable() { EnsureBody(); }

void RigidBody::OnDisable() {
  if (!link_) return;
  WorldImpl* w = WorldImpl::Current();
  if (w && w->world.IsLocked()) {
    Log::Error("physics: " + Describe() + " disabled inside the physics step");
    return;
  }
  // When the object leaves the hierarchy its colliders go too; otherwise they move to the next
  // body up (or static bodies of their own).
  DestroyBody(object().activeInHierarchy() && !object().destroyPending());
}

void RigidBody::OnDestroy() {
  if (link_) DestroyBody(false);
}

void RigidBody::AttachJoint(Joint* j) {
  if (std::find(joints_.begin(), joints_.end(), j) == joints_.end()) joints_.push_back(j);
}
void RigidBody::DetachJoint(Joint* j) {
  joints_.erase(std::remove(joints_.begin(), joints_.end(), j), joints_.end());
}

void RigidBody::ApplyMass() {
  b2Body* b = box2dBody();
  if (!b || b->GetType() != b2_dynamicBody) return;
  b2MassData md;
  if (useAutoMass_) {
    b->ResetMassData();
    if (autoCenterOfMass_) return;
    b->GetMassData(&md);
  } else {
    // Box2D's own mass data from the densities, scaled to the explicit mass; bodies whose colliders
    // have no density use density 1 for the shape of the inertia.
    b->GetMassData(&md);
    if (md.mass <= 0) {
      md = {};
      for (b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
        b2MassData m;
        f->GetShape()->ComputeMass(&m, 1.0f);
        md.mass += m.mass;
        md.center += m.mass * m.center;
        md.I += m.I;
      }
      if (md.mass > 0) md.center *= 1.0f / md.mass;
    }
    float target = std::max(mass_, 1e-4f);
    if (md.mass > 0) {
      float c2 = b2Dot(md.center, md.center);
      float iCentre = md.I - md.mass * c2;
      md.I = iCentre * (target / md.mass) + target * c2;
    } else {
      // No colliders: Box2D would give the body no rotational inertia, which holds it (and whatever
      // is welded to it) at a fixed rotation. It turns as a disc of its mass instead.
      md.I = target * kColliderlessRadius * kColliderlessRadius / 2;
      md.center.SetZero();
    }
    md.mass = target;
  }
  if (!autoCenterOfMass_) {
    // Box2D keeps the inertia about the body origin: carry the inertia about the centre over.
    const float iCentre = md.I - md.mass * b2Dot(md.center, md.center);
    md.center = ToB2(centerOfMass_);
    // A body Box2D gives no turning inertia (no colliders with auto mass) keeps none.
    md.I = iCentre > 0 ? iCentre + md.mass * b2Dot(md.center, md.center) : 0;
  }
  b->SetMassData(&md);
}

Vec2 RigidBody::centerOfMass() const {
  b2Body* b = box2dBody();
  if (b && b->GetType() == b2_dynamicBody) return FromB2(b->GetLocalCenter());
  return autoCenterOfMass_ ? Vec2{} : centerOfMass_;
}

void RigidBody::SetCenterOfMass(Vec2 local) {
  centerOfMass_ = local;
  autoCenterOfMass_ = false;
  MassChanged();
}

void RigidBody::SetAutoCenterOfMass(bool on) {
  autoCenterOfMass_ = on;
  MassChanged();
}

void RigidBody::MassChanged() {
  ApplyMass();
  for (Joint* j : joints_) j->OnMassChanged();
}

void RigidBody::SetBodyType(BodyType type) {
  type_ = type;
  if (b2Body* b = box2dBody()) {
    b->SetType(ToB2Type(type));
    MassChanged();
  }
}

void RigidBody::SetSimulated(bool on) {
  simulated_ = on;
  if (b2Body* b = box2dBody()) {
    if (on && !b->IsEnabled()) {
      // Back into the simulation where the object stands now.
      Vec3 p = transform().position();
      b->SetTransform(
          {p.x, p.y},
          b->GetAngle() + DeltaAngle(b->GetAngle() * kRadToDeg, transform().rotation()) * kDegToRad);
      link_->key = detail::ChainKey(transform());
    }
    b->SetEnabled(on);
  }
}

void RigidBody::SetUseAutoMass(bool on) {
  useAutoMass_ = on;
  MassChanged();
}

float RigidBody::mass() const {
  b2Body* b = box2dBody();
  if (b && b->GetType() == b2_dynamicBody) return b->GetMass();
  return mass_;
}

void RigidBody::SetMass(float kg) {
  mass_ = kg;
  useAutoMass_ = false;
  MassChanged();
}

void RigidBody::SetLinearDrag(float d) {
  linearDrag_ = d;
  if (b2Body* b = box2dBody()) b->SetLinearDamping(d);
}
void RigidBody::SetAngularDrag(float d) {
  angularDrag_ = d;
  if (b2Body* b = box2dBody()) b->SetAngularDamping(d);
}
void RigidBody::SetGravityScale(float s) {
  gravityScale_ = s;
  if (b2Body* b = box2dBody()) {
    b->SetGravityScale(s);
    b->SetAwake(true);
  }
}
void RigidBody::SetContinuous(bool on) {
  continuous_ = on;
  if (b2Body* b = box2dBody()) b->SetBullet(on);
}
void RigidBody::SetFixedRotation(bool on) {
  fixedRotation_ = on;
  if (b2Body* b = box2dBody()) {
    b->SetFixedRotation(on);
    MassChanged();
  }
}

Vec2 RigidBody::velocity() const {
  b2Body* b = box2dBody();
  return b ? FromB2(b->GetLinearVelocity()) : pendingVelocity_;
}
bool RigidBody::RefusedNotANumber(std::initializer_list<float> values, const char* what) {
  for (float v : values)
    if (!std::isfinite(v)) {
      // Box2D would spread it to every body near this one within the step; the script's value goes.
      if (!reportedNotANumber_)
        Log::Error(object().Path() + ": ignored a " + what + " that is not a finite number");
      reportedNotANumber_ = true;
      return true;
    }
  return false;
}

void RigidBody::SetVelocity(Vec2 v) {
  if (RefusedNotANumber({v.x, v.y}, "velocity")) return;
  pendingVelocity_ = v;
  if (b2Body* b = box2dBody()) b->SetLinearVelocity(ToB2(v));
}
float RigidBody::angularVelocity() const {
  b2Body* b = box2dBody();
  return b ? b->GetAngularVelocity() * kRadToDeg : pendingAngularVelocity_;
}
void RigidBody::SetAngularVelocity(float dps) {
  if (RefusedNotANumber({dps}, "angular velocity")) return;
  pendingAngularVelocity_ = dps;
  if (b2Body* b = box2dBody()) b->SetAngularVelocity(dps * kDegToRad);
}
Vec2 RigidBody::position() const {
  b2Body* b = box2dBody();
  return b ? FromB2(b->GetPosition()) : transform().position().xy();
}
float RigidBody::rotation() const {
  b2Body* b = box2dBody();
  return b ? NormalizeAngle(b->GetAngle() * kRadToDeg) : transform().rotation();
}
Vec2 RigidBody::worldCenterOfMass() const {
  b2Body* b = box2dBody();
  return b ? FromB2(b->GetWorldCenter()) : position();
}
bool RigidBody::IsAwake() const {
  b2Body* b = box2dBody();
  return b && b->IsAwake();
}
void RigidBody::WakeUp() {
  if (b2Body* b = box2dBody()) b->SetAwake(true);
}

void RigidBody::ApplyForce(Vec2 f, ForceMode mode) {
  b2Body* b = box2dBody();
  if (!b || RefusedNotANumber({f.x, f.y}, "force")) return;
  if (mode == ForceMode::Force)
    b->ApplyForceToCenter(ToB2(f), true);
  else
    b->ApplyLinearImpulseToCenter(ToB2(f), true);
}
void RigidBody::ApplyForceAtPoint(Vec2 f, Vec2 p, ForceMode mode) {
  b2Body* b = box2dBody();
  if (!b || RefusedNotANumber({f.x, f.y, p.x, p.y}, "force")) return;
  if (mode == ForceMode::Force)
    b->ApplyForce(ToB2(f), ToB2(p), true);
  else
    b->ApplyLinearImpulse(ToB2(f), ToB2(p), true);
}
void RigidBody::ApplyTorque(float t, ForceMode mode) {
  b2Body* b = box2dBody();
  if (!b || RefusedNotANumber({t}, "torque")) return;
  if (mode == ForceMode::Force)
    b->ApplyTorque(t, true);
  else
    b->ApplyAngularImpulse(t, true);
}
Vec2 RigidBody::GetPointVelocity(Vec2 p) const {
  b2Body* b = box2dBody();
  return b ? FromB2(b->GetLinearVelocityFromWorldPoint(ToB2(p))) : Vec2{};
}

}  // namespace platform
