/*
 * Runs the combination attack from its start condition to its end. CanStart tests a hit or first
 * strike, and Start then fixes the initiator and partner. Update drives the steps: the opening
 * waits for its script and takes over the cut-in's choice, execution prepares the participants and
 * waits for the mode's script, and Finish frees the cut-in and returns to rest. BuildSkill and
 * BuildTargets work from the mode and the initiator, so both must be set before them. `started`
 * outlives the attack and blocks another until ClearTurn.
 */
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/turn/battleflow_skip_action.h"

#include <algorithm>
#include <cmath>

#include "achievement/achievement_manager.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/brave/battleflow_brave_cutin.h"
#include "battleflow/chara/battleflow_chara.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
namespace {

constexpr uint32_t kBraveConditionOverdrive = 53;
constexpr uint32_t kBraveConditionGone = 23;
constexpr int32_t kBraveHitKind = 1;
constexpr uint32_t kBraveNoTacticsFlag = TurnBattleStartFlag::kNoPlayerCommands;
constexpr uint32_t kBraveBonusFirstStrike = 0;
constexpr uint32_t kBraveBonusStarted = 1;
constexpr int32_t kBraveWorkFirstStrike = 81;
constexpr int32_t kBraveWorkChase = 75;
constexpr int32_t kBraveWorkRush = 76;
constexpr int32_t kBraveWorkBurst = 77;
constexpr uint32_t kBraveSkillFlags = 0x80000020u;
constexpr uint16_t kBraveTakeOverEffect = 221;
constexpr int32_t kBraveTakeOverValue = 100;
constexpr uint16_t kBraveKeptAttackTypes[] = {12, 15};
constexpr uint32_t kBraveMaxArguments = 8;
// The burst scripts get at least this many arguments: with an initiator, a partner and one more
// member, the fourth becomes 0xFFFF.
constexpr uint32_t kBraveMinArguments = 4;
constexpr uint32_t kBraveNoChara = 0xFFFF;
// Party entries that never join a burst: guests, companions and the bench.
constexpr uint32_t kBraveSkippedMembers = 0x1 | 0x2 | 0x40;
constexpr uint32_t kBraveBurstMembers = 4;
constexpr uint32_t kBraveThreadEffect = 0xF0 + static_cast<uint32_t>(script::ThreadId::kBtl0);
constexpr uint32_t kBraveThreadStage = 0xF0 + static_cast<uint32_t>(script::ThreadId::kBtl2);

// A chara without an actor counts as no monster, which puts it on the party's side in
// BraveOpposite.
bool BraveIsMonster(const Chara* chara) {
  return chara != nullptr && chara->actor != nullptr && chara->actor->kind == chara::kCharaKindMonster;
}

bool BraveOpposite(const Chara* a, const Chara* b) { return BraveIsMonster(a) != BraveIsMonster(b); }

bool BraveAlive(const Chara* chara) {
  const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  return object != nullptr && !object->IsDead();
}

bool BraveCanJoin(const Chara* chara) {
  const Object* object = chara->GetObject();
  return object != nullptr && object->conditions.CanJoinAction();
}

bool BraveOverdrive(const Chara* chara) {
  const Object* object = chara != nullptr ? chara->GetObject() : nullptr;
  return object != nullptr && object->conditions.Has(kBraveConditionOverdrive);
}

bool BraveCritical(const Chara* attacker, const Chara* target) {
  const Object* object = attacker->GetObject();
  const HitEntry* hit = object != nullptr ? object->FindHitEntry(target->GetObject()) : nullptr;
  return hit != nullptr && (hit->flags & HitEntry::kCritical) != 0;
}

bool BraveStunned(const Chara* chara) {
  const Object* object = chara->GetObject();
  const Status* status = object != nullptr ? object->GetStatus() : nullptr;
  return status != nullptr && status->stunTurns > 0;
}

int32_t BravePoints(const Manager* manager) {
  return manager != nullptr && manager->hud != nullptr ? manager->hud->bravePoints : 0;
}

uint32_t* BraveCameraFlags() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? &field->fieldCamera.controlFlags : nullptr;
}

void BraveSetCamera(uint32_t bits, bool set) {
  uint32_t* flags = BraveCameraFlags();
  if (flags == nullptr) return;
  *flags = set ? (*flags | bits) : (*flags & ~bits);
}

