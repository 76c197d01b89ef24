// The battle manager's services of the battle script commands defined with the battle flow: the
// party's HP, EP and CP kept as shares across a change of their maxima, the battle's sound-effect
// block, the chara markers, scripted staging and hits, and the per-chara UI slots.
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_manager_parts.h"
#include "battle/combat/battle_object.h"
#include "battle/manager/battle_script_command.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/camera/battleflow_camera_controller.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/chara/battleflow_chara_ui.h"
#include "battleflow/hud/battleflow_damage_popup.h"
#include "battleflow/script/battleflow_script_command.h"
#include "battleflow/turn/battleflow_skip_action.h"
#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_transform.h"
#include "core/math/vrx_tween.h"
#include "ui/panels/ui_gauge.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "platform/plat_sync.h"
#include "script/manager/script_manager.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"

namespace tenvo::battle {

namespace {

// Calls `visit` with the roster record of each active regular member of the current party.
template <typename Visit>
void ForEachRatioMember(Visit visit) {
  // Without a field manager, a current party or a save manager nobody is visited, so a save then
  // records nothing and a restore changes nothing.
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  savedata::Manager* save = savedata::Manager::GetInstance();
  const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  if (party == nullptr || save == nullptr) return;
  // The second bound keeps the loop inside the entries array even if count exceeds its capacity.
  for (uint32_t i = 0; i < party->count && i < fieldmap::Party::kCapacity; ++i) {
    if (!party->IsActiveRegular(i)) continue;
    const uint32_t chrId = static_cast<uint32_t>(party->entries[i].chrId);
    if (Status* status = save->FindCharaRecord(static_cast<uint16_t>(chrId))) visit(chrId, *status);
  }
}

}  // namespace

// Stores raw current and maximum values; the share is worked out only in RestorePartyRatios.
// Clearing first matters because the restore takes the first record of a chrId, so a leftover one
// would win over the new one.
void Manager::SavePartyRatios() {
  partyRatios.Clear();
  ForEachRatioMember([this](uint32_t chrId, const Status& status) {
    partyRatios.Add(PartyRatio{chrId, status.hp, status.maxHp, status.ep, status.maxEp, status.cp, status.maxCp});
  });
}

void Manager::RestorePartyRatios() {
  // Must run once the maxima have changed, since it reads the new ones from the live record: with
  // 50 of 100 HP saved and a maximum now 200, CarryRatio gets 50, 100 and 200. Matching by chrId
  // lets the party order change in between, and a member without a saved record keeps its values.
  ForEachRatioMember([this](uint32_t chrId, Status& status) {
    for (const PartyRatio& ratio : partyRatios) {
      if (ratio.chrId != chrId) continue;
      status.Apply(kStatusSetHp, CarryRatio(ratio.hp, ratio.maxHp, status.maxHp));
      status.Apply(kStatusSetEp, CarryRatio(ratio.ep, ratio.maxEp, status.maxEp));
      status.Apply(kStatusSetCp, CarryRatio(ratio.cp, ratio.maxCp, status.maxCp));
      break;
    }
  });
  // The saved values serve one restore; a second one without a new save finds no records.
  partyRatios.Clear();
}

// True lifts the block and false sets it, the reverse of what the method's name suggests.
void Manager::SetBattleSeBlock(bool unblock) {
  if (sound::Manager* sounds = sound::Manager::GetInstance()) {
    sounds->SetSECaptureMode(unblock ? sound::Manager::kCaptureUnblock : sound::Manager::kCaptureBlock);
  }
}

namespace {

constexpr float kMarkerFadeTime = 0.2f;
// The staging gives the camera back at once with this easing.
constexpr int32_t kStagingCameraEasing = 3;
// A scripted hit: the skill type bit that plays the target's default face, the chara flags that
// keep its face, its battle voice, the script thread and function of a stunning hit, the pop-up
// kind and time of a critical hit, the skill flags that count tactical bonus 9.
constexpr uint32_t kScriptHitFaceType = 0x2000;
// Any one of these bits is enough to keep the face, as the test requires all of them to be clear.
constexpr uint32_t kScriptHitNoFaceFlags = 0x40003;
constexpr int32_t kScriptHitVoice = 11;
constexpr uint32_t kScriptHitCriticalThread = 242;
constexpr char kScriptHitCritical[] = "btlcom.AttackCritical";
constexpr int32_t kScriptHitPopupKind = 9;
constexpr float kScriptHitPopupTime = 0.5f;
constexpr uint32_t kScriptHitBonusFlags = 0x2 | 0x4;
constexpr uint32_t kScriptHitTacticalBonus = 9;
// Chara flag the staging leaves as it stands.
constexpr uint32_t kStagingLiveFlag = 0x40000;

// A target of 0 hides and anything above 0 shows. Only the two areas fade; the effect switches at
// once. It is suspended with its handle left in markerEffect, which is what lets a later show
// resume the same effect. Entries of charas must not be null.
void FadeMarkers(const vrx::FixedArray<Chara*, Manager::kMaxCharas>& charas, float target) {
  for (Chara* chara : charas) {
    for (TurnAreaActor* area : {chara->skillArea, chara->movePoint}) {
      if (area != nullptr) area->extraFade.Start(target, kMarkerFadeTime, vrx::kEasingLinear);
    }
    EffectController* effects = chara->actor != nullptr ? chara->actor->effectController : nullptr;
    if (effects == nullptr || chara->markerEffect == Chara::kNoMarkerEffect) continue;
    if (target > 0.0f) {
      effects->Resume(chara->markerEffect);
    } else {
      effects->Suspend(chara->markerEffect);
    }
  }
}

void FadeHud(Hud* hud, float target) {
  if (hud != nullptr) hud->FadeHud(target, Manager::kStagingHudFadeTime, vrx::kEasingCosineInOut);
}

// The camera the staging keeps and gives back.
camera::Controller* StagingCamera(const CameraController* battleCamera) {
  // With a battle camera its answer stands, even a null one, without falling back to the field
  // manager's; callers therefore test the result.
  if (battleCamera != nullptr) return battleCamera->FieldCamera();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? &field->fieldCamera : nullptr;
}

}  // namespace

void Manager::HideCharaMarkers() { FadeMarkers(charas, 0.0f); }

void Manager::ShowCharaMarkers() { FadeMarkers(charas, 1.0f); }

// Pairs with EndScriptStaging, which needs the same flags and the same view to undo this. Flags
// and places, camera, and HUD each depend on their own bit, while the pop-ups are released and the
// markers hidden in every case.
void Manager::BeginScriptStaging(uint32_t flags, StagingView* saved) {
  if ((flags & kStagingKeepFlags) != 0) {
    flagSnapshot.Clear();
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
      // Guards the walk over the field's chara list and is released before the positions are
      // saved.
      plat::ScopedLock lock(field->charaListLock);
      for (const chara::Actor* actor : field->charas) {
        // A failed Add ends the loop. Actors left without a record keep whatever flags they have
        // when the staging ends.
        if (actor != nullptr && !flagSnapshot.Add(FlagRecord{actor->chrId, actor->charaFlags})) break;
      }
    }
    SaveCharaPositions();
  }
  if ((flags & kStagingCamera) != 0 && saved != nullptr) {
    if (const camera::Controller* view = StagingCamera(camera); view != nullptr && view->data != nullptr) {
      saved->angles = view->GetEulerAngles();
      saved->distance = view->data->distance.current;
      saved->fov = view->data->fov.current;
    }
  }
  if (popups != nullptr) {
    popups->ReleaseAll();
    // While a skip action runs, suspended keeps its value.
    if (skipAction == nullptr || !skipAction->IsRunning()) popups->suspended = 0;
  }
  HideCharaMarkers();
  if ((flags & kStagingMark) != 0) {
    stagingFlags |= 1u;
    FadeHud(hud, 0.0f);
  }
}

