// The battle manager's difficulty (a script global the scripts read too), the re-levelling of the
// field's monsters when it changes, the battle script's hooks on named threads, and the game-over
// menu's two ways back into the manager's states.
#include <algorithm>
#include <cstdint>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_thread.h"
#include "core/script/script_value.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/plat_sync.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
namespace {

// Set whenever the difficulty crosses between the highest level and a lower one.
constexpr uint32_t kDifficultyCrossFlag = 303;
// The monster level set-up's "keep the stored offset" and its adjust type that keeps the HP and
// stun proportions.
constexpr int32_t kDifficultyKeepOffset = 255;
constexpr int32_t kDifficultyKeepProportions = 2;
// Named script threads 0xF0 | n, n from 0 to 10.
constexpr uint32_t kDifficultyNamedMask = 0xF0;
constexpr uint32_t kDifficultyLastNamed = 10;

}  // namespace

void Manager::SetDifficulty(int32_t level) {
  const int32_t next = std::clamp(level, 0, kMaxDifficulty);
  bool decoded = false;
  const int32_t previous = DecodeScriptNumber(scenario::GetGlobalWork(kDifficultyGlobal), &decoded);
  const bool crossed = (next < kMaxDifficulty && decoded && previous >= kMaxDifficulty) ||
                       (next == kMaxDifficulty && (!decoded || previous <= kMaxDifficulty - 1));
  if (crossed) scenario::SetFlag(kDifficultyCrossFlag);
  scenario::SetGlobalWork(kDifficultyGlobal, vrx::script::Value::FromInt(next).GetWord());
  RefreshBattleLevels(true);
}

void Manager::RefreshBattleLevels(bool relevel) {
  SelectBattleLevelRows();
  if (!relevel) return;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) return;
  plat::ScopedLock lock(field->charaListLock);
  for (chara::Actor* actor : field->charas) {
    Object* object = actor != nullptr ? actor->battleObject : nullptr;
    Status* status = object != nullptr ? object->GetStatus() : nullptr;
    if (status == nullptr) continue;
    // The set-up changes monster rows only.
    status->SetupMonsterLevel(actor->statusParam, -1, kDifficultyKeepOffset, kDifficultyKeepProportions,
                              enemyWeakenCount, true);
  }
}

bool Manager::CallCharaScript(uint32_t threadId, const char* name, chara::Actor* owner) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || battleScript == nullptr || name == nullptr ||
      battleScript->FindFunctionIndex(name) == vrx::script::kNoFunction) {
    return false;
  }
  const uint32_t index = threadId & 0xF;
  if ((threadId & kDifficultyNamedMask) == 0 || index > kDifficultyLastNamed) {
    VRX_LOG(3, script::kMessageBadThreadId);
    return false;
  }
  script::Thread* thread = scripts->FindNamedThread(kDifficultyNamedMask | index);
  if (thread == nullptr || (thread->GetRunState() & vrx::script::ThreadState::kRunning) != 0) return false;
  thread->owner = owner;
  thread->object = nullptr;
  return thread->CallByName(battleScript, name, nullptr, 0);
}

void Manager::RetryBattle(uint8_t step) {
  enemyWeakenCount += step;
  retryInProgress = 1;
  // From the game-over menu's level: the bottom level waits for the charas, under a fade out.
  stateMachine.depth = 0;
  stateMachine.previousDepth = 0;
  stateMachine.stack[0].current = vrx::StateMachine<Manager, kStateCount>::kNoState;
  stateMachine.ChangeState(kStateRetryWait);
  stateMachine.PushState(kStateFadeOut);
}

void Manager::LeaveBattle(bool fromMenu) {
  gameOverChoice = 2;
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->battleRecord.Reset();
  {
    plat::ScopedLock lock(battleLock);
    for (Chara* chara : charas) {
      Object* object = chara->GetObject();
      Status* status = object != nullptr ? object->GetStatus() : nullptr;
      if (status != nullptr && chara->IsPlayerSide(true)) status->Apply(kStatusRefillAll);
    }
  }
  if (fromMenu) {
    stateMachine.ChangeState(kStateEnd);
    stateMachine.PushState(kStateFadeOut);
    return;
  }
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->MapJump("", nullptr, vmath::Vector3(0.0f, 0.0f, 0.0f), 0.0f, 2);
  }
}

}  // namespace tenvo::battle
