// The way into the game from the shipped content: start-up routing, the consent answers and when they
// reach the file, the privacy-policy address, the language switch over every scene text, and the
// inscription car (its remarks, driving it, and standing still in the garage).
#include "game/startup/startup.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "../saved_game_fixture.h"
#include "game/game_types.h"
#include "game/progress/garage.h"
#include "game/startup/language.h"
#include "game/vehicle/car.h"
#include "game/vehicle/controls.h"
#include "game/world/world_types.h"
#include "platform/audio/clip_catalog.h"
#include "platform/content/content.h"
#include "platform/core/device.h"
#include "platform/core/log.h"
#include "platform/core/runtime.h"
#include "platform/core/time.h"
#include "platform/physics/body.h"
#include "platform/physics/collider.h"
#include "platform/physics/joint.h"
#include "platform/physics/physics.h"
#include "platform/render/sprite.h"
#include "platform/ui/widgets.h"

namespace {

using platform::Json;

/// The shipped content, plus test levels built from JSON under their own names.
class TestScenes : public platform::SceneSource {
 public:
  // Keeps a reference to the library, which must outlive this object, but copies its scene list so
  // that Add can extend it without touching the library.
  explicit TestScenes(platform::ContentLibrary& content) : content_(content) { list_ = content.buildList(); }
  void Add(const std::string& name, Json doc) {
    // A second document under the same name replaces the first, though the name is then listed
    // twice.
    extra_[name] = std::move(doc);
    list_.push_back(name);
  }
  const std::vector<std::string>& buildList() const override { return list_; }
  // The added documents are looked up first, so a test level hides a shipped scene of the same
  // name.
  void Build(const std::string& name, platform::Scene& scene) override {
    if (auto it = extra_.find(name); it != extra_.end())
      content_.BuildFromJson(it->second, name, scene);
    else
      content_.Build(name, scene);
  }

