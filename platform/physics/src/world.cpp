/*
 * Each fixed step places moved transforms into Box2D, steps it, writes simulated bodies back to
 * their transforms and then tells components which collider pairs began, kept or stopped touching.
 * Box2D's contact callbacks only record: BeginContact and EndContact fold the contacts between two
 * colliders into one Pair and queue Events, which Dispatch hands to both sides once the world is
 * unlocked. BodyLink hashes tell a transform moved by other code from one moved by the write-back.
 * Events refer to pairs and points by index, so those slots are released only when a dispatch has
 * finished.
 */
#include <algorithm>
#include <chrono>
#include <cmath>
#include <stdexcept>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/physics/src/internal.h"

namespace platform {
namespace detail {
namespace {

/// An event of a collider pair, without contact points.
Event PairEvent(Event::Kind kind, const Pair& p, std::uint32_t idx) {
  Event e;
  e.kind = kind;
  e.trigger = p.sensor;
  e.a = p.a;
  e.b = p.b;
  e.ra = p.ra;
  e.rb = p.rb;
  e.relativeVelocity = p.relativeVelocity;
  e.pair = idx;
  return e;
}
PhysicsWorld* g_world = nullptr;

// Both orders of a pair give the same key, with the smaller id in the high half: ids 7 and 3 give
// 3 * 2^32 + 7 either way round. Keys are distinct as long as ids fit in 32 bits.
std::uint64_t PairKey(const Collider* a, const Collider* b) {
  std::uint64_t x = a->id(), y = b->id();
  return x < y ? (x << 32 | y) : (y << 32 | x);
}

// Box2D's linear velocity is that of the mass centre, so the arm is measured from there. A body
// turning on the spot at 2 rad/s moves a point 3 m to its right at (0, 6).
Vec2 PointVelocity(const b2Body* b, b2Vec2 p) {
  b2Vec2 r = p - b->GetWorldCenter();
  float w = b->GetAngularVelocity();
  b2Vec2 v = b->GetLinearVelocity();
  return {v.x - w * r.y, v.y + w * r.x};
}
}  // namespace

WorldImpl::WorldImpl(PhysicsWorld& o, const PhysicsSettings& s)
    : owner(o), settings(s), world(ToB2(s.gravity)) {
  // Box2D keeps these raw pointers, so the object must stay at its address; OnSceneBuilding
  // replaces it whole instead of assigning over it.
  world.SetContactListener(this);
  world.SetDestructionListener(this);
  world.SetContactFilter(this);
  stepSamples.reserve(1 << 14);
  events.reserve(1024);
  points.reserve(2048);
}

WorldImpl::~WorldImpl() {
  // Components outlive the world here: they drop their pointers; Box2D frees its own memory.
  world.SetContactListener(nullptr);
  world.SetDestructionListener(nullptr);
  world.SetContactFilter(nullptr);
  std::vector<BodyLink*> all = links;
  for (BodyLink* l : all) {
    for (Collider* c : std::vector<Collider*>(l->colliders)) c->ForgetWorld();
    if (l->rigid) l->rigid->ForgetWorld();
  }
  // A joint may already have been told through its body's ForgetWorld, so Forget has to bear a
  // second call.
  for (Joint* j : joints) j->Forget();
  for (BodyLink* l : links) delete l;
  links.clear();
}

WorldImpl* WorldImpl::Current() { return g_world ? &g_world->impl() : nullptr; }

// The link belongs to `links` until RemoveLink deletes it. The key is taken now, so the next Sync
// moves the body only if the transform changes after this.
BodyLink* WorldImpl::AddLink(b2Body* body, Transform& t, RigidBody* rigid, Collider* ownerCollider) {
  auto* l = new BodyLink;
  l->body = body;
  l->transform = &t;
  l->rigid = rigid;
  l->owner = ownerCollider;
  l->key = ChainKey(t, &l->depth);
  l->scale = t.lossyScale();
  // Appending keeps parents first only if the new link is at least as deep as the last: depth 1
  // after 1 is fine, 0 after 1 makes the next WriteBack sort.
  if (!links.empty() && links.back()->depth > l->depth) linksSorted = false;
  links.push_back(l);
  return l;
}

void WorldImpl::RemoveLink(BodyLink* link) {
  auto it = std::find(links.begin(), links.end(), link);
  // Erased in place, not swapped with the last, so a sorted list stays sorted.
  if (it != links.end()) links.erase(it);
  // Box2D calls EndContact for the body's touching contacts and SayGoodbye for its remaining
  // joints in here, so its colliders must still be alive.
  if (link->body) world.DestroyBody(link->body);
  delete link;
}

b2Body* WorldImpl::Ground() {
  // Made on first use. A default definition gives a static body at the origin; it has no BodyLink,
  // so the sync and write-back never see it, and bodyCount leaves it out.
  if (!ground) {
    b2BodyDef def;
    ground = world.CreateBody(&def);
  }
  return ground;
}

bool WorldImpl::ShouldCollide(b2Fixture* fa, b2Fixture* fb) {
  // Box2D's filter words are 16 bits wide; the 32 layers are tested here instead.
  const Collider* a = ColliderOf(fa);
  const Collider* b = ColliderOf(fb);
  if (!a || !b) return true;
  // The layer applied at the last sync counts, not the object's current one. For layers 3 and 5
  // this reads bit 5 of row 3; Box2D may pass the fixtures in either order, so the matrix has to
  // be symmetric.
  return settings.LayersCollide(a->appliedLayer_, b->appliedLayer_);
}

bool WorldImpl::DeferIfLocked(Component& c, std::function<void()> fn) {
  if (!world.IsLocked()) return false;
  // Step tests the Ref before making the call, so a component that is gone by then is skipped.
  deferred.emplace_back(Ref<Component>(&c), std::move(fn));
  return true;
}

void WorldImpl::WakeOverlapping(b2Body* body) {
  // Box2D only updates contacts of awake dynamic bodies: wake those touching this body now (for
  // the ends) and those inside its new bounds (for the begins).
  for (b2ContactEdge* e = body->GetContactList(); e; e = e->next) e->other->SetAwake(true);
  struct Waker : b2QueryCallback {
    b2Body* self;
    bool ReportFixture(b2Fixture* f) override {
      b2Body* b = f->GetBody();
      if (b != self && b->GetType() == b2_dynamicBody) b->SetAwake(true);
      return true;
    }
  } waker;
  waker.self = body;
  for (b2Fixture* f = body->GetFixtureList(); f; f = f->GetNext()) {
    if (f->GetType() == b2Shape::e_chain) continue;  // ground: too wide to be worth it
    for (int i = 0; i < f->GetShape()->GetChildCount(); ++i) world.QueryAABB(&waker, f->GetAABB(i));
  }
}

void WorldImpl::Scrub(const Collider* c) {
  // Ends queued for a collider that is going away reach the other side now, while both colliders
  // still exist (a trigger exit needs the leaving collider); then nothing refers to it any more.
  for (std::size_t i = 0; i < events.size(); ++i) {
    Event& e = events[i];
    if (e.a != c && e.b != c) continue;
    // Outside a dispatch the end is delivered here, on a copy and with the queued event blanked
    // first, so neither a nested call nor the next Dispatch delivers it again. If c is side a,
    // side b is told, and the other way round.
    if (e.kind == Event::End && !dispatching) {
      Event copy = e;
      e.a = e.b = nullptr;
      Deliver(copy, copy.a == c);
      continue;
    }
    Event& live = events[i];
    if (live.a == c) live.a = nullptr;
    if (live.b == c) live.b = nullptr;
  }
  // Slots are blanked but not removed, because events and activePairs refer to them by index.
  for (Pair& p : pairs) {
    if (p.a == c) p.a = nullptr;
    if (p.b == c) p.b = nullptr;
  }
}

void WorldImpl::Scrub(const RigidBody* b) {
  // The events stay deliverable without the body: Deliver then reports a null otherBody and names
  // the other collider's own object instead.
  for (Event& e : events) {
    if (e.ra == b) e.ra = nullptr;
    if (e.rb == b) e.rb = nullptr;
  }
  for (Pair& p : pairs) {
    if (p.ra == b) p.ra = nullptr;
    if (p.rb == b) p.rb = nullptr;
  }
}

void WorldImpl::Scan() {
  needsScan = false;
  Runtime* rt = Runtime::Current();
  if (!rt) return;
  // Components are gathered first, so no body is created while the scene is being walked. Bodies
  // come before colliders and joints, which build on them.
  std::vector<Component*> found;
  rt->scene().Visit(false, [&](SceneObject& o) {
    for (auto& c : o.components())
      if (dynamic_cast<RigidBody*>(c.get()) || dynamic_cast<Collider*>(c.get()) ||
          dynamic_cast<Joint*>(c.get()))
        found.push_back(c.get());
    return true;
  });
  for (Component* c : found)
    if (auto* rb = dynamic_cast<RigidBody*>(c); rb && rb->isActiveAndEnabled()) rb->EnsureBody();
  for (Component* c : found)
    if (auto* col = dynamic_cast<Collider*>(c); col && col->isActiveAndEnabled()) col->Attach();
  // EnsureBody already recreated the joints listed on each new body; this picks up those still
  // without a Box2D joint.
  for (Component* c : found)
    if (auto* j = dynamic_cast<Joint*>(c); j && j->isActiveAndEnabled() && !j->box2dJoint()) j->Recreate();
}

// ---- the step ----

void WorldImpl::Sync() {
  for (std::size_t i = 0; i < links.size(); ++i) {
    BodyLink* l = links[i];
    int depth = 0;
    std::uint64_t key = ChainKey(*l->transform, &depth);
    // WriteBack stores the key after its own writes, so a difference means something else moved,
    // scaled or reparented this transform or one of its ancestors.
    if (key != l->key) {
      l->key = key;
      if (depth != l->depth) {
        l->depth = depth;
        linksSorted = false;
      }
      Vec3 p = l->transform->position();
      // The nearest angle to the body's own, so joint angles and limits see no jump of 360; an
      // unchanged rotation keeps the body's angle exactly.
      float cur = l->body->GetAngle();
      // For a body at 725 degrees and a transform at 10 the turn is 5, so the body goes to 730 and
      // not back to 10. Turns under 0.0001 degrees count as rounding.
      float turn = DeltaAngle(cur * kRadToDeg, l->transform->rotation());
      float target = std::fabs(turn) < 1e-4f ? cur : cur + turn * kDegToRad;
      b2Vec2 bp = l->body->GetPosition();
      // The key also changes for a new scale, a new z or a parent change that leaves the object in
      // place; then the body is neither moved nor woken.
      if (bp.x != p.x || bp.y != p.y || target != cur) {
        // The move comes before the waking: the contact list still names the old neighbours while
        // the fixture bounds are already the new ones, and WakeOverlapping uses both.
        l->body->SetTransform({p.x, p.y}, target);
        if (l->body->GetType() == b2_dynamicBody)
          l->body->SetAwake(true);
        else
          WakeOverlapping(l->body);
      }
      Vec3 s = l->transform->lossyScale();
      // A Box2D body has no scale, so the colliders have to build their shapes again.
      if (!(s == l->scale)) {
        l->scale = s;
        for (Collider* c : std::vector<Collider*>(l->colliders)) c->Rebuild();
      }
    }
    for (std::size_t k = 0; k < l->colliders.size(); ++k) {
      Collider* c = l->colliders[k];
      // A collider on a child object can move relative to the body. Its key also changes when the
      // whole body object is moved, so the key only prompts the comparison below, and the
      // placement in the body's frame decides.
      if (&c->transform() != l->transform) {
        std::uint64_t ck = ChainKey(c->transform());
        if (ck != c->placementKey_) {
          c->placementKey_ = ck;
          // World offset turned back by the body's angle: with the body at (10, 0) turned 90
          // degrees and the collider at (10, 2), the offset (0, 2) becomes (2, 0).
          Vec2 at = Rotate(c->transform().position().xy() - FromB2(l->body->GetPosition()),
                           -l->body->GetAngle() * kRadToDeg);
          float rot = DeltaAngle(l->body->GetAngle() * kRadToDeg, c->transform().rotation());
          Vec3 sc = c->transform().lossyScale();
          if (Distance(at, c->placedAt_) > 1e-5f || std::fabs(DeltaAngle(rot, c->placedRot_)) > 1e-4f ||
              !(Vec2{sc.x, sc.y} == c->placedScale_))
            c->Rebuild();
        }
      }
      if (c->object().layer != c->appliedLayer_) {
        c->appliedLayer_ = c->object().layer;
        // Refilter makes Box2D ask ShouldCollide again during the coming step. The waking below is
        // needed because contacts without an awake, non-static body are not updated.
        for (b2Fixture* fx : c->fixtures_) fx->Refilter();
        if (l->body->GetType() != b2_dynamicBody)
          WakeOverlapping(l->body);
        else
          l->body->SetAwake(true);
      }
    }
  }
}

void WorldImpl::TakeOutRunaways() {
  // One body whose state is no longer a number spreads it to everything it touches in the next step
  // (and Box2D's time-of-impact solver then never ends), so it leaves before anyone reads it.
  const float limit = settings.worldLimit;
  // The limit applies to position only, per axis: with the default, 100001 is out and exactly
  // 100000 stays. Angle and velocities just have to be finite.
  auto bad = [limit](float v) { return !std::isfinite(v) || std::fabs(v) > limit; };
  std::vector<RigidBody*> runaways;
  for (BodyLink* l : links) {
    const b2Body* b = l->body;
    if (!l->rigid || b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
    b2Vec2 p = b->GetPosition(), v = b->GetLinearVelocity();
    if (bad(p.x) || bad(p.y) || !std::isfinite(b->GetAngle()) || !std::isfinite(v.x) || !std::isfinite(v.y) ||
        !std::isfinite(b->GetAngularVelocity()))
      runaways.push_back(l->rigid);
  }
  // TakeOut erases the body's link from `links`, so it cannot run inside the loop above.
  for (RigidBody* r : runaways) r->TakeOut();
}

void WorldImpl::WriteBack() {
  if (!linksSorted) {
    // Moving a parent drags its children along, so children are written after it. The stable sort
    // keeps links of equal depth in their previous order.
    std::stable_sort(links.begin(), links.end(),
                     [](const BodyLink* a, const BodyLink* b) { return a->depth < b->depth; });
    linksSorted = true;
  }
  for (BodyLink* l : links) {
    if (!l->rigid) continue;
    b2Body* b = l->body;
    if (b->GetType() == b2_staticBody || !b->IsEnabled()) continue;
    Transform& t = *l->transform;
    bool hasParent = t.parent() != nullptr;
    if (!b->IsAwake()) {
      // Asleep: only a parent's write-back can have moved it.
      if (!hasParent || ChainKey(t) == l->key) continue;
    }
    b2Vec2 p = b->GetPosition();
    float deg = b->GetAngle() * kRadToDeg;
    if (!hasParent) {
      // Without a parent, local and world placement are the same. The z of the transform is kept,
      // since Box2D knows only x and y.
      t.SetLocalPosition({p.x, p.y, t.localPosition().z});
      t.SetLocalRotation(deg);
    } else {
      t.SetPosition(Vec3{p.x, p.y, t.position().z});
      t.SetRotation(deg);
    }
    // Taken after the write, or the next Sync would mistake this move for one made by a script.
    // The same goes for the colliders on child objects.
    l->key = ChainKey(t);
    for (Collider* c : l->colliders)
      if (&c->transform() != &t) c->placementKey_ = ChainKey(c->transform());
  }
}

void WorldImpl::AppendPoints(const Pair& p, b2Contact* only, std::uint32_t& offset, std::uint32_t& count) {
  // Events keep an offset and a count instead of a pointer, because `points` may reallocate as it
  // grows. With 6 points stored, a pair with two gets offset 6 and count 2.
  offset = static_cast<std::uint32_t>(points.size());
  count = 0;
  auto add = [&](b2Contact* c) {
    b2Manifold* m = c->GetManifold();
    if (m->pointCount == 0 || !c->IsTouching()) return;
    b2WorldManifold wm;
    c->GetWorldManifold(&wm);
    // Box2D's normal points from fixture A to fixture B, and its A need not be the pair's a.
    // Everything stored is turned to run from a to b; Deliver mirrors it for side b.
    bool flip = ColliderOf(c->GetFixtureA()) != p.a;
    b2Body* ba = c->GetFixtureA()->GetBody();
    b2Body* bb = c->GetFixtureB()->GetBody();
    if (flip) std::swap(ba, bb);
    Vec2 n = FromB2(wm.normal);
    if (flip) n = -n;
    for (int i = 0; i < m->pointCount; ++i) {
      ContactPoint cp;
      cp.point = FromB2(wm.points[i]);
      cp.normal = n;
      cp.separation = wm.separations[i];
      cp.relativeVelocity = PointVelocity(bb, wm.points[i]) - PointVelocity(ba, wm.points[i]);
      points.push_back(cp);
      ++count;
    }
  };
  if (only)
    add(only);
  else
    p.contacts.ForEach(add);
}

// Runs while the world is locked, so it only records; handlers hear of it in Dispatch.
void WorldImpl::BeginContact(b2Contact* contact) {
  Collider* ca = ColliderOf(contact->GetFixtureA());
  Collider* cb = ColliderOf(contact->GetFixtureB());
  if (!ca || !cb) return;
  ++touchingContacts;
  std::uint64_t key = PairKey(ca, cb);
  // The edges of a chain share one key, so a second edge touching the same collider finds the
  // existing pair.
  auto [it, fresh] = pairIndex.try_emplace(key, 0u);
  if (fresh) {
    std::uint32_t idx;
    if (!freePairs.empty()) {
      idx = freePairs.back();
      freePairs.pop_back();
    } else {
      idx = static_cast<std::uint32_t>(pairs.size());
      pairs.emplace_back();
    }
    it->second = idx;
    // Taken only after the slot exists, since emplace_back may move the whole vector.
    Pair& p = pairs[idx];
    p.a = ca;
    p.b = cb;
    p.ra = ca->attachedBody();
    p.rb = cb->attachedBody();
    p.contacts.clear();
    p.touching = 0;
    p.ended = false;
    p.sensor = contact->GetFixtureA()->IsSensor() || contact->GetFixtureB()->IsSensor();
    p.relativeVelocity = FromB2(contact->GetFixtureB()->GetBody()->GetLinearVelocity()) -
                         FromB2(contact->GetFixtureA()->GetBody()->GetLinearVelocity());
    activePairs.push_back(idx);
  }
  std::uint32_t idx = it->second;
  Pair& p = pairs[idx];
  p.contacts.push_back(contact);
  // Counts Box2D contacts: a box sliding from one chain edge to the next goes 1, 2, 1 and stays
  // one unbroken touch; only the step from 0 to 1 queues a begin.
  if (p.touching++ == 0) {
    p.beganThisStep = true;
    Event e = PairEvent(Event::Begin, p, idx);
    if (!p.sensor) AppendPoints(p, contact, e.pointOffset, e.pointCount);
    events.push_back(e);
  }
}

// Also called outside the step, when a body or fixture is destroyed; the end then waits in
// `events` for a dispatch or for Scrub.
void WorldImpl::EndContact(b2Contact* contact) {
  Collider* ca = ColliderOf(contact->GetFixtureA());
  Collider* cb = ColliderOf(contact->GetFixtureB());
  if (!ca || !cb) return;
  --touchingContacts;
  auto it = pairIndex.find(PairKey(ca, cb));
  if (it == pairIndex.end()) return;
  std::uint32_t idx = it->second;
  Pair& p = pairs[idx];
  p.contacts.erase(contact);
  if (--p.touching > 0) return;
  // The key goes at once but the slot stays until the end of Dispatch. Should the two touch again
  // before that, they get another slot and a new begin, while the queued events still find the old
  // one.
  pairIndex.erase(it);
  p.ended = true;
  p.contacts.clear();
  endedPairs.push_back(idx);
  events.push_back(PairEvent(Event::End, p, idx));
}

void WorldImpl::SayGoodbye(b2Joint* joint) {
  // Box2D calls this when a joint is destroyed along with one of its bodies, just before its
  // memory goes, so the component has to drop its pointer now.
  if (auto* j = reinterpret_cast<Joint*>(joint->GetUserData().pointer)) {
    j->Forget();
    joints.erase(std::remove(joints.begin(), joints.end(), j), joints.end());
  }
}

void WorldImpl::QueueStays() {
  // Pairs touching since an earlier step report a stay, with their current points.
  std::size_t w = 0;
  for (std::size_t i = 0; i < activePairs.size(); ++i) {
    std::uint32_t idx = activePairs[i];
    Pair& p = pairs[idx];
    if (p.ended) continue;
    activePairs[w++] = idx;
    // Its begin is already queued for this step; stays start with the next one.
    if (p.beganThisStep) continue;
    Event e = PairEvent(Event::Stay, p, idx);
    if (!p.sensor) AppendPoints(p, nullptr, e.pointOffset, e.pointCount);
    events.push_back(e);
  }
  activePairs.resize(w);
}

namespace {
template <class Fn>
void ForEachLiveComponent(SceneObject& o, Fn&& fn) {
  // Indexed, with size and state read again each round: a handler may add components, and one that
  // deactivates the object keeps the remaining components from being called.
  auto& comps = o.components();
  for (std::size_t k = 0; k < comps.size(); ++k) {
    Component* c = comps[k].get();
    if (!c->enabled() || !o.activeInHierarchy()) continue;
    fn(*c);
  }
}
}  // namespace

void WorldImpl::Deliver(const Event& e, bool sideB) {
  Collider* self = sideB ? e.b : e.a;
  Collider* other = sideB ? e.a : e.b;
  RigidBody* selfBody = sideB ? e.rb : e.ra;
  RigidBody* otherBody = sideB ? e.ra : e.rb;
  // Scrub has blanked this side: its collider is gone or has already been dealt with.
  if (!self) return;
  SceneObject* o1 = &self->object();
  SceneObject* o2 = selfBody ? &selfBody->object() : nullptr;
  // When collider and body sit on the same object its components must hear the event once, not
  // twice.
  if (o2 == o1) o2 = nullptr;
  if (e.trigger) {
    // Trigger handlers take the other collider by reference, so without one there is nothing to
    // pass.
    if (!other) return;
    for (SceneObject* o : {o1, o2}) {
      if (!o) continue;
      ForEachLiveComponent(*o, [&](Component& c) {
        if (e.kind == Event::Begin)
          c.OnTriggerEnter(*other);
        else if (e.kind == Event::Stay)
          c.OnTriggerStay(*other);
        else
          c.OnTriggerExit(*other);
      });
    }
    return;
  }
  Collision col;
  col.collider = self;
  col.otherCollider = other;
  col.otherBody = otherBody;
  col.otherObject = other ? (otherBody ? &otherBody->object() : &other->object()) : nullptr;
  col.relativeVelocity = sideB ? -e.relativeVelocity : e.relativeVelocity;
  if (e.pointCount) {
    const ContactPoint* src = points.data() + e.pointOffset;
    // Side b sees the contact mirrored: a normal of (0, 1) becomes (0, -1) and the relative
    // velocity changes sign, while point and separation hold for both sides. The buffer is reused
    // by the next delivery, so handlers must not keep the span.
    if (sideB) {
      flipped.assign(src, src + e.pointCount);
      for (ContactPoint& p : flipped) {
        p.normal = -p.normal;
        p.relativeVelocity = -p.relativeVelocity;
      }
      col.contacts = {flipped.data(), flipped.size()};
    } else {
      col.contacts = {src, e.pointCount};
    }
  }
  for (SceneObject* o : {o1, o2}) {
    if (!o) continue;
    ForEachLiveComponent(*o, [&](Component& c) {
      if (e.kind == Event::Begin)
        c.OnContactBegin(col);
      else if (e.kind == Event::Stay)
        c.OnContactStay(col);
      else
        c.OnContactEnd(col);
    });
  }
}

void WorldImpl::Dispatch() {
  dispatching = true;
  // Handlers may end contacts (disable, destroy fixtures): those ends are appended and delivered in
  // this same pass. Nothing is freed during the pass (destruction waits for the frame end).
  for (std::size_t i = 0; i < events.size(); ++i) {
    // A copy, because a handler that ends a contact appends to `events` and may reallocate it.
    Event e = events[i];
    // An earlier handler in this pass ended the pair, so the stay is stale. A begin is still
    // delivered, so that the end has its counterpart.
    if (e.kind == Event::Stay && pairs[e.pair].ended) continue;
    Deliver(e, false);
    Deliver(e, true);
  }
  events.clear();
  points.clear();
  for (std::uint32_t idx : activePairs) pairs[idx].beganThisStep = false;
  for (std::uint32_t idx : endedPairs) {
    pairs[idx].beganThisStep = false;
    pairs[idx].a = pairs[idx].b = nullptr;
    pairs[idx].ra = pairs[idx].rb = nullptr;
    freePairs.push_back(idx);
  }
  endedPairs.clear();
  dispatching = false;
}

void WorldImpl::Step(float dt) {
  // Written this way round so that a NaN is refused along with zero and negative steps.
  if (!(dt > 0)) return;
  auto t0 = std::chrono::steady_clock::now();
  if (needsScan) Scan();
  Sync();
  auto s0 = std::chrono::steady_clock::now();
  world.Step(dt, settings.velocityIterations, settings.positionIterations);
  auto s1 = std::chrono::steady_clock::now();
  if (!deferred.empty()) {
    // Moved out first, so that a call which defers again does not alter the list being walked.
    auto calls = std::move(deferred);
    deferred.clear();
    for (auto& [ref, fn] : calls)
      if (ref) fn();
  }
  // Before WriteBack, so a NaN never reaches a transform, and before QueueStays and Dispatch, so
  // the contact ends it causes go out in this step.
  TakeOutRunaways();
  WriteBack();
  QueueStays();
  Dispatch();
  auto t1 = std::chrono::steady_clock::now();
  lastStepMs = std::chrono::duration<double, std::milli>(s1 - s0).count();
  lastFixedStepMs = std::chrono::duration<double, std::milli>(t1 - t0).count();
  // Stops recording after 4194304 steps, which bounds the memory at 16 MiB; later steps no longer
  // affect the quantiles.
  if (stepSamples.size() < (1u << 22)) stepSamples.push_back(static_cast<float>(lastStepMs));
  maxBodies = std::max(maxBodies, owner.bodyCount());
  maxAwakeBodies = std::max(maxAwakeBodies, owner.awakeBodyCount());
  maxContacts = std::max(maxContacts, touchingContacts);
}

}  // namespace detail

// ---- PhysicsWorld ----

PhysicsWorld::PhysicsWorld(PhysicsSettings settings) {
  if (detail::g_world) throw std::logic_error("only one PhysicsWorld may exist at a time");
  impl_ = std::make_unique<detail::WorldImpl>(*this, settings);
  // Set last, so a constructor that throws leaves no world registered.
  detail::g_world = this;
}

PhysicsWorld::~PhysicsWorld() {
  impl_.reset();
  detail::g_world = nullptr;
}

PhysicsWorld* PhysicsWorld::Current() { return detail::g_world; }
b2World& PhysicsWorld::box2dWorld() { return impl_->world; }

const PhysicsSettings& PhysicsWorld::settings() const { return impl_->settings; }

void PhysicsWorld::SetSettings(const PhysicsSettings& s) {
  impl_->settings = s;
  impl_->world.SetGravity(detail::ToB2(s.gravity));
  for (detail::BodyLink* l : impl_->links)
    for (Collider* c : l->colliders) {
      for (b2Fixture* f : c->fixtures()) f->Refilter();
      // A sleeping body feels neither new gravity nor new contacts until it is woken.
      l->body->SetAwake(true);
    }
}

void PhysicsWorld::OnSceneBuilding(const std::string&) {
  detail::WorldImpl& old = *impl_;
  if (!old.links.empty() || !old.joints.empty()) return;  // something outlives scenes: keep its world
  // The new world starts with needsScan set, so its first step attaches the components it finds in
  // the new scene.
  auto fresh = std::make_unique<detail::WorldImpl>(*this, old.settings);
  // The run's timings and peaks carry on.
  fresh->stepSamples = std::move(old.stepSamples);
  fresh->maxBodies = old.maxBodies;
  fresh->maxAwakeBodies = old.maxAwakeBodies;
  fresh->maxContacts = old.maxContacts;
  fresh->takenOut = old.takenOut;
  // The old world is destroyed by this assignment. Current() goes through the owner, so callers
  // get the new one from here on.
  impl_ = std::move(fresh);
}

void PhysicsWorld::OnFixedStep() { impl_->Step(Time::fixedStep); }
void PhysicsWorld::Step(float dt) { impl_->Step(dt); }

int PhysicsWorld::bodyCount() const { return impl_->world.GetBodyCount() - (impl_->ground ? 1 : 0); }

int PhysicsWorld::awakeBodyCount() const {
  int n = 0;
  for (const b2Body* b = impl_->world.GetBodyList(); b; b = b->GetNext())
    if (b->GetType() != b2_staticBody && b->IsAwake() && b->IsEnabled()) ++n;
  return n;
}

int PhysicsWorld::contactCount() const { return impl_->touchingContacts; }
double PhysicsWorld::lastStepMs() const { return impl_->lastStepMs; }
double PhysicsWorld::lastFixedStepMs() const { return impl_->lastFixedStepMs; }

nlohmann::json PhysicsWorld::PerfReport() const {
  // A copy, because nth_element reorders it and the samples should stay in step order.
  std::vector<float> s = impl_->stepSamples;
  auto quantile = [&](double q) -> double {
    if (s.empty()) return 0.0;
    // Nearest rank: five samples give index 2 for the median and 4, the largest, for p99. With
    // four samples the median is index 2, the upper of the middle two.
    std::size_t k = static_cast<std::size_t>(q * static_cast<double>(s.size() - 1) + 0.5);
    std::nth_element(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(k), s.end());
    return s[k];
  };
  double median = quantile(0.5);
  double p99 = quantile(0.99);
  return {{"physicsMs", {{"median", median}, {"p99", p99}, {"steps", impl_->stepSamples.size()}}},
          {"bodies", bodyCount()},
          {"awakeBodies", awakeBodyCount()},
          {"contacts", contactCount()},
          {"maxBodies", impl_->maxBodies},
          {"maxAwakeBodies", impl_->maxAwakeBodies},
          {"maxContacts", impl_->maxContacts},
          {"takenOutBodies", impl_->takenOut}};
}

}  // namespace platform
