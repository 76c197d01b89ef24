// The stun gauge of a combat entity (hits fill it by their skill's stun value, a full gauge
// knocks the combatant out for some turns, and each counted stun raises the threshold), the
// sepith and items a defeated enemy drops, and the way into overdrive.
#include <algorithm>
#include <cstdint>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_flow_link.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/combat/battle_passive_effect.h"
#include "battlestatus/battlestatus_record.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/manager/datatable_progress.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::battle {
namespace {

constexpr char kStunAniMissing[] = "Ani関数が見つかりません (chrid=%d)(%s)";
constexpr char kStunAni[] = "btlcom.AniBtlConditionStun";
constexpr uint32_t kStunInstantFlag = 73;
// A target whose gauge never completes (`flags`).
constexpr uint32_t kStunCannotComplete = 0x200000;
constexpr uint32_t kStunPlayerKind = 1;
constexpr int32_t kStunTurnsInTurn = 3;
constexpr int32_t kStunTurnsOnField = 1;
constexpr int32_t kStunRecordKind = 46;
// At least as large as the cap that EndStun puts on a recomputed threshold, so an instant stun can
// fill even the highest gauge set there.
constexpr float kStunInstantAmount = 999999.0f;
constexpr float kStunThresholdCap = 999999.0f;

constexpr uint32_t kStunRecoveryConstant = 30;
// After-action overdrive points: the actor's target list read at most, and the constants of the
// damage shares (a thirtieth of max HP and more, a sixtieth, less).
constexpr uint32_t kOdMaxTargets = 70;
constexpr uint32_t kOdConstantLargeShare = 47;
constexpr uint32_t kOdConstantMiddleShare = 46;
constexpr uint32_t kOdConstantSmallShare = 48;
// Percent chance used when the constants table has no row for early recovery. A row that exists
// with the value 0 is honoured as 0 instead.
constexpr int32_t kStunRecoveryWithoutRow = 60;
constexpr uint32_t kStunActionDamaged = 0x200;
constexpr uint32_t kStunNoRunDown = 0x40;
constexpr uint32_t kDropBonusConstant = 18;
constexpr int32_t kDropAmountCap = 9999;
constexpr int32_t kDropPickUpCap = 3;
constexpr uint16_t kDropSepithBonusEffect = 1041;
constexpr uint16_t kDropItemBonusEffect = 1042;
constexpr int32_t kDropChanceCap = 255;
constexpr uint32_t kOverdriveLetter = 0x10000;
constexpr uint32_t kOverdriveCondition = 53;
constexpr uint32_t kOverdriveEndsCondition = 52;
constexpr int32_t kOverdriveAchievementWork = 83;
constexpr uint32_t kMonsterKindForOverdrive = 3;

// With no manager this answers false, so callers fall back to their rules for outside a turn
// battle.
bool StunTurnBattle() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

// The sum of the first values of an equipment effect of the entity that felled the dropper; 0
// outside a turn battle or without one.
int64_t DropDefeatBonus(const Object& dropper, uint16_t effect) {
  if (!StunTurnBattle() || dropper.battleChara == nullptr) return 0;
  const Object* source = FlowCharaInfo(dropper.battleChara).defeatedBy;
  if (source == nullptr) return 0;
  return PassiveEffect::SumOf(source, effect);
}

// The sum is formed in 64 bits and clamped on both sides before narrowing, so neither a large gain
// nor a large loss can overflow the 32-bit record.
int32_t DropAddGain(int32_t gain, int64_t amount) {
  constexpr int64_t kLimit = savedata::Manager::BattleRecord::kSepithGainLimit;
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{gain} + amount, -kLimit, kLimit));
}

// Without a manager the draw is 0, which is the lowest result of each roll made from it: the
// smallest share, the first drop candidate, or a recovery whenever its chance is above 0.
uint32_t DropDraw() {
  Manager* manager = Manager::GetInstance();
  return manager != nullptr ? manager->Draw() : 0;
}

}  // namespace

