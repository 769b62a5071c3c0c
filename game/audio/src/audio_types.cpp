/*
 * Makes the game's sound components known to the type registry, after the platform's own audio
 * types, and pairs field names with the members that hold clips, templates and sound sets.
 */
#include "game/audio/car_sound.h"
#include "game/audio/sounds_manager.h"
#include "platform/core/types.h"
#include "platform/curve/curve_codec.h"

namespace game {

void RegisterAudioTypes() {
  platform::RegisterAudioTypes();
  auto& registry = platform::TypeRegistry::Get();
  registry.Register<SoundsManager, platform::Behaviour>("SoundsManager", [](auto& t) {
    t.Field("soundsCars", &SoundsManager::soundsCars);
    t.Field("carSound", &SoundsManager::carSound);
    t.Field("soundHolder", &SoundsManager::soundHolder);
    t.Field("soundHolder3D", &SoundsManager::soundHolder3D);
  });
  // No fields are listed, since the holder finds its source and installs its pitch function itself
  // at run time.
  registry.Register<SoundHolder, platform::Behaviour>("SoundHolder");
  registry.Register<SoundLauncher, platform::Behaviour>(
      "SoundLauncher", [](auto& t) { t.Field("clang", &SoundLauncher::clang); });
  registry.Register<AudioListenerHelper, platform::Behaviour>("AudioListenerHelper");
  registry.Register<CarSound, platform::Behaviour>("CarSound", [](auto& t) {
    t.Field("soundSet", &CarSound::soundSet);
    t.Field("curvePitch", &CarSound::curvePitch);
  });
}

}  // namespace game
