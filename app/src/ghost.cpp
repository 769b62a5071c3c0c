#include "app/src/ghost.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <system_error>

#include "app/src/replay.h"
#include "game/level/ui.h"
#include "game/vehicle/car.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/render/sprite_renderer.h"
#include "platform/render/text.h"
#include "platform/ui/widgets.h"

namespace app {
namespace {

constexpr char kMagic[4] = {'S', 'D', 'P', 'T'};
constexpr std::uint16_t kFormat = 1;
constexpr std::size_t kMaxParts = 64;
constexpr float kGhostAlpha = 0.35f;

void PutU32(std::vector<std::uint8_t>& b, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}
void PutF32(std::vector<std::uint8_t>& b, float f) { PutU32(b, std::bit_cast<std::uint32_t>(f)); }
void PutStr(std::vector<std::uint8_t>& b, const std::string& s) {
  PutU32(b, static_cast<std::uint32_t>(s.size()));
  b.insert(b.end(), s.begin(), s.end());
}

struct In {
  const std::vector<std::uint8_t>& b;
  std::size_t pos = 0;
  void Need(std::size_t n) const {
    if (n > b.size() - pos) throw RecordingError("truncated at byte " + std::to_string(b.size()));
  }
  std::uint32_t U32() {
    Need(4);
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i) v |= static_cast<std::uint32_t>(b[pos++]) << (8 * i);
    return v;
  }
  float F32() {
    float f = std::bit_cast<float>(U32());
    if (!std::isfinite(f)) throw RecordingError("a number out of range at byte " + std::to_string(pos - 4));
    return f;
  }
  std::string Str() {
    std::uint32_t n = U32();
    if (n > 256) throw RecordingError("a name too long at byte " + std::to_string(pos - 4));
    Need(n);
    std::string s(reinterpret_cast<const char*>(b.data() + pos), n);
    pos += n;
    return s;
  }
};

// Rotation is kept in 1/65536 turns: 0.0055 degrees, far below what shows on screen.
std::uint16_t PackAngle(float degrees) {
  double turns = platform::NormalizeAngle(degrees) / 360.0;
  return static_cast<std::uint16_t>(static_cast<std::uint32_t>(std::lround(turns * 65536.0)) & 0xFFFF);
}
float UnpackAngle(std::uint16_t v) { return static_cast<float>(v * (360.0 / 65536.0)); }

/// The sampled objects of a car: its root, then its direct children that carry a body.
std::vector<platform::SceneObject*> CarParts(game::Car& car) {
  std::vector<platform::SceneObject*> parts{&car.object()};
  for (auto& child : car.object().children())
    if (child->activeSelf() && child->Get<platform::RigidBody>()) parts.push_back(child.get());
  return parts;
}

void WriteFile(const std::filesystem::path& path, const std::vector<std::uint8_t>& bytes) {
  std::error_code ec;
  std::filesystem::create_directories(path.parent_path(), ec);
  std::filesystem::path tmp = path;
  tmp += ".part";
  {
    std::ofstream out(tmp, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!out) return;  // a drive that cannot be kept is only a lost ghost, never a lost game
  }
  std::filesystem::rename(tmp, path, ec);
  if (ec) std::filesystem::remove(tmp, ec);
}

}  // namespace

PoseTrack::Pose PoseTrack::At(std::size_t part, double t) const {
  std::size_t n = sampleCount();
  if (n == 0 || part >= parts.size()) return {};
  double f = std::clamp(t / kStep, 0.0, static_cast<double>(n - 1));
  std::size_t i = static_cast<std::size_t>(f);
  std::size_t j = std::min(i + 1, n - 1);
  float u = static_cast<float>(f - static_cast<double>(i));
  const Pose& a = poses[i * parts.size() + part];
  const Pose& b = poses[j * parts.size() + part];
  float dr = std::remainder(b.rotation - a.rotation, 360.0f);
  return {a.x + (b.x - a.x) * u, a.y + (b.y - a.y) * u, a.rotation + dr * u};
}

