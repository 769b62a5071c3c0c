#include "platform/curve/curve.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <nlohmann/json.hpp>

namespace platform {
namespace {

using nlohmann::json;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr float kInf = std::numeric_limits<float>::infinity();

TEST(Curve, HermiteMatchesHandComputedValues) {
  // p(s) = h00 v0 + h10 dt m0 + h01 v1 + h11 dt m1 with s = (t - t0) / dt.
  struct Case {
    const char* name;
    Curve curve;
    float t;
    float expected;
  } cases[] = {
      // Flat ends: s = 0.25 gives h01 = 0.15625, so 0.15625 * 4.
      {"flat ends, quarter", Curve({{0, 0, 0, 0}, {2, 4, 0, 0}}), 0.5f, 0.625f},
      {"flat ends, middle", Curve({{0, 0, 0, 0}, {2, 4, 0, 0}}), 1.0f, 2.0f},
      // s = 0.75: h01 = 0.84375, h10 = 0.046875, h11 = -0.140625; 3.375 + 0.09375 * 1 - 0.28125 * 3.
      {"out 1, in 3", Curve({{0, 0, 0, 1}, {2, 4, 3, 0}}), 1.5f, 2.625f},
      // The in slope of the left key and the out slope of the right key play no part.
      {"unused slopes", Curve({{0, 0, 99, 1}, {2, 4, 3, -99}}), 1.5f, 2.625f},
      // The second segment: s = 0.5, 0.5 * 10 + 0.125 * 2 * (-4) + 0.5 * 2 = 5.
      {"second segment", Curve({{0, 0, 0, 0}, {1, 10, 0, -4}, {3, 2, 0, 0}}), 2.0f, 5.0f},
      {"on a key", Curve({{0, 0, 0, 0}, {1, 10, 0, -4}, {3, 2, 0, 0}}), 1.0f, 10.0f},
      {"straight line", Curve::Linear(0, 0, 2, 4), 0.5f, 1.0f},
      {"ease", Curve::EaseInOut(0, 0, 1, 1), 0.25f, 0.15625f},
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(c.curve.Evaluate(c.t), c.expected, 1e-5f) << c.name;
  }
}

TEST(Curve, ClampsOrExtrapolatesLinearlyAtBothEnds) {
  // Large end slopes show that extrapolation follows the keys' values, not their slopes.
  const std::vector<CurveKey> keys = {{0, 1, 50, 50}, {2, 5, 0, 0}, {4, 3, -50, -50}};
  Curve clamped(keys);
  Curve linear(keys, CurveExtrapolation::Linear);
  struct Case {
    float t, clampedValue, linearValue;
  } cases[] = {
      {-1, 1, -1},    // before: the line through (0, 1) and (2, 5), slope 2
      {-10, 1, -19},  //
      {0, 1, 1},      // on the first key
      {4, 3, 3},      // on the last key
      {6, 3, 1},      // after: the line through (2, 5) and (4, 3), slope -1
      {104, 3, -97},  //
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(clamped.Evaluate(c.t), c.clampedValue) << "t " << c.t;
    EXPECT_FLOAT_EQ(linear.Evaluate(c.t), c.linearValue) << "t " << c.t;
  }
  // A flat end line stays finite even at infinity; a sloped one goes to infinity but never NaN.
  Curve flat({{0, 2, 0, 0}, {1, 2, 0, 0}}, CurveExtrapolation::Linear);
  EXPECT_EQ(flat.Evaluate(kInf), 2.0f);
  EXPECT_EQ(linear.Evaluate(-kInf), -kInf);
}

TEST(Curve, DegenerateInputsNeverGiveNaN) {
  EXPECT_EQ(Curve().Evaluate(3), 0.0f);
  EXPECT_EQ(Curve(std::vector<CurveKey>{}, CurveExtrapolation::Linear).Evaluate(-3), 0.0f);
  Curve single({{1, 7, 3, 3}}, CurveExtrapolation::Linear);
  for (float t : {-5.0f, 1.0f, 5.0f, kInf, kNaN}) EXPECT_EQ(single.Evaluate(t), 7.0f) << t;
  Curve two({{0, 1, 0, 0}, {1, 2, 0, 0}}, CurveExtrapolation::Linear);
  EXPECT_EQ(two.Evaluate(kNaN), 1.0f);  // NaN input gives the first key's value
  // Keys whose times are one float step apart: no zero span, no NaN.
  float t0 = 1.0f, t1 = std::nextafter(1.0f, 2.0f);
  Curve tight({{t0, 0, 1e30f, 1e30f}, {t1, 1, 1e30f, 1e30f}}, CurveExtrapolation::Linear);
  for (float t : {0.0f, t0, t1, 3.0f}) EXPECT_FALSE(std::isnan(tight.Evaluate(t))) << t;
  // Non-finite keys never enter a curve.
  Curve filtered({{0, 1, 0, 0}, {kNaN, 5, 0, 0}, {2, kInf, 0, 0}, {3, 3, 0, kNaN}});
  EXPECT_EQ(filtered.KeyCount(), 1);
}

TEST(Curve, AddKeyGetsSmoothSlopesAndRefusesAnOccupiedTime) {
  Curve curve({{0, 0, 0, 0}, {2, 4, 0, 0}});
  EXPECT_EQ(curve.AddKey(1, 1), 1);
  // Between neighbours: the slope of the line through them, (4 - 0) / (2 - 0).
  EXPECT_EQ(curve.Keys()[1], (CurveKey{1, 1, 2, 2}));
  EXPECT_EQ(curve.AddKey(5, 3), 3);  // a new last key is flat
  EXPECT_EQ(curve.Keys()[3], (CurveKey{5, 3, 0, 0}));
  EXPECT_EQ(curve.AddKey(-1, 3), 0);  // a new first key is flat
  EXPECT_EQ(curve.Keys()[0], (CurveKey{-1, 3, 0, 0}));

  const Curve before = curve;
  EXPECT_EQ(curve.AddKey(2, 99), -1);
  EXPECT_EQ(curve.AddKey(CurveKey{1, 5, 1, 1}), -1);
  EXPECT_EQ(curve.AddKey(kNaN, 1), -1);
  EXPECT_EQ(curve.AddKey(3, kInf), -1);
  EXPECT_EQ(curve, before);

  Curve empty;
  EXPECT_EQ(empty.AddKey(0.5f, 2), 0);
  EXPECT_EQ(empty.Evaluate(-1), 2.0f);
}

TEST(Curve, MoveKeyReplacesResortsAndRefusesAnotherKeysTime) {
  Curve curve({{0, 0, 0, 0}, {1, 1, 0, 0}, {2, 0, 0, 0}});
  // Past the others: the key lands last, with the slopes it was given.
  EXPECT_EQ(curve.MoveKey(0, {3, 5, 1, 2}), 2);
  EXPECT_EQ(curve.Keys(), (std::vector<CurveKey>{{1, 1, 0, 0}, {2, 0, 0, 0}, {3, 5, 1, 2}}));
  // Keeping its own time is a replacement in place.
  EXPECT_EQ(curve.MoveKey(1, {2, 7, -1, -1}), 1);
  EXPECT_EQ(curve.Keys()[1], (CurveKey{2, 7, -1, -1}));

  const Curve before = curve;
  EXPECT_EQ(curve.MoveKey(0, {2, 9, 0, 0}), -1);   // onto another key's time
  EXPECT_EQ(curve.MoveKey(3, {9, 9, 0, 0}), -1);   // no such key
  EXPECT_EQ(curve.MoveKey(-1, {9, 9, 0, 0}), -1);  //
  EXPECT_EQ(curve.MoveKey(0, {9, 9, kNaN, 0}), -1);
  EXPECT_EQ(curve, before);
}

TEST(CurveJson, ReadsBothKeyFormsAndRoundTrips) {
  Curve curve =
      CurveFromJson(json::parse(R"({"keys": [[3, 6], [0, 0], [1, 2, 5, -5]], "extrapolate": "linear"})"));
  ASSERT_EQ(curve.KeyCount(), 3);
  EXPECT_EQ(curve.Extrapolation(), CurveExtrapolation::Linear);
  EXPECT_EQ(curve.Keys()[0], (CurveKey{0, 0, 0, 0}));   // automatic, first: flat
  EXPECT_EQ(curve.Keys()[1], (CurveKey{1, 2, 5, -5}));  // given slopes kept
  EXPECT_EQ(curve.Keys()[2], (CurveKey{3, 6, 0, 0}));   // automatic, last: flat
  Curve middle = CurveFromJson(json::parse(R"({"keys": [[0, 0], [1, 2], [3, 6]]})"));
  EXPECT_EQ(middle.Keys()[1], (CurveKey{1, 2, 2, 2}));  // (6 - 0) / (3 - 0)
  EXPECT_EQ(middle.Extrapolation(), CurveExtrapolation::Clamp);

  json written = CurveToJson(curve);
  EXPECT_EQ(written,
            json::parse(R"({"keys": [[0, 0, 0, 0], [1, 2, 5, -5], [3, 6, 0, 0]], "extrapolate": "linear"})"));
  EXPECT_EQ(CurveFromJson(written), curve);
  // Floats are written in their shortest form and read back exactly.
  Curve fine({{0.1f, 0.3f, 1.7f, -2.2f}, {0.7f, 1e-7f, 0, 3.4e38f}});
  EXPECT_EQ(CurveToJson(fine)["keys"][0][0].dump(), "0.1");
  EXPECT_EQ(CurveFromJson(json::parse(CurveToJson(fine).dump())), fine);
  EXPECT_EQ(CurveFromJson(json::parse(R"({"keys": []})")).Evaluate(1), 0.0f);
}

TEST(CurveJson, BadInputIsRefusedWithAReason) {
  struct Case {
    const char* text;
    const char* reason;
  } cases[] = {
      {R"([[0, 1]])", "expected an object"},
      {R"({})", "\"keys\" must be an array"},
      {R"({"keys": {"0": 1}})", "\"keys\" must be an array"},
      {R"({"keys": [[0, 1]], "extra": 1})", "unknown field \"extra\""},
      {R"({"keys": [[0, 1]], "extrapolate": "cubic"})", "\"clamp\" or \"linear\""},
      {R"({"keys": [[0, 1]], "extrapolate": 1})", "\"clamp\" or \"linear\""},
      {R"({"keys": [[0, 1], [1]]})", "key 1 must be [time, value]"},
      {R"({"keys": [[0, 1, 2]]})", "key 0 must be [time, value]"},
      {R"({"keys": [5]})", "key 0 must be"},
      {R"({"keys": [[0, "1"]]})", "key 0: \"1\" is not a number"},
      {R"({"keys": [[0, 1], [1e300, 1]]})", "key 1: 1e+300 is out of range"},
      {R"({"keys": [[0, 1], [2, 1], [0, 3]]})", "keys 0 and 2 share the time"},
  };
  for (const Case& c : cases) {
    try {
      CurveFromJson(json::parse(c.text));
      ADD_FAILURE() << "accepted " << c.text;
    } catch (const std::runtime_error& error) {
      EXPECT_NE(std::string(error.what()).find(c.reason), std::string::npos)
          << c.text << ": " << error.what();
    }
  }
}

}  // namespace
}  // namespace platform
