/*
 * Drives the store through its public calls and checks the outcome in two ways: by reading values
 * back through a reopened Store, and by looking at the file with a plain SQLite connection or as
 * raw bytes. The tests run from ordinary values and deletes through locking, a full disk and
 * invalid files to permissions, paths and a file replaced while open. Many stores live in an inner
 * block on purpose: the block's end closes the file, and since a second instance on an open file
 * is refused, the next open depends on it. Warnings are collected through a log sink that is added
 * before the store opens and removed before they are checked.
 */
#include "platform/store/store.h"

#include <sqlite3.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <climits>
#include <fstream>
#include <iterator>
#include <map>
#include <nlohmann/json.hpp>
#include <thread>
#include <vector>

#include "platform/core/log.h"
#include "store_test_util.h"
#include "tests/support/small_disk.h"

namespace platform {
namespace {

namespace fs = std::filesystem;
using StoreTest = TempDirTest;

// Reads in binary so that the bytes compare unchanged. A file that cannot be opened gives an empty
// string, not an error.
std::string ReadAll(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs SQL on a file with a plain SQLite connection, outside the store.
void RawExec(const fs::path& path, const std::string& sql) {
  sqlite3* db = nullptr;
  // sqlite3_open creates a missing file, which the makers of invalid files below rely on. The
  // ASSERT leaves just this helper; the calling test goes on.
  ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  char* error = nullptr;
  // One call may hold several statements separated by semicolons, so a table can be created and
  // filled together. SQLite allocates the error text, hence the sqlite3_free, which does nothing
  // on null.
  EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
  sqlite3_free(error);
  sqlite3_close(db);
}

// Gives each value back as text, so the stored integer 267 is compared as "267" and an SQL null as
// "NULL".
std::vector<std::vector<std::string>> RawQuery(const fs::path& path, const std::string& sql) {
  std::vector<std::vector<std::string>> rows;
  sqlite3* db = nullptr;
  EXPECT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
  sqlite3_stmt* stmt = nullptr;
  EXPECT_EQ(sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr), SQLITE_OK) << sqlite3_errmsg(db);
  // After a failed prepare the EXPECT lets the helper go on with a null statement; the check then
  // ends it with no rows.
  while (stmt && sqlite3_step(stmt) == SQLITE_ROW) {
    std::vector<std::string> row;
    for (int i = 0; i < sqlite3_column_count(stmt); ++i) {
      // The pointer is good just until the next step or finalize, so the text is copied into the
      // row. The copy ends at the first NUL byte.
      const unsigned char* text = sqlite3_column_text(stmt, i);
      row.push_back(text ? reinterpret_cast<const char*>(text) : "NULL");
    }
    rows.push_back(row);
  }
  // The statement has to go first: sqlite3_close refuses to close a connection that still has an
  // open statement.
  sqlite3_finalize(stmt);
  sqlite3_close(db);
  return rows;
}

TEST_F(StoreTest, ReadsSeeUnsavedWritesAndOnlySavedWritesSurviveAClose) {
  const fs::path path = dir_ / "save.db";
  {
    Store store(path);
    store.SetInt("coins", 120);
    store.SetString("sound", "False");
    EXPECT_TRUE(store.HasKey("coins"));
    EXPECT_EQ(store.GetInt("coins"), 120);
    EXPECT_EQ(store.GetString("sound"), "False");
    EXPECT_TRUE(store.HasUnsavedChanges());
    store.Save();
    EXPECT_FALSE(store.HasUnsavedChanges());
    // The three unsaved changes differ in kind: an overwrite, a new key and a delete. The reopened
    // store must show none of them.
    store.SetInt("coins", 999);  // never saved
    store.SetInt("curCar", 2);   // never saved
    store.DeleteKey("sound");    // never saved
    EXPECT_EQ(store.GetInt("coins"), 999);
    EXPECT_FALSE(store.HasKey("sound"));
  }
  Store reopened(path);
  EXPECT_EQ(reopened.GetInt("coins"), 120);
  EXPECT_FALSE(reopened.HasKey("curCar"));
  EXPECT_EQ(reopened.GetString("sound"), "False");
}

TEST_F(StoreTest, TypesAndDefaultsBeforeAndAfterReopening) {
  const fs::path path = dir_ / "save.db";
  // The length is given because a plain C string would end at the NUL and leave "a". All three
  // bytes must come back.
  const std::string withNul("a\0b", 3);
  {
    Store store(path);
    store.SetInt("int", 7);
    store.SetInt("min", INT_MIN);
    store.SetInt("max", INT_MAX);
    store.SetString("text", "héllo; a*b");
    store.SetString("empty", "");
    store.SetString("nul", withNul);
    // The same key is written with two types before one save. The later write decides the type
    // too, so reading it as an int below gives the default -5, and the table holds one row for it.
    store.SetInt("changes", 1);
    store.SetString("changes", "now a string");
    store.Save();
  }
  // The second pass opens the file after a store that did nothing but read, so opening and reading
  // must leave the values and their types as they were.
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass == 0 ? "first open" : "after reopening");
    Store store(path);
    EXPECT_EQ(store.GetInt("int", -1), 7);
    EXPECT_EQ(store.GetString("int", "dflt"), "dflt");  // an int read as a string gives the default
    EXPECT_EQ(store.GetInt("min"), INT_MIN);
    EXPECT_EQ(store.GetInt("max"), INT_MAX);
    EXPECT_EQ(store.GetString("text"), "héllo; a*b");
    EXPECT_EQ(store.GetInt("text", 42), 42);  // a string read as an int gives the default
    EXPECT_TRUE(store.HasKey("empty"));
    // An empty string is a stored value, unlike an absent key, so the default is not used.
    EXPECT_EQ(store.GetString("empty", "dflt"), "");
    EXPECT_EQ(store.GetString("nul"), withNul);
    EXPECT_EQ(store.GetInt("changes", -5), -5);
    EXPECT_EQ(store.GetString("changes"), "now a string");
    EXPECT_FALSE(store.HasKey("absent"));
    EXPECT_EQ(store.GetInt("absent"), 0);
    EXPECT_EQ(store.GetInt("absent", 3), 3);
    EXPECT_EQ(store.GetString("absent"), "");
    EXPECT_EQ(store.GetString("absent", "q"), "q");
  }
  // The file holds integers as SQLite integers and strings as text, in the documented table.
  auto rows = RawQuery(path, "SELECT key, type, typeof(value) FROM store ORDER BY key");
  // Seven keys in the order the query sorts them. typeof shows how SQLite really stored each
  // value, apart from what the type column claims.
  std::vector<std::vector<std::string>> expected = {
      {"changes", "string", "text"}, {"empty", "string", "text"}, {"int", "int", "integer"},
      {"max", "int", "integer"},     {"min", "int", "integer"},   {"nul", "string", "text"},
      {"text", "string", "text"}};
  EXPECT_EQ(rows, expected);
  // SQLite keeps the text of the CREATE statement, so the comparison below is sensitive to spacing
  // as well as to columns. The filter leaves out the index SQLite makes by itself for the text
  // primary key.
  auto schema = RawQuery(path, "SELECT sql FROM sqlite_master WHERE type = 'table'");
  ASSERT_EQ(schema.size(), 1u);
  EXPECT_EQ(schema[0][0],
            "CREATE TABLE store(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN "
            "('int','string')), value NOT NULL)");
  // WAL mode is recorded in the file, so a new plain connection reports it as well.
  EXPECT_EQ(RawQuery(path, "PRAGMA journal_mode")[0][0], "wal");
}

