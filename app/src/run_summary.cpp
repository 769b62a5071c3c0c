/*
 * Builds the summary text from a JSON report, taking the level wording when the report holds a
 * level object and a plain line otherwise. Figures read through Number become zero when absent or
 * not numeric, so a sparse report still gives complete lines.
 */
#include "app/src/run_summary.h"

#include <algorithm>
#include <cstdio>

namespace app {
namespace {

std::string Format(const char* format, double value) {
  // Text beyond 63 characters is cut off.
  char buf[64];
  std::snprintf(buf, sizeof buf, format, value);
  return buf;
}

double Number(const platform::Json& j, const char* key) {
  auto it = j.find(key);
  return it != j.end() && it->is_number() ? it->get<double>() : 0.0;
}

}  // namespace

std::string RunSummary(const platform::Json& report) {
  std::string out = report.value("scene", std::string("?"));
  const double gameTime = Number(report, "gameTime");
  if (auto level = report.find("level"); level != report.end() && level->is_object()) {
    auto finish = level->find("finishTime");
    // A missing or null finish time means the flag was not reached, and the run's whole game time
    // is shown instead.
    if (finish != level->end() && finish->is_number())
      out += ": finish reached at " + Format("%.2f", finish->get<double>()) + " s of game time\n";
    else
      out += ": finish not reached in " + Format("%.2f", gameTime) + " s of game time" +
             (level->value("resultShown", false) ? " (the level ended)" : "") + "\n";
    // Without a car object the fuel line is left out; an amount of -0.2 prints as 0.0.
    if (auto car = report.find("car"); car != report.end() && car->is_object())
      // The last gas frame may take the tank a hair below empty; a person reads that as empty.
      out += "fuel left: " + Format("%.1f", std::max(0.0, Number(*car, "fuelAmount"))) + "\n";
    out += "coins earned: " + std::to_string(level->value("earned", 0)) + "\n";
  } else {
    out += ": " + Format("%.2f", gameTime) + " s of game time\n";
  }
  const double wall = Number(report, "realTime");
  const double frames = Number(report, "frames");
  // 600 frames in 10 s give 60 per second; a wall time of zero or none gives 0 instead of a
  // division by zero.
  out += Format("%.0f", frames) + " frames in " + Format("%.1f", wall) +
         " s of wall time: " + Format("%.0f", wall > 0 ? frames / wall : 0.0) + " frames per second\n";
  return out;
}

}  // namespace app
