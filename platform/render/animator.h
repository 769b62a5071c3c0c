#pragma once
// Keyframed animation of an object and its named children.
//
// An Animator holds named states. A state is a set of tracks; a track drives one property of the
// animator's object or of a child named by path ("Needle", "Body/Wheel") through keys sorted by
// time. Numeric properties interpolate linearly between keys; sprite and active keys hold until
// the next key. A looping state wraps at its length (the last key's time unless set); a state that
// does not loop holds its last pose and then follows `next` if set.
//
// Transitions: SetTrigger(name) sets a trigger; at the next update a transition whose trigger it is
// and whose `from` is the current state (or "" / "*": any state) starts, consuming it. A transition
// of duration 0 switches at once; otherwise the new state fades in over `duration` seconds, its
// values mixed linearly with the pose of the moment the transition began. Triggers that match no
// transition stay set until ResetTrigger or a match.
//
// Properties: position (local x, y, z), rotation (local degrees), scale (local x, y, z), color (of
// the target's first Tintable component: sprite renderer, text, UI image), sprite (first
// SpriteHolder), active (the target object's own flag). Values are written every update of a live
// state, in game time.

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/render/sprite.h"

namespace platform {

enum class AnimProperty { Position, Rotation, Scale, Color, Sprite, Active };
template <>
struct EnumNames<AnimProperty> {
  static constexpr std::pair<AnimProperty, const char*> values[] = {
      {AnimProperty::Position, "position"}, {AnimProperty::Rotation, "rotation"},
      {AnimProperty::Scale, "scale"},       {AnimProperty::Color, "color"},
      {AnimProperty::Sprite, "sprite"},     {AnimProperty::Active, "active"}};
};

/// One key: `value` holds x, y, z (position, scale), the angle in `value.r` (rotation), the colour,
/// or for active keys r > 0.5 for on. Content writes "value" as a number, [x, y(, z)], a colour,
/// true/false, or for sprite keys "sprite": "id".
struct AnimKey {
  float time = 0;
  Color value{0, 0, 0, 0};
  SpriteRef sprite;
};
struct AnimTrack {
  std::string path;  // "" = the animator's own object
  AnimProperty property = AnimProperty::Position;
  std::vector<AnimKey> keys;
};
struct AnimState {
  std::string name;
  bool loop = true;
  float length = 0;  // 0: the last key's time
  std::string next;  // where a non-looping state goes when done ("" stays)
  float speed = 1;
  std::vector<AnimTrack> tracks;
};
struct AnimTransition {
  std::string from;  // "" or "*": any state
  std::string trigger;
  std::string to;
  float duration = 0;
};

template <>
struct FieldCodec<AnimKey> : PlainCodec<AnimKey> {
  static void Load(const Json& j, AnimKey& v, FieldReader& r);
  static Json Dump(const AnimKey& v);
};
template <>
struct FieldCodec<AnimTrack> : PlainCodec<AnimTrack> {
  static void Load(const Json& j, AnimTrack& v, FieldReader& r);
  static Json Dump(const AnimTrack& v);
};
template <>
struct FieldCodec<AnimState> : PlainCodec<AnimState> {
  static void Load(const Json& j, AnimState& v, FieldReader& r);
  static Json Dump(const AnimState& v);
};
template <>
struct FieldCodec<AnimTransition> : PlainCodec<AnimTransition> {
  static void Load(const Json& j, AnimTransition& v, FieldReader& r);
  static Json Dump(const AnimTransition& v);
};

class Animator : public Behaviour {
 public:
  std::vector<AnimState> states;
  std::vector<AnimTransition> transitions;
  /// Played on every activation ("" = the first state).
  std::string defaultState;
  float speed = 1;

  /// Restarts the named state from its beginning at once (no fade). Unknown names are logged.
  void Play(const std::string& state);
  void SetTrigger(const std::string& trigger);
  void ResetTrigger(const std::string& trigger);
  bool IsTriggerSet(const std::string& trigger) const;

  /// The current state's name ("" if none) and seconds into it.
  const std::string& currentState() const;
  float stateTime() const { return time_; }
  bool inTransition() const { return fadeDuration_ > 0 && fadeTime_ < fadeDuration_; }
  /// A non-looping state reached its end.
  bool stateFinished() const;

  /// Advances by dt game seconds and applies the pose (OnFrame does this with Time::delta).
  void Advance(float dt);

  void OnEnable() override;
  void OnFrame() override;

 private:
  struct Bound {
    const AnimTrack* track;
    Ref<SceneObject> target;
  };
  int FindState(const std::string& name) const;
  void Enter(int state, float fade);
  void Apply();
  float Length(const AnimState& s) const;
  int state_ = -1;
  float time_ = 0;
  float fadeTime_ = 0, fadeDuration_ = 0;
  std::vector<std::pair<Bound, Color>> fadeFrom_;  // the pose when the fade began, per bound track
  std::vector<std::string> triggers_;
};

}  // namespace platform
