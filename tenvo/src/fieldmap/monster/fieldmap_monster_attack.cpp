// Field monster attacks: when to attack, whether the attack is a charged hard one, the attack
// animation with its homing window and its warning flash, the dodge, and the followers' question
// whether an attack would reach them.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_links.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/debug/debug_print.h"
#include "core/script/script_file.h"
#include "core/script/script_value.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/monster/fieldmap_monster.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap::monster {

namespace {

constexpr char kAtkAniDodge[] = "AniFieldDodge";
constexpr char kAtkFlashStart[] = "btlcom.OnFieldAttackFlashStart";
constexpr char kAtkFlashEnd[] = "btlcom.OnFieldAttackFlashEnd";
// Constant rows: the flash's lead and length (ms), the hard attack's charge by streak and its
// two sets of thresholds.
constexpr uint32_t kAtkFlashLead = 87;
constexpr uint32_t kAtkFlashLength = 88;
// The first of four rows in sequence, 89 to 92, for a streak of 0, 1, 2 and 3 or more.
constexpr uint32_t kAtkChargeByStreak = 89;
// Each set is four rows: a health limit with the highest draw that passes, then a second health
// limit with the number of normal attacks needed. The first set is 93 to 96, the second 97 to 100.
constexpr uint32_t kAtkFirstSet = 93;
constexpr uint32_t kAtkSecondSet = 97;
// Seconds over which homing fades in at the start of its window and out at its end.
constexpr float kAtkHomingRamp = 0.2f;
constexpr float kAtkTurnStepLimit = 0.13962634f;
constexpr float kAtkDodgeWait = 0.5f;
constexpr int32_t kAtkHardAniFlags = 64;
// A row without attacks per second never attacks by its interval: the largest finite interval.
constexpr float kAtkNoInterval = std::numeric_limits<float>::max();
constexpr uint32_t kAtkLoggedRows = 32;

// The rows already reported for their attack frequency; a fixed set, so reports stay bounded.
const datatable::StatusParam* gAtkLoggedRows[kAtkLoggedRows] = {};

// Slots fill from the front without gaps, so the first empty one proves the row is new. Once all
// are taken, further rows go unreported until ResetAttackFrequencyReports empties the list.
void ReportNoFrequency(const datatable::StatusParam* row) {
  for (const datatable::StatusParam*& logged : gAtkLoggedRows) {
    if (logged == row) return;
    if (logged == nullptr) {
      logged = row;
      VRX_LOG(2, kMessageNoAttackFrequency, row->name != nullptr ? row->name : "");
      return;
    }
  }
}

// Sets a global of the chara's animation script when the script has it.
void SetAniGlobal(chara::Actor* chara, const char* name, vrx::script::Value value) {
  vrx::script::Script* script = chara->aniScript;
  if (script == nullptr) return;
  uint32_t* values = script->GetGlobalValues();
  for (uint32_t i = 0; i < script->GetGlobalCount(); ++i) {
    vrx::script::GlobalInfo global{};
    // A string global keeps its text: the value is a number.
    if (!script->GetGlobal(i, &global) || global.isString != 0) continue;
    const char* globalName = script->GetText(vrx::script::Value(global.name));
    if (globalName != nullptr && std::strcmp(globalName, name) == 0) {
      values[i] = value.GetWord();
      return;
    }
  }
}

// The entry lies in the saved game state and is picked by the field action code, so monsters with
// the same code share one. Codes outside the array are clamped to its ends. The result is null
// without a save manager or a battle object.
float* IntervalEntry(const chara::Actor* chara) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (save == nullptr || chara->battleObject == nullptr) return nullptr;
  const int32_t code = std::clamp(chara->battleObject->CheckFieldAction(true), 0,
                                  static_cast<int32_t>(savedata::GameState::kAttackIntervalCount) - 1);
  return &save->gameState.attackIntervals[code];
}

// The flash functions live in the resident "btlcom" script: they are found by their file name.
void RunFlashFunction(chara::Actor* chara, const char* name) { chara->RunAniFunctionSync(name, nullptr, 0); }

