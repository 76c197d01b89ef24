// The AI chara's picture of the field battle: the per-frame step, the candidate lists of party
// members and monsters with who attacks whom, the lead attacker and the surround slots, the target
// scoring and choice, and what the battle asks of the field about charas and their targets.
#include <algorithm>
#include <cfloat>
#include <cmath>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/ai/fieldmap_ai_chara.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "fieldmap/player/fieldmap_player.h"
#include "savedata/savedata_manager.h"

namespace tenvo::fieldmap {
namespace {

// The stuck sample's period and the squared move below which a sample counts as stuck.
constexpr float kStuckSamplePeriod = 0.1f;
// The limit is 0.1 squared, so a chara that moves less than 0.1 units between two samples counts
// as stuck.
constexpr float kStuckMoveSq = 0.01f;
constexpr float kLookBlendIn = 0.2f;
constexpr float kLookBlendOut = 0.3f;
// Scoring: the distance over which nearness counts, the angle weight, and how long (in field
// ticks) a hit is remembered as recent.
constexpr float kScoreDistance = 12.0f;
constexpr float kDistanceWeight = 1.0f;
constexpr float kAngleWeight = 0.45f;
constexpr float kRecentWeight = 0.8f;
constexpr float kPartyWeight = 0.5f;
constexpr int32_t kRecentTicks = 240;
constexpr float kLeaderTargetScore = 10.0f;
// Party-list places of the field-action codes: the first five members count as 6 + their place,
// the leader's chara is 11, and a monster aiming at one of the first four members takes its place.
constexpr int32_t kCodeFirstMember = 6;
// Five places from 6 on fill the codes 6 to 10, right below the leader's 11. A member further down
// the list gets no code.
constexpr int32_t kMemberCodePlaces = 5;
constexpr int32_t kCodeLeader = 11;
constexpr int32_t kMonsterCodePlaces = 4;
constexpr int32_t kCodeStrongMonster = 5;
constexpr int32_t kCodeEngagedMonster = 4;
// The status letter 'S': a strong monster.
constexpr uint32_t kStatusStrongMonster = 0x4;

battle::Manager* AiBattles() { return battle::Manager::GetInstance(); }

bool TurnBattleRuns() {
  const battle::Manager* battles = AiBattles();
  return battles != nullptr && battles->turnBattleActive != 0;
}

int32_t FieldTick() {
  const battle::Manager* battles = AiBattles();
  return battles != nullptr ? battles->fieldTick : 0;
}

vmath::Vector3 AiPositionOf(const chara::Actor* chara) { return const_cast<chara::Actor*>(chara)->GetTransform()->position; }

int32_t ChrIdOf(const chara::Actor* chara) { return static_cast<int32_t>(chara->chrId); }

// The field monster of a chara, null for others.
monster::Monster* MonsterOf(const chara::Actor* chara) {
  const battle::Manager* battles = AiBattles();
  return battles != nullptr && chara != nullptr ? battles->FindMonster(chara) : nullptr;
}

// The AI controller of a chara: its field monster for kind 3, its follower for kind 2.
AiChara* ControllerOf(const chara::Actor* chara) {
  if (chara == nullptr) return nullptr;
  if (chara->kind == chara::kCharaKindMonster) return battle::GetMonsterAi(MonsterOf(chara));
  if (chara->kind != chara::kCharaKindPartyMember) return nullptr;
  const Manager* field = Manager::GetInstance();
  // Null also results when the field's controller for this chara is not an AiChara. The player
  // chara gets null earlier, since its kind is neither monster nor party member.
  return field != nullptr ? dynamic_cast<AiChara*>(field->FindCharaInterface(chara)) : nullptr;
}

// The control mode of the chara's roster record; 0 without one.
uint8_t DirectiveOf(const chara::Actor* chara) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const battle::Status* record = save != nullptr ? save->FindCharaRecord(static_cast<uint16_t>(chara->chrId)) : nullptr;
  // A chara without a record reads as mode 0, so the scoring treats it like a member whose mode
  // really is 0.
  return record != nullptr ? record->controlMode : 0;
}

int32_t CheckCodeOf(const chara::Actor* chara) {
  return chara != nullptr && chara->battleObject != nullptr ? chara->battleObject->CheckFieldAction(false)
                                                            : battle::Object::kFieldActionNone;
}

// The next free entry of a list, reset; null when the list is full (extra entries are dropped).
AiChara::TargetCandidate* AppendEntry(AiChara::TargetCandidate* list, uint32_t& count, uint32_t capacity) {
  // Callers must test for null, and BuildCandidates stops filling the list at that point. The
  // slots are reused on each rebuild, so resetting them keeps old attackers and targets from
  // showing through.
  if (count >= capacity) return nullptr;
  AiChara::TargetCandidate* entry = &list[count++];
  *entry = AiChara::TargetCandidate{};
  return entry;
}

AiChara::TargetCandidate* FindCandidate(AiChara::TargetCandidate* list, uint32_t count, int32_t chrId) {
  for (uint32_t i = 0; i < count; ++i) {
    if (list[i].chrId == chrId) return &list[i];
  }
  return nullptr;
}

void AddAttacker(AiChara::TargetCandidate* entry, AiChara::TargetCandidate* attacker) {
  // Attackers beyond the limit are dropped, so attackerCount stays a valid bound for the array but
  // may be lower than the real number.
  if (entry->attackerCount < AiChara::kMaxAttackers) entry->attackers[entry->attackerCount++] = attacker;
}

// What the leader fights: the leader controller's current field-attack target, or the actor the
// battle's target cursor has locked on.
bool IsLeaderTarget(const chara::Actor* chara) {
  if (chara == nullptr) return false;
  const Manager* field = Manager::GetInstance();
  if (field != nullptr && field->player.attackTarget == chara) return true;
  const battle::Manager* battles = AiBattles();
  return battles != nullptr && battles->targetCursor.GetTarget() == chara;
}

// The recent-hit share of a tick: 1 for a hit now, 0 for one 240 ticks ago or longer.
float Recency(int32_t now, int32_t tick) {
  // A hit 60 ticks old gives 180 / 240 = 0.75. The clamp keeps the share between 0 and 1, even if
  // the stored tick lies ahead of the current one.
  const int32_t age = std::clamp(now - tick, 0, kRecentTicks);
  return static_cast<float>(kRecentTicks - age) / static_cast<float>(kRecentTicks);
}

// ---- What the battle asks of the field ----

const chara::Actor* LeaderChara() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr ? field->player.chara : nullptr;
}

