// Where the poker table puts its cards, markers and cursor, and the item moves it makes with them;
// shared by the card table and the exchange.
#pragma once

#include "core/math/vrx_tween.h"
#include "core/ui/ui_item.h"

namespace tenvo::minigame::poker_places {

inline constexpr float kFadeSeconds = 0.1f;
// Player own slot i sits at x = 193 + 190 i; selected cards rise from 734 to 714.
inline constexpr float kPlayerHomeX = 193.0f;
inline constexpr float kCardPitch = 190.0f;
inline constexpr float kPlayerHomeY = 734.0f;
inline constexpr float kPlayerSelectedY = 714.0f;
inline constexpr float kDealerHomeX[2] = {1449.0f, 1259.0f};
inline constexpr float kDealerHomeY = 50.0f;

// The translation at once (no count), z kept.
inline void PlaceAtOnce(vrx::ui::Item* item, float x, float y) {
  if (item != nullptr) item->translation.Set(vmath::Vector3(x, y, item->translation.current.z));
}

inline void FadeTo(vrx::ui::Item* item, float alpha, float seconds) {
  if (item != nullptr) item->alpha.Start(alpha, seconds, vrx::kEasingLinear);
}

inline void MoveTo(vrx::ui::Item* item, float x, float y, float seconds) {
  if (item != nullptr) {
    item->StartTranslation(vmath::Vector3(x, y, item->translation.current.z), seconds, vrx::kEasingLinear);
  }
}

}  // namespace tenvo::minigame::poker_places
