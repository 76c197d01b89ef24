/*
 * Builds a field monster from a chara and an optional saved record, steps it each frame, and
 * writes it back to a record. Update first decides whether the monster may act at all, then
 * selects a target, runs the AI, answers the received hits and last steps the state object.
 * OnStateChanged, hooked in as the change callback, cleans up what the old state left and prepares
 * the new one. The work records, the target and the battle status are shared by these steps, so
 * their order within a frame matters.
 */
#include "fieldmap/monster/fieldmap_monster.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>
#include <type_traits>

#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battlestatus/battlestatus_record.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_color_layers.h"
#include "chara/actor/chara_links.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/motion/chara_move_controller.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene_environment.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/chara/datatable_monster_setting.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/monster/fieldmap_monster_marker.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "savedata/savedata_field_monster_record.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap::monster {

namespace {

using Layout = savedata::FieldMonsterRecordLayout;
// Restore and SaveRecord copy the status as raw bytes, so a changed size or a member that cannot
// be copied bytewise must stop the build.
static_assert(sizeof(battle::Status) == Layout::kStatusSize && std::is_trivially_copyable_v<battle::Status>);

constexpr float kTwoPi = 6.28318530717958647692f;
constexpr float kWaitBlend = 0.3f;
constexpr float kLookResetBlend = 0.3f;
constexpr float kFadeInTime = 0.2f;
constexpr uint32_t kCharaFlagHiddenOnReturn = 0x4;
constexpr int32_t kLevelMode = 3;
constexpr int32_t kRestoredLevelMode = 2;
// Push priorities of the monster's collider by what it does.
constexpr int32_t kPriorityTurnBattle = 20;
constexpr int32_t kPriorityAgainstPlayer = 22;
constexpr int32_t kPriorityAttackingPlayer = 23;
constexpr int32_t kPriorityOther = 21;

constexpr char kAniDamageSmall[] = "AniDamageSmall";

// The base constructor receives this as a function pointer, so it can make the state object typed
// to the derived class. Failure gives null, which the constructors test.
template <typename T>
StateObjectBase* MakeStates(Monster* owner) {
  return new (std::nothrow) StateObject<T>(owner);
}

// Null unless a turn battle is running, so callers use the result as a yes or no.
const battle::Manager* TurnBattleManager() {
  const battle::Manager* battles = battle::Manager::GetInstance();
  return battles != nullptr && battles->turnBattleActive != 0 ? battles : nullptr;
}

// Leaves the output untouched when a component is NaN or infinite.
bool ReadFiniteVector(const uint8_t* record, uint32_t offset, vmath::Vector3* out) {
  const float x = savedata::ReadRecordField<float>(record, offset);
  const float y = savedata::ReadRecordField<float>(record, offset + 4);
  const float z = savedata::ReadRecordField<float>(record, offset + 8);
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z)) return false;
  *out = vmath::Vector3(x, y, z);
  return true;
}

// Goes through a float array so the record holds three packed floats, at offsets 0, 4 and 8 as
// ReadFiniteVector expects, whatever the vector type's own layout is.
void PutVector(uint8_t* out, uint32_t offset, const vmath::Vector3& v) {
  const float values[3] = {v.x, v.y, v.z};
  std::memcpy(out + offset, values, sizeof values);
}

void SetPushPriority(chara::Actor* chara, int32_t priority) {
  if (vrx::Collider* main = chara->GetMainCollider()) main->priority = priority;
}

// A null thread, or a script link without the query function, counts as not running.
bool ThreadRuns(const script::Thread* thread) {
  const chara::ScriptLink& link = chara::GetScriptLink();
  return thread != nullptr && link.isRunning != nullptr && link.isRunning(thread);
}

// Whether the monster belongs to the environment the field shows: always without a list, with a
// list holding 0 or the id, or without a current environment.
bool BelongsToEnvironment(const datatable::MonsterSettingParam* row) {
  if (row == nullptr || row->environmentIds == nullptr || row->environmentIdCount == 0) return true;
  const Manager* field = Manager::GetInstance();
  const Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  const vrx::SceneEnvironment* environment = scene != nullptr ? scene->GetCurrentEnvironment() : nullptr;
  if (environment == nullptr) return true;
  for (uint32_t i = 0; i < row->environmentIdCount; ++i) {
    const int32_t id = row->environmentIds[i];
    if (id == 0 || static_cast<uint32_t>(id) == environment->id) return true;
  }
  return false;
}

