// scrapdrive: the game's executable.
#include <iostream>

#include "app/src/game_app.h"
#include "app/src/options.h"

// Parsing may settle the run by itself: its exit code then skips the game, zero printing to
// stdout, others to stderr.
int main(int argc, char** argv) {
  app::ParseResult parsed = app::ParseOptions(argc, argv);
  if (parsed.exitCode) {
    (*parsed.exitCode == 0 ? std::cout : std::cerr) << parsed.message << (*parsed.exitCode == 0 ? "" : "\n");
    return *parsed.exitCode;
  }
  return app::Run(parsed.options);
}
