#pragma once
// A real store on a temporary SQLite file, handed to the game, with the class-wide state reset and the
// progress configured for three cars and three maps.

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <memory>
#include <string>

#include "game/common/prefs.h"
#include "game/progress/progress.h"
#include "platform/core/class_state.h"
#include "platform/store/store.h"

namespace test {

class SavedGameTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/scrapdrive-game-XXXXXX";
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    dir_ = pattern;
    OpenStore();
    NewProcess();
  }
  void TearDown() override {
    game::SetPrefs(nullptr);
    store_.reset();
    std::filesystem::remove_all(dir_);
  }

  std::filesystem::path SavePath() const { return dir_ / "save.db"; }
  platform::Store& store() { return *store_; }

  void OpenStore() {
    store_ = std::make_unique<platform::Store>(SavePath());
    game::SetPrefs(store_.get());
  }
  /// Closes the store (dropping unsaved writes, as a kill would) and opens the file again.
  void ReopenStore() {
    game::SetPrefs(nullptr);
    store_.reset();
    OpenStore();
  }
  /// As at the start of a new process: class-wide state reset, progress configured again.
  void NewProcess(int countCars = 3, int countMaps = 3) {
    platform::ClassState::ResetAll();
    game::ConfigureProgress({{"progress", {{"countCars", countCars}, {"countMaps", countMaps}}}});
  }
  /// The store file as a second reader sees it after this one is closed.
  platform::Store::Value OnDisk(const std::string& key) {
    game::SetPrefs(nullptr);
    store_.reset();
    platform::Store::Value value;
    {
      platform::Store reader(SavePath());
      auto it = reader.Entries().find(key);
      value = it == reader.Entries().end() ? platform::Store::Value{} : it->second;
      EXPECT_TRUE(it != reader.Entries().end()) << key << " is not in the file";
    }
    OpenStore();
    return value;
  }

  std::filesystem::path dir_;
  std::unique_ptr<platform::Store> store_;
};

}  // namespace test