void Manager::EndScriptStaging(uint32_t flags, const StagingView* saved) {
  if ((flags & kStagingKeepFlags) != 0) {
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
      plat::ScopedLock lock(field->charaListLock);
      for (chara::Actor* actor : field->charas) {
        if (actor == nullptr) continue;
        // An actor that joined the list during the staging has no record and keeps its flags.
        for (const FlagRecord& record : flagSnapshot) {
          if (record.chrId != actor->chrId) continue;
          // With 0x5 recorded and 0x40002 set now, the actor gets 0x40005: the recorded bits
          // return, 0x2 gained during the staging is dropped, and the live bit stays as it is now.
          actor->SetCharaFlags((record.charaFlags & ~kStagingLiveFlag) | (actor->charaFlags & kStagingLiveFlag));
          break;
        }
      }
    }
    flagSnapshot.Clear();
    for (Chara* chara : charas) {
      if (chara->actor == nullptr) continue;
      // Only the yaw is given back; the other two angles are set to 0.
      ScriptCommand::PlaceActor(chara->actor, chara->savedPos, vmath::Vector3(0.0f, chara->savedYaw, 0.0f));
    }
  }
  if ((flags & kStagingCamera) != 0 && saved != nullptr) {
    if (camera::Controller* view = StagingCamera(camera)) {
      view->Rotate(saved->angles, 0.0f, kStagingCameraEasing);
      view->SetDistance(saved->distance, 0.0f, kStagingCameraEasing);
      view->SetFov(saved->fov, 0.0f, kStagingCameraEasing);
    }
  }
  ShowCharaMarkers();
  if ((flags & kStagingMark) != 0) {
    stagingFlags &= ~1u;
    // During an active brave attack the HUD is not faded back in here, though the staging mark is
    // already cleared.
    if (braveAttack == nullptr || !braveAttack->active) FadeHud(hud, 1.0f);
  }
}

