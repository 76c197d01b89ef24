// The charge gauge's needles, their end effects, its place and its sliding panel.
#include "battleflow/hud/battleflow_hud_charge.h"

#include <algorithm>
#include <cmath>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "chara/model/chara_effect_controller.h"
#include "core/debug/debug_print.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_manager.h"

namespace tenvo::battle {
namespace {

// Place in layout units, before PlayEffect adds the widescreen offset and maps it to screen
// coordinates.
constexpr float kChargeEffectX = 1630.0f;
constexpr float kChargeEffectY = 856.0f;
constexpr float kChargeEffectScale = 0.48f;
constexpr float kChargeWideAspect = 1.7777778f;
// Both turns are half-angles for a quaternion: 22.5 degrees here turns the effect by 45, and 45
// degrees below turns it by 90.
constexpr float kChargeFullTurn = 0.3926991f;
constexpr float kChargeHalfTurn = 0.7853982f;
// Anchor used for the widescreen offset when the gauge item is missing.
constexpr int32_t kChargeAnchor = 0;
// Scenario flags that hide the gauge: bit 0x4 of byte 0x105 and bit 0x2 of byte 0x100.
constexpr uint32_t kChargeHiddenFlagA = 0x105 * 8 + 2;
// A flag number is the byte times 8 plus the bit, which makes A 2090 and B 2049.
constexpr uint32_t kChargeHiddenFlagB = 0x100 * 8 + 1;

// A null parent gives the same null result and log as a missing name. The needle helpers accept
// null, so the gauge still runs without the part.
vrx::ui::Item* ChargeFind(vrx::ui::Item* parent, const char* name) {
  vrx::ui::Item* item = parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
  if (item == nullptr) VRX_LOG(2, "charge gauge: \"%s\" is missing; it stays still", name);
  return item;
}

// The effect has to be started first, because the transform is set through the key PlayAuto
// returns; a negative key means there is nothing to place. The quaternion holds sin and cos of the
// half-angle, so the effect turns by twice halfTurn about z.
void ChargeFieldPlay(const vmath::Vector3& position, float scale, float halfTurn) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  EffectController* effects = field != nullptr ? field->effects : nullptr;
  if (effects == nullptr) return;
  const int32_t key = effects->PlayAuto(ChargeGauge::kEffect, nullptr, 0, 0.0f);
  if (key < 0) return;
  const vmath::Quat turn(0.0f, 0.0f, std::sin(halfTurn), std::cos(halfTurn));
  effects->SetTransform(key, position, turn, vmath::Vector3(scale, scale, scale), nullptr, nullptr, 3, false);
}

void ChargeSetAngle(vrx::ui::Item* needle, float angle) {
  if (needle != nullptr) needle->StartRotationZ(angle, 0.0f, vrx::kEasingLinear);
}

// Snaps to full size and then shrinks to nothing. The zero scale target left behind is what
// ChargeRestore reads as "vanished".
void ChargePop(vrx::ui::Item* needle) {
  if (needle == nullptr) return;
  needle->scale.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
  needle->StartScale(vmath::Vector3(0.0f, 0.0f, 0.0f), ChargeGauge::kPopSeconds, vrx::kEasingQuadraticIn);
}

// A needle that vanished at its end comes back once the value falls below it again, or when the
// gauge jumps to its value.
void ChargeRestore(vrx::ui::Item* needle, bool always, bool below) {
  // Tests the target and not the current scale, so a needle still shrinking counts as vanished,
  // while one at full size is left alone.
  if (needle == nullptr || !(always || below) || needle->scale.target.x > 0.0f) return;
  needle->scale.Set(vmath::Vector3(1.0f, 1.0f, 1.0f));
}

}  // namespace

const ChargeGauge::Effects ChargeGauge::kFieldEffects{ChargeFieldPlay};

