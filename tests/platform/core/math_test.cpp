/*
 * Checks angle helpers, damped smoothing and the seeded random source by calling them directly,
 * with no scene or runtime. SmoothDamp keeps its velocity in the caller's variable and Random is
 * reseeded to replay a sequence, so both depend on call order.
 */
#include <gtest/gtest.h>

#include <set>

#include "platform/core/math.h"
#include "platform/core/random.h"

using namespace platform;

TEST(Math, AnglesAndSmoothing) {
  EXPECT_FLOAT_EQ(NormalizeAngle(-90), 270);
  EXPECT_FLOAT_EQ(NormalizeAngle(720), 0);
  EXPECT_FLOAT_EQ(SignedAngle({1, 0}, {0, 1}), 90);
  EXPECT_FLOAT_EQ(SignedAngle({1, 0}, {0, -1}), -90);
  EXPECT_FLOAT_EQ(SignedAngle({1, 0}, {-1, 0}), 180);  // (-180, 180]
  EXPECT_FLOAT_EQ(DeltaAngle(350, 10), 20);
  EXPECT_FLOAT_EQ(DeltaAngle(10, 190), 180);

  // SmoothDamp approaches without overshooting and keeps its velocity state.
  float v = 0, x = 0;
  for (int i = 0; i < 200; ++i) {
    x = SmoothDamp(x, 10, v, 0.3f, 1.0f / 60.0f);
    ASSERT_LE(x, 10.0f);
  }
  EXPECT_NEAR(x, 10, 1e-3);
  float v2 = 0;
  float half = 0;
  // The elapsed time equals the smoothing time of 0.3, where the value must be past halfway but
  // not yet settled.
  for (int i = 0; i < 18; ++i) half = SmoothDamp(half, 10, v2, 0.3f, 1.0f / 60.0f);  // 0.3 s
  EXPECT_GT(half, 5);
  EXPECT_LT(half, 9.5f);
}

TEST(Math, RandomRangesAndRepeatability) {
  Random::Seed(42);
  std::vector<float> first;
  for (int i = 0; i < 5; ++i) first.push_back(Random::Value());
  Random::Seed(42);
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Random::Value(), first[i]);

  std::set<int> exclusive, inclusive;
  // With 2000 draws, missing a possible value is practically out of the question, so the sets show
  // which bounds can occur.
  for (int i = 0; i < 2000; ++i) {
    exclusive.insert(Random::Range(0, 3));
    inclusive.insert(Random::RangeInclusive(0, 3));
    float f = Random::Range(-2.0f, 5.0f);
    ASSERT_TRUE(f >= -2.0f && f <= 5.0f);
    ASSERT_LE(Random::InsideUnitCircle().LengthSquared(), 1.0f);
  }
  EXPECT_EQ(exclusive, (std::set<int>{0, 1, 2}));
  EXPECT_EQ(inclusive, (std::set<int>{0, 1, 2, 3}));
  // An empty range yields its lower bound.
  EXPECT_EQ(Random::Range(5, 5), 5);
}