// Update releases a monster of another environment only while this holds, so neither another field
// state nor a current event makes it vanish.
bool FieldPlays() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr && field->GetCurrentState() == Manager::kStateField && eventlink::CurrentKind() == 0;
}

}  // namespace

// ---- Work records ----

void Monster::WorkMoveMons::Reset() {
  WorkMove::Reset();
  returnFailures = 0;
}

// Two defaults are not zero: the range scale and the attack animation. It also clears
// pursuitAttack, so a caller that wants the flag must set it after the reset.
void Monster::WorkAttackMons::Reset() {
  attackInterval = 0.0f;
  rangeScale = 0.9f;
  isHardAttack = false;
  hitWindowOpen = false;
  hardAttackStreak = 0;
  flashStep = 0;
  homingStart = 0.0f;
  homingEnd = 0.0f;
  homingStrength = 0.0f;
  aniName = kAniFieldAttack;
  attackCount = 0;
  pursuitAttack = false;
}

// ---- Making and deleting ----

Monster* Monster::NewMonster(chara::Actor* chara, const uint8_t* record) {
  if (chara == nullptr || chara->statusParam == nullptr) return nullptr;
  const uint32_t fieldFlags = chara->statusParam->letters2;
  Monster* monster = nullptr;
  // The throwing bit is tested first, so a chara with both bits becomes a Throwing and never a
  // Pom.
  if ((fieldFlags & kFieldFlagThrowing) != 0) {
    monster = new (std::nothrow) Throwing(chara, record);
  } else if ((fieldFlags & kFieldFlagPom) != 0) {
    monster = new (std::nothrow) Pom(chara, record);
  } else {
    monster = new (std::nothrow) Normal(chara, record);
  }
  // A constructor cannot return failure, so its allocations are checked here. The destructor copes
  // with a half-made monster.
  if (monster != nullptr && (monster->stateObject == nullptr || monster->workMove == nullptr ||
                             monster->workAttack == nullptr || monster->marker == nullptr)) {
    delete monster;
    return nullptr;
  }
  return monster;
}

Normal::Normal(chara::Actor* chara, const uint8_t* record) : Monster(chara, record, &MakeStates<Normal>) {}

Throwing::Throwing(chara::Actor* chara, const uint8_t* record) : Throwing(chara, record, &MakeStates<Throwing>) {}

// Takes the maker as an argument so that Pom, which derives from this class, can pass one typed to
// itself.
Throwing::Throwing(chara::Actor* chara, const uint8_t* record, StateMaker makeStates)
    : Monster(chara, record, makeStates) {
  // The base constructor has already filled this slot with the idle function, so registering here,
  // after it, puts the real one in place.
  if (stateObject != nullptr) stateObject->RegisterState(kStateKeepDistance, &Throwing::StateKeepDistance, nullptr);
}

Pom::Pom(chara::Actor* chara, const uint8_t* record) : Throwing(chara, record, &MakeStates<Pom>) {
  if (stateObject != nullptr) stateObject->RegisterState(kStateEscape, &Pom::StateEscape, nullptr);
}

