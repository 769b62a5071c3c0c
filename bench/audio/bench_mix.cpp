// The real mix of two scripted drives, recorded through OpenAL Soft's wave output and measured by
// tools/mixcheck: peak, RMS, clipped samples, lone one-sample jumps and the engine's note. Figures are
// printed, not asserted.
#include <cstdio>
#include <cstdlib>
#include <string>

int main() {
  int failed = 0;
  for (const char* drive : {"gas-pulses", "busy"}) {
    const std::string command = std::string("python3 '") + SCRAPDRIVE_SOURCE_DIR +
                                "/tools/mixcheck/mixcheck.py' --rms-over-time --binary '" + SCRAPDRIVE_GAME +
                                "' --drive " + drive;
    std::fflush(stdout);
    if (std::system(command.c_str()) != 0) {
      std::fprintf(stderr, "bench_mix: the %s drive could not be measured\n", drive);
      failed = 1;
    }
  }
  return failed;
}
