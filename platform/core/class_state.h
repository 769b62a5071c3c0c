#pragma once
// Class-wide (static) state of components outlives scenes. Every class with such state registers a
// reset here, so each test can start from "process start".

#include <functional>
#include <string>

#include "platform/core/types.h"

namespace platform {

class ClassState {
 public:
  /// Registers (or replaces, by name) a reset function. Returns true so it can seed a static.
  static bool Register(const std::string& name, std::function<void()> reset);
  /// Runs every registered reset, plus the engine's own (time, random source).
  static void ResetAll();

  /// Class-wide values that one scene leaves to the next (counters, flags, progress kept in memory)
  /// and that a recording starting mid-run must carry: `save` gives them as JSON, `load` puts them
  /// back over a reset. Registered by name (a second registration replaces the first).
  static bool RegisterCarried(const std::string& name, std::function<Json()> save,
                              std::function<void(const Json&)> load);
  /// Every carried class's values, by name.
  static Json SaveCarried();
  /// Loads the classes named in `values` (an object); names this build does not know are skipped.
  /// Throws std::invalid_argument when a class's values do not fit it.
  static void LoadCarried(const Json& values);
};

}  // namespace platform
