// Engine-wide services with class-wide state: time, random source, class-state resets, keyboard,
// device settings.
#include <algorithm>
#include <array>
#include <cctype>
#include <map>
#include <random>
#include <stdexcept>
#include <vector>

#include "platform/core/class_state.h"
#include "platform/core/device.h"
#include "platform/core/input.h"
#include "platform/core/log.h"
#include "platform/core/random.h"
#include "platform/core/time.h"

namespace platform {

// These values repeat the default initialisers of Time in time.h, so a default changed there has
// to be changed here too, or a reset run would start differently from a fresh process.
void Time::Reset() {
  scale = 1.0f;
  fixedStep = 0.02f;
  delta = 0.0f;
  unscaledDelta = 0.0f;
  now = 0.0;
  fixedNow = 0.0;
  realNow = 0.0;
  maxFrameDelta = 1.0f / 3.0f;
  frameCount = 0;
  inFixedStep = false;
}

// ---- Random: one xoshiro256** source ----

namespace {
// The generator's whole memory is the four words of s, so copying them is enough to save a
// sequence and resume it at the same point.
struct Xoshiro {
  std::uint64_t s[4];
  // x is taken by reference and moved on by a fixed odd step, so repeated calls with one variable
  // yield a series of different words. The unsigned arithmetic wraps around, as intended.
  static std::uint64_t SplitMix(std::uint64_t& x) {
    std::uint64_t z = (x += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
  }
  // Spreads one 64-bit seed over the four state words. Filling them through SplitMix matters
  // because xoshiro cannot leave a state of four zero words: from there Next would return 0 for
  // good.
  void Seed(std::uint64_t seed) {
    for (auto& v : s) v = SplitMix(seed);
  }
  // k must be 1 to 63. With 0 the right shift would be by 64, which is undefined for a 64-bit
  // value.
  static std::uint64_t Rotl(std::uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  std::uint64_t Next() {
    // The output comes from the state before it is advanced, so this line has to stay ahead of the
    // updates below.
    std::uint64_t result = Rotl(s[1] * 5, 7) * 9;
    // Kept aside because s[1] is overwritten before this shifted copy is mixed into s[2].
    std::uint64_t t = s[1] << 17;
    // From here each line reads words that earlier lines have already changed. Reordering them
    // would give a different sequence for the same seed.
    s[2] ^= s[0];
    s[3] ^= s[1];
    s[1] ^= s[2];
    s[0] ^= s[3];
    s[2] ^= t;
    s[3] = Rotl(s[3], 45);
    return result;
  }
};
// Starts from seed 1, the same seed ResetAll uses, so a fresh process and a reset one draw the
// same numbers. The source is shared: an extra draw anywhere shifts the results of all later
// callers.
Xoshiro g_rng = [] {
  Xoshiro x;
  x.Seed(1);
  return x;
}();
}  // namespace

void Random::Seed(std::uint64_t seed) { g_rng.Seed(seed); }
std::uint64_t Random::NextBits() { return g_rng.Next(); }
// Together with SetState this gives an exact checkpoint: put the four words back and the draws
// after State() repeat in the same order.
std::array<std::uint64_t, 4> Random::State() { return {g_rng.s[0], g_rng.s[1], g_rng.s[2], g_rng.s[3]}; }
void Random::SetState(const std::array<std::uint64_t, 4>& state) {
  for (int i = 0; i < 4; ++i) g_rng.s[i] = state[static_cast<std::size_t>(i)];
}

// The shift keeps the top 24 bits, which a float holds exactly. The largest, 16777215, divided by
// itself gives exactly 1.
float Random::Value() {
  // 24 random bits over 2^24 - 1 steps: both 0 and 1 can come up.
  return static_cast<float>(g_rng.Next() >> 40) / 16777215.0f;
}

// Value() can return 1, so max itself can come up, unlike in the int overload. If min is above max
// the result still lies between the two.
float Random::Range(float min, float max) { return min + (max - min) * Value(); }

// An empty or reversed range returns min without drawing, so such a call leaves the random
// sequence where it was.
int Random::Range(int min, int maxExclusive) {
  if (maxExclusive <= min) return min;
  // Widened to 64 bits before subtracting, since the distance between two ints can exceed an int:
  // from the lowest int to the highest it is 4294967295.
  std::uint64_t span = static_cast<std::uint64_t>(static_cast<std::int64_t>(maxExclusive) - min);
  // For Range(2, 5) the span is 3. A draw of 7 leaves remainder 1 and gives 3, so the results are
  // 2, 3 and 4.
  return static_cast<int>(min + static_cast<std::int64_t>(g_rng.Next() % span));
}

// The span is one larger than in Range, so max can be returned: for 1 to 6 a draw of 11 leaves
// remainder 5 and gives 6. The addition is done in 64 bits, so even the full int range, 2^32
// values, fits.
int Random::RangeInclusive(int min, int max) {
  // Only a reversed range skips the draw. With min equal to max the span is 1 and a number is
  // still consumed, unlike in Range.
  if (max < min) return min;
  return static_cast<int>(
      min + static_cast<std::int64_t>(
                g_rng.Next() % (static_cast<std::uint64_t>(static_cast<std::int64_t>(max) - min) + 1)));
}

// Draws points in the square from -1 to 1 and throws away those outside the circle, which keeps
// the spread even over its area. About 79% of tries succeed, so the count of numbers consumed
// varies from call to call.
Vec2 Random::InsideUnitCircle() {
  for (;;) {
    // Braces evaluate their items left to right, so x is drawn before y. Parentheses would leave
    // that order to the compiler, and the same seed could give different points.
    Vec2 p{Range(-1.0f, 1.0f), Range(-1.0f, 1.0f)};
    // The rim counts as inside: (1, 0) is kept, while (1, 1) has squared length 2 and is drawn
    // again.
    if (p.LengthSquared() <= 1.0f) return p;
  }
}

// ---- class-wide state ----

namespace {
// A static inside a function is built on first use, so Register works even when called while other
// globals are still being initialised. The map is sorted, so resets run in name order whatever
// order they were registered in.
std::map<std::string, std::function<void()>>& Resets() {
  static std::map<std::string, std::function<void()>> resets;
  return resets;
}
}  // namespace

// A second registration under the same name replaces the first. The constant true lets a caller
// register from the initialiser of a variable.
bool ClassState::Register(const std::string& name, std::function<void()> reset) {
  Resets()[name] = std::move(reset);
  return true;
}

namespace {
// The two halves of one class's carried state: load is given the JSON that save returned under the
// same name.
struct Carried {
  std::function<Json()> save;
  std::function<void(const Json&)> load;
};
std::map<std::string, Carried>& CarriedClasses() {
  static std::map<std::string, Carried> carried;
  return carried;
}
}  // namespace

// Replaces both functions if the name is already taken. The name is also the key in the saved
// JSON, so renaming a class makes LoadCarried pass over values saved under the old name.
bool ClassState::RegisterCarried(const std::string& name, std::function<Json()> save,
                                 std::function<void(const Json&)> load) {
  CarriedClasses()[name] = {std::move(save), std::move(load)};
  return true;
}

// Gives an object with one entry per registered name, or an empty object when there are none.
Json ClassState::SaveCarried() {
  Json out = Json::object();
  for (auto& [name, c] : CarriedClasses()) out[name] = c.save();
  return out;
}

// Driven by the registered classes, not by the input: names in values that nobody registered are
// ignored, and a class with no entry keeps its current state.
void ClassState::LoadCarried(const Json& values) {
  if (!values.is_object()) throw std::invalid_argument("class-wide values: expected an object");
  for (auto& [name, c] : CarriedClasses()) {
    auto it = values.find(name);
    if (it == values.end()) continue;
    // Only JSON errors are rewrapped, to add the class name to the message. Other exceptions pass
    // through as they are. Either way, classes handled earlier in the loop keep their newly loaded
    // values.
    try {
      c.load(*it);
    } catch (const Json::exception& e) {
      throw std::invalid_argument("class-wide values of " + name + ": " + e.what());
    }
  }
}

// Built-in services go first, so a registered reset already sees zeroed time and the random source
// at seed 1. The carried registrations, the keyboard's apply observer and the URL handler are left
// in place.
void ClassState::ResetAll() {
  Time::Reset();
  Random::Seed(1);
  Keyboard::Reset();
  Device::targetFrameRate = -1;
  Device::keepAwake = false;
  Device::focused = true;
  // Goes through the setter so that languageCode and language change together.
  Device::SetLanguageCode("en");
  for (auto& [name, reset] : Resets()) reset();
}

// ---- keyboard ----

namespace {
// Relies on the values of Key running from 0 without gaps, with Count last. They index the arrays
// below directly.
constexpr std::size_t kKeys = static_cast<std::size_t>(Key::Count);
// held lasts until a key goes up, while pressed and released describe only the latest ApplyQueued.
// queue holds events in arrival order until then.
struct KeyboardState {
  std::array<bool, kKeys> held{}, pressed{}, released{};
  std::vector<std::pair<Key, bool>> queue;
} g_keys;

// A name's position is the numeric value of its Key, so a new key must be inserted at the same
// place in both lists. Too many names fail to compile, but too few would leave null pointers at
// the end for KeyFromName to read.
const std::array<const char*, kKeys>& KeyNames() {
  static const std::array<const char*, kKeys> names = {"Unknown",
                                                       "A",
                                                       "B",
                                                       "C",
                                                       "D",
                                                       "E",
                                                       "F",
                                                       "G",
                                                       "H",
                                                       "I",
                                                       "J",
                                                       "K",
                                                       "L",
                                                       "M",
                                                       "N",
                                                       "O",
                                                       "P",
                                                       "Q",
                                                       "R",
                                                       "S",
                                                       "T",
                                                       "U",
                                                       "V",
                                                       "W",
                                                       "X",
                                                       "Y",
                                                       "Z",
                                                       "0",
                                                       "1",
                                                       "2",
                                                       "3",
                                                       "4",
                                                       "5",
                                                       "6",
                                                       "7",
                                                       "8",
                                                       "9",
                                                       "Left",
                                                       "Right",
                                                       "Up",
                                                       "Down",
                                                       "Space",
                                                       "Enter",
                                                       "Escape",
                                                       "Backspace",
                                                       "Tab",
                                                       "LeftShift",
                                                       "RightShift",
                                                       "LeftCtrl",
                                                       "RightCtrl",
                                                       "LeftAlt",
                                                       "RightAlt",
                                                       "F1",
                                                       "F2",
                                                       "F3",
                                                       "F4",
                                                       "F5",
                                                       "F6",
                                                       "F7",
                                                       "F8",
                                                       "F9",
                                                       "F10",
                                                       "F11",
                                                       "F12",
                                                       "PadA",
                                                       "PadB",
                                                       "PadX",
                                                       "PadY",
                                                       "PadBack",
                                                       "PadStart",
                                                       "PadLeftShoulder",
                                                       "PadRightShoulder",
                                                       "PadUp",
                                                       "PadDown",
                                                       "PadLeft",
                                                       "PadRight",
                                                       "PadLeftTrigger",
                                                       "PadRightTrigger",
                                                       "PadStickLeft",
                                                       "PadStickRight",
                                                       "PadStickUp",
                                                       "PadStickDown"};
  return names;
}
// No range check here; callers compare the result with kKeys before using it as an index.
std::size_t Index(Key k) { return static_cast<std::size_t>(k); }
}  // namespace

// Ignores case by lowering both sides, so "leftshift" and "LeftShift" find the same key.
std::optional<Key> KeyFromName(std::string_view name) {
  auto lower = [](std::string_view s) {
    std::string out(s);
    // std::tolower is undefined for negative values other than EOF, which a plain char above 127
    // may be, hence the cast to unsigned char.
    for (auto& ch : out) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    return out;
  };
  std::string wanted = lower(name);
  // Aliases are compared after lowering, so "Return" and "ESC" match too.
  if (wanted == "return") wanted = "enter";
  if (wanted == "esc") wanted = "escape";
  // Starts at 1 to pass over "Unknown": asking for that name gives no key instead of Key::Unknown.
  for (std::size_t i = 1; i < kKeys; ++i)
    if (lower(KeyNames()[i]) == wanted) return static_cast<Key>(i);
  return std::nullopt;
}

const char* KeyName(Key key) { return Index(key) < kKeys ? KeyNames()[Index(key)] : "Unknown"; }
// Depends on the pad keys forming one unbroken block in Key, from PadA to PadStickDown. A pad key
// added outside it would not be recognised.
bool IsPadKey(Key key) { return Index(key) >= Index(Key::PadA) && Index(key) <= Index(Key::PadStickDown); }

// The range test comes first and short-circuits, so a key value outside the table reads as not
// held.
bool Keyboard::Held(Key k) { return Index(k) < kKeys && g_keys.held[Index(k)]; }
// Stays true from the ApplyQueued that saw the key go down until the next one, however often it is
// asked.
bool Keyboard::Pressed(Key k) { return Index(k) < kKeys && g_keys.pressed[Index(k)]; }
bool Keyboard::Released(Key k) { return Index(k) < kKeys && g_keys.released[Index(k)]; }
// Only records the event. Held, Pressed and Released keep their answers until ApplyQueued runs.
void Keyboard::QueueDown(Key k) { g_keys.queue.emplace_back(k, true); }
void Keyboard::QueueUp(Key k) { g_keys.queue.emplace_back(k, false); }

namespace {
// Kept apart from g_keys, so Keyboard::Reset does not drop the observer.
std::function<void(Key, bool)>& ApplyObserver() {
  static std::function<void(Key, bool)> observer;
  return observer;
}
}  // namespace

// Replaces the previous observer; passing an empty function turns observing off.
void Keyboard::SetApplyObserver(std::function<void(Key, bool)> observer) {
  ApplyObserver() = std::move(observer);
}

// Plays the queued events in order. A key that goes down and up within one batch ends up not held
// but with both pressed and released set, so a quick tap is not lost.
void Keyboard::ApplyQueued() {
  g_keys.pressed.fill(false);
  g_keys.released.fill(false);
  for (auto [k, down] : g_keys.queue) {
    // The observer gets each event before it takes effect, including repeats and keys outside the
    // table. It must not queue keys itself, since growing the vector would invalidate this loop.
    if (ApplyObserver()) ApplyObserver()(k, down);
    std::size_t i = Index(k);
    if (i >= kKeys) continue;
    // Only a change counts: a repeated down for a key already held does not set pressed again, and
    // an up for a key that is not held does not set released.
    if (down && !g_keys.held[i]) g_keys.pressed[i] = true;
    if (!down && g_keys.held[i]) g_keys.released[i] = true;
    g_keys.held[i] = down;
  }
  g_keys.queue.clear();
}

std::vector<Key> Keyboard::HeldKeys() {
  std::vector<Key> out;
  for (std::size_t i = 0; i < kKeys; ++i)
    if (g_keys.held[i]) out.push_back(static_cast<Key>(i));
  return out;
}

// Sets the held keys without reporting them as newly pressed. Waiting events stay queued, and a
// later up for one of these keys counts as a release.
void Keyboard::SetHeld(const std::vector<Key>& keys) {
  g_keys.held.fill(false);
  g_keys.pressed.fill(false);
  g_keys.released.fill(false);
  for (Key k : keys)
    if (Index(k) < kKeys) g_keys.held[Index(k)] = true;
}

// Also drops waiting events. Keys that were held simply stop being held, with no release reported.
void Keyboard::Reset() { g_keys = KeyboardState{}; }

// ---- device ----

void Device::SetLanguageCode(const std::string& code) {
  // Keeps only the part before the first separator: "en_US" and "en-GB" become "en". With no
  // separator the whole code is kept.
  std::string c = code.substr(0, code.find_first_of("_-."));
  for (auto& ch : c) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
  // A code with nothing before the separator, such as "_US", falls back to English.
  languageCode = c.empty() ? "en" : c;
  // Languages without a value of their own become Other, while languageCode still tells them
  // apart: "de-AT" gives "de" and Other.
  language = languageCode == "en"   ? SystemLanguage::English
             : languageCode == "ru" ? SystemLanguage::Russian
                                    : SystemLanguage::Other;
}

// With no handler installed the address is only logged, so callers need not check for one.
void Device::OpenURL(const std::string& url) {
  if (openUrl)
    openUrl(url);
  else
    Log::Info("open URL: " + url);
}

}  // namespace platform