// The player's target is kept by the field's player controller, the others' by their own AI. A
// player-kind chara that is not the field's current one has no target here.
chara::Actor* FieldTargetOf(const chara::Actor* chara) {
  if (chara->kind == chara::kCharaKindPlayer) {
    const Manager* field = Manager::GetInstance();
    return field != nullptr && field->player.chara == chara ? field->player.attackTarget : nullptr;
  }
  const AiChara* ai = ControllerOf(chara);
  return ai != nullptr ? ai->target : nullptr;
}

// Turns a chara into the small code the battle works with. Party charas are coded by their place
// alone, while a monster must be engaged, near the player and aiming at someone or marked in its
// status row. The returns are ordered by priority, so an aimed-at member's place wins over the
// strong and engaged codes.
int32_t FieldActionCode(const chara::Actor* chara, bool requireReady) {
  (void)requireReady;
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return battle::Object::kFieldActionNone;
  const Party* party = field->GetCurrentParty();
  if (chara->kind != chara::kCharaKindMonster) {
    if (chara == field->player.chara) return kCodeLeader;
    const int32_t place = party != nullptr ? party->Find(ChrIdOf(chara)) : -1;
    return place >= 0 && place < kMemberCodePlaces ? kCodeFirstMember + place : battle::Object::kFieldActionNone;
  }
  monster::Monster* monster = MonsterOf(chara);
  const AiChara* ai = battle::GetMonsterAi(monster);
  const battle::Manager* battles = AiBattles();
  // IsEngaged is false without a battle manager, so passing this line also guarantees that the
  // manager used below exists.
  if (ai == nullptr || !ai->IsEngaged()) return battle::Object::kFieldActionNone;
  monster::Monster* near[battle::Manager::kMaxNearMonsters];
  const uint32_t nearCount = battles->GetMonstersNearPlayer(near);
  if (std::find(near, near + nearCount, monster) == near + nearCount) return battle::Object::kFieldActionNone;
  // The search is by chara id, and an id outside the party falls through to the status row tests
  // below. A monster aiming at the third member yields 2.
  const int32_t place = party != nullptr && ai->targetId != AiChara::kNoChrId ? party->Find(ai->targetId) : -1;
  if (place >= 0 && place < kMonsterCodePlaces) return place;
  if (chara->statusParam != nullptr && (chara->statusParam->letters & kStatusStrongMonster) != 0) return kCodeStrongMonster;
  if (chara->statusParam != nullptr && chara->statusParam->engagement == 1) return kCodeEngagedMonster;
  return battle::Object::kFieldActionNone;
}

