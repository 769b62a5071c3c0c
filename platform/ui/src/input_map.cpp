/*
 * Keeps one process-wide table from action names to keys and answers queries against it.
 * ActionButton::Wanted asks Held for each of its actions, which looks the keys up and polls
 * Keyboard.
 */
#include "platform/ui/input_map.h"

#include <map>

#include "platform/core/types.h"

namespace platform {
namespace {
// The transparent comparator lets Keys look up a string_view without building a string. Being a
// sorted map, it also gives ActionOf its name order.
std::map<std::string, std::vector<Key>, std::less<>>& Bindings() {
  static std::map<std::string, std::vector<Key>, std::less<>> bindings;
  return bindings;
}
}  // namespace

void InputMap::Bind(const std::string& action, std::vector<Key> keys) {
  Bindings()[action] = std::move(keys);
}

const std::vector<Key>& InputMap::Keys(std::string_view action) {
  static const std::vector<Key> none;
  auto it = Bindings().find(action);
  // The shared empty list lets callers loop over an unknown action without a check.
  return it == Bindings().end() ? none : it->second;
}

bool InputMap::Held(std::string_view action) {
  for (Key k : Keys(action))
    if (Keyboard::Held(k)) return true;
  return false;
}

std::string InputMap::ActionOf(Key key) {
  for (auto& [action, keys] : Bindings())
    for (Key k : keys)
      if (k == key) return action;
  return {};
}

void InputMap::Reset() {
  Bindings().clear();
  capturing = false;
}

bool ActionButton::Wanted() const {
  for (auto& a : actions)
    if (InputMap::Held(a)) return true;
  return false;
}

void RegisterInputMapTypes() {
  TypeRegistry::Get().Register<ActionButton, Component>(
      "ActionButton", [](TypeBuilder<ActionButton>& t) { t.Field("actions", &ActionButton::actions); });
}

}  // namespace platform