Monster::Monster(chara::Actor* owner, const uint8_t* record, StateMaker makeStates) {
  chara = owner;
  isMonster = true;
  stateObject = makeStates(this);
  // Stops before the battle object and work records are made; NewMonster sees the null state
  // object and deletes the monster.
  if (stateObject == nullptr) return;
  marker = new (std::nothrow) MonsterMarker(chara);
  struct Entry {
    int32_t state;
    StateFunction function;
    const char* name;
  };
  // Dead and TurnBattle share the idle function: the monster rests there until something outside
  // the state function changes the state.
  const Entry kStates[] = {
      {kStateWaitLoad, &StateWaitLoad, "WaitLoad"},
      {kStateNeutral, &StateNeutral, "Neutral"},
      {kStateNotice, [](Monster* self, float dt) { self->StateNotice(dt); }, "Notice"},
      {kStateReturnAway, [](Monster* self, float dt) { self->StateReturnAway(dt); }, "ReturnAway"},
      {kStateReturnAwayStart, [](Monster* self, float dt) { self->StateReturnAwayStart(dt); }, "ReturnAwayStart"},
      {kStateReturnAwayWarp, &StateReturnAwayWarp, "ReturnAwayWarp"},
      {kStateDamage, &StateDamage, "Damage"},
      {kStateDie, &StateDie, "Die"},
      {kStateDead, &StateIdle, "Dead"},
      {kStateStun, &StateStun, "Stun"},
      {kStateStunEnd, &StateStunEnd, "StunEnd"},
      {kStateWaitRelease, &StateWaitRelease, "WaitRelease"},
      {kStateTurnBattle, &StateIdle, "TurnBattle"},
      {kStateWaitTurnBattleEnd, &StateWaitTurnBattleEnd, "WaitTurnBattleEnd"},
      {kStateAttack, [](Monster* self, float dt) { self->StateAttack(dt); }, "Attack"},
      {kStateAttackAnime, &StateAttackAnime, "AttackAnime"},
      {kStateDodge, &StateDodge, "Dodge"},
      {kStateMoveChase, &StateMoveChase, "MoveChase"},
      {kStateMoveChaseRoute, &StateMoveChaseRoute, "MoveChaseRoute"},
      {kStateMoveSide, &StateMoveSide, "MoveSide"},
      {kStateMoveBack, &StateMoveBack, "MoveBack"},
      {kStateMoveSafePos, &StateMoveSafePos, "MoveSafePos"},
      {kStateLookPlayer, &StateLookPlayer, "LookPlayer"},
  };
  for (const Entry& entry : kStates) stateObject->RegisterState(entry.state, entry.function, entry.name);
  stateObject->SetChangeCallback(&OnStateChanged);
  // Gives the slots from KeepDistance upward a harmless function, since the base class has none
  // for them. Derived constructors run later and overwrite the ones they use.
  for (int32_t state = kStateKeepDistance; state < StateObjectBase::kStateCount; ++state) {
    stateObject->RegisterState(state, &StateIdle, nullptr);
  }
  // Has to come before Restore and SetupNewLevel, because both write into the battle object's
  // status.
  chara->CreateBattleObject(nullptr);
  workAttack = new (std::nothrow) WorkAttackMons();
  workMove = new (std::nothrow) WorkMoveMons();
  // Restore refuses a record before it has changed anything, so the fallback starts from the
  // chara's own untouched transform and rolls a fresh level.
  if (record == nullptr || !Restore(record)) {
    spawnPos = anchorPos = chara->GetTransform()->position;
    SetupNewLevel();
  }
  const datatable::MonsterSettingParam* setting = chara->monsterSetting;
  if (setting != nullptr && (setting->settingFlags & datatable::MonsterSettingParam::kSettingNeverTargeted) != 0 &&
      chara->battleObject != nullptr) {
    chara->battleObject->flags |= battle::Object::kFlagNoFieldHits;
  }
  stateObject->ChangeState(kStateWaitLoad);
  chara->SetCharaFlags(chara->charaFlags | kCharaFlagMonster);
}

Monster::~Monster() {
  // The route requests live in the move record, so they are cancelled while it still exists.
  if (workMove != nullptr) CancelRoute();
  delete marker;
  delete stateObject;
  delete workAttack;
  delete workMove;
}

