// Messages the host activity sends into the game: "OBJECT\nOPERATION\nARGUMENT", delivered through
// the host-to-game queue at the start of a frame. The first byte picks the scene now and then. An
// unknown object, operation or a bad argument must be a warning that changes nothing.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_world.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::World& world = fuzz::TheWorld();
  const auto& scenes = world.content->buildList();
  static int runs = 0;
  if (runs++ % 64 == 0 || world.runtime->scene().name() == "Blank")
    world.Load(scenes[data[0] % scenes.size()]);
  std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  std::string parts[3];
  for (int i = 0; i < 3; ++i) {
    std::size_t end = i < 2 ? text.find('\n') : std::string_view::npos;
    parts[i] = std::string(text.substr(0, end));
    text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
  }
  world.inbox.Post({parts[0], parts[1], parts[2]});
  world.Frames(2);
  return 0;
}
