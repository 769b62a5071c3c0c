/*
 * Turns collider components into Box2D fixtures. Attach picks the nearest usable RigidBody at or
 * above the object, or makes a static body when there is none, and joins that body's link;
 * CreateFixtures then records the placement and has the subclass's BuildShapes supply shapes in
 * body space. Detach undoes this, and Rebuild swaps the fixtures while staying on the same body.
 * Box2D forbids structural changes while its world is locked, so Attach and Rebuild are deferred
 * then, while Detach logs an error and leaves everything attached.
 */
#include <algorithm>
#include <cmath>

#include "platform/core/log.h"
#include "platform/physics/src/internal.h"

namespace platform {
using detail::FromB2;
using detail::ToB2;
using detail::WorldImpl;

namespace {
std::uint32_t g_nextColliderId = 1;
// With Box2D's default slop of 0.005 this is 0.01, which leaves a margin above the slop itself.
constexpr float kMinEdge = 2.0f * b2_linearSlop;

// Shoelace sum: positive for counter-clockwise points, negative for clockwise, 0 for an empty
// list. The unit square (0,0), (1,0), (1,1), (0,1) gives crosses 0, 1, 1, 0, so the area is 1.
float SignedArea(const std::vector<Vec2>& p) {
  float a = 0;
  for (std::size_t i = 0; i < p.size(); ++i) a += Cross(p[i], p[(i + 1) % p.size()]);
  return 0.5f * a;
}

/// Drops points closer than Box2D's weld distance to their predecessor (Box2D asserts on them).
std::vector<Vec2> WeldClose(const std::vector<Vec2>& in, bool closed) {
  std::vector<Vec2> out;
  // Each point is compared with the last one kept, not the last one read, so a run of tiny steps
  // still advances. At x = 0, 0.006, 0.012 the second is dropped and the third stays.
  for (Vec2 p : in)
    if (out.empty() || Distance(out.back(), p) > kMinEdge) out.push_back(p);
  // A closed outline also has an edge from last to first. Points go from the tail, so the first
  // point survives.
  if (closed)
    while (out.size() > 1 && Distance(out.front(), out.back()) <= kMinEdge) out.pop_back();
  return out;
}

// Holds when all corners turn the same way, in either winding.
bool IsConvex(const std::vector<Vec2>& p) {
  int sign = 0;
  for (std::size_t i = 0; i < p.size(); ++i) {
    Vec2 a = p[i], b = p[(i + 1) % p.size()], c = p[(i + 2) % p.size()];
    float cr = Cross(b - a, c - b);
    // Nearly straight corners have no reliable sign and must not decide the result.
    if (std::fabs(cr) < 1e-9f) continue;
    int s = cr > 0 ? 1 : -1;
    if (sign && s != sign) return false;
    sign = s;
  }
  return true;
}

/// A convex polygon Box2D accepts (enough area, no tiny edges), or nullptr.
b2PolygonShape* MakeConvex(const std::vector<Vec2>& pts, float radius) {
  // The caller owns the returned shape and must handle nullptr, which also covers counts outside
  // Box2D's vertex range.
  if (pts.size() < 3 || pts.size() > b2_maxPolygonVertices) return nullptr;
  if (std::fabs(SignedArea(pts)) < kMinEdge * kMinEdge) return nullptr;
  b2Vec2 v[b2_maxPolygonVertices];
  for (std::size_t i = 0; i < pts.size(); ++i) v[i] = ToB2(pts[i]);
  auto* s = new b2PolygonShape;
  s->Set(v, static_cast<int32>(pts.size()));
  // A radius of 0 still gets Box2D's own polygon skin.
  s->m_radius = std::max(b2_polygonRadius, radius);
  return s;
}

/// Ear clipping of a simple polygon (counter-clockwise) into triangles.
std::vector<std::array<Vec2, 3>> Triangulate(std::vector<Vec2> p) {
  std::vector<std::array<Vec2, 3>> tris;
  auto inside = [](Vec2 q, Vec2 a, Vec2 b, Vec2 c) {
    // Points on an edge count as inside, so a vertex touching the candidate triangle also blocks
    // it.
    return Cross(b - a, q - a) >= 0 && Cross(c - b, q - b) >= 0 && Cross(a - c, q - c) >= 0;
  };
  int guard = 0;
  while (p.size() > 3 && guard++ < 10000) {
    bool clipped = false;
    // Clips the first ear found, then starts over, because the removal changes both neighbours. A
    // square loses one corner here and its remaining three points form the second triangle.
    for (std::size_t i = 0; i < p.size(); ++i) {
      Vec2 a = p[(i + p.size() - 1) % p.size()], b = p[i], c = p[(i + 1) % p.size()];
      if (Cross(b - a, c - b) <= 0) continue;  // reflex
      bool ear = true;
      for (std::size_t k = 0; k < p.size() && ear; ++k) {
        Vec2 q = p[k];
        // Compared by value, so a repeated vertex at one of the corners does not block the ear.
        if (q == a || q == b || q == c) continue;
        if (inside(q, a, b, c)) ear = false;
      }
      if (!ear) continue;
      tris.push_back({a, b, c});
      p.erase(p.begin() + static_cast<std::ptrdiff_t>(i));
      clipped = true;
      break;
    }
    if (!clipped) break;  // not simple: keep what we have
  }
  if (p.size() == 3) tris.push_back({p[0], p[1], p[2]});
  return tris;
}
}  // namespace

// On the body's own transform, position and rotation are already the body's, so just the scale is
// applied. Otherwise the point goes through world space: with the body at (2,0) turned 90 degrees,
// world (2,1) becomes (0,1) and then (1,0).
Vec2 Collider::Placement::ToBody(Vec2 local) const {
  if (onBody) return {local.x * scale.x, local.y * scale.y};
  return Rotate(transform->TransformPoint(local) - bodyPosition, -bodyRotation);
}

Collider::Collider() : id_(g_nextColliderId++) {}

Collider::~Collider() {
  if (link_) Detach();
  if (WorldImpl* w = WorldImpl::Current()) w->Scrub(this);
}

SceneObject& Collider::bodyObject() const { return body_ ? body_->object() : object(); }

void Collider::OnEnable() { Attach(); }
void Collider::OnDisable() { Detach(); }
void Collider::OnDestroy() {
  Detach();
  if (WorldImpl* w = WorldImpl::Current()) w->Scrub(this);
}

// Drops the pointers without touching Box2D, for when the world that owned the bodies and fixtures
// is gone.
void Collider::ForgetWorld() {
  fixtures_.clear();
  link_ = nullptr;
  ownLink_ = nullptr;
  body_ = nullptr;
}

void Collider::Attach() {
  WorldImpl* w = WorldImpl::Current();
  if (!w || !isActiveAndEnabled() || object().isTemplate()) return;
  if (w->DeferIfLocked(*this, [this] { Attach(); })) return;
  RigidBody* target = nullptr;
  // The search starts at the collider's own object, so a body there wins over one on a parent.
  // Disabled bodies and those about to be destroyed are passed over.
  for (SceneObject* o = &object(); o && !target; o = o->parent())
    if (auto* rb = o->Get<RigidBody>(); rb && rb->isActiveAndEnabled() && !rb->destroyPending()) target = rb;
  // Makes repeated calls cheap. It also covers a collider on its own static body, where both
  // pointers are null.
  if (link_ && target == body_) return;
  Detach();
  if (target) {
    // EnsureBody attaches the colliders below a new body, possibly including this one; without the
    // check that follows, the collider would be listed and given fixtures twice. If no body can be
    // made, the collider stays detached.
    if (!target->EnsureBody()) return;
    if (link_ && body_ == target) return;  // attached while the body was made
    body_ = target;
    link_ = target->link_;
  } else {
    b2BodyDef def;
    def.type = b2_staticBody;
    Vec3 p = transform().position();
    def.position = {p.x, p.y};
    def.angle = transform().rotation() * kDegToRad;
    b2Body* b = w->world.CreateBody(&def);
    // A non-null ownLink_ tells Detach that the body belongs to this collider and must go with it.
    ownLink_ = link_ = w->AddLink(b, transform(), nullptr, this);
  }
  link_->colliders.push_back(this);
  CreateFixtures();
}

void Collider::Detach() {
  if (!link_) return;
  WorldImpl* w = WorldImpl::Current();
  if (!w) {
    ForgetWorld();
    return;
  }
  if (w->world.IsLocked()) {
    Log::Error("physics: " + Describe() + " detached inside the physics step");
    return;
  }
  // Must come before link_ is cleared, since the fixtures are destroyed through the link's body.
  DestroyFixtures();
  auto& list = link_->colliders;
  list.erase(std::remove(list.begin(), list.end(), this), list.end());
  if (ownLink_) {
    w->RemoveLink(ownLink_);
  } else if (body_) {
    // The body has lost this collider's share of mass, and its joints may need retuning.
    body_->MassChanged();
  }
  ownLink_ = nullptr;
  link_ = nullptr;
  body_ = nullptr;
}

void Collider::Rebuild() {
  if (!link_) return;
  WorldImpl* w = WorldImpl::Current();
  if (!w) return;
  if (w->DeferIfLocked(*this, [this] { Rebuild(); })) return;
  DestroyFixtures();
  CreateFixtures();
}

void Collider::DestroyFixtures() {
  if (!link_) return;
  for (b2Fixture* f : fixtures_) link_->body->DestroyFixture(f);  // ends its contacts
  fixtures_.clear();
}

// Needs link_ to be set. May end with no fixtures when BuildShapes yields nothing; the collider
// stays attached all the same.
void Collider::CreateFixtures() {
  WorldImpl* w = WorldImpl::Current();
  b2Body* b = link_->body;
  Placement place;
  place.bodyPosition = FromB2(b->GetPosition());
  place.bodyRotation = b->GetAngle() * kRadToDeg;
  place.transform = &transform();
  Vec3 s = transform().lossyScale();
  // A circle cannot become an ellipse, so it takes the larger axis: scale (2, -3) gives 3.
  place.radiusScale = std::max(std::fabs(s.x), std::fabs(s.y));
  place.onBody = &transform() == link_->transform;
  place.scale = {s.x, s.y};
  placementKey_ = detail::ChainKey(transform());
  // Position and rotation are stored relative to the body, so they do not change while both move
  // as one.
  placedAt_ = Rotate(transform().position().xy() - place.bodyPosition, -place.bodyRotation);
  placedRot_ = DeltaAngle(place.bodyRotation, transform().rotation());
  placedScale_ = {s.x, s.y};
  appliedLayer_ = object().layer;

  std::vector<b2Shape*> shapes;
  BuildShapes(place, shapes);
  for (b2Shape* shape : shapes) {
    b2FixtureDef def;
    def.shape = shape;
    def.density = density_;
    def.friction = friction_;
    def.restitution = bounciness_;
    def.isSensor = isTrigger_;
    def.userData.pointer = reinterpret_cast<std::uintptr_t>(this);
    fixtures_.push_back(b->CreateFixture(&def));
    // Box2D clones the shape in CreateFixture, so this copy is still ours to free.
    delete shape;
  }
  if (body_) body_->MassChanged();
  // Sleeping bodies would not notice a changed static or kinematic body, so those overlapping it
  // are woken instead.
  if (b->GetType() == b2_dynamicBody)
    b->SetAwake(true);
  else
    w->WakeOverlapping(b);
}

// Chains have no interior, so Box2D answers false for them.
bool Collider::OverlapPoint(Vec2 p) const {
  for (b2Fixture* f : fixtures_)
    if (f->TestPoint(ToB2(p))) return true;
  return false;
}

// Setting the same value returns early, which keeps the current contacts running.
void Collider::SetTrigger(bool on) {
  if (isTrigger_ == on) return;
  isTrigger_ = on;
  Rebuild();  // a new fixture: the old contacts end, new ones begin as the new kind
}
void Collider::SetDensity(float d) {
  density_ = d;
  for (b2Fixture* f : fixtures_) f->SetDensity(d);
  // Changing a fixture's density does not update the body's mass in Box2D, so it is recomputed
  // here. Having fixtures implies that the Box2D body exists.
  if (body_ && !fixtures_.empty()) {
    if (body_->useAutoMass()) body_->box2dBody()->ResetMassData();
    body_->MassChanged();
  }
}
// Contacts that already exist keep the friction they were created with; new ones use this value.
void Collider::SetFriction(float f) {
  friction_ = f;
  for (b2Fixture* x : fixtures_) x->SetFriction(f);
}
void Collider::SetBounciness(float b) {
  bounciness_ = b;
  for (b2Fixture* x : fixtures_) x->SetRestitution(b);
}
void Collider::SetOffset(Vec2 o) {
  offset_ = o;
  ShapeChanged();
}

// ---- shapes ----

void BoxCollider::SetSize(Vec2 s) {
  size_ = s;
  ShapeChanged();
}
void BoxCollider::SetEdgeRadius(float r) {
  edgeRadius_ = r;
  ShapeChanged();
}
void BoxCollider::BuildShapes(const Placement& place, std::vector<b2Shape*>& out) const {
  Vec2 h = size_ * 0.5f;
  Vec2 o = offset();
  std::vector<Vec2> pts{place.ToBody(o + Vec2{-h.x, -h.y}), place.ToBody(o + Vec2{h.x, -h.y}),
                        place.ToBody(o + Vec2{h.x, h.y}), place.ToBody(o + Vec2{-h.x, h.y})};
  // A mirrored scale such as (-1, 1) reverses the winding.
  if (SignedArea(pts) < 0) std::reverse(pts.begin(), pts.end());
  if (Distance(pts[0], pts[1]) <= kMinEdge || Distance(pts[1], pts[2]) <= kMinEdge) {
    // Too thin for Box2D: keep the smallest box it accepts, centred on the same spot.
    Vec2 c = (pts[0] + pts[2]) * 0.5f;
    // Used as a half extent, so the sides are 0.02 at the default slop and the area passes
    // MakeConvex's check.
    float e = kMinEdge;
    pts = {c + Vec2{-e, -e}, c + Vec2{e, -e}, c + Vec2{e, e}, c + Vec2{-e, e}};
  }
  if (b2PolygonShape* s = MakeConvex(pts, edgeRadius_)) out.push_back(s);
}

void CircleCollider::SetRadius(float r) {
  radius_ = r;
  ShapeChanged();
}
void CircleCollider::BuildShapes(const Placement& place, std::vector<b2Shape*>& out) const {
  auto* s = new b2CircleShape;
  s->m_p = ToB2(place.ToBody(offset()));
  // A negative radius becomes 0 rather than reaching Box2D.
  s->m_radius = std::max(0.0f, radius_ * place.radiusScale);
  out.push_back(s);
}

void PolygonCollider::SetPoints(const std::vector<Vec2>& p) {
  points_ = p;
  ShapeChanged();
}
void PolygonCollider::BuildShapes(const Placement& place, std::vector<b2Shape*>& out) const {
  std::vector<Vec2> pts;
  for (Vec2 p : points_) pts.push_back(place.ToBody(p + offset()));
  // Welding comes first, because it can leave too few points for a polygon, and the vertex count
  // chosen on below must be the final one.
  pts = WeldClose(pts, true);
  if (pts.size() < 3) return;
  // Triangulate expects counter-clockwise points.
  if (SignedArea(pts) < 0) std::reverse(pts.begin(), pts.end());
  if (pts.size() <= b2_maxPolygonVertices && IsConvex(pts)) {
    if (b2PolygonShape* s = MakeConvex(pts, 0)) out.push_back(s);
    return;
  }
  // Concave outlines, or those with too many vertices, become several fixtures: an L of 6 points
  // gives 4 triangles. Triangles too small for Box2D are left out.
  for (auto& t : Triangulate(pts))
    if (b2PolygonShape* s = MakeConvex({t[0], t[1], t[2]}, 0)) out.push_back(s);
}

void ChainCollider::SetPoints(const std::vector<Vec2>& p) {
  points_ = p;
  ShapeChanged();
}
void ChainCollider::SetLoop(bool on) {
  loop_ = on;
  ShapeChanged();
}
void ChainCollider::BuildShapes(const Placement& place, std::vector<b2Shape*>& out) const {
  std::vector<Vec2> pts;
  pts.reserve(points_.size());
  for (Vec2 p : points_) pts.push_back(place.ToBody(p + offset()));
  pts = WeldClose(pts, loop_);
  std::vector<b2Vec2> v;
  if (loop_) {
    if (pts.size() < 3) return;
    // Counter-clockwise: the solid side of each edge (its right) faces outwards.
    if (SignedArea(pts) < 0) std::reverse(pts.begin(), pts.end());
    for (Vec2 p : pts) v.push_back(ToB2(p));
    auto* s = new b2ChainShape;
    // CreateLoop copies the points and adds the closing edge itself, so the first point is not
    // repeated.
    s->CreateLoop(v.data(), static_cast<int32>(v.size()));
    out.push_back(s);
    return;
  }
  if (pts.size() < 2) return;
  // Right to left in world space, so the solid side faces up.
  Vec2 run = Rotate(pts.back() - pts.front(), place.bodyRotation);
  // The points are in body space, hence the rotation above. A run from (0,0) to (10,0) is reversed
  // to head left, which puts its right side up; a vertical run keeps its order.
  if (run.x > 0) std::reverse(pts.begin(), pts.end());
  for (Vec2 p : pts) v.push_back(ToB2(p));
  // Ghost points extend the end edges in a straight line, giving Box2D neighbours for smooth
  // contact there. With v[0] = (10,0) and v[1] = (0,0), prev is (20,0).
  b2Vec2 prev = v[0] + (v[0] - v[1]);
  b2Vec2 next = v.back() + (v.back() - v[v.size() - 2]);
  auto* s = new b2ChainShape;
  s->CreateChain(v.data(), static_cast<int32>(v.size()), prev, next);
  out.push_back(s);
}

}  // namespace platform
