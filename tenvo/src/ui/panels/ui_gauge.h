// The bars that show a character's HP, EP and CP in menus and the battle HUD, and the meshing gear
// pair of the HUD. A gauge binds elements of a layout its owner created (a bar sprite, optionally a
// trailing damage bar and a number), eases the shown value towards a new one and crops the bars to
// it; the owner fills in the element pointers and margins, then steps the gauge every frame.
#pragma once

#include <cstdint>

#include "core/math/vrx_tween.h"

namespace vrx::ui {
class Circle;
class Item;
class Number;
class Sprite;
}  // namespace vrx::ui

namespace tenvo::ui {

// Number tints, red, green and blue in 0..1.
inline constexpr float kGaugeLowTint[3] = {1.0f, 142.0f / 255.0f, 142.0f / 255.0f};
inline constexpr float kGaugeFullTint[3] = {249.0f / 255.0f, 1.0f, 91.0f / 255.0f};

// The value and its bars. The gauge never owns its elements; the layout does.
class HPGaugeBase {
 public:
  HPGaugeBase() = default;
  HPGaugeBase(const HPGaugeBase&) = delete;
  HPGaugeBase& operator=(const HPGaugeBase&) = delete;
  virtual ~HPGaugeBase() = default;

  // Eases `displayed` along the running animation and redraws the bars.
  virtual void Update();

  // Redraws at once when the maximum changed. Owners call it before every SetValue.
  void SetMax(float newMax);
  // Shows `value` at once (duration 0 or less) or eases to it over `seconds`; a value equal to the
  // running target only moves the animation's start to the value shown now. Nothing while the
  // maximum is 0.
  void SetValue(float value, float seconds);
  // The owner's per-frame step; ends the animation (and hides the damage bar) once its time is up.
  void Advance(float dt);
  bool IsAnimating() const { return duration != 0.0f; }

  vrx::ui::Item* root = nullptr;
  vrx::ui::Sprite* bar = nullptr;
  // Behind `bar`, trailing the eased value; shown only while an animation runs.
  vrx::ui::Sprite* damageBar = nullptr;
  float duration = 0.0f;
  float elapsed = 0.0f;
  float max = 0.0f;
  // At or below this shown value the number is tinted low.
  float lowThreshold = -1.0f;
  float displayed = 0.0f;
  float target = 0.0f;
  float start = 0.0f;
  // A value strictly between empty and full fills at least minFillPx and leaves at least
  // endGapPx of the bar empty, so that it never reads as empty or full.
  float minFillPx = 1.0f;
  float endGapPx = 1.0f;
  // The bar fills along y instead of x.
  bool vertical = false;

 protected:
  // The share of a bar that `value` of `full` fills, kept off both ends by the pixel margins.
  float FillRatio(float value, float full) const;
  void ApplyRatio(vrx::ui::Sprite* sprite, float ratio) const;
};

// A gauge with the number of its shown value.
class HPGauge : public HPGaugeBase {
 public:
  void Update() override;

  vrx::ui::Number* number = nullptr;
};

// A CP gauge: `bar` carries the lower half of the maximum, `upperBar` the upper half.
class CPGauge : public HPGauge {
 public:
  void Update() override;

  vrx::ui::Sprite* upperBar = nullptr;
};

// The round CP display: two arcs, 0-100 and 100-200, and a number. The owner steps `value` with
// the tween's own Update before each Refresh.
class CPGaugeCircle {
 public:
  CPGaugeCircle() = default;
  CPGaugeCircle(const CPGaugeCircle&) = delete;
  CPGaugeCircle& operator=(const CPGaugeCircle&) = delete;
  virtual ~CPGaugeCircle() = default;

  // Glides to a new value (quadratic out), or lands on it when the duration is 0 or less or the
  // value is already the target.
  void SetValue(int32_t newValue, float seconds);
  // Writes the number, its tint and both arcs from the current value.
  void Refresh();

  vrx::ui::Circle* lowerArc = nullptr;
  vrx::ui::Circle* upperArc = nullptr;
  vrx::ui::Number* number = nullptr;
  // From this shown value on the number is tinted full; owners set it to the maximum.
  float fullThreshold = 0.0f;
  vrx::Tween<float> value;
};

// The warning over a member whose HP runs low: hidden above 40 % of the maximum (and without a
// maximum), sprite cell (0, 0) above 20 %, cell (1, 0) from 20 % down to 0. Nothing without a cover.
void ShowLowHpCover(vrx::ui::Item* cover, int32_t hp, int32_t maxHp);

// Two meshing gear images: the driving gear turns by its own tween or at a speed, and the partner
// turns the other way at the ratio of their tooth angles.
class GearPair {
 public:
  void Update(float dt);
  // Stops and turns both images back to angle 0.
  void Reset();

  vrx::ui::Item* gear = nullptr;
  vrx::ui::Item* partner = nullptr;
  // Radians between two teeth of each gear.
  float gearToothAngle = 0.0f;
  float partnerToothAngle = 0.0f;
  vrx::Tween<float> angle;
  // Radians per second, followed while speedMode is set.
  vrx::Tween<float> speed;
  bool speedMode = false;
};

}  // namespace tenvo::ui
