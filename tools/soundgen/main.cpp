// soundgen OUTDIR: writes every game sound as OUTDIR/<id>.wav (22050 Hz, mono, 16-bit) and the
// catalogue OUTDIR/clips.json ({"clips": {id: {"file", "length", "frames", "loop"}}}), last, so a build
// that stopped halfway is redone.

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <nlohmann/json.hpp>

#include "platform/audio/sound_clip.h"
#include "sounds.h"

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: soundgen OUTDIR\n");
    return 2;
  }
  std::filesystem::path dir = argv[1];
  std::error_code ec;
  std::filesystem::create_directories(dir, ec);
  if (ec) {
    std::fprintf(stderr, "soundgen: cannot create %s: %s\n", dir.c_str(), ec.message().c_str());
    return 1;
  }
  nlohmann::json clips = nlohmann::json::object();
  for (const auto& clip : soundgen::GenerateAll()) {
    auto pcm = platform::SoundClip::FromFloat(clip.id, soundgen::kSampleRate, 1, clip.samples);
    std::string file = clip.id + ".wav";
    std::string error;
    if (!platform::SaveWav(pcm, dir / file, &error)) {
      std::fprintf(stderr, "soundgen: %s\n", error.c_str());
      return 1;
    }
    double seconds = static_cast<double>(pcm.Frames()) / soundgen::kSampleRate;
    clips[clip.id] = {{"file", file}, {"length", seconds}, {"frames", pcm.Frames()}, {"loop", clip.loop}};
  }
  std::ofstream out(dir / "clips.json", std::ios::trunc);
  out << nlohmann::json{{"sampleRate", soundgen::kSampleRate}, {"clips", clips}}.dump(2) << "\n";
  if (!out) {
    std::fprintf(stderr, "soundgen: cannot write %s\n", (dir / "clips.json").c_str());
    return 1;
  }
  return 0;
}
