// The battle HUD's members that keep the party and the field in view (declared with the HUD
// record in battle/): the plate watcher's shield/HP swing, the small HP gauges over nearby field
// monsters, the pinch warning and what the HUD's widgets drop when an actor goes.
#include <cstdint>

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_hud_slot.h"
#include "battle/manager/battle_manager.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_plates.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_manager.h"
#include "ui/panels/ui_gauge.h"

namespace tenvo::battle {

namespace {

constexpr float kFieldGaugeReach = 50.0f;
constexpr float kFieldGaugeFade = 0.2f;
constexpr float kFieldGaugeShowSeconds = 1.25f;
constexpr float kFieldGaugeValueSeconds = 0.25f;
constexpr int32_t kPinchLowPercent = 40;
constexpr int32_t kPinchCriticalPercent = 20;
constexpr float kPinchLowAlpha = 0.5f;
constexpr float kPinchCriticalAlpha = 0.75f;
constexpr float kPinchFade = 0.2f;
constexpr char kPinchFunction[] = "btlcom.AniBtlPinchEffect";

// None while a map change's jobs run: the loading thread then sets the player's chara anew.
chara::Actor* GaugesFieldPlayer() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr && !field->IsSceneChanging() ? field->player.chara : nullptr;
}

// Whether a plate's HP bar is still easing to a changed value.
bool GaugesPlateChanging(const HudPlates* plates) {
  if (plates == nullptr) return false;
  for (const PartyPlate* plate : plates->party) {
    if (plate != nullptr && plate->actor != nullptr && (plate->simpleHp.IsAnimating() || plate->detailHp.IsAnimating())) {
      return true;
    }
  }
  for (const AccompanyPlate* plate : plates->accompany) {
    if (plate != nullptr && plate->actor != nullptr && plate->hp.IsAnimating()) return true;
  }
  return false;
}

HPGauge* GaugesBoundTo(Hud& hud, const chara::Actor* chara) {
  for (uint32_t i = 0; i < hud.hpGaugeCount; ++i) {
    if (hud.hpGauges[i]->chara == chara) return hud.hpGauges[i];
  }
  return nullptr;
}

// A free gauge: hidden and bound to no chara. A hidden gauge still bound to a nearby monster is
// taken, so a seventeenth monster cannot steal it from one of the sixteen.
HPGauge* GaugesFirstFree(Hud& hud) {
  for (uint32_t i = 0; i < hud.hpGaugeCount; ++i) {
    if (hud.hpGauges[i]->chara == nullptr && !hud.hpGauges[i]->IsShown()) return hud.hpGauges[i];
  }
  return nullptr;
}

HPGauge* GaugesFirstHidden(Hud& hud) {
  for (uint32_t i = 0; i < hud.hpGaugeCount; ++i) {
    if (!hud.hpGauges[i]->IsShown()) return hud.hpGauges[i];
  }
  return nullptr;
}

// The monster's chara as the field's monster link gives it; null without the link.
chara::Actor* GaugesMonsterChara(const fieldmap::monster::Monster* monster) {
  const FieldMonsterLink* link = GetFieldMonsterLink();
  if (monster == nullptr || link == nullptr || link->monsterChara == nullptr) return nullptr;
  // The link hands the chara read-only; the gauge only reads it, through its binding.
  return const_cast<chara::Actor*>(link->monsterChara(monster));
}

// A gauge let go keeps no chara; one that shows still counts as taken.
void GaugesReleaseHidden(Hud& hud, const chara::Actor* chara) {
  for (uint32_t i = 0; i < hud.hpGaugeCount; ++i) {
    HPGauge* gauge = hud.hpGauges[i];
    if (gauge->chara == chara && !gauge->IsShown()) gauge->Clear();
  }
}

void GaugesSetMaxAndValue(HPGauge& gauge, const chara::Actor& chara, float seconds) {
  const Object* object = chara.battleObject;
  if (object == nullptr || gauge.hp == nullptr) return;
  gauge.hp->SetMax(static_cast<float>(object->GetParam(Object::kParamMaxHp)));
  const int32_t value = object->GetParam(Object::kParamHp);
  gauge.hp->SetValue(static_cast<float>(value), seconds);
  gauge.lastHp = value;
}

void GaugesCallPinch(int32_t level) {
  script::Manager* scripts = script::Manager::GetInstance();
  uint32_t index = script::kNoFunction;
  vrx::script::Script* script =
      scripts != nullptr ? scripts->FindFunction(kPinchFunction, nullptr, &index, script::kOwnerKeyAny) : nullptr;
  if (script == nullptr || index == script::kNoFunction) {
    VRX_LOG(3, kMessageScriptFunctionInvalid, kPinchFunction);
    return;
  }
  const uint32_t arguments[1] = {vrx::script::Value::FromInt(level).GetWord()};
  scripts->CallFunctionSync(nullptr, nullptr, script, index, arguments, 1);
}

}  // namespace

