// A writer process is killed with SIGKILL at random moments; every save that returned must survive and
// the file must stay intact.

#include <signal.h>
#include <sqlite3.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "platform/store/store.h"
#include "store_test_util.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using StoreKillTest = TempDirTest;

// The writer: continues the sequence from the stored "last", each step writes a new key, moves "last"
// on, saves, and then reports the saved number on `out`.
[[noreturn]] void RunWriter(const fs::path& path, int out) {
  try {
    Store store(path);
    for (int i = store.GetInt("last") + 1;; ++i) {
      store.SetInt("k" + std::to_string(i), i);
      store.SetInt("last", i);
      store.SetString("text", "value " + std::to_string(i));
      store.Save();
      if (write(out, &i, sizeof i) != sizeof i) _exit(3);
    }
  } catch (...) {
    _exit(2);
  }
}

std::string IntegrityCheck(const fs::path& path) {
  sqlite3* db = nullptr;
  std::string result;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &stmt, nullptr) == SQLITE_OK) {
      while (sqlite3_step(stmt) == SQLITE_ROW)
        result += reinterpret_cast<const char*>(sqlite3_column_text(stmt, 0));
    }
    sqlite3_finalize(stmt);
  }
  if (result.empty()) result = sqlite3_errmsg(db);
  sqlite3_close(db);
  return result;
}

TEST_F(StoreKillTest, KilledWriterNeverLosesASavedValueNorDamagesTheFile) {
  const fs::path path = dir_ / "save.db";
  std::mt19937 random(20261222);
  // Even runs are killed at a random moment after the fork, which may be before the store is open, in
  // the open or in the save loop; odd runs at a random moment after the first confirmed save, so that
  // the save loop is hit however slow the machine is.
  std::uniform_int_distribution<long> delayMicros(0, 8000);
  int confirmed = 0;  // the highest value whose save returned, over all runs
  int killsAfterASave = 0;

  for (int run = 0; run < 200; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(fds[0]);
      RunWriter(path, fds[1]);
    }
    close(fds[1]);
    int value = 0;
    int before = confirmed;
    if (run % 2 == 1) {
      ASSERT_EQ(read(fds[0], &value, sizeof value), static_cast<ssize_t>(sizeof value));
      ASSERT_EQ(value, confirmed + 1);
      confirmed = value;
    }
    long micros = delayMicros(random);
    timespec delay{micros / 1000000, (micros % 1000000) * 1000};
    nanosleep(&delay, nullptr);
    kill(pid, SIGKILL);
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself with status " << WEXITSTATUS(status);

    while (read(fds[0], &value, sizeof value) == sizeof value) {
      ASSERT_EQ(value, confirmed + 1) << "the writer skipped or repeated a value";
      confirmed = value;
    }
    close(fds[0]);
    if (confirmed > before) ++killsAfterASave;

    if (!fs::exists(path)) {
      ASSERT_EQ(confirmed, 0);  // killed before it created the file
      continue;
    }
    ASSERT_EQ(IntegrityCheck(path), "ok");
    Store store(path);
    // The save that was under way when the kill came may or may not have landed.
    int last = store.GetInt("last");
    ASSERT_TRUE(last == confirmed || last == confirmed + 1) << "last " << last << ", confirmed " << confirmed;
    ASSERT_EQ(store.GetString("text"), last == 0 ? "" : "value " + std::to_string(last));
    for (int i = 1; i <= last; ++i) ASSERT_EQ(store.GetInt("k" + std::to_string(i), -1), i);
    ASSERT_FALSE(store.HasKey("k" + std::to_string(last + 1)));
    // Catch a later run that would continue from an unconfirmed value.
    confirmed = last;
  }
  // Nothing was ever moved aside as invalid.
  for (const auto& entry : fs::directory_iterator(dir_)) {
    EXPECT_EQ(entry.path().filename().string().find(".invalid"), std::string::npos) << entry.path();
  }
  // The kills must have come both between and during saves for the test to mean anything.
  EXPECT_GE(killsAfterASave, 100);
  EXPECT_GT(confirmed, killsAfterASave);
}

}  // namespace
}  // namespace platform