// A missing thread counts as finished. BraveRun only logs a script that could not start, so
// without a thread the step moves on instead of waiting.
bool BraveThreadRunning(uint32_t threadId) {
  const script::Manager* scripts = script::Manager::GetInstance();
  const script::Thread* thread = scripts != nullptr ? scripts->FindNamedThread(threadId) : nullptr;
  return thread != nullptr && thread->GetRunState() != 0;
}

void BraveRun(uint32_t threadId, const char* name, chara::Actor* owner, const uint32_t* arguments, uint32_t count) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || !scripts->RunFunctionOnThread(threadId, name, owner, nullptr, arguments, count)) {
    VRX_LOG(3, kMessageScriptFunctionInvalid, name);
  }
}

uint32_t BraveIdArgument(const Chara* chara) {
  const uint32_t id = chara != nullptr && chara->actor != nullptr ? chara->actor->chrId : kBraveNoChara;
  return vrx::script::Value::FromInt(static_cast<int32_t>(id)).GetWord();
}

void BraveWork(int32_t work) {
  if (achievement::Manager* works = achievement::Manager::GetInstance()) works->UpdateWork(work, 0);
}

void BraveTacticalBonus(const Manager* manager, uint32_t bonus) {
  if (manager != nullptr && (manager->startFlags & kBraveNoTacticsFlag) != 0) return;
  if (savedata::Manager* save = savedata::Manager::GetInstance()) save->AddTacticalBonus(bonus, save->NextTacticalBonusProgress(bonus));
}

// Ignores height: offsets of 3 in x and 4 in z give 5. A missing actor gives 0, so the rush treats
// that chara as standing on the main target.
float BraveHorizontalDistance(const Chara* a, const Chara* b) {
  if (a->actor == nullptr || b->actor == nullptr) return 0.0f;
  const vmath::Vector3 pa = a->actor->GetTransform()->position;
  const vmath::Vector3 pb = b->actor->GetTransform()->position;
  return std::hypot(pa.x - pb.x, pa.z - pb.z);
}

Chara* BraveCharaOf(const Manager& manager, int32_t chrId) {
  for (Chara* chara : manager.charas) {
    if (chara->actor != nullptr && chara->actor->chrId == static_cast<uint32_t>(chrId)) return chara;
  }
  return nullptr;
}

}  // namespace

// The handlers are static and get the object through `user`, so the machine is bound to this
// object's address. No handler is set for kStateNone, the resting state.
BraveAttack::BraveAttack() {
  stateMachine.user = this;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateExecute] = &StateExecute;
  stateMachine.states[kStateEnd] = &StateEnd;
  stateMachine.Reset(kStateNone);
}

BraveAttack::~BraveAttack() { DestroyCutin(); }

int32_t BraveAttack::Cost(int32_t chosen) {
  switch (chosen) {
    case kBraveModeChase: return -kChaseGain;
    case kBraveModeRush: return datatable::GetConstantValue(kConstantRushCost);
    case kBraveModeBurst:
    case kBraveModeFullBurst: return datatable::GetConstantValue(kConstantBurstCost);
    default: return 0;
  }
}

uint16_t BraveAttack::SkillId(int32_t chosen) {
  // Relies on the modes' consecutive values: chase 2 gives 68, full burst 5 gives 71.
  return chosen >= kBraveModeChase && chosen <= kBraveModeFullBurst ? static_cast<uint16_t>(66 + chosen) : 0;
}

// Subtracts in 64 bits so extreme inputs cannot overflow before the clamp. 450 points with a chase
// give 550, held to 500; 30 points against a cost of 100 give -70, held to 0.
int32_t BraveAttack::PointsAfter(int32_t points, int32_t chosen) {
  const int64_t left = int64_t{points} - Cost(chosen);
  return static_cast<int32_t>(std::clamp<int64_t>(left, 0, kMaxPoints));
}

