// Costs of the engine core: dispatching frames, resuming routines, copying templates, loading scenes.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

#include "platform/content/content.h"
#include "platform/core/behaviour.h"
#include "platform/core/class_state.h"
#include "platform/core/runtime.h"
#include "platform/core/types.h"

namespace {

using namespace platform;

// Google Benchmark cases that time engine operations one at a time. Every case builds its own
// World, which registers Idle, resets the class state and loads an empty scene from files in the
// temp folder. The case then prepares its objects or JSON, and only the loop over `state` is
// timed, so setup belongs above that loop. Sizes come from the Arg values at registration and are
// read back through state.range(0).
class Idle : public Behaviour {
 public:
  float speed = 1;
  Ref<SceneObject> target;
  void OnFrame() override {}
};

// Runs once for each World, so the same name is registered repeatedly within one process. The
// field names are the keys that the JSON in BM_CopyTemplate and BM_LoadScene uses; Rare needs no
// entry because it is only added from code.
void RegisterBenchTypes() {
  TypeRegistry::Get().Register<Idle, Behaviour>("Idle", [](TypeBuilder<Idle>& t) {
    t.Field("speed", &Idle::speed).Field("target", &Idle::target);
  });
}

std::filesystem::path BenchContent() {
  auto dir = std::filesystem::temp_directory_path() / "scrapdrive_bench_core";
  std::filesystem::create_directories(dir / "scenes");
  // The stream is a temporary, so the file is flushed and closed at the end of this statement,
  // before the content library is given the folder.
  std::ofstream(dir / "project.json") << R"({"scenes": ["Bench"]})";
  std::ofstream(dir / "scenes" / "Bench.json") << R"({"objects": []})";
  return dir;
}

// Member order matters: `content` is built first and destroyed last, so the scene source that `rt`
// points to outlives it. The constructor body registers the types and resets class state before it
// loads the scene.
struct World {
  World() : content(BenchContent()) {
    RegisterBenchTypes();
    ClassState::ResetAll();
    rt.SetSceneSource(&content);
    rt.LoadSceneNow("Bench");
  }
  ContentLibrary content;
  Runtime rt;
};

void BM_FrameWithEmptyBehaviours(benchmark::State& state) {
  World w;
  // 1,000 roots of 10 objects each, one behaviour per object.
  for (int r = 0; r < state.range(0) / 10; ++r) {
    auto root = std::make_unique<SceneObject>("Root");
    root->Add<Idle>();
    // Nine children and the root make 10 objects, so Arg(10000) gives 1,000 roots. A count that is
    // not a multiple of 10 is rounded down, while the label still shows the full number.
    for (int c = 0; c < 9; ++c) root->CreateChild("Child")->Add<Idle>();
    w.rt.AddToScene(std::move(root));
  }
  for (auto _ : state) w.rt.Frame(1.0f / 60.0f);
  state.SetLabel(std::to_string(state.range(0)) + " behaviours, per frame");
}
BENCHMARK(BM_FrameWithEmptyBehaviours)->Arg(10000)->Unit(benchmark::kMicrosecond);

// A component type that only one object carries, or none.
class Rare : public Component {};

/// A scene of `objects` objects (roots of 10, a behaviour on each); with `withRare`, one more object,
/// last in hierarchy order, carries the only Rare.
void FillForLookups(World& w, int objects, bool withRare) {
  for (int r = 0; r < objects / 10; ++r) {
    auto root = std::make_unique<SceneObject>("Root");
    root->Add<Idle>();
    for (int c = 0; c < 9; ++c) root->CreateChild("Child")->Add<Idle>();
    w.rt.AddToScene(std::move(root));
  }
  // Adds the root Last and its child Deepest after all the others, so the Rare sits below the
  // final root rather than on it.
  if (withRare) w.rt.AddToScene(std::make_unique<SceneObject>("Last"))->CreateChild("Deepest")->Add<Rare>();
}

void BM_FindFirstLastInOrder(benchmark::State& state) {
  World w;
  FillForLookups(w, static_cast<int>(state.range(0)), true);
  // DoNotOptimize keeps the compiler from dropping a look-up whose result nothing else uses.
  for (auto _ : state) benchmark::DoNotOptimize(FindFirst<Rare>());
  state.SetLabel(std::to_string(state.range(0)) + " objects, the only Rare last, per look-up");
}
BENCHMARK(BM_FindFirstLastInOrder)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kNanosecond);

void BM_FindFirstAbsent(benchmark::State& state) {
  World w;
  FillForLookups(w, static_cast<int>(state.range(0)), false);
  // Nothing matches, so there is no hit at which the look-up could stop early; apart from that the
  // scene is filled as in BM_FindFirstLastInOrder.
  for (auto _ : state) benchmark::DoNotOptimize(FindFirst<Rare>());
  state.SetLabel(std::to_string(state.range(0)) + " objects, no Rare, per look-up");
}
BENCHMARK(BM_FindFirstAbsent)->Arg(1000)->Arg(10000)->Arg(100000)->Unit(benchmark::kNanosecond);

void BM_GetOnAnObject(benchmark::State& state) {
  World w;
  SceneObject* o = w.rt.AddToScene(std::make_unique<SceneObject>("Many"));
  for (int i = 0; i < 8; ++i) o->Add<Idle>();
  // Added after the eight Idle, so a search in the order of adding passes all of them first.
  o->Add<Rare>();
  for (auto _ : state) benchmark::DoNotOptimize(o->Get<Rare>());
  state.SetLabel("Get<T> past 8 other components, per look-up");
}
BENCHMARK(BM_GetOnAnObject)->Unit(benchmark::kNanosecond);

