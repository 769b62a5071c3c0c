// The save file itself: the input is written as save.db and opened. A damaged file must be moved
// aside with a warning and a fresh store started (or a StoreError raised), never a crash; a store that
// opens must take a write and save it.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>

#include "fuzz/fuzz_world.h"
#include "platform/core/log.h"
#include "platform/store/store.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static std::filesystem::path dir = [] {
    platform::Log::AddSink([](platform::LogLevel, std::string_view) {});
    return fuzz::MakeTempDir("store");
  }();
  std::error_code ec;
  for (const auto& entry : std::filesystem::directory_iterator(dir, ec)) std::filesystem::remove(entry, ec);
  const std::filesystem::path path = dir / "save.db";
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
  }
  std::unique_ptr<platform::Store> store;
  try {
    store = std::make_unique<platform::Store>(path);
  } catch (const platform::StoreError&) {
    return 0;  // refused with a reason: fine
  }
  for (const auto& [key, value] : store->Entries()) {
    store->HasKey(key);
    store->GetInt(key);
    store->GetString(key);
  }
  store->SetInt("coins", 7);
  store->SetString("cars", "True;");
  try {
    store->Save();
  } catch (const platform::StoreError& e) {
    // A store that opened must take the game's writes: otherwise every save of a session fails.
    std::fprintf(stderr, "a store that opened cannot save: %s\n", e.what());
    std::abort();
  }
  store.reset();
  platform::Store reopened(path);
  if (reopened.GetInt("coins", -1) != 7 || reopened.GetString("cars") != "True;") std::abort();
  return 0;
}
