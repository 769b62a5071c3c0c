#include "platform/store/store.h"

#include <fcntl.h>
#include <sqlite3.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <nlohmann/json.hpp>
#include <system_error>
#include <vector>

#include "platform/core/log.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// CheckSchema() compares a file with these columns, so a change here needs the same change in
// kColumns. `value` has no declared type, which lets SQLite keep integers and text as they were
// bound.
constexpr const char* kCreateTable =
    "CREATE TABLE store(key TEXT PRIMARY KEY NOT NULL, "
    "type TEXT NOT NULL CHECK (type IN ('int','string')), value NOT NULL)";

std::string Quoted(const fs::path& path) { return "'" + path.string() + "'"; }

fs::path WithSuffix(const fs::path& path, const std::string& suffix) {
  return fs::path(path.string() + suffix);
}

// Raised inside Open() when the file is readable but is not a store; it is then moved aside.
struct InvalidFile {
  std::string reason;
  // The keys left out of what is carried over, each with its reason.
  std::vector<std::string> dropped = {};
};

// How long a save waits for another program's write lock before it fails (and is tried again later).
constexpr int kBusyWaitMs = 5000;

// SQLite's integrity report can run to many lines: the first one, shortened, says enough.
std::string OneLine(const std::string& text) {
  std::string line = text.substr(0, text.find('\n'));
  if (line.size() > 160) line = line.substr(0, 160) + "...";
  return line;
}

// Owns one prepared statement and turns SQLite error codes into exceptions. It must be destroyed
// before its connection is closed.
class Statement {
 public:
  Statement(sqlite3* db, const char* sql) : db_(db) {
    if (sqlite3_prepare_v2(db, sql, -1, &stmt_, nullptr) != SQLITE_OK) Fail();
  }
  ~Statement() { sqlite3_finalize(stmt_); }
  Statement(const Statement&) = delete;
  Statement& operator=(const Statement&) = delete;

  // True while a row is available.
  bool Step() {
    int rc = sqlite3_step(stmt_);
    if (rc == SQLITE_ROW) return true;
    if (rc == SQLITE_DONE) return false;
    Fail();
  }
  void Reset() {
    sqlite3_reset(stmt_);
    sqlite3_clear_bindings(stmt_);
  }
  void Bind(int index, const std::string& text) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary string may be passed.
    Check(sqlite3_bind_text(stmt_, index, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT));
  }
  void Bind(int index, int value) { Check(sqlite3_bind_int64(stmt_, index, value)); }
  std::string Text(int column) const {
    // The text is fetched before its length because fetching may convert the value, and the byte
    // count must be that of the converted text.
    const unsigned char* text = sqlite3_column_text(stmt_, column);
    int bytes = sqlite3_column_bytes(stmt_, column);
    return text ? std::string(reinterpret_cast<const char*>(text), static_cast<size_t>(bytes))
                : std::string();
  }
  sqlite3_int64 Int(int column) const { return sqlite3_column_int64(stmt_, column); }
  int ColumnType(int column) const { return sqlite3_column_type(stmt_, column); }

 private:
  void Check(int rc) {
    if (rc != SQLITE_OK) Fail();
  }
  // The exception type decides the file's fate while opening: InvalidFile gets it moved aside,
  // while StoreError (a locked database or a full disk, say) leaves it in place.
  [[noreturn]] void Fail() {
    int code = sqlite3_errcode(db_);
    std::string message = sqlite3_errmsg(db_);
    if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) throw InvalidFile{message};
    throw StoreError(message);
  }
  sqlite3* db_;
  sqlite3_stmt* stmt_ = nullptr;
};

void Exec(sqlite3* db, const char* sql) {
  Statement statement(db, sql);
  while (statement.Step()) {
  }
}

void MakePrivate(const fs::path& path) {
  // Missing files (the journal files come and go) are fine.
  if (::chmod(path.c_str(), S_IRUSR | S_IWUSR) != 0 && errno != ENOENT) {
    throw StoreError("cannot set mode 0600 on " + Quoted(path) + ": " + std::strerror(errno));
  }
}