// Walks the records from the newest back and judges only the first of the hit kind. An older hit
// by the attacker therefore stops counting once somebody else has hit the target.
bool BraveAttack::CountsFor(const Chara* attacker, const Chara* target) {
  if (attacker == nullptr || target == nullptr || !BraveOpposite(attacker, target)) return false;
  const DamageRecord* latest = nullptr;
  for (uint32_t i = target->damageRecords.GetCount(); i-- > 0;) {
    if (target->damageRecords[i].kind == kBraveHitKind) {
      latest = &target->damageRecords[i];
      break;
    }
  }
  if (latest == nullptr || latest->attacker == nullptr) return false;
  const chara::Actor* actor = latest->attacker->GetChara();
  if (actor == nullptr || actor->battleChara != attacker) return false;
  const Manager* manager = Manager::GetInstance();
  // The stamp must equal the current action count, which rules out a hit from an earlier action;
  // without a manager the stamp is not tested.
  return manager == nullptr || latest->stamp == manager->actionCount;
}

// Tests the turn's state, then the opponents, then the partner, without changing anything. A first
// strike needs just one living opponent. A hit needs a counting living target and, at the end, a
// critical, a stunned target or the initiator's overdrive; an ordinary hit can pass all the
// earlier tests and still return false.
bool BraveAttack::CanStart(Chara* chara, bool firstStrike) {
  const Manager* manager = Manager::GetInstance();
  if (chara == nullptr || manager == nullptr) return false;
  if ((manager->startFlags & kBraveNoTacticsFlag) != 0 || started) return false;
  if (!firstStrike) {
    const Object* object = chara->GetObject();
    if (object == nullptr || !object->IsPlayerSide(false) || manager->actingChara != chara) return false;
  }
  if (active) return false;
  bool forced = false;
  if (firstStrike) {
    bool opponent = false;
    for (const Chara* other : manager->charas) opponent = opponent || (BraveOpposite(chara, other) && BraveAlive(other));
    if (!opponent) return false;
  } else {
    bool counted = false;
    for (const TargetEntry& entry : chara->targets) {
      const Chara* target = entry.chara;
      if (!CountsFor(chara, target) || !BraveAlive(target)) continue;
      counted = true;
      forced = forced || BraveCritical(chara, target) || BraveStunned(target);
    }
    if (!counted) return false;
  }
  const Chara* found = FindPartner(chara);
  if (found == nullptr) return false;
  // FindPartner puts those able to join first, so a found partner who cannot join means that no
  // candidate can.
  if (!BraveCanJoin(found)) {
    // Only a burst can be chosen without the partner.
    if (scenario::GetFlag(kFlagChaseOnly)) return false;
    if (!scenario::GetFlag(kFlagFullBurstUnlocked) && !scenario::GetFlag(kFlagBurstUnlocked)) return false;
    if (BravePoints(manager) < datatable::GetConstantValue(kConstantBurstCost)) return false;
  }
  if (forced || BraveOverdrive(chara)) return true;
  return firstStrike;
}

// Expects CanStart to have passed: `chara` is used without a null test, and the partner is
// searched anew.
void BraveAttack::Start(Chara* chara, bool firstStrike, bool stunnedByHit) {
  Manager* manager = Manager::GetInstance();
  initiator = chara;
  partner = FindPartner(chara);
  started = true;
  // Stays set until StateOpen sees the opening script end.
  BraveSetCamera(kCameraHeld, true);
  int32_t reason = 0;
  if (firstStrike) {
    reason = 2;
    BraveTacticalBonus(manager, kBraveBonusFirstStrike);
    BraveWork(kBraveWorkFirstStrike);
  } else {
    bool critical = false;
    for (const TargetEntry& entry : chara->targets) {
      const Chara* target = entry.chara;
      critical = critical || (CountsFor(chara, target) && BraveAlive(target) && BraveCritical(chara, target));
    }
    // The effect script gets one number: 2 for a first strike, 1 for a critical, 3 when this hit
    // stunned, 0 otherwise. A critical that also stuns gives 1.
    reason = critical ? 1 : (stunnedByHit ? 3 : 0);
  }
  BraveTacticalBonus(manager, kBraveBonusStarted);
  const uint32_t argument = vrx::script::Value::FromInt(reason).GetWord();
  BraveRun(kBraveThreadEffect, "btlcom.AniBtlBraveAttackEffect", chara->actor, &argument, 1);
  active = true;
  if (manager != nullptr && manager->skipAction != nullptr) manager->skipAction->skipArmed = 0;
}