// Works out how much a hit adds to the gauge. With mode kEffApply it stores the new gauge and may
// start the stun, returning the computed gain even where the threshold cut it short; with other
// modes it stores nothing and returns only the part that would fit. An entity already stunned, or
// one whose threshold is 0, takes nothing.
float Object::AddStunGauge(Object* attacker, const datatable::SkillParam* skill, int32_t amount, uint8_t mode) {
  Status* status = status_;
  if (status == nullptr || skill == nullptr || status->stunThreshold == 0.0f || status->stunTurns != 0) return 0.0f;
  bool mayComplete = true;
  // The skill's value is a percentage of the amount: a value of 150 with an amount of 20 gives 30.
  // The bonus below is a percentage on top, so a bonus of 20 makes that 36.
  float g = skill->value128 / 100.0f * static_cast<float>(amount);
  if (StunTurnBattle()) {
    g += static_cast<float>(PassiveEffect::GetStunDamageBonus(attacker)) * g / 100.0f;
  } else {
    // Outside a turn battle a preview yields 0 unless the instant-stun flag below replaces it.
    if (mode != kEffApply) {
      g = 0.0f;
    } else if (attacker != nullptr && attacker->GetChara() != nullptr) {
      // On the field an attacker of another kind may still fill the gauge, but line by line below
      // it is held just short of full, so it cannot cause the stun.
      if (attacker->charaKind != kStunPlayerKind) mayComplete = false;
      if (attacker->IsPlayerSide(true)) {
        const BattleLevelRows& levels = CurrentBattleLevels();
        // The field level scales gains from the player's side as a percentage, with 100 standing
        // in when there is no field row: a value of 50 halves the gain.
        g = static_cast<float>(levels.hasField ? levels.field[1] : 100) * g / 100.0f;
      }
    }
  }
  // Set after the bonuses but before the limits, so the instant amount still obeys both rules that
  // keep a gauge from completing.
  if (scenario::GetFlag(kStunInstantFlag)) g = kStunInstantAmount;
  const float threshold = status->stunThreshold;
  // A gauge that must stay short of full never steps back.
  if ((flags & kStunCannotComplete) != 0) g = std::min(g, std::max(0.0f, threshold - status->stunGauge - 1.0f));
  if (threshold <= 0.0f) return mode == kEffApply ? g : 0.0f;
  float next = std::min(threshold, status->stunGauge + g);
  // The max keeps the gauge from dropping when it already lies within the last point: at threshold
  // 100, a gauge of 95 moves to 99, while one of 99.5 stays where it is.
  if (!mayComplete && next >= threshold) next = std::max(status->stunGauge, threshold - 1.0f);
  if (mode != kEffApply) return next - status->stunGauge;
  status->stunGauge = next;
  if (status->stunGauge >= threshold) StartStun(attacker);
  return g;
}

// Begins the stun and leaves the gauge full on purpose, because EndStun reads the full gauge to
// tell a completed stun from other endings. A missing animation function is only logged; the stun
// starts regardless.
void Object::StartStun(Object* attacker) {
  if (chara_ == nullptr || status_ == nullptr || status_->stunTurns != 0) return;
  const int32_t args[3] = {static_cast<int32_t>(status_->chrId), 0, 0};
  if (battleChara != nullptr && !FlowCharaFunction(battleChara, kStunAni, args, 3)) {
    VRX_LOG(3, kStunAniMissing, args[0], kStunAni);
  }
  status_->stunTurns = StunTurnBattle() ? kStunTurnsInTurn : kStunTurnsOnField;
  if (battleChara != nullptr && attacker != nullptr) FlowOnHit(battleChara, attacker, kStunRecordKind, 0);
}

// Clears the stun and its gauge. A nonzero noCount skips the counting step and is passed on to the
// animation; a gauge below the threshold skips it too, even when noCount is 0.
void Object::EndStun(int32_t noCount) {
  if (status_ == nullptr) return;
  Status& status = *status_;
  // This test has to run before the gauge is reset below, since afterwards it could not hold for a
  // positive threshold.
  if (noCount == 0 && chara_ != nullptr && status.stunThreshold > 0.0f && status.stunThreshold <= status.stunGauge) {
    status.stunCount = std::min(status.stunCount + 1, static_cast<int32_t>(kMaxStunCount));
    const datatable::StatusParam* row = Status::FindStatusRow(status.chrId);
    if (row != nullptr) {
      // The new threshold follows the current maximum HP: a stunPercent of 50 with 8000 HP gives
      // 4000. If the row is missing, the old threshold stays.
      const float threshold = static_cast<float>(row->stunPercent) / 100.0f * static_cast<float>(status.maxHp);
      status.stunThreshold = std::min(threshold, kStunThresholdCap);
    }
  }
  status.stunGauge = 0.0f;
  status.stunTurns = 0;
  PlayStunAnimation(noCount != 0);
}

