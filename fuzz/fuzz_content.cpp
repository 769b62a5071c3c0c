// Content files as a player or a modder may leave them: the first byte picks the kind (project file,
// scene, template, level as a Tiled map), the rest is the file's text. A bad file must give a ContentError,
// never a crash.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz/fuzz_world.h"
#include "game/progress/progress.h"
#include "game/startup/startup.h"
#include "platform/content/content.h"
#include "platform/physics/physics.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  fuzz::World& world = fuzz::TheWorld();
  // Parsed as the game reads content files: a file that does not parse is a ContentError too.
  platform::Json doc;
  try {
    doc = platform::ParseJsonText(std::string(reinterpret_cast<const char*>(data) + 1, size - 1), "fuzz");
  } catch (const platform::ContentError&) {
    return 0;
  }
  switch (data[0] % 4) {
    case 0:  // project.json
      try {
        platform::ProjectSettings project = platform::ParseProjectSettings(doc, "project.json");
        platform::ParsePhysicsSettings(project.physics);
        game::ConfigureProgress(project.settings);
        game::ConfigureStartup(project.settings);
      } catch (const platform::ContentError&) {
      } catch (const std::invalid_argument&) {
      }
      // Back to the shipped settings for the next input.
      game::ConfigureProgress(world.content->project().settings);
      game::ConfigureStartup(world.content->project().settings);
      break;
    case 1:  // a scene, built and run for a few frames
    case 3:  // a level as a Tiled map, the same
      world.source->doc = std::move(doc);
      world.source->tiled = data[0] % 4 == 3;
      if (world.Load("Fuzz")) world.Frames(3);
      world.source->tiled = false;
      world.Load("Blank");
      break;
    case 2: {  // a template, loaded into a library of its own so the shipped templates stay as they are
      try {
        platform::ContentLibrary library(SCRAPDRIVE_CONTENT_DIR);
        library.AddTemplate("Fuzz", doc, "templates/Fuzz.json");
      } catch (const platform::ContentError&) {
      }
      break;
    }
  }
  return 0;
}
