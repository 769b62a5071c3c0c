/*
 * Works out on each camera pass what a 2D camera shows and writes the result to the Camera
 * component. Enabled virtual cameras sit in a shared registry; the controller picks one as live,
 * lets them refresh their views, blends from the old view to the new one and moves its own object
 * there. A view can follow one object or a target group, which supplies a size as well as a
 * centre. The subsystem runs controllers before it stretches fill-view sprites, so the sprites
 * match the camera of the same pass. A loaded scene requests a cut, which skips blending and
 * damping once.
 */
#include "platform/camera/cameras.h"

#include <algorithm>
#include <cmath>

#include "platform/core/time.h"
#include "platform/render/camera.h"
#include "platform/render/sprite_renderer.h"

namespace platform {

namespace {
// Holds plain pointers without owning them: OnEnable adds a camera and OnDisable removes it, so
// the list must not keep one that has gone.
std::vector<VirtualCamera*>& Registry() {
  static std::vector<VirtualCamera*> all;
  return all;
}
// Shared by the virtual cameras; a larger number means enabled, or given a new priority, more
// recently, so equal priorities still have one winner.
unsigned long long g_activations = 0;
}  // namespace

// ---- virtual camera ----

const std::vector<VirtualCamera*>& VirtualCamera::All() { return Registry(); }

void VirtualCamera::OnEnable() {
  activation_ = ++g_activations;
  // Forgets the old view, so the next UpdateView starts on the target instead of gliding from
  // where the camera looked before it was disabled.
  hasView_ = false;
  Registry().push_back(this);
}

void VirtualCamera::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
}

void VirtualCamera::SetPriority(int p) {
  // Setting the same value must not renew the activation, or repeated calls would win ties against
  // other cameras of that priority.
  if (p == priority_) return;
  priority_ = p;
  activation_ = ++g_activations;
}

void VirtualCamera::UpdateView(float dt, float aspect, bool snap) {
  // Without a follow object the target is the camera's own position, and offset is not applied.
  Vec2 target = transform().position().xy();
  float size = orthographicSize;
  if (SceneObject* f = follow.get()) {
    if (TargetGroup* g = f->Get<TargetGroup>()) {
      target = g->Centre() + offset;
      size = g->FramingSize(aspect);
      // A limit of zero or less is off. The minimum is applied last and wins a conflict: size 8
      // with maximum 5 and minimum 6 becomes 5, then 6. Only group framing is limited, not a fixed
      // orthographicSize.
      if (maxOrthographicSize > 0) size = std::min(size, maxOrthographicSize);
      if (minOrthographicSize > 0) size = std::max(size, minOrthographicSize);
    } else {
      target = f->transform().position().xy() + offset;
    }
  }
  if (!hasView_ || snap || followDamping <= 0 || dt <= 0) {
    view_.position = target;
    // Clears the speed SmoothDamp carries between calls, so later damping starts from rest after a
    // jump.
    velocity_ = {};
  } else {
    view_.position = SmoothDamp(view_.position, target, velocity_, followDamping, dt);
  }
  view_.size = size;
  hasView_ = true;
  // Only a following camera moves its own transform. Without follow that transform is the target,
  // and writing the damped position back would drag the target towards the view.
  if (follow) transform().SetPosition(view_.position);
}

// ---- target group ----

void FieldCodec<GroupMember>::Load(const Json& j, GroupMember& v, FieldReader& r) {
  if (!j.is_object()) r.Fail("expected a member {\"target\": {...}, \"weight\": w, \"radius\": r}");
  if (j.contains("target")) FieldCodec<Ref<SceneObject>>::Load(j["target"], v.target, r);
  if (j.contains("weight")) FieldCodec<float>::Load(j["weight"], v.weight, r);
  if (j.contains("radius")) FieldCodec<float>::Load(j["radius"], v.radius, r);
}
Json FieldCodec<GroupMember>::Dump(const GroupMember& v) {
  return {
      {"target", FieldCodec<Ref<SceneObject>>::Dump(v.target)}, {"weight", v.weight}, {"radius", v.radius}};
}
void FieldCodec<GroupMember>::Copy(const GroupMember& s, GroupMember& t, const CloneMap& map) {
  // The target goes through the reference codec with the clone map, while the two numbers are
  // copied as they are.
  FieldCodec<Ref<SceneObject>>::Copy(s.target, t.target, map);
  t.weight = s.weight;
  t.radius = s.radius;
}