void Object::PlayStunAnimation(bool noCount) {
  if (chara_ == nullptr || status_ == nullptr || battleChara == nullptr) return;
  // The second argument is 1 here and 0 in StartStun, which lets one script function serve both
  // the start and the end of a stun.
  const int32_t args[3] = {static_cast<int32_t>(status_->chrId), 1, noCount ? 1 : 0};
  if (!FlowCharaFunction(battleChara, kStunAni, args, 3)) VRX_LOG(3, kStunAniMissing, args[0], kStunAni);
}

// The per-action resets apply to whichever object this is called on, but stun turns run down only
// on the object that acted. A turn-battle stun of 3 goes to 2 and then 1, with a recovery roll
// each time, and ends for certain at 0; a field stun of 1 ends on the first run-down.
void Object::OnActionEnd(Object* actor) {
  damageDealt = 0;
  flags &= ~kStunActionDamaged;
  hitCount = 0;
  if (actor != this || (flags & kStunNoRunDown) != 0 || status_ == nullptr || status_->stunTurns <= 0) return;
  Status& status = *status_;
  status.stunTurns = std::max(status.stunTurns - 1, 0);
  bool recovered = false;
  if (status.stunTurns > 0) {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::ConstantValueTable* constants = tables != nullptr ? tables->GetConstantValueTable() : nullptr;
    const bool listed = constants != nullptr && constants->Find(kStunRecoveryConstant) != nullptr;
    const int32_t base = listed ? datatable::GetConstantValue(kStunRecoveryConstant) : kStunRecoveryWithoutRow;
    const int32_t chance = status.stunTurns <= 2 ? base : 0;
    Manager::BattleLog(2, "%d(%s)スタン残りターン [%d] 回復確率[%d％]", static_cast<int>(status.chrId), GetStatusName(),
                       status.stunTurns, chance);
    // The draw modulo 100 lies in 0 to 99, so a chance of 60 succeeds for 0 to 59 and a chance of
    // 0 never does.
    recovered = static_cast<int64_t>(DropDraw() % 100) < chance;
  }
  if (status.stunTurns == 0 || recovered) EndStun(0);
}