 private:
  platform::ContentLibrary& content_;
  std::vector<std::string> list_;
  std::map<std::string, Json> extra_;
};

// Runs the real content under a runtime that the tests step by hand. SetUp builds the parts in
// order of dependence, Restart swaps only the runtime and the store, and Run moves time on by
// whole frames.
class StartupTest : public test::SavedGameTest {
 protected:
  void SetUp() override {
    test::SavedGameTest::SetUp();
    // Every type: the title scene holds the demo drive's world too.
    game::RegisterGameTypes();
    // The car templates name their guns' shot clips.
    platform::ClipCatalog::Clear();
    platform::ClipCatalog::Load(std::filesystem::path(SCRAPDRIVE_GENERATED_DIR) / "sound");
    // A fatal failure here ends SetUp and skips the test body. TearDown still runs, and its reset
    // of the empty runtime_ does nothing.
    ASSERT_TRUE(sprites_.LoadFolder(std::string(SCRAPDRIVE_GENERATED_DIR) + "/art"))
        << "generated art missing";
    // The library comes before physics_ and scenes_: the physics settings are read from its
    // project data, and TestScenes keeps a reference to it.
    content_ = std::make_unique<platform::ContentLibrary>(std::string(SCRAPDRIVE_SOURCE_DIR) + "/content");
    physics_ =
        std::make_unique<platform::PhysicsWorld>(platform::ParsePhysicsSettings(content_->project().physics));
    scenes_ = std::make_unique<TestScenes>(*content_);
    // The device, the clock and the input flags are static, so values left by an earlier test in
    // the same process are put back before the runtime starts.
    platform::Device::SetLanguageCode("en");
    platform::Device::openUrl = nullptr;
    platform::Time::scale = 1;
    platform::Time::fixedStep = 0.02f;
    game::InputController::gas = false;
    game::InputController::brake = false;
    game::ConfigureStartup(content_->project().settings);
    StartRuntime();
  }
  void TearDown() override {
    // The runtime goes first, while the scene source and physics world it points to still exist
    // and before the base fixture takes down its own state.
    runtime_.reset();
    platform::Device::SetLanguageCode("en");
    game::InputController::gas = false;
    test::SavedGameTest::TearDown();
  }
  void StartRuntime() {
    // The old runtime is destroyed before the new one is constructed, so two are never alive
    // together. Assigning directly would construct the second while the first still existed.
    runtime_.reset();
    runtime_ = std::make_unique<platform::Runtime>();
    // The runtime gets plain pointers. The fixture keeps ownership of the scene source and the
    // physics world, and both are reused across restarts.
    runtime_->SetSceneSource(scenes_.get());
    runtime_->AddSubsystem(physics_.get());
  }
  /// A new process: class state reset, the store reopened (unsaved writes lost, as after a kill).
  void Restart() {
    // The scenes are torn down first, so no object from the old process is left when the store is
    // reopened and the class state reset.
    runtime_.reset();
    ReopenStore();
    NewProcess();
    StartRuntime();
  }
  void Run(float seconds) {
    // Rounds to the nearest whole frame, so the float division cannot lose one: 0.1 s is 6 frames
    // and 2.9 s is 174. Less than half a frame runs nothing.
    int frames = static_cast<int>(std::lround(seconds / kDt));
    for (int i = 0; i < frames; ++i) runtime_->Frame(kDt);
  }
  void Load(const std::string& name) {
    runtime_->LoadSceneNow(name);
    // Exactly one frame, enough for first-frame work. A test that waits for a scene change runs
    // further frames itself.
    Run(kDt);
  }
  /// Loads a scene and runs its first frame with the start-up loader switched off, so the scene stays.
  void LoadStill(const std::string& name) {
    runtime_->LoadSceneNow(name);
    // The loader must be disabled between building the scene and its first frame; after that frame
    // it could already have moved on to another scene. Scenes without a loader pass through
    // unchanged.
    if (auto* loader = platform::FindFirst<game::loading>()) loader->SetEnabled(false);
    Run(kDt);
    ASSERT_EQ(platform::ActiveSceneName(), name);
  }
  // Presses and releases the button with the same pointer number, as a real click does. The
  // handlers run inside the call, since tests read their effects straight afterwards without a
  // frame. A failed assertion leaves only this helper, not the calling test.
  static void Click(platform::SceneObject* button) {
    ASSERT_NE(button, nullptr);
    auto* b = button->Get<platform::Button>();
    ASSERT_NE(b, nullptr) << button->Path();
    b->PointerDown(0);
    b->PointerUp(0, true);
  }
  /// Every UI text in the scene by its object's path.
  std::map<std::string, std::string> SceneTexts() {
    std::map<std::string, std::string> out;
    // Two texts on one object share a path, and the later one found wins. The strings are copied,
    // so the map stays valid after the scene is gone.
    for (auto* t : platform::FindAll<platform::Text>()) out[t->object().Path()] = t->text;
    return out;
  }