Vec2 TargetGroup::Centre() const {
  // The box encloses the members' circles, and weight only decides whether a member counts.
  // Members at x 0 with radius 1 and x 10 with radius 3 span -1 to 13, so the centre is 6.
  if (centreMode == GroupCentre::BoundingBox) {
    bool any = false;
    Vec2 lo{}, hi{};
    for (const GroupMember& m : members) {
      if (!m.target || m.weight <= 0) continue;
      const Vec2 p = m.target->transform().position().xy();
      const Vec2 a = p - Vec2{m.radius, m.radius}, b = p + Vec2{m.radius, m.radius};
      lo = any ? Vec2{std::min(lo.x, a.x), std::min(lo.y, a.y)} : a;
      hi = any ? Vec2{std::max(hi.x, b.x), std::max(hi.y, b.y)} : b;
      any = true;
    }
    return any ? (lo + hi) * 0.5f : transform().position().xy();
  }
  // The weighted mean ignores radius: x 0 with weight 1 and x 10 with weight 3 give 30 / 4 = 7.5.
  // With no usable member the group's own position stands in.
  Vec2 sum{};
  float w = 0;
  for (const GroupMember& m : members) {
    if (!m.target || m.weight <= 0) continue;
    sum += m.target->transform().position().xy() * m.weight;
    w += m.weight;
  }
  return w > 0 ? sum / w : transform().position().xy();
}

float TargetGroup::FramingSize(float aspect) const {
  const Vec2 c = Centre();
  float half = 0;
  if (aspect <= 0) aspect = 16.0f / 9;
  for (const GroupMember& m : members) {
    if (!m.target || m.weight <= 0) continue;
    Vec2 d = m.target->transform().position().xy() - c;
    // The result is half the view's height, so horizontal reach is divided by the aspect. With
    // aspect 1.5, a member 8 across and 2 up with radius 1 needs max(3, 9 / 1.5) = 6.
    half = std::max({half, std::fabs(d.y) + m.radius, (std::fabs(d.x) + m.radius) / aspect});
  }
  // An empty group, or points of no radius right at the centre, would give a view of zero size.
  return half > 0 ? half : 1;
}

// ---- controller ----

float CameraController::EaseInOut(float t) {
  t = Clamp01(t);
  // Slope is zero at both ends. A quarter of the way in time gives 0.0625 * 2.5 = 0.15625 of the
  // way in space.
  return t * t * (3 - 2 * t);
}

void CameraController::UpdateCameras(float dt, float aspect) {
  // The live camera: highest priority, then latest activation.
  VirtualCamera* best = nullptr;
  for (VirtualCamera* v : VirtualCamera::All()) {
    if (!best || v->priority() > best->priority() ||
        (v->priority() == best->priority() && v->activation() > best->activation()))
      best = v;
  }
  const bool cut = cut_;
  // The request is used up here, even when no camera is enabled.
  cut_ = false;
  // Damping smooths a view that is on screen: a camera that was neither live nor blending out last
  // update keeps its view on its target, so that when it goes live it starts there rather than where
  // it last looked (its target may have moved far since, or just now).
  for (VirtualCamera* v : VirtualCamera::All())
    v->UpdateView(dt, aspect, cut || (v != live_.get() && v != from_.get()));
  // output_ and the transform keep their last values. With live_ empty, the next camera to appear
  // is shown at once, without a blend.
  if (!best) {
    live_.reset();
    blending_ = false;
    return;
  }
  if (cut) {
    blending_ = false;
    from_.reset();
  } else if (best != live_.get()) {
    if (defaultBlend > 0 && (live_ || blending_)) {
      // From what is on screen now; keep following the old camera unless a blend is interrupted.
      fromSnapshot_ = output_;
      // An interrupted blend has no single camera to follow, so the new one starts from the fixed
      // snapshot.
      from_ = blending_ ? Ref<VirtualCamera>() : live_;
      blending_ = true;
      elapsed_ = 0;
      duration_ = defaultBlend;
    } else {
      blending_ = false;
    }
  } else if (blending_) {
    elapsed_ += dt;
    if (elapsed_ + 1e-4f >= duration_) blending_ = false;  // summed frame times fall short by rounding
  }
  live_ = Ref<VirtualCamera>(best);

  CameraView out = best->view();
  if (blending_) {
    CameraView from = fromSnapshot_;
    // The old camera is followed while it stays enabled. Once disabled it leaves the registry and
    // its view is no longer updated, so the snapshot takes over.
    if (VirtualCamera* f = from_.get(); f && f->isActiveAndEnabled()) from = f->view();
    float t = EaseInOut(duration_ > 0 ? elapsed_ / duration_ : 1);
    out.position = from.position + (out.position - from.position) * t;
    out.size = from.size + (out.size - from.size) * t;
  }
  output_ = out;
  transform().SetPosition(out.position);
  if (Camera* cam = Get<Camera>()) cam->orthographicSize = out.size;
}

