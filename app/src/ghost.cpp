/*
 * Races the player against a stored drive: while a level runs, the car's poses are sampled into
 * track_ and translucent copies of its sprites are moved along best_. OnSceneLoaded clears the
 * per-level state, and the first OnCamera call that finds a car runs Begin, which fetches the best
 * track and may build the ghost. Later calls sample, move the ghost and, once the result is shown,
 * compare the times and call Finish. The flags begun_ and ended_ keep these stages in order, and a
 * drive left early is closed as unfinished by the next scene load or by the destructor.
 */
#include "app/src/ghost.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "app/src/drives.h"
#include "app/src/replay.h"
#include "game/level/level_manager.h"
#include "game/level/ui.h"
#include "game/vehicle/car.h"
#include "platform/core/log.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text.h"
#include "platform/ui/widgets.h"

namespace app {
namespace {

constexpr float kGhostAlpha = 0.35f;

/// The sampled objects of a car: its root, then its direct children that carry a body.
std::vector<platform::SceneObject*> CarParts(game::Car& car) {
  // The root comes first, so index 0 means the car itself wherever this list is used; BuildGhost
  // relies on that. Inactive children are skipped, so the count can change during a drive.
  std::vector<platform::SceneObject*> parts{&car.object()};
  for (auto& child : car.object().children())
    if (child->activeSelf() && child->Get<platform::RigidBody>()) parts.push_back(child.get());
  return parts;
}

/// The best drive of `map` kept in `folder`: its recording's pose track, when it has one.
std::optional<PoseTrack> ReadBest(const std::filesystem::path& folder, const std::string& map) {
  std::error_code ec;
  const std::filesystem::path file = DriveFile(folder, map, true);
  // Having no file yet is ordinary, so it gives no warning; the error_code overload also makes a
  // failed lookup count as no file instead of throwing.
  if (!std::filesystem::exists(file, ec)) return std::nullopt;
  // A bad file is only a missing ghost, said once; the next best drive replaces it.
  auto ignore = [&](const std::string& why) -> std::optional<PoseTrack> {
    platform::Log::Warning("ignored the ghost of " + map + ": " + why);
    return std::nullopt;
  };
  try {
    Recording recording = ReadRecording(file);
    if (!recording.track)
      return ignore(file.string() + ": a whole run's recording, not one drive of a level");
    if (recording.track->map != map)
      return ignore(file.string() + ": a drive of " + recording.track->map + ", not of " + map);
    return std::move(recording.track);
  } catch (const RecordingError& e) {
    // ReadRecording already puts the path into its own messages; other exceptions get it added
    // below.
    return ignore(e.what());
  } catch (const std::exception& e) {
    return ignore(file.string() + ": " + e.what());
  }
}

}  // namespace

std::filesystem::path DrivesFolder(const std::filesystem::path& savePath) {
  std::filesystem::path p = savePath;
  // += extends the file name itself, so save.db gives save.db-drives; the / operator would make a
  // path below the save file.
  p += "-drives";
  return p;
}

GhostRace::~GhostRace() {
  if (begun_ && !ended_) Finish(false);  // the run ended inside the level
}

void GhostRace::OnSceneLoaded(platform::Scene&) {
  if (begun_ && !ended_) Finish(false);  // left the level (garage, restart) before its end
  inLevel_ = begun_ = ended_ = shown_ = differenceShown_ = haveBest_ = false;
  ghostParts_.clear();
  differenceText_.reset();
  levelTime_ = 0;
}

void GhostRace::Begin() {
  begun_ = true;
  map_ = platform::ActiveSceneName();
  start_ = platform::Time::now;
  track_ = {};
  track_.map = map_;
  for (auto* part : CarParts(*game::UI::ui->car)) track_.parts.push_back(part->name);
  std::optional<PoseTrack> best;
  if (replaying_) {
    if (nextRecorded_ < recorded_.size()) best = recorded_[nextRecorded_++];
  } else {
    best = ReadBest(folder_, map_);
  }
  // One entry goes in per drive, even an empty one, because UseRecorded hands the tracks back by
  // position. The push has to come before best is moved from below.
  read_.push_back(best);
  if (!best) return;
  best_ = std::move(*best);
  haveBest_ = best_.map == map_ && best_.finishTime >= 0;
  // Ghost parts take their poses from best_ by index, so the part names and their order must match
  // this car's. haveBest_ stays set without a ghost, so the time difference is still measured when
  // show_ is off.
  if (haveBest_ && show_ && best_.parts == track_.parts) BuildGhost();
}

void GhostRace::BuildGhost() {
  platform::Runtime* rt = platform::Runtime::Current();
  if (!rt) return;
  auto parts = CarParts(*game::UI::ui->car);
  for (std::size_t i = 0; i < parts.size(); ++i) {
    platform::SceneObject& part = *parts[i];
    auto root = std::make_unique<platform::SceneObject>("Ghost " + part.name);
    std::vector<platform::SpriteRenderer*> sprites;
    part.VisitTree(false, [&](const platform::SceneObject& o) {
      for (auto* s : o.GetAll<platform::SpriteRenderer>())
        if (s->enabled()) sprites.push_back(s);
      return true;
    });
    struct Placed {
      platform::SceneObject* object;
      platform::SpriteRenderer* from;
    };
    std::vector<Placed> placed;
    for (auto* s : sprites) {
      // The walk from the root also reaches sprites of the sampled children. Without this check
      // such a sprite would be copied twice: once fixed to the root's ghost and once under its own
      // part's.
      if (i == 0 && &s->object() != &part) {
        // A sprite on or below a sampled child belongs to that child's ghost.
        bool underChild = false;
        for (std::size_t k = 1; k < parts.size(); ++k)
          underChild = underChild || s->object().transform().IsChildOf(parts[k]->transform()) ||
                       &s->object() == parts[k];
        if (underChild) continue;
      }
      auto child = std::make_unique<platform::SceneObject>("Sprite");
      auto* copy = child->Add<platform::SpriteRenderer>();
      copy->sprite = s->sprite;
      copy->color = s->color;
      copy->color.a *= kGhostAlpha;
      copy->flipX = s->flipX;
      copy->flipY = s->flipY;
      copy->sortingLayer = s->sortingLayer;
      copy->sortingOrder = s->sortingOrder - 1;  // behind the player's car
      placed.push_back({root->AddChild(std::move(child)), s});
    }
    platform::SceneObject* ghost = rt->AddToScene(std::move(root));
    // The root is placed before its copies, since moving it afterwards would carry them along.
    // Each copy hangs directly below this root, so the source's accumulated scale goes in as the
    // local scale.
    ghost->transform().SetPosition(part.transform().position());
    ghost->transform().SetRotation(part.transform().rotation());
    for (auto& p : placed) {
      const platform::Transform& from = p.from->object().transform();
      p.object->transform().SetPosition(from.position());
      p.object->transform().SetRotation(from.rotation());
      p.object->transform().SetLocalScale(from.lossyScale());
    }
    ghostParts_.emplace_back(ghost);
  }
  shown_ = true;
}

// Closes the drive; ended_ then stops OnCamera from sampling or moving the ghost. A new best has
// to be strictly faster, so an equal time is not counted.
void GhostRace::Finish(bool finished) {
  ended_ = true;
  if (finished) track_.finishTime = static_cast<float>(levelTime_);
  // The drive keeper keeps this drive's recording as the map's best.
  if (finished && (!haveBest_ || track_.finishTime < best_.finishTime)) ++newBests_;
}

std::optional<PoseTrack> GhostRace::driven() const {
  if (!begun_) return std::nullopt;
  return track_;
}

void GhostRace::OnCamera() {
  game::UI* ui = game::UI::ui.get();
  if (!ui || ui->destroyPending() || !ui->car) return;
  if (!begun_) Begin();
  if (ended_) return;
  levelTime_ = platform::Time::now - start_;
  // Sample every step of level time that has passed.
  auto parts = CarParts(*ui->car);
  // Poses are stored in rows of one per part, so sampling pauses while the part count differs from
  // the one at the start. After n rows the next is due at n * kStep: a long frame adds several
  // rows with the same pose, and the 1e-9 keeps rounding from delaying a row that is due.
  if (parts.size() == track_.parts.size())
    while (static_cast<double>(track_.sampleCount()) * PoseTrack::kStep <= levelTime_ + 1e-9)
      for (auto* p : parts) {
        platform::Vec3 at = p->transform().position();
        track_.poses.push_back({at.x, at.y, p->transform().rotation()});
      }
  for (std::size_t i = 0; i < ghostParts_.size(); ++i)
    if (platform::SceneObject* g = ghostParts_[i].get()) {
      PoseTrack::Pose pose = best_.At(i, levelTime_);
      g->transform().SetPosition(platform::Vec2{pose.x, pose.y});
      g->transform().SetRotation(pose.rotation);
    }
  if (ui->resultShown()) {
    // The level's own state says whether the car reached the finish; the headline is in the
    // player's language.
    const game::LevelManager* finish = platform::FindFirst<game::LevelManager>();
    const bool finished = finish && finish->completed;
    if (finished && haveBest_) {
      // Negative means faster than the best: 28.5 against 30.0 shows as "-1.50 s" in green, and a
      // tie is green too.
      difference_ = levelTime_ - best_.finishTime;
      differenceShown_ = true;
      if (ui->p_LevelComplete) {
        auto label = std::make_unique<platform::SceneObject>("GhostDifference");
        auto* rect = label->Add<platform::RectTransform>();
        rect->anchorMin = rect->anchorMax = {0.5f, 1.0f};
        rect->pivot = {0.5f, 1.0f};
        rect->sizeDelta = {600, 80};
        auto* text = label->Add<platform::Text>();
        char buf[32];
        std::snprintf(buf, sizeof buf, "%+.2f s", difference_);
        text->text = buf;
        text->fontSize = 44;
        text->align = platform::TextAlign::Center;
        text->color =
            difference_ <= 0 ? platform::Color{0.3f, 1, 0.3f, 1} : platform::Color{1, 0.4f, 0.3f, 1};
        differenceText_ = platform::Ref<platform::Text>(text);
        ui->p_LevelComplete->AddChild(std::move(label));
        rect->SetAnchoredPosition({0, -20});
      }
    }
    Finish(finished);
  }
}

platform::Json GhostRace::Dump() const {
  // Null tells the report that this level had neither a ghost nor a comparison. The place written
  // below is that of the root's ghost, first in ghostParts_, and is left out once that object is
  // gone.
  if (!shown_ && !differenceShown_) return nullptr;
  platform::Json j = {{"shown", shown_}, {"levelTime", levelTime_}, {"bestTime", best_.finishTime}};
  if (!ghostParts_.empty())
    if (const platform::SceneObject* g = ghostParts_.front().get()) {
      platform::Vec3 at = g->transform().position();
      j["x"] = at.x;
      j["y"] = at.y;
      j["rotation"] = g->transform().rotation();
    }
  if (differenceShown_) {
    j["difference"] = difference_;
    j["text"] = differenceText_ ? differenceText_->text : std::string();
  }
  return j;
}

}  // namespace app
