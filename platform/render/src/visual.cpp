#include "platform/render/visual.h"

#include <algorithm>

#include "platform/core/class_state.h"

namespace platform {

namespace {
std::vector<VisualComponent*>& Registry() {
  static std::vector<VisualComponent*> all;
  return all;
}
unsigned long long g_sequence = 0;
}  // namespace

const std::vector<VisualComponent*>& VisualComponent::All() { return Registry(); }

void VisualComponent::OnEnable() {
  sequence_ = ++g_sequence;
  visible_ = false;
  Registry().push_back(this);
}

void VisualComponent::OnDisable() {
  auto& r = Registry();
  r.erase(std::remove(r.begin(), r.end(), this), r.end());
  visible_ = false;
}

}  // namespace platform