// ---- fill view ----

void FillView::Fit(const Camera& camera, float aspect) {
  auto* sr = Get<SpriteRenderer>();
  const Sprite* sprite = sr ? sr->sprite.get() : nullptr;
  if (!sprite || sprite->w <= 0 || sprite->h <= 0) return;
  if (aspect <= 0) aspect = 16.0f / 9;
  const float halfH = camera.orthographicSize * margin, halfW = halfH * aspect;
  const Vec2 size = sprite->size();
  // The sprite's pivot need not be its centre: place its middle on the view's.
  const Vec2 middle = (sprite->boundsMin() + sprite->boundsMax()) * 0.5f;
  // Width and height are scaled separately. For size 5, margin 1 and aspect 1.6 the view is 16 by
  // 10, so a 4 by 2 sprite gets scale 4 and 5.
  const Vec2 scale{2 * halfW / size.x, 2 * halfH / size.y};
  const Vec3 at = camera.transform().position();
  Transform& t = transform();
  const Vec3 parentScale = t.parent() ? t.parent()->lossyScale() : Vec3{1, 1, 1};
  // Divides by the parent's scale because the wanted scale is in world units: 4 under a parent
  // scaled by 2 is stored as 2.
  t.SetLocalScale({scale.x / parentScale.x, scale.y / parentScale.y, t.localScale().z});
  t.SetPosition({at.x - middle.x * scale.x, at.y - middle.y * scale.y, t.position().z});
}

// ---- subsystem ----

CameraSystem::CameraSystem(std::function<float()> aspect) : aspect_(std::move(aspect)) {}

void CameraSystem::OnCamera() {
  float aspect = aspect_ ? aspect_() : 16.0f / 9;
  for (CameraController* c : FindAll<CameraController>())
    if (c->isActiveAndEnabled()) c->UpdateCameras(Time::delta, aspect);
  Camera* main = Camera::main();
  for (FillView* f : FindAll<FillView>()) {
    if (!f->isActiveAndEnabled()) continue;
    // A camera on the object or above it takes precedence over the main camera; with neither, the
    // sprite is left as it is.
    const Camera* own = f->object().FindInParents<Camera>();
    if (const Camera* cam = own ? own : main) f->Fit(*cam, aspect);
  }
}

void CameraSystem::OnSceneLoaded(Scene&) {
  // Takes effect at the controller's next UpdateCameras, so a new scene does not blend in from the
  // view of the previous one.
  for (CameraController* c : FindAll<CameraController>()) c->RequestCut();
}

void RegisterCameraTypes() {
  auto& r = TypeRegistry::Get();
  r.Register<VirtualCamera, Behaviour>("VirtualCamera", [](TypeBuilder<VirtualCamera>& t) {
    // A property rather than a field, so a written value passes through SetPriority and a change
    // renews the activation.
    t.Property("priority", &VirtualCamera::priority, &VirtualCamera::SetPriority);
    t.Field("follow", &VirtualCamera::follow);
    t.Field("orthographicSize", &VirtualCamera::orthographicSize);
    t.Field("followDamping", &VirtualCamera::followDamping);
    t.Field("offset", &VirtualCamera::offset);
    t.Field("minOrthographicSize", &VirtualCamera::minOrthographicSize);
    t.Field("maxOrthographicSize", &VirtualCamera::maxOrthographicSize);
    t.Operation("SetPriority", &VirtualCamera::SetPriority);
  });
  r.Register<TargetGroup, Component>("TargetGroup", [](TypeBuilder<TargetGroup>& t) {
    t.Field("members", &TargetGroup::members);
    t.Field("centreMode", &TargetGroup::centreMode);
  });
  r.Register<CameraController, Component>("CameraController", [](TypeBuilder<CameraController>& t) {
    t.Field("defaultBlend", &CameraController::defaultBlend);
  });
  r.Register<FillView, Component>("FillView",
                                  [](TypeBuilder<FillView>& t) { t.Field("margin", &FillView::margin); });
}

}  // namespace platform