// May be called repeatedly: an existing pool is kept and its widgets are not made again. True
// means the pool exists, not that its widgets could be made.
bool Manager::CreateCharaUiPool() {
  if (charaUi != nullptr) return true;
  if (!MakeManagerPart(charaUi, ManagerPart::kCharaUi)) return false;
  charaUi->CreateWidgets();
  return true;
}

void Manager::ApplyScriptAttack(Chara* attacker, Chara* target, int32_t value, int32_t value2) {
  Object* attackerObject = attacker != nullptr ? attacker->GetObject() : nullptr;
  Object* targetObject = target != nullptr ? target->GetObject() : nullptr;
  if (attackerObject == nullptr || targetObject == nullptr) return;
  const Status* status = targetObject->GetStatus();
  // These values are copied before the hit because status points at the target's record, which is
  // read again afterwards for comparison.
  const int32_t stunBefore = status != nullptr ? status->stunTurns : 0;
  const int64_t hpBefore = status != nullptr ? status->hp : 0;
  const int64_t maxHpBefore = status != nullptr ? status->maxHp : 0;
  const bool deadBefore = targetObject->IsDead();
  const datatable::SkillParam* skill = attacker->currentSkill;
  const uint32_t skillFlags = attacker->GetSkillFlagsForTarget(target);
  // Without a current skill, or with any result but kHitApplied, everything is skipped except the
  // gauge at the end.
  if (skill != nullptr &&
      targetObject->ApplySkillHit(attackerObject, skill, skillFlags, -1, 0.0f, value, static_cast<uint32_t>(value2)) ==
          Object::kHitApplied) {
    chara::Actor* actor = target->actor;
    if ((datatable::GetSkillType(*skill) & kScriptHitFaceType) != 0 && actor != nullptr &&
        (actor->charaFlags & kScriptHitNoFaceFlags) == 0 && target != attacker) {
      actor->CallAniFunctionSync("DefaultFace");
      // Pulled back from the brink: from at most a fifth of the HP above it, or up from death.
      const int64_t hp = status != nullptr ? status->hp : 0;
      const int64_t maxHp = status != nullptr ? status->maxHp : 0;
      // With a maximum of 1000, going from 200 to 201 HP counts (1000 <= 1000, then 1005 > 1000),
      // while staying at 200 does not. Multiplying avoids the rounding of a division. Without a
      // status the HP test is always false and only a return from death counts.
      const bool rallied = (hpBefore * 5 <= maxHpBefore && hp * 5 > maxHp) || (deadBefore && !targetObject->IsDead());
      if (hud != nullptr) hud->RequestVoice(kScriptHitVoice, actor, static_cast<int32_t>(attacker->chrId), rallied);
    }
    if (!targetObject->IsDead()) {
      // Only a change from no stun turns to some counts; hitting a target already stunned does
      // not.
      const bool stunned = stunBefore == 0 && status != nullptr && status->stunTurns > 0;
      if (braveAttack != nullptr && braveAttack->CanStart(attacker, false)) braveAttack->Start(attacker, false, stunned);
      // Tested after Start, so the script function runs only if no brave attack is active, whether
      // begun just now or earlier.
      if (stunned && (braveAttack == nullptr || !braveAttack->active)) {
        script::Manager* scripts = script::Manager::GetInstance();
        if (scripts == nullptr ||
            !scripts->RunFunctionOnThread(kScriptHitCriticalThread, kScriptHitCritical, attacker->actor, nullptr, nullptr, 0)) {
          VRX_LOG(3, kMessageScriptFunctionInvalid, kScriptHitCritical);
        }
      }
    }
    // Outside the test for a living target, so a critical hit that kills still gets its pop-up.
    const HitEntry* entry = attackerObject->FindHitEntry(targetObject);
    if (entry != nullptr && (entry->flags & HitEntry::kCritical) != 0 && popups != nullptr && actor != nullptr) {
      ResultEntry critical;
      critical.result.kind = kScriptHitPopupKind;
      critical.source = attackerObject;
      popups->Show(critical, actor, kScriptHitPopupTime, 0);
    }
    if ((skillFlags & kScriptHitBonusFlags) != 0 && attacker->IsPlayerSide() && (this->flags & kFlagNoTacticalBonus) == 0) {
      if (savedata::Manager* save = savedata::Manager::GetInstance()) {
        save->AddTacticalBonus(kScriptHitTacticalBonus, save->NextTacticalBonusProgress(kScriptHitTacticalBonus));
      }
    }
  }
  // Reached even when the hit was not applied.
  if (target->conditionIcons != nullptr && target->conditionIcons->rootVisible && target->hpGauge != nullptr) {
    target->hpGauge->ShowOpaque();
  }
}