// Writes the ids in party order and returns how many were written. A party larger than the
// caller's array is cut short, and no party gives 0.
uint32_t PartyMembers(int32_t* out, uint32_t capacity) {
  Manager* field = Manager::GetInstance();
  const Party* party = field != nullptr ? field->GetCurrentParty() : nullptr;
  uint32_t count = 0;
  for (uint32_t i = 0; party != nullptr && i < party->count && count < capacity; ++i) out[count++] = party->entries[i].chrId;
  return count;
}

// The player was hit: a calm player and every calm follower turn to fighting.
void PartyAttacked() {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return;
  // Only the calm modes are changed, so a player or follower that is already busy with something
  // else keeps its mode.
  if (field->player.mode == Player::kModeField) field->player.mode = Player::kModeArmed;
  for (Follower* follower : field->followers) {
    if (follower != nullptr && follower->actionMode == Follower::kActionField) {
      follower->ChangeActionMode(Follower::kActionFieldBattle);
    }
  }
}

// A party member's hit landed: its follower has fought.
void MemberFought(const chara::Actor* member) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr || member == nullptr) return;
  // The loop is bounded by the array size as well as the count, and a slot may be null.
  for (uint32_t i = 0; i < field->followerCount && i < Manager::kMaxFollowers; ++i) {
    Follower* follower = field->followers[i];
    if (follower != nullptr && follower->GetChara() == member) follower->hasFought = true;
  }
}

// The entries are matched to the link's members by position, so their order must follow the
// declaration of FieldAiLink. The table is a namespace constant because its address is handed to
// the battle and has to outlive the call that installs it.
constexpr battle::FieldAiLink kFieldAiLink = {
    &LeaderChara,
    &AiPositionOf,
    &FieldTargetOf,
    &FieldActionCode,
    &PartyMembers,
    [](const chara::Actor* chara) { return chara->kind; },
    [](const chara::Actor* a, const chara::Actor* b) { return a->GetSurfaceDistance(*b); },
    &PartyAttacked,
    &MemberFought,
    [](const vmath::Vector3& position) -> const vrx::SceneNavigationPath* {
      const Manager* field = Manager::GetInstance();
      return field != nullptr ? field->FindNavigationPathAt(position) : nullptr;
    },
};

}  // namespace

// Passing false hands the battle a null link instead of the table.
void InstallAiCharaBattleLink(bool install) { battle::InstallFieldAiLink(install ? &kFieldAiLink : nullptr); }