// Checks, without writing, that the database holds exactly our table with our columns. False for a
// database without any table (new, or killed before its first transaction).
bool CheckSchema(sqlite3* db) {
  std::vector<std::string> tables;
  {
    Statement objects(db, "SELECT type, name FROM sqlite_master");
    while (objects.Step()) {
      std::string type = objects.Text(0), name = objects.Text(1);
      // SQLite itself creates this index for the text primary key, so it is the one object
      // accepted beside the table.
      if (type == "table") {
        tables.push_back(name);
      } else if (!(type == "index" && name == "sqlite_autoindex_store_1")) {
        throw InvalidFile{"unexpected " + type + " '" + name + "'"};
      }
    }
  }
  if (tables.empty()) return false;
  if (tables.size() != 1 || tables[0] != "store") throw InvalidFile{"no single table 'store'"};

  struct Column {
    const char* name;
    const char* type;
    int notNull;
    int primaryKey;
  };
  // In the order table_info reports them. Its result columns 1, 2, 3 and 5 are name, type,
  // not-null and primary key.
  static const Column kColumns[] = {{"key", "TEXT", 1, 1}, {"type", "TEXT", 1, 0}, {"value", "", 1, 0}};
  Statement info(db, "PRAGMA table_info(store)");
  size_t count = 0;
  while (info.Step()) {
    // Tested before indexing, so a fourth column is rejected instead of being read past the end of
    // the array.
    if (count >= std::size(kColumns)) throw InvalidFile{"table 'store' has extra columns"};
    const Column& want = kColumns[count++];
    if (info.Text(1) != want.name || info.Text(2) != want.type || info.Int(3) != want.notNull ||
        info.Int(5) != want.primaryKey) {
      throw InvalidFile{"column '" + info.Text(1) + "' of table 'store' is not as expected"};
    }
  }
  if (count != std::size(kColumns)) throw InvalidFile{"table 'store' lacks columns"};
  return true;
}

// Reads every row of the table into `values`, leaving out the rows whose type or value is not valid;
// returns those as "'key' (reason)".
std::vector<std::string> ReadRows(sqlite3* db, const Store::ValueCheck& check,
                                  std::map<std::string, Store::Value>& values) {
  std::vector<std::string> dropped;
  auto drop = [&](const std::string& key, const std::string& reason) {
    dropped.push_back("'" + key + "' (" + reason + ")");
  };
  Statement rows(db, "SELECT key, type, value FROM store");
  while (rows.Step()) {
    std::string key = rows.Text(0), type = rows.Text(1);
    if (rows.ColumnType(0) != SQLITE_TEXT) {
      dropped.push_back("a key that is not text");
      continue;
    }
    Store::Value value;
    if (type == "int" && rows.ColumnType(2) == SQLITE_INTEGER) {
      sqlite3_int64 number = rows.Int(2);
      if (number < std::numeric_limits<int>::min() || number > std::numeric_limits<int>::max()) {
        drop(key, "integer out of range");
        continue;
      }
      value = static_cast<int>(number);
    } else if (type == "string" && rows.ColumnType(2) == SQLITE_TEXT) {
      value = rows.Text(2);
    } else {
      drop(key, "value does not match its type '" + type + "'");
      continue;
    }
    if (values.count(key)) {
      drop(key, "stored twice");
      continue;
    }
    if (check) {
      std::string reason = check(key, value);
      if (!reason.empty()) {
        drop(key, reason);
        continue;
      }
    }
    values[key] = std::move(value);
  }
  return dropped;
}

}  // namespace

fs::path DefaultStorePath() {
  const char* xdg = std::getenv("XDG_DATA_HOME");
  // A relative path is ignored as if unset; otherwise the save would depend on the working
  // directory.
  if (xdg && fs::path(xdg).is_absolute()) return fs::path(xdg) / "scrapdrive" / "save.db";
  const char* home = std::getenv("HOME");
  if (home && fs::path(home).is_absolute())
    return fs::path(home) / ".local" / "share" / "scrapdrive" / "save.db";
  throw StoreError("cannot find the save directory: neither XDG_DATA_HOME nor HOME is an absolute path");
}

Store::Store(const fs::path& path, ValueCheck check) : path_(path), check_(std::move(check)) {
  std::error_code ec;
  const bool existed = fs::symlink_status(path_, ec).type() != fs::file_type::not_found;
  try {
    Open();
  } catch (...) {
    Close();
    // A file this open created (a full disk refused it) is not left behind, nor are its journal files.
    if (!existed)
      for (const char* suffix : {"", "-wal", "-shm"}) fs::remove(WithSuffix(path_, suffix), ec);
    throw;
  }
}