void CharaUiPool::CreateWidgets() {
  // A layout that cannot be made fails every slot alike: the first failure says so once and the
  // rest of the pool stays inert.
  bool gauges = true;
  bool rows = true;
  for (HudSlot& slot : slots) {
    // Gauges and icon rows fail independently: once one kind fails it is not tried again, while
    // the other is still made for the remaining slots.
    if (gauges && !slot.hpGauge.Create()) {
      VRX_LOG(2, "battle chara UI: layout %d cannot be made; the charas' HP gauges are not drawn", HPGauge::kLayoutId);
      gauges = false;
    }
    if (rows && !slot.conditionIcons.Create(nullptr, ConditionIconList::kModeGauge, nullptr)) rows = false;
    // The row follows the gauge over the chara's head, lower while the stun bar shows.
    slot.conditionIcons.gauge = slot.hpGauge.root;
    // Read after the gauge's Create; without a stun bar the row has no second anchor.
    slot.conditionIcons.gaugeSub = slot.hpGauge.stun != nullptr ? slot.hpGauge.stun->root : nullptr;
  }
}

// Does not reserve the slot: until the caller sets its chara, the next call returns the same one.
// Null means every slot is taken.
HudSlot* CharaUiPool::FindFree() {
  for (HudSlot& slot : slots) {
    if (slot.chara == nullptr) return &slot;
  }
  return nullptr;
}

HudSlot* CharaUiPool::FindOf(const Chara* chara) {
  for (HudSlot& slot : slots) {
    // The null test is needed because free slots hold a null chara and would otherwise match a
    // null argument.
    if (chara != nullptr && slot.chara == chara) return &slot;
  }
  return nullptr;
}

}  // namespace tenvo::battle