// Has the followers and the monsters of the battle's area records drop their references to this
// chara. The AI keeps plain pointers to its targets, so this has to run while the pointer can
// still be compared, before the chara goes away.
void ForgetAiCharaTarget(const chara::Actor* chara) {
  if (chara == nullptr) return;
  if (Manager* field = Manager::GetInstance()) {
    for (uint32_t i = 0; i < field->followerCount && i < Manager::kMaxFollowers; ++i) {
      if (field->followers[i] != nullptr) field->followers[i]->RemoveTargetReferences(chara);
    }
  }
  if (battle::Manager* battles = AiBattles()) {
    for (battle::MonsterAreaRecord& group : battles->monsterAreas) {
      for (monster::Monster* monster : group.monsters) {
        if (AiChara* ai = battle::GetMonsterAi(monster)) ai->RemoveTargetReferences(chara);
      }
    }
  }
}

// The step for one frame: sample whether the chara is stuck, note who hit it, rebuild the
// candidate lists and choose a target, then point the gaze. Hits are recorded before the target
// choice so that the scoring can see them in the same frame.
void AiChara::UpdateAi(float dt) {
  if (chara == nullptr) return;
  if (!TurnBattleRuns()) {
    if (WorkMove* work = GetWorkMove()) {
      work->sampleTimer += dt;
      if (work->sampleTimer > kStuckSamplePeriod) {
        const vmath::Vector3 position = chara->GetTransform()->position;
        // Each sample either extends the run of stuck samples or ends it. A move of 0.05 squares
        // to 0.0025 and adds one; a move of 0.2 squares to 0.04 and resets the count to 0.
        work->stuckCount = vmath::LengthSqr(position - work->samplePos) < kStuckMoveSq ? work->stuckCount + 1 : 0;
        work->samplePos = position;
        // The remainder is carried over, so a timer at 0.13 continues from about 0.03. A long
        // frame still takes one sample, however many periods it covers.
        work->sampleTimer = std::fmod(work->sampleTimer, kStuckSamplePeriod);
      }
    }
    const battle::Object* object = chara->battleObject;
    if (object != nullptr && !object->IsDead()) {
      const bool ownMonster = chara->kind == chara::kCharaKindMonster;
      // The counter is capped at the array size before it is used as a bound for the loop.
      const uint32_t hits = std::min(object->receivedHitCount, battle::Object::kMaxReceivedHits);
      for (uint32_t i = 0; i < hits; ++i) {
        const battle::Object::ReceivedHit& hit = object->receivedHits[i];
        const chara::Actor* dealer = hit.attacker != nullptr ? hit.attacker->GetChara() : nullptr;
        if (hit.kind != battle::Object::kHitAttack || dealer == nullptr) continue;
        // Hits from the chara's own side are left out, so the history names only opponents.
        if ((dealer->kind == chara::kCharaKindMonster) == ownMonster) continue;
        RecordHit(ChrIdOf(dealer), FieldTick());
      }
    }
  }
  UpdateTargetCandidates(dt);
  chara::LookIKController* look = chara->lookIK;
  if (look == nullptr) return;
  // The gaze is set again only when the target differs from the one already looked at, which
  // avoids restarting the blend on each frame. isLooking remembers that this code took the gaze,
  // so the reset below happens once and leaves alone a gaze set elsewhere.
  if (IsEngaged() && target != nullptr) {
    if (look->targetActor != target) look->LookAtActor(target, kLookBlendIn);
    isLooking = true;
  } else if (isLooking) {
    look->Reset(kLookBlendOut);
    isLooking = false;
  }
}

// Keeps one record per dealer: a repeated hit refreshes the tick instead of adding an entry, so
// the history grows with the number of opponents, not with the number of hits.
void AiChara::RecordHit(int32_t chrId, int32_t tick) {
  for (AttackRecord& record : attackHistory) {
    if (record.chrId == chrId) {
      record.tick = tick;
      return;
    }
  }
  const uint64_t count = attackHistory.GetCount();
  // A full array grows by half, and by at least one, so that it also grows from empty: 0 becomes
  // 1, 1 becomes 2, 4 becomes 6. If the memory cannot be had, the hit goes unrecorded.
  if (count == attackHistory.GetCapacity() && !attackHistory.Reserve(count + std::max<uint64_t>(count / 2, 1))) return;
  attackHistory.PushBack(AttackRecord{chrId, tick});
}