Chara* BraveAttack::FindPartner(const Chara* chara) const {
  const Manager* manager = Manager::GetInstance();
  if (chara == nullptr || manager == nullptr) return nullptr;
  Chara* candidates[kMaxPartnerCandidates] = {};
  uint32_t count = 0;
  for (Chara* other : manager->charas) {
    // Stops at the array's size, so later charas are not considered even with a lower delay.
    if (count >= kMaxPartnerCandidates) break;
    if (other == chara || BraveOpposite(chara, other) || !BraveAlive(other)) continue;
    if (!other->GetObject()->conditions.LacksType23()) continue;
    const chara::Actor* actor = other->actor;
    if (actor == nullptr || actor->IsGuestMember()) continue;
    if (actor->kind != chara::kCharaKindPlayer && actor->kind != chara::kCharaKindPartyMember) continue;
    candidates[count++] = other;
  }
  Chara** end = candidates + count;
  // Sorts by the weakest criterion first, as each stable sort keeps the earlier order among
  // equals. Take A (delay 5, cannot join), B (delay 20, overdrive, can join) and C (delay 10, can
  // join): the order goes A C B, then B A C, then B C A, so B is the partner.
  std::stable_sort(candidates, end, [](const Chara* a, const Chara* b) { return a->atDelay < b->atDelay; });
  std::stable_sort(candidates, end, [](const Chara* a, const Chara* b) { return BraveOverdrive(a) && !BraveOverdrive(b); });
  std::stable_sort(candidates, end, [](const Chara* a, const Chara* b) { return BraveCanJoin(a) && !BraveCanJoin(b); });
  return count > 0 ? candidates[0] : nullptr;
}

void BraveAttack::OpenCutin() {
  if (cutin == nullptr) cutin = new Cutin(this);
  cutin->RequestState(Cutin::kStateLoad);
}

void BraveAttack::RequestOpening() {
  mode = kBraveModeNone;
  stateMachine.ChangeState(kStateOpen);
}

void BraveAttack::Update(float dt) {
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
}

void BraveAttack::StateOpen(BraveAttack* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    BraveRun(kBraveThreadStage, "btlcom.AniBtlBraveAttackOpen", nullptr, nullptr, 0);
    return;
  }
  if (BraveThreadRunning(kBraveThreadStage)) return;
  // Released on both ways out, since neither later step clears this bit.
  BraveSetCamera(kCameraHeld, false);
  // A missing cut-in is treated as declined. A choice still at 0 goes on to execution, where
  // ExecuteFirstFrame starts no script.
  if (self->cutin != nullptr && self->cutin->chosenMode != kBraveModeDeclined) {
    self->mode = self->cutin->chosenMode;
    self->stateMachine.ChangeState(kStateExecute);
  } else {
    self->mode = kBraveModeDeclined;
    self->stateMachine.ChangeState(kStateEnd);
  }
}

