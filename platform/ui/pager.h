#pragma once
// A pager: shows one page at a time among the children of its object, and steps through them.
//
// The pages are the pager object's children, in order. Exactly one of them is active, the page shown;
// the pager makes every other page inactive. Next and Prev (operations, bound to the arrow buttons)
// step one page forward and back. At the first and the last page they stop there, unless `wrap` is
// set: then they go round from the last page to the first and back.
//
// The arrows `prev` and `next` show where a step leads: an arrow is interactable only while its step
// leads to another page, and its Image takes `arrowColor`, or `stoppedColor` while it stops. A stopped
// arrow takes no press (finger, key or menu focus). When a step stops the arrow that has the menu
// focus, the focus moves to the other arrow, so a gamepad player keeps their place on the pager.
// `label`, if set, reads "2 / 3" (the page shown, counted from 1, and the number of pages).

#include "platform/core/behaviour.h"
#include "platform/core/handle.h"
#include "platform/core/math.h"
#include "platform/ui/widgets.h"

namespace platform {

class Pager : public Behaviour {
 public:
  /// Go round at the ends instead of stopping.
  bool wrap = false;
  Ref<Button> prev;
  Ref<Button> next;
  /// "page / pages"; none: no label.
  Ref<Text> label;
  Color arrowColor{1, 1, 1, 1};
  Color stoppedColor{1, 1, 1, 0.3f};

  /// Shows the first page.
  void OnCreate() override;

  /// The page shown (0 .. pageCount() - 1), 0 without pages.
  int page() const { return page_; }
  /// The number of children of the pager's object.
  int pageCount() const;
  /// Whether Next, or Prev, leads to another page.
  bool CanStepForward() const;
  bool CanStepBack() const;

  /// Shows page i (clamped to the pages) and hides the others; refreshes the arrows and the label.
  void ShowPage(int i);
  /// One page forward or back: stops at the ends, or goes round with `wrap`.
  void Next();
  void Prev();

 private:
  void Step(int by);
  void Refresh();
  int page_ = 0;
};

/// Registers Pager. Called by RegisterUiTypes.
void RegisterPagerTypes();

}  // namespace platform
