/*
 * Decides each frame whether a line runs from the party leader to this monster, and drives that
 * effect through one handle. Update first asks whether the field is in free play, then whether the
 * monster holds a field battle slot, and from these and the line key it starts, holds, fades or
 * stops the line. A faded line keeps its handle, so holding the key can bring it back, whereas
 * Stop drops the handle and a later frame must play the effect anew.
 */
#include "fieldmap/monster/fieldmap_monster_marker.h"

#include <algorithm>
#include <cmath>

#include "battle/field/battle_field_battle.h"
#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/vfx/vfx_instance.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "chara/model/chara_effect_controller.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"

namespace tenvo::fieldmap {

namespace {

constexpr uint32_t kMarkerScenarioNoLines = 1;

// The field plays freely: no event, no turn battle, no combination attack, and the option that
// hides the lines is off.
bool MarkerFreePlay(const Manager* field) {
  if (field == nullptr || field->GetCurrentState() != Manager::kStateField || eventlink::CurrentKind() != 0) {
    return false;
  }
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr || battles->turnBattleActive != 0 || scenario::GetFlag(kMarkerScenarioNoLines)) return false;
  const int32_t leaderState = field->player.states.GetCurrentState();
  if (leaderState == Player::kStateCombiAttack || leaderState == Player::kStateCombiAttackFollow) return false;
  // Without a save data manager the option counts as off, so the line may show.
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save == nullptr || save->GetSystemData().body[savedata::SystemSaveData::kContactLinesHiddenOffset] == 0;
}

// Whether one of the field battle's combatant slots holds the monster of `chara`.
bool HoldsSlot(const chara::Actor* chara) {
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr || battles->fieldBattle == nullptr) return false;
  for (const battle::FieldBattle::Combatant& slot : battles->fieldBattle->combatants) {
    if (slot.monster != nullptr && slot.monster->GetChara() == chara) return true;
  }
  return false;
}

}  // namespace

bool MonsterMarker::EffectAlive() const {
  return effectHandle >= 0 && chara->effectController != nullptr &&
         chara->effectController->FindInstance(effectHandle) != nullptr;
}

void MonsterMarker::Update(float dt) {
  const Manager* field = Manager::GetInstance();
  if (!MarkerFreePlay(field)) {
    Stop();
    return;
  }
  const bool key = field->player.contactLineHeld;
  const bool nowEngaged = HoldsSlot(chara);
  if (nowEngaged) {
    // A missing handle, as after Stop, or a fresh press of the key starts a new line. A line that
    // has only faded still has its handle, so a monster that rejoins the fight after a fade waits
    // for the key.
    if (effectHandle < 0 || (!engaged && !fadedOnce) || (!lineKeyHeld && key)) {
      Stop();
      if (EffectController* effects = chara->effectController) {
        effectHandle = effects->PlayAuto(kEffectId, nullptr, 0, 0.0f);
        // A line that could not start makes no sound either, or it would sound every frame.
        if (effectHandle >= 0) sound::PlaySE(kSound);
        holdTime = kHoldAfterStart;
        elapsed = 0.0f;
        fading = false;
      }
    }
  } else if (engaged) {
    FadeOut();
  }
  // Must come after the start above, because Stop has just cleared engaged there.
  engaged = nowEngaged;
  if (EffectAlive()) {
    EffectController* effects = chara->effectController;
    elapsed += dt;
    if (!engaged || !key) {
      // elapsed runs from the start of the line, not from the last fade-in. If the key is released
      // after 1 second, holdTime is 0.05 and the fade begins at once; without the key the line
      // stays for 1.8 seconds.
      if (elapsed > holdTime) FadeOut();
    } else {
      // Sounds only when the line returns from fully invisible, not on each frame the key is held.
      if (effects->GetAlpha(effectHandle) <= 0.0f) sound::PlaySE(kSound);
      effects->FadeAlpha(effectHandle, 1.0f, kFadeTime);
      holdTime = kHoldAfterFadeIn;
      fading = false;
    }
    UpdateTransform();
  } else {
    // Clearing the handle lets the next frame try a new start if the monster still holds its slot.
    Stop();
  }
  lineKeyHeld = key;
}

void MonsterMarker::UpdateTransform() {
  if (!EffectAlive()) return;
  const Manager* field = Manager::GetInstance();
  chara::Actor* leader = field != nullptr ? field->player.chara : nullptr;
  if (leader == nullptr) return;
  const vrx::Transform* placed = leader->GetTransform();
  const float height = leader->statusParam != nullptr ? leader->statusParam->height * placed->scale.y : 0.0f;
  const vmath::Vector3 origin = placed->position + vmath::Vector3(0.0f, height * 0.5f, 0.0f);
  const vmath::Vector3 offset = chara->GetCenterPosition() - origin;
  const float d = vmath::Length(offset);
  const vmath::Vector3 u = d > 0.0f ? offset / d : vmath::Vector3(0.0f, 0.0f, 1.0f);
  // The effect's z axis is turned by yaw, then pitch, and scaled by the distance. An offset of (3,
  // 4, 0) gives d = 5, a yaw of 90 degrees, a pitch of about -53 and a z scale of 5. The clamp
  // keeps rounding from pushing asin out of its domain.
  const vmath::Quat rotation = vmath::Quat::RotationY(std::atan2(u.x, u.z)) *
                               vmath::Quat::RotationX(-std::asin(std::clamp(u.y, -1.0f, 1.0f)));
  chara->effectController->SetTransform(effectHandle, origin, rotation, vmath::Vector3(1.0f, 1.0f, d), nullptr,
                                        nullptr, 0, false);
}

void MonsterMarker::Stop() {
  if (effectHandle >= 0 && chara->effectController != nullptr) {
    if (EffectController::Instance* instance = chara->effectController->FindInstance(effectHandle)) {
      instance->effect->Stop(0);
    }
    effectHandle = -1;
  }
  engaged = false;
  fading = false;
}

// Update calls this on every frame past the hold time; the fading flag keeps the fade from being
// restarted each time.
void MonsterMarker::FadeOut() {
  if (fading || !EffectAlive()) return;
  chara->effectController->FadeAlpha(effectHandle, 0.0f, kFadeTime);
  fading = fadedOnce = true;
}

}  // namespace tenvo::fieldmap
