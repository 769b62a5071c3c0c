/*
 * Drives the settings window and lays out the on-screen pedals. A button operation copies the
 * current Settings, changes the copy and gives it to GameSettings::Set, then Refresh rewrites the
 * labels from the stored value. Rebinding a key spans several frames: Rebind starts the wait and
 * OnFrame ends it with the first key pressed. PedalLayout has no link to the window; it watches
 * the settings revision and recomputes the pedals when it moves.
 */
#include "game/settings/settings_screen.h"

#include <cmath>
#include <map>

#include "game/settings/settings.h"
#include "game/startup/language.h"
#include "platform/core/input.h"
#include "platform/core/runtime.h"
#include "platform/core/types.h"
#include "platform/ui/input_map.h"

namespace game {
namespace {

// Each pair is English, then Russian. Plain ids double as names elsewhere: Refresh uses the row
// ids as object names too, and the action ids come from the settings' key map, so a new row or
// action needs an entry here or its label stays empty.
const std::map<std::string, std::pair<const char*, const char*>>& Texts() {
  static const std::map<std::string, std::pair<const char*, const char*>> texts = {
      {"title", {"Settings", "Настройки"}},
      {"effects", {"Effects volume", "Громкость эффектов"}},
      {"engine", {"Engine volume", "Громкость двигателя"}},
      {"fullscreen", {"Fullscreen", "Полный экран"}},
      {"vsync", {"Vertical sync", "Синхронизация кадров"}},
      {"language", {"Language", "Язык"}},
      {"pedals", {"Pedal size", "Размер педалей"}},
      {"leftHanded", {"Left-handed pedals", "Педали для левши"}},
      {"ghosts", {"Ghost car", "Машина-призрак"}},
      {"keys", {"Keys", "Клавиши"}},
      {"gas", {"Gas", "Газ"}},
      {"brake", {"Brake", "Тормоз"}},
      {"tiltBack", {"Tilt back", "Наклон назад"}},
      {"tiltForward", {"Tilt forward", "Наклон вперёд"}},
      {"resetKeys", {"Reset keys", "Сбросить клавиши"}},
      {"back", {"Back", "Назад"}},
      {"on", {"On", "Вкл"}},
      {"off", {"Off", "Выкл"}},
      {"lang.system", {"As the system", "Системный"}},
      {"lang.en", {"English", "English"}},
      {"lang.ru", {"Русский", "Русский"}},
      {"size.small", {"Small", "Маленькие"}},
      {"size.normal", {"Normal", "Обычные"}},
      {"size.large", {"Large", "Большие"}},
      {"size.huge", {"Huge", "Огромные"}},
      {"msg.press", {"Press a key for %s (Escape cancels)", "Нажмите клавишу: %s (Escape — отмена)"}},
      {"msg.cancelled", {"Nothing changed", "Ничего не изменено"}},
      {"msg.reserved", {"%s is reserved by the game", "Клавиша %s занята игрой"}},
      {"msg.taken", {"%s is already used for %s", "Клавиша %s уже назначена: %s"}},
      {"msg.bound", {"%s: %s", "%s: %s"}},
      {"msg.reset", {"Keys are back to the defaults", "Клавиши по умолчанию восстановлены"}},
      {"msg.language", {"The language changes on the next screen", "Язык сменится на следующем экране"}},
      // Keys by their names, as Russian keyboards label them; letters, digits and the rest keep
      // the Latin name printed on the key.
      {"key.Left", {"Left", "Влево"}},
      {"key.Right", {"Right", "Вправо"}},
      {"key.Up", {"Up", "Вверх"}},
      {"key.Down", {"Down", "Вниз"}},
      {"key.Space", {"Space", "Пробел"}},
      {"key.Enter", {"Enter", "Ввод"}},
      {"key.Escape", {"Escape", "Esc"}},
      {"key.Backspace", {"Backspace", "Забой"}},
      {"key.LeftShift", {"Left Shift", "Левый Shift"}},
      {"key.RightShift", {"Right Shift", "Правый Shift"}},
      {"key.LeftCtrl", {"Left Ctrl", "Левый Ctrl"}},
      {"key.RightCtrl", {"Right Ctrl", "Правый Ctrl"}},
      {"key.LeftAlt", {"Left Alt", "Левый Alt"}},
      {"key.RightAlt", {"Right Alt", "Правый Alt"}},
  };
  return texts;
}

/// Replaces each "%s" of `pattern` by the next argument.
std::string Fill(const std::string& pattern, std::initializer_list<std::string> args) {
  std::string out;
  auto arg = args.begin();
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    // Filled-in text is not scanned again, so an argument containing "%s" is kept literally. Once
    // the arguments run out, a further "%s" is copied as it stands. "%s: %s" with "Gas" and "T"
    // gives "Gas: T".
    if (pattern.compare(i, 2, "%s") == 0 && arg != args.end()) {
      out += *arg++;
      ++i;
    } else {
      out += pattern[i];
    }
  }
  return out;
}

// Matched by index with the names below. The count of 4 is also written out in PedalSizeIndex and
// NextPedalSize, so a new size must be added in all these places.
const float kPedalSizes[] = {0.75f, 1.0f, 1.25f, 1.5f};
const char* const kPedalSizeNames[] = {"size.small", "size.normal", "size.large", "size.huge"};

// Finds the nearest listed size, as the file may hold values in between: 1.1 gives index 1 (size
// 1.0). On a tie the smaller size wins, because the comparison is strict: 1.125 also gives index
// 1.
int PedalSizeIndex(float size) {
  int best = 0;
  for (int i = 1; i < 4; ++i)
    if (std::abs(kPedalSizes[i] - size) < std::abs(kPedalSizes[best] - size)) best = i;
  return best;
}

// With position 0, rfind can match at the very start alone, so this is a prefix test.
bool InLevel() { return platform::ActiveSceneName().rfind("Map_", 0) == 0; }

}  // namespace