Store::~Store() { Close(); }

// May run repeatedly, since both handles are reset. Unsaved changes are dropped, not written. The
// database is closed before the lock is released, so another instance cannot get in while this one
// still has it open.
void Store::Close() {
  if (db_) sqlite3_close_v2(db_);
  db_ = nullptr;
  if (lockFd_ >= 0) ::close(lockFd_);  // closing the descriptor drops the flock
  lockFd_ = -1;
}

void Store::Open() {
  if (path_.empty()) throw StoreError("no save file path given");
  std::error_code ec;
  if (path_.has_parent_path()) {
    fs::create_directories(path_.parent_path(), ec);
    if (ec)
      throw StoreError("cannot create the directory of save file " + Quoted(path_) + ": " + ec.message());
  }
  const size_t carried = OpenDatabase();
  // What a kept-aside file held that is still valid goes into the fresh file at once.
  if (carried > 0) Save();
}

void Store::LockFile() {
  // The lock is taken on the database file itself, so a second instance is refused however it names the
  // file: the same path, a symbolic link or a hard link all reach the one inode. (SQLite's own locks are
  // POSIX record locks, which flock does not touch.) The file is created here so that it is 0600 from the
  // start; SQLite gives its -wal and -shm files the mode of the database file.
  int fd = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, S_IRUSR | S_IWUSR);
  if (fd < 0) throw StoreError("cannot open save file " + Quoted(path_) + ": " + std::strerror(errno));
  if (::flock(fd, LOCK_EX | LOCK_NB) != 0) {
    int error = errno;
    ::close(fd);
    if (error == EWOULDBLOCK)
      throw StoreError("save file " + Quoted(path_) + " is in use by another running instance of the game");
    throw StoreError("cannot lock save file " + Quoted(path_) + ": " + std::strerror(error));
  }
  if (lockFd_ >= 0) ::close(lockFd_);
  lockFd_ = fd;
}