std::vector<std::uint8_t> EncodePoseTrack(const PoseTrack& t) {
  std::vector<std::uint8_t> b(kMagic, kMagic + 4);
  b.push_back(kFormat & 0xFF);
  b.push_back(kFormat >> 8);
  PutStr(b, t.map);
  PutF32(b, PoseTrack::kStep);
  PutF32(b, t.finishTime);
  PutU32(b, static_cast<std::uint32_t>(t.parts.size()));
  for (auto& p : t.parts) PutStr(b, p);
  PutU32(b, static_cast<std::uint32_t>(t.sampleCount()));
  for (std::size_t i = 0; i < t.sampleCount() * t.parts.size(); ++i) {
    PutF32(b, t.poses[i].x);
    PutF32(b, t.poses[i].y);
    std::uint16_t a = PackAngle(t.poses[i].rotation);
    b.push_back(static_cast<std::uint8_t>(a));
    b.push_back(static_cast<std::uint8_t>(a >> 8));
  }
  return b;
}

PoseTrack DecodePoseTrack(const std::vector<std::uint8_t>& bytes) {
  if (bytes.size() < 6 || std::memcmp(bytes.data(), kMagic, 4) != 0)
    throw RecordingError("not a scrapdrive ghost");
  if ((bytes[4] | (bytes[5] << 8)) != kFormat)
    throw RecordingError("ghost format " + std::to_string(bytes[4] | (bytes[5] << 8)));
  In in{bytes, 6};
  PoseTrack t;
  t.map = in.Str();
  if (in.F32() != PoseTrack::kStep) throw RecordingError("a ghost of another sampling rate");
  t.finishTime = in.F32();
  std::uint32_t parts = in.U32();
  if (parts == 0 || parts > kMaxParts) throw RecordingError("a part count out of range");
  for (std::uint32_t i = 0; i < parts; ++i) t.parts.push_back(in.Str());
  std::uint32_t samples = in.U32();
  std::size_t poses = static_cast<std::size_t>(samples) * parts;
  if (poses > (bytes.size() - in.pos) / 10)
    throw RecordingError("truncated at byte " + std::to_string(bytes.size()));
  t.poses.resize(poses);
  for (auto& p : t.poses) {
    p.x = in.F32();
    p.y = in.F32();
    in.Need(2);
    p.rotation = UnpackAngle(static_cast<std::uint16_t>(bytes[in.pos] | (bytes[in.pos + 1] << 8)));
    in.pos += 2;
  }
  if (in.pos != bytes.size()) throw RecordingError("bytes after the end at byte " + std::to_string(in.pos));
  return t;
}

std::filesystem::path GhostFile(const std::filesystem::path& folder, const std::string& map, bool best) {
  return folder / (map + (best ? "-best.ghost" : "-last.ghost"));
}

std::filesystem::path DrivesFolder(const std::filesystem::path& savePath) {
  std::filesystem::path p = savePath;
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
  std::vector<std::uint8_t> bytes;
  if (replaying_) {
    if (nextRecorded_ < recorded_.size()) bytes = recorded_[nextRecorded_++];
  } else if (std::ifstream in(GhostFile(folder_, map_, true), std::ios::binary); in) {
    bytes.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }
  read_.push_back(bytes);
  if (bytes.empty()) return;
  try {
    best_ = DecodePoseTrack(bytes);
    haveBest_ = best_.map == map_ && best_.finishTime >= 0;
  } catch (const RecordingError&) {
    haveBest_ = false;  // a damaged ghost is only a missing ghost; the next best drive replaces it
  }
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

void GhostRace::Finish(bool finished) {
  ended_ = true;
  if (finished) track_.finishTime = static_cast<float>(levelTime_);
  if (replaying_) return;  // a replay keeps no drives
  WriteFile(GhostFile(folder_, map_, false), EncodePoseTrack(track_));
  if (finished && (!haveBest_ || track_.finishTime < best_.finishTime)) {
    WriteFile(GhostFile(folder_, map_, true), EncodePoseTrack(track_));
    ++newBests_;
  }
}

void GhostRace::OnCamera() {
  game::UI* ui = game::UI::ui.get();
  if (!ui || ui->destroyPending() || !ui->car) return;
  if (!begun_) Begin();
  if (ended_) return;
  levelTime_ = platform::Time::now - start_;
  // Sample every step of level time that has passed.
  auto parts = CarParts(*ui->car);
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
    bool finished = ui->txtMessage && ui->txtMessage->text == "Completed!";
    if (finished && haveBest_) {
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