  static constexpr float kDt = 1.0f / 60.0f;
  // Members are destroyed in reverse order, so the runtime goes before the scenes and physics it
  // points to, and the scenes before the content they refer to. Keep the order when adding
  // members.
  platform::SpriteCatalog sprites_;
  std::unique_ptr<platform::ContentLibrary> content_;
  std::unique_ptr<platform::PhysicsWorld> physics_;
  std::unique_ptr<TestScenes> scenes_;
  std::unique_ptr<platform::Runtime> runtime_;
};

TEST_F(StartupTest, StartupSceneIsFirstAndRoutesByTheStoredAnswer) {
  ASSERT_FALSE(content_->buildList().empty());
  EXPECT_EQ(content_->buildList().front(), "Startup");
  struct Case {
    const char* label;
    // A stored 0 has to behave like no value at all: both lead back to the question, and only 1
    // skips it.
    int stored;  // -1: absent
    const char* expected;
  } cases[] = {{"empty store", -1, "GDPR"}, {"stored 0", 0, "GDPR"}, {"answered", 1, "AppodealDemo"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Removes the value of the previous case, so that -1 really tests an absent key.
    store().DeleteAll();
    if (c.stored >= 0) store().SetInt("result_gdpr", c.stored);
    Load("Startup");
    // The target scene is not active right after loading, so six more frames let the start-up
    // loader finish the change.
    Run(0.1f);
    EXPECT_EQ(platform::ActiveSceneName(), c.expected);
  }
}

TEST_F(StartupTest, ConsentTextIsTheTitleFollowedByTheBody) {
  Load("GDPR");
  auto* gdpr = platform::FindFirst<game::GDPR>();
  ASSERT_NE(gdpr, nullptr);
  ASSERT_TRUE(gdpr->mainText);
  EXPECT_EQ(gdpr->mainString, game::GDPR::DefaultMainString());
  // The body starts with a space because it is joined directly to the title, with no separator
  // added between them.
  EXPECT_EQ(gdpr->mainString.front(), ' ');
  EXPECT_EQ(gdpr->mainText->text, "Appodeal Demo" + gdpr->mainString);
  for (const char* part : {"Appodeal", "device identifiers", "location", "relevant", "16"})
    EXPECT_NE(gdpr->mainString.find(part), std::string::npos) << part;
}

TEST_F(StartupTest, AnswersAreWrittenWithoutFlushAndKeptByTheNextFlush) {
  struct Case {
    const char* button;
    int consent;
    const char* shownPanel;
  } cases[] = {{"Canvas/Main/Yes", 1, "YesPanel"}, {"Canvas/Main/No", 0, "NoPanel"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.button);
    store().DeleteAll();
    // Makes the empty store the state on disk. Without this flush, Restart could bring back the
    // answer that the previous case had flushed.
    store().Save();

    // Killed right after answering: nothing reached the file, the question comes back.
    Load("GDPR");
    Click(platform::FindByReference(c.button));
    // result_gdpr records only that the question was answered, so it is 1 for both buttons. The
    // choice itself is in result_gdpr_sdk: 1 for Yes, 0 for No.
    EXPECT_EQ(store().GetInt("result_gdpr", -1), 1);
    EXPECT_EQ(store().GetInt("result_gdpr_sdk", -1), c.consent);
    // Shows that the click alone did not flush, which is what lets the Restart below lose the
    // answer.
    EXPECT_TRUE(store().HasUnsavedChanges());
    EXPECT_FALSE(platform::FindByReference("Canvas/Main")->activeInHierarchy())
        << "question panel still shown";
    auto* shown = platform::FindByReference(std::string("Canvas/") + c.shownPanel);
    ASSERT_NE(shown, nullptr);
    EXPECT_TRUE(shown->activeInHierarchy());
    Restart();
    Load("Startup");
    Run(0.1f);
    EXPECT_EQ(platform::ActiveSceneName(), "GDPR");

    // Answered, then any later flush: the answer is kept and later starts skip the question.
    Click(platform::FindByReference(c.button));
    // The same click as before, now on the question that the restart brought back. This flush is
    // the only difference, and both values must then survive the reopened store.
    game::FlushPrefs();
    Restart();
    EXPECT_EQ(store().GetInt("result_gdpr", -1), 1);
    EXPECT_EQ(store().GetInt("result_gdpr_sdk", -1), c.consent);
    Load("Startup");
    Run(0.1f);
    EXPECT_EQ(platform::ActiveSceneName(), "AppodealDemo");
  }
}

TEST_F(StartupTest, CloseLeadsToTheTitleAndAnUnansweredQuestionReturns) {
  Load("GDPR");
  Click(platform::FindByReference("Canvas/Main/Close"));
  Run(0.1f);
  EXPECT_EQ(platform::ActiveSceneName(), "AppodealDemo");
  // Closing must not count as an answer. The default of 0 lets an absent key pass as well as a
  // stored 0.
  EXPECT_EQ(store().GetInt("result_gdpr", 0), 0);
  // The title shows the game's name and has a play button bound to the garage.
  auto texts = SceneTexts();
  EXPECT_EQ(texts["Canvas/Title"], "SCRAPDRIVE");
  auto* menu = platform::FindFirst<game::TitleMenu>();
  ASSERT_NE(menu, nullptr);
  EXPECT_EQ(menu->playScene, "Garage");
  auto* play = platform::FindByReference("Canvas/Play")->Get<platform::Button>();
  ASSERT_EQ(play->onClick.size(), 1u);
  // The binding is data from the scene: an operation name and a target object. Renaming either
  // without the other would leave the button without its action, so both are checked.
  EXPECT_EQ(play->onClick[0].operation, "Play");
  EXPECT_EQ(play->onClick[0].target.get(), &menu->object());
}

TEST_F(StartupTest, PrivacyPolicyHeadlessLogsTheAddressAndOpensNothing) {
  std::vector<std::string> lines;
  // The sink writes into a local vector, so it is removed right after the click, before that
  // vector can go out of scope.
  int sink = platform::Log::AddSink([&](platform::LogLevel, std::string_view l) { lines.emplace_back(l); });
  Load("GDPR");
  Click(platform::FindByReference("Canvas/Main/PrivacyPolicy"));
  platform::Log::RemoveSink(sink);
  const std::string url = content_->project().settings.at("privacyPolicyUrl").get<std::string>();
  EXPECT_EQ(url.rfind("https://", 0), 0u);
  EXPECT_EQ(game::PrivacyPolicyUrl(), url);
  // Compares whole log lines, so the address must appear complete and with nothing after it.
  EXPECT_NE(std::find(lines.begin(), lines.end(), "open URL: " + url), lines.end());

  // With an opener installed (the app's SDL call) it gets exactly that address.
  std::vector<std::string> opened;
  // This callback also refers to a local vector and is stored in a static, so it is cleared as
  // soon as the click is done.
  platform::Device::openUrl = [&](const std::string& u) { opened.push_back(u); };
  Click(platform::FindByReference("Canvas/Main/PrivacyPolicy"));
  platform::Device::openUrl = nullptr;
  EXPECT_EQ(opened, std::vector<std::string>{url});
}

TEST_F(StartupTest, PrivacyPolicySettingTakesOnlyAnHttpsAddress) {
  for (const char* bad : {"file:///etc/passwd", "javascript:alert(1)", "https://x.org/a b",
                          "https://x.org/\"q", "http://x.org", "https://", ""}) {
    SCOPED_TRACE(bad);
    EXPECT_THROW(game::ConfigureStartup({{"privacyPolicyUrl", bad}}), platform::ContentError);
    // SetUp had already configured the project's address, so an empty result on the first pass
    // shows that a refused value clears the old address and does not leave it in use.
    EXPECT_EQ(game::PrivacyPolicyUrl(), "");
  }
  // The wrong JSON type is refused with the same error as a bad address. Leaving the setting out
  // is allowed, as the next call shows, although an empty string is not.
  EXPECT_THROW(game::ConfigureStartup({{"privacyPolicyUrl", 7}}), platform::ContentError);
  // Without an address the button opens nothing.
  game::ConfigureStartup(Json::object());
  std::vector<std::string> opened;
  platform::Device::openUrl = [&](const std::string& u) { opened.push_back(u); };
  // Built on its own, outside any scene, so the handler has to cope without an owning object when
  // there is no address.
  game::GDPR gdpr;
  gdpr.onPLClick();
  platform::Device::openUrl = nullptr;
  EXPECT_TRUE(opened.empty());
}

TEST_F(StartupTest, LanguageFollowsTheDevice) {
  struct Case {
    // Later codes show whether the flag is kept: after "ru", "de" leaves it true but "en" clears
    // it. "ru_RU" counts as Russian, so a region suffix does not matter.
    std::vector<const char*> codes;  // one Language created per code, in order
    bool rus;
  } cases[] = {{{"en"}, false},      {{"ru"}, true},        {{"de"}, false},
               {{"ru", "de"}, true}, {{"ru", "en"}, false}, {{"ru_RU"}, true}};
  for (const Case& c : cases) {
    // Clears the flag between cases. Without it the "de" case would still see true from the "ru"
    // case before it, because German does not clear the flag.
    NewProcess();
    std::string label;
    for (const char* code : c.codes) {
      label += std::string(code) + " ";
      platform::Device::SetLanguageCode(code);
      auto obj = std::make_unique<platform::SceneObject>("Lang");
      obj->Add<game::Language>();
      runtime_->AddToScene(std::move(obj));
    }
    // Checked without running a frame, so Language must set the flag as soon as its object joins
    // the scene.
    EXPECT_EQ(game::Language::rus, c.rus) << label;
  }
}

TEST_F(StartupTest, RussianSwitchesEveryFittedTextAndGermanLeavesEnglish) {
  for (const char* scene : {"Startup", "GDPR", "AppodealDemo"}) {
    SCOPED_TRACE(scene);
    // Keeps the consent question unanswered for every scene and every language pass.
    store().SetInt("result_gdpr", 0);
    // English as authored.
    NewProcess();
    platform::Device::SetLanguageCode("en");
    LoadStill(scene);
    // A snapshot of the authored texts, used twice: German must match it exactly, and Russian must
    // differ from it wherever there is a fitter.
    auto english = SceneTexts();
    // German leaves every text English.
    NewProcess();
    platform::Device::SetLanguageCode("de");
    LoadStill(scene);
    EXPECT_EQ(SceneTexts(), english);
    EXPECT_FALSE(game::Language::rus);
    // Russian: each fitted text shows its Russian version; only the game's name stays as it is.
    NewProcess();
    platform::Device::SetLanguageCode("ru");
    LoadStill(scene);
    EXPECT_TRUE(game::Language::rus);
    auto russian = SceneTexts();
    // Guards against an empty pass: with no fitters in the scene, the comparisons inside the loop
    // would succeed without having tested a translation.
    int fitted = 0;
    for (auto* t : platform::FindAll<platform::Text>()) {
      std::string path = t->object().Path();
      if (auto* fitter = t->object().Get<game::LanguageFitter>()) {
        ++fitted;
        EXPECT_EQ(t->text, fitter->text) << path;
        // Catches a fitter whose Russian text was left as a copy of the English one, which the
        // comparison before it would accept.
        EXPECT_NE(t->text, english[path]) << path;
      } else if (!t->text.empty()) {
        // A new visible text without a fitter fails here, so each one added to these scenes needs
        // a Russian version. Empty texts are exempt.
        EXPECT_EQ(t->text, "SCRAPDRIVE") << path << " has no Russian version";
      }
    }
    EXPECT_GT(fitted, 0);
    if (std::string(scene) == "GDPR") {
      EXPECT_EQ(russian["Canvas/Main/Yes/Label"], "ДА");
      EXPECT_EQ(russian["Canvas/Main/No/Label"], "НЕТ");
      EXPECT_EQ(russian["Canvas/Main/Question"].rfind("Appodeal Demo ", 0), 0u);
    }
    if (std::string(scene) == "AppodealDemo") {
      EXPECT_EQ(russian["Canvas/Play/Label"], "ИГРАТЬ");
    }
  }
}

TEST_F(StartupTest, FitterPrefersRichUiTextThenWorldTextThenPlainText) {
  // Sets the flag directly, so the test needs no Language object and does not depend on the device
  // code.
  game::Language::rus = true;
  auto root = std::make_unique<platform::SceneObject>("Root");
  auto* both = root->CreateChild("PlainAndWorld");
  // The plain text is added first, so the world text can win only by its kind and not by its
  // position on the object.
  auto* plain = both->Add<platform::Text>();
  plain->text = "plain";
  auto* world = both->Add<platform::WorldText>();
  world->text = "world";
  both->Add<game::LanguageFitter>()->text = "RU";
  auto* rich = root->CreateChild("Rich");
  auto* richPlain = rich->Add<platform::Text>();
  richPlain->text = "plain";
  // The rich text is the second one on its object, so the fitter has to look past the first Text
  // it finds.
  auto* richText = rich->Add<platform::Text>();
  richText->rich = true;
  richText->text = "rich";
  rich->Add<game::LanguageFitter>()->text = "RU";
  auto* none = root->CreateChild("None");
  // A fitter with no text beside it must get through its first frame without failing.
  none->Add<game::LanguageFitter>()->text = "RU";
  // Only ownership of the root moves; the objects stay where they are, so the component pointers
  // taken above remain valid for the checks.
  runtime_->AddToScene(std::move(root));
  Run(kDt);
  EXPECT_EQ(world->text, "RU");
  EXPECT_EQ(plain->text, "plain");
  EXPECT_EQ(richText->text, "RU");
  EXPECT_EQ(richPlain->text, "plain");
}

// ---- The inscription car ----

Json TestLevel() {
  // The ground is 1 high and centred at y = -0.5, which puts its top at y = 0, with the spawn
  // point 1.2 above it. It reaches from x = -100 to 300, leaving plenty of room for the drive. The
  // inscription has its own "texto" entry, apart from the three cars.
  return Json::parse(R"({"objects": [
    {"name": "Ground", "tag": "GROUND", "position": [100, -0.5],
     "components": [{"type": "BoxCollider", "size": [400, 1], "friction": 1}]},
    {"name": "Lang", "components": [{"type": "Language"}]},
    {"name": "CarSpawn", "position": [0, 1.2],
     "components": [{"type": "SpawnCar", "cars": [{"template": "Car_1"}, {"template": "Car_2"}, {"template": "Car_3"}],
                     "texto": {"template": "Texto"}}]}
  ]})");
}