// The state functions are static and reach the gauge through `user`, so it must be set before the
// machine runs. The slide panel is looked up directly, so its absence is not logged; its users
// test for null.
ChargeGauge::ChargeGauge(vrx::ui::Layout* hudLayout, vrx::ui::Item* gaugeItem, vrx::ui::Item* attachItem)
    : layout(hudLayout), gauge(gaugeItem), attach(attachItem) {
  full = ChargeFind(gauge, "full");
  half = ChargeFind(gauge, "half");
  slide = gauge != nullptr ? gauge->Find("slide", vrx::ui::kFindWholeTree, false) : nullptr;
  stateMachine.user = this;
  stateMachine.states[kHidden] = StateHidden;
  stateMachine.states[kShown] = StateShown;
  stateMachine.states[kSlidingOut] = StateSlidingOut;
  stateMachine.Reset(kHidden);
  // The height scale is the divisor, so a zero or missing one keeps the 16:9 default. Equal scales
  // give 1920 / 1080 = 1.778.
  if (const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance(); ui != nullptr && ui->screenScaleY > 0.0) {
    aspect = static_cast<float>((1920.0 * ui->screenScaleX) / (1080.0 * ui->screenScaleY));
  }
}

// Clamped at both ends: 50 points give 45 + 20 = 65 degrees, and 100 or more stay at 85.
float ChargeGauge::HalfAngle(float shown) { return kHalfBase + kHalfSweep * std::clamp(shown / 100.0f, 0.0f, 1.0f); }

// Rests at 90 degrees up to 100 points, then 150 gives 110 degrees and 200 or more give 130.
float ChargeGauge::FullAngle(float shown) {
  return shown > 100.0f ? kFullBase + kFullSweep * std::min((shown - 100.0f) / 100.0f, 1.0f) : kFullBase;
}

// Writes lastShown at the end, so a caller that wants to detect a crossing must compare against it
// before calling.
void ChargeGauge::SetNeedles(float shown, bool jump) {
  ChargeRestore(half, jump, shown < 100.0f);
  ChargeRestore(full, jump, shown < 200.0f);
  halfAngle = HalfAngle(shown);
  fullAngle = FullAngle(shown);
  ChargeSetAngle(half, halfAngle);
  ChargeSetAngle(full, fullAngle);
  lastShown = shown;
}

// Drops any easing still under way on the shown value. lastShown ends up equal to it, so a gauge
// already at 200 does not play its effects on the next Update.
void ChargeGauge::Jump() {
  if (hud_ == nullptr) return;
  hud_->chargeGaugeShown.Set(static_cast<float>(hud_->chargeGauge));
  SetNeedles(hud_->chargeGaugeShown.current, true);
}

// The record is stored first because Jump does nothing without it. The panel is put at its away
// offset, which is where the next slide-in starts.
void ChargeGauge::Reset(Hud& hud) {
  hud_ = &hud;
  Jump();
  if (gauge != nullptr) gauge->SetHidden(true);
  if (slide != nullptr) {
    slide->translation.Set(vmath::Vector3(kSlideAway, 0.0f, 0.0f));
    slide->alpha = vrx::Tween<float>{};
  }
  stateMachine.Reset(kHidden);
}

// Maps the layout place to -1..1, flips y and widens x by the aspect. With no offset on a 1920 by
// 1080 layout, x is 1.778 * (1630 / 1920 - 0.5) * 2 = 1.24 and y is -0.585.
void ChargeGauge::PlayEffect(float halfTurn) {
  if (effects == nullptr || effects->play == nullptr || layout == nullptr) return;
  const vrx::ui::AnchorOffset offset = layout->GetWidescreenAnchorOffset(gauge != nullptr ? gauge->widescreenAnchor : kChargeAnchor);
  const float width = static_cast<float>(layout->width);
  const float height = static_cast<float>(layout->height);
  const vmath::Vector3 position(aspect * ((static_cast<float>(offset.x) + kChargeEffectX) / width - 0.5f) * 2.0f,
                                -((static_cast<float>(offset.y) + kChargeEffectY) / height - 0.5f) * 2.0f, 0.0f);
  // Narrower screens shrink the effect, wider ones do not enlarge it: 4:3 gives 0.48 * 0.75 =
  // 0.36.
  effects->play(position, kChargeEffectScale * std::min(aspect / kChargeWideAspect, 1.0f), halfTurn);
}