size_t Store::OpenDatabase() {
  std::error_code ec;
  std::map<std::string, Value> carried;
  for (int attempt = 0;; ++attempt) {
    LockFile();
    MakePrivate(path_);

    try {
      if (sqlite3_open_v2(path_.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_NOMUTEX, nullptr) !=
          SQLITE_OK) {
        throw StoreError(db_ ? sqlite3_errmsg(db_) : "out of memory");
      }
      sqlite3_extended_result_codes(db_, 0);
      // Another program (a backup, a tool reading the file) may hold a write lock for a moment.
      sqlite3_busy_timeout(db_, kBusyWaitMs);
      // Everything is checked before the first write, so a file moved aside is exactly what was found.
      values_.clear();
      std::vector<std::string> dropped;
      std::string invalid;
      {
        // The full check: quick_check does not compare the key index with the rows, and a row missing
        // from it would take a second copy of its key at the next save, one that reads would not see.
        Statement check(db_, "PRAGMA integrity_check");
        while (check.Step() && invalid.empty()) {
          if (check.Text(0) != "ok") invalid = "damaged: " + OneLine(check.Text(0));
        }
      }
      // A header that asks for a newer writer opens read-only: every save would fail.
      if (invalid.empty() && sqlite3_db_readonly(db_, "main") == 1)
        invalid = "SQLite can read it but not write it";
      bool hasTable = false;
      if (invalid.empty()) {
        try {
          hasTable = CheckSchema(db_);
        } catch (const InvalidFile& schema) {
          invalid = schema.reason;
        }
      }
      if (hasTable || !invalid.empty()) {
        try {
          dropped = ReadRows(db_, check_, values_);
        } catch (const InvalidFile&) {
          values_.clear();  // nothing of a table that cannot be read is carried over
        } catch (const StoreError&) {
          values_.clear();
        }
        if (invalid.empty() && !dropped.empty())
          invalid = std::to_string(dropped.size()) + (dropped.size() == 1 ? " value is" : " values are") +
                    " not valid";
      }
      if (!invalid.empty()) throw InvalidFile{invalid, std::move(dropped)};
      {
        Statement journal(db_, "PRAGMA journal_mode=WAL");
        if (!journal.Step() || journal.Text(0) != "wal") throw StoreError("cannot switch to a WAL journal");
      }
      Exec(db_, "PRAGMA synchronous=FULL");
      if (!hasTable) {
        Exec(db_, "BEGIN IMMEDIATE");
        Exec(db_, kCreateTable);
        Exec(db_, "COMMIT");
      }
      MakePrivate(WithSuffix(path_, "-wal"));
      MakePrivate(WithSuffix(path_, "-shm"));
      struct stat st {};
      if (::stat(path_.c_str(), &st) != 0)
        throw StoreError(std::string("cannot stat the file: ") + std::strerror(errno));
      fileDevice_ = st.st_dev;
      fileInode_ = st.st_ino;
      if (carried.empty()) return 0;
      values_ = std::move(carried);
      pending_.clear();
      for (const auto& [key, value] : values_) pending_[key] = value;
      return values_.size();
    } catch (const InvalidFile& invalid) {
      sqlite3_close_v2(db_);
      db_ = nullptr;
      carried = std::move(values_);
      values_.clear();
      if (attempt > 0)
        throw StoreError("a fresh save file " + Quoted(path_) + " is not usable: " + invalid.reason);
      fs::path aside;
      for (int n = 1;; ++n) {
        aside = WithSuffix(path_, ".invalid-" + std::to_string(n));
        if (!fs::exists(aside, ec) && !fs::exists(WithSuffix(aside, "-wal"), ec)) break;
      }
      fs::rename(path_, aside, ec);
      if (ec)
        throw StoreError("cannot move the invalid save file " + Quoted(path_) + " aside: " + ec.message());
      for (const char* journal : {"-wal", "-shm"}) {
        if (fs::exists(WithSuffix(path_, journal), ec)) {
          fs::rename(WithSuffix(path_, journal), WithSuffix(aside, journal), ec);
          if (ec)
            throw StoreError("cannot move " + Quoted(WithSuffix(path_, journal)) + " aside: " + ec.message());
        }
      }
      std::string kept = carried.empty()
                             ? "started a fresh store"
                             : "started a fresh store with its " + std::to_string(carried.size()) +
                                   (carried.size() == 1 ? " valid value" : " valid values");
      std::string droppedText;
      for (const std::string& what : invalid.dropped) droppedText += (droppedText.empty() ? "" : ", ") + what;
      if (!droppedText.empty()) kept += " (dropped " + droppedText + ")";
      Log::Warning("save file " + Quoted(path_) + " is not a valid store (" + invalid.reason +
                   "); kept it as " + Quoted(aside) + " and " + kept);
    } catch (const StoreError& error) {
      throw StoreError("cannot open save file " + Quoted(path_) + ": " + error.what());
    }
  }
}

bool Store::HasKey(const std::string& key) const { return values_.count(key) != 0; }

// The fallback is returned for a missing key and also for one that holds a string; text is not
// converted.
int Store::GetInt(const std::string& key, int fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const int* value = std::get_if<int>(&it->second);
  return value ? *value : fallback;
}

std::string Store::GetString(const std::string& key, const std::string& fallback) const {
  auto it = values_.find(key);
  if (it == values_.end()) return fallback;
  const std::string* value = std::get_if<std::string>(&it->second);
  return value ? *value : fallback;
}

void Store::SetInt(const std::string& key, int value) {
  values_[key] = value;
  // Setting a key again before a save replaces its queued change, so just the last value is
  // written.
  pending_[key] = Value(value);
}

void Store::SetString(const std::string& key, const std::string& value) {
  values_[key] = value;
  pending_[key] = Value(value);
}

void Store::DeleteKey(const std::string& key) {
  values_.erase(key);
  // An empty optional marks a deletion. It is queued even for an unknown key, where the DELETE
  // simply matches no row.
  pending_[key] = std::nullopt;
}

void Store::DeleteAll() {
  values_.clear();
  // Earlier changes are overtaken by the wipe, while later ones queue up after it: set a,
  // DeleteAll(), set b leaves just b.
  pending_.clear();
  deleteAll_ = true;
}

bool Store::HasUnsavedChanges() const { return deleteAll_ || !pending_.empty(); }

