#pragma once
// Colliders. Each attaches to the RigidBody on its own object or the nearest ancestor with one;
// without any, to a static body of its own that follows its transform. Shapes follow the object's
// world scale (a negative scale mirrors them). The filter is the object's layer, re-read every step.

#include <cstdint>
#include <vector>

#include "platform/core/object.h"

class b2Fixture;
class b2Shape;

namespace platform {

class RigidBody;
namespace detail {
struct WorldImpl;
struct BodyLink;
}  // namespace detail

/// Base of every collider kind. Setters take effect at once.
class Collider : public Component {
 public:
  Collider();
  ~Collider() override;

  /// A trigger (sensor) reports OnTrigger* and pushes nothing.
  bool isTrigger() const { return isTrigger_; }
  void SetTrigger(bool on);
  float density() const { return density_; }
  void SetDensity(float d);
  float friction() const { return friction_; }
  void SetFriction(float f);
  /// Restitution, 0..1.
  float bounciness() const { return bounciness_; }
  void SetBounciness(float b);
  /// Shape offset in the object's local space.
  Vec2 offset() const { return offset_; }
  void SetOffset(Vec2 o);

  /// The rigid body this collider is attached to, or null (none, or a static body of its own).
  RigidBody* attachedBody() const { return body_; }
  /// The object carrying the attached body; the collider's own object without one.
  SceneObject& bodyObject() const;
  /// True when the collider has live Box2D fixtures.
  bool attached() const { return link_ != nullptr; }
  /// Whether a world point lies inside the shape (never for chains).
  bool OverlapPoint(Vec2 worldPoint) const;
  const std::vector<b2Fixture*>& fixtures() const { return fixtures_; }
  /// A stable serial number, unique over the run.
  std::uint32_t id() const { return id_; }

  void OnEnable() override;
  void OnDisable() override;
  void OnDestroy() override;

  // Internal to the physics module.
  /// Attaches (or re-attaches) to the nearest body; does nothing without a world or when inactive.
  void Attach();
  /// Drops the fixtures (and an own static body).
  void Detach();
  /// Rebuilds the fixtures in place (shape, scale or trigger changed).
  void Rebuild();
  void ForgetWorld();

 protected:
  /// Appends the Box2D shapes of this collider, given a mapping from the object's local space to
  /// the body's frame. Shapes are owned by the caller.
  struct Placement;
  virtual void BuildShapes(const Placement& place, std::vector<b2Shape*>& out) const = 0;
  /// Call from setters of shape fields.
  void ShapeChanged() { Rebuild(); }

 private:
  friend struct detail::WorldImpl;
  friend class RigidBody;
  void CreateFixtures();
  void DestroyFixtures();

  bool isTrigger_ = false;
  float density_ = 1.0f;
  float friction_ = 0.4f;
  float bounciness_ = 0.0f;
  Vec2 offset_;

  std::uint32_t id_;
  RigidBody* body_ = nullptr;
  detail::BodyLink* ownLink_ = nullptr;  // the static body of a collider without a RigidBody
  detail::BodyLink* link_ = nullptr;     // the link of the body the fixtures live on
  std::vector<b2Fixture*> fixtures_;
  int appliedLayer_ = -1;
  std::uint64_t placementKey_ = 0;  // hierarchy key of this object when the fixtures were placed
  Vec2 placedAt_;                   // placement in the body frame the fixtures were built with
  float placedRot_ = 0;
  Vec2 placedScale_{1, 1};
};

/// Maps points from a collider object's local space into its body's frame.
struct Collider::Placement {
  Vec2 bodyPosition;
  float bodyRotation = 0;  // degrees
  const Transform* transform = nullptr;
  /// The collider sits on the body's own object: local points only need the world scale.
  bool onBody = false;
  Vec2 scale{1, 1};
  Vec2 ToBody(Vec2 local) const;
  /// The largest absolute world scale of the object (for radii).
  float radiusScale = 1;
};

class BoxCollider : public Collider {
 public:
  Vec2 size() const { return size_; }
  void SetSize(Vec2 s);
  /// Rounded corners, world units.
  float edgeRadius() const { return edgeRadius_; }
  void SetEdgeRadius(float r);

 protected:
  void BuildShapes(const Placement& place, std::vector<b2Shape*>& out) const override;

 private:
  Vec2 size_{1, 1};
  float edgeRadius_ = 0;
};

class CircleCollider : public Collider {
 public:
  float radius() const { return radius_; }
  void SetRadius(float r);

 protected:
  void BuildShapes(const Placement& place, std::vector<b2Shape*>& out) const override;

 private:
  float radius_ = 0.5f;
};

/// A closed polygon in local space; concave outlines are split into convex pieces.
class PolygonCollider : public Collider {
 public:
  const std::vector<Vec2>& points() const { return points_; }
  void SetPoints(const std::vector<Vec2>& p);

 protected:
  void BuildShapes(const Placement& place, std::vector<b2Shape*>& out) const override;

 private:
  std::vector<Vec2> points_{{-0.5f, -0.5f}, {0.5f, -0.5f}, {0.5f, 0.5f}, {-0.5f, 0.5f}};
};

/// A polyline (ground). Box2D chains are one-sided: the layer orders the vertices so the solid side
/// faces up for an open chain (whichever way it was authored), and outwards for a loop.
class ChainCollider : public Collider {
 public:
  const std::vector<Vec2>& points() const { return points_; }
  void SetPoints(const std::vector<Vec2>& p);
  bool loop() const { return loop_; }
  void SetLoop(bool on);

 protected:
  void BuildShapes(const Placement& place, std::vector<b2Shape*>& out) const override;

 private:
  std::vector<Vec2> points_{{-1, 0}, {1, 0}};
  bool loop_ = false;
};

}  // namespace platform
