/*
 * Holds the game's one live Settings value, turns it to and from strictly checked JSON, and passes
 * each change on to the input map and a callback. GameSettings::Set hands the value to Use, which
 * stores it, raises the revision, binds the actions and calls the applier; Set then writes the
 * file if Configure gave a path. LoadSettings returns a value without putting it in force, so its
 * result still has to go through Use or Set. Errors in the JSON or in writing travel as
 * SettingsError: LoadSettings turns them into defaults and a message, Set into a log line.
 */
#include "game/settings/settings.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <sstream>

#include "platform/core/class_state.h"
#include "platform/core/log.h"
#include "platform/ui/input_map.h"

namespace game {
namespace fs = std::filesystem;
using platform::Json;
using platform::Key;

namespace {

// Built on first call, so it can be reached during static initialisation, whatever order the
// source files are initialised in.
Settings& Current() {
  static Settings settings;
  return settings;
}
struct Config {
  fs::path file;
  std::function<void(const Settings&)> applier;
  // Goes up by one on each Use. A component that remembers the last number it saw can notice a
  // change by comparing, as PedalLayout does.
  int revision = 0;
  // A save that keeps failing (a full disk) is said once, until one succeeds again.
  bool saveFailing = false;
};
Config& TheConfig() {
  static Config config;
  return config;
}

// A reset also forgets the file and the applier, so Set saves nothing until Configure is called
// again. BindActions comes last because it reads the fresh defaults and must follow the input
// map's own reset.
[[maybe_unused]] const bool kRegistered = platform::ClassState::Register("game::GameSettings", [] {
  Current() = Settings{};
  TheConfig() = Config{};
  platform::InputMap::Reset();
  GameSettings::BindActions(Current());
});

// Being noreturn lets callers write a check as one line and use the value right after it, with no
// else branch. The pointer names the spot in the file, as in "/volume/effects: expected a number
// from 0 to 1".
[[noreturn]] void Bad(const std::string& pointer, const std::string& what) {
  throw SettingsError(pointer + ": " + what);
}

// Both bounds are allowed. NaN needs the isfinite test, as it would pass both comparisons.
float ReadUnit(const Json& j, const std::string& pointer, float lo, float hi) {
  if (!j.is_number()) Bad(pointer, "expected a number");
  const double v = j.get<double>();
  if (!std::isfinite(v) || v < lo || v > hi) {
    std::ostringstream s;
    s << "expected a number from " << lo << " to " << hi;
    Bad(pointer, s.str());
  }
  return static_cast<float>(v);
}

bool ReadBool(const Json& j, const std::string& pointer) {
  if (!j.is_boolean()) Bad(pointer, "expected true or false");
  return j.get<bool>();
}

bool KnownAction(const std::string& a) {
  return std::find_if(std::begin(kActions), std::end(kActions), [&](const char* k) { return a == k; }) !=
         std::end(kActions);
}

}  // namespace

std::map<std::string, std::vector<Key>> Settings::DefaultKeys() {
  return {{"gas", {Key::Right, Key::D, Key::Up, Key::W}},
          {"brake", {Key::Left, Key::A, Key::Down, Key::S}},
          {"tiltBack", {Key::Q}},
          {"tiltForward", {Key::E}}};
}

// Pad inputs are refused because BindActions assigns them itself, and Unknown and Count because
// they stand for no key. Left and Right are reserved although they are defaults of brake and gas:
// FromJson accepts them for those actions, while Rebind refuses them everywhere.
bool IsReservedKey(Key key) {
  switch (key) {
    case Key::G:
    case Key::B:
    case Key::R:
    case Key::P:
    case Key::F:
    case Key::Escape:
    case Key::F3:
    case Key::F11:
    case Key::Enter:
    case Key::Space:
    case Key::Tab:
    case Key::LeftAlt:
    case Key::RightAlt:
    case Key::Left:
    case Key::Right:
    case Key::Unknown:
    case Key::Count:
      return true;
    default:
      return platform::IsPadKey(key);
  }
}

// Keys are written by name, not by enum value, so a file keeps its meaning when the enum's order
// changes.
Json Settings::ToJson() const {
  Json k = Json::object();
  for (auto& [action, list] : keys) {
    Json names = Json::array();
    for (Key key : list) names.push_back(platform::KeyName(key));
    k[action] = names;
  }
  return {{"version", 1},
          {"volume", {{"effects", effectsVolume}, {"engine", engineVolume}}},
          {"fullscreen", fullscreen},
          {"vsync", vsync},
          {"language", language},
          {"pedalSize", pedalSize},
          {"leftHanded", leftHanded},
          {"ghosts", ghosts},
          {"keys", k}};
}

// Starts from the defaults, so an absent field keeps its default, while an unknown name or a bad
// value throws. The caller gets a complete result or none, never a half-read one.
Settings Settings::FromJson(const Json& j) {
  if (!j.is_object()) Bad("", "expected a JSON object");
  static const std::set<std::string> fields = {"version",   "volume",     "fullscreen", "vsync", "language",
                                               "pedalSize", "leftHanded", "ghosts",     "keys"};
  for (auto& [name, value] : j.items())
    if (!fields.count(name)) Bad("/" + name, "unknown setting");
  Settings s;
  if (j.contains("version") && j["version"] != 1) Bad("/version", "expected 1");
  if (j.contains("volume")) {
    const Json& v = j["volume"];
    if (!v.is_object()) Bad("/volume", "expected {\"effects\": 0..1, \"engine\": 0..1}");
    for (auto& [name, value] : v.items()) {
      if (name == "effects")
        s.effectsVolume = ReadUnit(value, "/volume/effects", 0, 1);
      else if (name == "engine")
        s.engineVolume = ReadUnit(value, "/volume/engine", 0, 1);
      else
        Bad("/volume/" + name, "unknown volume");
    }
  }
  if (j.contains("fullscreen")) s.fullscreen = ReadBool(j["fullscreen"], "/fullscreen");
  if (j.contains("vsync")) s.vsync = ReadBool(j["vsync"], "/vsync");
  if (j.contains("language")) {
    const Json& l = j["language"];
    if (!l.is_string() || (l != "system" && l != "en" && l != "ru"))
      Bad("/language", "expected \"system\", \"en\" or \"ru\"");
    s.language = l.get<std::string>();
  }
  if (j.contains("pedalSize"))
    s.pedalSize = ReadUnit(j["pedalSize"], "/pedalSize", kMinPedalSize, kMaxPedalSize);
  if (j.contains("leftHanded")) s.leftHanded = ReadBool(j["leftHanded"], "/leftHanded");
  if (j.contains("ghosts")) s.ghosts = ReadBool(j["ghosts"], "/ghosts");
  if (j.contains("keys")) {
    const Json& k = j["keys"];
    if (!k.is_object()) Bad("/keys", "expected {\"action\": [\"Key\", ...]}");
    const auto kDefaults = Settings::DefaultKeys();
    // Maps each key to the action holding it. Defaults are entered just for actions the file
    // omits, so {"tiltBack": ["E"], "tiltForward": ["Q"]} is a valid swap, while {"gas": ["Q"]}
    // alone fails because tiltBack still holds Q.
    std::map<Key, std::string> owner;
    for (auto& [action, list] : s.keys)  // actions the file leaves out keep their defaults
      if (!k.contains(action))
        for (Key key : list) owner[key] = action;
    for (auto& [action, list] : k.items()) {
      const std::string at = "/keys/" + action;
      if (!KnownAction(action)) Bad(at, "unknown action");
      if (!list.is_array() || list.empty() || list.size() > kMaxKeysPerAction)
        Bad(at, "expected a list of 1 to " + std::to_string(kMaxKeysPerAction) + " key names");
      std::vector<Key> keys;
      for (std::size_t i = 0; i < list.size(); ++i) {
        const std::string ai = at + "/" + std::to_string(i);
        std::optional<Key> key =
            list[i].is_string() ? platform::KeyFromName(list[i].get<std::string>()) : std::nullopt;
        if (!key) Bad(ai, "expected a key name");
        const std::vector<Key>& defaults = kDefaults.at(action);
        const bool isDefault = std::find(defaults.begin(), defaults.end(), *key) != defaults.end();
        // A reserved key passes where it is that action's own default: Right is accepted for gas
        // but not for tiltBack.
        if (IsReservedKey(*key) && !isDefault) Bad(ai, std::string(platform::KeyName(*key)) + " is reserved");
        // This catches a repeat within one list too, since the key was entered a moment ago: ["W",
        // "W"] for gas fails at /keys/gas/1.
        if (auto o = owner.find(*key); o != owner.end())
          Bad(ai, std::string(platform::KeyName(*key)) + " is already used for " + o->second);
        owner[*key] = action;
        keys.push_back(*key);
      }
      s.keys[action] = keys;
    }
  }
  return s;
}

// Returns nothing on success, else "reserved" or the name of the action holding the key; s changes
// on success alone. The new key replaces the whole list: binding gas to T drops Right, D, Up and
// W. A key the action already has is accepted and becomes its sole key.
std::optional<std::string> Rebind(Settings& s, const std::string& action, Key key) {
  if (IsReservedKey(key)) return "reserved";
  for (auto& [other, list] : s.keys)
    if (other != action && std::find(list.begin(), list.end(), key) != list.end()) return other;
  s.keys[action] = {key};
  return std::nullopt;
}

fs::path DefaultSettingsPath() {
  // A relative XDG_CONFIG_HOME is ignored. Without a usable HOME the path falls back to the
  // current folder.
  if (const char* x = std::getenv("XDG_CONFIG_HOME"); x && *x == '/')
    return fs::path(x) / "scrapdrive" / "settings.json";
  const char* home = std::getenv("HOME");
  return fs::path(home && *home ? home : ".") / ".config" / "scrapdrive" / "settings.json";
}

// A missing or unopenable file gives defaults and leaves the message untouched. A file that fails
// to parse or check is renamed aside, so the next save does not overwrite what the player had.
Settings LoadSettings(const fs::path& path, std::string* message) {
  std::error_code ec;
  const fs::file_status status = fs::status(path, ec);
  if (fs::exists(status) && !fs::is_regular_file(status)) {
    // A folder (or a device) is not ours to move: it is left as it is.
    if (message) *message = "settings: " + path.string() + " is not a settings file, using the defaults";
    return Settings{};
  }
  std::ifstream in(path, std::ios::binary);
  if (!in) return Settings{};
  try {
    // A settings file is a few hundred bytes: a huge one is not read into memory.
    if (fs::file_size(path, ec) > kMaxSettingsBytes)
      throw std::runtime_error("larger than " + std::to_string(kMaxSettingsBytes >> 10) + " KiB");
    std::stringstream text;
    text << in.rdbuf();
    in.close();
    Json j = Json::parse(text.str());
    return Settings::FromJson(j);
  } catch (const std::exception& e) {
    in.close();
    std::string reason = e.what();
    // The JSON library's own wording is replaced by a short phrase; SettingsError and the size
    // error keep their text.
    if (dynamic_cast<const Json::exception*>(&e)) reason = "not valid JSON";
    fs::path aside;
    // Takes the first free number, so files kept earlier survive: with .invalid-1 present the next
    // becomes .invalid-2.
    for (int n = 1;; ++n) {
      aside = path.string() + ".invalid-" + std::to_string(n);
      if (!fs::exists(aside, ec)) break;
    }
    fs::rename(path, aside, ec);
    if (message)
      *message = "settings: " + path.string() + " is not valid (" + reason + "); " +
                 (ec ? "it is left as it is" : "kept as " + aside.filename().string()) +
                 ", using the defaults";
    return Settings{};
  }
}

// Writes a temporary file beside the target and renames it over the old one, so a reader finds the
// old settings or the new ones, not a partial file. The two share a folder because rename cannot
// cross file systems.
void SaveSettings(const Settings& settings, const fs::path& path) {
  // Reads errno, so it must hold the real cause when this is called. That is why the branches
  // below save it before close and unlink, which may change it.
  auto fail = [&](const std::string& what) {
    throw SettingsError("settings: cannot write " + path.string() + ": " + what + ": " +
                        std::strerror(errno));
  };
  const fs::path folder = path.parent_path().empty() ? fs::path(".") : path.parent_path();
  std::error_code ec;
  fs::create_directories(folder, ec);
  if (ec) {
    errno = ec.value();
    fail("cannot make the folder");
  }
  ::chmod(folder.c_str(), 0700);
  const std::string data = settings.ToJson().dump(2) + "\n";
  const fs::path tmp = path.string() + ".tmp-" + std::to_string(::getpid());
  int fd = ::open(tmp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd < 0) fail("cannot create " + tmp.filename().string());
  std::size_t done = 0;
  while (done < data.size()) {
    ssize_t n = ::write(fd, data.data() + done, data.size() - done);
    if (n < 0 && errno == EINTR) continue;
    // Zero counts as failure too, otherwise the loop could spin without progress. A short write is
    // normal and continues from done.
    if (n <= 0) {
      int saved = errno;
      ::close(fd);
      ::unlink(tmp.c_str());
      errno = saved;
      fail("write");
    }
    done += static_cast<std::size_t>(n);
  }
  // The data must reach the disk before the rename, or a crash could leave the final name on an
  // incomplete file.
  if (::fsync(fd) != 0) {
    int saved = errno;
    ::close(fd);
    ::unlink(tmp.c_str());
    errno = saved;
    fail("fsync");
  }
  ::close(fd);
  if (::rename(tmp.c_str(), path.c_str()) != 0) {
    int saved = errno;
    ::unlink(tmp.c_str());
    errno = saved;
    fail("rename");
  }
  // Syncing the folder makes the rename itself last through a crash. Failure here is ignored, as
  // the new file is already in place.
  if (int dir = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC); dir >= 0) {
    ::fsync(dir);
    ::close(dir);
  }
}