// Returns 0 when this chara has no record of the other one.
int32_t AiChara::GetLastHitTick(int32_t chrId) const {
  for (const AttackRecord& record : attackHistory) {
    if (record.chrId == chrId) return record.tick;
  }
  return 0;
}

bool AiChara::IsEngaged() const {
  const battle::Manager* battles = AiBattles();
  return battles != nullptr && battles->IsFieldBattleActive();
}

bool AiChara::IsTargetingEnabled() const { return !TurnBattleRuns(); }

// Adding the chara id shifts the tick per chara, so work done on certain ticks does not fall on
// the same frame for everyone: at tick 100, ids 3 and 7 read 103 and 107.
int32_t AiChara::GetStaggerTick() const { return FieldTick() + (chara != nullptr ? ChrIdOf(chara) : 0); }

// Falls back from the target to the player chara, then to the player's last known position, and to
// the origin without a field manager. The output is written in each case, and the same pointer is
// returned.
vmath::Vector3* AiChara::GetTargetPos(vmath::Vector3* out) const {
  if (target != nullptr) {
    *out = target->GetTransform()->position;
    return out;
  }
  const Manager* field = Manager::GetInstance();
  if (field == nullptr) {
    *out = vmath::Vector3(0.0f, 0.0f, 0.0f);
  } else if (field->player.chara != nullptr) {
    *out = field->player.chara->GetTransform()->position;
  } else {
    *out = field->player.lastPosition;
  }
  return out;
}

// The entries point at each other inside the candidate arrays, so the lists are cleared and
// rebuilt together before a target is decided.
void AiChara::UpdateTargetCandidates(float dt) {
  ClearCandidates();
  isLeadAttacker = false;
  // During a turn battle the call ends with the lists cleared and the lead role dropped, but the
  // target itself is left as it was.
  if (chara == nullptr || TurnBattleRuns()) return;
  if (IsTargetingEnabled()) BuildCandidates();
  if (targetId == prevTargetId && targetId != kNoChrId) {
    targetTime += dt;
  } else {
    targetTime = 0.0f;
  }
  target = DecideTarget();
  prevTargetId = targetId;
}