TEST_F(StartupTest, InscriptionDrivesLikeACarAndSaysTheDrivingRemarkAfterThreeSeconds) {
  scenes_->Add("Map_9", TestLevel());
  for (const char* code : {"en", "ru"}) {
    SCOPED_TRACE(code);
    NewProcess();
    platform::Device::SetLanguageCode(code);
    // Car indices start at 0, so the count is one past the last car, and that index selects the
    // inscription. It must be stored before the level loads, because the spawner places its object
    // during loading.
    store().SetInt("curCar", game::Garage::countCars());
    // Loads without the extra frame that Load runs, so the timing below starts from zero.
    runtime_->LoadSceneNow("Map_9");
    auto* texto = platform::FindFirst<game::Texto>();
    ASSERT_NE(texto, nullptr) << "the spawner placed no inscription";
    auto* car = texto->object().Get<game::Car>();
    ASSERT_NE(car, nullptr);
    ASSERT_TRUE(texto->mainText);
    EXPECT_EQ(game::Garage::indexCurrentCar(), game::Garage::countCars());
    const std::string remark = game::TextoRemarks::Driving(std::string(code) == "ru");
    // 174 frames, just short of the 180 that make three seconds. The 12 frames that follow bring
    // it to 186, so the remark has to appear between the two checks.
    Run(2.9f);
    EXPECT_EQ(texto->mainText->text, "TEXTO");
    Run(0.2f);
    EXPECT_EQ(texto->mainText->text, remark);

    // Gas drives it forward on its two letter wheels, in one piece and upright.
    EXPECT_EQ(car->wheelJoints.size(), 2u);
    float x0 = texto->transform().position().x;
    game::InputController::gas = true;
    Run(5.0f);
    // The flag is static, so it is released before the next language pass, whose car would
    // otherwise start with the gas held.
    game::InputController::gas = false;
    float x1 = texto->transform().position().x;
    EXPECT_GT(x1 - x0, 8.0f);
    EXPECT_LT(std::abs(car->angleCar), 45.0f);
    for (auto& piece : texto->objectsForDisable) {
      ASSERT_TRUE(piece);
      // Distance along x from the inscription's own position after the drive. A piece whose joint
      // had broken would fall behind by more than 2.
      float d = std::abs(piece->transform().position().x - x1);
      EXPECT_LT(d, 2.0f) << piece->name << " came loose";
    }
  }
  // The loop compares the shown text with the same function that supplies it, so a change of
  // wording would pass there. These literals pin the exact text in both languages.
  EXPECT_EQ(
      std::string(game::TextoRemarks::Driving(false)),
      "Stop, wait.. What? Do you want to use the text instead of a vehicle? Do you think it's okay? Well, "
      "congratulations, you drive the text..");
  EXPECT_EQ(
      std::string(game::TextoRemarks::Driving(true)),
      "Стоп, погоди ка.. Что? Ты хочешь использовать надпись вместо транспорта? Ты считаешь это нормально? "
      "Ну, поздравляю, ты едешь текстом..");
}

