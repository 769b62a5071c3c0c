// The game's host calls through the real file-log and none hosts, and the reward sent by the host to
// the garage's object.
#include <gtest/gtest.h>

#include <fstream>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

#include "../saved_game_fixture.h"
#include "game/host/pelvanto_adapter.h"
#include "game/progress/garage.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/types.h"

namespace {

using game::PelvantoAdapter;

class HostBridgeTest : public test::SavedGameTest {
 protected:
  void SetUp() override {
    test::SavedGameTest::SetUp();
    // The sink captures this, so it has to be removed before the fixture goes away; the returned
    // id is what removes it.
    sink_ = platform::Log::AddSink(
        [this](platform::LogLevel, std::string_view line) { lines_.emplace_back(line); });
  }
  void TearDown() override {
    platform::Log::RemoveSink(sink_);
    // The hosts are locals of the tests and are already gone here, so the global pointer is
    // cleared before the base teardown runs.
    game::SetHost(nullptr);
    test::SavedGameTest::TearDown();
  }
  // The log holds one JSON value on each line. A malformed line makes parse throw, which fails the
  // test instead of being passed over.
  std::vector<nlohmann::json> ReadHostLog(const std::filesystem::path& path) {
    std::vector<nlohmann::json> calls;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);) calls.push_back(nlohmann::json::parse(line));
    return calls;
  }

  int sink_ = 0;
  std::vector<std::string> lines_;
};

// One adapter call and what the host should receive for it. A plain function pointer is enough, as
// the lambdas capture nothing.
struct Event {
  void (*send)();
  const char* method;
  std::vector<std::string> args;
};

// Both event tests below run this table. Menu events arrive through the same host method as game
// events and differ in the first argument, "menu" or "game".
const Event kEvents[] = {
    {[] { PelvantoAdapter::OnGameAction("start", "0"); }, "OnGameAction", {"game", "start", "0"}},
    {[] { PelvantoAdapter::OnGameAction("start", "1"); }, "OnGameAction", {"game", "start", "1"}},
    {[] { PelvantoAdapter::OnGameAction("finish", ""); }, "OnGameAction", {"game", "finish", ""}},
    {[] { PelvantoAdapter::OnGameAction("skip", "1"); }, "OnGameAction", {"game", "skip", "1"}},
    {[] { PelvantoAdapter::OnGameAction("skip", "0"); }, "OnGameAction", {"game", "skip", "0"}},
    {[] { PelvantoAdapter::OnGameAction("pause", ""); }, "OnGameAction", {"game", "pause", ""}},
    {[] { PelvantoAdapter::OnGameAction("resume", ""); }, "OnGameAction", {"game", "resume", ""}},
    {[] { PelvantoAdapter::OnGameAction("restart", ""); }, "OnGameAction", {"game", "restart", ""}},
    {[] { PelvantoAdapter::OnMenuAction("SwitchCar", ""); }, "OnGameAction", {"menu", "SwitchCar", ""}},
    {[] { PelvantoAdapter::OnMenuAction("OpenMaps", ""); }, "OnGameAction", {"menu", "OpenMaps", ""}},
    {[] { PelvantoAdapter::OnMenuAction("SoundEnableSwitch", ""); },
     "OnGameAction",
     {"menu", "SoundEnableSwitch", ""}},
    {[] { PelvantoAdapter::OnMenuAction("OnUpgrade", ""); }, "OnGameAction", {"menu", "OnUpgrade", ""}},
    {[] { PelvantoAdapter::ShowRewardVideoAd(); }, "ShowRewardVideoAd", {}},
    {[] { PelvantoAdapter::ShowInterstitial(); }, "ShowInterstitial", {}},
};

TEST_F(HostBridgeTest, EveryEventReachesTheHostAsWritten) {
  const auto path = dir_ / "host.jsonl";
  platform::LogHost host(path.string());
  game::SetHost(&host);
  for (const Event& e : kEvents) e.send();
  std::vector<nlohmann::json> calls = ReadHostLog(path);
  // Must hold before the loop, which uses one index for both lists. The log is read while the host
  // is still open, so each call has to be in the file by the time it returns.
  ASSERT_EQ(calls.size(), std::size(kEvents));
  for (std::size_t i = 0; i < calls.size(); ++i) {
    EXPECT_EQ(calls[i]["method"], kEvents[i].method) << i;
    // Empty arguments are sent, not left out: the event method always gets three strings.
    EXPECT_EQ(calls[i]["args"], nlohmann::json(kEvents[i].args)) << i;
  }
  // With a working host the adapter writes nothing to the log; the error line belongs to failed
  // calls.
  EXPECT_TRUE(lines_.empty());
}

TEST_F(HostBridgeTest, WithoutAHostEveryCallLogsOneLineAndReturns) {
  platform::NoneHost none;
  // This host fails its calls, and the wrapper around it records what was asked of it.
  platform::HostCallLog log(none);
  // The two escapes are the UTF-8 bytes of a no-break space. The literal is split because the "e"
  // of "error" is a hex digit and would otherwise be read as part of the second escape.
  const std::string expected =
      "callSdk\xC2\xA0"
      "error:no host activity";
  // A host that fails and no host at all must look the same to the game: one identical line for
  // each call and no exception.
  for (platform::HostActivity* host : std::initializer_list<platform::HostActivity*>{&log, nullptr}) {
    lines_.clear();
    game::SetHost(host);
    for (const Event& e : kEvents) EXPECT_NO_THROW(e.send());
    ASSERT_EQ(lines_.size(), std::size(kEvents));
    for (const std::string& line : lines_) EXPECT_EQ(line, expected);
  }
  // Every call was attempted, with its arguments, though each failed.
  ASSERT_EQ(log.Calls().size(), std::size(kEvents));
  for (std::size_t i = 0; i < std::size(kEvents); ++i)
    EXPECT_EQ(log.Calls()[i], (platform::HostCall{kEvents[i].method, kEvents[i].args}));
}

TEST_F(HostBridgeTest, TheRewardReachesTheGarageByName) {
  // Called twice on purpose: a repeated registration must do no harm, and the operation must still
  // run once for each answer.
  game::RegisterProgressTypes();
  game::RegisterProgressTypes();
  platform::Runtime rt;
  auto object = std::make_unique<platform::SceneObject>(game::kGarageObjectName);
  object->Add<game::Garage>();
  platform::SceneObject* garage = rt.AddToScene(std::move(object));
  game::SetCurrentCoins(100);
  // What the host sends: object name, operation, one string. Only "1" pays.
  for (const char* answer : {"0", " 1", "1 ", "", "true", "2"}) {
    EXPECT_EQ(platform::InvokeOnObject(*garage, "OnReward", answer), 1);
    EXPECT_EQ(game::CurrentCoins(), 100) << answer;
  }
  EXPECT_EQ(platform::InvokeOnObject(*garage, "OnReward", "1"), 1);
  // 100 + 1500: the seven calls together paid once.
  EXPECT_EQ(game::CurrentCoins(), 1600);
  // The reward is written out as part of the operation, so coins already paid do not wait for a
  // later save.
  EXPECT_FALSE(store().HasUnsavedChanges());
}

}  // namespace