// Fills the party list, then the monster list, then links the two. Monsters can be linked as they
// are added because the party list is already complete; the party's own targets have to wait for
// the second pass. Each AI builds its own copy and looks for its own entry along the way.
void AiChara::BuildCandidates() {
  Manager* field = Manager::GetInstance();
  battle::Manager* battles = AiBattles();
  TargetCandidate* leaderEntry = nullptr;
  TargetCandidate* ownEntry = nullptr;

  if (field != nullptr) {
    CharaInterface* controllers[Manager::kMaxPartyCharas] = {};
    const uint32_t count = field->GetPartyCharas(controllers);
    for (uint32_t i = 0; i < count; ++i) {
      chara::Actor* actor = controllers[i] != nullptr ? controllers[i]->GetChara() : nullptr;
      if (actor == nullptr) continue;
      TargetCandidate* entry = AppendEntry(partyCandidates, partyCandidateCount, kMaxPartyCandidates);
      if (entry == nullptr) break;
      entry->actor = actor;
      entry->chrId = ChrIdOf(actor);
      const chara::Actor* aim = battles != nullptr ? battles->GetTargetOf(actor) : nullptr;
      entry->targetId = aim != nullptr ? ChrIdOf(aim) : kNoChrId;
      // The first controller is the leader. Its entry keeps a null ai, and later code recognises
      // the leader by that.
      if (i == 0) {
        leaderEntry = entry;
        continue;
      }
      entry->ai = dynamic_cast<AiChara*>(field->FindCharaInterface(actor));
      if (actor == chara) ownEntry = entry;
    }
  }

  if (battles != nullptr) {
    monster::Monster* near[battle::Manager::kMaxNearMonsters];
    const uint32_t count = battles->GetMonstersNearPlayer(near);
    constexpr uint32_t kCandidate = battle::FieldMonsterLink::kTargetable | battle::FieldMonsterLink::kAlerted;
    for (uint32_t i = 0; i < count; ++i) {
      // Both bits are required: a monster that can be targeted but is not alerted stays out of the
      // list.
      if ((battle::GetMonsterState(near[i]) & kCandidate) != kCandidate) continue;
      AiChara* ai = battle::GetMonsterAi(near[i]);
      if (ai == nullptr || ai->chara == nullptr) continue;
      TargetCandidate* entry = AppendEntry(monsterCandidates, monsterCandidateCount, kMaxMonsterCandidates);
      if (entry == nullptr) break;
      entry->actor = ai->chara;
      entry->chrId = ChrIdOf(ai->chara);
      entry->ai = ai;
      entry->isMonster = true;
      // A monster without a target is listed under the one requested of it, so it already counts
      // as an attacker before it has taken up the request.
      entry->targetId = ai->targetId != kNoChrId ? ai->targetId : ai->requestedTargetId;
      if (entry->targetId != kNoChrId) {
        if (TargetCandidate* aimed = FindCandidate(partyCandidates, partyCandidateCount, entry->targetId)) {
          entry->targetEntry = aimed;
          AddAttacker(aimed, entry);
        }
      }
      if (ai->chara == chara) ownEntry = entry;
    }
  }

  // A member aiming at a monster that did not make the list stays unlinked and does not count as
  // anyone's attacker.
  for (uint32_t i = 0; i < partyCandidateCount; ++i) {
    TargetCandidate& entry = partyCandidates[i];
    if (entry.targetId == kNoChrId) continue;
    TargetCandidate* aimed = FindCandidate(monsterCandidates, monsterCandidateCount, entry.targetId);
    if (aimed == nullptr) continue;
    entry.targetEntry = aimed;
    if (entry.ai == nullptr) aimed->targetedByLeader = true;
    AddAttacker(aimed, &entry);
  }

  // If no listed monster is after the leader, the best-placed one is asked to take the leader on.
  // The request is only stored here; it shows up as that monster's target the next time a list is
  // built.
  if (leaderEntry != nullptr && leaderEntry->attackerCount == 0) {
    TargetCandidate* best = CalcTargetCandidate(leaderEntry, kCandidateLeaderAssign);
    if (best != nullptr && best->isMonster && best->ai != nullptr) best->ai->requestedTargetId = leaderEntry->chrId;
  }

  // The lead role concerns the entry this chara shares with others, so it is decided after the
  // attackers of both lists are complete.
  if (ownEntry != nullptr && ownEntry->targetEntry != nullptr) DecideLeadAttacker(*ownEntry->targetEntry);
}

