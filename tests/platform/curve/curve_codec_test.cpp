// Curves as designer fields in content files.
#include <gtest/gtest.h>

#include "../core/fixture.h"
#include "platform/curve/curve_codec.h"

namespace {
class Tuned : public platform::Behaviour {
 public:
  platform::Curve curve;
};
}  // namespace

class CurveField : public test::CoreTest {
 protected:
  void SetUp() override {
    // Registration comes before each test body, because the content text names its component by
    // the string "Tuned" and its curve by the field name "curve".
    platform::TypeRegistry::Get().Register<Tuned, platform::Behaviour>(
        "Tuned", [](platform::TypeBuilder<Tuned>& t) { t.Field("curve", &Tuned::curve); });
  }
};

TEST_F(CurveField, LoadsCopiesAndReportsBadKeys) {
  rt.LoadSceneNow("Empty");
  const auto& tmpl = content.AddTemplate(
      "Tuned", platform::Json::parse(R"({"components": [{"type": "Tuned",
          "curve": {"keys": [[0, 800], [3, 1800]], "extrapolate": "linear"}}]})"),
      "Tuned.json");
  auto* copy = platform::Instantiate(tmpl)->Get<Tuned>();
  EXPECT_FLOAT_EQ(copy->curve.Evaluate(0), 800);
  // The last segment rises 1000 over 3 time units, so one unit past the key at 3 adds 1000 / 3,
  // about 333.3.
  EXPECT_FLOAT_EQ(copy->curve.Evaluate(4), 1800 + 1000.0f / 3);  // beyond the last key, on the line
  EXPECT_EQ(platform::DumpComponent(*copy)["curve"]["extrapolate"], "linear");

  try {
    content.AddTemplate("Bad", platform::Json::parse(R"({"components": [{"type": "Tuned", "curve": {"keys": 3}}]})"),
                        "Bad.json");
    ADD_FAILURE();
  } catch (const platform::ContentError& e) {
    // The error points at the curve field of the first component, not at the bad "keys" value
    // inside it.
    EXPECT_EQ(e.pointer, "/components/0/curve");
  }
}