// Whether another monster near the player is in a hard attack.
bool AnotherHardAttack(const Monster* self) {
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return false;
  Monster* near[battle::Manager::kMaxNearMonsters] = {};
  const uint32_t count = battles->GetMonstersNearPlayer(near);
  for (uint32_t i = 0; i < count; ++i) {
    const Monster* other = near[i];
    // The state has to be tested as well, because isHardAttack keeps its value after the
    // animation, until the next StartFieldAttack.
    if (other != self && other->GetState() == Monster::kStateAttackAnime && other->workAttack->isHardAttack) {
      return true;
    }
  }
  return false;
}

}  // namespace

void ResetAttackFrequencyReports() {
  for (const datatable::StatusParam*& logged : gAtkLoggedRows) logged = nullptr;
}

float Monster::BattleDraw() {
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return 0.0f;
  // Dropping 8 bits leaves 24, which a float holds exactly, so the result stays below 1: the
  // largest is 16777215 / 16777216. A full 32-bit value could round up to 1.
  return static_cast<float>(battles->random() >> 8) * (1.0f / 16777216.0f);
}

// Spreads the interval by a tenth either way, shortens it when fewer than two monsters are engaged
// and lengthens it for those not in the lead. An interval of 2 with a middle draw is 2.0; alone it
// becomes 1.7, and 2.55 if that monster does not lead.
float Monster::ScaleAttackInterval(float t) {
  float scaled = t * (0.9f + BattleDraw() * 0.2f);
  if (const battle::Manager* battles = battle::Manager::GetInstance()) {
    uint32_t engaged = 0;
    battles->GetEngagedMonsters(&engaged);
    if (engaged < 2) scaled *= 0.85f;
  }
  if (!isLeadAttacker) scaled *= 1.5f;
  return scaled;
}

void Monster::EnterAttack() {
  StopMoving(0.3f);
  // The interval is drawn just when none is left over. StateAttackAnime sets it to 0 after an
  // attack, so stepping aside or chasing and coming back does not draw a new one.
  if (workAttack->attackInterval <= 0.0f) {
    const datatable::StatusParam* row = chara->statusParam;
    const float frequency = row != nullptr ? row->attackFrequency : 0.0f;
    // An infinite frequency would give an interval of 0, and a NaN fails the comparison; both are
    // treated like a row without a frequency. A frequency of 0.5 gives 2 seconds before scaling.
    if (frequency > 0.0f && std::isfinite(frequency)) {
      workAttack->attackInterval = ScaleAttackInterval(1.0f / frequency);
    } else {
      workAttack->attackInterval = kAtkNoInterval;
      if (row != nullptr) ReportNoFrequency(row);
    }
  }
  // A wait of up to a quarter second before StateAttack starts a chase, so monsters do not all set
  // off on the same frame.
  approachTime = BattleDraw() * 0.25f;
}

// A result of false means the state has already been changed, and the caller must return without
// choosing another. A forced state goes before the repel object, and that before the leader's
// first attack.
bool Monster::AttackCommonSteps(float dt) {
  if (stateObject->IsFirstFrame()) EnterAttack();
  vmath::Vector3 targetPos;
  TurnToward(*GetTargetPos(&targetPos), dt, 1.0f, false);
  if (forcedState != kNoForcedState && forcedState != GetState()) {
    ChangeState(forcedState);
    return false;
  }
  // The leader by a repel object is left alone, unless the monster came back to attack it.
  if (!workAttack->pursuitAttack && IsPlayerNearRepelObject()) {
    ChangeState(kStateReturnAwayStart);
    return false;
  }
  // The leader's first attack skips the checks of range, angle and interval. StartFieldAttack
  // raises attackCount, so this shortcut ends with it.
  if (isLeadAttacker && workAttack->attackCount <= 0) {
    ChangeState(kStateAttackAnime);
    return false;
  }
  return true;
}