// Reads and judges the whole record before the first write, so a refusal leaves the chara as it
// was. The saved state is not resumed; the constructor starts the monster in WaitLoad either way.
bool Monster::Restore(const uint8_t* record) {
  vmath::Vector3 position;
  vmath::Vector3 spawn;
  const float yaw = savedata::ReadRecordField<float>(record, Layout::kYaw);
  battle::Status status;
  std::memcpy(&status, record + Layout::kStatus, sizeof status);
  // HP must lie within 0 and the maximum: 120 of 100 is refused, while 0 of 0 passes.
  const bool sound = ReadFiniteVector(record, Layout::kPosition, &position) &&
                     ReadFiniteVector(record, Layout::kSpawnPosition, &spawn) && std::isfinite(yaw) &&
                     status.maxHp >= 0 && status.hp >= 0 && status.hp <= status.maxHp;
  if (!sound) {
    VRX_LOG(3, kMessageMonsterRecordRefused, chara->statusParam->name != nullptr ? chara->statusParam->name : "");
    return false;
  }
  if (chara->battleObject != nullptr && chara->battleObject->GetStatus() != nullptr) {
    battle::Status* own = chara->battleObject->GetStatus();
    *own = status;
    // The saved record is outside input: its values are held to their bounds before use.
    own->ClampParams(chara->statusParam);
    own->SetupMonsterLevel(chara->statusParam, -1, battle::Status::kKeepLevel, kRestoredLevelMode, 0, true);
    chara->battleObject->EndStun(1);
  }
  spawnPos = anchorPos = spawn;
  // A monster saved on its way back is put straight at its spawn point, as if the return had
  // finished.
  if ((savedata::ReadRecordField<uint32_t>(record, Layout::kMonsterFlags) & Layout::kFlagReturning) != 0) {
    position = spawn;
  }
  vrx::Transform* transform = chara->GetTransform();
  transform->position = position;
  // Both positions are set so that they do not differ by the jump.
  transform->previousPosition = position;
  transform->rotation = vmath::Quat::RotationY(yaw);
  // The quaternion was written directly, so the cached Euler angles no longer match it.
  transform->eulerValid = false;
  return true;
}

// Draws a level evenly spread over the setting's range, in whichever order its bounds are given.
// With bounds 5 and 8 the span is 4, and a draw of 10 gives 5 + 10 % 4 = 7. Without a battle
// manager the draw is 0 and the lowest level results; without a setting the level is 0.
void Monster::SetupNewLevel() {
  int32_t level = 0;
  if (const datatable::MonsterSettingParam* setting = chara->monsterSetting) {
    const int32_t low = std::min(setting->levelMin, setting->levelMax);
    const int32_t span = std::abs(setting->levelMax - setting->levelMin) + 1;
    battle::Manager* battles = battle::Manager::GetInstance();
    const uint32_t draw = battles != nullptr ? battles->random() : 0;
    level = low + static_cast<int32_t>(draw % static_cast<uint32_t>(span));
  }
  if (chara->battleObject != nullptr && chara->battleObject->GetStatus() != nullptr) {
    chara->battleObject->GetStatus()->SetupMonsterLevel(chara->statusParam, -1, level, kLevelMode, 0, true);
  }
}

// ---- The frame ----

bool Monster::IsPresent() const {
  // A released monster stays present while it fades and is gone only once the alpha tween has
  // ended.
  if (GetState() == kStateWaitRelease && chara->colorLayers.alphaTween.IsFinished()) return false;
  return (chara->charaFlags & chara::Actor::kCharaFlagDisable) == 0 && chara->loaded;
}

// The two flags are raised along with the request for the new state, so this does not depend on
// the state having caught up.
bool Monster::IsLeaving() const { return dying || released || GetState() == kStateDead; }

bool Monster::IsDone() const { return !IsPresent(); }

