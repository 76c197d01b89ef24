#include "ui/panels/ui_gauge.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

#include "core/ui/ui_circle.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_sprite.h"
#include "core/math/vrx_math.h"
#include "platform/vectormath/vectormath.h"

namespace tenvo::ui {
namespace {

// Two floats closer than this are the same value.
constexpr float kGaugeSameValue = 1.1920929e-7f;
// An empty arc begins at 212 degrees and a full one 103 degrees earlier, at 109.
constexpr float kArcEmptyBegin = 3.700098f;
constexpr float kArcSweep = 1.7976892f;
constexpr float kArcSpan = 100.0f;

const vmath::Vector3 kGaugeWhite(1.0f, 1.0f, 1.0f);

vmath::Vector3 GaugeTint(const float (&rgb)[3]) { return vmath::Vector3(rgb[0], rgb[1], rgb[2]); }

// Truncation towards zero, held inside the int32 range so that no float converts out of range.
int32_t TruncateGaugeValue(float value) {
  if (std::isnan(value)) return 0;
  if (value < -2147483520.0f) return INT32_MIN;
  if (value > 2147483520.0f) return INT32_MAX;
  return static_cast<int32_t>(value);
}

void ShowGaugeNumber(vrx::ui::Number* number, float value, const vmath::Vector3& tint) {
  if (number == nullptr) return;
  number->SetValue(TruncateGaugeValue(value));
  number->color.Set(tint);
}

}  // namespace

// ---- HPGaugeBase ----

float HPGaugeBase::FillRatio(float value, float full) const {
  // A gauge without a maximum draws nothing rather than dividing by it.
  if (!(full > 0.0f)) return 0.0f;
  float ratio = value / full;
  const float width = bar != nullptr ? bar->width : 0.0f;
  if (value > 0.0f && value != full && width != 0.0f) {
    const float highest = 1.0f - endGapPx / width;
    ratio = ratio > highest ? highest : std::max(ratio, minFillPx / width);
  }
  // A value below empty would otherwise mirror the bar's image.
  return std::max(ratio, 0.0f);
}

void HPGaugeBase::ApplyRatio(vrx::ui::Sprite* sprite, float ratio) const {
  if (sprite == nullptr) return;
  sprite->textureScale.Set(vertical ? vrx::Vector2(1.0f, ratio) : vrx::Vector2(ratio, 1.0f));
}

void HPGaugeBase::Update() {
  const float t = duration == 0.0f ? 1.0f : std::clamp(elapsed / duration, 0.0f, 1.0f);
  displayed = start + (target - start) * std::sin(t * vrx::kPi * 0.5f);
  if (damageBar != nullptr) {
    ApplyRatio(damageBar, FillRatio(displayed, max));
    ApplyRatio(bar, FillRatio(target, max));
  } else {
    ApplyRatio(bar, FillRatio(displayed, max));
  }
}

void HPGaugeBase::SetMax(float newMax) {
  if (newMax == max) return;
  max = newMax;
  Update();
}

void HPGaugeBase::SetValue(float value, float seconds) {
  if (max == 0.0f) return;
  if (seconds <= 0.0f) {
    target = displayed = start = value;
    Update();
    return;
  }
  const bool restart = value != target;
  if (restart) {
    duration = seconds;
    elapsed = 0.0f;
    if (damageBar != nullptr) damageBar->SetHidden(false);
  }
  start = displayed;
  target = value;
  // The bar jumps to a new target at once; the eased value starts where it stands.
  if (restart) Update();
}

void HPGaugeBase::Advance(float dt) {
  if (duration == 0.0f || max == 0.0f) return;
  elapsed += dt;
  Update();
  if (elapsed > duration) {
    duration = elapsed = 0.0f;
    if (damageBar != nullptr) damageBar->SetHidden(true);
  }
}

void ShowLowHpCover(vrx::ui::Item* cover, int32_t hp, int32_t maxHp) {
  if (cover == nullptr) return;
  cover->alpha.Set(0.0f);
  // Without a maximum there is no share of it to warn about.
  if (maxHp <= 0 || hp < 0) return;
  // HP as a percentage of the maximum, compared in integers so that 40 of 100 is exactly 40 %.
  const int64_t hundredfold = int64_t{hp} * 100;
  const int64_t max = maxHp;
  if (hundredfold > 40 * max) return;
  cover->alpha.Set(1.0f);
  if (cover->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
    const float cell = hundredfold > 20 * max ? 0.0f : 1.0f;
    static_cast<vrx::ui::Sprite*>(cover)->textureScroll.Set(vrx::Vector2(cell, 0.0f));
  }
}

// ---- HPGauge and CPGauge ----

void HPGauge::Update() {
  HPGaugeBase::Update();
  if (number == nullptr) return;
  // The low tint wins over the full one.
  vmath::Vector3 tint = kGaugeWhite;
  if (displayed <= lowThreshold) {
    tint = GaugeTint(kGaugeLowTint);
  } else if (displayed >= max) {
    tint = GaugeTint(kGaugeFullTint);
  }
  ShowGaugeNumber(number, displayed, tint);
}

void CPGauge::Update() {
  HPGauge::Update();
  const float half = max * 0.5f;
  const float lower = displayed - half < 0.0f ? displayed : half;
  const float upper = displayed - half < 0.0f ? 0.0f : displayed - half;
  ApplyRatio(bar, FillRatio(lower, half));
  ApplyRatio(upperBar, FillRatio(upper, half));
}

// ---- CPGaugeCircle ----

void CPGaugeCircle::SetValue(int32_t newValue, float seconds) {
  const auto wanted = static_cast<float>(newValue);
  if (std::fabs(wanted - value.target) > kGaugeSameValue) {
    value.Start(wanted, seconds, vrx::kEasingQuadraticOut);
  } else {
    value.Set(wanted);
  }
}

void CPGaugeCircle::Refresh() {
  const float current = value.current;
  ShowGaugeNumber(number, current, current >= fullThreshold ? GaugeTint(kGaugeFullTint) : kGaugeWhite);
  const float ratios[2] = {std::clamp(current / kArcSpan, 0.0f, 1.0f),
                           std::clamp((current - kArcSpan) / kArcSpan, 0.0f, 1.0f)};
  vrx::ui::Circle* arcs[2] = {lowerArc, upperArc};
  for (int i = 0; i < 2; ++i) {
    if (arcs[i] == nullptr) continue;
    // The circle marks its fan for rewriting when the angle moves by more than a float's step.
    const float begin[4] = {kArcEmptyBegin - ratios[i] * kArcSweep, 0.0f, 0.0f, 0.0f};
    arcs[i]->SetAnimationValue(vrx::ui::kTargetCircleBeginAngle, begin);
  }
}

// ---- GearPair ----

void GearPair::Update(float dt) {
  if (speedMode) {
    speed.Update(dt);
    angle.Set(angle.current + dt * speed.current);
  } else {
    angle.Update(dt);
  }
  if (gear != nullptr) gear->StartRotationZ(angle.current, 0.0f, vrx::kEasingLinear);
  // A gear without teeth drives nothing.
  if (partner != nullptr && gearToothAngle != 0.0f) {
    partner->StartRotationZ(-angle.current * partnerToothAngle / gearToothAngle, 0.0f, vrx::kEasingLinear);
  }
}

void GearPair::Reset() {
  angle = {};
  speed = {};
  speedMode = false;
  if (gear != nullptr) gear->StartRotationZ(0.0f, 0.0f, vrx::kEasingLinear);
  if (partner != nullptr) partner->StartRotationZ(0.0f, 0.0f, vrx::kEasingLinear);
}

}  // namespace tenvo::ui