bool Monster::PickSideStep() {
  if (!CanAct()) return false;
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr) return false;
  if (battles->random() % 100 < 30) {
    ChangeState(kStateMoveSide);
    return true;
  }
  // This is a second, separate draw. It passes for 0 to 19, so of the 70 in 100 cases that get
  // here a fifth step back: 30 percent go sideways, 14 back and 56 stay.
  if (battles->random() % 100 <= 19) {
    ChangeState(kStateMoveBack);
    return true;
  }
  return false;
}

void Monster::StateAttack(float dt) {
  if (!AttackCommonSteps(dt)) return;
  // Range is checked on its own first, since it is answered by a chase, whereas a wrong angle or
  // an unfinished interval is answered by a side step or by waiting.
  if (!CanSeeTarget(kCheckRange)) {
    if (stateObject->GetTime() >= approachTime && CanAct()) ChangeState(kStateMoveChase);
    return;
  }
  if (!CanSeeTarget(kCheckAngle | kCheckInterval)) {
    PickSideStep();
    return;
  }
  ChangeState(kStateAttackAnime);
}

void Monster::StartFieldAttack() {
  WorkAttackMons* attack = workAttack;
  // Clears the window of the previous attack. With a strength of 0, HomingWeight returns 0 and the
  // monster does not turn during the animation.
  attack->homingStart = attack->homingEnd = attack->homingStrength = 0.0f;
  if (float* entry = IntervalEntry(chara)) *entry = 0.0f;
  const battle::Status* status = chara->battleObject != nullptr ? chara->battleObject->GetStatus() : nullptr;
  const float maxHp = status != nullptr ? static_cast<float>(status->maxHp) : 0.0f;
  // Health in percent: 30 of 120 is 25. Without a status or a maximum it counts as full.
  const float h = maxHp > 0.0f ? static_cast<float>(status->hp) * 100.0f / maxHp : 100.0f;
  const datatable::StatusParam* row = chara->statusParam;
  const uint32_t letters = row != nullptr ? row->letters : 0;
  const bool second = (letters & kStatusSecondHardSet) != 0;
  // Read before the flag is cleared, because a hard attack may not directly follow another one by
  // the same monster.
  const bool wasHard = attack->isHardAttack;
  attack->isHardAttack = false;
  savedata::Manager* save = savedata::Manager::GetInstance();
  const bool candidate = target != nullptr && target->kind == chara::kCharaKindPlayer &&
                         !scenario::GetFlag(kScenarioNoHardAttack) && !AnotherHardAttack(this);
  const uint32_t set = second ? kAtkSecondSet : kAtkFirstSet;
  const auto constant = [](uint32_t id) { return static_cast<float>(datatable::GetConstantValue(id)); };
  if (candidate && (letters & kStatusNoHardAttack) == 0 && !wasHard) {
    battle::Manager* battles = battle::Manager::GetInstance();
    // The draw runs from 0 to 100 inclusive. Without a battle manager it is 100, which passes just
    // a limit of 100 or more.
    const float r = battles != nullptr ? static_cast<float>(battles->random() % 101u) : 100.0f;
    const uint8_t count = save == nullptr ? 0 : second ? save->gameState.normalAttackCount2
                                                       : save->gameState.normalAttackCount;
    // Two ways lead to a hard attack: low enough health with a lucky draw, or low enough health
    // after enough normal attacks. For the first set these are rows 93 with 94 and 95 with 96.
    attack->isHardAttack = (h <= constant(set) && r <= constant(set + 1)) ||
                           (h <= constant(set + 2) && static_cast<float>(count) >= constant(set + 3));
  }
  if (attack->isHardAttack) {
    // Both script globals are written before PlayAni below, so the attack function finds them when
    // it starts. The scale does not go below 1.
    const float scale = std::max(1.0f, row != nullptr ? row->hardAttackScale : 0.0f);
    SetAniGlobal(chara, "hardattack_scale", vrx::script::Value::FromFloat(scale));
    // The streak is raised further down, so the first hard attack reads row 89; a streak of 5
    // reads row 92 like a streak of 3.
    const float percent = constant(kAtkChargeByStreak + static_cast<uint32_t>(std::min(attack->hardAttackStreak, 3)));
    const float charge = percent * 0.01f * (row != nullptr ? row->hardAttackCharge : 0.0f) * 10.0f;
    // Converting a float outside the int range is undefined, so such a charge becomes 0, as does a
    // NaN. A percentage of 50 with a row charge of 3 gives 0.5 * 3 * 10 = 15.
    const int32_t whole = charge > 0.0f && charge < 2.0e9f ? static_cast<int32_t>(charge) : 0;
    SetAniGlobal(chara, "hardattack_charge", vrx::script::Value::FromInt(whole));
  }
  attack->aniName = kAniFieldAttack;
  chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniFieldAttack, 0.2f, 1.0f, attack->isHardAttack ? kAtkHardAniFlags : 0);
  if (attack->isHardAttack) {
    ++attack->hardAttackStreak;
    // The counter starts again after a hard attack of the first set. It rises just on normal
    // attacks made at or below the health limit in row 95, and stops at 255, as one more would
    // wrap the byte to 0.
    if (!second && save != nullptr) save->gameState.normalAttackCount = 0;
  } else if (!second && h <= constant(kAtkFirstSet + 2) && save != nullptr &&
             save->gameState.normalAttackCount < 0xFF) {
    ++save->gameState.normalAttackCount;
  }
  attack->flashStep = 0;
  attack->hitWindowOpen = false;
  ++attack->attackCount;
}

