// The way in through the real binary, headless, from an empty save: start-up, the consent question
// answered by real clicks, the privacy-policy address only logged, and a second start that skips
// the question.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <nlohmann/json.hpp>
#include <string>

#include "../../e2e/run_binary.h"

using nlohmann::json;

TEST(StartupRun, FirstRunAnswersTheQuestionAndTheNextStartSkipsIt) {
  std::string save = test::TempPath("startup.db"), report = test::TempPath("startup.json");
  std::string script = test::TempPath("startup_input.txt");
  std::remove(save.c_str());
  std::ofstream(script) << "0.5 click Canvas/Main/PrivacyPolicy\n"
                           "1.0 click Canvas/Main/Yes\n"
                           "1.5 click Canvas/YesPanel/Close\n";
  auto r = test::RunScrapdrive({"--headless", "--seconds", "2.5", "--input", script, "--save", save, "--host",
                                "none", "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  json rep = json::parse(test::Slurp(report));
  EXPECT_EQ(rep["scene"], "AppodealDemo");
  EXPECT_EQ(rep["store"]["result_gdpr"], (json{{"int", 1}}));
  EXPECT_EQ(rep["store"]["result_gdpr_sdk"], (json{{"int", 1}}));
  // Headless, the privacy-policy button only names the address it would open.
  int opened = 0;
  for (auto& line : rep["log"]) opened += line.get<std::string>().rfind("open URL: https://", 0) == 0;
  EXPECT_EQ(opened, 1);

  auto second = test::RunScrapdrive({"--headless", "--seconds", "0.5", "--save", save, "--report", report});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(json::parse(test::Slurp(report))["scene"], "AppodealDemo");
}

TEST(StartupRun, ClosingWithoutAnAnswerAsksAgainNextStart) {
  std::string save = test::TempPath("unanswered.db"), report = test::TempPath("unanswered.json");
  std::string script = test::TempPath("unanswered_input.txt");
  std::remove(save.c_str());
  std::ofstream(script) << "0.5 click Canvas/Main/Close\n";
  auto r = test::RunScrapdrive(
      {"--headless", "--seconds", "1", "--input", script, "--save", save, "--report", report});
  ASSERT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(json::parse(test::Slurp(report))["scene"], "AppodealDemo");
  auto second = test::RunScrapdrive({"--headless", "--seconds", "0.5", "--save", save, "--report", report});
  ASSERT_EQ(second.status, 0) << second.err;
  EXPECT_EQ(json::parse(test::Slurp(report))["scene"], "GDPR");
}