// Compares device and inode, not just the name, so another file put at the same path is noticed. A
// missing file gives false.
bool Store::StillOurFile() const {
  struct stat st {};
  return ::stat(path_.c_str(), &st) == 0 && st.st_dev == fileDevice_ && st.st_ino == fileInode_;
}

void Store::RecreateFile() {
  std::error_code ec;
  std::string what = "deleted";
  if (fs::exists(path_, ec)) {
    // Someone put another file in its place: keep it beside, untouched.
    fs::path aside;
    for (int n = 1;; ++n) {
      aside = WithSuffix(path_, ".replaced-" + std::to_string(n));
      if (!fs::exists(aside, ec)) break;
    }
    fs::rename(path_, aside, ec);
    if (ec) throw StoreError("cannot move the file that replaced it aside: " + ec.message());
    what = "replaced (kept the new file as " + Quoted(aside) + ")";
  }
  sqlite3_close_v2(db_);
  db_ = nullptr;
  if (path_.has_parent_path()) fs::create_directories(path_.parent_path(), ec);
  Log::Warning("save file " + Quoted(path_) + " was " + what +
               " while the game ran; writing the progress anew");
  // OpenDatabase() clears values_ and loads what is on disk, so the progress is held here and put
  // back whether it succeeds or throws.
  std::map<std::string, Value> values = values_;
  try {
    OpenDatabase();
  } catch (...) {
    values_ = std::move(values);
    throw;
  }
  // Everything in memory goes into the fresh file with the next transaction.
  values_ = std::move(values);
  deleteAll_ = true;
  pending_.clear();
  for (const auto& [key, value] : values_) pending_[key] = value;
}

void Store::Save() {
  // Even with nothing to write, a lost or replaced file is written anew.
  if (!HasUnsavedChanges() && db_ && StillOurFile()) return;
  try {
    if (!db_ || !StillOurFile()) RecreateFile();
    // Takes the write lock at once, so a busy database fails here and not halfway through the
    // changes.
    Exec(db_, "BEGIN IMMEDIATE");
    try {
      // Must come before the queued changes, which would otherwise be wiped with the old rows.
      if (deleteAll_) Exec(db_, "DELETE FROM store");
      Statement upsert(db_,
                       "INSERT INTO store(key, type, value) VALUES(?1, ?2, ?3) "
                       "ON CONFLICT(key) DO UPDATE SET type = excluded.type, value = excluded.value");
      Statement erase(db_, "DELETE FROM store WHERE key = ?1");
      for (const auto& [key, change] : pending_) {
        Statement& statement = change ? upsert : erase;
        // A statement that has been stepped must be reset before SQLite accepts new bindings.
        statement.Reset();
        statement.Bind(1, key);
        if (change) {
          if (const int* number = std::get_if<int>(&*change)) {
            statement.Bind(2, std::string("int"));
            statement.Bind(3, *number);
          } else {
            statement.Bind(2, std::string("string"));
            statement.Bind(3, std::get<std::string>(*change));
          }
        }
        statement.Step();
      }
      Exec(db_, "COMMIT");
    } catch (...) {
      // Called directly and its result ignored, so a failing rollback cannot replace the original
      // error.
      sqlite3_exec(db_, "ROLLBACK", nullptr, nullptr, nullptr);
      throw;
    }
  } catch (const StoreError& error) {
    throw StoreError("cannot save " + Quoted(path_) + ": " + error.what());
  } catch (const InvalidFile& invalid) {
    // Damage found while writing is reported as a StoreError, the same type callers get for other
    // save failures.
    throw StoreError("cannot save " + Quoted(path_) + ": " + invalid.reason);
  }
  // Reached after a successful commit; a failed save keeps the queue for another try.
  pending_.clear();
  deleteAll_ = false;
}

// Wraps each value in an object naming its type, so the number 5 gives {"int": 5} and the text 5
// gives {"string": "5"}. An empty store gives an empty object, not null.
nlohmann::json StoreToJson(const Store& store) {
  nlohmann::json out = nlohmann::json::object();
  for (const auto& [key, value] : store.Entries()) {
    if (const int* number = std::get_if<int>(&value)) {
      out[key] = {{"int", *number}};
    } else {
      out[key] = {{"string", std::get<std::string>(value)}};
    }
  }
  return out;
}

}  // namespace platform
