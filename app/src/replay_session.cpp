/*
 * Sits between the frame loop and the recorders. Live input goes through Add into up to two
 * recorders, one for the whole run and one for an open drive. A live frame runs BeforeFrame, the
 * game's own work, then AfterFrame, which closes the gathered inputs under that frame's time step.
 * In a replay BeforeFrame feeds the stored inputs in, leaving host messages and a resize for the
 * caller to collect through the Take methods. Capturing, noting and opening drives do nothing
 * during a replay.
 */
#include "app/src/replay_session.h"

#include <stdexcept>

#include "platform/core/device.h"
#include "platform/core/input.h"
#include "platform/core/runtime.h"
#include "platform/core/types.h"
#include "platform/ui/ui_system.h"

namespace app {

using Kind = RecordedInput::Kind;

ReplaySession::~ReplaySession() {
  // The observer set by Capture holds this object's address, so it must not outlive it. Capture
  // sets none in a replay, so the slot is left alone then.
  if (mode_ != Mode::Replay) platform::Keyboard::SetApplyObserver(nullptr);
}

void ReplaySession::Add(RecordedInput input) {
  // The drive takes a copy because the run's recorder may move the input away next.
  if (drive_) driveRecorder_.Add(input);
  if (mode_ == Mode::Record) recorder_.Add(std::move(input));
}

void ReplaySession::StartDrive(Recording start) {
  if (mode_ == Mode::Replay) return;
  drive_ = std::move(start);
  drive_->frames.clear();
  driveRecorder_ = Recorder();
  // Remembered so that AfterFrame does not count the frame already under way as the drive's first.
  driveOpenedInFrame_ = inFrame_;
}

std::optional<Recording> ReplaySession::EndDrive() {
  if (!drive_) return std::nullopt;
  Recording out = std::move(*drive_);
  out.frames = std::move(driveRecorder_.frames());
  drive_.reset();
  // Inputs added since the last closed frame are still pending in the old recorder and go with it.
  driveRecorder_ = Recorder();
  return out;
}

void ReplaySession::StartRecording(Recording start) {
  mode_ = Mode::Record;
  data_ = std::move(start);
  data_.frames.clear();
  width_ = data_.width;
  height_ = data_.height;
  // The start size counts as known, so a first frame of another size is recorded as a resize.
  sized_ = true;
}

void ReplaySession::StartReplay(Recording recording) {
  mode_ = Mode::Replay;
  data_ = std::move(recording);
  // The player keeps a reference to these frames, so it is made after the move, and data_ must
  // stay put while it plays.
  player_.emplace(data_.frames);
}

void ReplaySession::Capture(platform::UiSystem& ui) {
  if (mode_ == Mode::Replay) return;
  platform::Keyboard::SetApplyObserver([this](platform::Key key, bool down) {
    RecordedInput in;
    in.kind = down ? Kind::KeyDown : Kind::KeyUp;
    in.key = static_cast<int>(key);
    Add(in);
  });
  ui.SetPointerObserver([this](int kind, int pointer, platform::Vec2 screen) {
    RecordedInput in;
    in.kind = kind == 0 ? Kind::PointerDown : kind == 1 ? Kind::PointerUp : Kind::PointerMove;
    in.pointer = pointer;
    in.x = screen.x;
    in.y = screen.y;
    Add(in);
  });
}

void ReplaySession::NoteView(int width, int height) {
  if (mode_ == Mode::Replay) return;
  if (!sized_) {  // the size the run opened with is no change
    width_ = width;
    height_ = height;
    sized_ = true;
  }
  if (width == width_ && height == height_) return;
  RecordedInput in;
  in.kind = Kind::Resize;
  in.x = static_cast<float>(width);
  in.y = static_cast<float>(height);
  Add(in);
  width_ = width;
  height_ = height;
}

void ReplaySession::Note(RecordedInput input) {
  if (mode_ != Mode::Replay) Add(std::move(input));
}

float ReplaySession::BeforeFrame(float dt, int width, int height, bool focused) {
  if (mode_ != Mode::Replay) {
    inFrame_ = true;
    NoteView(width, height);
    // focused_ begins as true, so a run that opens without the focus records the loss in its first
    // frame.
    if (focused != focused_) {
      RecordedInput in;
      in.kind = Kind::Focus;
      in.key = focused ? 1 : 0;
      Add(in);
      focused_ = focused;
    }
    return dt;
  }
  // Past the last recorded frame the live time step passes through and nothing is queued.
  if (mode_ != Mode::Replay || player_->finished()) return dt;
  const std::vector<RecordedInput>* inputs = nullptr;
  float recorded = player_->Next(&inputs);
  platform::UiSystem* ui = platform::UiSystem::Current();
  for (const RecordedInput& in : *inputs) {
    switch (in.kind) {
      case Kind::PointerDown:
        if (ui) ui->QueuePointerDown(in.pointer, {in.x, in.y});
        break;
      case Kind::PointerUp:
        if (ui) ui->QueuePointerUp(in.pointer, {in.x, in.y});
        break;
      case Kind::PointerMove:
        if (ui) ui->QueuePointerMove(in.pointer, {in.x, in.y});
        break;
      case Kind::KeyDown:
        platform::Keyboard::QueueDown(static_cast<platform::Key>(in.key));
        break;
      case Kind::KeyUp:
        platform::Keyboard::QueueUp(static_cast<platform::Key>(in.key));
        break;
      case Kind::Host:
        hostDue_.push_back(in);
        break;
      case Kind::Call: {
        platform::SceneObject* target = platform::FindByReference(in.object);
        // A result of 0 counts as a call nothing took, and the replay stops there rather than run
        // on differently.
        if (!target || platform::InvokeOnObject(*target, in.operation, in.argument) == 0)
          throw std::invalid_argument("the recording calls \"" + in.operation + "\" on \"" + in.object +
                                      "\", which this run does not have");
        break;
      }
      case Kind::Resize:
        // With several resizes in one frame, the last one wins.
        resizeDue_ = std::pair<int, int>(static_cast<int>(in.x), static_cast<int>(in.y));
        break;
      case Kind::Focus:
        platform::Device::focused = in.key != 0;  // a level pauses when its window loses the focus
        break;
    }
  }
  return recorded;
}

std::vector<RecordedInput> ReplaySession::TakeHostMessages() {
  std::vector<RecordedInput> out;
  // The swap empties the queue, so each message is handed out once.
  out.swap(hostDue_);
  return out;
}

std::optional<std::pair<int, int>> ReplaySession::TakeResize() {
  auto r = resizeDue_;
  resizeDue_.reset();
  return r;
}

void ReplaySession::AfterFrame(float dt) {
  if (mode_ == Mode::Replay) return;
  inFrame_ = false;
  if (mode_ == Mode::Record) recorder_.EndFrame(dt);
  // A drive opened by a load at the end of frame 100 gets frame 101 as its first.
  if (drive_ && !driveOpenedInFrame_) driveRecorder_.EndFrame(dt);
  driveOpenedInFrame_ = false;
}

void ReplaySession::Write(const std::filesystem::path& path) {
  // Works on a copy, so recording can go on and be written again later.
  Recording out = data_;
  out.frames = recorder_.frames();
  WriteRecording(path, out);
}

}  // namespace app
