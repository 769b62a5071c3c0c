/*
 * Holds a curve as a vector of keys, edits and evaluates it, and converts it to and from JSON. The
 * code depends on one invariant: keys_ is sorted by strictly increasing time and holds finite
 * fields. The constructor establishes it by filtering, sorting and dropping duplicates, and AddKey
 * and MoveKey check their input before touching the vector, so lookups can use binary search.
 * CurveFromJson is stricter than the constructor and throws where the constructor silently drops a
 * key.
 */
#include "platform/curve/curve.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <nlohmann/json.hpp>
#include <stdexcept>
#include <string>

namespace platform {
namespace {

// A NaN time compares false with everything, which would break the ordering that sorting and
// binary search need, so such keys must be kept out of keys_.
bool Finite(const CurveKey& key) {
  return std::isfinite(key.time) && std::isfinite(key.value) && std::isfinite(key.inSlope) &&
         std::isfinite(key.outSlope);
}

bool EarlierThan(const CurveKey& key, float time) { return key.time < time; }

// Value at t of the straight line through a and b; a.time != b.time.
float Line(const CurveKey& a, const CurveKey& b, float t) {
  // For a = (0, 1) and b = (2, 5) the slope is 2, so t = 3 gives 1 + 2 * 3 = 7.
  float span = b.time - a.time;
  if (!(span != 0)) return a.value;
  float slope = (b.value - a.value) / span;
  if (slope == 0) return a.value;  // also keeps an infinite t from giving 0 * inf
  return a.value + slope * (t - a.time);
}

// The slope of the line through the neighbours of key i; 0 for the first and last key.
float AutoSlope(const std::vector<CurveKey>& keys, size_t i) {
  // The second test also covers a curve with a lone key, which has no neighbours.
  if (i == 0 || i + 1 >= keys.size()) return 0;
  float span = keys[i + 1].time - keys[i - 1].time;
  if (!(span > 0)) return 0;
  float slope = (keys[i + 1].value - keys[i - 1].value) / span;
  // Two finite values can differ by more than a float holds, or sit on a tiny span; falling back
  // to 0 keeps the key finite.
  return std::isfinite(slope) ? slope : 0;
}

// The shortest decimal that reads back as the same float, so saved curves show 0.1 rather than
// 0.100000001490116.
double Shortest(float value) {
  char buffer[32];
  // to_chars writes no terminator, but strtod needs one, hence the extra byte stored after the
  // digits.
  auto result = std::to_chars(buffer, buffer + sizeof buffer, value);
  *result.ptr = '\0';
  return std::strtod(buffer, nullptr);
}

// Being noreturn, this lets the code after a failed check rely on the check having passed.
[[noreturn]] void Fail(const std::string& reason) { throw std::runtime_error("curve: " + reason); }

}  // namespace

// The order matters: non-finite keys go first because a NaN time would give the sort an
// inconsistent ordering.
Curve::Curve(std::vector<CurveKey> keys, CurveExtrapolation extrapolation) : extrapolation_(extrapolation) {
  keys.erase(std::remove_if(keys.begin(), keys.end(), [](const CurveKey& k) { return !Finite(k); }),
             keys.end());
  // Stable, so keys sharing a time stay in the order given and the first one survives below. (1,
  // 5), (0, 2), (1, 9) becomes (0, 2), (1, 5).
  std::stable_sort(keys.begin(), keys.end(),
                   [](const CurveKey& a, const CurveKey& b) { return a.time < b.time; });
  keys.erase(std::unique(keys.begin(), keys.end(),
                         [](const CurveKey& a, const CurveKey& b) { return a.time == b.time; }),
             keys.end());
  keys_ = std::move(keys);
}

Curve Curve::Linear(float t0, float v0, float t1, float v1) {
  // Equal times would divide by zero. The constructor then drops the second key and leaves a
  // single key at t0.
  float slope = t1 != t0 ? (v1 - v0) / (t1 - t0) : 0;
  return Curve({{t0, v0, slope, slope}, {t1, v1, slope, slope}});
}

Curve Curve::EaseInOut(float t0, float v0, float t1, float v1) {
  return Curve({{t0, v0, 0, 0}, {t1, v1, 0, 0}});
}

float Curve::Evaluate(float t) const {
  if (keys_.empty()) return 0;
  const CurveKey& first = keys_.front();
  const CurveKey& last = keys_.back();
  // Both cases must leave before the code below: a NaN t would pass every comparison and make the
  // search index past the end, and extrapolation needs a second key.
  if (std::isnan(t) || keys_.size() == 1) return first.value;
  const bool linear = extrapolation_ == CurveExtrapolation::Linear;
  if (t <= first.time) return linear && t < first.time ? Line(first, keys_[1], t) : first.value;
  // The line is anchored at the second last key, while t exactly on the last key returns its
  // stored value without rounding.
  if (t >= last.time) return linear && t > last.time ? Line(keys_[keys_.size() - 2], last, t) : last.value;

  // first.time < t < last.time: the segment [i - 1, i] with keys_[i].time > t exists.
  size_t i =
      static_cast<size_t>(std::upper_bound(keys_.begin(), keys_.end(), t,
                                           [](float time, const CurveKey& k) { return time < k.time; }) -
                          keys_.begin());
  const CurveKey& a = keys_[i - 1];
  const CurveKey& b = keys_[i];
  float span = b.time - a.time;
  if (!(span > 0)) return a.value;
  float s = (t - a.time) / span;
  float s2 = s * s, s3 = s2 * s;
  // The weights h00 and h01 blend the two values, h10 and h11 the two slopes. Slopes are per unit
  // of time but s covers the whole segment, so they are scaled by span. From (0, 0) with outSlope
  // 3 to (2, 4) with inSlope 1, t = 1 gives 0.75 + 2 - 0.25 = 2.5.
  float h00 = 2 * s3 - 3 * s2 + 1;
  float h10 = s3 - 2 * s2 + s;
  float h01 = -2 * s3 + 3 * s2;
  float h11 = s3 - s2;
  float value = h00 * a.value + h10 * span * a.outSlope + h01 * b.value + h11 * span * b.inSlope;
  // Very large values or slopes can overflow to infinities of opposite sign, whose sum is NaN.
  return std::isnan(value) ? a.value : value;
}

// The comparison is exact, with no tolerance: times that differ in the last bit are different
// keys.
int Curve::IndexAt(float time) const {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), time, EarlierThan);
  return it != keys_.end() && it->time == time ? static_cast<int>(it - keys_.begin()) : -1;
}

