#pragma once
// The saved-progress store: a key-value store of integers and strings over one SQLite file.
//
// Writes go to memory at once and every read sees them; they reach the file only on Save(), in one
// transaction, so a kill loses at most the writes made since the last Save() that returned, and a
// file is never left half-written. The file uses a WAL journal with synchronous=FULL.
//
// File format (part of the save format, see README): one table
//   store(key TEXT PRIMARY KEY NOT NULL, type TEXT NOT NULL CHECK (type IN ('int','string')), value NOT NULL)
// with integers stored as SQLite integers and strings as text.
//
// Opening takes an exclusive lock (flock on the database file itself), so a second instance on the same
// file, in this or another process, is refused, whether it names the file by the same path or through a
// link. A file that is not a valid store, or that holds a value that is not valid, is renamed to
// "<file>.invalid-<n>" (never deleted) and a fresh store starts with every valid value of the old one, with
// one warning through platform::Log naming what was dropped. The file and its journal files get mode 0600.
// A save waits a few seconds for another program's write lock before it fails.

#include <filesystem>
#include <functional>
#include <map>
#include <nlohmann/json_fwd.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>

struct sqlite3;

namespace platform {

/// Opening or saving failed; what() names the file and the reason.
class StoreError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// $XDG_DATA_HOME/scrapdrive/save.db, or $HOME/.local/share/scrapdrive/save.db when XDG_DATA_HOME is unset
/// or not absolute. Throws StoreError when neither variable gives an absolute directory.
std::filesystem::path DefaultStorePath();

class Store {
 public:
  using Value = std::variant<int, std::string>;
  /// Says why a stored value is not valid for its key, or "" when it is. A value that fails is dropped
  /// at opening like a value of the wrong type.
  using ValueCheck = std::function<std::string(const std::string& key, const Value& value)>;

  /// Opens the store at `path`, creating the file and missing parent directories. Throws StoreError when
  /// the file cannot be opened or locked (another instance holds it). An invalid file is moved aside.
  explicit Store(const std::filesystem::path& path, ValueCheck check = {});
  /// Closes without saving: writes since the last Save() are dropped.
  ~Store();
  Store(const Store&) = delete;
  Store& operator=(const Store&) = delete;

  bool HasKey(const std::string& key) const;
  /// The integer under `key`, or `fallback` when the key is absent or holds a string.
  int GetInt(const std::string& key, int fallback = 0) const;
  void SetInt(const std::string& key, int value);
  /// The string under `key`, or `fallback` when the key is absent or holds an integer.
  std::string GetString(const std::string& key, const std::string& fallback = "") const;
  void SetString(const std::string& key, const std::string& value);
  void DeleteKey(const std::string& key);
  void DeleteAll();

  /// Writes every change since the last Save() to the file in one transaction and waits until it is
  /// durable. On failure throws StoreError; the changes stay pending and the file keeps its old state.
  /// When the file was deleted or replaced since it was opened, a fresh file is made at the path (a
  /// replacement is kept as "<file>.replaced-<n>") and every value in memory is written to it.
  void Save();
  /// True when there are writes that Save() has not yet stored.
  bool HasUnsavedChanges() const;

  const std::filesystem::path& Path() const { return path_; }

  /// Every key with its current value (saved or not), sorted by key.
  const std::map<std::string, Value>& Entries() const { return values_; }

 private:
  void Open();
  void LockFile();
  // Returns how many values were carried over from a file moved aside (they are pending).
  size_t OpenDatabase();
  void Close();
  bool StillOurFile() const;
  void RecreateFile();

  std::filesystem::path path_;
  ValueCheck check_;
  int lockFd_ = -1;
  sqlite3* db_ = nullptr;
  // The file that was opened, to notice when it is deleted or replaced while the game runs.
  unsigned long long fileDevice_ = 0, fileInode_ = 0;
  std::map<std::string, Value> values_;
  // Changes since the last save: a value to write, or nullopt to delete. deleteAll_ empties the table first.
  std::map<std::string, std::optional<Value>> pending_;
  bool deleteAll_ = false;
};

/// Every key of the store as {"key": {"int": n}} or {"key": {"string": s}}, for the run report.
nlohmann::json StoreToJson(const Store& store);

}  // namespace platform
