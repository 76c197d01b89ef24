/*
 * Per-frame motion for layout items: each PreUpdate reads the state of one of the item's tweens
 * and decides whether to start its next leg, while the battle-clock swings and the rotation write
 * a value directly. The tween-driven swings keep no phase of their own. A finished tween's target
 * tells which end was reached, so the next leg goes to the other one. Owners steer a running
 * plug-in only through its public fields, which are read on the next update.
 */
#include "ui/panels/ui_plugin.h"

#include <cfloat>
#include <cmath>

#include "battle/manager/battle_manager.h"

namespace tenvo::ui::plugin {
namespace {

constexpr float kNudge = 15.0f;
constexpr float kNudgeSeconds = 0.5f;
constexpr float kRise = 25.0f;
constexpr float kRiseSeconds = 0.8f;
constexpr float kArrowDrift = 10.0f;
constexpr float kArrowSeconds = 1.0f;
constexpr float kBlinkSeconds = 0.5f;
// 142 / 255: the green and blue of the red tint.
constexpr float kRedTint = 0.5568628f;

// Without a battle manager the clock reads 0, so the clock-driven modes hold still at their
// starting position.
float BattleClock() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr ? battles->battleClock : 0.0f;
}

// Share of the tween's time that has passed, not of the eased distance. A zero duration would
// divide by zero, so such a tween counts as complete when its elapsed time is also zero.
float Progress(const vrx::Tween<vmath::Vector3>& tween) {
  if (tween.duration <= 0.0f) return tween.duration == tween.elapsed ? 1.0f : 0.0f;
  return tween.elapsed / tween.duration;
}

float Distance(const vmath::Vector3& a, const vmath::Vector3& b) {
  const vmath::Vector3 d = a - b;
  return std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
}

// An arrow drifting between its base and `drift` units off it (negative: to the left).
void Arrow(vrx::Tween<vmath::Vector3>& translation, float baseX, float drift, bool hold) {
  const vmath::Vector3 now = translation.current;
  const float end = translation.target.x;
  // Holding may interrupt a leg that is moving off the base. Once the target is the base the test
  // fails, so the return leg is started once and left to finish.
  if (hold) {
    const bool away = drift < 0.0f ? baseX > end : end > baseX;
    if (away) translation.Start(vmath::Vector3(baseX, now.y, now.z), kArrowSeconds, vrx::kEasingCosineInOut);
    return;
  }
  if (!translation.IsFinished()) return;
  // With base 100 and drift -10 the target alternates: 100 counts as at the base and leads to 90,
  // and 90 leads back to 100.
  const bool atBase = drift < 0.0f ? end >= baseX : baseX >= end;
  const float x = atBase ? baseX + drift : baseX;
  translation.Start(vmath::Vector3(x, now.y, now.z), kArrowSeconds, vrx::kEasingCosineInOut);
}

}  // namespace

