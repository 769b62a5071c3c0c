/*
 * Keeps one process-wide map from clip id to WAV file and hands out decoded clips. Load only
 * records paths from the JSON index; decoding waits until Find first asks for an id, and the map
 * then remembers the clip or the failure. The last function describes the audio components to the
 * type registry.
 */
#include "platform/audio/clip_catalog.h"

#include <fstream>
#include <stdexcept>

#include "platform/audio/components.h"
#include "platform/core/class_state.h"
#include "platform/core/log.h"

namespace platform {
namespace {
struct Entry {
  // Null until the first successful Find; a null clip with failed unset means the file has not
  // been tried yet.
  std::filesystem::path file;
  ClipRef clip;
  bool failed = false;
};
std::map<std::string, Entry>& Entries() {
  static std::map<std::string, Entry> entries;
  return entries;
}
}  // namespace

void ClipCatalog::Load(const std::filesystem::path& dir) {
  std::filesystem::path index = dir / "clips.json";
  std::ifstream in(index);
  if (!in) throw std::runtime_error(index.string() + ": cannot read the sound index");
  Json doc;
  try {
    doc = Json::parse(in);
  } catch (const Json::parse_error& e) {
    throw std::runtime_error(index.string() + ": " + e.what());
  }
  if (!doc.contains("clips") || !doc["clips"].is_object())
    throw std::runtime_error(index.string() + ": expected {\"clips\": {...}}");
  for (auto& [id, entry] : doc["clips"].items()) {
    if (!entry.contains("file") || !entry["file"].is_string())
      throw std::runtime_error(index.string() + ": clip \"" + id + "\" has no file");
    std::string file = entry["file"].get<std::string>();
    // The index names files beside it, never paths elsewhere.
    if (file.find('/') != std::string::npos || file == "..")
      throw std::runtime_error(index.string() + ": clip \"" + id + "\" names a path");
    // Assigning a fresh entry replaces one already stored under the same id, so its cached clip or
    // failure is forgotten. Ids from earlier loads that the new index lacks stay until Clear.
    Entries()[id] = Entry{dir / file, nullptr, false};
  }
}

void ClipCatalog::Clear() { Entries().clear(); }

bool ClipCatalog::Has(const std::string& id) { return Entries().count(id) != 0; }

// Returns null for an unknown id and for a file that would not decode. The failed mark makes a bad
// file cost one read and one warning, not one per call.
ClipRef ClipCatalog::Find(const std::string& id) {
  auto it = Entries().find(id);
  if (it == Entries().end()) return nullptr;
  Entry& e = it->second;
  if (!e.clip && !e.failed) {
    std::string error;
    if (auto clip = LoadWav(e.file, &error)) {
      // The clip is renamed while still mutable, since it is shared as const from the next line
      // on.
      clip->SetName(id);
      e.clip = std::make_shared<const SoundClip>(std::move(*clip));
    } else {
      e.failed = true;
      Log::Warning("sound clip \"" + id + "\" (" + e.file.string() + "): " + error);
    }
  }
  return e.clip;
}

void RegisterAudioTypes() {
  auto& registry = TypeRegistry::Get();
  registry.Register<SoundSource, Component>("SoundSource", [](TypeBuilder<SoundSource>& t) {
    t.Field("clip", &SoundSource::clip)
        .Field("loop", &SoundSource::loop)
        .Field("pitch", &SoundSource::pitch)
        .Field("volume", &SoundSource::volume)
        .Field("priority", &SoundSource::priority)
        .Field("spatial", &SoundSource::spatial)
        .Field("category", &SoundSource::category)
        .Field("playOnEnable", &SoundSource::playOnEnable)
        .Operation("Play", &SoundSource::Play)
        .Operation("Stop", &SoundSource::Stop);
  });
  registry.Register<SoundListener, Component>("SoundListener");
}

}  // namespace platform
