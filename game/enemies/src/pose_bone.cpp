/*
 * Makes a separate limb object follow this one in x, y and rotation, once at the start and again
 * on every late frame.
 */
#include "game/enemies/pose_bone.h"

namespace game {

void PoseBone::OnBegin() { Place(); }

void PoseBone::OnLateFrame() { Place(); }

void PoseBone::Place() {
  platform::SceneObject* limb = bone.get();
  if (!limb) return;
  const platform::Vec3 at = transform().position();
  platform::Transform& t = limb->transform();
  // The limb keeps its own z, so its depth does not change.
  t.SetPosition(platform::Vec3{at.x, at.y, t.position().z});
  t.SetRotation(transform().rotation());
}

}  // namespace game