TEST_F(StoreTest, DeleteKeyAndDeleteAllReachTheFileOnSave) {
  const fs::path path = dir_ / "save.db";
  {
    Store store(path);
    store.SetInt("a", 1);
    store.SetInt("b", 2);
    store.Save();
    store.DeleteKey("a");
    store.Save();
  }
  {
    Store store(path);
    EXPECT_FALSE(store.HasKey("a"));
    EXPECT_EQ(store.GetInt("b"), 2);
    store.DeleteAll();
    store.SetString("c", "after");  // a write after DeleteAll survives the same save
    EXPECT_FALSE(store.HasKey("b"));
    store.Save();
  }
  Store store(path);
  EXPECT_EQ(store.Entries().size(), 1u);
  EXPECT_EQ(store.GetString("c"), "after");
}

TEST_F(StoreTest, ReportJsonListsEveryKeyWithItsType) {
  Store store(dir_ / "save.db");
  store.SetInt("coins", 1500);
  store.SetString("maps", "0*1*0;");
  // Nothing has been saved here, so the report has to include pending writes. Comparing parsed
  // JSON makes key order and spacing irrelevant.
  EXPECT_EQ(StoreToJson(store),
            nlohmann::json::parse(R"({"coins": {"int": 1500}, "maps": {"string": "0*1*0;"}})"));
}

