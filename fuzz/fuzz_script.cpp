// The --input script: parsed, then run against the garage scene for a few frames. A bad line must
// give std::invalid_argument with its line number, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_world.h"
#include "platform/core/script.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  fuzz::World& world = fuzz::TheWorld();
  static int runs = 0;
  if (runs++ % 64 == 0 || world.runtime->scene().name() != "Garage") world.Load("Garage");
  platform::InputScript script;
  try {
    script.Parse(std::string(reinterpret_cast<const char*>(data), size));
  } catch (const std::invalid_argument&) {
    return 0;
  }
  double elapsed = 0;
  for (int frame = 0; frame < 4 && !script.finished(); ++frame) {
    try {
      script.RunDue(frame == 3 ? 1e30 : elapsed);
    } catch (const std::invalid_argument&) {
      break;
    }
    world.Frames(1);
    elapsed += 1.0 / 60.0;
  }
  return 0;
}