// Works out sepith amounts per kind, books them in the battle record as gains for an enemy or
// losses for the player's side, then stores or spawns the pick-ups. Mode 4 has its own once-only
// flag. Of the other modes only 0 sets the shared flag, so they can repeat until mode 0 has run.
void Object::DropSepith(int32_t mode, int32_t scale, int32_t percentage, bool flag) {
  if (chara_ == nullptr || status_ == nullptr) return;
  if (mode == 4) {
    if ((dropFlags & kDroppedBonus) != 0) return;
    dropFlags |= kDroppedBonus;
  } else {
    if ((dropFlags & kDroppedSepith) != 0) return;
    if (mode == 0) dropFlags |= kDroppedSepith;
  }
  const Status& status = *status_;
  const bool playerSide = IsPlayerSide(true);
  const datatable::StatusParam* row = Status::FindStatusRow(status.chrId);
  const int64_t q = datatable::GetConstantValue(kDropBonusConstant);
  int64_t normal[Status::kSepithKinds] = {};
  int64_t bonus[Status::kSepithKinds] = {};
  for (uint32_t i = 0; i < Status::kSepithKinds; ++i) {
    int64_t c = status.sepithDrop[i];
    // For the player's side in mode 2 the amount comes from the status row and level: a base of 10
    // and 2 per level at level 50 gives 110. Without a row it is 0.
    if (playerSide && mode == 2) c = row != nullptr ? row->sepithBase[i] + int64_t{row->sepithPerLevel[i]} * status.level : 0;
    int64_t& a = normal[i];
    if (c != 0) {
      switch (mode) {
        case 0:
        case 3: a = std::max<int64_t>(1, c); break;
        // Takes 50 to 100 percent of the amount, so 40 yields 20 to 40, with a floor of 1.
        case 1: a = std::max<int64_t>(1, c * (DropDraw() % 51 + 50) / 100); break;
        // The floor applies to the tenth before scaling: 250 at scale 3 gives 75, and 5 at scale 3
        // gives 3 rather than 0.
        case 2: a = std::max<int64_t>(1, std::max<int64_t>(1, c * 10 / 100) * scale); break;
        case 4:
          if (!playerSide) bonus[i] = c * q / 100;
          break;
        default: break;
      }
    }
    a = a * percentage / 100;
    // Integer division may round a small amount away, such as 1 at 50 percent, so it is lifted
    // back to 1. A percentage of 0 still means nothing.
    if (a == 0 && percentage != 0 && c != 0) a = 1;
  }
  if (mode == 0 && !playerSide) {
    const int64_t s = DropDefeatBonus(*this, kDropSepithBonusEffect);
    if (s != 0) {
      for (int64_t& a : normal) a = (100 + s) * a / 100;
    }
  }
  savedata::Manager* save = savedata::Manager::GetInstance();
  for (uint32_t i = 0; i < Status::kSepithKinds; ++i) {
    normal[i] = std::min<int64_t>(normal[i], kDropAmountCap);
    bonus[i] = std::min<int64_t>(bonus[i], kDropAmountCap);
    if (save == nullptr) continue;
    savedata::Manager::BattleRecord& record = save->battleRecord;
    if (playerSide) {
      // What the party holds is the saved counter plus this battle's gains so far, which may be
      // negative. With 100 saved and -80 recorded, 20 are left, so a loss of 50 is cut to 20 and
      // the total cannot fall below zero.
      const int64_t held = std::clamp<int64_t>(int64_t{save->counters[i]} + record.sepithGains[i], 0, kDropAmountCap);
      normal[i] = -std::min(normal[i], held);
      bonus[i] = -std::min<int64_t>(bonus[i], kDropAmountCap);
    }
    record.sepithGains[i] = DropAddGain(record.sepithGains[i], normal[i]);
    record.bonusSepithGains[i] = DropAddGain(record.bonusSepithGains[i], bonus[i]);
  }
  // The party is recorded in the result's member table beside the sepith.
  if (save != nullptr) save->UpdateMemberRegistry();
  if (mode == 4) return;
  // A disabled or hidden chara leaves no pick-ups.
  if (battleChara != nullptr && FlowCharaInfo(battleChara).hidden) return;
  Manager* manager = Manager::GetInstance();
  for (uint32_t i = 0; i < Status::kSepithKinds; ++i) {
    // Losses are negative at this point, so the absolute value is taken before limiting the
    // pick-ups to three per kind.
    const auto n = static_cast<int32_t>(std::min<int64_t>(std::abs(normal[i] + bonus[i]), kDropPickUpCap));
    // Modes 0 and 1 only remember the counts on the object, while the other modes queue them on
    // the HUD and drop any that no longer fit.
    if (mode == 0 || mode == 1) {
      lastSepith[i] = n;
    } else if (n > 0 && manager != nullptr && manager->hud != nullptr && !manager->hud->sepithSpawns.IsFull()) {
      manager->hud->sepithSpawns.Add(Hud::SepithSpawn{chara_, static_cast<int32_t>(i), n, flag});
    }
  }
}

