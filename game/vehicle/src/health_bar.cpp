/*
 * Shows the player's health as the width of a bar. OnBegin must run before SetValue, since it
 * measures the full width and finds the player.
 */
#include "game/vehicle/health_bar.h"

#include "game/enemies/player.h"
#include "game/world/limbs.h"
#include "platform/core/runtime.h"

namespace game {

// A stretched rect takes its width from its parent, recursively: a 400 wide parent, an anchor span
// of 0.5 and a sizeDelta of -20 give 180.
float RectWidth(const platform::RectTransform& rect) {
  if (rect.size().x > 0) return rect.size().x;
  const float span = rect.anchorMax.x - rect.anchorMin.x;
  if (span == 0) return rect.sizeDelta.x;
  float parentWidth = platform::Canvas::kReferenceWidth;
  if (const platform::SceneObject* parent = rect.object().parent())
    if (const auto* parentRect = parent->Get<platform::RectTransform>()) parentWidth = RectWidth(*parentRect);
  return parentWidth * span + rect.sizeDelta.x;
}

void Healthbar::OnBegin() {
  if (bar)
    if (const auto* rect = bar->Get<platform::RectTransform>()) {
      const float w = RectWidth(*rect);
      sizeX = w + w * -kKeptShare;
    }
  player = platform::FindFirst<Player>();
  PlayerStickPart::healthBar = this;
}

void Healthbar::SetValue() {
  if (!bar || !player) return;
  auto* rect = bar->Get<platform::RectTransform>();
  if (!rect) return;
  const float full = static_cast<float>(player->healthPoint);
  float s = full > 0 ? sizeX * static_cast<float>(player->currentHealthPoint) / full : 0.0f;
  // Health may go below 0; the bar then stays as short as at 0 instead of turning inside out.
  if (s < 0) s = 0;
  // With sizeX 200 and half health, s is 100: the width shrinks by 100 and the centre moves left
  // by 50, so the left end stays put.
  rect->sizeDelta = platform::Vec2{s - sizeX, 0};
  rect->SetAnchoredPosition(platform::Vec2{(s - sizeX) * 0.5f, 0});
}

}  // namespace game
