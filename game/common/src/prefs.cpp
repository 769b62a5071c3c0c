#include "game/common/prefs.h"

#include <stdexcept>
#include <string>

#include "platform/core/log.h"

namespace game {

namespace {
platform::Store* g_store = nullptr;
int g_batchDepth = 0;
bool g_flushHeld = false;

void SaveNow() {
  if (!g_store) throw std::logic_error("the saved-progress store is not set (SetPrefs)");
  try {
    g_store->Save();
  } catch (const platform::StoreError& e) {
    platform::Log::Error(std::string("could not save progress: ") + e.what());
  }
}
}  // namespace

void SetPrefs(platform::Store* store) { g_store = store; }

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