void CursorMotion::PreUpdate(float, vrx::ui::Item* item, vrx::ui::Layout*) {
  vrx::Tween<vmath::Vector3>& translation = item->translation;
  // Taken before any restart below, which would overwrite x with 0 and lose the layout position
  // that the arrows swing about.
  if (captureBase) {
    baseX = translation.current.x;
    captureBase = false;
  }
  const vmath::Vector3 now = translation.current;
  switch (mode) {
    case 0:
      if (restart) translation.Set(vmath::Vector3(0.0f, now.y, now.z));
      if (translation.IsFinished()) {
        const vmath::Vector3 at = translation.current;
        // The sign of the last target picks the leg: from 0 it slows towards -15, from -15 it
        // speeds up towards 0.
        if (translation.target.x >= 0.0f) {
          translation.Start(vmath::Vector3(-kNudge, at.y, at.z), kNudgeSeconds, vrx::kEasingQuadraticOut);
        } else {
          translation.Start(vmath::Vector3(0.0f, at.y, at.z), kNudgeSeconds, vrx::kEasingQuadraticIn);
        }
      }
      break;
    case 1:
      if (translation.IsFinished()) {
        if (translation.target.y >= 0.0f) {
          translation.Start(vmath::Vector3(now.x, -kNudge, now.z), kNudgeSeconds, vrx::kEasingQuadraticOut);
        } else {
          translation.Start(vmath::Vector3(now.x, 0.0f, now.z), kNudgeSeconds, vrx::kEasingQuadraticIn);
        }
      }
      break;
    case 2: {
      if (restart) translation.Set(vmath::Vector3(now.x, 0.0f, now.z));
      // The last target is the top at 25, so each finished rise jumps back to 0 and begins again
      // instead of returning smoothly.
      if (translation.IsFinished() && translation.target.y >= 0.0f) {
        const vmath::Vector3 at = translation.current;
        translation.Set(vmath::Vector3(at.x, 0.0f, at.z));
        translation.Start(vmath::Vector3(at.x, kRise, at.z), kRiseSeconds, vrx::kEasingQuadraticOut);
      }
      const float p = Progress(translation);
      float alpha = 1.0f;
      // Over the 0.8 second rise, alpha climbs until 0.16 seconds, stays at 1 until 0.48 and falls
      // to 0 at the end. A progress of 0.8 gives 0.5.
      if (p <= 0.2f) {
        alpha = p / 0.2f;
      } else if (p >= 0.6f) {
        alpha = 1.0f - (p - 0.6f) / (1.0f - 0.6f);
      }
      item->alpha.Set(alpha);
      break;
    }
    case 3: {
      const float u = std::fmod(2.0f * BattleClock(), 2.0f);
      // One cycle lasts one unit of the battle clock. x runs from -15 at u = 0 to 0 at u = 1 and
      // back to -15; both halves give 0 at u = 1, so there is no jump.
      const float x = u < 1.0f ? kNudge * u * u * u - kNudge : -kNudge * ((u - 2.0f) * (u - 2.0f) * (u - 2.0f) + 1.0f);
      translation.Set(vmath::Vector3(x, 0.0f, 0.0f));
      break;
    }
    case 4: {
      // The added 1 starts the cycle at x = 0 when the clock is 0. A clock of 0.25 gives e = 1.5,
      // a cube of 0.125 and x = -1.875.
      const float e = std::fmod(2.0f * BattleClock() + 1.0f, 2.0f);
      const float cube = (e - 1.0f) * (e - 1.0f) * (e - 1.0f);
      translation.Set(vmath::Vector3(e < 1.0f ? kNudge * cube : -kNudge * cube, 0.0f, 0.0f));
      break;
    }
    case 5:
    case 6:
      if (restart) translation.Set(vmath::Vector3(0.0f, now.y, now.z));
      Arrow(translation, baseX, mode == 5 ? -kArrowDrift : kArrowDrift, hold);
      break;
    default:
      break;
  }
  // A restart request lasts for one update, whatever the mode.
  restart = false;
}

void BlinkColor::PreUpdate(float, vrx::ui::Item* item, vrx::ui::Layout*) {
  if (mode == 3) {
    vrx::Tween<float>& alpha = item->alpha;
    if (stop) {
      // Testing the target rather than the current value keeps a fade already heading for 0 from
      // being started again every frame.
      if (alpha.target > 0.0f) alpha.Start(0.0f, kBlinkSeconds, vrx::kEasingLinear);
    } else if (alpha.IsFinished()) {
      alpha.Start(alpha.target <= 0.0f ? 1.0f : 0.0f, kBlinkSeconds, vrx::kEasingLinear);
    }
    return;
  }
  if (mode == 4) {
    vrx::Tween<vmath::Vector3>& color = item->color;
    const vmath::Vector3 white(1.0f, 1.0f, 1.0f);
    const vmath::Vector3 red(1.0f, kRedTint, kRedTint);
    if (stop) {
      // Colours are compared by distance because the target is a float vector; within the
      // tolerance it already is white and needs no new fade.
      if (Distance(color.target, white) > FLT_EPSILON) color.Start(white, kBlinkSeconds, vrx::kEasingLinear);
    } else if (color.IsFinished()) {
      color.Start(Distance(color.target, red) > FLT_EPSILON ? red : white, kBlinkSeconds, vrx::kEasingLinear);
    }
    return;
  }
  // Mode 0 peaks at 0.5 with half-second fades, mode 1 at 0.25 with one-second fades, and mode 2
  // at 0.25 with half-second fades.
  const float peak = mode == 1 || mode == 2 ? 0.25f : 0.5f;
  const float seconds = mode == 1 ? 1.0f : 0.5f;
  vrx::Tween<vmath::Vector3>& specular = item->specular;
  const vmath::Vector3 black(0.0f, 0.0f, 0.0f);
  if (stop) {
    // The three channels are started with equal values, so x stands for all of them.
    if (specular.target.x > 0.0f) specular.Start(black, seconds, vrx::kEasingLinear);
  } else if (specular.IsFinished()) {
    specular.Start(specular.target.x <= 0.0f ? vmath::Vector3(peak, peak, peak) : black, seconds, vrx::kEasingLinear);
  }
}

void Rotate::PreUpdate(float dt, vrx::ui::Item* item, vrx::ui::Layout*) {
  // A quaternion holds half the turning angle. A speed of pi over 0.5 seconds turns a quarter
  // circle, so half is pi / 4 and both sine and cosine are about 0.707.
  const float half = dt * speed * 0.5f;
  const vmath::Quat turn(0.0f, 0.0f, std::sin(half), std::cos(half));
  // Normalizing each step keeps rounding errors from building up over many frames and distorting
  // the item.
  item->rotation.Set(vmath::Normalize(item->rotation.current * turn));
}

}  // namespace tenvo::ui::plugin
