/*
 * Plays keyframed states on an object and its descendants, and converts keys, tracks, states and
 * transitions to and from JSON. Each frame Advance either starts a triggered transition or moves
 * the clock on, and Apply then samples the current state's tracks and writes the results to the
 * objects their paths name. Values of different kinds travel as one four-float Color, which Read
 * and Write pack and unpack the same way. Enter is the one place that switches state, and it
 * captures the values a fade starts from before Apply overwrites them.
 */
#include "platform/render/animator.h"

#include <algorithm>

#include "platform/core/log.h"
#include "platform/core/time.h"
#include "platform/render/visual.h"

namespace platform {

// ---- content form ----

void FieldCodec<AnimKey>::Load(const Json& j, AnimKey& v, FieldReader& r) {
  // Members absent from the JSON leave `v` as it was, so the caller's defaults survive; the other
  // loaders here work the same way.
  if (!j.is_object()) r.Fail("expected a key {\"time\": s, \"value\": ...}");
  if (j.contains("time")) FieldCodec<float>::Load(j["time"], v.time, r);
  if (j.contains("sprite")) FieldCodec<SpriteRef>::Load(j["sprite"], v.sprite, r);
  if (j.contains("value")) {
    const Json& x = j["value"];
    if (x.is_boolean()) {
      // Only `r` is set for a boolean or a plain number, the channel Write reads for rotation and
      // active.
      v.value.r = x.get<bool>() ? 1.0f : 0.0f;
    } else if (x.is_number()) {
      FieldCodec<float>::Load(x, v.value.r, r);
    } else if (x.is_string()) {
      FieldCodec<Color>::Load(x, v.value, r);
    } else if (x.is_array() && x.size() >= 1 && x.size() <= 4) {
      // Short arrays are padded from these defaults: [2, 3] becomes (2, 3, 0, 1), and a
      // three-number colour comes out opaque.
      float f[4] = {0, 0, 0, 1};
      for (std::size_t i = 0; i < x.size(); ++i) {
        if (!x[i].is_number()) r.Fail("key values must be numbers");
        FieldCodec<float>::Load(x[i], f[i], r);
      }
      v.value = {f[0], f[1], f[2], f[3]};
    } else {
      r.Fail("expected a number, an array of 1 to 4 numbers, a colour or true/false");
    }
  }
}
Json FieldCodec<AnimKey>::Dump(const AnimKey& v) {
  // The value is written as four numbers whatever form it was loaded from, so `true` comes back as
  // an array starting with 1.
  Json j{{"time", v.time}, {"value", Json::array({v.value.r, v.value.g, v.value.b, v.value.a})}};
  if (v.sprite) j["sprite"] = v.sprite.id();
  return j;
}

void FieldCodec<AnimTrack>::Load(const Json& j, AnimTrack& v, FieldReader& r) {
  if (!j.is_object()) r.Fail("expected a track {\"path\", \"property\", \"keys\"}");
  if (j.contains("path")) FieldCodec<std::string>::Load(j["path"], v.path, r);
  if (j.contains("property")) FieldCodec<AnimProperty>::Load(j["property"], v.property, r);
  if (j.contains("keys")) FieldCodec<std::vector<AnimKey>>::Load(j["keys"], v.keys, r);
  // Sample and Length rely on ascending times. The sort is stable so that keys sharing a time keep
  // their listed order, which decides the side of a sudden jump each one is on.
  std::stable_sort(v.keys.begin(), v.keys.end(), [](auto& a, auto& b) { return a.time < b.time; });
}
Json FieldCodec<AnimTrack>::Dump(const AnimTrack& v) {
  return {{"path", v.path},
          {"property", FieldCodec<AnimProperty>::Dump(v.property)},
          {"keys", FieldCodec<std::vector<AnimKey>>::Dump(v.keys)}};
}

void FieldCodec<AnimState>::Load(const Json& j, AnimState& v, FieldReader& r) {
  if (!j.is_object()) r.Fail("expected a state {\"name\", \"tracks\", ...}");
  if (j.contains("name")) FieldCodec<std::string>::Load(j["name"], v.name, r);
  if (j.contains("loop")) FieldCodec<bool>::Load(j["loop"], v.loop, r);
  if (j.contains("length")) FieldCodec<float>::Load(j["length"], v.length, r);
  if (j.contains("next")) FieldCodec<std::string>::Load(j["next"], v.next, r);
  if (j.contains("speed")) FieldCodec<float>::Load(j["speed"], v.speed, r);
  if (j.contains("tracks")) FieldCodec<std::vector<AnimTrack>>::Load(j["tracks"], v.tracks, r);
}
Json FieldCodec<AnimState>::Dump(const AnimState& v) {
  return {{"name", v.name},     {"loop", v.loop},
          {"length", v.length}, {"next", v.next},
          {"speed", v.speed},   {"tracks", FieldCodec<std::vector<AnimTrack>>::Dump(v.tracks)}};
}

void FieldCodec<AnimTransition>::Load(const Json& j, AnimTransition& v, FieldReader& r) {
  if (!j.is_object()) r.Fail("expected a transition {\"from\", \"trigger\", \"to\", \"duration\"}");
  if (j.contains("from")) FieldCodec<std::string>::Load(j["from"], v.from, r);
  if (j.contains("trigger")) FieldCodec<std::string>::Load(j["trigger"], v.trigger, r);
  if (j.contains("to")) FieldCodec<std::string>::Load(j["to"], v.to, r);
  if (j.contains("duration")) FieldCodec<float>::Load(j["duration"], v.duration, r);
}
Json FieldCodec<AnimTransition>::Dump(const AnimTransition& v) {
  return {{"from", v.from}, {"trigger", v.trigger}, {"to", v.to}, {"duration", v.duration}};
}

// ---- evaluation ----

namespace {

// An empty path means the animator's own object. The result is null when the path finds nothing,
// and callers skip that track.
SceneObject* TargetOf(SceneObject& self, const std::string& path) {
  if (path.empty()) return &self;
  Transform* t = self.transform().Find(path);
  return t ? &t->object() : nullptr;
}

// The first component that also implements T, in component order. T may be a side interface such
// as Tintable, hence the dynamic_cast.
template <class T>
T* FirstOf(SceneObject& o) {
  for (auto& c : o.components())
    if (auto* t = dynamic_cast<T*>(c.get())) return t;
  return nullptr;
}

// The channel layout must mirror Write, because a fade blends what is read here with sampled key
// values and writes the result back.
Color Read(SceneObject& o, AnimProperty p) {
  Transform& t = o.transform();
  switch (p) {
    case AnimProperty::Position: {
      Vec3 v = t.localPosition();
      return {v.x, v.y, v.z, 0};
    }
    case AnimProperty::Rotation:
      return {t.localRotation(), 0, 0, 0};
    case AnimProperty::Scale: {
      Vec3 v = t.localScale();
      return {v.x, v.y, v.z, 0};
    }
    case AnimProperty::Color:
      if (Tintable* c = FirstOf<Tintable>(o)) return c->tint();
      return {};
    case AnimProperty::Active:
      return {o.activeSelf() ? 1.0f : 0.0f, 0, 0, 0};
    case AnimProperty::Sprite:
      break;
  }
  return {};
}

void Write(SceneObject& o, AnimProperty p, Color v) {
  Transform& t = o.transform();
  switch (p) {
    case AnimProperty::Position:
      t.SetLocalPosition({v.r, v.g, v.b});
      break;
    case AnimProperty::Rotation:
      t.SetLocalRotation(v.r);
      break;
    case AnimProperty::Scale:
      t.SetLocalScale({v.r, v.g, v.b == 0 ? 1.0f : v.b});  // [x, y] keys leave depth scale at 1
      break;
    case AnimProperty::Color:
      if (Tintable* c = FirstOf<Tintable>(o)) c->SetTint(v);
      break;
    case AnimProperty::Active:
      // Tracks are written every frame, so SetActive is called only when the state really changes;
      // values above 0.5 count as active.
      if (o.activeSelf() != (v.r > 0.5f)) o.SetActive(v.r > 0.5f);
      break;
    case AnimProperty::Sprite:
      break;
  }
}

// Properties not listed here, active and sprite, hold a key's value until the next key and take no
// part in fades.
bool Interpolates(AnimProperty p) {
  return p == AnimProperty::Position || p == AnimProperty::Rotation || p == AnimProperty::Scale ||
         p == AnimProperty::Color;
}

// The track's value at time t, and the key index in force (for held properties).
Color Sample(const AnimTrack& tr, float t, std::size_t& held) {
  // Needs at least one key; Apply skips empty tracks before calling.
  const auto& k = tr.keys;
  held = 0;
  if (t <= k.front().time) return k.front().value;
  if (t >= k.back().time) {
    held = k.size() - 1;
    return k.back().value;
  }
  // Finds the first key later than t. With keys at 0, 1 and 3 and t = 2, i stops at 2, held is 1
  // and u is (2 - 1) / (3 - 1) = 0.5. The strict inequality on b.time also keeps the divisor above
  // zero when keys share a time.
  std::size_t i = 1;
  while (i < k.size() && k[i].time <= t) ++i;
  held = i - 1;
  const AnimKey& a = k[i - 1];
  const AnimKey& b = k[i];
  float u = (t - a.time) / (b.time - a.time);
  if (!Interpolates(tr.property)) return a.value;
  return Color::Lerp(a.value, b.value, u);
}

}  // namespace

// The first match wins if names repeat; -1 means no such state.
int Animator::FindState(const std::string& name) const {
  for (std::size_t i = 0; i < states.size(); ++i)
    if (states[i].name == name) return static_cast<int>(i);
  return -1;
}

const std::string& Animator::currentState() const {
  // Static so that the returned reference stays valid when no state is playing.
  static const std::string none;
  return state_ >= 0 && state_ < static_cast<int>(states.size()) ? states[state_].name : none;
}

// A positive `length` overrides the keys; otherwise the latest last key counts, so tracks ending
// at 0.5 and 1.2 give 1.2.
float Animator::Length(const AnimState& s) const {
  if (s.length > 0) return s.length;
  float len = 0;
  for (auto& tr : s.tracks)
    if (!tr.keys.empty()) len = std::max(len, tr.keys.back().time);
  return len;
}

bool Animator::stateFinished() const {
  if (state_ < 0 || state_ >= static_cast<int>(states.size())) return false;
  const AnimState& s = states[state_];
  return !s.loop && time_ >= Length(s);
}

void Animator::Enter(int state, float fade) {
  state_ = state;
  time_ = 0;
  fadeFrom_.clear();
  fadeTime_ = 0;
  fadeDuration_ = fade;
  if (fade > 0 && state >= 0) {
    // Reads the objects as they stand now, so a transition that interrupts a fade continues from
    // the blended pose on screen. Entries are keyed by track address, which ties them to the
    // current contents of `states`.
    for (auto& tr : states[state].tracks) {
      if (tr.keys.empty() || !Interpolates(tr.property)) continue;
      if (SceneObject* o = TargetOf(object(), tr.path))
        fadeFrom_.push_back({{&tr, Ref<SceneObject>(o)}, Read(*o, tr.property)});
    }
  }
  // With a fade the mix is still 0 here, so captured properties keep their old values while
  // sprites and active flags switch at once. This may destroy the animator, so nothing may touch
  // members afterwards.
  Apply();
}

void Animator::Play(const std::string& name) {
  int s = FindState(name);
  if (s < 0) {
    Log::Warning(Describe() + ": no animation state \"" + name + "\"");
    return;
  }
  Enter(s, 0);
}

void Animator::SetTrigger(const std::string& trigger) {
  // Setting a trigger twice before it is used still starts one transition.
  if (!IsTriggerSet(trigger)) triggers_.push_back(trigger);
}
void Animator::ResetTrigger(const std::string& trigger) {
  triggers_.erase(std::remove(triggers_.begin(), triggers_.end(), trigger), triggers_.end());
}
bool Animator::IsTriggerSet(const std::string& trigger) const {
  return std::find(triggers_.begin(), triggers_.end(), trigger) != triggers_.end();
}

void Animator::OnEnable() {
  triggers_.clear();
  // An unnamed default means the first state. An unknown name gives -1, and nothing plays until a
  // transition or Play finds a state.
  int s = defaultState.empty() ? (states.empty() ? -1 : 0) : FindState(defaultState);
  Enter(s, 0);
}

void Animator::OnFrame() { Advance(Time::delta); }

void Animator::Advance(float dt) {
  // Triggers first: the first transition (in list order) that fits a set trigger starts.
  for (const AnimTransition& tr : transitions) {
    if (!IsTriggerSet(tr.trigger)) continue;
    if (!(tr.from.empty() || tr.from == "*" || tr.from == currentState())) continue;
    int to = FindState(tr.to);
    if (to < 0) continue;
    // Only the trigger that fired is consumed; others stay set until a transition fits, they are
    // reset or the animator is enabled again.
    ResetTrigger(tr.trigger);
    Enter(to, tr.duration);
    return;  // the new state shows its first pose this frame
  }
  if (state_ < 0) return;
  const AnimState& s = states[state_];
  time_ += dt * speed * s.speed;
  // The state's own speed is left out, so a fade lasts equally long whatever state it leads into.
  fadeTime_ += dt * speed;
  float len = Length(s);
  if (!s.loop && time_ >= len && !s.next.empty()) {
    int next = FindState(s.next);
    // A state naming itself as `next` isn't restarted; it holds its last pose.
    if (next >= 0 && next != state_) {
      Enter(next, 0);
      return;
    }
  }
  Apply();
}

void Animator::Apply() {
  if (state_ < 0 || state_ >= static_cast<int>(states.size())) return;
  const AnimState& s = states[state_];
  float len = Length(s);
  float t = time_;
  // Looping wraps time into the state's length: 2.5 in a state of length 1 samples at 0.5. A zero
  // length takes the other branch, since fmod by zero gives NaN.
  if (s.loop && len > 0)
    t = std::fmod(time_, len);
  else
    t = std::min(time_, len);
  // A fade of 0.5 that has run for 0.1 gives a mix of 0.2, one fifth of the way from the captured
  // value to the new state's.
  float mix = fadeDuration_ > 0 ? Clamp01(fadeTime_ / fadeDuration_) : 1.0f;
  Ref<Animator> self(this);
  for (const AnimTrack& tr : s.tracks) {
    if (tr.keys.empty()) continue;
    SceneObject* o = TargetOf(object(), tr.path);
    if (!o) continue;
    std::size_t held = 0;
    Color v = Sample(tr, t, held);
    if (tr.property == AnimProperty::Sprite) {
      if (SpriteHolder* h = FirstOf<SpriteHolder>(*o)) h->SetDisplayedSprite(tr.keys[held].sprite);
      continue;
    }
    if (mix < 1) {
      for (auto& [bound, from] : fadeFrom_)
        if (bound.track == &tr && bound.target == o) v = Color::Lerp(from, v, mix);
    }
    Write(*o, tr.property, v);
    if (!self) return;  // an active key switched off and destroyed this animator's object
  }
}

}  // namespace platform
