#pragma once
// Private state of the physics module: the world's bookkeeping shared by bodies, colliders and joints.

#include <box2d/box2d.h>

#include <cstdint>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"

namespace platform::detail {

inline b2Vec2 ToB2(Vec2 v) { return {v.x, v.y}; }
inline Vec2 FromB2(b2Vec2 v) { return {v.x, v.y}; }

/// Hash of a transform's placement and every ancestor's: changes whenever any of them changes
/// (versions only grow) or the chain of parents does.
inline std::uint64_t ChainKey(const Transform& t, int* depth = nullptr) {
  std::uint64_t h = 1469598103934665603ull;
  int d = -1;
  for (const Transform* x = &t; x; x = x->parent(), ++d) {
    h = (h ^ x->version()) * 1099511628211ull;
    h = (h ^ reinterpret_cast<std::uintptr_t>(x)) * 1099511628211ull;
  }
  if (depth) *depth = d;
  return h;
}

/// A Box2D body and the transform it follows: a RigidBody's, or a collider's own static body.
struct BodyLink {
  b2Body* body = nullptr;
  Transform* transform = nullptr;
  RigidBody* rigid = nullptr;
  Collider* owner = nullptr;  // for a collider's own static body
  std::vector<Collider*> colliders;
  std::uint64_t key = 0;
  Vec3 scale{1, 1, 1};
  int depth = 0;
};

/// The Box2D contacts of one pair: nearly always one to three, kept inline.
class ContactList {
 public:
  void clear() {
    n_ = 0;
    more_.clear();
  }
  void push_back(b2Contact* c) {
    if (n_ < kInline)
      inline_[n_++] = c;
    else
      more_.push_back(c);
  }
  void erase(b2Contact* c) {
    for (int i = 0; i < n_; ++i)
      if (inline_[i] == c) {
        if (!more_.empty()) {
          inline_[i] = more_.back();
          more_.pop_back();
        } else {
          inline_[i] = inline_[--n_];
        }
        return;
      }
    for (auto& m : more_)
      if (m == c) {
        m = more_.back();
        more_.pop_back();
        return;
      }
  }
  template <class Fn>
  void ForEach(Fn&& fn) const {
    for (int i = 0; i < n_; ++i) fn(inline_[i]);
    for (b2Contact* c : more_) fn(c);
  }

 private:
  static constexpr int kInline = 3;
  b2Contact* inline_[kInline] = {};
  int n_ = 0;
  std::vector<b2Contact*> more_;
};

/// Contact state of one collider pair (all the Box2D contacts between their fixtures and children).
struct Pair {
  Collider* a = nullptr;
  Collider* b = nullptr;
  RigidBody* ra = nullptr;
  RigidBody* rb = nullptr;
  ContactList contacts;
  int touching = 0;
  bool sensor = false;
  bool ended = false;
  bool beganThisStep = false;
  Vec2 relativeVelocity;  // b minus a, at the begin
};

struct Event {
  enum Kind : std::uint8_t { Begin, Stay, End };
  Kind kind = Begin;
  bool trigger = false;
  Collider* a = nullptr;
  Collider* b = nullptr;
  RigidBody* ra = nullptr;
  RigidBody* rb = nullptr;
  Vec2 relativeVelocity;  // b minus a
  std::uint32_t pair = 0;
  std::uint32_t pointOffset = 0, pointCount = 0;  // in WorldImpl::points, seen from a
};

struct WorldImpl : b2ContactListener, b2DestructionListener, b2ContactFilter {
  explicit WorldImpl(PhysicsWorld& owner, const PhysicsSettings& s);
  ~WorldImpl() override;

  PhysicsWorld& owner;
  PhysicsSettings settings;
  b2World world;
  b2Body* ground = nullptr;  // the world end of joints without a connected body

  std::vector<BodyLink*> links;
  bool linksSorted = true;
  std::vector<Joint*> joints;
  bool needsScan = true;

  std::vector<Pair> pairs;
  std::vector<std::uint32_t> freePairs, endedPairs, activePairs;
  std::unordered_map<std::uint64_t, std::uint32_t> pairIndex;
  std::vector<Event> events;
  std::vector<ContactPoint> points;
  std::vector<ContactPoint> flipped;
  int touchingContacts = 0;
  bool dispatching = false;
  std::vector<std::pair<Ref<Component>, std::function<void()>>> deferred;

  std::vector<float> stepSamples;
  double lastStepMs = 0, lastFixedStepMs = 0;
  // The run's peaks, taken after every step.
  int maxBodies = 0, maxAwakeBodies = 0, maxContacts = 0;
  // Bodies taken out of the world because their state ran away.
  int takenOut = 0;

  static WorldImpl* Current();

  // Structure.
  BodyLink* AddLink(b2Body* body, Transform& t, RigidBody* rigid, Collider* owner);
  void RemoveLink(BodyLink* link);
  b2Body* Ground();
  /// Runs fn now, or after the step when the world is locked. Returns true when deferred.
  bool DeferIfLocked(Component& c, std::function<void()> fn);
  void WakeOverlapping(b2Body* body);
  void Scrub(const Collider* c);
  void Scrub(const RigidBody* b);
  void Scan();

  // The step.
  void Step(float dt);
  void Sync();
  /// Takes out every body whose state stopped being finite or left the world's limits.
  void TakeOutRunaways();
  void WriteBack();
  void QueueStays();
  void Dispatch();
  void Deliver(const Event& e, bool sideB);
  void AppendPoints(const Pair& p, b2Contact* only, std::uint32_t& offset, std::uint32_t& count);

  // b2ContactListener, b2DestructionListener
  void BeginContact(b2Contact* contact) override;
  void EndContact(b2Contact* contact) override;
  void SayGoodbye(b2Joint* joint) override;
  void SayGoodbye(b2Fixture*) override {}
  bool ShouldCollide(b2Fixture* a, b2Fixture* b) override;
};

inline Collider* ColliderOf(const b2Fixture* f) {
  return reinterpret_cast<Collider*>(const_cast<b2Fixture*>(f)->GetUserData().pointer);
}

}  // namespace platform::detail