// An unknown id gives an empty string, not null, so the result can go straight into std::string.
const char* SettingsTexts::Get(const std::string& id, bool rus) {
  auto it = Texts().find(id);
  if (it == Texts().end()) return "";
  return rus ? it->second.second : it->second.first;
}

// A key without a "key." entry, such as a letter, shows its plain KeyName in both languages.
std::string SettingsTexts::KeyLabel(platform::Key key, bool rus) {
  const char* name = platform::KeyName(key);
  auto it = Texts().find(std::string("key.") + name);
  if (it == Texts().end()) return name;
  return rus ? it->second.second : it->second.first;
}

namespace {
// Follows Language::rus, which a Language object sets when it is created. Choosing another
// language therefore does not change this window's texts at once.
std::string T(const std::string& id) { return SettingsTexts::Get(id, Language::rus); }
std::string KeyText(platform::Key key) { return SettingsTexts::KeyLabel(key, Language::rus); }
}  // namespace

// Reopening the window drops any old message or half-made rebinding and shows the settings as they
// are now.
void SettingsScreen::OnEnable() {
  capturing_.clear();
  message_.clear();
  Refresh();
}

// InputMap::capturing is shared by the whole game and would stay on if the window were hidden
// during a wait. It is cleared just when this screen was the one waiting.
void SettingsScreen::OnDisable() {
  if (!capturing_.empty()) platform::InputMap::capturing = false;
  capturing_.clear();
}

// A path that is not found, or an object without a Text, is passed over silently, so a misspelt
// path shows up as a label that does not change.
void SettingsScreen::SetText(const std::string& path, const std::string& text) {
  if (platform::Transform* t = transform().Find(path))
    if (auto* tx = t->object().Get<platform::Text>()) tx->text = text;
}

void SettingsScreen::Say(const std::string& text) {
  message_ = text;
  SetText("Window/Message", text);
}

// Joins the labels in stored order; an action without an entry gives an empty string.
std::string SettingsScreen::KeyList(const std::string& action) const {
  std::string out;
  auto& keys = GameSettings::Get().keys;
  if (auto it = keys.find(action); it != keys.end())
    for (platform::Key k : it->second) out += (out.empty() ? "" : ", ") + KeyText(k);
  return out;
}

void SettingsScreen::Refresh() {
  const Settings& s = GameSettings::Get();
  auto onOff = [](bool on) { return T(on ? "on" : "off"); };
  // Rounds instead of cutting, so a float a hair below a whole percent does not show one too low.
  auto percent = [](float v) { return std::to_string(static_cast<int>(std::lround(v * 100))) + "%"; };
  SetText("Window/Title", T("title"));
  for (const char* row :
       {"effects", "engine", "fullscreen", "vsync", "language", "pedals", "leftHanded", "ghosts"})
    SetText(std::string("Window/") + row + "/Label", T(row));
  SetText("Window/effects/Amount", percent(s.effectsVolume));
  SetText("Window/engine/Amount", percent(s.engineVolume));
  SetText("Window/fullscreen/Value/Text", onOff(s.fullscreen));
  SetText("Window/vsync/Value/Text", onOff(s.vsync));
  SetText("Window/language/Value/Text", T("lang." + s.language));
  SetText("Window/pedals/Value/Text", T(kPedalSizeNames[PedalSizeIndex(s.pedalSize)]));
  SetText("Window/leftHanded/Value/Text", onOff(s.leftHanded));
  SetText("Window/ghosts/Value/Text", onOff(s.ghosts));
  SetText("Window/keys", T("keys"));
  for (const char* action : kActions) {
    SetText(std::string("Window/key_") + action + "/Label", T(action));
    // The action waiting for a key shows "..." in place of its keys.
    SetText(std::string("Window/key_") + action + "/Value/Text",
            capturing_ == action ? "..." : KeyList(action));
  }
  SetText("Window/resetKeys/Text", T("resetKeys"));
  SetText("Window/back/Text", T("back"));
  SetText("Window/Message", message_);
}

