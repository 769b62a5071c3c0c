#pragma once
// The UI subsystem: lays canvases out, draws them over the world, and turns pointer and key
// events into button, slider and world-object calls.
//
// Pointers: the mouse is pointer 0; each finger of a touch screen is its own pointer (ids from
// 1000 up); scripted input uses ids from 100000. Each frame's input phase lays the UI out and
// handles the events queued since the last one, in order. A press hit-tests top-down: the front-
// most element under the pointer that takes hits (an Image or Text with raycastTarget, a Button, a
// Slider) decides; its nearest Button or Slider (itself or an ancestor) takes the press, and
// anything else in front blocks it. A press that hits no UI goes to the world: the world picker
// names the object under it, and every WorldPointerTarget component there gets the press and later
// its release.
//
// Keys: each input phase, every ActionButton (platform/ui/input_map.h) presses its button while a key
// of its actions is held, as a finger would, if a finger could reach it (the button is the front-most
// taker of presses at its centre, on screen). Menus move a focus between the reachable buttons that
// do something when clicked: the D-pad and the left stick in four directions, the Up and Down keys and
// Tab (down) on a keyboard; Enter, Space and the pad's A press the focused button and release it when
// they are let go. A key that a reachable ActionButton uses drives that button instead of the focus.
// The focus appears with the first navigation key, is drawn as a frame around its button, hides at
// the next pointer press, and moves to the first button of whatever is in front when its own button
// can no longer be reached.

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/core/runtime.h"
#include "platform/render/renderer.h"
#include "platform/ui/widgets.h"

union SDL_Event;

namespace platform {

class UiSystem : public Subsystem, public OverlaySource {
 public:
  /// Draws through `renderer` (nullptr: laid out for a screen of the given size, drawn nowhere).
  explicit UiSystem(Renderer* renderer, int width = 1280, int height = 720);
  ~UiSystem() override;

  void OnInput() override;
  void BuildOverlay(DrawList& list, int screenW, int screenH) override;

  /// Queues pointer events for the next input phase (screen pixels, y down).
  void QueuePointerDown(int pointer, Vec2 screen);
  void QueuePointerUp(int pointer, Vec2 screen);
  void QueuePointerMove(int pointer, Vec2 screen);
  /// Sees every pointer event as the input phase handles it, in order: kind 0 down, 1 up, 2 move
  /// (moves only of a pointer that holds a press). Recordings listen here; empty: none.
  using PointerObserver = std::function<void(int kind, int pointer, Vec2 screen)>;
  void SetPointerObserver(PointerObserver observer) { observer_ = std::move(observer); }
  /// Turns one SDL event into pointer or keyboard input. A UI made with a renderer hears the window's
  /// events itself, once each: nobody else forwards them.
  void HandleSdlEvent(const SDL_Event& e);
  /// Whether the window's events reach the UI (on unless turned off; a replay plays recorded input
  /// and takes none from the window).
  void SetLiveInput(bool on) { liveInput_ = on; }

  /// Lays out every canvas for the current screen size.
  void Layout();
  /// The front-most element taking hits at a screen point, or nullptr.
  RectTransform* HitTest(Vec2 screen);

  /// The object under a world point for world pointer presses (the physics module supplies one
  /// that asks the colliders). Without one, presses that miss the UI go nowhere.
  using WorldPicker = std::function<SceneObject*(Vec2 world)>;
  void SetWorldPicker(WorldPicker picker) { picker_ = std::move(picker); }

  /// Every active, interactable button (and slider) on an active canvas as JSON:
  /// [{"path": "HUD/Gas", "components": ["RectTransform", "Image", "Button"],
  ///   "operations": ["GasDown", "GasUp"],
  ///   "bindings": [{"event": "down", "target": "Controls", "operation": "GasDown", "argument": ""}]}]
  /// (components: the registered type names of the object's components, in their order; rect: the
  /// object's bounding box on screen as [x, y, w, h] in screen pixels, y down).
  Json ListClickable();
  /// Every visible, non-empty UI text as JSON: [{"path", "text", "rect": [x, y, w, h]}], the rect being
  /// the box the text is drawn in on screen (it may reach past its own rect).
  Json ListTexts();

  /// Registers the --input actions `down`, `up` and `click` with one word, the target object (name,
  /// path or @Type): a pointer pressed, released, or both, at the centre of the target's rect,
  /// going through hit-testing like a finger would. And `finger-down N TARGET` and `finger-up N`: a
  /// touch screen's finger N put down at the target's centre and lifted there, sent as the window
  /// system's finger events through SDL's event queue.
  void RegisterInputActions();

  /// The focused button, or nullptr (no focus shown).
  Button* focused() const;
  /// Shows the focus on a button (nullptr hides it).
  void Focus(Button* button);
  /// Whether a finger could press the button now: it is active and interactable, its centre lies on
  /// screen and it is the front-most taker of presses there (call after Layout).
  bool Reachable(Button& button);

  int screenWidth() const;
  int screenHeight() const;
  static UiSystem* Current();

 private:
  struct Event {
    enum Kind { Down, Up, Move } kind;
    int pointer;
    Vec2 screen;
  };
  struct Press {
    Ref<Button> button;
    Ref<Slider> slider;
    Ref<SceneObject> world;
  };
  struct Element {
    RectTransform* rect;
    SceneObject* object;
  };
  void LayoutTree(SceneObject& o, const Affine& parentToScreen, Vec2 parentMin, Vec2 parentSize, float scale);
  void Handle(const Event& e);
  void DragSlider(Slider& s, Vec2 screen);
  Vec2 ScriptPoint(const std::string& target);
  void ServeKeys();
  void ServeActionButtons();
  void Navigate();
  std::vector<Button*> FocusCandidates();

  Renderer* renderer_;
  int width_, height_;
  std::vector<Event> queue_;
  std::map<int, Press> presses_;
  std::vector<Element> drawOrder_;
  WorldPicker picker_;
  PointerObserver observer_;
  int listener_ = 0;
  bool liveInput_ = true;
  std::map<std::int64_t, int> fingers_;  // touch finger id -> pointer id, while the finger is down
  int nextScriptPointer_ = 100000;
  std::map<std::string, int> scriptPointers_;
  std::map<std::string, Vec2> fingerPoints_;  // scripted fingers that are down, where they went down
  UiSystem* previous_ = nullptr;
  struct KeyPress {
    Ref<Button> button;
    int pointer;
  };
  std::vector<KeyPress> keyPresses_;  // buttons held by ActionButtons
  int nextKeyPointer_ = kKeyPointers;
  Ref<Button> focus_;
  bool focusShown_ = false;
  Ref<Button> focusPressed_;  // held by an activation key
  static constexpr int kFingerPointers = 1000;
  static constexpr int kFocusPointer = 199999;
  static constexpr int kKeyPointers = 200000;
};

}  // namespace platform