TEST_F(StartupTest, InscriptionStandsStillInTheGarageAndSaysTheUpgradeRemarkAfterPointThreeSeconds) {
  // Apart from the Language object the scene is empty, so nothing in it but its name marks it as
  // the garage.
  scenes_->Add("Garage",
               Json::parse(R"({"objects": [{"name": "Lang", "components": [{"type": "Language"}]}]})"));
  for (const char* code : {"en", "ru"}) {
    SCOPED_TRACE(code);
    NewProcess();
    platform::Device::SetLanguageCode(code);
    runtime_->LoadSceneNow("Garage");
    // The checks below follow with no frame in between, so the pieces must already be switched off
    // when Instantiate returns.
    platform::SceneObject* obj = platform::Instantiate(content_->Template("Texto"), platform::Vec2{0, 2}, 0);
    auto* texto = obj->Get<game::Texto>();
    ASSERT_NE(texto, nullptr);
    int withWheels = 0;
    for (auto& piece : texto->objectsForDisable) {
      ASSERT_TRUE(piece);
      // Both are off: no collider, so nothing can hit the piece, and no simulated body, so it does
      // not fall. Each piece must carry both components, as the pointers are used unchecked.
      EXPECT_FALSE(piece->Get<platform::Collider>()->enabled()) << piece->name;
      EXPECT_FALSE(piece->Get<platform::RigidBody>()->simulated()) << piece->name;
      auto wheels = piece->GetAll<platform::WheelJoint>();
      if (!wheels.empty()) {
        ++withWheels;
        // Only the piece that holds the wheels is checked for a fixed joint, and that joint has to
        // be off together with the wheel joints.
        EXPECT_FALSE(piece->Get<platform::FixedJoint>()->enabled());
        for (auto* w : wheels) EXPECT_FALSE(w->enabled());
      }
    }
    EXPECT_EQ(withWheels, 1);
    // No driving remark in the garage.
    Run(3.5f);
    // 3.5 s is past the three seconds after which the driving remark appears in a level, so the
    // unchanged text shows that it was held back here.
    EXPECT_EQ(texto->mainText->text, "TEXTO");

    const std::string remark = game::TextoRemarks::Upgrade(std::string(code) == "ru");
    // Starts the delayed switch by hand. After 15 frames (0.25 s) the old text must still stand,
    // and after 21 (0.35 s) the remark must show, which brackets the 0.3 s delay at 18 frames.
    texto->StartRoutine(texto->SwitchToUpgradeText(remark));
    Run(0.25f);
    EXPECT_EQ(texto->mainText->text, "TEXTO");
    Run(0.1f);
    EXPECT_EQ(texto->mainText->text, remark);
  }
  EXPECT_EQ(
      std::string(game::TextoRemarks::Upgrade(false)),
      "Are you serious? Do you do an improvement for an inscription? I think it's very strange, how do you "
      "imagine the upgrade of the inscription?");
  EXPECT_EQ(std::string(game::TextoRemarks::Upgrade(true)),
            "Ты серьезно? Ты делаешь улучшение для надписи? Мне кажется это очень странным, как ты себе "
            "представляешь апгрейд надписи?");
}

}  // namespace