void BraveAttack::ExecuteFirstFrame() {
  Manager* manager = Manager::GetInstance();
  SkipAction* skip = manager != nullptr ? manager->skipAction : nullptr;
  uint32_t arguments[kBraveMaxArguments] = {};
  uint32_t count = 0;
  // Slots 0 and 1 are the initiator and the partner for every mode that runs a script, and a
  // missing one is passed as 0xFFFF.
  arguments[count++] = BraveIdArgument(initiator);
  arguments[count++] = BraveIdArgument(partner);
  if (mode == kBraveModeChase) {
    if (partner != nullptr) partner->PrepareBraveAttackAction(mode);
    // Resetting the initiator's skill-target mark waits on a skill-target mark of the chara actor
    // (set on the targets of an executing skill), which `chara::Actor` lacks.
    BraveRun(kBraveThreadStage, "btlcom.AniBtlBraveAttackChase", nullptr, arguments, count);
    BraveWork(kBraveWorkChase);
    return;
  }
  if (mode != kBraveModeRush && mode != kBraveModeBurst && mode != kBraveModeFullBurst) return;
  if (skip != nullptr) {
    skip->BeginAction(initiator);
    skip->skipArmed = 1;
  }
  if (initiator != nullptr) initiator->PrepareBraveAttackAction(mode);
  if (partner != nullptr) partner->PrepareBraveAttackAction(mode);
  chara::Actor* owner = initiator != nullptr ? initiator->actor : nullptr;
  if (mode == kBraveModeRush) {
    BraveSetCamera(kCameraStaged, true);
    BraveRun(kBraveThreadStage, "btlcom.AniBtlBraveAttackRush", owner, arguments, count);
    BraveWork(kBraveWorkRush);
    return;
  }
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const fieldmap::Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  if (party != nullptr && manager != nullptr) {
    // Raises a negative limit to 0 before the cast, which would otherwise turn it into a huge
    // count. A limit of 3 gives 3, a limit of 6 gives 4.
    const uint32_t limit = std::min<uint32_t>(kBraveBurstMembers, static_cast<uint32_t>(std::max(party->memberLimit, 0)));
    for (uint32_t i = 0; i < limit && i < party->count && count < kBraveMaxArguments; ++i) {
      const fieldmap::PartyMember& member = party->entries[i];
      if ((member.flags & kBraveSkippedMembers) != 0) continue;
      Chara* chara = BraveCharaOf(*manager, member.chrId);
      // The initiator and the partner already hold slots 0 and 1; taking them again would prepare
      // them twice.
      if (chara == nullptr || chara == initiator || chara == partner) continue;
      chara->PrepareBraveAttackAction(mode);
      arguments[count++] = BraveIdArgument(chara);
    }
  }
  while (count < kBraveMinArguments) arguments[count++] = vrx::script::Value::FromInt(kBraveNoChara).GetWord();
  BraveSetCamera(kCameraStaged, true);
  const char* name = mode == kBraveModeBurst ? "btlcom.AniBtlBraveAttackBurst" : "btlcom.AniBtlBraveAttackFullBurst";
  BraveRun(kBraveThreadStage, name, owner, arguments, count);
  BraveWork(kBraveWorkBurst);
}

void BraveAttack::StateExecute(BraveAttack* self, float) {
  // The thread is tested in the same call, so if no script is running the closing part follows at
  // once.
  if (self->stateMachine.GetFramesInState() == 0) self->ExecuteFirstFrame();
  Manager* manager = Manager::GetInstance();
  SkipAction* skip = manager != nullptr ? manager->skipAction : nullptr;
  const bool skippable = self->mode != kBraveModeChase;
  if (BraveThreadRunning(kBraveThreadStage)) {
    if (skippable) {
      if (skip != nullptr) skip->CheckInput(self->initiator);
      self->skipEnded = false;
    }
    return;
  }
  // `skipEnded` makes EndAction run once, although this part repeats each frame while the skip or
  // the cut-in is still busy.
  if (skippable && !self->skipEnded) {
    if (skip != nullptr) skip->EndAction(self->initiator);
    self->skipEnded = true;
  }
  if (manager != nullptr) manager->partnerChara = self->partner;
  const bool skipIdle = skip == nullptr || !skip->IsRunning();
  // A cut-in gone already has nothing left to wait for.
  if (skipIdle && (self->cutin == nullptr || self->cutin->IsFinished())) self->Finish();
}

// The declined path: no mode script was started, so only the cut-in has to finish.
void BraveAttack::StateEnd(BraveAttack* self, float) {
  if (self->cutin != nullptr && !self->cutin->IsFinished()) return;
  self->Finish();
}

// Keeps the initiator, partner, mode and `started` for the rest of the turn. The cut-in is freed
// here, so a handler must not touch it afterwards.
void BraveAttack::Finish() {
  active = false;
  DestroyCutin();
  stateMachine.ChangeState(kStateNone);
}

// In a burst any living player-side actor takes part, even one whose id was not passed to the
// script. While the mode is still 0, only the initiator and the partner count.
bool BraveAttack::IsParticipant(const chara::Actor* actor) const {
  if (!active || actor == nullptr) return false;
  const Object* object = actor->battleObject;
  if (object == nullptr || object->IsDead() || object->conditions.Has(kBraveConditionGone)) return false;
  if ((initiator != nullptr && initiator->actor == actor) || (partner != nullptr && partner->actor == actor)) return true;
  if (mode == kBraveModeBurst || mode == kBraveModeFullBurst) return object->IsPlayerSide(false);
  return false;
}