// The caller must already have checked that the key is finite and its time is free; this only
// finds the sorted position.
int Curve::Insert(const CurveKey& key) {
  auto it = std::lower_bound(keys_.begin(), keys_.end(), key.time, EarlierThan);
  auto inserted = keys_.insert(it, key);  // may reallocate: take begin() only afterwards
  return static_cast<int>(inserted - keys_.begin());
}

int Curve::AddKey(float time, float value) {
  // The key goes in with zero slopes first, because AutoSlope needs it in place to find its
  // neighbours. Adding (1, 5) between (0, 0) and (4, 8) gives slope 2, whatever the new key's own
  // value.
  int index = AddKey(CurveKey{time, value, 0, 0});
  if (index >= 0) {
    float slope = AutoSlope(keys_, static_cast<size_t>(index));
    keys_[static_cast<size_t>(index)].inSlope = slope;
    keys_[static_cast<size_t>(index)].outSlope = slope;
  }
  return index;
}

int Curve::AddKey(const CurveKey& key) {
  if (!Finite(key) || IndexAt(key.time) >= 0) return -1;
  return Insert(key);
}

int Curve::MoveKey(int index, const CurveKey& key) {
  if (index < 0 || index >= KeyCount() || !Finite(key)) return -1;
  int occupant = IndexAt(key.time);
  // The key may keep its own time, which is how its value or slopes are changed in place. All
  // checks precede the erase, so a refusal leaves the curve untouched.
  if (occupant >= 0 && occupant != index) return -1;
  keys_.erase(keys_.begin() + index);
  // The index is counted after the erase: with keys at 0, 1 and 2, moving key 0 to time 1.5
  // returns 1.
  return Insert(key);
}

