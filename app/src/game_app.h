#pragma once
// Wires the engine's subsystems, the content and the game together and runs the frame loop.

#include "app/src/options.h"

namespace platform {
class HostInbox;
}

namespace app {

/// Runs the game with these options; returns the process exit status (0 for a normal end, 2 for bad
/// arguments or content, with one line on stderr saying what is wrong).
int Run(const Options& options);

/// Registers the scripted-input actions that the core serves: key, key-down, key-up, call.
void RegisterCoreScriptActions();
/// Registers the `host` action: OBJECT OPERATION [ARG] sent through the host-to-game queue.
void RegisterHostScriptAction(platform::HostInbox& inbox);

}  // namespace app