void Monster::Update(float dt) {
  // Comes before every other test, so a monster of another environment is released even when it is
  // unloaded or frozen. Only the state object is stepped, with the unscaled frame time; AI and
  // hits are left out.
  if (FieldPlays() && TurnBattleManager() == nullptr && !scenario::GetFlag(kScenarioNoRelease) &&
      !BelongsToEnvironment(chara->monsterSetting)) {
    released = true;
    if (GetState() != kStateWaitRelease) ChangeState(kStateWaitRelease);
    stateObject->Update(dt);
    return;
  }
  if (!chara->loaded) {
    ResetToSpawn();
    return;
  }
  // While frozen nothing below runs. A chase is first turned to Neutral and the state object
  // stepped once, so the chase does not stay pending until the freeze ends.
  if (scenario::GetFlag(kScenarioMonstersFrozen)) {
    const int32_t state = GetState();
    if (state == kStateMoveChase || state == kStateMoveChaseRoute) {
      ChangeState(kStateNeutral);
      stateObject->Update(dt);
    }
    return;
  }
  // With a frame time of 0.02, a factor of 0.5 and a scale of 1, the AI, the states and the marker
  // advance by 0.01.
  const float scaled = dt * chara->GetTimeFactor() * chara->GetTimeScale();
  if (IsTargetingEnabled()) SelectTarget(0);
  UpdateAi(scaled);
  if (TurnBattleManager() == nullptr && IsPresent() && !dying) {
    const bool goOn = ReactToHits();
    // The hits are answered once: a hit kept to the next frame would flinch the monster again
    // before its Damage state could begin.
    if (battle::Object* object = chara->battleObject) {
      object->receivedHitCount = 0;
      object->hitReactionFlags = 0;
    }
    // A flinch has just been requested: the rest of the frame is skipped, so the states, their
    // clock and the combat timer resume on the next one.
    if (!goOn) return;
  }
  combatTime = inCombat ? combatTime + scaled : 0.0f;
  // Cleared right before the states run, so a bit set during a step can be read until this point
  // of the next full frame.
  if (chara->battleObject != nullptr) {
    chara->battleObject->stateFlags &= ~(battle::Object::kStateAttackMissed | battle::Object::kStateOneFrame);
  }
  stateObject->Update(scaled);
  stateObject->AddTime(scaled);
  if (marker != nullptr) marker->Update(scaled);
}

// Answers the frame's hits in order of weight: death, then a forced state, then attack hits, other
// flinches and last a notice request. Returns false only when it has just requested Damage, which
// makes Update end the frame.
bool Monster::ReactToHits() {
  battle::Object* object = chara->battleObject;
  const battle::Status* status = object != nullptr ? object->GetStatus() : nullptr;
  if (status == nullptr) return true;
  // A status without a maximum HP has no HP to lose yet: such a monster is not dying.
  if (status->hp < 1 && status->maxHp >= 1) {
    dying = true;
    RemoveTargetReferences(nullptr);
    ChangeState(kStateDie);
    return true;
  }
  // A forced state ignores hits short of death, and a pending notice request survives because the
  // clearing at the end is not reached.
  if (forcedState != kNoForcedState) return true;
  const int32_t state = GetState();
  bool flinch = (object->hitReactionFlags & battle::Object::kReactionHit) != 0 &&
                (object->hitReactionFlags & battle::Object::kReactionNoFlinch) == 0;
  // A hard attack in its animation cannot be flinched out of, though a full stun gauge still
  // breaks it below.
  if (state == kStateAttackAnime && workAttack->isHardAttack) flinch = false;
  const bool stunned = status->IsStunFull();
  if (object->FindReceivedHit(battle::Object::kHitAttack) != nullptr) {
    // A stunned monster stays in Stun when hit again; a flinch merely restarts the weak damage
    // animation.
    if (state == kStateStun) {
      if (flinch) chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniBtlDamageWeak, 0.0f, 1.0f, chara::AniFlag::kRestart);
    } else if (stunned) {
      RemoveTargetReferences(nullptr);
      ChangeState(kStateStun);
    } else {
      // In Damage or Dodge a further hit starts no new reaction, yet it can still alert the
      // monster below.
      if (state != kStateDamage && state != kStateDodge) {
        if (flinch) {
          ChangeState(kStateDamage);
          return false;
        }
        // A hit that does not flinch plays on the second animation thread and leaves the current
        // state running.
        chara->PlayAni(chara::Actor::ANI_THREAD_1, kAniDamageSmall, 0.0f, 1.0f, chara::AniFlag::kRestart);
      }
      if (!alerted) ChangeState(kStateNotice);
    }
  } else if (flinch) {
    // The reaction flags can ask for a flinch without an attack hit in the list. Such a flinch
    // never begins a stun and is ignored in Stun or with a full gauge.
    if (state != kStateStun && !stunned && state != kStateDamage) {
      ChangeState(kStateDamage);
      return false;
    }
  } else if (noticeRequest && !alerted && state == kStateNeutral) {
    ChangeState(kStateNotice);
  }
  // A request not honoured by now is dropped, so asking a monster that is busy has no later
  // effect.
  noticeRequest = false;
  return true;
}

