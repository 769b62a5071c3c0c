#pragma once
// A run's recording or replay, wired into the frame loop: in record mode it notes every input that
// reaches the game and the time step of each frame; in replay mode it feeds a recording's inputs and
// time steps back at the same points of each frame, in place of the window, the script and the pilot.

#include <filesystem>
#include <optional>
#include <vector>

#include "app/src/replay.h"

namespace platform {
class UiSystem;
}

namespace app {

class ReplaySession {
 public:
  ReplaySession() = default;
  ~ReplaySession();
  ReplaySession(const ReplaySession&) = delete;
  ReplaySession& operator=(const ReplaySession&) = delete;

  /// Records from now on; `start` holds what the run starts from (its frames are ignored).
  void StartRecording(Recording start);
  /// Plays `recording` back from now on.
  void StartReplay(Recording recording);
  bool recording() const { return mode_ == Mode::Record; }
  bool replaying() const { return mode_ == Mode::Replay; }
  const Recording& data() const { return data_; }
  /// Record mode: what the recording says about ghosts (see Recording).
  void SetGhosts(bool shown, std::vector<std::optional<PoseTrack>> tracks) {
    data_.ghostsShown = shown;
    data_.ghosts = std::move(tracks);
  }

  /// Unless replaying: listens to the keyboard's and this UI's input phases (for the run's recording
  /// and the level drives').
  void Capture(platform::UiSystem& ui);
  /// Unless replaying: an input taken outside the input phase (host message, scripted call).
  void Note(RecordedInput input);
  /// Unless replaying: the view is w x h pixels now; a change is an input of the frame being run (a
  /// window reports its resize at the frame's start, before the game sees the new size).
  void NoteView(int width, int height);

  /// Level drives, each recorded on its own beside the run's recording (never while replaying).
  /// Opens a drive starting now: `start` holds what it starts from. When called inside a frame (a
  /// scene load at its end), the drive's first frame is the next one.
  void StartDrive(Recording start);
  bool driveOpen() const { return drive_.has_value(); }
  /// Closes the open drive and gives its recording.
  std::optional<Recording> EndDrive();
  /// The open drive's start (to fill in what is known only later, such as its ghost).
  Recording* drive() { return drive_ ? &*drive_ : nullptr; }

  /// Before each frame. Record mode and drives: note a change of view size or focus; returns `dt`. Replay
  /// mode: queues the frame's keys and pointers, invokes its calls (throws std::invalid_argument for one
  /// whose object or operation is gone) and returns its recorded time step.
  float BeforeFrame(float dt, int width, int height, bool focused);
  /// Replay mode: the host messages of the frame being run, in order.
  std::vector<RecordedInput> TakeHostMessages();
  /// Replay mode: the view size the recording asks for now, when it changed this frame.
  std::optional<std::pair<int, int>> TakeResize();
  /// After each frame (record mode and drives).
  void AfterFrame(float dt);
  /// Replay mode: every recorded frame has run.
  bool finished() const { return !player_ || player_->finished(); }

  /// Record mode: writes the file. Throws RecordingError.
  void Write(const std::filesystem::path& path);

 private:
  enum class Mode { Off, Record, Replay } mode_ = Mode::Off;
  Recording data_;
  Recorder recorder_;
  std::optional<Player> player_;
  std::optional<Recording> drive_;
  Recorder driveRecorder_;
  bool inFrame_ = false, driveOpenedInFrame_ = false;
  void Add(RecordedInput input);
  std::vector<RecordedInput> hostDue_;
  std::optional<std::pair<int, int>> resizeDue_;
  int width_ = 0, height_ = 0;
  bool sized_ = false;
  bool focused_ = true;
};

}  // namespace app