void Monster::UpdateAttackFlash() {
  WorkAttackMons* attack = workAttack;
  // A hard attack has no flash, and since the hit window is opened further down,
  // IsAttackThreatening stays false for it.
  if (attack->isHardAttack) return;
  const float row = chara->statusParam != nullptr ? chara->statusParam->flashTime : 0.0f;
  // The row's time is in seconds, the constants in milliseconds. A flash time of 0.8 with a lead
  // of 200 starts at 0.6; the lower bound keeps the start at 0.1 or later.
  const float start = std::max(0.1f, row - static_cast<float>(datatable::GetConstantValue(kAtkFlashLead)) / 1000.0f);
  const float length = std::max(0.1f, static_cast<float>(datatable::GetConstantValue(kAtkFlashLength)) / 1000.0f);
  const float t = stateObject->GetTime();
  if (attack->flashStep == 0 && t > start) {
    RunFlashFunction(chara, kAtkFlashStart);
    attack->flashStep = 1;
  }
  // Not an else branch: after a long frame the start and the end can both run in one call, still
  // in order and once each.
  if (attack->flashStep == 1 && t > start + length) {
    RunFlashFunction(chara, kAtkFlashEnd);
    attack->flashStep = 2;
  }
  // The window opens after 35 percent of the flash: a start of 0.6 and a length of 0.4 give 0.74.
  // It is not closed at the flash's end but by the next StartFieldAttack, so readers must also
  // check that the attack is running.
  if (attack->flashStep == 1 && t > start + length * 0.35f) attack->hitWindowOpen = true;
}

// The weight rises over the first 0.2 seconds, holds, and falls over the last 0.2. For a window
// from 1 to 2 with strength 1, it is 0.5 at 1.1, 1 at 1.5 and 0.5 at 1.9.
float Monster::HomingWeight(float t) const {
  const float s = workAttack->homingStart;
  const float e = workAttack->homingEnd;
  const float k = workAttack->homingStrength;
  if (t < s || t > e) return 0.0f;
  if (t <= s + kAtkHomingRamp) return k * (t - s) / kAtkHomingRamp;
  if (t > e - kAtkHomingRamp) return k * (1.0f - (t - (e - kAtkHomingRamp)) / kAtkHomingRamp);
  return k;
}