// Update calls this on each frame the chara is unloaded. The first call ends in WaitLoad, so the
// later ones return at once. Dying, dead and released monsters and a running turn battle are left
// alone.
void Monster::ResetToSpawn() {
  const int32_t state = GetState();
  if (state == kStateDie || state == kStateDead || dying || state == kStateWaitLoad) return;
  if (state == kStateWaitRelease && !IsPresent()) return;
  if (TurnBattleManager() != nullptr) return;
  CancelRoute();
  stateObject->ResetState(kStateWaitLoad);
  // This zero-time step precedes the clearing below, so whatever it writes to those fields is
  // wiped as well.
  stateObject->Update(0.0f);
  inCombat = alerted = noticeRequest = cursorCandidate = joinsTurnBattle = false;
  approachTime = 0.0f;
  moveStarted = 0;
  targetTime = 0.0f;
  isLeadAttacker = false;
  stunTime = lookGiveUpTime = combatTime = 0.0f;
  if (isLooking) {
    if (chara->lookIK != nullptr) chara->lookIK->Reset(kLookResetBlend);
    isLooking = false;
  }
  ClearTargets();
  chara->GetTransform()->position = spawnPos;
  chara->GetTransform()->previousPosition = spawnPos;
}

void Monster::ClearTargets() {
  inCombat = false;
  alerted = false;
  RemoveTargetReferences(nullptr);
}

// ---- States ----

void Monster::OnStateChanged(Monster* self, int32_t oldState, int32_t newState) {
  chara::Actor* chara = self->chara;
  WorkMoveMons* move = self->workMove;
  WorkAttackMons* attack = self->workAttack;
  // Only MoveChaseRoute uses the outstanding route requests, so entering another state cancels
  // them and halts the movement.
  if ((move->routeRequest != kNoRequest || move->aheadRequest != kNoRequest) && newState != kStateMoveChaseRoute) {
    self->CancelRoute();
    self->StopMoving(kWaitBlend);
  }
  const chara::ScriptLink& scripts = chara::GetScriptLink();
  script::Thread* aniThread = chara->scriptThreads[chara::Actor::ANI_THREAD_1];
  if (ThreadRuns(aniThread) && scripts.stop != nullptr) scripts.stop(aniThread);
  // The reset clears pursuitAttack, hence the flag is set after it. ReturnAway to Attack leaves it
  // true; ReturnAway to Neutral leaves it false.
  if (oldState == kStateReturnAwayStart || oldState == kStateReturnAway) {
    attack->Reset();
    if (newState == kStateAttack) attack->pursuitAttack = true;
    self->StopMoving(kWaitBlend);
  }
  if (newState == kStateNeutral) {
    if (oldState == kStateReturnAwayWarp) {
      vrx::Tween<float>& alpha = chara->colorLayers.alphaTween;
      // Pins the tween to the alpha it has now, so the fade to 1 starts from there without a jump.
      alpha.Set(alpha.current);
      alpha.Start(1.0f, kFadeInTime, 0);
      chara->SetCharaFlags(chara->charaFlags & ~kCharaFlagHiddenOnReturn);
      chara->HideMarkers();
    }
    attack->attackCount = 0;
  } else {
    // Any state but Neutral suspends the chara's main script when it is running. Nothing in this
    // callback resumes it.
    script::Thread* main = chara->scriptThreads[chara::Actor::THREAD_0];
    if (ThreadRuns(main) && scripts.setSuspended != nullptr) scripts.setSuspended(main, true);
    const bool againstPlayer = self->target != nullptr && self->target->kind == chara::kCharaKindPlayer;
    if (newState == kStateTurnBattle || newState == kStateWaitTurnBattleEnd) {
      SetPushPriority(chara, kPriorityTurnBattle);
      attack->attackCount = 0;
    } else if (newState == kStateAttackAnime) {
      // Against a player the priority is 23 during the attack animation and 22 in the states
      // around it, 21 against others. Entering Neutral sets none, so the last value stays.
      SetPushPriority(chara, againstPlayer ? kPriorityAttackingPlayer : kPriorityOther);
    } else {
      SetPushPriority(chara, againstPlayer ? kPriorityAgainstPlayer : kPriorityOther);
      // The count lasts only across Attack and AttackAnime: going back and forth between them
      // keeps it, while stepping into MoveSide clears it.
      if (newState != kStateAttack) attack->attackCount = 0;
    }
  }
  if (oldState == kStateAttackAnime) {
    if (newState == kStateReturnAway) move->returnFailures = 0;
  } else {
    if (oldState == kStateMoveSide || oldState == kStateMoveBack) {
      move->standRadius = 0.0f;
      move->standDirMask = 0;
    }
    // Coming from ReturnAwayStart is the same return still going on, so its failures keep adding
    // up; other ways in begin a new count.
    if (newState == kStateReturnAway && oldState != kStateReturnAwayStart) move->returnFailures = 0;
  }
  move->searchExtent = 0.0f;
}

