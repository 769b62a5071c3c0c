#pragma once
// The game's sound clips by id, from the sound generator's output (clips.json beside the WAV files),
// and the content-file form of a clip field: its id as a string.

#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "platform/audio/sound_clip.h"
#include "platform/core/types.h"

namespace platform {

using ClipRef = std::shared_ptr<const SoundClip>;

class ClipCatalog {
 public:
  /// Reads `dir`/clips.json. Clips are decoded on first use. Throws std::runtime_error naming the file
  /// when the index is missing or malformed.
  static void Load(const std::filesystem::path& dir);
  /// Empties the catalog (tests, process start).
  static void Clear();
  static bool Has(const std::string& id);
  /// The clip, or nullptr for an unknown id or an unreadable file (logged once).
  static ClipRef Find(const std::string& id);
};

template <>
struct FieldCodec<ClipRef> : PlainCodec<ClipRef> {
  static void Load(const Json& j, ClipRef& v, FieldReader& r) {
    if (j.is_null()) {
      v.reset();
      return;
    }
    if (!j.is_string()) r.Fail("expected a sound clip id");
    std::string id = j.get<std::string>();
    if (!ClipCatalog::Has(id)) r.Fail("unknown sound clip \"" + id + "\"");
    v = ClipCatalog::Find(id);
    if (!v) r.Fail("sound clip \"" + id + "\" cannot be read");
  }
  static Json Dump(const ClipRef& v) { return v ? Json(v->Name()) : Json(nullptr); }
};

/// Registers SoundSource and SoundListener with their designer fields. Safe to call twice.
void RegisterAudioTypes();

}  // namespace platform
