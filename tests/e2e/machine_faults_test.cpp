// The faults of a player's machine, each through the real binary: a save folder that cannot be
// written, a full disk, a save file deleted or replaced under the running game, a kill in the middle of
// a save, a polite stop by signal, missing content, and no sound device, fonts or display. Each ends with one
// clear message and loses nothing saved.
//
// These tests run as root on the build machines, where permission bits do not stop writes: read-only
// folders are read-only tmpfs mounts, and a full disk is a small tmpfs. Where mounting is not allowed,
// those tests are skipped with the reason.
#include <gtest/gtest.h>
#include <signal.h>
#include <sqlite3.h>
#include <sys/mount.h>
#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>
#include <sstream>
#include <thread>

#include "platform/store/store.h"
#include "run_binary.h"
#include "tests/support/virtual_display.h"

using nlohmann::json;
namespace fs = std::filesystem;

namespace {

const std::string kFixtures = SCRAPDRIVE_SOURCE_DIR "/tests/data/content";

json Report(const std::string& path) { return json::parse(test::Slurp(path)); }

std::string Lines(const std::string& text) { return "stderr:\n" + text; }

/// A fresh folder of this test's own.
fs::path Folder(const std::string& name) {
  fs::path dir = test::TempPath(name);
  fs::remove_all(dir);
  fs::create_directories(dir);
  return dir;
}

/// A tmpfs mounted on a folder of its own for as long as it lives.
class Tmpfs {
 public:
  Tmpfs(const std::string& name, const std::string& size) : dir_(Folder(name)) {
    std::string options = "size=" + size + ",mode=0700";
    if (::mount("tmpfs", dir_.c_str(), "tmpfs", 0, options.c_str()) != 0)
      why_ = "cannot mount a tmpfs here (" + std::string(std::strerror(errno)) + ")";
  }
  ~Tmpfs() {
    if (why_.empty()) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  bool ok() const { return why_.empty(); }
  const std::string& why() const { return why_; }
  const fs::path& dir() const { return dir_; }
  bool SetReadOnly(bool readOnly) {
    unsigned long flags = MS_REMOUNT | (readOnly ? MS_RDONLY : 0);
    return ::mount("tmpfs", dir_.c_str(), "tmpfs", flags, nullptr) == 0;
  }

 private:
  fs::path dir_;
  std::string why_;
};

void WriteStore(const fs::path& path, const std::vector<std::pair<std::string, int>>& ints,
                const std::vector<std::pair<std::string, std::string>>& strings = {}) {
  platform::Store store(path);
  for (auto& [k, v] : ints) store.SetInt(k, v);
  for (auto& [k, v] : strings) store.SetString(k, v);
  store.Save();
}

/// An integer of the saved file, read with a plain SQLite connection (the game may hold the store's
/// lock), or `fallback` when the key or the file is not there yet.
int PeekInt(const fs::path& path, const std::string& key, int fallback) {
  sqlite3* db = nullptr;
  int value = fallback;
  if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) == SQLITE_OK) {
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, "SELECT value FROM store WHERE key = ?1 AND type = 'int'", -1, &stmt,
                           nullptr) == SQLITE_OK) {
      sqlite3_bind_text(stmt, 1, key.c_str(), -1, SQLITE_TRANSIENT);
      if (sqlite3_step(stmt) == SQLITE_ROW) value = sqlite3_column_int(stmt, 0);
    }
    sqlite3_finalize(stmt);
  }
  sqlite3_close(db);
  return value;
}

/// Waits up to `seconds` for `done`; true when it came.
template <class F>
bool WaitFor(F done, double seconds = 60) {
  auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (std::chrono::steady_clock::now() < end) {
    if (done()) return true;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  return done();
}

std::vector<std::string> AsideFiles(const fs::path& dir, const std::string& marker) {
  std::vector<std::string> out;
  for (auto& e : fs::directory_iterator(dir))
    if (e.path().filename().string().find(marker) != std::string::npos) out.push_back(e.path().filename());
  return out;
}

}  // namespace