void BraveAttack::BuildSkill(const Chara* chara, datatable::SkillParam& copy) const {
  const datatable::SkillParam* attack = chara != nullptr ? chara->GetAttackSkill() : nullptr;
  if (attack == nullptr) return;
  const uint16_t id = SkillId(mode);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::SkillTable* skills = tables != nullptr ? tables->GetSkillTable() : nullptr;
  const datatable::SkillParam* row =
      id != 0 && skills != nullptr ? skills->FindSkill(id, datatable::kNoSkillOwner, datatable::kAnySkillKind) : nullptr;
  if (row == nullptr) return;
  copy = *row;
  // Carries over only the id of the attack's first effect: with 12 there, the copy gets id 12 but
  // keeps the row's other values for that effect.
  for (const uint16_t kept : kBraveKeptAttackTypes) {
    if (attack->effects[0].id == kept) copy.effects[0].id = kept;
  }
  const Manager* manager = Manager::GetInstance();
  // For a chase or the acting chara, the row's second effect is replaced whole, whatever it held.
  if (mode == kBraveModeChase || (manager != nullptr && manager->actingChara == chara)) {
    copy.effects[1] = datatable::SkillEffect{kBraveTakeOverEffect, 0, kBraveTakeOverValue, 0, 0};
  }
  copy.letters |= kBraveSkillFlags;
}

Chara* BraveAttack::FindMainTarget() const {
  if (initiator == nullptr) return nullptr;
  Chara* best = nullptr;
  for (const TargetEntry& entry : initiator->targets) {
    Chara* target = entry.chara;
    if (!CountsFor(initiator, target) || !BraveAlive(target)) continue;
    // The strict comparison lets the earlier target win a tie: delays 14, 9, 9 pick the second.
    if (best == nullptr || target->atDelay < best->atDelay) best = target;
  }
  // The fallback takes the first target without the tests above.
  if (best == nullptr && !initiator->targets.IsEmpty()) best = initiator->targets[0].chara;
  return best;
}

void BraveAttack::BuildTargets(Chara* chara) const {
  if (chara == nullptr) return;
  const Manager* manager = Manager::GetInstance();
  Chara* main = FindMainTarget();
  // Built aside, since `chara` may be the initiator and its current list can be the source being
  // read; it is replaced only at the end.
  vrx::FixedArray<TargetEntry, Chara::kMaxTargets> built;
  if (mode == kBraveModeChase) {
    // Without a main target the chase has nothing to follow up on.
    if (main != nullptr) built.Add(TargetEntry{main, 0, 0});
  } else if (chara == initiator && manager != nullptr) {
    // This copy must already hold the mode's skill: its letters decide who can be targeted and its
    // radius how far the rush reaches.
    const datatable::SkillParam& copy = chara->insertSkillCopy;
    for (Chara* other : manager->charas) {
      if (built.IsFull()) break;
      if (!initiator->CanTarget(other, copy.letters, &copy)) continue;
      // Only the rush limits its targets to a circle around the main target; with no main target
      // it gets none.
      if (mode == kBraveModeRush && (main == nullptr || BraveHorizontalDistance(other, main) > copy.rangeRadius)) continue;
      built.Add(TargetEntry{other, 0, 0});
    }
  } else if (initiator != nullptr) {
    // Copies the initiator's list as it stands now, so a partner shares the mode's new targets
    // only if the initiator's were built first.
    for (const TargetEntry& entry : initiator->targets) {
      if (built.IsFull()) break;
      built.Add(TargetEntry{entry.chara, 0, 0});
    }
  }
  chara->targets.Clear();
  for (const TargetEntry& entry : built) chara->targets.Add(entry);
}

void BraveAttack::ClearTurn() {
  initiator = nullptr;
  partner = nullptr;
  active = false;
  started = false;
  skipEnded = false;
  mode = kBraveModeNone;
}

// Setting the pointer to null makes a second call do nothing, as when the destructor follows
// Finish.
void BraveAttack::DestroyCutin() {
  if (cutin == nullptr) return;
  cutin->Release();
  delete cutin;
  cutin = nullptr;
}

// The attack itself goes on: neither the mode nor the state changes, and BraveIdArgument passes a
// forgotten chara as 0xFFFF.
void BraveAttack::OnCharaRemoved(const Chara* chara) {
  if (chara == nullptr) return;
  if (initiator == chara) initiator = nullptr;
  if (partner == chara) partner = nullptr;
}

}  // namespace tenvo::battle
