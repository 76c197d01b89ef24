// The battle manager's services of the battle script commands defined with the battle flow: the
// party's HP, EP and CP kept as shares across a change of their maxima, the battle's sound-effect
// block, the chara markers and scripted staging.
#include "battle/battle_manager.h"
#include "battle/battle_script_command.h"
#include "battle/battle_turn_area_actor.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/battleflow_chara.h"
#include "battleflow/battleflow_damage_popup.h"
#include "battleflow/battleflow_script_command.h"
#include "battleflow/battleflow_skip_action.h"
#include "chara/actor/chara_actor.h"
#include "core/vrx_transform.h"
#include "core/vrx_tween.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "platform/plat_sync.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"

namespace tenvo::battle {

namespace {

// Calls `visit` with the roster record of each active regular member of the current party.
template <typename Visit>
void ForEachRatioMember(Visit visit) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  savedata::Manager* save = savedata::Manager::GetInstance();
  const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  if (party == nullptr || save == nullptr) return;
  for (uint32_t i = 0; i < party->count && i < fieldmap::Party::kCapacity; ++i) {
    if (!party->IsActiveRegular(i)) continue;
    const uint32_t chrId = static_cast<uint32_t>(party->entries[i].chrId);
    if (Status* status = save->FindCharaRecord(static_cast<uint16_t>(chrId))) visit(chrId, *status);
  }
}

}  // namespace

void Manager::SavePartyRatios() {
  partyRatios.Clear();
  ForEachRatioMember([this](uint32_t chrId, const Status& status) {
    partyRatios.Add(PartyRatio{chrId, status.hp, status.maxHp, status.ep, status.maxEp, status.cp, status.maxCp});
  });
}

void Manager::RestorePartyRatios() {
  ForEachRatioMember([this](uint32_t chrId, Status& status) {
    for (const PartyRatio& ratio : partyRatios) {
      if (ratio.chrId != chrId) continue;
      status.Apply(kStatusSetHp, CarryRatio(ratio.hp, ratio.maxHp, status.maxHp));
      status.Apply(kStatusSetEp, CarryRatio(ratio.ep, ratio.maxEp, status.maxEp));
      status.Apply(kStatusSetCp, CarryRatio(ratio.cp, ratio.maxCp, status.maxCp));
      break;
    }
  });
  partyRatios.Clear();
}

void Manager::SetBattleSeBlock(bool unblock) {
  if (sound::Manager* sounds = sound::Manager::GetInstance()) {
    sounds->SetSECaptureMode(unblock ? sound::Manager::kCaptureUnblock : sound::Manager::kCaptureBlock);
  }
}

namespace {

constexpr float kMarkerFadeTime = 0.2f;
// Chara flag the staging leaves as it stands.
constexpr uint32_t kStagingLiveFlag = 0x40000;

void FadeMarkers(const vrx::FixedArray<Chara*, Manager::kMaxCharas>& charas, float target) {
  for (Chara* chara : charas) {
    for (TurnAreaActor* area : {chara->skillArea, chara->movePoint}) {
      if (area != nullptr) area->extraFade.Start(target, kMarkerFadeTime, vrx::kEasingLinear);
    }
    // The marker effect comes with the target cursor's chara markers.
  }
}

}  // namespace

void Manager::HideCharaMarkers() { FadeMarkers(charas, 0.0f); }

void Manager::ShowCharaMarkers() { FadeMarkers(charas, 1.0f); }

void Manager::BeginScriptStaging(uint32_t flags) {
  if ((flags & kStagingKeepFlags) != 0) {
    flagSnapshot.Clear();
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
      plat::ScopedLock lock(field->charaListLock);
      for (const chara::Actor* actor : field->charas) {
        if (actor != nullptr && !flagSnapshot.Add(FlagRecord{actor->chrId, actor->charaFlags})) break;
      }
    }
    SaveCharaPositions();
  }
  // Keeping the camera's view comes with the battle camera.
  if (popups != nullptr) {
    popups->ReleaseAll();
    if (skipAction == nullptr || !skipAction->IsRunning()) popups->suspended = 0;
  }
  HideCharaMarkers();
  // The HUD's fades come with the command ring.
  if ((flags & kStagingMark) != 0) stagingFlags |= 1u;
}

void Manager::EndScriptStaging(uint32_t flags) {
  if ((flags & kStagingKeepFlags) != 0) {
    if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
      plat::ScopedLock lock(field->charaListLock);
      for (chara::Actor* actor : field->charas) {
        if (actor == nullptr) continue;
        for (const FlagRecord& record : flagSnapshot) {
          if (record.chrId != actor->chrId) continue;
          actor->SetCharaFlags((record.charaFlags & ~kStagingLiveFlag) | (actor->charaFlags & kStagingLiveFlag));
          break;
        }
      }
    }
    flagSnapshot.Clear();
    for (Chara* chara : charas) {
      if (chara->actor == nullptr) continue;
      ScriptCommand::PlaceActor(chara->actor, chara->savedPos, vmath::Vector3(0.0f, chara->savedYaw, 0.0f));
    }
  }
  ShowCharaMarkers();
  if ((flags & kStagingMark) != 0) stagingFlags &= ~1u;
}

}  // namespace tenvo::battle