// Moves by tenths and snaps to the nearest tenth, so a value of 0.72 from the file goes up to 0.8,
// not 0.82. Snapping also keeps the error of repeated 0.1f steps from building up. At either end a
// further step leaves the value at 0 or 1.
void SettingsScreen::StepVolume(bool effects, int step) {
  Settings s = GameSettings::Get();
  // A reference into the local copy, so assigning to v changes s before it is handed to Set.
  float& v = effects ? s.effectsVolume : s.engineVolume;
  v = std::round(std::clamp(v + 0.1f * static_cast<float>(step), 0.0f, 1.0f) * 10) / 10;
  GameSettings::Set(s);
  Refresh();
}

void SettingsScreen::ToggleFullscreen() {
  Settings s = GameSettings::Get();
  s.fullscreen = !s.fullscreen;
  GameSettings::Set(s);
  Refresh();
}

void SettingsScreen::ToggleVsync() {
  Settings s = GameSettings::Get();
  s.vsync = !s.vsync;
  GameSettings::Set(s);
  Refresh();
}

void SettingsScreen::NextLanguage() {
  Settings s = GameSettings::Get();
  // Cycles system, en, ru and back to system, the same three values FromJson accepts.
  s.language = s.language == "system" ? "en" : s.language == "en" ? "ru" : "system";
  GameSettings::Set(s);
  // Remembered for Close, which reloads the scene so its texts are made again. In a level that
  // reload does not happen, hence the message about the next screen.
  languageChanged_ = true;
  message_ = InLevel() ? T("msg.language") : "";
  Refresh();
}

void SettingsScreen::NextPedalSize() {
  Settings s = GameSettings::Get();
  // Steps on from the nearest listed size and wraps round: 1.1 counts as 1.0 and goes to 1.25, and
  // 1.5 goes to 0.75.
  s.pedalSize = kPedalSizes[(PedalSizeIndex(s.pedalSize) + 1) % 4];
  GameSettings::Set(s);
  Refresh();
}

void SettingsScreen::ToggleLeftHanded() {
  Settings s = GameSettings::Get();
  s.leftHanded = !s.leftHanded;
  GameSettings::Set(s);
  Refresh();
}

void SettingsScreen::ToggleGhosts() {
  Settings s = GameSettings::Get();
  s.ghosts = !s.ghosts;
  GameSettings::Set(s);
  Refresh();
}

// Starts the wait for a key; an action missing from the key map is ignored. Calling it again
// during a wait moves the wait to the new action.
void SettingsScreen::Rebind(const std::string& action) {
  if (!GameSettings::Get().keys.count(action)) return;
  capturing_ = action;
  // Each way out of the wait has to clear this again: OnFrame when a key arrives, OnDisable when
  // the window goes away.
  platform::InputMap::capturing = true;
  message_ = Fill(T("msg.press"), {T(action)});
  Refresh();
}

void SettingsScreen::ResetKeys() {
  Settings s = GameSettings::Get();
  s.keys = Settings::DefaultKeys();
  GameSettings::Set(s);
  message_ = T("msg.reset");
  Refresh();
}

// Reloading the active scene outside a level brings the new language in. Inside a level it would
// throw away the run in progress, so the change waits there.
void SettingsScreen::Close() {
  object().SetActive(false);
  if (languageChanged_ && !InLevel()) platform::LoadScene(platform::ActiveSceneName());
  languageChanged_ = false;
}

