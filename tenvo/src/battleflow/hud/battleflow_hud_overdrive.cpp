// The overdrive button's hold gauge, its effects on the acting chara and its trigger.
#include "battleflow/hud/battleflow_hud_overdrive.h"

#include <algorithm>
#include <cmath>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_panels.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/debug/debug_print.h"
#include "core/script/script_thread.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/vfx/vfx_instance.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::battle {
namespace {

constexpr uint32_t kOverdrivePlayFlags = 0x40;
constexpr uint32_t kOverdriveAttachFlags = 0x3;
constexpr uint32_t kOverdriveTransformMode = 3;

// Logs only when the parent exists, so a missing "gauge_root" gives one message and not a second
// one for the "gauge" below it.
vrx::ui::Item* OverdriveFind(vrx::ui::Item* parent, const char* name) {
  vrx::ui::Item* item = parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
  if (item == nullptr && parent != nullptr) VRX_LOG(2, "overdrive button: \"%s\" is missing", name);
  return item;
}

void OverdriveAnnounce(const vmath::Vector3& position) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  EffectController* effects = field != nullptr ? field->effects : nullptr;
  if (effects == nullptr) return;
  const int32_t key = effects->PlayAuto(OverdriveButton::kAnnounceEffect, nullptr, kOverdrivePlayFlags, 0.0f);
  // A negative key means that nothing was started, so there is no effect to place.
  if (key < 0) return;
  const float scale = OverdriveButton::kAnnounceScale;
  effects->SetTransform(key, position, vmath::Quat::Identity(), vmath::Vector3(scale, scale, scale), nullptr, nullptr,
                        kOverdriveTransformMode, false);
}

// The holdBegins hook of the game. A missing script function is logged and the hold carries on
// without its animation.
void OverdriveHoldBegins() {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  uint32_t function = script::kNoFunction;
  vrx::script::Script* script =
      scripts->FindFunction("btlcom.AniBtlOverDriveButton", nullptr, &function, script::kOwnerKeyAny);
  if (script == nullptr || function == script::kNoFunction) {
    VRX_LOG(3, "スクリプト関数名が不正 (%s)", "btlcom.AniBtlOverDriveButton");
    return;
  }
  scripts->CallFunctionSync(nullptr, nullptr, script, function, nullptr, 0);
}

// Condition 53 on the entity, the move area around the chara, then the battle script's hook.
void OverdriveEnter(Chara* acting) {
  Object* object = acting != nullptr ? acting->GetObject() : nullptr;
  if (object == nullptr) return;
  // The entity changes state even when there is no battle manager; only the move area and the
  // script are skipped then.
  object->EnterOverdrive();
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  manager->ShowMoveArea(acting);
  manager->CallCharaScript(OverdriveButton::kSystemThread, "BattleOverDrive", acting->actor);
}

void OverdriveAuraSpeed(EffectController* effects, float speed) {
  if (effects != nullptr) effects->SetSpeed(OverdriveButton::kAuraSlot, speed, true);
}

}  // namespace

// Filled by position: announce, holdBegins, enter. The button reaches them through its hooks
// pointer and tests each for null before calling, so a table may leave entries empty.
const OverdriveButton::Hooks OverdriveButton::kGameHooks{OverdriveAnnounce, OverdriveHoldBegins, OverdriveEnter};

// Items that are not found stay null and only lose their visuals: each use tests for null, and
// hold progress and firing do not depend on them.
OverdriveButton::OverdriveButton(vrx::ui::Layout* hudLayout, vrx::ui::Item* buttonB, Hud* owner)
    : layout(hudLayout), hud(owner) {
  gaugeRoot = OverdriveFind(buttonB, "gauge_root");
  gauge = OverdriveFind(gaugeRoot, "gauge");
  hold = OverdriveFind(buttonB, "hold");
  effectPoint = layout != nullptr && layout->root != nullptr
                    ? layout->root->Find("overdrive_eff_point", vrx::ui::kFindWholeTree, false)
                    : nullptr;
  if (const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance(); ui != nullptr && ui->screenScaleY > 0.0) {
    // Equal scales give 1920 / 1080, about 1.78. With no UI manager or a vertical scale of zero,
    // the division is skipped and aspect keeps its default.
    aspect = static_cast<float>((1920.0 * ui->screenScaleX) / (1080.0 * ui->screenScaleY));
  }
}

// Having exactly kPointsNeeded points is enough.
bool OverdriveButton::IsReady(bool blocked, bool canOverdrive, int32_t points, bool inOverdrive) {
  return !blocked && canOverdrive && points >= kPointsNeeded && !inOverdrive;
}

