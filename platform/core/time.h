#pragma once
// Game time. The runtime writes these; game code reads them and sets `scale` and `fixedStep`.

namespace platform {

struct Time {
  /// Multiplies real time into game time. The game never sets 0.
  static inline float scale = 1.0f;
  /// Length of one physics step in game time.
  static inline float fixedStep = 0.02f;
  /// Inside OnFrame and routines: this frame's game time. Inside OnPhysicsStep: the fixed step.
  static inline float delta = 0.0f;
  /// This frame's real time.
  static inline float unscaledDelta = 0.0f;
  /// Game time since start, as of the current frame.
  static inline double now = 0.0;
  /// Game time of the physics step being run (equals `now` outside steps once steps caught up).
  static inline double fixedNow = 0.0;
  /// Real time since start (fixed real frame times when headless).
  static inline double realNow = 0.0;
  /// The most game time one frame may advance.
  static inline float maxFrameDelta = 1.0f / 3.0f;
  /// The number of the current frame, counted from 1 (outside a frame: the last one run).
  static inline long long frameCount = 0;
  /// True while OnPhysicsStep and the physics step run.
  static inline bool inFixedStep = false;

  /// Back to the values at process start.
  static void Reset();
};

}  // namespace platform
