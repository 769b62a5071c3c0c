#pragma once
// The placement half of a figure's pose rig. A figure's IKs object carries the Animator of its
// standing animation; under it sits one PoseBone per limb, in a hierarchy of its own (the torso's bone
// under the hip's, the head's under the torso's), animated by that Animator. After each frame's
// updates every PoseBone puts its limb where it stands itself. Because both the animation and the
// placement live under IKs, switching IKs off (the downing) stops every animated placement at once,
// and the limbs are left to the physics.

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"

namespace game {

class PoseBone : public platform::Behaviour {
 public:
  /// The limb this bone places (world position and rotation; the limb's depth is kept).
  platform::Ref<platform::SceneObject> bone;

  /// Places the limb once at once too, so a figure stands in its pose from its first step.
  void OnBegin() override;
  void OnLateFrame() override;

 private:
  void Place();
};

}  // namespace game