// Update does not step this state while the chara is unloaded, so it passes to Neutral on the
// first full frame after loading.
void Monster::StateWaitLoad(Monster* self, float) {
  if (self->chara->loaded) self->ChangeState(kStateNeutral);
}

void Monster::StateIdle(Monster*, float) {}


// ---- Saving ----

void Monster::SaveRecord(uint8_t* out) const {
  std::memset(out + Layout::kStatusName, 0, Layout::kStatusNameSize);
  const char* name = chara->statusParam != nullptr ? chara->statusParam->name : nullptr;
  // A name that fills the field is stored without a terminating zero, so readers must bound it by
  // the field size.
  if (name != nullptr) std::memcpy(out + Layout::kStatusName, name, strnlen(name, Layout::kStatusNameSize));
  const int32_t state = GetState();
  uint32_t flags = 0;
  if (TurnBattleManager() != nullptr && state == kStateTurnBattle) flags |= Layout::kFlagInTurnBattle;
  // Returning outranks alerted, so a monster that is both is saved as returning, which Restore
  // answers by placing it at its spawn.
  if (state == kStateReturnAwayStart || state == kStateReturnAway || state == kStateReturnAwayWarp) {
    flags |= Layout::kFlagReturning;
  } else if (alerted) {
    flags |= Layout::kFlagAlerted;
  }
  std::memcpy(out + Layout::kMonsterFlags, &flags, sizeof flags);
  const uint32_t chrId = chara->chrId;
  std::memcpy(out + Layout::kChrId, &chrId, sizeof chrId);
  const vrx::Transform* transform = chara->GetTransform();
  PutVector(out, Layout::kPosition, transform->position);
  PutVector(out, Layout::kSpawnPosition, spawnPos);
  const vmath::Vector3 facing = vmath::Rotate(transform->rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
  // Turns the facing into a yaw from 0 up to, but not including, a full turn. Facing +X gives
  // about 1.571; facing -X gives -1.571, which becomes 4.712.
  float yaw = std::atan2(facing.x, facing.z);
  if (yaw < 0.0f) yaw += kTwoPi;
  // A tiny negative yaw such as -1e-9 rounds to exactly a full turn after the addition and is
  // stored as 0. The negated comparison also catches NaN, which Restore would refuse.
  if (!(yaw < kTwoPi)) yaw = 0.0f;
  std::memcpy(out + Layout::kYaw, &yaw, sizeof yaw);
  const battle::Status* status = chara->battleObject != nullptr ? chara->battleObject->GetStatus() : nullptr;
  if (status != nullptr) {
    std::memcpy(out + Layout::kStatus, status, sizeof *status);
  } else {
    // Zero bytes read back as 0 HP of 0, which Restore accepts.
    std::memset(out + Layout::kStatus, 0, Layout::kStatusSize);
  }
}

}  // namespace tenvo::fieldmap::monster