void SettingsScreen::OnFrame() {
  if (capturing_.empty()) return;
  using platform::Key;
  // Takes the first pressed key in enum order, so of two pressed in the same frame the lower one
  // counts. Pad inputs are skipped in this scan, leaving PadB to be checked on its own.
  std::optional<Key> pressed;
  for (int i = static_cast<int>(Key::A); i < static_cast<int>(Key::Count) && !pressed; ++i)
    if (platform::Keyboard::Pressed(static_cast<Key>(i)) && !platform::IsPadKey(static_cast<Key>(i)))
      pressed = static_cast<Key>(i);
  // The pad's B cancels as Escape does; its other controls are fixed and bind nothing.
  if (platform::Keyboard::Pressed(Key::PadB)) pressed = Key::Escape;
  if (!pressed) return;
  // Copied because capturing_ is cleared before the name is used. The wait ends whatever key came,
  // even a refused one, so the player has to pick the row again for another try.
  const std::string action = capturing_;
  capturing_.clear();
  platform::InputMap::capturing = false;
  const std::string key = KeyText(*pressed);
  if (*pressed == Key::Escape) {
    message_ = T("msg.cancelled");
  } else {
    Settings s = GameSettings::Get();
    // The game:: prefix is needed, as the member Rebind would otherwise hide the free function. A
    // refusal leaves s unchanged, and Set is then not called.
    if (auto refusal = game::Rebind(s, action, *pressed)) {
      // The refusal is either "reserved" or an action id that T can translate. With the default
      // keys, Space is reported as reserved, and W for brake as already used for Gas.
      message_ =
          *refusal == "reserved" ? Fill(T("msg.reserved"), {key}) : Fill(T("msg.taken"), {key, T(*refusal)});
    } else {
      GameSettings::Set(s);
      message_ = Fill(T("msg.bound"), {T(action), key});
    }
  }
  Refresh();
}

// ---- pedals ----

void PedalLayout::OnBegin() {
  // The scene's own layout is recorded before the first Apply alters it. Apply works from these
  // records, so repeated changes do not pile up. Empty references and objects without a
  // RectTransform are left out.
  original_.clear();
  for (auto& p : pedals) {
    if (!p) continue;
    auto* rt = p->Get<platform::RectTransform>();
    if (!rt) continue;
    original_.push_back({platform::Ref<platform::RectTransform>(rt), rt->anchorMin, rt->anchorMax, rt->pivot,
                         rt->sizeDelta, rt->anchoredPosition()});
  }
  Apply();
}

void PedalLayout::OnFrame() {
  // Any settings change moves the revision, a volume step included; applying again then gives the
  // same layout.
  if (applied_ != GameSettings::revision()) Apply();
}

// Example: at size 1.25 and left-handed, a pedal with pivot x 1 and position x -40 gets pivot x 0
// and position x 50, since -40 * 1.25 is -50 and the sign is then turned.
void PedalLayout::Apply() {
  applied_ = GameSettings::revision();
  const Settings& s = GameSettings::Get();
  for (auto& o : original_) {
    // The pedal may be gone since OnBegin recorded it, so the reference is checked on each pass.
    platform::RectTransform* rt = o.rect.get();
    if (!rt) continue;
    auto mirror = [&](platform::Vec2 v) { return s.leftHanded ? platform::Vec2{1 - v.x, v.y} : v; };
    rt->anchorMin = mirror(o.anchorMin);
    rt->anchorMax = mirror(o.anchorMax);
    rt->pivot = mirror(o.pivot);
    rt->sizeDelta = o.size * s.pedalSize;
    platform::Vec2 pos = o.position * s.pedalSize;
    if (s.leftHanded) pos.x = -pos.x;
    rt->SetAnchoredPosition(pos);
  }
}

// Makes both types and their operations known by name. The strings do not follow a rename in C++,
// so changing one means changing the data that refers to it. A new button method needs its own
// line here to be reachable by name.
void RegisterSettingsTypes() {
  auto& r = platform::TypeRegistry::Get();
  r.Register<SettingsScreen, platform::Behaviour>(
      "SettingsScreen", [](platform::TypeBuilder<SettingsScreen>& t) {
        t.Operation("EffectsDown", &SettingsScreen::EffectsDown);
        t.Operation("EffectsUp", &SettingsScreen::EffectsUp);
        t.Operation("EngineDown", &SettingsScreen::EngineDown);
        t.Operation("EngineUp", &SettingsScreen::EngineUp);
        t.Operation("ToggleFullscreen", &SettingsScreen::ToggleFullscreen);
        t.Operation("ToggleVsync", &SettingsScreen::ToggleVsync);
        t.Operation("NextLanguage", &SettingsScreen::NextLanguage);
        t.Operation("NextPedalSize", &SettingsScreen::NextPedalSize);
        t.Operation("ToggleLeftHanded", &SettingsScreen::ToggleLeftHanded);
        t.Operation("ToggleGhosts", &SettingsScreen::ToggleGhosts);
        t.Operation("Rebind", &SettingsScreen::Rebind);
        t.Operation("ResetKeys", &SettingsScreen::ResetKeys);
        t.Operation("Close", &SettingsScreen::Close);
      });
  // The pedals list is registered as a field so that it can be filled by name; OnBegin reads it
  // once, so later changes to the list have no effect on the layout.
  r.Register<PedalLayout, platform::Behaviour>(
      "PedalLayout", [](platform::TypeBuilder<PedalLayout>& t) { t.Field("pedals", &PedalLayout::pedals); });
}

}  // namespace game
