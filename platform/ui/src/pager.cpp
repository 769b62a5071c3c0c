/*
 * Shows one child of the object at a time. OnCreate, Next and Prev all end in ShowPage, which
 * settles page_, switches the children on and off, and calls Refresh to bring the arrows, the menu
 * focus and the label in line with it.
 */
#include "platform/ui/pager.h"

#include <string>

#include "platform/core/types.h"
#include "platform/ui/ui_system.h"

namespace platform {

void Pager::OnCreate() { ShowPage(0); }

int Pager::pageCount() const { return static_cast<int>(transform().childCount()); }

// More than one page is needed even with wrap, since a single page would only lead back to itself.
bool Pager::CanStepForward() const { return pageCount() > 1 && (wrap || page_ < pageCount() - 1); }
bool Pager::CanStepBack() const { return pageCount() > 1 && (wrap || page_ > 0); }

void Pager::ShowPage(int i) {
  const int count = pageCount();
  // Without pages the upper bound would be -1, so that case is handled apart.
  page_ = count == 0 ? 0 : static_cast<int>(Clamp(static_cast<float>(i), 0, static_cast<float>(count - 1)));
  // Hide first, then show: the page shown is never one of two at once, not even for its own callbacks.
  for (int p = 0; p < count; ++p)
    if (p != page_) transform().Child(static_cast<std::size_t>(p))->object().SetActive(false);
  if (count > 0) transform().Child(static_cast<std::size_t>(page_))->object().SetActive(true);
  Refresh();
}

void Pager::Next() { Step(1); }
void Pager::Prev() { Step(-1); }

void Pager::Step(int by) {
  const int count = pageCount();
  if (count == 0) return;
  int to = page_ + by;
  // Adding count keeps a step back from going negative: with 3 pages, page 0 gives (-1 + 3) % 3 =
  // 2. Without wrap, ShowPage clamps the -1 to 0.
  if (wrap) to = (to % count + count) % count;
  ShowPage(to);
}

void Pager::Refresh() {
  UiSystem* ui = UiSystem::Current();
  Button* focused = ui ? ui->focused() : nullptr;
  auto show = [&](Button* arrow, bool leads) {
    if (!arrow) return;
    arrow->interactable = leads;
    if (Image* image = arrow->object().Get<Image>()) image->color = leads ? arrowColor : stoppedColor;
  };
  show(prev.get(), CanStepBack());
  show(next.get(), CanStepForward());
  // The focus stays on the pager: from an arrow that now stops to the other one.
  if (focused && !focused->interactable && (focused == prev.get() || focused == next.get())) {
    Button* other = focused == prev.get() ? next.get() : prev.get();
    // When both arrows stop, the focus is left where it is, and UiSystem::Navigate replaces it
    // once the button is no longer a candidate.
    if (other && other->interactable) ui->Focus(other);
  }
  if (Text* t = label.get()) t->text = std::to_string(page_ + 1) + " / " + std::to_string(pageCount());
}

void RegisterPagerTypes() {
  TypeRegistry::Get().Register<Pager, Behaviour>("Pager", [](TypeBuilder<Pager>& t) {
    t.Field("wrap", &Pager::wrap);
    t.Field("prev", &Pager::prev);
    t.Field("next", &Pager::next);
    t.Field("label", &Pager::label);
    t.Field("arrowColor", &Pager::arrowColor);
    t.Field("stoppedColor", &Pager::stoppedColor);
    t.Operation("Next", &Pager::Next);
    t.Operation("Prev", &Pager::Prev);
    t.Operation("ShowPage", &Pager::ShowPage);
  });
}

}  // namespace platform