// Takes everything Update and TryFire need in one snapshot. Each pointer is reached through the
// one before it, so without an acting chara the actor, effects and object are all null.
OverdriveButton::Frame OverdriveButton::ReadFrame(const Hud& owner) {
  Frame frame;
  frame.hudState = owner.machine.GetCurrentState();
  frame.keyHeld = (ui::ReadExtAction(kAction, ui::kExtKeysAndPad) & kKeyHeld) != 0;
  const Manager* manager = Manager::GetInstance();
  const bool turnBattle = manager != nullptr && manager->turnBattleActive != 0;
  // The notice states, first and last included, block input only in a turn battle; a busy battle
  // system thread blocks it in either mode.
  frame.inputBlocked = IsBattleSystemThreadBusy() ||
                       (turnBattle && frame.hudState >= Hud::kStateFirstNotice && frame.hudState <= Hud::kStateLastNotice);
  frame.acting = manager != nullptr ? manager->actingChara : nullptr;
  frame.ready = Hud::IsOverdriveReady(frame.acting);
  frame.actor = frame.acting != nullptr ? frame.acting->actor : nullptr;
  frame.effects = frame.actor != nullptr ? frame.actor->effectController : nullptr;
  frame.object = frame.acting != nullptr ? frame.acting->GetObject() : nullptr;
  return frame;
}

void OverdriveButton::SetNeedle(float angle) {
  // Zero duration, because the needle is given a new angle on each held frame and should not lag
  // behind progress.
  if (gauge != nullptr) gauge->StartRotationZ(angle, 0.0f, vrx::kEasingLinear);
}

void OverdriveButton::FadeGauge(float alpha) {
  if (gaugeRoot != nullptr) gaugeRoot->alpha.Start(alpha, kFadeSeconds, vrx::kEasingLinear);
}

void OverdriveButton::StopHoldEffect(EffectController* effects, bool restoreAura) {
  // A key of -1 means no hold effect is running. This makes repeated calls harmless, and Update
  // relies on it by calling here on every frame without a hold.
  if (effectKey == -1) return;
  // Reset has no frame and passes null, so the controller remembered by BeginHold is used instead.
  EffectController* owner = effects != nullptr ? effects : effectOwner;
  if (owner != nullptr) {
    // The instance is looked up by key each time, as it may already have ended.
    if (EffectController::Instance* instance = owner->FindInstance(effectKey)) instance->effect->Stop(1);
    // The aura would otherwise keep racing at the hold's speed after the button goes.
    if (restoreAura) OverdriveAuraSpeed(owner, 1.0f);
  }
  effectKey = -1;
  effectOwner = nullptr;
}

// Showing starts a fresh, empty hold and may announce the button; hiding ends the hold effect and
// puts the pulse back to 1. Both require the key to be let go before the next hold.
void OverdriveButton::Show(bool show, const Frame& frame) {
  if (show) {
    if (hold != nullptr) hold->SetHidden(false);
    if (gaugeRoot != nullptr) {
      gaugeRoot->SetHidden(false);
      // Unhidden but fully transparent, with any running fade dropped; Update fades the gauge in
      // once a hold starts.
      gaugeRoot->alpha = vrx::Tween<float>{0.0f, 0.0f, 0.0f};
    }
    progress = 0.0f;
    // The flag serves as the mark that this entity's button was announced, so showing the button
    // again stays silent for as long as the flag is set.
    if (frame.object != nullptr && (frame.object->flags & Object::kFlagBattleOnly) == 0) {
      if (hooks->announce != nullptr) {
        vmath::Vector3 position(0.0f, 0.0f, 0.0f);
        if (effectPoint != nullptr && layout != nullptr && layout->width > 0 && layout->height > 0) {
          const vmath::Vector3 at = effectPoint->translation.current;
          // Maps layout pixels to a centred range with y pointing up and x widened by aspect. In a
          // 1920 by 1080 layout with aspect 1.78, the point (1440, 270) gives x = 1.78 * 0.5 =
          // 0.89 and y = 0.5.
          position = vmath::Vector3(aspect * (2.0f * at.x / static_cast<float>(layout->width) - 1.0f),
                                    -(2.0f * at.y / static_cast<float>(layout->height) - 1.0f), 0.0f);
        }
        hooks->announce(position);
      }
      frame.object->flags |= Object::kFlagBattleOnly;
    }
  } else {
    if (hold != nullptr) hold->SetHidden(true);
    if (gaugeRoot != nullptr) gaugeRoot->SetHidden(true);
    pulse.Set(1.0f);
    StopHoldEffect(frame.effects, true);
  }
  shown = show;
  // Otherwise a key already down when the button appears would start filling the gauge at once.
  waitRelease = true;
}

