#include "game/common/prefs.h"

#include <stdexcept>
#include <string>

#include "platform/core/log.h"

namespace game {

namespace {
platform::Store* g_store = nullptr;
int g_batchDepth = 0;
bool g_flushHeld = false;
// A save that keeps failing (a full disk) is said once, not at every flush, until one succeeds.
bool g_failing = false;

void SaveNow() {
  if (!g_store) throw std::logic_error("the saved-progress store is not set (SetPrefs)");
  try {
    g_store->Save();
    if (g_failing) platform::Log::Info("progress saved again");
    g_failing = false;
  } catch (const platform::StoreError& e) {
    if (!g_failing)
      platform::Log::Error(std::string("could not save progress (trying again at the next save): ") +
                           e.what());
    g_failing = true;
  }
}
}  // namespace

void SetPrefs(platform::Store* store) {
  g_store = store;
  g_failing = false;
}

bool HasPrefs() { return g_store != nullptr; }

platform::Store& Prefs() {
  if (!g_store) throw std::logic_error("the saved-progress store is not set (SetPrefs)");
  return *g_store;
}

void FlushPrefs() {
  if (g_batchDepth > 0) {
    g_flushHeld = true;
    return;
  }
  SaveNow();
}

SaveBatch::SaveBatch() { ++g_batchDepth; }

SaveBatch::~SaveBatch() {
  if (--g_batchDepth > 0 || !g_flushHeld) return;
  g_flushHeld = false;
  // A destructor must not throw: without a store there is nothing to save into.
  if (g_store) SaveNow();
}

}  // namespace game