void Hud::StepPlateWatcher(float dt) {
  PlateWatcher& watcher = plateWatcher;
  if (!watcher.entered) {
    watcher.entered = true;
    watcher.idleTimer = 0.0f;
    watcher.share.Start(watcher.state == PlateWatcher::kActive ? 1.0f : 0.0f, PlateWatcher::kFadeSeconds,
                        vrx::kEasingLinear);
  }
  watcher.share.Update(dt);
  watcher.idleTimer += dt;
  const bool changing = GaugesPlateChanging(plates);
  if (watcher.state == PlateWatcher::kActive) {
    if (changing) watcher.idleTimer = 0.0f;
    if (watcher.idleTimer >= PlateWatcher::kSwingSeconds) {
      watcher.state = PlateWatcher::kIdle;
      watcher.entered = false;
    }
    return;
  }
  if (changing) watcher.idleTimer = PlateWatcher::kSwingSeconds;
  if (watcher.idleTimer >= PlateWatcher::kSwingSeconds && watcher.share.IsFinished()) {
    watcher.state = PlateWatcher::kActive;
    watcher.entered = false;
  }
}

void Hud::UpdateFieldGauges() {
  chara::Actor* player = GaugesFieldPlayer();
  if (visibility.GetCurrentState() == kHudHidden || player == nullptr) return;
  Manager* battles = Manager::GetInstance();
  if (battles == nullptr) return;
  const chara::Actor* target = battles->targetCursor.GetTarget();
  // The gauges bound to a monster this pass found near: the rest let go once hidden.
  bool near[kHpGaugeCount] = {};
  const auto markNear = [this, &near](const chara::Actor* chara) {
    for (uint32_t i = 0; i < hpGaugeCount; ++i) {
      if (hpGauges[i]->chara == chara) near[i] = true;
    }
  };
  for (const MonsterAreaRecord& record : battles->monsterAreas) {
    for (fieldmap::monster::Monster* monster : record.monsters) {
      chara::Actor* chara = GaugesMonsterChara(monster);
      if (chara == nullptr) continue;
      const bool targetable = (GetMonsterState(monster) & FieldMonsterLink::kTargetable) != 0;
      if (!targetable || chara->GetSurfaceDistance(*player) >= kFieldGaugeReach) {
        GaugesReleaseHidden(*this, chara);
      } else {
        if (GaugesBoundTo(*this, chara) == nullptr) {
          // Bound while near, shown only once it fights.
          if (HPGauge* gauge = GaugesFirstFree(*this)) {
            gauge->SetChara(chara);
            GaugesSetMaxAndValue(*gauge, *chara, 0.0f);
          }
        }
        markNear(chara);
      }
      if (chara == target) {
        // The target's information panel shows that monster instead.
        for (uint32_t i = 0; i < hpGaugeCount; ++i) {
          HPGauge* gauge = hpGauges[i];
          if (gauge->chara == chara && gauge->root != nullptr && gauge->root->alpha.target > 0.0f) {
            gauge->root->alpha.Start(0.0f, kFieldGaugeFade, vrx::kEasingLinear);
          }
        }
      } else if (battles->IsEngagingCombatant(chara)) {
        ShowFieldGauge(chara);
        markNear(chara);
      }
    }
  }
  for (uint32_t i = 0; i < hpGaugeCount; ++i) {
    if (!near[i] && hpGauges[i]->chara != nullptr && !hpGauges[i]->IsShown()) hpGauges[i]->Clear();
  }
}

