#pragma once
// Virtual cameras, target groups and the controller on the main camera that shows them.
//
// Each enabled VirtualCamera on an active object computes a view every camera update: a position
// (its follow target's position plus offset, approached with critically damped smoothing of
// `followDamping` seconds while it stays on screen, live or blending out; a camera that comes on
// screen starts on its target) and a lens size (orthographicSize, or when the follow target carries a
// TargetGroup, the group's framing size kept within the camera's lens limits). The CameraController
// shows the enabled virtual camera of highest priority; between equal priorities the one activated
// last wins, where enabling a camera or changing its priority to a different value counts as an
// activation. When the live camera changes, the controller blends from the old view to the new one
// over `defaultBlend` seconds with an ease-in-out curve (0 cuts). The first update after a scene load
// (or after the controller is enabled) cuts without a blend. Updates run in the camera phase after
// OnLateFrame, in game time. After the controllers, every FillView is fitted to the main camera's new
// view.

#include <functional>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/runtime.h"
#include "platform/core/types.h"
#include "platform/render/camera.h"

namespace platform {

/// What a virtual camera sees: where it looks and the half view height.
struct CameraView {
  Vec2 position;
  float size = 5;
};

class VirtualCamera : public Behaviour {
 public:
  Ref<SceneObject> follow;
  float orthographicSize = 5;
  /// Smoothing time in seconds; 0 follows exactly.
  float followDamping = 0;
  Vec2 offset{};
  /// Lens limits while framing a target group: the framing size is kept within [min, max] (a
  /// limit of 0 or less is none). A plain follow uses orthographicSize as it is.
  float minOrthographicSize = 0;
  float maxOrthographicSize = 0;

  int priority() const { return priority_; }
  /// A different value counts as a new activation (for ties); the same value does nothing.
  void SetPriority(int p);
  unsigned long long activation() const { return activation_; }

  /// The view as of the last update.
  const CameraView& view() const { return view_; }
  /// Recomputes the view; `snap` skips damping (cuts).
  void UpdateView(float dt, float aspect, bool snap);

  void OnEnable() override;
  void OnDisable() override;
  /// Every enabled virtual camera on an active object.
  static const std::vector<VirtualCamera*>& All();

 private:
  int priority_ = 10;
  unsigned long long activation_ = 0;
  CameraView view_;
  Vec2 velocity_{};
  bool hasView_ = false;
};

struct GroupMember {
  Ref<SceneObject> target;
  float weight = 1;
  float radius = 1;
};
template <>
struct FieldCodec<GroupMember> {
  static void Load(const Json& j, GroupMember& v, FieldReader& r);
  static Json Dump(const GroupMember& v);
  static void Copy(const GroupMember& s, GroupMember& t, const CloneMap& map);
};

/// Where a group's centre lies: the weighted mean of its members' positions, or the middle of the
/// box that holds every member's circle (weights then only say who counts: a member whose circle
/// holds the others' is framed at the centre).
enum class GroupCentre { Average, BoundingBox };
template <>
struct EnumNames<GroupCentre> {
  static constexpr std::pair<GroupCentre, const char*> values[] = {{GroupCentre::Average, "average"},
                                                                   {GroupCentre::BoundingBox, "boundingBox"}};
};

/// Weighted members for a camera to frame. Members that are gone or have weight <= 0 are ignored.
class TargetGroup : public Component {
 public:
  std::vector<GroupMember> members;
  GroupCentre centreMode = GroupCentre::Average;

  /// The group's centre (see GroupCentre); the group's own position without members.
  Vec2 Centre() const;
  /// The half view height that, around Centre(), shows every member's circle (position, radius) on a
  /// screen of this aspect (width / height).
  float FramingSize(float aspect) const;
};

class CameraController : public Component {
 public:
  /// Seconds a change of live camera takes; 0 cuts.
  float defaultBlend = 2;

  bool isBlending() const { return blending_; }
  /// Seconds since the current blend began (0 when not blending).
  float blendElapsed() const { return blending_ ? elapsed_ : 0; }
  float blendDuration() const { return blending_ ? duration_ : 0; }
  /// The ease-in-out curve of blends: 0..1 -> 0..1, 3t^2 - 2t^3 (0.5 at 0.5), clamped outside.
  static float EaseInOut(float t);
  /// The curve of the current blend (the controller evaluates it at elapsed / duration).
  std::function<float(float)> blendCurve() const { return &CameraController::EaseInOut; }
  /// The camera being shown (the blend's destination while blending), or nullptr.
  VirtualCamera* liveCamera() const { return live_.get(); }

  /// Picks the live camera, advances blends by dt and moves this object's camera. The camera
  /// system calls it every frame with the frame's game time.
  void UpdateCameras(float dt, float aspect);
  /// The next update cuts without a blend.
  void RequestCut() { cut_ = true; }

  void OnEnable() override { cut_ = true; }

 private:
  Ref<VirtualCamera> live_;
  Ref<VirtualCamera> from_;  // the outgoing camera, while its view is still followed
  CameraView fromSnapshot_;  // the view when the blend began (used when from_ is gone)
  CameraView output_;
  bool cut_ = true;
  bool blending_ = false;
  float elapsed_ = 0, duration_ = 0;
};

/// Keeps a sprite covering a camera's whole view, however wide the lens opens: after each camera
/// update it moves its object to the view's centre (keeping its depth) and scales it so that its
/// SpriteRenderer's sprite covers the view on the current screen, `margin` times over. The camera is
/// the one on the object or its parents (a sky belongs to its camera), else the main camera. A sky or a
/// backdrop picture that must never show an edge carries it.
class FillView : public Component {
 public:
  /// How many times the view the sprite covers (1 fits exactly).
  float margin = 1.05f;

  /// Fits the object to `camera`'s view on a screen of this aspect (width / height).
  void Fit(const Camera& camera, float aspect);
};

/// Runs every active controller in the camera phase; a scene load makes the next update cut.
class CameraSystem : public Subsystem {
 public:
  /// aspect: width / height of the screen, for group framing (the renderer's when it exists).
  explicit CameraSystem(std::function<float()> aspect = {});
  void OnCamera() override;
  void OnSceneLoaded(Scene&) override;

 private:
  std::function<float()> aspect_;
};

/// Registers VirtualCamera, TargetGroup, CameraController and FillView. Safe to call more than once.
void RegisterCameraTypes();

}  // namespace platform
