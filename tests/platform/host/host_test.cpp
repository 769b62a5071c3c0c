/*
 * Checks the hosts that need no JVM, the call log wrapped around them, the inbox for messages
 * coming back, and the option text that picks a host. Outgoing calls are judged by what they leave
 * behind: an exception, a line in a file or an entry in the log. Incoming messages are posted from
 * several threads and drained on the test's own thread. Tests that write files work in a fresh
 * temporary directory and remove it at the end.
 */
#include "platform/host/host.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <thread>

namespace platform {
namespace {

namespace fs = std::filesystem;

fs::path MakeTempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/scrapdrive-host-XXXXXX";
  // mkdtemp overwrites the six X characters in place, so the pattern must be a writable string and
  // afterwards holds the real path.
  if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
  return pattern;
}

std::vector<nlohmann::json> ReadJsonLines(const fs::path& path) {
  std::vector<nlohmann::json> lines;
  std::ifstream in(path);
  // A line that is not complete JSON makes parse throw, so a call split over two lines would fail
  // the test here.
  for (std::string line; std::getline(in, line);) lines.push_back(nlohmann::json::parse(line));
  return lines;
}

TEST(NoneHost, EveryCallFails) {
  NoneHost host;
  for (const auto& [method, args] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"ShowInterstitial", {}}, {"OnGameAction", {"game", "start", "0"}}}) {
    try {
      host.Call(method, args);
      ADD_FAILURE() << method << " succeeded";
    } catch (const HostError& error) {
      EXPECT_STREQ(error.what(), "no host activity");
    }
  }
}

TEST(LogHost, AppendsOneJsonLinePerCall) {
  fs::path dir = MakeTempDir();
  fs::path path = dir / "host.jsonl";
  // The unnamed stream closes at the end of this statement, so the line is in the file before
  // LogHost opens it.
  std::ofstream(path) << R"({"method":"Earlier","args":[]})"
                      << "\n";  // appended to, never truncated
  {
    LogHost host(path.string());
    host.Call("OnGameAction", {"menu", "OnUpgrade", ""});
    host.Call("ShowRewardVideoAd", {});
    host.Call("OnGameAction", {"game", "say \"hi\"\nthere", "\xff"});
  }
  auto lines = ReadJsonLines(path);
  // One line written beforehand plus three calls; the line break inside an argument must not add a
  // fifth.
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[1],
            nlohmann::json::parse(R"({"method": "OnGameAction", "args": ["menu", "OnUpgrade", ""]})"));
  EXPECT_EQ(lines[2], nlohmann::json::parse(R"({"method": "ShowRewardVideoAd", "args": []})"));
  EXPECT_EQ(lines[3]["args"][1], "say \"hi\"\nthere");
  EXPECT_EQ(lines[3]["args"][2], "\xEF\xBF\xBD");  // a byte that is not UTF-8 is replaced, not fatal
  EXPECT_THROW(LogHost((dir / "missing" / "host.jsonl").string()), HostError);
  fs::remove_all(dir);
}

TEST(HostCallLog, RecordsEveryAttemptWhateverTheAnswer) {
  NoneHost none;
  HostCallLog log(none);
  EXPECT_THROW(log.Call("ShowInterstitial", {}), HostError);
  EXPECT_THROW(log.Call("OnGameAction", {"game", "finish", ""}), HostError);
  EXPECT_EQ(log.Calls(),
            (std::vector<HostCall>{{"ShowInterstitial", {}}, {"OnGameAction", {"game", "finish", ""}}}));
  // Each call becomes one flat array, the method first and its arguments after it.
  EXPECT_EQ(log.ToJson(),
            nlohmann::json::parse(R"([["ShowInterstitial"], ["OnGameAction", "game", "finish", ""]])"));

  fs::path dir = MakeTempDir();
  LogHost file((dir / "h.jsonl").string());
  HostCallLog fileLog(file);
  fileLog.Call("ShowRewardVideoAd", {});
  EXPECT_EQ(fileLog.ToJson(), nlohmann::json::parse(R"([["ShowRewardVideoAd"]])"));
  // The host is still alive here, so its line must have reached the file by the time Call
  // returned.
  EXPECT_EQ(ReadJsonLines(dir / "h.jsonl").size(), 1u);
  fs::remove_all(dir);
}

TEST(HostInbox, KeepsEachSendersOrderAcrossThreads) {
  HostInbox inbox;
  constexpr int kThreads = 4, kEach = 500;
  std::vector<std::thread> senders;
  for (int t = 0; t < kThreads; ++t) {
    senders.emplace_back([&inbox, t] {
      // The sender's number ends the operation and is read back from its last character, which
      // limits kThreads to 10.
      for (int i = 0; i < kEach; ++i)
        inbox.Post({"Garage", "OnReward" + std::to_string(t), std::to_string(i)});
    });
  }
  std::vector<HostMessage> all;
  // Drain while the senders run, as the main thread does once per frame.
  while (all.size() < kThreads * kEach) {
    auto batch = inbox.Drain();
    all.insert(all.end(), batch.begin(), batch.end());
    std::this_thread::yield();
  }
  // Destroying a std::thread that was not joined ends the process, so the join comes before any
  // assertion that can return early.
  for (auto& sender : senders) sender.join();
  EXPECT_TRUE(inbox.Drain().empty());
  std::vector<int> next(kThreads, 0);
  for (const HostMessage& m : all) {
    int t = m.operation.back() - '0';
    // Senders may interleave freely; each one's own arguments must still count 0, 1, 2 and so on
    // without gaps or repeats.
    ASSERT_EQ(m.argument, std::to_string(next[t])) << "sender " << t;
    ++next[t];
  }
  EXPECT_EQ(next, std::vector<int>(kThreads, kEach));
}

TEST(MakeHost, ChoosesByOptionAndRefusesBadOptions) {
  HostInbox inbox;
  EXPECT_NE(dynamic_cast<NoneHost*>(MakeHost("none", inbox).get()), nullptr);
  fs::path dir = MakeTempDir();
  auto logged = MakeHost("log:" + (dir / "calls.jsonl").string(), inbox);
  ASSERT_NE(dynamic_cast<LogHost*>(logged.get()), nullptr);
  logged->Call("ShowInterstitial", {});
  EXPECT_EQ(ReadJsonLines(dir / "calls.jsonl").size(), 1u);
  fs::remove_all(dir);

  // Names are case-sensitive, and log and jvm need both the colon and some text after it.
  for (const char* bad : {"", "None", "log:", "jvm:", "log", "file:x", "jvm"}) {
    try {
      MakeHost(bad, inbox);
      ADD_FAILURE() << "accepted '" << bad << "'";
    } catch (const HostError& error) {
      EXPECT_EQ(std::string(error.what()),
                std::string("bad host option '") + bad + "': expected none, log:FILE or jvm:CLASSPATH");
    }
  }
}

}  // namespace
}  // namespace platform