// Each attacker works this out for itself from the shared entry's attacker list. It also fills one
// surround slot for each other attacker, up to the slot limit, describing where that one stands
// around the target relative to this chara.
void AiChara::DecideLeadAttacker(const TargetCandidate& shared) {
  // A sole attacker leads without further tests, and its surround slots stay unfilled.
  if (shared.attackerCount <= 1) {
    isLeadAttacker = true;
    return;
  }
  const int32_t code = CheckCodeOf(chara);
  const vmath::Vector3 centre = AiPositionOf(shared.actor);
  const vmath::Vector3 own = chara->GetTransform()->position;
  const vmath::Vector3 toOwn = own - centre;
  const float ownLength = vmath::Length(toOwn);
  const TargetCandidate* best = nullptr;
  float bestDistance = FLT_MAX;
  for (uint32_t i = 0; i < shared.attackerCount; ++i) {
    const TargetCandidate* attacker = shared.attackers[i];
    const float distance = attacker->actor->GetSurfaceDistance(*shared.actor);
    if (attacker->actor != chara && surroundSlotCount < kMaxSurroundSlots) {
      const vmath::Vector3 other = AiPositionOf(attacker->actor);
      const vmath::Vector3 toOther = other - centre;
      const float otherLength = vmath::Length(toOther);
      const vmath::Vector3 a = ownLength > 0.0f ? toOwn / ownLength : toOwn;
      const vmath::Vector3 b = otherLength > 0.0f ? toOther / otherLength : toOther;
      SurroundSlot& slot = surroundSlots[surroundSlotCount++];
      // This is the angle at the target between the two attackers, in degrees and without a sign;
      // rightSide supplies the direction.
      slot.angle = std::acos(std::clamp(vmath::Dot(a, b), -1.0f, 1.0f)) * vrx::kRadiansToDegrees;
      // The sign of a cross product on the ground plane tells the side. With this chara at (0, 0,
      // 1) from the target and the other at (1, 0, 0), the result is 1, so the flag is true; at
      // (-1, 0, 0) it is false.
      slot.rightSide = toOwn.z * toOther.x - toOwn.x * toOther.z >= 0.0f;
      slot.distance = distance;
      slot.entry = const_cast<TargetCandidate*>(attacker);
    }
    // Only attackers with this chara's own code compete, and the nearest to the target wins. On
    // equal distance the earlier one in the list stays ahead.
    if (code != kEveryoneLeads && CheckCodeOf(attacker->actor) == code && distance < bestDistance) {
      best = attacker;
      bestDistance = distance;
    }
  }
  isLeadAttacker = code == kEveryoneLeads || (best != nullptr && best->actor == chara);
}

// Scores the entries of the opposite list that pass the filters and returns the best, or null if
// none passes. The flags both narrow the choice and switch on the recent-hit and party weights. On
// equal scores the earlier entry wins, since a later one must be strictly better.
AiChara::TargetCandidate* AiChara::CalcTargetCandidate(TargetCandidate* from, uint32_t flags) {
  if (from == nullptr || from->actor == nullptr) return nullptr;
  const float recentWeight = (flags & kCandidateRecentHits) != 0 ? kRecentWeight : 0.0f;
  const float partyWeight = (flags & kCandidateParty) != 0 ? kPartyWeight : 0.0f;
  TargetCandidate* best = nullptr;
  float bestScore = -FLT_MAX;
  auto consider = [&](TargetCandidate& entry) {
    const float score =
        CalcTargetScore(from->actor, entry.actor, kDistanceWeight, kAngleWeight, recentWeight, partyWeight);
    if (score > bestScore) {
      bestScore = score;
      best = &entry;
    }
  };

  if (from->isMonster) {
    if ((flags & kCandidateLeaderAssign) != 0) {
      VRX_LOG(3, kMessageInvalidCandidateUsage);
      return nullptr;
    }
    for (uint32_t i = 0; i < partyCandidateCount; ++i) {
      TargetCandidate& entry = partyCandidates[i];
      if ((flags & kCandidateSkipCurrent) != 0 && entry.chrId == from->targetId) continue;
      if ((flags & kCandidateInArea) != 0 && (from->ai == nullptr || !from->ai->IsInArea(entry.actor))) continue;
      const Follower* follower = dynamic_cast<const Follower*>(entry.ai);
      // The leader's entry has no ai, so it passes this test and the next one: several monsters
      // may go for the leader, while a member who already has an attacker is passed over.
      if (follower != nullptr && !follower->isFighter) continue;
      if (entry.ai != nullptr && entry.attackerCount != 0) continue;
      consider(entry);
    }
    return best;
  }

  if ((flags & kCandidateLeaderAssign) != 0 && from->ai != nullptr && from->attackerCount != 0) return nullptr;
  const battle::Manager* battles = AiBattles();
  for (uint32_t i = 0; i < monsterCandidateCount; ++i) {
    TargetCandidate& entry = monsterCandidates[i];
    if ((flags & kCandidateSkipCurrent) != 0 && entry.chrId == from->targetId) continue;
    if ((flags & kCandidateLeaderAssign) != 0) {
      if (entry.ai == nullptr || !entry.ai->IsTargetingEnabled()) continue;
      // In leader assignment the monster itself must have the leader within its notice range.
      // Neither the angle nor the line is tested, so it need not see the leader.
      if (!entry.ai->CheckTargetInRange(from->actor, kCheckRange, 0.0f, 0.0f, nullptr, nullptr, nullptr)) continue;
    } else if (from->ai != nullptr) {
      // Members spread out over monsters that nobody attacks yet, except that the leader's target
      // stays open to them. The leader's own search has no ai and skips these two tests.
      if (!entry.targetedByLeader && entry.attackerCount != 0) continue;
      if (battles != nullptr && battles->IsEngagingCombatant(entry.actor)) continue;
    }
    consider(entry);
  }
  return best;
}

