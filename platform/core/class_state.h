#pragma once
// Class-wide (static) state of components outlives scenes. Every class with such state registers a
// reset here, so each test can start from "process start".

#include <functional>
#include <string>

namespace platform {

class ClassState {
 public:
  /// Registers (or replaces, by name) a reset function. Returns true so it can seed a static.
  static bool Register(const std::string& name, std::function<void()> reset);
  /// Runs every registered reset, plus the engine's own (time, random source).
  static void ResetAll();
};

}  // namespace platform