TEST_F(StoreTest, SecondProcessOnTheSameFileIsRefusedUntilTheFirstCloses) {
  const fs::path path = dir_ / "save.db";
  // Opens the store in a child process; returns its error message, or "" when it opened.
  auto openInChild = [&]() -> std::string {
    int fds[2];
    EXPECT_EQ(pipe(fds), 0);
    pid_t pid = fork();
    if (pid == 0) {
      close(fds[0]);
      std::string message;
      // A refusal cannot cross the process boundary as an exception, so its text travels through
      // the pipe. An open that succeeds sends zero bytes, which the parent reads as "".
      try {
        Store second(path);
      } catch (const StoreError& error) {
        message = error.what();
      }
      ssize_t written = write(fds[1], message.data(), message.size());
      // _exit ends the child without running the test program's exit handlers or the destructors
      // of objects copied by the fork, such as the parent's open store.
      _exit(written == static_cast<ssize_t>(message.size()) ? 0 : 1);
    }
    // The parent must drop its own write end, or the read loop would never see the end of the pipe
    // after the child exits.
    close(fds[1]);
    std::string message;
    char buffer[512];
    ssize_t n;
    while ((n = read(fds[0], buffer, sizeof buffer)) > 0) message.append(buffer, static_cast<size_t>(n));
    close(fds[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    return message;
  };

  {
    Store first(path);
    first.SetInt("coins", 5);
    first.Save();
    std::string message = openInChild();
    EXPECT_NE(message.find(path.string()), std::string::npos) << message;
    EXPECT_NE(message.find("in use by another running instance"), std::string::npos) << message;
    // The refused instance changed nothing.
    EXPECT_EQ(first.GetInt("coins"), 5);
    // Within one process a second instance is refused the same way.
    EXPECT_THROW(Store again(path), StoreError);
  }
  // The block above has closed the first store, so the same open in a child now succeeds.
  EXPECT_EQ(openInChild(), "");
  EXPECT_EQ(Store(path).GetInt("coins"), 5);
}

TEST_F(StoreTest, ASecondInstanceThroughALinkIsRefusedAndWritesNoJournalOfItsOwn) {
  const fs::path path = dir_ / "save.db";
  Store first(path);
  first.SetInt("coins", 89);
  first.Save();
  // Both kinds of link give the same file another name, so telling instances apart by path text
  // alone would let the second one in.
  const struct {
    const char* name;
    void (*make)(const fs::path& target, const fs::path& link);
  } kLinks[] = {
      {"symbolic link",
       [](const fs::path& target, const fs::path& link) { fs::create_symlink(target, link); }},
      {"hard link", [](const fs::path& target, const fs::path& link) { fs::create_hard_link(target, link); }},
  };
  for (const auto& link : kLinks) {
    SCOPED_TRACE(link.name);
    const fs::path other = dir_ / (std::string(link.name) + ".db");
    link.make(path, other);
    try {
      Store second(other);
      ADD_FAILURE() << "the second instance opened";
    } catch (const StoreError& error) {
      EXPECT_NE(std::string(error.what()).find("in use by another running instance"), std::string::npos)
          << error.what();
    }
    // SQLite names its journal after the path it opened. Two journals for one file would let the
    // instances write without seeing each other, so the refusal must come before one is created.
    EXPECT_FALSE(fs::exists(other.string() + "-wal"));
  }
  EXPECT_EQ(first.GetInt("coins"), 89);
}

TEST_F(StoreTest, ASaveWaitsForAnotherProgramsBriefWriteLock) {
  const fs::path path = dir_ / "save.db";
  Store store(path);
  store.SetInt("coins", 178);
  store.Save();

  sqlite3* other = nullptr;
  ASSERT_EQ(sqlite3_open(path.c_str(), &other), SQLITE_OK);
  // BEGIN IMMEDIATE takes the write lock at once, without waiting for a first write, so the lock
  // is certainly held before the save starts.
  ASSERT_EQ(sqlite3_exec(other, "BEGIN IMMEDIATE", nullptr, nullptr, nullptr), SQLITE_OK);
  // The save blocks this thread, so another one has to end the transaction. The lock lasts about
  // 1.5 seconds, and a save that gave up sooner would throw.
  std::thread release([other] {
    std::this_thread::sleep_for(std::chrono::milliseconds(1500));
    sqlite3_exec(other, "COMMIT", nullptr, nullptr, nullptr);
  });
  store.SetInt("coins", 267);
  EXPECT_NO_THROW(store.Save());
  // The join comes before the close because the thread still uses the connection until its COMMIT
  // returns.
  release.join();
  sqlite3_close(other);
  EXPECT_FALSE(store.HasUnsavedChanges());
  EXPECT_EQ(RawQuery(path, "SELECT value FROM store WHERE key = 'coins'"),
            (std::vector<std::vector<std::string>>{{"267"}}));
}

TEST_F(StoreTest, AFullDiskKeepsTheLastGoodSaveAndLeavesNothingOfARefusedStart) {
  // Declared before the store so that it is destroyed after it: the store closes its file while
  // the disk still exists.
  test::SmallDisk disk;
  const fs::path folder = dir_ / "disk";
  // Mount returns the reason it could not be done, or an empty string. Without the small disk the
  // test is skipped, not failed.
  if (std::string why = disk.Mount(folder, 512 * 1024); !why.empty()) GTEST_SKIP() << why;
  Store store(folder / "save.db");
  store.SetInt("coins", 178);
  store.Save();
  disk.Fill();

  store.SetInt("coins", 267);
  EXPECT_THROW(store.Save(), StoreError);
  EXPECT_TRUE(store.HasUnsavedChanges()) << "kept for the next try";
  // A start on the full disk is refused and leaves no file of its own.
  EXPECT_THROW(Store fresh(folder / "fresh.db"), StoreError);
  for (const char* suffix : {"", "-wal", "-shm"})
    EXPECT_FALSE(fs::exists(folder / ("fresh.db" + std::string(suffix)))) << suffix;

  // The value 267 is not set again: the second save has to write what the failed one kept pending.
  disk.Free();
  store.Save();
  EXPECT_FALSE(store.HasUnsavedChanges());
  EXPECT_EQ(RawQuery(folder / "save.db", "SELECT value FROM store WHERE key = 'coins'"),
            (std::vector<std::vector<std::string>>{{"267"}}));
}

// One way for a file to be invalid and what should be left of it. An empty map means the fresh
// store starts with no entries.
struct InvalidCase {
  const char* name;
  void (*make)(const fs::path& path);
  // The values of the old file that are valid, carried into the fresh store.
  std::map<std::string, Store::Value> carried = {};
  // A key the warning names as dropped.
  const char* dropped = nullptr;
};

// The same table the store creates, so a case can have the right layout and wrong contents. The
// value column has no declared type, so SQLite accepts text in a row marked 'int'. The closing
// semicolon lets a case append its INSERT.
constexpr const char* kStoreTable =
    "CREATE TABLE store(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN "
    "('int','string')), value NOT NULL);";

const InvalidCase kInvalidCases[] = {
    {"garbage bytes",
     [](const fs::path& path) {
       std::ofstream(path, std::ios::binary) << std::string(5000, '\x7f') << "junk";
     }},
    {"a database of another program",
     [](const fs::path& path) { RawExec(path, "CREATE TABLE scores(name TEXT, points INTEGER)"); }},
    {"a store table without the type column",
     [](const fs::path& path) {
       RawExec(path, "CREATE TABLE store(key TEXT PRIMARY KEY NOT NULL, value NOT NULL)");
     }},
    {"an int key holding text",
     [](const fs::path& path) {
       RawExec(path, std::string(kStoreTable) +
                         "INSERT INTO store VALUES('coins', 'int', 'lots'), ('curCar', 'int', 2),"
                         "('cars', 'string', 'True;True;')");
     },
     {{"curCar", 2}, {"cars", std::string("True;True;")}},
     "coins"},
    {"an integer out of range",
     [](const fs::path& path) {
       // 4000000000 fits SQLite's 64-bit integer but is above INT_MAX, 2147483647. The key must be
       // dropped, not wrapped to some other number.
       RawExec(path, std::string(kStoreTable) +
                         "INSERT INTO store VALUES('coins', 'int', 4000000000), ('curMap', 'int', 3)");
     },
     {{"curMap", 3}},
     "coins"},
    {"a value the game does not accept",
     [](const fs::path& path) {
       // -1000000 is a proper int, so the types alone would let it through; the check passed in by
       // the test below refuses it.
       RawExec(path, std::string(kStoreTable) +
                         "INSERT INTO store VALUES('coins', 'int', -1000000), ('curMap', 'int', 1)");
     },
     {{"curMap", 1}},
     "coins"},
    {"one table too many",
     [](const fs::path& path) {
       // The store table itself is fine here. The extra table makes the file invalid, yet coins is
       // carried over and no key is dropped.
       RawExec(path, std::string(kStoreTable) +
                         "CREATE TABLE notes(text); INSERT INTO store VALUES('coins', 'int', 267)");
     },
     {{"coins", 267}}},
    // Found by fuzzing: a file that reads as a store but that SQLite will not write (its header asks for
    // a newer writer) used to open, and then every save failed.
    {"a store SQLite opens read-only",
     [](const fs::path& path) {
       {
         Store store(path);
         store.SetInt("coins", 450);
         store.Save();
       }
       // Opening for both reading and writing keeps the contents, where a plain output stream
       // would truncate the file. One byte at offset 18 is replaced, after the block above has
       // closed the store.
       std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
       f.seekp(18);  // the file format's write version
       f.put('\x06');
     },
     {{"coins", 450}}},
    // Found by fuzzing: a row missing from the key index passes SQLite's quick check; the next save then
    // wrote a second row for its key, and the game read the old one back.
    {"a row missing from the key index",
     [](const fs::path& path) {
       fs::copy_file(SCRAPDRIVE_SOURCE_DIR "/fuzz/findings/store/row_missing_from_key_index", path,
                     fs::copy_options::overwrite_existing);
     },
     // Its rows read one by one: each key once in the fresh file.
     {{"Car_1engine", 2},
      {"coin", std::string("True;True;False;")},
      {"coins", 450},
      {"curCar", 1},
      {"maps", std::string("0*True*True;0*True*False;")}}},
};

TEST_F(StoreTest, InvalidFileIsMovedAsideAndAFreshStoreStarts) {
  for (const InvalidCase& c : kInvalidCases) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / c.name / "save.db";
    // With .invalid-1 taken, the file moved aside must get the next number, .invalid-2.
    fs::create_directories(path.parent_path());
    // An older invalid file is never overwritten.
    std::ofstream(fs::path(path.string() + ".invalid-1")) << "older";
    c.make(path);
    // Read before the store opens, since opening is what moves the file away.
    const std::string original = ReadAll(path);

    std::vector<std::string> warnings;
    // The sink holds a reference to the local vector, so it is removed before the vector goes out
    // of scope at the end of each case.
    int sink = Log::AddSink([&](LogLevel level, std::string_view line) {
      if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
    // The game's own rule on top of the types: no negative coin account.
    auto check = [](const std::string& key, const Store::Value& value) -> std::string {
      // get_if gives null for a string value, so strings pass. A non-empty return is the reason
      // for refusing the value: coins at -1000000 gives "negative".
      const int* number = std::get_if<int>(&value);
      return key == "coins" && number && *number < 0 ? "negative" : "";
    };
    {
      Store store(path, check);
      EXPECT_EQ(store.Entries(), c.carried);
      EXPECT_FALSE(store.HasUnsavedChanges()) << "the carried values are in the fresh file at once";
    }
    Log::RemoveSink(sink);
    {
      // Opened again without the check, to show that the carried values came from the file. The
      // save that follows shows that the fresh file can be written, which the read-only case
      // needs.
      Store store(path);
      EXPECT_EQ(store.Entries(), c.carried);
      store.SetInt("coins", 10);
      store.Save();
    }

    const fs::path aside = path.string() + ".invalid-2";
    // A plain comparison inside EXPECT_TRUE keeps a mismatch from printing the binary contents of
    // both files.
    EXPECT_TRUE(ReadAll(aside) == original) << "the file moved aside differs from the invalid file";
    EXPECT_EQ(ReadAll(path.string() + ".invalid-1"), "older");
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_EQ(warnings[0].find('\n'), std::string::npos) << warnings[0];
    EXPECT_NE(warnings[0].find(aside.string()), std::string::npos) << warnings[0];
    if (c.dropped) {
      EXPECT_NE(warnings[0].find("dropped '" + std::string(c.dropped) + "'"), std::string::npos)
          << warnings[0];
    }
    EXPECT_EQ(Store(path).GetInt("coins"), 10);
  }
}

TEST_F(StoreTest, FilesAreOwnerOnlyWhateverTheUmask) {
  const fs::path path = dir_ / "save.db";
  std::ofstream(path) << "";
  ::chmod(path.c_str(), 0644);  // a wider existing empty store is tightened
  // With a umask of 0 the system takes no permission bits away, so the 0600 below has to come from
  // the store itself.
  mode_t old = ::umask(0);
  {
    Store store(path);
    store.SetInt("coins", 1);
    store.Save();
    // Checked while the store is open, because SQLite normally removes the -wal and -shm files
    // when the last connection closes.
    for (const char* suffix : {"", "-wal", "-shm"}) {
      struct stat info {};
      ASSERT_EQ(::stat((path.string() + suffix).c_str(), &info), 0) << suffix;
      EXPECT_EQ(info.st_mode & 0777, 0600u) << suffix;
    }
  }
  ::umask(old);
}

TEST(StorePath, DefaultFollowsXdgDataHomeThenHome) {
  struct Case {
    const char* xdg;  // nullptr: unset
    const char* home;
    const char* expected;
  } cases[] = {
      {"/data/xdg", "/home/p", "/data/xdg/scrapdrive/save.db"},
      {nullptr, "/home/p", "/home/p/.local/share/scrapdrive/save.db"},
      {"relative/dir", "/home/p", "/home/p/.local/share/scrapdrive/save.db"},
      {"", "/home/p", "/home/p/.local/share/scrapdrive/save.db"},
  };
  // Copied into strings because a pointer from getenv may no longer be valid after setenv changes
  // the variable.
  std::string savedXdg = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
  bool hadXdg = std::getenv("XDG_DATA_HOME") != nullptr;
  std::string savedHome = std::getenv("HOME") ? std::getenv("HOME") : "";
  // An XDG_DATA_HOME that is unset, empty or relative falls back to HOME; an absolute one wins
  // over it.
  for (const Case& c : cases) {
    if (c.xdg)
      setenv("XDG_DATA_HOME", c.xdg, 1);
    else
      unsetenv("XDG_DATA_HOME");
    setenv("HOME", c.home, 1);
    EXPECT_EQ(DefaultStorePath(), fs::path(c.expected)) << (c.xdg ? c.xdg : "(unset)");
  }
  // With XDG_DATA_HOME out of the way HOME alone decides, and a relative HOME leaves no usable
  // path, so the call must throw.
  unsetenv("XDG_DATA_HOME");
  setenv("HOME", "not/absolute", 1);
  EXPECT_THROW(DefaultStorePath(), StoreError);
  if (hadXdg) setenv("XDG_DATA_HOME", savedXdg.c_str(), 1);
  setenv("HOME", savedHome.c_str(), 1);
}

TEST_F(StoreTest, UnopenablePathGivesAClearError) {
  const fs::path blocker = dir_ / "file";
  std::ofstream(blocker) << "x";
  try {
    // No directory can exist below a regular file, so the open must fail with a StoreError whose
    // message names the full path asked for.
    Store store(blocker / "save.db");  // the parent is a regular file
    FAIL() << "opened";
  } catch (const StoreError& error) {
    EXPECT_NE(std::string(error.what()).find((blocker / "save.db").string()), std::string::npos)
        << error.what();
  }
}

TEST_F(StoreTest, FileDeletedOrReplacedWhileOpenIsWrittenAnewAndAReplacementKept) {
  struct Case {
    const char* name;
    bool replace;
  };
  // The name serves three purposes: the trace label, the folder that keeps the cases apart, and
  // the word the warning must contain.
  for (const Case& c : {Case{"deleted", false}, Case{"replaced", true}}) {
    SCOPED_TRACE(c.name);
    const fs::path path = dir_ / c.name / "save.db";
    std::vector<std::string> warnings;
    int sink = Log::AddSink([&](LogLevel level, std::string_view line) {
      if (level == LogLevel::Warning) warnings.emplace_back(line);
    });
    {
      Store store(path);
      store.SetInt("coins", 450);
      store.SetString("cars", "True;False;");
      store.Save();
      // Removing an open file takes away its name, while the store's connection still has the old
      // file. A save through that connection alone would succeed and leave nothing at the path.
      fs::remove(path);
      fs::remove(path.string() + "-wal");
      fs::remove(path.string() + "-shm");
      if (c.replace) {
        // The inner block closes this store before the copy below, so its values are in the main
        // file and not still in a journal that is not copied.
        Store other(dir_ / "other.db");  // a store the player put in its place
        other.SetInt("coins", 3);
        other.Save();
      }
      if (c.replace) fs::copy_file(dir_ / "other.db", path);
      // The file now at the path lacks cars, or has coins at 3, so writing just the changed key
      // would lose values. The checks after reopening need cars and curCar too, hence a save of
      // the full contents.
      store.SetInt("curCar", 1);  // only this key changed since the last save
      store.Save();
      store.SetInt("coins", 460);
      store.Save();  // a second save goes to the same fresh file, without another warning
    }
    Log::RemoveSink(sink);
    ASSERT_EQ(warnings.size(), 1u);
    EXPECT_NE(warnings[0].find(c.name), std::string::npos) << warnings[0];
    Store reopened(path);
    EXPECT_EQ(reopened.GetInt("coins"), 460);
    EXPECT_EQ(reopened.GetString("cars"), "True;False;");
    EXPECT_EQ(reopened.GetInt("curCar"), 1);
    if (c.replace) {
      EXPECT_NE(warnings[0].find("save.db.replaced-1"), std::string::npos) << warnings[0];
      // The other store's file was moved aside, not overwritten, and still opens with its own
      // value, 3.
      EXPECT_EQ(Store(path.string() + ".replaced-1").GetInt("coins"), 3);
    }
  }
}

}  // namespace
}  // namespace platform
