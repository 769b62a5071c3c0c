#pragma once
// The few lines a person reads after a headless run (--summary), taken from the run report.

#include <string>

#include "platform/core/types.h"

namespace app {

/// From a run report: the scene, and in a level whether the finish was reached and when, the fuel
/// left and the coins earned; then the frames and the frames per second of wall time. Each line ends
/// in a newline.
std::string RunSummary(const platform::Json& report);

}  // namespace app