// Rolls once for at most one item. The flag is set before any lookup, so an attempt that finds no
// row or draws nothing still uses up the drop.
void Object::DropItems() {
  if ((dropFlags & kDroppedItems) != 0 || status_ == nullptr) return;
  dropFlags |= kDroppedItems;
  const datatable::StatusParam* row = Status::FindStatusRow(status_->chrId);
  if (row == nullptr) return;
  const int64_t bonus = DropDefeatBonus(*this, kDropItemBonusEffect);
  const datatable::StatusParam::DropEntry* candidates[2] = {};
  uint32_t count = 0;
  for (const datatable::StatusParam::DropEntry& entry : row->drops) {
    if (entry.itemId != 0 && (entry.countLow != 0 || entry.countHigh != 0) && entry.chance != 0) {
      candidates[count++] = &entry;
    }
  }
  if (count == 0) return;
  int32_t chances[2] = {};
  int32_t total = 0;
  for (uint32_t i = 0; i < count; ++i) {
    // A large bonus fills the chance rather than wrapping it round.
    chances[i] = static_cast<int32_t>(std::clamp<int64_t>(candidates[i]->chance + bonus / count, 0, kDropChanceCap));
    total += chances[i];
  }
  if (total == 0) return;
  // A total under 100 leaves room for no drop: chances of 30 and 20 give the first item for 0 to
  // 29, the second for 30 to 49 and nothing from 50 on. Above 100 the span grows with the total,
  // so the chances become relative weights.
  const int32_t span = std::max(100, total);
  const auto r = static_cast<int32_t>(DropDraw() % static_cast<uint32_t>(span));
  VRX_LOG(0, "+--- ドロップアイテム(rand%d, 全体確率%d) ---", r, total);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::ItemTable* items = tables != nullptr ? tables->GetItemTable() : nullptr;
  int32_t sum = 0;
  for (uint32_t i = 0; i < count; ++i) {
    sum += chances[i];
    const datatable::ItemTableData* item = items != nullptr ? items->FindItem(candidates[i]->itemId) : nullptr;
    if (item == nullptr) continue;
    const char* name = item->name != nullptr ? item->name : "";
    if (r >= sum) {
      VRX_LOG(0, "| %s[%s]:(確率%d) %d/%d", " ", name, chances[i], sum, span);
      continue;
    }
    VRX_LOG(0, "| %s[%s]:(確率%d) %d/%d", "*", name, chances[i], sum, span);
    // The bounds are sorted so that a row with them reversed cannot give a negative span. Both
    // ends can be drawn, and a low bound of 0 can therefore produce no item.
    const int32_t low = std::min(candidates[i]->countLow, candidates[i]->countHigh);
    const int32_t high = std::max(candidates[i]->countLow, candidates[i]->countHigh);
    const auto dropped = static_cast<int32_t>(low + DropDraw() % static_cast<uint32_t>(high - low + 1));
    savedata::Manager* save = savedata::Manager::GetInstance();
    if (dropped == 0 || save == nullptr) return;
    save->RegisterItemDrop(static_cast<int32_t>(candidates[i]->itemId), dropped);
    return;
  }
}

bool Object::CanOverDrive() const {
  const datatable::StatusParam* row =
      chara_ != nullptr && status_ != nullptr ? Status::FindStatusRow(status_->chrId) : nullptr;
  if (row == nullptr || (row->letters & kOverdriveLetter) == 0) return false;
  return IsPlayerSide(false) || charaKind == kMonsterKindForOverdrive;
}

// Adding the condition comes first because it can be refused; in that case nothing else has
// changed. Only after success are the conflicting conditions removed and the points spent.
bool Object::EnterOverdrive() {
  if (conditions.AddCondition(nullptr, nullptr, kOverdriveCondition, 0, 100, 0, 0, 0, 0, 0, nullptr) == nullptr) {
    return false;
  }
  conditions.Remove(kOverdriveEndsCondition, true);
  RemoveConditionGroups(0x1u | 0x4u);
  if (status_ != nullptr) status_->overdrivePoints = 0;
  if (IsPlayerSide(true)) {
    if (achievement::Manager* achievements = achievement::Manager::GetInstance()) {
      achievements->UpdateWork(kOverdriveAchievementWork, 0);
    }
  }
  return true;
}

