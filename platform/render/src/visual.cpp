/*
 * Keeps the list of enabled visuals and their remembered bounds. OnEnable() adds the object with a
 * rising sequence number and OnDisable() takes it out, so a subclass that overrides either must
 * call the base version.
 */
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

bool VisualComponent::CurrentBounds(Rect& out) {
  const std::uint64_t key = BoundsKey();
  if (key == 0) return Bounds(out);
  const std::uint64_t chain = transform().chainKey();
  if (!boundsKept_ || chain != boundsChain_ || key != boundsKey_) {
    // A false result is kept too, so an empty visual is not measured again.
    boundsOk_ = Bounds(bounds_);
    boundsChain_ = chain;
    boundsKey_ = key;
    boundsKept_ = true;
  }
  out = bounds_;
  return boundsOk_;
}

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