void Hud::ShowFieldGauge(chara::Actor* chara) {
  if (chara == nullptr) return;
  HPGauge* gauge = GaugesBoundTo(*this, chara);
  if (gauge == nullptr) gauge = GaugesFirstFree(*this);
  // A fighting monster outranks one that only stands near with its gauge hidden.
  if (gauge == nullptr) gauge = GaugesFirstHidden(*this);
  if (gauge == nullptr) return;
  if (gauge->chara != chara) gauge->SetChara(chara);
  uint32_t flags = HPGauge::kShow;
  const Manager* battles = Manager::GetInstance();
  chara::Actor* player = GaugesFieldPlayer();
  if (battles != nullptr && battles->turnBattleActive != 0 && player != nullptr && chara->battleChara != nullptr) {
    const uint32_t side = chara->battleChara->GetHitDirection(player->GetTransform()->position);
    if (side == Chara::kSideSide) flags |= HPGauge::kSideMarker;
    if (side == Chara::kSideBack) flags |= HPGauge::kBackMarker;
  }
  gauge->Show(flags, kFieldGaugeFade);
  gauge->hideTimer = kFieldGaugeShowSeconds;
  GaugesSetMaxAndValue(*gauge, *chara, kFieldGaugeValueSeconds);
}

void Hud::UpdatePinch(bool force) {
  chara::Actor* player = GaugesFieldPlayer();
  if (player == nullptr) return;
  const Object* object = player->battleObject;
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  int32_t percent = 100;
  if (status != nullptr && status->maxHp != 0) percent = static_cast<int32_t>(int64_t{status->hp} * 100 / status->maxHp);
  const bool fadeDone = pinchItem == nullptr || pinchItem->alpha.IsFinished();
  int32_t level = 0;
  if (status != nullptr && percent > kPinchCriticalPercent && !force) {
    if (percent > kPinchLowPercent) {
      if (fadeDone && pinchItem != nullptr) {
        if (pinchItem->alpha.current > 0.0f) {
          pinchItem->alpha.Start(0.0f, kPinchFade, vrx::kEasingLinear);
        } else {
          pinchItem->SetHidden(true);
        }
      }
      // Fine again is never announced.
      pinchLevel = 0;
      return;
    }
    if (fadeDone && pinchItem != nullptr) {
      pinchItem->SetHidden(false);
      pinchItem->alpha.Start(kPinchLowAlpha, kPinchFade, vrx::kEasingLinear);
    }
    level = 1;
  } else {
    if (fadeDone && pinchItem != nullptr) {
      pinchItem->SetHidden(false);
      pinchItem->alpha.Start(kPinchCriticalAlpha, kPinchFade, vrx::kEasingLinear);
    }
    level = 2;
  }
  if (level != pinchLevel) GaugesCallPinch(level);
  pinchLevel = static_cast<uint8_t>(level);
}

void Hud::ForgetActorWidgets(const chara::Actor* actor) {
  if (actor == nullptr) return;
  for (uint32_t i = 0; i < hpGaugeCount; ++i) {
    if (hpGauges[i]->chara == actor) hpGauges[i]->Clear();
  }
  for (uint32_t i = 0; i < kStatusPlateCount + kAccompanyPlateCount; ++i) {
    int32_t& shown = i < kStatusPlateCount ? statusPlates[i] : accompanyPlates[i - kStatusPlateCount];
    const bool showsActor =
        plates != nullptr &&
        (i < kStatusPlateCount ? plates->party[i] != nullptr && plates->party[i]->actor == actor
                               : plates->accompany[i - kStatusPlateCount] != nullptr &&
                                     plates->accompany[i - kStatusPlateCount]->actor == actor);
    if (!showsActor) continue;
    shown = kEmptyPlate;
    plateRedraw[i] = true;
  }
}

}  // namespace tenvo::battle