const Settings& GameSettings::Get() { return Current(); }
int GameSettings::revision() { return TheConfig().revision; }

void GameSettings::Configure(fs::path file, std::function<void(const Settings&)> applier) {
  TheConfig().file = std::move(file);
  TheConfig().applier = std::move(applier);
}

// Pad inputs are added here and not kept in s.keys, so rebinding cannot remove them and the file
// does not list them. Gas rebound to T is bound to T, PadRightTrigger and PadStickRight.
void GameSettings::BindActions(const Settings& s) {
  using platform::InputMap;
  auto with = [&](const char* action, std::initializer_list<Key> pad) {
    std::vector<Key> keys;
    if (auto it = s.keys.find(action); it != s.keys.end()) keys = it->second;
    keys.insert(keys.end(), pad);
    InputMap::Bind(action, keys);
  };
  with("gas", {Key::PadRightTrigger, Key::PadStickRight});
  with("brake", {Key::PadLeftTrigger, Key::PadStickLeft});
  with("tiltBack", {Key::PadLeftShoulder});
  with("tiltForward", {Key::PadRightShoulder});
  InputMap::Bind("pause", {Key::Escape, Key::P, Key::PadStart});
  InputMap::Bind("back", {Key::Escape, Key::PadB});
  // The map panel's arrows turn its pages.
  InputMap::Bind("pagePrev", {Key::PadLeftShoulder});
  InputMap::Bind("pageNext", {Key::PadRightShoulder});
}

// Applies without saving. The value and revision are stored before the applier runs, so an applier
// that calls Get() sees the new settings.
void GameSettings::Use(const Settings& s) {
  Current() = s;
  ++TheConfig().revision;
  BindActions(s);
  if (TheConfig().applier) TheConfig().applier(s);
}

// Applies first, so the choice holds for this session even when the file cannot be written.
void GameSettings::Set(const Settings& s) {
  Use(s);
  if (TheConfig().file.empty()) return;
  Config& config = TheConfig();
  try {
    SaveSettings(s, config.file);
    if (config.saveFailing) platform::Log::Info("settings: saved again");
    config.saveFailing = false;
  } catch (const SettingsError& e) {
    // Logs just the first of a run of failures: fail, fail, success, fail gives a warning,
    // silence, "saved again", a warning.
    if (!config.saveFailing) platform::Log::Warning(e.what());
    config.saveFailing = true;
  }
}

}  // namespace game