void Monster::StateAttackAnime(Monster* self, float dt) {
  chara::Actor* chara = self->chara;
  WorkAttackMons* attack = self->workAttack;
  if (self->stateObject->IsFirstFrame()) {
    self->StopMoving(0.3f);
    self->StopTurning();
    // An invisible chara makes no attack; the state ends on the next frame.
    if ((chara->GetFlags() & vrx::kActorDraw) == 0) {
      attack->aniName = kAniFieldAttack;
      self->ChangeState(kStateAttack);
      return;
    }
    self->StartFieldAttack();
  }
  if (chara->IsAniRunning(chara::Actor::ANI_THREAD_0, attack->aniName)) {
    self->UpdateAttackFlash();
    const float w = self->HomingWeight(self->stateObject->GetTime());
    const datatable::StatusParam* row = chara->statusParam;
    // The homing turn needs a weight, the ability to turn and a status row for its speed. The rate
    // follows the weight, so the turn eases in and out with the window.
    if (w > 0.0f && self->CanTurn() && row != nullptr) {
      vmath::Vector3 targetPos;
      self->GetTargetPos(&targetPos);
      const vmath::Vector3 direction = targetPos - chara->GetTransform()->position;
      chara->TurnTowards(direction, row->turnSpeed * 0.08f * w, dt, row->turnSpeed * kAtkTurnStepLimit);
    }
    return;
  }
  if (float* entry = IntervalEntry(chara)) *entry = 0.0f;
  self->SelectTarget(1);
  // An interval of 0 makes EnterAttack draw a new one when the monster is back in the attack
  // state.
  attack->attackInterval = 0.0f;
  // The exemption from the player's repel object holds for a single attack; from here on
  // AttackCommonSteps applies that rule again.
  attack->pursuitAttack = false;
  // A forced attack animation is left out, as the state would be changing to itself. The monster
  // goes through kStateAttack instead, where AttackCommonSteps sends it back here, unless a repel
  // object turns it away first.
  if (self->forcedState != kNoForcedState && self->forcedState != kStateAttackAnime) {
    self->ChangeState(self->forcedState);
    return;
  }
  self->ChangeState(self->IsNearRepelObject() || self->IsPlayerNearRepelObject() ? kStateReturnAwayStart
                                                                                : kStateAttack);
}

void Monster::StateDodge(Monster* self, float) {
  chara::Actor* chara = self->chara;
  const bool hasDodge = chara->aniScript != nullptr && chara->HasAniFunction(kAtkAniDodge);
  if (self->stateObject->IsFirstFrame() && hasDodge) {
    chara->PlayAni(chara::Actor::ANI_THREAD_0, kAtkAniDodge, 0.0f, 1.0f, 14);
    // Returning here leaves the idle test to later frames, when the dodge has begun. Without a
    // dodge animation the state simply lasts kAtkDodgeWait seconds.
    return;
  }
  if (hasDodge ? self->AniIdle() : self->stateObject->GetTime() >= kAtkDodgeWait) self->ChangeState(kStateAttack);
}

bool Monster::IsAttackThreatening(const chara::Actor* other) const {
  if (other == nullptr || GetState() != kStateAttackAnime || !workAttack->hitWindowOpen) return false;
  // The hit window stays open after the animation has ended, so the animation must still be
  // running for the attack to count.
  if (workAttack->aniName == nullptr || !chara->IsAniRunning(chara::Actor::ANI_THREAD_0, workAttack->aniName)) {
    return false;
  }
  const datatable::StatusParam* row = other->statusParam;
  // The transform accessor is not const; reading it changes nothing.
  const vrx::Transform* placed = const_cast<chara::Actor*>(other)->GetTransform();
  const float radius = row != nullptr ? std::max(row->radius, row->mapRadius) * placed->scale.x : 0.0f;
  // The other chara's scaled radius is taken off the distance, and an overlap counts as 0. A
  // distance of 3 with a radius of 0.5 leaves 2.5, which a range of 3 reaches, as 3 * 0.85 = 2.55.
  const float gap = std::max(0.0f, chara->GetHorizontalSurfaceDistance(*other, nullptr) - radius);
  if (!(gap < GetAttackRange() * 0.85f)) return false;
  const vmath::Vector3 direction = placed->position - chara->GetTransform()->position;
  return chara->GetAngleTo(direction, true) < GetViewAngle();
}

}  // namespace tenvo::fieldmap::monster
