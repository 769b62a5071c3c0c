#pragma once
// A behaviour for lifecycle tests: records every hook it receives as "label:Hook".

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/class_state.h"
#include "platform/core/types.h"

namespace test {

inline std::vector<std::string> events;

class Probe : public platform::Behaviour {
 public:
  std::string label = "probe";
  platform::Ref<Probe> callOnCreate;  // called from this probe's OnCreate
  platform::Ref<Probe> other;
  platform::Ref<platform::SceneObject> outside;
  int value = 0;
  // Designer fields of other number types, for the loader's range checks.
  float weight = 0;
  double span = 0;
  std::uint8_t shade = 0;

  // Optional actions, for tests that act from inside a hook.
  std::function<void(Probe&)> onFrame;

  bool created = false;

  void Touch() { events.push_back(label + ":Touch(created=" + (created ? "yes" : "no") + ")"); }
  void SetValue(int v) { value = v; }
  void Named(const std::string& s) { events.push_back(label + ":Named(" + s + ")"); }

  void OnCreate() override {
    created = true;
    Log("OnCreate");
    if (onAnyCreate) onAnyCreate(*this);
    if (callOnCreate) callOnCreate->Touch();
  }
  void OnEnable() override { Log("OnEnable"); }
  void OnBegin() override { Log("OnBegin(value=" + std::to_string(value) + ")"); }
  void OnPhysicsStep() override { Log("OnPhysicsStep"); }
  void OnFrame() override {
    Log("OnFrame");
    if (onFrame) onFrame(*this);
  }
  void OnLateFrame() override { Log("OnLateFrame"); }
  void OnDisable() override { Log("OnDisable"); }
  void OnDestroy() override { Log("OnDestroy"); }

  static bool quiet;  // when set, per-frame hooks are not recorded
  static inline std::function<void(Probe&)> onAnyCreate;

 private:
  void Log(const std::string& hook) {
    if (quiet && (hook == "OnFrame" || hook == "OnLateFrame" || hook == "OnPhysicsStep")) return;
    events.push_back(label + ":" + hook);
  }
};
inline bool Probe::quiet = false;

inline void RegisterProbe() {
  platform::TypeRegistry::Get().Register<Probe, platform::Behaviour>(
      "Probe", [](platform::TypeBuilder<Probe>& t) {
        t.Field("label", &Probe::label)
            .Field("callOnCreate", &Probe::callOnCreate)
            .Field("other", &Probe::other)
            .Field("outside", &Probe::outside)
            .Field("value", &Probe::value)
            .Field("weight", &Probe::weight)
            .Field("span", &Probe::span)
            .Field("shade", &Probe::shade)
            .Operation("Touch", &Probe::Touch)
            .Operation("SetValue", &Probe::SetValue)
            .Operation("Named", &Probe::Named);
      });
  platform::ClassState::Register("test.Probe", [] {
    events.clear();
    Probe::quiet = false;
    Probe::onAnyCreate = nullptr;
  });
}

/// Events recorded since the last call, then cleared.
inline std::vector<std::string> Take() {
  auto out = events;
  events.clear();
  return out;
}

}  // namespace test
