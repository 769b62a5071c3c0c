#pragma once
// Recordings of a run: what the simulation depends on at the start and, per frame, the frame's time
// step and every input that reached the game, in a compact binary file (the format is described in
// the README). Recording a run and playing the file back gives the same run.

#include <array>
#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <stdexcept>
#include <string>
#include <variant>
#include <vector>

namespace app {

/// A file that is not a recording this build can play; what() is one line naming the reason.
class RecordingError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

/// The version of the file layout written and read now. Earlier layouts are refused: they carry no
/// pose track, no keys held at the start and no controls, so they cannot replay a drive for sure.
inline constexpr std::uint16_t kRecordingFormat = 3;

/// One input as the game took it.
struct RecordedInput {
  enum class Kind : std::uint8_t {
    PointerDown = 2,
    PointerUp = 3,
    PointerMove = 4,
    KeyDown = 5,
    KeyUp = 6,
    Host = 7,    // a host message delivered at the frame's start: object, operation, argument
    Call = 8,    // an operation invoked as a button would (scripted `call`): object, operation, argument
    Resize = 9,  // the view's new size in pixels (x, y)
    Focus = 10,  // the window gained (key 1) or lost (key 0) the focus
  };
  Kind kind = Kind::KeyDown;
  int pointer = 0;                          // pointers
  float x = 0, y = 0;                       // pointers: screen pixels, y down; resize: width and height
  int key = 0;                              // keys: platform::Key; focus: 1 or 0
  std::string object, operation, argument;  // host messages and calls

  /// A host message or a call.
  static RecordedInput Message(Kind kind, std::string object, std::string operation, std::string argument) {
    RecordedInput in;
    in.kind = kind;
    in.object = std::move(object);
    in.operation = std::move(operation);
    in.argument = std::move(argument);
    return in;
  }
  bool operator==(const RecordedInput&) const = default;
};

/// `repeat` frames of time step `dt`; the inputs reached the game in the first of them.
struct RecordedFrames {
  float dt = 0;
  long long repeat = 1;
  std::vector<RecordedInput> inputs;

  bool operator==(const RecordedFrames&) const = default;
};

/// A drive's path: the car's root and every direct child with a body, sampled at a fixed rate of
/// level time. Kept in a recording at a millimetre and 1/65536 of a turn, so what is read back is what
/// a ghost shows.
struct PoseTrack {
  /// Level time between samples, seconds.
  static constexpr float kStep = 0.1f;
  /// Positions are kept within this many metres of the origin (a car fallen out of the world stops
  /// there).
  static constexpr float kReach = 16000;
  std::string map;
  /// Level time at the finish flag; negative for a drive that did not finish.
  float finishTime = -1;
  /// The sampled objects: the car's root first, then its direct children with bodies.
  std::vector<std::string> parts;
  /// Per sample, per part: x, y (metres) and rotation (degrees).
  struct Pose {
    float x = 0, y = 0, rotation = 0;
    bool operator==(const Pose&) const = default;
  };
  std::vector<Pose> poses;

  std::size_t sampleCount() const { return parts.empty() ? 0 : poses.size() / parts.size(); }
  /// The pose of part `part` at level time `t`, interpolated between samples (held at the ends).
  Pose At(std::size_t part, double t) const;
  bool operator==(const PoseTrack&) const = default;
};

struct Recording {
  std::string version;            // the build that recorded it
  std::uint64_t contentHash = 0;  // ContentHash() of the content it ran on
  std::uint64_t seed = 0;         // the random source's seed at the start
  std::string scene;              // the start scene
  std::string lang;               // the system language code
  std::string host;               // the host activity kind: none, log or jvm
  int width = 0, height = 0;      // the view size at the start
  /// The settings that decide what an input does (JSON: the keys of each action, the pedals' size and
  /// side); empty: the defaults.
  std::string controls;
  /// The saved progress at the start: the store's every key.
  std::map<std::string, std::variant<int, std::string>> store;
  /// A level drive's recording starts where the level was loaded, mid-run: the state the run had
  /// reached then. A whole run's recording has none: it starts from `seed` at process start.
  struct MidRun {
    std::array<std::uint64_t, 4> random{};      // the random source
    double now = 0, fixedNow = 0, realNow = 0;  // the clocks
    double carry = 0;                           // game time accrued towards the next physics step
    float scale = 1, fixedStep = 0.02f, delta = 0, unscaledDelta = 0;
    long long frameCount = 0;
    std::string classState;     // JSON: the class-wide values that outlive scenes, by class
    std::vector<int> heldKeys;  // platform::Key values held through the level's load
    bool operator==(const MidRun&) const = default;
  };
  std::optional<MidRun> midRun;
  /// Whether ghosts were shown, and the best drives' pose tracks the levels read, in the order they
  /// read them (none: the map had no best drive), so a replay shows the same ghosts.
  bool ghostsShown = true;
  std::vector<std::optional<PoseTrack>> ghosts;
  /// A level drive's own pose track (what its ghost shows once it is the map's best); a whole run's
  /// recording has none.
  std::optional<PoseTrack> track;
  std::vector<RecordedFrames> frames;

  long long frameCount() const;
  bool operator==(const Recording&) const = default;
};

/// The file's bytes.
std::vector<std::uint8_t> EncodeRecording(const Recording& recording);
/// Reads a file's bytes, checking every length and count against what is left. Throws RecordingError
/// ("not a scrapdrive recording", "truncated at byte N", ...).
Recording DecodeRecording(const std::vector<std::uint8_t>& bytes);

/// Writes the file (through a temporary beside it, so a half-written file never replaces a good one).
/// Throws RecordingError when it cannot.
void WriteRecording(const std::filesystem::path& path, const Recording& recording);
/// Throws RecordingError, its message starting with the path: also for a folder or a device, and for a
/// file larger than kMaxRecordingBytes (far beyond an hour's drive).
Recording ReadRecording(const std::filesystem::path& path);
inline constexpr std::uintmax_t kMaxRecordingBytes = 256u << 20;

/// A hash of every file under these folders (paths and bytes, in path order): the content and the art
/// that decide the simulation. A missing folder hashes as empty.
std::uint64_t ContentHash(const std::vector<std::filesystem::path>& folders);

/// Collects a run's frames as they happen.
class Recorder {
 public:
  /// An input of the frame being run.
  void Add(RecordedInput input) { pending_.push_back(std::move(input)); }
  /// Closes the frame that ran with time step `dt`.
  void EndFrame(float dt);
  std::vector<RecordedFrames>& frames() { return frames_; }

 private:
  std::vector<RecordedInput> pending_;
  std::vector<RecordedFrames> frames_;
};

/// Walks a recording frame by frame.
class Player {
 public:
  explicit Player(const std::vector<RecordedFrames>& frames) : frames_(frames) {}
  bool finished() const { return at_ >= frames_.size(); }
  /// The next frame's time step and its inputs (empty for all but the first of a run); call only
  /// while not finished.
  float Next(const std::vector<RecordedInput>** inputs);

 private:
  const std::vector<RecordedFrames>& frames_;
  std::size_t at_ = 0;
  long long done_ = 0;
  std::vector<RecordedInput> none_;
};

}  // namespace app
