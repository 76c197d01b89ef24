// The stun gauge of a combat entity: hits fill it by their skill's stun value, a full gauge
// knocks the combatant out for some turns, and each counted stun raises the threshold.
#include <algorithm>
#include <cstdint>

#include "battle/battle_flow_link.h"
#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {
namespace {

// Takes the character id, then the name of the function that could not be called.
constexpr char kStunAniMissing[] = "Ani関数が見つかりません (chrid=%d)(%s)";
constexpr char kStunAni[] = "btlcom.AniBtlConditionStun";
constexpr uint32_t kStunInstantFlag = 73;
// A target whose gauge never completes (`flags`).
constexpr uint32_t kStunCannotComplete = 0x200000;
constexpr uint32_t kStunPlayerKind = 1;
constexpr int32_t kStunTurnsInTurn = 3;
constexpr int32_t kStunTurnsOnField = 1;
constexpr int32_t kStunRecordKind = 46;
constexpr float kStunInstantAmount = 999999.0f;
constexpr float kStunThresholdCap = 999999.0f;

// With no battle manager this is false, so the stun rules fall back to their field values.
bool StunTurnBattle() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

}  // namespace

// Works out the gauge rise in g, limits it, then either reports or applies it. A target with no
// threshold or already stunned returns 0 at once, so its gauge cannot grow during the knockout.
float Object::AddStunGauge(Object* attacker, const datatable::SkillParam* skill, int32_t amount, uint8_t mode) {
  Status* status = status_;
  if (status == nullptr || skill == nullptr || status->stunThreshold == 0.0f || status->stunTurns != 0) return 0.0f;
  bool mayComplete = true;
  // A value128 of 50 and an amount of 200 give 50 / 100 * 200 = 100.
  float g = skill->value128 / 100.0f * static_cast<float>(amount);
  // The equipment's stun damage bonus waits on the passive-effect rules.
  if (!StunTurnBattle()) {
    // Outside a turn battle a prediction starts from 0, and only an applied hit with a present
    // attacker gets the scaling below.
    if (mode != kEffApply) {
      g = 0.0f;
    } else if (attacker != nullptr && attacker->GetChara() != nullptr) {
      // In the field, an attacker of another kind can fill the gauge only to just below full.
      if (attacker->charaKind != kStunPlayerKind) mayComplete = false;
      if (attacker->IsPlayerSide(true)) {
        const BattleLevelRows& levels = CurrentBattleLevels();
        // The field percentage scales the rise: 150 turns a g of 40 into 60. Without field levels
        // 100 leaves it as it is.
        g = static_cast<float>(levels.hasField ? levels.field[1] : 100) * g / 100.0f;
      }
    }
  }
  // Comes after the scaling, so the flag replaces even a g that was set to 0 above.
  if (scenario::GetFlag(kStunInstantFlag)) g = kStunInstantAmount;
  const float threshold = status->stunThreshold;
  // A gauge that must stay short of full never steps back.
  if ((flags & kStunCannotComplete) != 0) g = std::min(g, std::max(0.0f, threshold - status->stunGauge - 1.0f));
  if (threshold <= 0.0f) return mode == kEffApply ? g : 0.0f;
  float next = std::min(threshold, status->stunGauge + g);
  // Stops one point short of full but never lowers the gauge: with a threshold of 100, a gauge at
  // 99.5 stays at 99.5 instead of dropping to 99.
  if (!mayComplete && next >= threshold) next = std::max(status->stunGauge, threshold - 1.0f);
  // A prediction leaves the status untouched and returns the rise that fits: gauge 80 of 100 with
  // g 50 gives 20.
  if (mode != kEffApply) return next - status->stunGauge;
  status->stunGauge = next;
  if (status->stunGauge >= threshold) StartStun(attacker);
  return g;
}

// Leaves the gauge full, because EndStun later reads it to decide whether the stun counts. A stun
// already running is not restarted.
void Object::StartStun(Object* attacker) {
  if (chara_ == nullptr || status_ == nullptr || status_->stunTurns != 0) return;
  const int32_t args[3] = {static_cast<int32_t>(status_->chrId), 0, 0};
  if (battleChara != nullptr && !FlowCharaFunction(battleChara, kStunAni, args, 3)) {
    VRX_LOG(3, kStunAniMissing, args[0], kStunAni);
  }
  status_->stunTurns = StunTurnBattle() ? kStunTurnsInTurn : kStunTurnsOnField;
  if (battleChara != nullptr && attacker != nullptr) FlowOnHit(battleChara, attacker, kStunRecordKind, 0);
}

void Object::EndStun(int32_t noCount) {
  if (status_ == nullptr) return;
  Status& status = *status_;
  // Must run before the gauge is cleared below: only a gauge still at its threshold is counted,
  // and noCount skips the count altogether.
  if (noCount == 0 && chara_ != nullptr && status.stunThreshold > 0.0f && status.stunThreshold <= status.stunGauge) {
    status.stunCount = std::min(status.stunCount + 1, static_cast<int32_t>(kMaxStunCount));
    const datatable::StatusParam* row = Status::FindStatusRow(status.chrId);
    if (row != nullptr) {
      // A stunPercent of 150 with 2000 maximum HP gives a threshold of 3000, held to
      // kStunThresholdCap.
      const float threshold = static_cast<float>(row->stunPercent) / 100.0f * static_cast<float>(status.maxHp);
      status.stunThreshold = std::min(threshold, kStunThresholdCap);
    }
  }
  status.stunGauge = 0.0f;
  status.stunTurns = 0;
  PlayStunAnimation(noCount != 0);
}

// Calls the same script function as StartStun, with 1 instead of 0 as the second argument to mark
// the end.
void Object::PlayStunAnimation(bool noCount) {
  if (chara_ == nullptr || status_ == nullptr || battleChara == nullptr) return;
  const int32_t args[3] = {static_cast<int32_t>(status_->chrId), 1, noCount ? 1 : 0};
  if (!FlowCharaFunction(battleChara, kStunAni, args, 3)) VRX_LOG(3, kStunAniMissing, args[0], kStunAni);
}

}  // namespace tenvo::battle