// Awards points in one of two ways. An object that did not act earns them for damage taken from
// the opposing camp, in a tier set by its maximum HP; the actor itself earns them for the kind of
// skill used and how it landed. The flag on the first line is cleared before the checks, so that
// happens even when no points follow.
void Object::AddODPointsAfterAction() {
  if (conditions.Has(kConditionOverdrive)) flags &= ~kFlagBattleOnly;
  Manager* manager = Manager::GetInstance();
  Chara* acting = manager != nullptr ? manager->actingChara : nullptr;
  if (!CanOverDrive() || acting == nullptr || battleChara == nullptr) return;
  const CharaInfo actorInfo = FlowCharaInfo(acting);
  const datatable::SkillParam* skill = actorInfo.currentSkill;
  if (skill == nullptr) return;
  Manager::BattleLog(2, "+---オーバードライブポイント行動後加算(%s)----------", GetStatusName());
  CharaTarget targets[kOdMaxTargets];
  const uint32_t targetCount = FlowCharaTargets(acting, targets, kOdMaxTargets);
  if (acting != battleChara) {
    const Object* actorObject = actorInfo.object;
    const bool actorMonster = actorObject != nullptr && actorObject->charaKind == kMonsterKindForOverdrive;
    // Equal results mean both are of the monster kind or neither is, so hits within one camp earn
    // nothing.
    if (actorMonster == (charaKind == kMonsterKindForOverdrive)) return;
    bool targeted = false;
    for (uint32_t i = 0; i < targetCount; ++i) targeted = targeted || targets[i].chara == battleChara;
    if (!targeted) return;
    const int64_t d = FlowHitRecords(battleChara, nullptr).damageThisTurn;
    if (d < 1) return;
    // The larger share is tested first, so that every tier can be reached.
    const int64_t maxHp = GetParam(kParamMaxHp);
    uint32_t tier = kOdConstantSmallShare;
    // With 6000 maximum HP, damage of 200 or more takes the large tier, 100 to 199 the middle one
    // and 1 to 99 the small one.
    if (d >= maxHp / 30) {
      tier = kOdConstantLargeShare;
    } else if (d >= maxHp / 60) {
      tier = kOdConstantMiddleShare;
    }
    AddODPoints(datatable::GetConstantValue(tier));
    return;
  }
  if (skill->kind < 1 || skill->kind > 4) return;
  bool physical = false;
  bool magical = false;
  bool backType = false;
  bool sideType = false;
  // Effect ids 12 to 14 count as physical and 15 to 17 as magical; within each group the second id
  // marks the side type and the third the back type.
  for (const datatable::SkillEffect& effect : skill->effects) {
    physical = physical || (effect.id >= 12 && effect.id <= 14);
    magical = magical || (effect.id >= 15 && effect.id <= 17);
    backType = backType || effect.id == 14 || effect.id == 17;
    sideType = sideType || effect.id == 13 || effect.id == 16;
  }
  bool landed = false;
  bool back = false;
  bool side = false;
  bool weak = false;
  bool physicalGap = false;
  bool magicalGap = false;
  bool critical = false;
  // The results are merged across all targets read, so each bonus below is paid at most once per
  // action however many targets meet it.
  for (uint32_t i = 0; i < targetCount; ++i) {
    const Object* target = FlowCharaInfo(targets[i].chara).object;
    if (target == nullptr) continue;
    // The actor's own hit entry for the target tells whether that hit was critical.
    const HitEntry* entry = FindHitEntry(target);
    critical = critical || (entry != nullptr && (entry->flags & HitEntry::kCritical) != 0);
    if (!FlowHitRecords(targets[i].chara, this).hitBy) continue;
    landed = true;
    back = back || ((targets[i].flags & 0x4) != 0 && backType);
    side = side || ((targets[i].flags & 0x2) != 0 && sideType);
    weak = weak || target->IsElementWeak(skill);
    const int64_t def = target->GetParam(kParamDef);
    const int64_t adf = target->GetParam(kParamAdf);
    // A physical skill earns this when the target's ADF exceeds its DEF scaled by the constant;
    // the magical test mirrors it. If the constant were 150, a DEF of 200 would need an ADF above
    // 300.
    physicalGap = physicalGap || (physical && def * datatable::GetConstantValue(108) / 100 < adf);
    magicalGap = magicalGap || (magical && adf * datatable::GetConstantValue(109) / 100 < def);
  }
  // A critical noted on a target not recorded as hit by this object pays only if another target
  // was.
  if (!landed) return;
  auto add = [this](uint32_t constant) { AddODPoints(datatable::GetConstantValue(constant)); };
  if (skill->kind == 1) add(36);
  if (skill->kind == 2 || skill->kind == 3) {
    add(38);
    if (side) add(39);
    if (back) add(40);
  }
  if (skill->kind == 4) {
    add(43);
    if (weak) add(44);
  }
  if (physicalGap) add(41);
  if (magicalGap) add(42);
  if (critical) add(45);
}

}  // namespace tenvo::battle