// Hides the button without needing a frame, and also clears progress, which Show(false) leaves
// until the next showing.
void OverdriveButton::Reset() {
  if (hold != nullptr) hold->SetHidden(true);
  if (gaugeRoot != nullptr) gaugeRoot->SetHidden(true);
  pulse.Set(1.0f);
  StopHoldEffect(nullptr, true);
  progress = 0.0f;
  shown = false;
  waitRelease = true;
}

void OverdriveButton::BeginHold(const Frame& frame) {
  if (EffectController* effects = frame.effects) {
    // An effect that is still running is kept, so a new hold does not start a second one on top.
    if (effectKey == -1) {
      effectKey = effects->PlayAuto(kHoldEffect, nullptr, 0, 0.0f);
      // The owner is remembered only for an effect that really started; any failure is folded into
      // -1, the one value tested elsewhere.
      effectOwner = effectKey >= 0 ? effects : nullptr;
      if (effectKey < 0) effectKey = -1;
    }
    vrx::ModelInstance* model = frame.actor != nullptr ? frame.actor->modelInstance : nullptr;
    effects->AttachNode(effectKey, model, nullptr, frame.actor, kOverdriveAttachFlags, true);
    OverdriveAuraSpeed(effects, kAuraHeldSpeed);
  }
  if (hud != nullptr && hud->panels != nullptr && hud->panels->noticeSign != nullptr) {
    vrx::ui::Item* sign = hud->panels->noticeSign->root;
    // Testing the target, not the current alpha, leaves a fade-out that is already under way
    // alone.
    if (sign != nullptr && sign->alpha.target > 0.0f) sign->alpha.Start(0.0f, kNoticeFadeSeconds, vrx::kEasingLinear);
  }
  pulse.Start(kPulseHeld, kPulseSeconds, vrx::kEasingLinear);
  SetNeedle(kNeedleBase);
  if (hooks->holdBegins != nullptr) hooks->holdBegins();
}

// Runs once a frame, before TryFire can see a full gauge. A hidden button only waits for command
// selection with overdrive ready; the frame that shows it does no hold work.
void OverdriveButton::Update(float dt, const Frame& frame) {
  if (!shown) {
    if (frame.hudState == Hud::kStateCommandSelect && frame.ready) Show(true, frame);
    return;
  }
  bool held = false;
  if (frame.inputBlocked || !frame.keyHeld) {
    // Either a released key or blocked input ends the wait, and both also break off a hold in
    // progress.
    waitRelease = false;
  } else {
    held = !waitRelease;
  }
  if (held) {
    // Zero progress marks the first frame of a hold, so this must come before progress grows.
    if (progress <= 0.0f) BeginHold(frame);
    // Progress is the summed dt, capped at 1: 0.95 plus 0.1 gives exactly 1.0, the value TryFire
    // waits for.
    progress = std::min(1.0f, progress + dt);
    if (gaugeRoot != nullptr && gaugeRoot->alpha.target < 1.0f) FadeGauge(1.0f);
    SetNeedle(NeedleAngle(progress));
  } else {
    pulse.Start(1.0f, kPulseSeconds, vrx::kEasingLinear);
    // Letting go early loses everything; the next hold starts from nothing.
    progress = 0.0f;
    StopHoldEffect(frame.effects, true);
    if (gaugeRoot != nullptr && gaugeRoot->alpha.target > 0.0f) FadeGauge(0.0f);
  }
  pulse.Update(dt);
  if (frame.effects != nullptr) {
    // The aura is looked up again each frame, since it may come and go independently of the
    // button.
    if (EffectController::Instance* aura = frame.effects->FindInstance(kAuraSlot)) {
      aura->transform.scale = vmath::Vector3(pulse.current, pulse.current, pulse.current);
    }
  }
}

// True means that the hold is complete, not that overdrive began: if the chara is no longer ready,
// nothing is entered and the button stays.
bool OverdriveButton::TryFire(const Frame& frame) {
  if (!shown || progress < 1.0f) return false;
  if (frame.ready) {
    // Hidden first, so the hold effect is stopped and the aura's speed restored before the enter
    // hook runs its script. It also makes the next call return false, although progress is still
    // full.
    Show(false, frame);
    if (hooks->enter != nullptr) hooks->enter(frame.acting);
  }
  return true;
}

bool Hud::IsOverdriveReady(const Chara* acting) {
  const Object* object = acting != nullptr && acting->actor != nullptr ? acting->GetObject() : nullptr;
  if (object == nullptr) return false;
  const script::Manager* scripts = script::Manager::GetInstance();
  const bool blocked = scripts != nullptr && scripts->GetScenarioFlag(OverdriveButton::kBlockFlag);
  // A chara already under the overdrive condition is not ready, so it cannot enter twice.
  return OverdriveButton::IsReady(blocked, object->CanOverDrive(), static_cast<int32_t>(object->odPoints),
                                  object->conditions.Has(Object::kConditionOverdrive));
}

}  // namespace tenvo::battle