TEST(MachineFaults, SaveFolderThatCannotBeWrittenEndsWithOneLineAndKeepsTheSave) {
  Tmpfs disk("ro_mount", "1m");
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  const fs::path saved = disk.dir() / "kept" / "save.db";
  fs::create_directories(disk.dir() / "empty");
  WriteStore(saved, {{"coins", 777}});
  ASSERT_TRUE(disk.SetReadOnly(true)) << std::strerror(errno);

  struct Case {
    const char* name;
    fs::path save;
    const char* says;
  };
  const fs::path blocker = Folder("blocker") / "file";
  std::ofstream(blocker) << "x";
  const fs::path isFolder = Folder("save_is_a_folder") / "save.db";
  fs::create_directories(isFolder);
  const Case cases[] = {
      {"read-only folder holding a save", saved, "Read-only file system"},
      {"read-only folder, no save yet", disk.dir() / "empty" / "save.db", "Read-only file system"},
      {"parent folder cannot be made: a file is in the way", blocker / "sub" / "save.db", "save.db"},
      {"save path is a folder", isFolder, "Is a directory"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    auto r = test::RunScrapdrive({"--content", kFixtures, "--headless", "--scene", "Empty", "--frames", "2",
                                  "--save", c.save.string()});
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(test::CountLines(r.err), 1) << Lines(r.err);
    EXPECT_NE(r.err.find(c.save.string()), std::string::npos) << Lines(r.err);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << Lines(r.err);
  }
  EXPECT_TRUE(fs::is_directory(isFolder));
  ASSERT_TRUE(disk.SetReadOnly(false));
  EXPECT_EQ(platform::Store(saved).GetInt("coins"), 777);

  // A save folder whose parents are missing is made, and the game saves there.
  const fs::path deep = Folder("missing_parents") / "a" / "b" / "save.db";
  std::string report = test::TempPath("missing_parents.json");
  const fs::path script = Folder("p_script") / "in.txt";
  std::ofstream(script) << "0.2 key P   # 1800 coins, saved at once\n";
  auto r = test::RunScrapdrive({"--headless", "--scene", "Garage", "--seconds", "1", "--save", deep.string(),
                                "--input", script.string(), "--report", report});
  ASSERT_EQ(r.status, 0) << Lines(r.err);
  EXPECT_EQ(platform::Store(deep).GetInt("coins"), 1800);
}

TEST(MachineFaults, FullDiskWhileSavingIsSaidTheGameRunsOnAndTheLastSaveSurvives) {
  Tmpfs disk("full_disk", "256k");
  if (!disk.ok()) GTEST_SKIP() << disk.why();
  const fs::path save = disk.dir() / "save.db";
  WriteStore(save, {{"coins", 100}, {"result_gdpr", 1}});
  // Fill the disk, then give back just the room SQLite's shared-memory index takes when the game opens
  // the file: every later write of a save finds the disk full.
  const fs::path filler = disk.dir() / "filler";
  {
    std::ofstream out(filler, std::ios::binary);
    std::string block(4096, 'x');
    while (out.write(block.data(), block.size())) out.flush();
  }
  fs::resize_file(filler, fs::file_size(filler) - 32 * 1024);

  const fs::path script = Folder("full_script") / "in.txt";
  std::ofstream(script) << "0.2 key P   # 1800 coins: the save fails\n"
                           "0.6 key P   # and again\n";
  std::string report = test::TempPath("full_disk.json");
  auto r = test::RunScrapdrive({"--headless", "--scene", "Garage", "--seconds", "1", "--save", save.string(),
                                "--input", script.string(), "--report", report});
  EXPECT_TRUE(r.status == 0 || r.status == 2) << r.status << Lines(r.err);
  json rep = Report(report);
  EXPECT_EQ(rep["frames"], 60) << "the game stopped early";
  EXPECT_EQ(rep["store"]["coins"], (json{{"int", 3700}})) << "the game forgot what it could not save";
  EXPECT_NE(r.err.find("full"), std::string::npos) << Lines(r.err);
  EXPECT_LE(test::CountLines(r.err), 2)
      << "a failing save is said once while playing, once at exit" << Lines(r.err);
  EXPECT_EQ(PeekInt(save, "coins", -1), 100);

  // With room again, the last saved values are there and the game saves again.
  fs::remove(filler);
  auto again = test::RunScrapdrive(
      {"--headless", "--scene", "Garage", "--frames", "2", "--save", save.string(), "--report", report});
  ASSERT_EQ(again.status, 0) << Lines(again.err);
  EXPECT_EQ(Report(report)["store"]["coins"], (json{{"int", 100}}));
  EXPECT_TRUE(AsideFiles(disk.dir(), "invalid").empty());
}

TEST(MachineFaults, SaveFileDeletedOrReplacedWhileTheGameRunsIsWrittenAnew) {
  for (bool replace : {false, true}) {
    SCOPED_TRACE(replace ? "replaced" : "deleted");
    const fs::path dir = Folder(replace ? "replaced" : "deleted");
    const fs::path save = dir / "save.db";
    WriteStore(save, {{"coins", 0}, {"result_gdpr", 1}});
    const fs::path script = dir / "in.txt";
    // The game keeps pace with real time, so the second P comes seconds after the test has taken the
    // file away, however fast or slow the build runs its frames.
    std::ofstream(script) << "0.2 key P\n5 key P\n";
    std::string report = (dir / "report.json").string();
    test::Running game =
        test::StartScrapdrive({"--headless", "--real-time", "--scene", "Garage", "--seconds", "5.5", "--save",
                               save.string(), "--input", script.string(), "--report", report});
    ASSERT_TRUE(WaitFor([&] { return PeekInt(save, "coins", 0) == 1800; })) << "the first save never came";
    ::kill(game.pid, SIGSTOP);
    for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(save.string() + suffix);
    if (replace) WriteStore(dir / "other.db", {{"coins", 5}});
    if (replace) fs::rename(dir / "other.db", save);
    ::kill(game.pid, SIGCONT);
    auto r = game.Wait();
    ASSERT_EQ(r.status, 0) << Lines(r.err);
    EXPECT_EQ(test::CountLines(r.err), 1) << Lines(r.err);
    EXPECT_NE(r.err.find(replace ? "was replaced" : "was deleted"), std::string::npos) << Lines(r.err);
    platform::Store file(save);
    EXPECT_EQ(file.GetInt("coins"), 3600);
    EXPECT_EQ(file.GetInt("result_gdpr"), 1) << "a value saved before the file went is written again";
    if (replace) {
      EXPECT_EQ(platform::Store(save.string() + ".replaced-1").GetInt("coins"), 5);
    }
  }
}

namespace {
// One purchase or payout: the keys that must change together.
struct Snapshot {
  std::vector<int> values;
  bool operator==(const Snapshot& o) const { return values == o.values; }
};

Snapshot Read(const fs::path& save, const std::vector<std::string>& intKeys, const std::string& stringKey) {
  platform::Store store(save);
  Snapshot s;
  for (auto& k : intKeys) s.values.push_back(store.GetInt(k, -1));
  s.values.push_back(
      static_cast<int>(std::hash<std::string>{}(store.GetString(stringKey, "<none>")) & 0x7fffffff));
  return s;
}

struct WalWrite {
  long number;
  long bytes;
  long commit;
};

std::vector<WalWrite> ReadWalLog(const fs::path& log) {
  std::vector<WalWrite> out;
  std::ifstream in(log);
  WalWrite w{};
  while (in >> w.number >> w.bytes >> w.commit) out.push_back(w);
  return out;
}

// The write numbers of the last transaction in the log: after the previous commit frame, up to and with
// the page that follows the last commit frame header.
std::vector<long> LastTransaction(const std::vector<WalWrite>& writes) {
  std::vector<std::size_t> commits;
  for (std::size_t i = 0; i + 1 < writes.size(); ++i)
    if (writes[i].commit > 0) commits.push_back(i);
  std::vector<long> out;
  if (commits.empty()) return out;
  std::size_t first = commits.size() >= 2 ? commits[commits.size() - 2] + 2 : 0;
  for (std::size_t i = first; i <= commits.back() + 1; ++i) out.push_back(writes[i].number);
  return out;
}

/// Kills the game inside the transaction that saves the player action `script` makes, at every write
/// of it, and checks that each kill leaves either everything before the action or everything after it.
void KillInsideTheSave(const std::string& name, const std::vector<std::string>& args,
                       const std::string& script, const std::vector<std::pair<std::string, int>>& seedInts,
                       const std::vector<std::pair<std::string, std::string>>& seedStrings,
                       const std::vector<std::string>& intKeys, const std::string& stringKey) {
  const fs::path dir = Folder(name);
  const fs::path input = dir / "in.txt";
  std::ofstream(input) << script;
  const std::string shim = SCRAPDRIVE_WAL_FAULT_LIBRARY;
  const std::vector<std::string> common = {"LD_PRELOAD=" + shim,
                                           "ASAN_OPTIONS=detect_leaks=0:verify_asan_link_order=0"};
  auto run = [&](const fs::path& save, const std::vector<std::string>& env) {
    std::vector<std::string> all = args;
    all.insert(all.end(), {"--headless", "--save", save.string(), "--input", input.string()});
    std::vector<std::string> e = common;
    e.insert(e.end(), env.begin(), env.end());
    return test::RunScrapdrive(all, e);
  };

  // A run to its end tells where the action's transaction is, and what "after" looks like.
  const fs::path whole = dir / "whole.db", log = dir / "writes.log";
  WriteStore(whole, seedInts, seedStrings);
  const Snapshot before = Read(whole, intKeys, stringKey);
  auto done = run(whole, {"SCRAPDRIVE_FAULT_LOG=" + log.string()});
  ASSERT_EQ(done.status, 0) << Lines(done.err);
  const Snapshot after = Read(whole, intKeys, stringKey);
  ASSERT_FALSE(before == after) << "the action saved nothing";
  std::vector<long> numbers = LastTransaction(ReadWalLog(log));
  ASSERT_FALSE(numbers.empty()) << "no write to the journal was seen: " << test::Slurp(log);

  int killed = 0;
  for (long n : numbers) {
    SCOPED_TRACE("killed at journal write " + std::to_string(n));
    const fs::path save = dir / ("killed" + std::to_string(n) + ".db");
    WriteStore(save, seedInts, seedStrings);
    auto r = run(save, {"SCRAPDRIVE_FAULT_KILL_AT=" + std::to_string(n)});
    if (r.status != 128 + SIGKILL) continue;
    ++killed;
    Snapshot got = Read(save, intKeys, stringKey);
    EXPECT_TRUE(got == before || got == after) << "half a player action reached the file";
    // The last write of the transaction half done: the action is not in the file.
    if (n == numbers.back()) {
      EXPECT_TRUE(got == before);
    }
    EXPECT_TRUE(AsideFiles(dir, "invalid").empty()) << "a kill damaged the file";
  }
  EXPECT_EQ(killed, static_cast<int>(numbers.size()));
}
}  // namespace

TEST(MachineFaults, KilledInsideThePurchaseKeepsCoinsAndStageTogether) {
  KillInsideTheSave("kill_purchase", {"--scene", "Garage", "--seconds", "0.6"},
                    "0.3 click Canvas/UpgradePanel/BtnEngine   # 50 coins for engine stage 1\n",
                    {{"coins", 1000}, {"result_gdpr", 1}}, {}, {"coins", "Car_1engine"}, "cars");
}

TEST(MachineFaults, KilledInsideTheLevelPayoutKeepsCoinsAndMapTogether) {
  KillInsideTheSave("kill_payout", {"--scene", "Map_1", "--autopilot", "--seconds", "78"}, "",
                    {{"coins", 10}, {"result_gdpr", 1}}, {}, {"coins"}, "maps");
}

TEST(MachineFaults, TermAndInterruptSaveAndExitCleanly) {
  for (int signal : {SIGTERM, SIGINT}) {
    const std::string name = signal == SIGTERM ? "SIGTERM" : "SIGINT";
    SCOPED_TRACE(name);
    const fs::path dir = Folder("signal_" + name);
    const fs::path save = dir / "save.db", script = dir / "in.txt";
    std::string report = (dir / "report.json").string();
    // The consent answer is written without a save of its own; the host message to nobody afterwards
    // only tells the test that the answer is in.
    std::ofstream(script) << "0.3 click Canvas/Main/Yes\n0.5 host Nobody Ping\n";
    test::Running game =
        test::StartScrapdrive({"--headless", "--scene", "GDPR", "--frames", "100000000", "--save",
                               save.string(), "--input", script.string(), "--report", report});
    ASSERT_TRUE(WaitFor([&] { return test::Slurp(game.errPath).find("Nobody") != std::string::npos; }));
    ::kill(game.pid, signal);
    auto r = game.Wait();
    EXPECT_EQ(r.status, 0) << Lines(r.err);
    json rep = Report(report);
    bool said = false;
    for (auto& line : rep["log"])
      said = said || line.get<std::string>().find("stopped by " + name) != std::string::npos;
    EXPECT_TRUE(said) << rep["log"].dump();
    EXPECT_EQ(platform::Store(save).GetInt("result_gdpr"), 1) << "the unsaved answer was lost";
  }
}

TEST(MachineFaults, MissingContentNamesTheFile) {
  // A content folder of its own, with scenes that place a template that is not there, and that name a
  // sprite and a sound clip nobody made.
  const fs::path content = Folder("bad_content");
  fs::copy(kFixtures, content, fs::copy_options::recursive);
  json project = json::parse(test::Slurp((content / "project.json").string()));
  for (const char* s : {"NoTemplate", "NoSprite", "NoClip"}) project["scenes"].push_back(s);
  std::ofstream(content / "project.json") << project.dump(1);
  std::ofstream(content / "scenes" / "NoTemplate.json") << R"({"objects": [{"template": "Nowhere"}]})";
  std::ofstream(content / "scenes" / "NoSprite.json")
      << R"({"objects": [{"name": "A", "components": [{"type": "SpriteRenderer", "sprite": "no_such_sprite"}]}]})";
  std::ofstream(content / "scenes" / "NoClip.json")
      << R"({"objects": [{"name": "A", "components": [{"type": "SoundSource", "clip": "no_such_clip"}]}]})";

  struct Case {
    std::string contentDir, scene, says;
  };
  const Case cases[] = {
      {"/nonexistent/content", "", "/nonexistent/content/project.json"},
      {content.string(), "NoTemplate", "Nowhere.json"},
      {content.string(), "NoSprite", "NoSprite.json"},
      {content.string(), "NoClip", "NoClip.json"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.says);
    std::vector<std::string> args = {"--content", c.contentDir, "--headless", "--frames", "2"};
    if (!c.scene.empty()) args.insert(args.end(), {"--scene", c.scene});
    auto r = test::RunScrapdrive(args);
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(test::CountLines(r.err), 1) << Lines(r.err);
    EXPECT_NE(r.err.find(c.says), std::string::npos) << Lines(r.err);
  }
  EXPECT_NE(test::RunScrapdrive({"--content", content.string(), "--headless", "--scene", "NoSprite"})
                .err.find("no_such_sprite"),
            std::string::npos);
}

TEST(MachineFaults, NoSoundDeviceNoFontsNoDisplaySaidOnceThenQuiet) {
  const fs::path dir = Folder("no_devices");
  // No fonts: the font folder is hidden under an empty tmpfs in a mount namespace of the game's own.
  const std::vector<std::string> hideFonts = {
      "unshare", "-m", "sh", "-c",
      "mount -t tmpfs none /usr/share/fonts/truetype/dejavu && exec \"$0\" \"$@\""};
  if (test::RunScrapdrive({"--version"}, {}, hideFonts).status != 0)
    GTEST_SKIP() << "cannot make a mount namespace here";
  std::string report = (dir / "fonts.json").string();
  auto r = test::RunScrapdrive({"--headless", "--scene", "Garage", "--frames", "30", "--screenshot",
                                (dir / "shot.png").string(), "--report", report},
                               {}, hideFonts);
  EXPECT_EQ(r.status, 0) << Lines(r.err);
  EXPECT_EQ(test::CountLines(r.err), 1) << Lines(r.err);
  EXPECT_NE(r.err.find("DejaVuSans"), std::string::npos) << Lines(r.err);
  EXPECT_EQ(Report(report)["frames"], 30);

  // No sound device, and no display either: the game asked for a window runs without what is missing,
  // says once what that is, and goes on quietly through a scene load into a level that plays sounds.
  // What the system's sound and display libraries print themselves
  // (ALSA, OpenAL, Wayland) is theirs; the game's own lines are counted. Those libraries also leave
  // allocations in modules they unload, which the leak checker cannot name, so it is off for these runs.
  auto ownLines = [](const std::string& err) {
    std::vector<std::string> own;
    std::istringstream in(err);
    for (std::string line; std::getline(in, line);)
      if ((line.rfind("warning: ", 0) == 0 || line.rfind("error: ", 0) == 0 ||
           line.rfind("scrapdrive: ", 0) == 0) &&
          line.find("XDG_RUNTIME_DIR") == std::string::npos)
        own.push_back(line);
    return own;
  };
  const std::vector<std::string> quietLeaks = {"ASAN_OPTIONS=detect_leaks=0",
                                               "ALSOFT_DRIVERS=no_such_driver"};
  const fs::path script = dir / "start.txt";
  std::ofstream(script) << "0.3 click Canvas/BtnStart\n";
  struct DeviceCase {
    const char* name;
    bool display;
  };
  for (const DeviceCase& c :
       {DeviceCase{"no sound device, on a display", true}, DeviceCase{"no display", false}}) {
    SCOPED_TRACE(c.name);
    std::unique_ptr<scrapdrive::testing::VirtualDisplay> display;
    std::vector<std::string> env = quietLeaks;
    if (c.display) {
      display = std::make_unique<scrapdrive::testing::VirtualDisplay>(1280, 720);
      ASSERT_TRUE(display->ok()) << "no Xvfb display";
    } else {
      env.insert(env.end(), {"DISPLAY=", "WAYLAND_DISPLAY="});
    }
    std::string rep = (dir / "devices.json").string();
    auto run = test::RunScrapdrive({"--scene", "Garage", "--frames", "150", "--size", "640x360", "--save",
                                    (dir / "save.db").string(), "--input", script.string(), "--report", rep},
                                   env);
    EXPECT_EQ(run.status, 0) << Lines(run.err);
    std::vector<std::string> own = ownLines(run.err);
    ASSERT_EQ(own.size(), c.display ? 1u : 2u) << Lines(run.err);
    EXPECT_EQ(std::count_if(own.begin(), own.end(),
                            [](const std::string& l) { return l.find("audio") != std::string::npos; }),
              1)
        << Lines(run.err);
    if (!c.display) {
      EXPECT_EQ(std::count_if(own.begin(), own.end(),
                              [](const std::string& l) {
                                return l.rfind("warning: no window (", 0) == 0 &&
                                       l.find("running without one") != std::string::npos;
                              }),
                1)
          << Lines(run.err);
    }
    const json r = Report(rep);
    EXPECT_EQ(r["frames"], 150);
    EXPECT_EQ(r["scene"].get<std::string>().rfind("Map_", 0), 0u) << r["scene"];
  }
}

TEST(MachineFaults, ARefusedStartInAWindowSaysItInAMessageBoxAndOnTheTerminalLine) {
  scrapdrive::testing::VirtualDisplay display(1280, 720);
  if (!display.ok()) GTEST_SKIP() << "no Xvfb display";
  const fs::path save = Folder("refused_window") / "save.db";
  platform::Store holder(save);  // another instance holds the save
  // Started as from the desktop menu: stderr is no terminal. The X libraries' own allocations are not
  // the game's.
  test::Running run =
      test::StartScrapdrive({"--scene", "Garage", "--save", save.string()}, {"ASAN_OPTIONS=detect_leaks=0"});
  std::string window;
  for (int i = 0; i < 200 && window.empty(); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // The box is a plain X window of the game's own (no window manager runs): found by its title.
    if (FILE* p = ::popen("xwininfo -root -tree 2>/dev/null", "r")) {
      char line[512];
      while (std::fgets(line, sizeof line, p))
        if (std::strstr(line, "\"Scrapdrive cannot start\"")) window = std::strtok(line, " ");
      ::pclose(p);
    }
  }
  EXPECT_FALSE(window.empty()) << "no message box was shown";
  // The box's default button takes Return; without a box the game has ended already.
  if (!window.empty()) {
    EXPECT_EQ(std::system(("xdotool key --window " + window + " Return >/dev/null 2>&1").c_str()), 0);
  }
  test::RunResult r = run.Wait();
  EXPECT_EQ(r.status, 2) << Lines(r.err);
  EXPECT_EQ(test::CountLines(r.err), 1) << Lines(r.err);
  EXPECT_NE(r.err.find("in use by another running instance"), std::string::npos) << Lines(r.err);
}