// Adds up independent terms, each switched off by a weight of 0; a higher total is a better
// target. The charas decide which terms apply, so the same weights serve leader, member and
// monster.
float AiChara::CalcTargetScore(const chara::Actor* from, const chara::Actor* to, float distanceWeight,
                               float angleWeight, float recentWeight, float partyWeight) {
  if (from == nullptr || to == nullptr) return 0.0f;
  const AiChara* fromAi = ControllerOf(from);
  const AiChara* toAi = ControllerOf(to);
  const bool toMonster = to->kind == chara::kCharaKindMonster;
  float score = 0.0f;
  if (from->kind == chara::kCharaKindPartyMember && fromAi != nullptr && toMonster && DirectiveOf(from) == 0) {
    score = IsLeaderTarget(to) ? -kLeaderTargetScore : kLeaderTargetScore;
  }
  if (distanceWeight > 0.0f) {
    // Nearness counts linearly: 3 away gives 0.75, 12 away gives 0, and beyond that the term turns
    // negative, so 24 away costs a full weight.
    score += (kScoreDistance - from->GetSurfaceDistance(*to)) / kScoreDistance * distanceWeight;
    if (toMonster && from->kind == chara::kCharaKindPlayer &&
        (battle::GetMonsterState(MonsterOf(to)) & battle::FieldMonsterLink::kCursorCandidate) != 0) {
      score += distanceWeight * 0.5f;
    }
  }
  if (angleWeight > 0.0f) {
    const float angle = from->GetAngleTo(AiPositionOf(to) - AiPositionOf(from), true);
    // Straight ahead earns the whole angle weight, 90 degrees to the side half of it, which is
    // 0.225 at a weight of 0.45, and directly behind nothing.
    score += (vrx::kPi - angle) / vrx::kPi * angleWeight;
  }
  if (recentWeight > 0.0f) {
    const int32_t now = FieldTick();
    // The target's history tells when this chara last hit it, and this chara's own history when
    // the target last hit back. The second counts double, so with a weight of 0.8 a fresh hit
    // received adds 1.6 against 0.8 for one dealt.
    const int32_t hitByFrom = toAi != nullptr ? toAi->GetLastHitTick(ChrIdOf(from)) : 0;
    score += Recency(now, hitByFrom) * recentWeight;
    if (fromAi != nullptr) score += 2.0f * Recency(now, fromAi->GetLastHitTick(ChrIdOf(to))) * recentWeight;
  }
  if (partyWeight > 0.0f && to->kind == chara::kCharaKindPartyMember && toAi != nullptr) {
    // A monster gives a party member the full party weight, and a mode of 0 adds half of it again:
    // 0.5 and 0.25 make 0.75.
    if (from->kind == chara::kCharaKindMonster) score += partyWeight;
    if (DirectiveOf(to) == 0) score += partyWeight * 0.5f;
  }
  return score;
}

}  // namespace tenvo::fieldmap