void ChargeGauge::Update(float dt, Hud& hud, bool visible) {
  hud_ = &hud;
  visible_ = visible;
  const int32_t state = stateMachine.GetCurrentState();
  if (state == kShown || state == kSlidingOut) {
    // Each needle plays its effect once as the shown value passes its end.
    const float shown = hud.chargeGaugeShown.current;
    // Both crossings are taken before SetNeedles overwrites lastShown. A step from 90 to 200 in
    // one frame sets both, and both effects play.
    const bool fullReached = lastShown < 200.0f && shown >= 200.0f;
    const bool halfReached = lastShown < 100.0f && shown >= 100.0f;
    SetNeedles(shown, false);
    if (fullReached) {
      ChargePop(full);
      PlayEffect(kChargeFullTurn);
    }
    if (halfReached) {
      ChargePop(half);
      PlayEffect(kChargeHalfTurn);
    }
  }
  // Follows the attach item in every state, so the gauge is already in place when it appears.
  if (gauge != nullptr && attach != nullptr) {
    gauge->StartTranslation(attach->translation.current, 0.0f, vrx::kEasingLinear);
  }
  stateMachine.Update(dt);
}

// Field battle states 0 and -1, or no field battle at all, count as not running. A missing script
// manager only skips the flag test, but a missing field manager hides the gauge.
bool ChargeGauge::ReadVisible() {
  const Manager* battles = Manager::GetInstance();
  const FieldBattle* fieldBattle = battles != nullptr ? battles->fieldBattle : nullptr;
  const int32_t state = fieldBattle != nullptr ? fieldBattle->stateMachine.GetCurrentState() : 0;
  if (state == 0 || state == -1) return false;
  if (const script::Manager* scripts = script::Manager::GetInstance()) {
    if (scripts->GetScenarioFlag(kChargeHiddenFlagA) || scripts->GetScenarioFlag(kChargeHiddenFlagB)) return false;
  }
  // A story event takes the field out of its running state. The HUD's hide request and the
  // field menus' state join the test with the HUD's frame.
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr && field->GetCurrentState() == fieldmap::Manager::kStateField;
}

void ChargeGauge::StateHidden(ChargeGauge* self, float) {
  if (self->stateMachine.GetFramesInState() == 0 && self->gauge != nullptr) self->gauge->SetHidden(true);
  if (self->visible_) self->stateMachine.ChangeState(kShown);
}

// The first frame starts the slide and fade and calls Jump, so points gained while hidden show at
// once without playing effects. Visibility is tested from the second frame on.
void ChargeGauge::StateShown(ChargeGauge* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->gauge != nullptr) self->gauge->SetHidden(false);
    if (self->slide != nullptr) {
      self->slide->StartTranslation(vmath::Vector3(0.0f, 0.0f, 0.0f), kSlideSeconds, vrx::kEasingQuadraticOut);
      self->slide->alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
    }
    self->Jump();
    return;
  }
  if (!self->visible_) self->stateMachine.ChangeState(kSlidingOut);
}

// Does not look at visible_: a gauge wanted again during the slide first reaches kHidden, which
// then shows it.
void ChargeGauge::StateSlidingOut(ChargeGauge* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->slide != nullptr) {
      self->slide->StartTranslation(vmath::Vector3(kSlideAway, 0.0f, 0.0f), kSlideSeconds, vrx::kEasingQuadraticOut);
      self->slide->alpha.Start(0.0f, kFadeSeconds, vrx::kEasingLinear);
    }
    return;
  }
  // Without a panel there is no slide to wait for, so the gauge hides on the second frame.
  if (self->slide == nullptr || self->slide->translation.IsFinished()) self->stateMachine.ChangeState(kHidden);
}

}  // namespace tenvo::battle
