// The game's item plug-ins: small behaviours that menus attach to layout items to swing cursors
// and arrows, pulse highlights and spin marks. Each only starts or writes the item's own tweens;
// the item's update advances them in the same frame.
#pragma once

#include <cstdint>

#include "core/ui/ui_item.h"

namespace tenvo::ui::plugin {

// The plug-in type numbers of Item::FindPlugin and Item::RemovePlugin.
inline constexpr int32_t kTypeCursorMotion = 0;
inline constexpr int32_t kTypeBlinkColor = 1;
inline constexpr int32_t kTypeRotate = 2;

// Moves an item back and forth on its translation tween. Modes: 0 a horizontal nudge, 1 a
// vertical nudge, 2 a rising fade, 3 a tap and 4 a bounce on the battle clock, 5 a left arrow and
// 6 a right arrow about the base X captured at the first update.
class CursorMotion final : public vrx::ui::ItemPlugin {
 public:
  explicit CursorMotion(int32_t newMode) : mode(newMode) {}
  ~CursorMotion() override = default;
  void PreUpdate(float dt, vrx::ui::Item* item, vrx::ui::Layout* layout) override;
  int32_t GetType() const override { return kTypeCursorMotion; }

  int32_t mode = 0;
  // Written by the owner: start the swing again from its origin; settle on the base (5, 6).
  bool restart = false;
  bool hold = false;
  bool captureBase = true;
  float baseX = 0.0f;
};

// Pulses an item: mode 3 its alpha, mode 4 its colour towards red, any other its specular colour
// (modes 0 to 2 with their own peaks and fade times). A stopped blink fades back and rests.
class BlinkColor final : public vrx::ui::ItemPlugin {
 public:
  BlinkColor(int32_t newMode, bool newStop) : mode(newMode), stop(newStop) {}
  ~BlinkColor() override = default;
  void PreUpdate(float dt, vrx::ui::Item* item, vrx::ui::Layout* layout) override;
  int32_t GetType() const override { return kTypeBlinkColor; }

  int32_t mode = 0;
  bool stop = false;
};

// Turns an item about its Z axis by `speed` radians per second, adding to its current rotation.
class Rotate final : public vrx::ui::ItemPlugin {
 public:
  explicit Rotate(float newSpeed) : speed(newSpeed) {}
  ~Rotate() override = default;
  void PreUpdate(float dt, vrx::ui::Item* item, vrx::ui::Layout* layout) override;
  int32_t GetType() const override { return kTypeRotate; }

  float speed = 0.0f;
};

}  // namespace tenvo::ui::plugin