bool Curve::RemoveKey(int index) {
  if (index < 0 || index >= KeyCount()) return false;
  keys_.erase(keys_.begin() + index);
  return true;
}

Curve CurveFromJson(const nlohmann::json& json) {
  if (!json.is_object()) Fail("expected an object with \"keys\"");
  for (const auto& [name, value] : json.items()) {
    if (name != "keys" && name != "extrapolate") Fail("unknown field \"" + name + "\"");
  }
  CurveExtrapolation extrapolation = CurveExtrapolation::Clamp;
  if (auto it = json.find("extrapolate"); it != json.end()) {
    if (*it == "clamp") {
      extrapolation = CurveExtrapolation::Clamp;
    } else if (*it == "linear") {
      extrapolation = CurveExtrapolation::Linear;
    } else {
      // A value that is not a string equals neither name, so it ends up here too.
      Fail("\"extrapolate\" must be \"clamp\" or \"linear\", not " + it->dump());
    }
  }
  auto keysIt = json.find("keys");
  if (keysIt == json.end() || !keysIt->is_array()) Fail("\"keys\" must be an array");

  std::vector<CurveKey> keys;
  std::vector<bool> automatic;
  for (size_t i = 0; i < keysIt->size(); ++i) {
    const nlohmann::json& entry = (*keysIt)[i];
    const std::string where = "key " + std::to_string(i);
    if (!entry.is_array() || (entry.size() != 2 && entry.size() != 4)) {
      Fail(where + " must be [time, value] or [time, value, inSlope, outSlope]");
    }
    float numbers[4] = {0, 0, 0, 0};
    for (size_t j = 0; j < entry.size(); ++j) {
      if (!entry[j].is_number()) Fail(where + ": " + entry[j].dump() + " is not a number");
      double number = entry[j].get<double>();
      // The range is checked as a double before narrowing: 1e39 is a finite double but does not
      // fit a float.
      if (!std::isfinite(number) || std::fabs(number) > std::numeric_limits<float>::max()) {
        Fail(where + ": " + entry[j].dump() + " is out of range");
      }
      numbers[j] = static_cast<float>(number);
    }
    keys.push_back({numbers[0], numbers[1], numbers[2], numbers[3]});
    automatic.push_back(entry.size() == 2);
  }
  // Sort by time, keeping each key's automatic flag with it.
  std::vector<size_t> order(keys.size());
  // Sorting positions instead of keys lets the automatic flags and the error messages still refer
  // to the input order.
  for (size_t i = 0; i < order.size(); ++i) order[i] = i;
  std::stable_sort(order.begin(), order.end(),
                   [&](size_t a, size_t b) { return keys[a].time < keys[b].time; });
  std::vector<CurveKey> sorted;
  for (size_t i = 0; i < order.size(); ++i) {
    // After sorting, equal times are adjacent. They are compared as floats, so two different
    // decimals that round to the same float also clash.
    if (i > 0 && keys[order[i]].time == keys[order[i - 1]].time) {
      Fail("keys " + std::to_string(order[i - 1]) + " and " + std::to_string(order[i]) + " share the time " +
           std::to_string(keys[order[i]].time));
    }
    sorted.push_back(keys[order[i]]);
  }
  // A separate pass, since AutoSlope reads the following key as well. It uses only times and
  // values, so slopes already filled in do not affect later ones.
  for (size_t i = 0; i < sorted.size(); ++i) {
    if (automatic[order[i]]) sorted[i].inSlope = sorted[i].outSlope = AutoSlope(sorted, i);
  }
  return Curve(std::move(sorted), extrapolation);
}

nlohmann::json CurveToJson(const Curve& curve) {
  nlohmann::json keys = nlohmann::json::array();
  for (const CurveKey& k : curve.Keys()) {
    // All four numbers are written, so reloading treats no key as automatic and hand-set slopes
    // survive.
    keys.push_back({Shortest(k.time), Shortest(k.value), Shortest(k.inSlope), Shortest(k.outSlope)});
  }
  return {{"keys", keys},
          {"extrapolate", curve.Extrapolation() == CurveExtrapolation::Linear ? "linear" : "clamp"}};
}

}  // namespace platform