void BM_ToggleASubtree(benchmark::State& state) {
  World w;
  FillForLookups(w, static_cast<int>(state.range(0)), true);
  benchmark::DoNotOptimize(FindAll<Idle>());  // the index keeps Idle's list from here on
  // With Arg(1000) there are 100 filled roots plus Last, so 101 / 2 picks index 50: a full root
  // with nine children, not Last.
  SceneObject* middle = w.rt.scene().roots()[w.rt.scene().roots().size() / 2].get();
  for (auto _ : state) {
    // Each iteration makes both changes and leaves the subtree active, so every iteration starts
    // from the same state and the time covers the pair.
    middle->SetActive(false);
    middle->SetActive(true);
  }
  state.SetLabel(std::to_string(state.range(0)) +
                 " objects: a 10-object subtree in the middle switched off and on (index kept)");
}
BENCHMARK(BM_ToggleASubtree)->Arg(1000)->Arg(100000)->Unit(benchmark::kMicrosecond);

void BM_FrameWithHooklessComponents(benchmark::State& state) {
  World w;
  // Like the ground of a level: many components that override no per-frame hook, and one that does.
  FillForLookups(w, 10, false);
  // These roots come on top of the 10 Idle objects above: Arg(10000) adds 10,000 Rare, none of
  // which overrides a hook.
  for (int r = 0; r < state.range(0) / 10; ++r) {
    auto root = std::make_unique<SceneObject>("Piece");
    root->Add<Rare>();
    for (int c = 0; c < 9; ++c) root->CreateChild("Child")->Add<Rare>();
    w.rt.AddToScene(std::move(root));
  }
  for (auto _ : state) w.rt.Frame(1.0f / 60.0f);
  state.SetLabel(std::to_string(state.range(0)) + " components without hooks + 10 behaviours, per frame");
}
BENCHMARK(BM_FrameWithHooklessComponents)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Never finishes: it waits for the next frame again after each resume, so it costs one resume per
// frame.
Routine Ticker() {
  for (;;) co_await Wait::NextFrame();
}
// At 1/60 s a frame the wait lasts 60 billion frames, so this routine stays asleep for the whole
// measurement.
Routine Sleeper() { co_await Wait::Seconds(1e9); }

void BM_FrameWithWaitingRoutines(benchmark::State& state) {
  World w;
  SceneObject* o = w.rt.AddToScene(std::make_unique<SceneObject>("Owner"));
  auto* b = o->Add<Idle>();
  // Odd indices get a Ticker and even ones a Sleeper: Arg(1000) starts 500 of each, all on one
  // behaviour.
  for (int i = 0; i < state.range(0); ++i) b->StartRoutine(i % 2 ? Ticker() : Sleeper());
  for (auto _ : state) w.rt.Frame(1.0f / 60.0f);
  state.SetLabel(std::to_string(state.range(0)) + " routines (half resumed each frame), per frame");
}
BENCHMARK(BM_FrameWithWaitingRoutines)->Arg(1000)->Unit(benchmark::kMicrosecond);

void BM_CopyTemplate(benchmark::State& state) {
  World w;
  // A 50-object template: a root with 7 branches of 7, each with a behaviour referring to the root.
  Json doc = {{"components", Json::array({{{"type", "Idle"}}})}, {"children", Json::array()}};
  for (int i = 0; i < 7; ++i) {
    // The branch itself has no component. With its 6 leaves it makes 7 objects, so the template
    // holds 1 + 7 * 7 = 50 objects and 43 Idle (the root and 42 leaves).
    Json branch = {{"name", "B" + std::to_string(i)}, {"children", Json::array()}};
    for (int j = 0; j < 6; ++j)
      branch["children"].push_back(
          {{"name", "L" + std::to_string(j)},
           {"components", Json::array({{{"type", "Idle"}, {"target", {{"path", ""}}}}})}});
    doc["children"].push_back(branch);
  }
  const SceneObject& tmpl = w.content.AddTemplate("Fifty", doc, "Fifty.json");
  for (auto _ : state) {
    SceneObject* copy = Instantiate(tmpl, Vec2{0, 0}, 0);
    Destroy(copy);
    // Being inside the loop, the frame also counts any work that Destroy leaves to it, and copies
    // do not pile up between iterations.
    w.rt.Frame(1.0f / 60.0f);
  }
  state.SetLabel("copy + destroy of a 50-object template, plus one frame");
}
BENCHMARK(BM_CopyTemplate)->Unit(benchmark::kMicrosecond);

void BM_LoadScene(benchmark::State& state) {
  World w;
  Json doc = {{"objects", Json::array()}};
  for (int r = 0; r < state.range(0) / 10; ++r) {
    Json root = {{"name", "R" + std::to_string(r)}, {"position", {r, 0}}, {"children", Json::array()}};
    for (int c = 0; c < 9; ++c)
      root["children"].push_back({{"name", "C" + std::to_string(c)},
                                  {"components", Json::array({{{"type", "Idle"}, {"speed", c}}})}});
    doc["objects"].push_back(root);
  }
  // Serialized once outside the loop, so parsing is timed but dumping is not.
  std::string text = doc.dump();
  for (auto _ : state) {
    // A new Scene each time means building starts from empty; its destruction at the end of the
    // iteration is timed too.
    Scene scene("Big");
    w.content.BuildFromJson(Json::parse(text), "Big.json", scene);
    benchmark::DoNotOptimize(scene.roots().size());
  }
  state.SetLabel(std::to_string(state.range(0)) + "-object scene: parse + build");
}
BENCHMARK(BM_LoadScene)->Arg(2000)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
