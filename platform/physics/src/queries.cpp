/*
 * Answers read-only questions about the Box2D world: which colliders a ray or a turned box meets,
 * and what to draw to show the whole world for debugging. Both queries let Box2D propose fixtures,
 * map those back to their Collider, filter by layer mask, and reduce several fixtures or chain
 * edges of one collider to a single entry. Ties and plain lists are ordered by collider id, so
 * results don't depend on the order in which Box2D's tree reports. Nothing here steps the world or
 * moves a body.
 */
#include <algorithm>
#include <cmath>

#include "platform/physics/src/internal.h"

namespace platform {
using detail::ColliderOf;
using detail::FromB2;
using detail::ToB2;

namespace {
// Bit n of the mask stands for layer n, so layer 3 passes with mask 0x8. The & 31 keeps the shift
// inside the 32-bit word, where a larger one would be undefined; layer 35 therefore tests bit 3.
bool InMask(const Collider* c, std::uint32_t mask) { return (mask >> (c->object().layer & 31)) & 1u; }

RayHit MakeHit(Collider* c, Vec2 point, Vec2 normal, float distance) {
  RayHit h;
  h.collider = c;
  h.body = c->attachedBody();
  h.object = &c->bodyObject();
  h.point = point;
  h.normal = normal;
  h.distance = distance;
  return h;
}
}  // namespace

std::vector<RayHit> PhysicsWorld::CastRay(Vec2 origin, Vec2 direction, float distance,
                                          std::uint32_t mask) const {
  std::vector<RayHit> hits;
  Vec2 dir = direction.Normalized();
  // Written as !(distance >= 0) so that NaN is turned away too; distance < 0 would let it through.
  if (dir == Vec2{} || !(distance >= 0)) return hits;
  // A body flung out of any sane range (or to NaN) casts nothing rather than hand Box2D a ray it
  // cannot represent.
  if (!std::isfinite(origin.x) || !std::isfinite(origin.y)) return hits;
  b2World& world = impl_->world;

  // Colliders that contain the origin: distance 0 (Box2D's ray cast skips them).
  struct Inside : b2QueryCallback {
    b2Vec2 p;
    std::uint32_t mask;
    std::vector<RayHit>* hits;
    Vec2 normal;
    bool ReportFixture(b2Fixture* f) override {
      Collider* c = ColliderOf(f);
      // The query compares bounding boxes only, so TestPoint has to confirm that the point is
      // inside the shape. Chains and edges have no interior and never pass it.
      if (c && InMask(c, mask) && f->TestPoint(p)) hits->push_back(MakeHit(c, FromB2(p), normal, 0));
      return true;
    }
  } inside;
  inside.p = ToB2(origin);
  inside.mask = mask;
  inside.hits = &hits;
  // The ray crosses no surface when it starts inside, so the reported normal just points back
  // along the ray.
  inside.normal = -dir;
  b2AABB box;
  box.lowerBound = inside.p - b2Vec2(1e-4f, 1e-4f);
  box.upperBound = inside.p + b2Vec2(1e-4f, 1e-4f);
  world.QueryAABB(&inside, box);

  if (distance > 0) {
    // b2World::RayCast tests each child of a chain through its broad-phase proxy.
    struct Cast : b2RayCastCallback {
      std::uint32_t mask;
      // Box2D reports a hit as a fraction of the ray; this turns it into a distance. A fraction of
      // 0.25 on a ray of length 8 is 2.
      float length;
      std::vector<RayHit>* hits;
      float ReportFixture(b2Fixture* f, const b2Vec2& point, const b2Vec2& normal, float fraction) override {
        Collider* c = ColliderOf(f);
        if (c && InMask(c, mask))
          hits->push_back(MakeHit(c, FromB2(point), FromB2(normal), fraction * length));
        // Returning the fraction would clip the ray to this hit, and 0 would end the cast.
        return 1.0f;  // keep going: every hit
      }
    } cast;
    cast.mask = mask;
    cast.length = distance;
    cast.hits = &hits;
    const b2Vec2 from = ToB2(origin), to = ToB2(origin + dir * distance);
    // Far from the world origin, float rounding can make both ends equal even with distance > 0,
    // and Box2D asserts on a ray of zero length.
    if ((to - from).LengthSquared() > 0) world.RayCast(&cast, from, to);
  }

  // One hit per collider (its nearest), nearest first; ties keep collider order.
  std::stable_sort(hits.begin(), hits.end(), [](const RayHit& a, const RayHit& b) {
    if (a.distance != b.distance) return a.distance < b.distance;
    return a.collider->id() < b.collider->id();
  });
  // As the hits are sorted, the first one seen for a collider is its nearest. A collider that
  // contains the origin keeps its entry at 0 even if the ray also crosses another of its fixtures.
  std::vector<RayHit> unique;
  for (const RayHit& h : hits)
    if (std::none_of(unique.begin(), unique.end(), [&](const RayHit& u) { return u.collider == h.collider; }))
      unique.push_back(h);
  return unique;
}

// Works in two stages: the broad phase finds proxies whose bounds meet the box's bounds, then
// b2TestOverlap compares the exact shapes. The angle is in degrees.
std::vector<Collider*> PhysicsWorld::OverlapBox(Vec2 centre, Vec2 size, float angle,
                                                std::uint32_t mask) const {
  std::vector<Collider*> out;
  b2PolygonShape box;
  // Negative sizes count by magnitude, and b2_linearSlop is the least half extent, so a size of
  // (-2, 0) gives hx = 1 and a thin but valid polygon.
  float hx = std::max(std::fabs(size.x) * 0.5f, b2_linearSlop),
        hy = std::max(std::fabs(size.y) * 0.5f, b2_linearSlop);
  box.SetAsBox(hx, hy);
  b2Transform xf(ToB2(centre), b2Rot(angle * kDegToRad));
  b2AABB aabb;
  box.ComputeAABB(&aabb, xf, 0);

  // The broad phase's proxies name the child (edge) of a chain; b2World::QueryAABB does not.
  const b2BroadPhase& bp = impl_->world.GetContactManager().m_broadPhase;
  struct Query {
    const b2BroadPhase* bp;
    const b2PolygonShape* box;
    b2Transform xf;
    std::uint32_t mask;
    std::vector<Collider*>* out;
    // b2BroadPhase::Query is a template that calls a member of exactly this name; true asks for
    // the next proxy.
    bool QueryCallback(int32 proxyId) {
      auto* proxy = static_cast<b2FixtureProxy*>(bp->GetUserData(proxyId));
      b2Fixture* f = proxy->fixture;
      Collider* c = ColliderOf(f);
      if (!c || !InMask(c, mask)) return true;
      // Comes before the exact test to spare it for a collider already found through another
      // fixture or edge.
      if (std::find(out->begin(), out->end(), c) != out->end()) return true;
      if (b2TestOverlap(box, 0, f->GetShape(), proxy->childIndex, xf, f->GetBody()->GetTransform()))
        out->push_back(c);
      return true;
    }
  } q{&bp, &box, xf, mask, &out};
  bp.Query(&q, aabb);
  std::sort(out.begin(), out.end(), [](const Collider* a, const Collider* b) { return a->id() < b->id(); });
  return out;
}

PhysicsDebugDraw PhysicsWorld::DebugDraw() const {
  PhysicsDebugDraw d;
  const Color staticC{0.5f, 0.9f, 0.5f, 1}, dynamicC{0.9f, 0.7f, 0.7f, 1}, sleepC{0.6f, 0.6f, 0.6f, 1},
      kinematicC{0.5f, 0.5f, 0.9f, 1}, triggerC{0.9f, 0.9f, 0.3f, 1}, jointC{0.5f, 0.8f, 0.8f, 1},
      contactC{1, 0.2f, 0.2f, 1}, disabledC{0.5f, 0.5f, 0.3f, 1};
  for (const b2Body* b = impl_->world.GetBodyList(); b; b = b->GetNext()) {
    const b2Transform& xf = b->GetTransform();
    // A sensor's colour wins over the disabled one, and that over the body type. Sleep shows on
    // dynamic bodies only, because static and kinematic are picked first.
    Color base = b->GetType() == b2_staticBody      ? staticC
                 : b->GetType() == b2_kinematicBody ? kinematicC
                 : !b->IsAwake()                    ? sleepC
                                                    : dynamicC;
    if (!b->IsEnabled()) base = disabledC;
    for (const b2Fixture* f = b->GetFixtureList(); f; f = f->GetNext()) {
      Color c = f->IsSensor() ? triggerC : base;
      const b2Shape* s = f->GetShape();
      switch (s->GetType()) {
        case b2Shape::e_circle: {
          auto* cs = static_cast<const b2CircleShape*>(s);
          Vec2 centre = FromB2(b2Mul(xf, cs->m_p));
          d.circles.push_back({centre, cs->m_radius, c});
          // A spoke along the body's local x axis makes the rotation of a circle visible.
          // Multiplying by xf.q alone turns the vector without moving it.
          d.lines.push_back({centre, centre + FromB2(b2Mul(xf.q, b2Vec2(cs->m_radius, 0))), c});
          break;
        }
        case b2Shape::e_polygon: {
          auto* ps = static_cast<const b2PolygonShape*>(s);
          // The modulo closes the outline: with 4 vertices, i = 3 joins vertex 3 to vertex 0.
          for (int i = 0; i < ps->m_count; ++i)
            d.lines.push_back({FromB2(b2Mul(xf, ps->m_vertices[i])),
                               FromB2(b2Mul(xf, ps->m_vertices[(i + 1) % ps->m_count])), c});
          break;
        }
        case b2Shape::e_chain: {
          auto* cs = static_cast<const b2ChainShape*>(s);
          // No wrap here: n vertices give n - 1 segments. Box2D stores a loop's first vertex again
          // at its end, so loops still close.
          for (int i = 0; i + 1 < cs->m_count; ++i)
            d.lines.push_back(
                {FromB2(b2Mul(xf, cs->m_vertices[i])), FromB2(b2Mul(xf, cs->m_vertices[i + 1])), c});
          break;
        }
        case b2Shape::e_edge: {
          auto* es = static_cast<const b2EdgeShape*>(s);
          d.lines.push_back({FromB2(b2Mul(xf, es->m_vertex1)), FromB2(b2Mul(xf, es->m_vertex2)), c});
          break;
        }
        default:
          break;
      }
    }
  }
  for (b2Joint* j = impl_->world.GetJointList(); j; j = j->GetNext()) {
    Vec2 a = FromB2(j->GetAnchorA()), b = FromB2(j->GetAnchorB());
    // The lines run from body to anchor on both sides and between the anchors; the middle one
    // shrinks to nothing when the anchors meet.
    Vec2 pa = FromB2(j->GetBodyA()->GetPosition()), pb = FromB2(j->GetBodyB()->GetPosition());
    d.lines.push_back({pa, a, jointC});
    d.lines.push_back({a, b, jointC});
    d.lines.push_back({pb, b, jointC});
  }
  for (const b2Contact* c = impl_->world.GetContactList(); c; c = c->GetNext()) {
    // Box2D keeps a contact while the bounds overlap, which can be well before the shapes touch.
    if (!c->IsTouching()) continue;
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    // The world manifold has room for two points, but only the first pointCount are filled; a
    // sensor contact has none.
    for (int i = 0; i < c->GetManifold()->pointCount; ++i)
      d.points.push_back({FromB2(wm.points[i]), contactC});
  }
  return d;
}

}  // namespace platform
