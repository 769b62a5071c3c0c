/*
 * Runs the game binary headless with different command lines and checks what a user or script gets
 * back: exit status, standard output, the error line and the JSON report. Good runs must end with
 * status 0 and, for the same seed, reports that match apart from measured times. Refused runs must
 * end with status 2 and a single line of error text. Files pass between test and binary through
 * temporary paths, so each input script or save has to be complete and closed before the run that
 * reads it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "platform/store/store.h"
#include "run_binary.h"

using nlohmann::json;
using test::RunScrapdrive;

namespace {
const std::string kContent = SCRAPDRIVE_SOURCE_DIR "/tests/data/content";

// json::parse throws on empty or malformed text, so callers assert exit status 0 before reading a
// report.
json Report(const std::string& path) { return json::parse(test::Slurp(path)); }
}  // namespace

TEST(Cli, HeadlessRunWritesARepeatableReport) {
  std::string a = test::TempPath("a.json"), b = test::TempPath("b.json");
  for (const std::string& path : {a, b}) {
    auto r = RunScrapdrive({"--content", kContent, "--headless", "--scene", "Empty", "--frames", "120",
                            "--seed", "7", "--report", path});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  json ra = Report(a), rb = Report(b);
  EXPECT_EQ(ra["scene"], "Empty");
  EXPECT_EQ(ra["frames"], 120);
  // No --frame-dt is given, so this also pins the default step: 120 frames at 1/60 s make 2 s. The
  // tolerance is for 1/60 having no exact binary value.
  EXPECT_NEAR(ra["gameTime"].get<double>(), 2.0, 1e-4);
  // The literal has to be a float: it widens to about 0.01999999955, which is not equal to the
  // double 0.02.
  EXPECT_EQ(ra["time"]["fixedStep"], 0.02f);
  EXPECT_TRUE(ra["perf"]["frameMs"].contains("median"));
  EXPECT_TRUE(ra["perf"]["frameMs"].contains("p99"));
  // Pointers, so that the erasing changes ra and rb themselves. These two entries hold wall-clock
  // measurements that differ from run to run; everything left must match exactly.
  for (json* r : {&ra, &rb}) {
    r->erase("realTime");
    r->erase("perf");
  }
  EXPECT_EQ(ra, rb);

  // --seconds counts frame time: 1.5 s at 1/50 s frames is 75 frames.
  auto r = RunScrapdrive({"--content", kContent, "--headless", "--scene", "Empty", "--seconds", "1.5",
                          "--frame-dt", "0.02", "--report", a});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Report(a)["frames"], 75);
}

TEST(Cli, HelpVersionAndBadArguments) {
  auto help = RunScrapdrive({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--headless"), std::string::npos);
  auto version = RunScrapdrive({"--version"});
  EXPECT_EQ(version.status, 0);
  // rfind with position 0 can match only at the start, which makes it a prefix test.
  EXPECT_EQ(version.out.rfind("scrapdrive ", 0), 0u);

  struct Case {
    std::vector<std::string> args;
    const char* says;
  };
  std::string badScript = test::TempPath("bad_input.txt");
  std::ofstream(badScript) << "# a comment\n0.5 key G\n1.0 jump Car\n";
  const Case cases[] = {
      {{"--wobble"}, "--wobble"},
      {{"--content", kContent, "--headless", "--scene", "Nowhere"}, "unknown scene \"Nowhere\""},
      {{"--content", kContent, "--headless", "--frames", "-3"}, "--frames"},
      {{"--content", kContent, "--headless", "--size", "12by7"}, "--size"},
      {{"--content", kContent, "--headless", "--autopilot-tilt", "sometimes"}, "--autopilot-tilt"},
      {{"--content", kContent, "--headless", "--scene", "Empty", "--input", badScript},
       "line 3: unknown action"},
      {{"--content", "/nonexistent", "--headless"}, "project.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    auto r = RunScrapdrive(c.args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(test::CountLines(r.err), 1) << r.err;
    EXPECT_NE(r.err.find(c.says), std::string::npos) << r.err;
  }
}

TEST(Cli, ABadNumberSaysTheOptionTheValueAndWhatWasExpected) {
  struct Case {
    std::vector<std::string> args;
    const char* line;
  };
  // The values sit at the edges of each rule: a fraction or a number beyond 64 bits for a count,
  // "nan", which many number parsers accept, a step just outside its range on either side, and
  // digits followed by a stray letter.
  const Case cases[] = {
      {{"--frames", "abc"}, "scrapdrive: --frames \"abc\": expected a whole number of frames, 0 or more"},
      {{"--frames", "-3"}, "scrapdrive: --frames \"-3\": expected a whole number of frames, 0 or more"},
      {{"--frames", "1.5"}, "scrapdrive: --frames \"1.5\": expected a whole number of frames, 0 or more"},
      {{"--frames", "99999999999999999999"},
       "scrapdrive: --frames \"99999999999999999999\": expected a whole number of frames, 0 or more"},
      {{"--seconds", "ten"}, "scrapdrive: --seconds \"ten\": expected a number of seconds, 0 or more"},
      {{"--seconds", "nan"}, "scrapdrive: --seconds \"nan\": expected a number of seconds, 0 or more"},
      {{"--frame-dt", "0"}, "scrapdrive: --frame-dt \"0\": expected a number of seconds from 0.00001 to 1"},
      {{"--frame-dt", "2"}, "scrapdrive: --frame-dt \"2\": expected a number of seconds from 0.00001 to 1"},
      {{"--seed", "-1"}, "scrapdrive: --seed \"-1\": expected a whole number from 0 to 18446744073709551615"},
      {{"--seed", "7x"}, "scrapdrive: --seed \"7x\": expected a whole number from 0 to 18446744073709551615"},
      {{"--size", "12by7"},
       "scrapdrive: --size \"12by7\": expected WxH from 16x16 to 8192x8192, such as 1280x720"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.line);
    // The base arguments are valid by themselves, so the appended option is the sole reason for a
    // refusal.
    std::vector<std::string> args = {"--content", kContent, "--headless", "--scene", "Empty"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    auto r = RunScrapdrive(args);
    EXPECT_EQ(r.status, 2);
    // Compares the whole error output, so an extra line or a missing newline fails too.
    EXPECT_EQ(r.err, std::string(c.line) + "\n");
  }
  // Good values of the same options still run.
  auto r = RunScrapdrive({"--content", kContent, "--headless", "--scene", "Empty", "--frames", "3",
                          "--seconds", "0.5", "--frame-dt", "0.02", "--seed", "18446744073709551615"});
  EXPECT_EQ(r.status, 0) << r.err;
}

TEST(Cli, ListsScenes) {
  auto r = RunScrapdrive({"--content", kContent, "--list-scenes"});
  EXPECT_EQ(r.status, 0);
  std::string expected;
  json project = json::parse(test::Slurp(kContent + "/project.json"));
  for (auto& name : project["scenes"]) expected += name.get<std::string>() + "\n";
  EXPECT_EQ(r.out, expected);
  // Names the first two scenes outright, as the comparison above takes its order from the project
  // file itself.
  EXPECT_EQ(r.out.rfind("Lifecycle\nSecond\n", 0), 0u);  // in build order
}

TEST(Cli, SavesOnExitAndRefusesASecondInstance) {
  std::string save = test::TempPath("progress.db"), report = test::TempPath("store_report.json");
  // A save left by an earlier run would add its own entries; a missing file is fine, as the result
  // is ignored.
  std::remove(save.c_str());
  {
    // The inner scope closes this store before the run starts. Left open, it would hold the file
    // and the run would be refused, as the second instance is below.
    platform::Store store(save);
    store.SetInt("coins", 120);
    store.SetString("curCar", "oops");
    store.Save();
  }
  auto r = RunScrapdrive({"--content", kContent, "--headless", "--scene", "Empty", "--frames", "2", "--save",
                          save, "--host", "log:" + test::TempPath("host.jsonl"), "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  json rep = Report(report);
  // Each stored value is reported under its type. The extra parentheses keep the macro from
  // splitting its arguments at the comma inside the braces.
  EXPECT_EQ(rep["store"]["coins"], (json{{"int", 120}}));
  // A played save holds curCar as an int; a string there has to come through the run with its type
  // and text unchanged.
  EXPECT_EQ(rep["store"]["curCar"], (json{{"string", "oops"}}));
  EXPECT_EQ(rep["host"], json::array());

  // While another instance holds the file, the game is refused with one clear line.
  platform::Store holder(save);
  auto second = RunScrapdrive(
      {"--content", kContent, "--headless", "--scene", "Empty", "--frames", "2", "--save", save});
  EXPECT_EQ(second.status, 2);
  EXPECT_EQ(test::CountLines(second.err), 1) << second.err;
  EXPECT_NE(second.err.find("in use"), std::string::npos) << second.err;

  auto badHost = RunScrapdrive({"--content", kContent, "--headless", "--scene", "Empty", "--host", "bogus"});
  EXPECT_EQ(badHost.status, 2);
  EXPECT_EQ(test::CountLines(badHost.err), 1) << badHost.err;
}

TEST(Cli, PhysicsRenderingAndUiInOneRun) {
  std::string shot = test::TempPath("drop.png"), a = test::TempPath("drop_a.json"),
              b = test::TempPath("drop_b.json");
  std::string script = test::TempPath("drop_input.txt");
  // The click comes at 1.5 s, so it needs the 2 s run further down; the two 1 s runs take no
  // script and still report the button.
  std::ofstream(script) << "1.5 click Stop   # hides the HUD through real hit-testing\n";
  for (const std::string& report : {a, b}) {
    auto r = RunScrapdrive({"--content", kContent, "--headless", "--scene", "Drop", "--seconds", "1",
                            "--seed", "3", "--report", report});
    ASSERT_EQ(r.status, 0) << r.err;
  }
  json ra = Report(a), rb = Report(b);
  // Read before the loop below erases perf, which holds this count as well as the timings.
  EXPECT_EQ(ra["perf"]["bodies"], 3);
  EXPECT_TRUE(ra["perf"]["physicsMs"].contains("p99"));
  // Stops the test before the index below, which needs an element to be there.
  ASSERT_EQ(ra["buttons"].size(), 1u);
  EXPECT_EQ(ra["buttons"][0]["path"], "HUD/Stop");
  for (json* r : {&ra, &rb}) {
    r->erase("realTime");
    r->erase("perf");
  }
  EXPECT_EQ(ra, rb);

  auto r = RunScrapdrive({"--content", kContent, "--headless", "--scene", "Drop", "--seconds", "2", "--input",
                          script, "--screenshot", shot, "--debug-draw", "--report", a});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Report(a)["buttons"], json::array());  // the click hid the panel holding the button
  std::ifstream png(shot, std::ios::binary);
  // Zeroed, so a missing or short screenshot fails the comparison instead of leaving unset bytes
  // to be read.
  char magic[8] = {};
  png.read(magic, 8);
  // A PNG file starts with one non-text byte and then these three letters. The length is given
  // because the buffer has no terminator.
  EXPECT_EQ(std::string(magic + 1, 3), "PNG");
}
