#pragma once
// Tuning curves: a value as a function of time (or any other input), defined by keys and cubic Hermite
// segments between them, as designers set them in content.

#include <nlohmann/json_fwd.hpp>
#include <vector>

namespace platform {

/// One key. Slopes are dy/dx: inSlope shapes the segment ending at this key, outSlope the one leaving it.
struct CurveKey {
  float time = 0;
  float value = 0;
  float inSlope = 0;
  float outSlope = 0;
  bool operator==(const CurveKey&) const = default;
};

/// What the curve does before its first key and after its last one.
enum class CurveExtrapolation {
  Clamp,   ///< hold the end key's value
  Linear,  ///< continue the straight line through the two keys at that end (their values, not slopes)
};

class Curve {
 public:
  Curve() = default;
  /// Keys in any order; they are sorted by time. Keys at an already used time are dropped (the first wins),
  /// as are keys with a non-finite field.
  explicit Curve(std::vector<CurveKey> keys, CurveExtrapolation extrapolation = CurveExtrapolation::Clamp);

  /// A straight line from (t0, v0) to (t1, v1): both keys carry the line's slope.
  static Curve Linear(float t0, float v0, float t1, float v1);
  /// An S-shaped ease from (t0, v0) to (t1, v1): both slopes zero.
  static Curve EaseInOut(float t0, float v0, float t1, float v1);

  /// The curve's value at t. Never NaN: an empty curve gives 0, a NaN t gives the first key's value, a
  /// single key gives its value. Between keys: cubic Hermite on the left key's outSlope and the right key's
  /// inSlope. Outside the keys: see CurveExtrapolation.
  float Evaluate(float t) const;

  /// Adds a key with automatic slopes and returns its index, or -1 (nothing changes) when a key already
  /// sits at `time` or an argument is not finite. Automatic slopes: between two neighbours the slope of the
  /// line through them (Catmull-Rom style, so the curve passes smoothly); a key that becomes the first or
  /// the last gets 0. Other keys keep their slopes.
  int AddKey(float time, float value);
  /// Adds a key with the slopes it carries; index or -1 as AddKey(time, value).
  int AddKey(const CurveKey& key);
  /// Replaces key `index` by `key` (with the slopes given), re-sorts, and returns the key's new index.
  /// Returns -1 and changes nothing when the index is out of range, another key sits at key.time, or a
  /// field is not finite.
  int MoveKey(int index, const CurveKey& key);
  /// Removes key `index`; false when out of range.
  bool RemoveKey(int index);

  const std::vector<CurveKey>& Keys() const { return keys_; }
  int KeyCount() const { return static_cast<int>(keys_.size()); }
  bool Empty() const { return keys_.empty(); }
  CurveExtrapolation Extrapolation() const { return extrapolation_; }
  void SetExtrapolation(CurveExtrapolation extrapolation) { extrapolation_ = extrapolation; }

  bool operator==(const Curve&) const = default;

 private:
  int IndexAt(float time) const;  // index of a key at exactly `time`, or -1
  int Insert(const CurveKey& key);

  std::vector<CurveKey> keys_;
  CurveExtrapolation extrapolation_ = CurveExtrapolation::Clamp;
};

/// Reads {"keys": [[t, v], [t, v, inSlope, outSlope], ...], "extrapolate": "clamp" | "linear"}.
/// "extrapolate" is optional (clamp). Keys may come in any order; keys given as [t, v] get automatic slopes
/// from their neighbours in the sorted curve (0 at the ends). Throws std::runtime_error naming the reason
/// (and the key's position) for anything else: missing or unknown fields, a key that is not 2 or 4
/// numbers, non-finite numbers, two keys at one time.
Curve CurveFromJson(const nlohmann::json& json);
/// The form CurveFromJson reads, every key with its slopes; CurveFromJson(CurveToJson(c)) == c.
nlohmann::json CurveToJson(const Curve& curve);

}  // namespace platform
