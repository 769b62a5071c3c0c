/*
 * Feeds broken scene and project JSON to the content loader and checks that each fault surfaces as
 * a ContentError carrying the file name, the pointer to the bad place and a reason. The tests
 * mostly share one shape: a table row or loop value becomes a document, the loader runs on it
 * inside a try block, and the catch block compares what was reported. Scene documents go through
 * the fixture's content library into a throwaway scene, while project settings and raw files use
 * free functions. Some rows in the range test are valid and must load, which pins the exact edges
 * of each number type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "fixture.h"

// Adds nothing to CoreTest but a suite name. GoogleTest builds a new fixture for each test, so the
// content library and runtime don't carry over between them.
class ContentErrors : public test::CoreTest {};

TEST_F(ContentErrors, NameTheFileThePlaceAndTheReason) {
  struct Case {
    const char* json;
    const char* pointer;
    const char* reason;
  };
  // The pointer stops at the key whose value is refused. For a vector that is the whole array:
  // 1e45 is the second number of position, yet the expected pointer is /objects/0/position, not
  // /objects/0/position/1.
  const Case cases[] = {
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "labl": "x"}]}]})",
       "/objects/0/components/0/labl", "unknown field \"labl\" of Probe"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "value": "seven"}]}]})",
       "/objects/0/components/0/value", "expected an integer"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "other": {"path": "A/Nope"}}]}]})",
       "/objects/0/components/0/other", "no object at path \"A/Nope\""},
      {R"({"objects": [{"name": "A", "components": [{"type": "Probe", "outside": {"template": "Gone"}}]}]})",
       "/objects/0/components/0/outside", "no template named \"Gone\" (no file templates/Gone.json)"},
      // Found by fuzzing: numbers beyond the float range reached the physics engine as infinities.
      {R"({"objects": [{"name": "A", "position": [0.6, 1e45]}]})", "/objects/0/position",
       "number out of range"},
      {R"({"objects": [{"name": "A", "rotation": -1e39}]})", "/objects/0/rotation", "number out of range"},
      {R"({"objects": [{"name": "A", "scale": 4e38}]})", "/objects/0/scale", "number out of range"},
      {R"({"objects": [{"name": "A", "components": [{"type": "Wobble"}]}]})", "/objects/0/components/0/type",
       "unknown component type \"Wobble\""},
      {R"({"objects": [{"name": "A", "colour": "red"}]})", "/objects/0/colour", "unknown key \"colour\""},
      {R"({"objects": [{"name": "A", "layer": 40}]})", "/objects/0/layer", "a layer is 0 to 31"},
      {R"({"objects": [{"name": "A", "children": [{"name": "B", "position": [1]}]}]})",
       "/objects/0/children/0/position", "expected [x, y] or [x, y, z]"},
      {R"({"objects": [{"template": "Rig", "overrides": [{"path": "Leg"}]}]})", "/objects/0/overrides/0/path",
       "the template has no object at \"Leg\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.json);
    // Each row gets its own scene, so objects left by a load that failed halfway can't affect the
    // next row.
    platform::Scene scene("Bad");
    try {
      content.BuildFromJson(platform::Json::parse(c.json), "scenes/Bad.json", scene);
      // Reached only if nothing was thrown. ADD_FAILURE doesn't return, so the remaining rows
      // still run.
      ADD_FAILURE() << "loaded without an error";
    } catch (const platform::ContentError& e) {
      EXPECT_EQ(e.file, "scenes/Bad.json");
      EXPECT_EQ(e.pointer, c.pointer);
      EXPECT_EQ(e.reason, c.reason);
      // The full message joins the three parts, as in "scenes/Bad.json:/objects/0/layer: a layer
      // is 0 to 31".
      EXPECT_EQ(std::string(e.what()), std::string("scenes/Bad.json:") + c.pointer + ": " + c.reason);
    }
  }
}

// A number the field's type cannot hold is refused where it stands, never wrapped around or made infinite.
TEST_F(ContentErrors, NumbersOutsideTheFieldsRangeAreRefused) {
  constexpr double kInf = std::numeric_limits<double>::infinity();
  struct Case {
    const char* field;
    platform::Json value;
    const char* reason;  // nullptr: loads
  };
  // Rows sit on both sides of each limit. The largest float is about 3.4028e38, so weight takes
  // 3.4e38 and refuses 3.5e38; span takes 1e300 and refuses only NaN and infinity here.
  const Case cases[] = {
      {"value", 2147483647, nullptr},
      {"value", -2147483648LL, nullptr},
      {"value", 2147483648LL, "expected an integer from -2147483648 to 2147483647"},
      {"value", -2147483649LL, "expected an integer from -2147483648 to 2147483647"},
      {"value", platform::Json::parse("18446744073709551615"),
       "expected an integer from -2147483648 to 2147483647"},
      {"value", platform::Json::parse("18446744073709551616"), "expected an integer"},  // parsed as a real
      {"shade", 255, nullptr},
      {"shade", 256, "expected an integer from 0 to 255"},
      {"shade", -1, "expected an integer from 0 to 255"},
      {"weight", 3.4e38, nullptr},
      {"weight", -3.4e38, nullptr},
      {"weight", 7, nullptr},
      {"weight", 3.5e38, "number out of range"},
      {"weight", -1e39, "number out of range"},
      {"weight", platform::Json::parse("100000000000000000000000000000000000000000"), "number out of range"},
      {"weight", kInf, "number out of range"},
      {"weight", std::nan(""), "number out of range"},
      {"span", 1e300, nullptr},
      {"span", -kInf, "number out of range"},
      {"span", std::nan(""), "number out of range"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.field) + " = " + c.value.dump());
    // Built as a document, not parsed from text: a converter may hand the loader NaN or infinity.
    platform::Json doc = {
        {"objects", {{{"name", "A"}, {"components", {{{"type", "Probe"}, {c.field, c.value}}}}}}}};
    platform::Scene scene("Bad");
    try {
      content.BuildFromJson(doc, "scenes/Bad.json", scene);
      // Getting here means the row loaded, which is right only when its reason is null.
      EXPECT_EQ(c.reason, nullptr) << "loaded without an error";
    } catch (const platform::ContentError& e) {
      // Must come before the comparison, because appending a null reason to a string is undefined.
      // A failed ASSERT leaves the whole test, skipping the later rows.
      ASSERT_NE(c.reason, nullptr) << e.what();
      EXPECT_EQ(std::string(e.what()),
                std::string("scenes/Bad.json:/objects/0/components/0/") + c.field + ": " + c.reason);
    }
  }
  // Vectors and colours check each of their numbers the same way.
  for (const char* key : {"position", "scale"}) {
    SCOPED_TRACE(key);
    // The bad number comes second, so a check of the first element alone would miss it.
    platform::Json doc = {{"objects", {{{"name", "A"}, {key, {1.0, std::nan("")}}}}}};
    platform::Scene scene("Bad");
    try {
      content.BuildFromJson(doc, "scenes/Bad.json", scene);
      ADD_FAILURE() << "loaded without an error";
    } catch (const platform::ContentError& e) {
      EXPECT_EQ(e.reason, "number out of range");
    }
  }
}

// Found by fuzzing: a template name longer than the file system allows made the existence check throw
// out of the loader, past every handler.
TEST_F(ContentErrors, ATemplateNameTooLongForAFileIsAMissingTemplate) {
  // Common file systems cap one file name at 255 bytes, so 400 characters can't name a file.
  const std::string name(400, 'K');
  // The name is tried both as an object's own template and as a reference held by a component
  // field.
  for (const std::string& place : {std::string("\"template\": \"") + name + "\"",
                                   std::string("\"name\": \"A\", \"components\": [{\"type\": \"Probe\", "
                                               "\"outside\": {\"template\": \"") +
                                       name + "\"}}]"}) {
    // Forty characters are enough to tell the two cases apart without printing the long name.
    SCOPED_TRACE(place.substr(0, 40));
    platform::Scene scene("Bad");
    try {
      content.BuildFromJson(platform::Json::parse("{\"objects\": [{" + place + "}]}"), "scenes/Bad.json",
                            scene);
      ADD_FAILURE() << "loaded without an error";
    } catch (const platform::ContentError& e) {
      // Searching backwards from position 0 can match only at the start, so this is a prefix test.
      EXPECT_EQ(e.reason.rfind("no template named \"KKK", 0), 0u) << e.reason;
    }
  }
  // Asking directly must also answer false instead of throwing.
  EXPECT_FALSE(content.HasTemplateFile(name));
}

TEST_F(ContentErrors, BadFilesAndProjects) {
  // A missing scene file and a file that is not JSON both name the file.
  EXPECT_THROW(rt.LoadSceneNow("NotInTheBuildList"), std::invalid_argument);
  try {
    // The second argument is the name used in errors, so the report says x.json and not the path
    // that was opened.
    platform::ReadJsonFile(test::TestContentDir() + "/project.json.missing", "x.json");
    ADD_FAILURE();
  } catch (const platform::ContentError& e) {
    EXPECT_EQ(e.file, "x.json");
  }
  // A repeated scene is reported at its second entry, /scenes/1. Layer 33 lies beyond the 0 to 31
  // range, and its pointer ends in the key itself.
  const std::pair<const char*, const char*> projects[] = {
      {R"({"scenes": []})", "/scenes"},
      {R"({"scenes": ["../etc/passwd"]})", "/scenes/0"},
      {R"({"scenes": ["A", "A"]})", "/scenes/1"},
      {R"({"scenes": ["A"], "layers": {"33": "X"}})", "/layers/33"},
      {R"({"scenes": ["A"], "time": {"fixedStep": 0}})", "/time/fixedStep"},
      {R"({"scenes": ["A"], "colour": 1})", "/colour"},
  };
  for (auto [json, pointer] : projects) {
    SCOPED_TRACE(json);
    try {
      platform::ParseProjectSettings(platform::Json::parse(json), "project.json");
      ADD_FAILURE();
    } catch (const platform::ContentError& e) {
      // Only the place is compared, so rewording a project error's reason won't break these rows.
      EXPECT_EQ(e.pointer, pointer);
    }
  }
}
