/*
 * Moves a skip through a small state machine that Update drives. BeginAction has the stage start
 * recording; once the caller sets skipArmed, CheckInput may enter StateBegin, which waits for the
 * dark and then parks the machine. EndAction wakes it into StateEnd, then StateDamage stages the
 * hits and returns to idle. The skipping flag marks a skip EndAction still has to close, while the
 * machine's state also covers the wind-down after it. Without a stage CheckInput starts nothing.
 */
#include "battleflow/turn/battleflow_skip_action.h"

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_skill.h"
#include "shell/shell_key_config.h"

namespace tenvo::battle {
namespace {

constexpr uint8_t kSkipKeyDown = 0x1;
constexpr uint32_t kSkipDamageSkillType = 0x20;
constexpr int32_t kSkipHitKind = 1;
constexpr int32_t kSkipRecord = 0;
constexpr int32_t kSkipStopRecording = 1;
constexpr int32_t kSkipStopRecorded = 2;
constexpr int32_t kSkipUnblock = 3;

// An inserted skill still running holds the skip back unless its chara stands and has finished.
bool SkipHeldByInsertedSkill() {
  const Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return false;
  for (const Chara* chara : manager->charas) {
    if (chara->GetState() != SkipAction::kCharaStateInserted) continue;
    const Object* object = chara->GetObject();
    // A live battle object or bit 0 of the actor's flags is enough to count as standing. With a
    // dead object and the bit clear, the skip is held even when actionFinished is set.
    const bool standing = (object != nullptr && !object->IsDead()) ||
                          (chara->actor != nullptr && (chara->actor->charaFlags & 0x1) != 0);
    if (!standing || chara->actionFinished == 0) return true;
  }
  return false;
}

// Whether one of the chara's targets took a hit of this action that no one has handled yet.
bool SkipHasFreshHit(const Chara* chara) {
  for (const TargetEntry& entry : chara->targets) {
    const Chara* target = entry.chara;
    if (target == nullptr) continue;
    // Walks from the last record to the first, and the first one of kind 1 it meets decides for
    // this target. With (kind 1, unused), (kind 1, used), (kind 2, unused) the last is passed
    // over, the middle one ends the search and the front one is not looked at.
    for (uint32_t i = target->damageRecords.GetCount(); i-- > 0;) {
      const DamageRecord& record = target->damageRecords[i];
      if (record.kind != kSkipHitKind) continue;
      if (!record.used) return true;
      break;
    }
  }
  return false;
}

}  // namespace

SkipAction::SkipAction() {
  stateMachine.user = this;
  // Idle and skipping get no handler here, so the machine rests in kStateSkipping until EndAction
  // or Reset moves it on.
  stateMachine.states[kStateBegin] = &StateBegin;
  stateMachine.states[kStateEnd] = &StateEnd;
  stateMachine.states[kStateDamage] = &StateDamage;
  stateMachine.Reset(kStateIdle);
}

void SkipAction::BeginAction(Chara* actor) {
  VRX_LOG(0, " ");
  VRX_LOG(0, "アクション開始");
  chara = actor;
  if (stage != nullptr) {
    stage->CaptureSounds(kSkipRecord);
    stage->CaptureEffects(chara, kSkipRecord);
  }
  skipArmed = 0;
}

bool SkipAction::CanSkip() const {
  // EndAction clears skipping before the screen is light again, so the state is tested too;
  // otherwise a second skip could start during StateEnd or StateDamage.
  if (skipping != 0 || stateMachine.GetCurrentState() > kStateIdle || skipArmed == 0) return false;
  if (SkipHeldByInsertedSkill()) return false;
  return stage == nullptr || !stage->IsSkipForbidden();
}

void SkipAction::CheckInput(Chara* actor) {
  if (stage == nullptr || !CanSkip()) return;
  const KeyBinding binding = stage->GetSkipBinding();
  bool pressed = false;
  for (const int32_t key : {binding.key, binding.keySub}) {
    if (key != KeyConfig::kNoKey) pressed = pressed || (stage->GetKeyState(key) & kSkipKeyDown) != 0;
  }
  if (binding.padButton >= 0) pressed = pressed || (stage->GetPadState(binding.padButton) & kSkipKeyDown) != 0;
  if (!pressed || actor == nullptr || actor->actor == nullptr) return;
  VRX_LOG(0, "戦闘演出スキップ始め(%s)", actor->actor->GetDisplayName());
  chara = actor;
  // EndAction decides by this flag, so it is set before StateBegin has run: an action that ends
  // right after the key press still closes its skip.
  skipping = 1;
  stateMachine.ChangeState(kStateBegin);
}

void SkipAction::StateBegin(SkipAction* self, float) {
  SkipStage* stage = self->stage;
  if (self->stateMachine.GetFramesInState() == 0) {
    self->skipDarkened = 1;
    if (stage != nullptr) {
      stage->Fade(1.0f, kDarkenTime);
      stage->StopPresentationThreads(self->chara, false);
      stage->PausePopups(true);
      stage->StopVoices();
      stage->RunScript("sound_ani.SeBattleConfigScraftSkip");
      stage->RunScript("btlcom.AniBtlSkipInit");
      // The two scripts above have run to their end by now; this second pass stops a turn
      // animation that is on the chara's thread at this point.
      stage->StopPresentationThreads(self->chara, true);
    }
    self->skipping = 1;
  }
  // The steps below wait for full darkness, so neither the sped-up world nor the cut effects are
  // seen.
  if (!self->IsFadeDone()) return;
  if (stage != nullptr) {
    stage->SetOverrideColour(50.0f, 50.0f, 50.0f, 0.0f);
    stage->CaptureSounds(kSkipStopRecorded);
    stage->CaptureEffects(self->chara, kSkipStopRecorded);
    if (self->chara != nullptr) stage->StopEffectIds(self->chara, kFirstStoppedEffect, kLastStoppedEffect);
  }
  self->stateMachine.ChangeState(kStateSkipping);
}

void SkipAction::EndAction(Chara*) {
  skipArmed = 0;
  // No skip ran, so there is no darkening to lift and no damage to stage.
  if (skipping == 0) {
    stateMachine.ChangeState(kStateIdle);
    return;
  }
  skipping = 0;
  Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  if (object != nullptr) object->conditions.changed = 1;
  if (stage != nullptr) stage->OnSkipEnded();
  stateMachine.ChangeState(kStateEnd);
  VRX_LOG(0, "戦闘演出スキップ終わり");
}

void SkipAction::StateEnd(SkipAction* self, float) {
  SkipStage* stage = self->stage;
  if (self->stateMachine.GetFramesInState() == 0) {
    if (stage != nullptr) stage->RunScript("btlcom.AniBtlPauseFilterOff");
    self->FadeIn(kLightenTime);
    if (stage != nullptr) {
      stage->StopPresentationThreads(self->chara, false);
      stage->SetOverrideColour(-1.0f, -1.0f, -1.0f, 0.0f);
      // The battle script's sound hold shares this one block: a skip ending while a script holds
      // the sounds lets them through again.
      stage->CaptureSounds(kSkipUnblock);
      // Ends the recording BeginAction started; the block from StateBegin is a separate mode and
      // is lifted first.
      stage->CaptureSounds(kSkipStopRecording);
      stage->CaptureEffects(self->chara, kSkipUnblock);
      stage->CaptureEffects(self->chara, kSkipStopRecording);
      if (self->chara != nullptr) stage->FrameTargets(self->chara);
    }
  }
  if (self->IsFadeDone()) self->stateMachine.ChangeState(kStateDamage);
}

void SkipAction::StateDamage(SkipAction* self, float) {
  SkipStage* stage = self->stage;
  if (self->stateMachine.GetFramesInState() == 0 && stage != nullptr && self->chara != nullptr) {
    const datatable::SkillParam* skill = self->chara->currentSkill;
    if (skill != nullptr && (datatable::GetSkillType(*skill) & kSkipDamageSkillType) != 0 &&
        SkipHasFreshHit(self->chara)) {
      stage->StartDamageStaging(self->chara);
    }
  }
  // Pop-ups stay paused while the staging runs. Update keeps adding to stateCounter meanwhile, so
  // after a staging longer than kDamageTime the state ends on the frame the thread is seen
  // stopped.
  if (stage != nullptr && stage->IsDamageStagingRunning()) return;
  if (stage != nullptr) stage->PausePopups(false);
  if (self->stateMachine.stateCounter >= kDamageTime) self->stateMachine.ChangeState(kStateIdle);
}

void SkipAction::Reset() {
  // Tested before the fields below are cleared, since they are what shows an unfinished skip.
  if (skipping != 0 || stateMachine.GetCurrentState() > kStateIdle) VRX_LOG(3, kMessageSkipUnfinished);
  chara = nullptr;
  skipping = 0;
  skipArmed = 0;
  FadeIn(kResetLightenTime);
  if (stage != nullptr) {
    stage->PausePopups(false);
    stage->SetOverrideColour(-1.0f, -1.0f, -1.0f, 0.0f);
    stage->CaptureSounds(kSkipStopRecording);
    // With no chara given, FieldSkipStage passes the mode to the field's effects only.
    stage->CaptureEffects(nullptr, kSkipStopRecording);
  }
  stateMachine.Reset(kStateIdle);
}

void SkipAction::FadeIn(float time) {
  if (skipDarkened == 0) return;
  // Cleared with the first lightening, so a Reset after StateEnd does not start another fade.
  skipDarkened = 0;
  if (stage != nullptr) stage->Fade(0.0f, time);
}

void SkipAction::Update(float dt) {
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
}

}  // namespace tenvo::battle
