#include "battleflow/chara/battleflow_chara.h"

#include <cmath>

#include "battle/combat/battle_condition.h"
#include "battle/manager/battle_hud_slot.h"
#include "battleflow/chara/battleflow_chara_ui.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battle/field/battle_turn_area_actor.h"
#include "battlestatus/battlestatus_record.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/turn/battleflow_presentation.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/model/chara_effect_controller.h"
#include "chara/motion/chara_constrain_move.h"
#include "chara/motion/chara_move_controller.h"
#include "chara/motion/chara_turn_controller.h"
#include "core/collision/collision_collider.h"
#include "core/debug/debug_print.h"
#include "core/scene/scene.h"
#include "core/script/script_file.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::battle {
namespace {

// States that hold an empty function; 5, 32 and 33 hold none and are never asked for.
constexpr int32_t kEmptyStates[] = {0, 4, 9, 43, 49};

constexpr uint32_t kLookHoldBit = 0x80;
// The move controller's walk and run modes.
constexpr int32_t kMoveAniModes = 0x3;
// Party members hidden or without ground at creation skip the formation run.
constexpr uint32_t kCharaFlagsFormationSkip = 0x4 | 0x8;
// The innate conditions a status-row letter gives, with their values from the constant table.
struct InnateCondition {
  uint32_t rowLetter;
  uint32_t condition;
  uint32_t constant;
};
constexpr InnateCondition kInnateConditions[] = {{0x10, 17, 110}, {0x20, 18, 111}};
constexpr int32_t kInnateRate = 100;
constexpr int32_t kInnateTurns = 255;
// Status-row letter: a chara that joined during the battle stays at its end.
constexpr uint32_t kRowStaysAtEnd = 0x1;
// Object flags the battle start clears, and the overdrive holder's flag it clears.
constexpr uint32_t kObjectBattleFlags = 0x08 | 0x20;
constexpr uint32_t kHolderBattleFlag = 0x20;
// The overdrive points a first strike gives the player.
constexpr uint32_t kConstantFirstStrikeODPoints = 33;
// Partner flag: a chara that joined during the battle is not faded out at its end.
constexpr uint32_t kPartnerNoFadeOut = 0x2;
// The highlight of a pointed target and of a chara inside the pointed area, and the blend the
// target cursor's pulse leaves of it.
constexpr float kHighlightTargetValues[3] = {3.2f, 1.2f, 0.0f};
constexpr float kHighlightAreaValues[3] = {0.1f, 3.0f, 4.0f};
constexpr float kHighlightOffValues[3] = {0.0f, 0.0f, 0.0f};
constexpr float kHighlightTime = 4.0f;
constexpr float kHighlightBase = 0.25f;
constexpr float kHighlightPulse = 0.75f;

// The chara's effect slot that stun, defeat and the battle's end stop.
constexpr int32_t kSlotEffectKey = 113;
// The fade a new turn-area actor of the chara starts with: out over 0.1 s, eased.
constexpr float kAreaCreateFadeTime = 0.1f;
constexpr int32_t kAreaCreateFadeEasing = 2;

// Whether `area` is one of the scene's actors. Its address is only compared: a scene that was
// cleaned up may already have deleted it.
bool IsInScene(const vrx::Scene* scene, const TurnAreaActor* area) {
  for (const vrx::Actor* listed : scene->GetActors()) {
    if (static_cast<const void*>(listed) == static_cast<const void*>(area)) {
      return listed->GetTypeHash() == TurnAreaActor::kTypeHash;
    }
  }
  return false;
}

bool Contains(const int32_t* list, uint32_t count, int32_t state) {
  for (uint32_t i = 0; i < count; ++i) {
    if (list[i] == state) return true;
  }
  return false;
}

bool IsListed(const vrx::FixedArray<Chara*, Manager::kMaxCharas>& list, const Chara* chara) {
  for (const Chara* listed : list) {
    if (listed == chara) return true;
  }
  return false;
}

}  // namespace

// Runs a battle script function of the actor to its end with the actor as owner; a chara without
// an Ani script or a function no script defines is logged.
void Chara::RunActorFunction(chara::Actor* actor, const char* name) {
  script::Manager* scripts = script::Manager::GetInstance();
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = nullptr;
  if (actor->aniScript != nullptr && scripts != nullptr) {
    script = scripts->FindFunction(name, nullptr, &index, script::kOwnerKeyAny);
  }
  if (script == nullptr || index == vrx::script::kNoFunction) {
    VRX_LOG(3, kMessageAniNotFound, static_cast<int>(actor->chrId), name);
    return;
  }
  scripts->CallFunctionSync(actor, nullptr, script, index, nullptr, 0);
}

bool Chara::IsAniThreadBusy(const chara::Actor* actor) {
  const script::Thread* thread = actor != nullptr ? actor->scriptThreads[chara::Actor::ANI_THREAD_0] : nullptr;
  return thread != nullptr && thread->GetRunState() != 0;
}

Chara::Chara() {
  stateMachine.user = this;
  reactionMachine.user = this;
}

Chara::~Chara() { Release(); }

Object* Chara::GetObject() const { return actor != nullptr ? actor->battleObject : nullptr; }

bool Chara::JoinedFromReserve() const {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && IsListed(manager->joinedCharas, this);
}

Chara* Chara::Initialize(chara::Actor* owner, uint32_t flags) {
  initialized_ = true;
  for (uint32_t state = 0; state < kStateCount; ++state) {
    if (Contains(kEmptyStates, 5, static_cast<int32_t>(state))) stateMachine.states[state] = &StateEmpty;
  }
  InstallTurnStates();
  InstallExecStates();
  InstallReactionStates();
  InstallDefeatStates();
  InstallInsertStates();
  InstallFormationStates();

  actor = owner;
  if (actor == nullptr) return this;
  actor->battleChara = this;
  for (int32_t& counter : counters) counter = 0;
  chrId = actor->chrId;
  actor->SetModelYaw(0.0f, 0.0f, 0.0f);
  playerSide = actor->kind != chara::kCharaKindMonster;
  if (actor->kind == chara::kCharaKindPartyMember && (actor->charaFlags & kCharaFlagsFormationSkip) != 0) {
    actor->SetCharaFlags(actor->charaFlags & ~kCharaFlagsFormationSkip);
    formationSkip = 1;
  }
  actor->battleLook.displayMode = 0;

  actor->CreateBattleObject(nullptr);
  if (Object* object = GetObject()) {
    object->charaKind = actor->kind;
    object->guest = actor->IsGuestMember();
    object->battleChara = this;
  }
  if ((flags & kInitDummy) == 0) {
    TakeHudSlot();
    if (Manager* cursorOwner = Manager::GetInstance()) cursorOwner->targetCursor.AddCharaCursor(this);
    CreateAreas();
    ai = new BattleAI(actor);
    if (chrId < kFirstTemporaryChrId || chrId > kLastTemporaryChrId) {
      actor->LoadAiScript((flags & kInitAlternativeAi) != 0);
      ai->Load();
      ai->LoadSummonTable();
    }
    lookAtDriver = new LookAtDriver(actor);
    lookAtDriver->Stop();
  }
  actor->CallAniFunctionSync("AniBtlInit");
  actor->battleLook.flags |= chara::Actor::BattleLook::kFlagTakesPart;
  SelectSBreakSkill(0);
  if (hpGauge != nullptr) hpGauge->SetChara(actor);
  return this;
}

void Chara::TakeHudSlot() {
  Manager* manager = Manager::GetInstance();
  if (manager == nullptr) return;
  HudSlot* slot = manager->charaUi != nullptr ? manager->charaUi->FindFree() : nullptr;
  if (slot == nullptr) return;
  slot->chara = this;
  slot->hpGauge.SetChara(actor);
  slot->conditionIcons.Clear();
  slot->conditionIcons.Bind(actor);
  slot->conditionIcons.SetOwner(actor);
  slot->selection.Clear();
  hpGauge = &slot->hpGauge;
  conditionIcons = &slot->conditionIcons;
  scriptSelection = &slot->selection;
  hudSlotItem = &slot->item;
  counterSkillBuffer = &slot->skillRow;
}

void Chara::CreateAreas() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  vrx::Scene* scene = field != nullptr && !field->IsSceneChanging() ? field->GetScene() : nullptr;
  areaScene = scene;
  const auto make = [scene](const char* name) {
    TurnAreaActor* area = CreateTurnAreaActor(scene, name);
    if (area == nullptr) {
      // The areas carry the skill's shape the target rules read, so a chara with no field scene
      // to draw them in (or no turn-area type registered) keeps them to itself.
      area = new TurnAreaActor;
      area->SetName(name);
    }
    area->fade.Start(0.0f, kAreaCreateFadeTime, kAreaCreateFadeEasing);
    return area;
  };
  skillArea = make("SkillArea");
  movePoint = make("MovePoint");
  movePoint->SetHiddenFlags(true);
  if (actor->GetCollisionRadius() > kLargeCharaRadius) charaSize = make("CharaSize");
  // Placed or not, the three share one owner: the scene once any of them went into it.
  if (scene != nullptr && !IsInScene(scene, skillArea)) areaScene = nullptr;
}

void Chara::ReleaseAreas() {
  TurnAreaActor* areas[] = {skillArea, movePoint, charaSize};
  skillArea = movePoint = charaSize = nullptr;
  vrx::Scene* scene = areaScene;
  areaScene = nullptr;
  if (scene == nullptr) {
    for (TurnAreaActor* area : areas) delete area;
    return;
  }
  // The field's scene owns them: they are taken out of it while it stands as it was; a scene that
  // is being changed, or was changed since, deletes them itself (with every other actor of it).
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || field->IsSceneChanging() || field->GetScene() != scene) return;
  for (TurnAreaActor* area : areas) {
    if (area == nullptr || !IsInScene(scene, area)) continue;
    scene->RemoveActor(area, true);
    delete area;
  }
}

void Chara::Release() {
  if (!initialized_) return;
  initialized_ = false;
  Manager* manager = Manager::GetInstance();
  if (actor != nullptr) {
    actor->CallAniFunctionSync("AniBtlRelease");
    // The chara is left standing: a walk or run ends in the wait animation.
    if (chara::MoveController* mover = actor->moveController) {
      if ((mover->aniMode & kMoveAniModes) != 0 && mover->inMove) {
        actor->PlayAni(chara::Actor::ANI_THREAD_0, actor->IsArmed() ? "AniBtlWait" : "AniWait", 0.0f, 1.0f, 0);
      }
      mover->Cancel();
    }
    if (chara::TurnController* turner = actor->turnController) {
      turner->StopTurnAni();
      turner->flags &= ~chara::TurnController::TurnFlag::kTurning;
    }
    if (actor->constrainMove != nullptr) actor->constrainMove->Stop();
    actor->battleLook.flags &= ~chara::Actor::BattleLook::kFlagTakesPart;
  }
  if (manager != nullptr) manager->targetCursor.RemoveCharaCursor(this);
  if (HudSlot* slot = manager != nullptr && manager->charaUi != nullptr ? manager->charaUi->FindOf(this) : nullptr) {
    slot->chara = nullptr;
    slot->hpGauge.Clear();
    slot->conditionIcons.Bind(nullptr);
    slot->conditionIcons.SetOwner(nullptr);
    slot->selection.Clear();
  }
  // The player's back step may have left the field camera looking at this chara's target point.
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance(); field != nullptr && field->fieldCamera.lockPoint == &targetPos) {
    field->fieldCamera.lockPoint = nullptr;
  }
  hpGauge = nullptr;
  conditionIcons = nullptr;
  scriptSelection = nullptr;
  hudSlotItem = nullptr;
  counterSkillBuffer = nullptr;
  if (ai != nullptr) {
    ai->Clear();
    ai->decision.targets.Clear();
    ai->areaPoints.Clear();
    ai->candidates.Clear();
    delete ai;
    ai = nullptr;
  }
  delete lookAtDriver;
  lookAtDriver = nullptr;
  ReleaseAreas();
  if (actor != nullptr && actor->battleChara == this) actor->battleChara = nullptr;
  if (Object* object = GetObject(); object != nullptr && object->battleChara == this) object->battleChara = nullptr;
  FreeFollowers(nullptr);
  for (SavedActionContext& context : savedContexts) context = SavedActionContext{};
  followers.Clear();
  damageRecords.Clear();
  usableSkills.Clear();
  sealedSkillIds.Clear();
  extraSkillIds.Clear();
  targets.Clear();
  subTargets.Clear();
}

// Followers the manager no longer lists go with their leader; listed ones stay its own.
void Chara::FreeFollowers(const Chara* only) {
  Manager* manager = Manager::GetInstance();
  for (uint32_t i = static_cast<uint32_t>(followers.GetCount()); i-- > 0;) {
    Chara* follower = followers[i];
    if (only != nullptr && follower != only) continue;
    if (only != nullptr) followers.Erase(followers.begin() + i);
    if (follower == nullptr || (manager != nullptr && manager->IsCharaListed(follower))) continue;
    follower->Release();
    delete follower;
  }
}

void Chara::Update(float dt) {
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
  reactionMachine.Update(dt);
  reactionMachine.stateCounter += dt;
  if (ai != nullptr) ai->Update(dt);
  if (lookAtDriver != nullptr && actor != nullptr && actor->battleChara != nullptr && actor->lookIK != nullptr &&
      (GetObject() == nullptr || (GetObject()->flags & Object::kFlagLookAtFrozen) == 0)) {
    lookAtDriver->states.Update(dt);
  }
  if (highlightMode != kHighlightOff) {
    const float(&base)[3] = highlightMode == kHighlightTarget ? kHighlightTargetValues : kHighlightAreaValues;
    const Manager* manager = Manager::GetInstance();
    const float k = manager != nullptr ? manager->targetCursor.GetHighlightBlend() : 0.0f;
    float blended[3];
    for (int i = 0; i < 3; ++i) blended[i] = base[i] * kHighlightBase + base[i] * kHighlightPulse * k;
    ApplyHighlight(blended);
  }
  UpdateKnockBack(dt);
}

void Chara::ApplyHighlight(const float (&values)[3]) {
  if (actor == nullptr) return;
  chara::Actor::BattleLook& look = actor->battleLook;
  for (int i = 0; i < 3; ++i) {
    look.highlightStart[i] = values[i];
    look.highlightTarget[i] = values[i];
    look.highlightCurrent[i] = values[i];
    look.highlightTimes[i] = kHighlightTime;
    look.highlightElapsed[i] = 0.0f;
  }
  look.highlightDirty = 1;
}

void Chara::SetTargetHighlight(int32_t mode) {
  if (mode == kHighlightOff) {
    if (actor != nullptr) {
      chara::Actor::BattleLook& look = actor->battleLook;
      for (int i = 0; i < 3; ++i) look.highlightStart[i] = look.highlightTarget[i] = look.highlightCurrent[i] = 0.0f;
      look.highlightDirty = 1;
    }
  } else if (mode != highlightMode) {
    ApplyHighlight(mode == kHighlightTarget ? kHighlightTargetValues
                   : mode == kHighlightArea ? kHighlightAreaValues
                                            : kHighlightOffValues);
  }
  highlightMode = mode;
}

void Chara::ResetForBattle() {
  if (ai != nullptr) ai->ResetForBattle();
  Object* object = GetObject();
  if (object == nullptr) return;
  object->flags &= ~kObjectBattleFlags;
  object->receivedHitCount = 0;
  object->passive.pinchTriggers.Clear();
  object->passive.healTriggers.Clear();
  object->conditions.ClearBattleCounters();
  object->support.Rebuild();
  if (Object* holder = object->overdriveHolder) {
    holder->flags &= ~kHolderBattleFlag;
    // The player's first strike starts its overdrive gauge with a head start.
    const Manager* manager = Manager::GetInstance();
    const chara::Actor* owner = holder->GetChara();
    if (manager != nullptr && (manager->startFlags & TurnBattleStartFlag::kFirstStrike) != 0 && owner != nullptr &&
        owner->kind == chara::kCharaKindPlayer) {
      holder->AddODPoints(datatable::GetConstantValue(kConstantFirstStrikeODPoints));
    }
  }
  if (object->IsPlayerSide(true)) object->flags2 = 0;
  const datatable::StatusParam* row = actor->statusParam;
  const uint32_t letters = row != nullptr ? row->letters : 0;
  for (const InnateCondition& innate : kInnateConditions) {
    if ((letters & innate.rowLetter) == 0) continue;
    ConditionEntry* entry = object->conditions.Add(innate.condition, kInnateRate, kInnateTurns,
                                                   datatable::GetConstantValue(innate.constant));
    if (entry != nullptr) entry->flags |= ConditionEntry::kInnate;
  }
}

void Chara::EnterBattle() {
  if (actor == nullptr) return;
  if (lookAtDriver != nullptr) lookAtDriver->Stop();
  if (actor->lookIK != nullptr) actor->lookIK->flags |= kLookHoldBit;
  RecomputeEquipment();
  RunActorFunction(actor, "btlcom.AniBtlStartChr");
  if (ai != nullptr) {
    for (BattleAI::Routine* routine : ai->routines) {
      for (BattleAI::Algo& algo : routine->algos) algo.uses = 0;
    }
  }
  for (int32_t& counter : counters) counter = 0;
  actionFlags = 0;
  CollectSkills(usableSkills, true);
  battleStartPos = actor->GetTransform()->position;
  chargedSkill = nullptr;
  targets.Clear();
  if (GetState() != kStateEntryExpand) currentSkill = nullptr;
}

void Chara::RecomputeEquipment() {
  if (actor == nullptr) return;
  const bool member = actor->kind == chara::kCharaKindPlayer ||
                      (actor->kind == chara::kCharaKindPartyMember && !actor->IsGuestMember());
  Object* object = GetObject();
  Status* status = object != nullptr ? object->GetStatus() : nullptr;
  if (member && status != nullptr) status->UpdateParams(actor->statusParam, true);
}

void Chara::ResetTurnVariables(bool resumed) {
  if (actor == nullptr) return;
  homePos = actor->GetTransform()->position;
  const float yaw = actor->GetYaw();
  homeRot = vmath::Quat(0.0f, std::sin(yaw * 0.5f), 0.0f, std::cos(yaw * 0.5f));
  defeatTurn = -1;
  if (resumed) {
    sbreakTurn = 0;
    skipConditionStep = 0;
    sbreakInserted = 0;
  }
}

void Chara::ApplyBattleColliderWords() {
  if (actor == nullptr) return;
  vrx::Collider* main = actor->GetMainCollider();
  if ((actor->charaFlags & kCharaFlagFixedInPlace) != 0) {
    if (main != nullptr) main->category = vrx::Collider::kCategoryNoPush;
  } else {
    actor->extraColliderWord |= chara::Actor::kExtraColliderTurnBattle;
    if (GetState() == kStateCommand) {
      actor->extraColliderWord |= chara::Actor::kExtraColliderCommand;
      if (main != nullptr) main->flags |= kColliderCommand;
    }
  }
  if (main != nullptr) main->flags &= ~kColliderFieldContact;
}

void Chara::OnTurnBattleReady(bool resumed) {
  if (actor == nullptr) return;
  ApplyBattleColliderWords();
  ResetTurnVariables(resumed);
  // No action of the chara is open when its turn battle gets ready: the turn loop starts with the
  // end of a turn, which waits for every chara to have finished its action.
  actionFinished = 1;
  const Manager* manager = Manager::GetInstance();
  const BraveAttack* brave = manager != nullptr ? manager->braveAttack : nullptr;
  if (brave == nullptr || brave->active == 0 || brave->initiator != this) return;
  if (!resumed && !targets.IsFull()) {
    Chara* first = targetActor != nullptr ? targetActor->battleChara : manager->FindNearestEnemy(this);
    if (first != nullptr) targets.Add(TargetEntry{first, 0, 0});
  }
  // The brave attack is the initiator's action, finished when it hands the end back.
  actionFinished = 0;
  stateMachine.ChangeState(kStateBraveAttack);
}

void Chara::LeaveBattle(bool skipScript) {
  battleEnded = 1;
  if (actor == nullptr) return;
  if (!skipScript) RunActorFunction(actor, "btlcom.AniBtlEndChr");
  if (chargedSkill != nullptr) CancelAria(false, 0);
  StopSlotEffect();
  actor->extraColliderWord &= ~(chara::Actor::kExtraColliderTurnBattle | chara::Actor::kExtraColliderCommand);
  if (vrx::Collider* main = actor->GetMainCollider()) main->flags &= ~(kColliderFieldContact | kColliderCommand);
  if (Object* object = GetObject()) object->ResetBattleState();
  if (lookAtDriver != nullptr) lookAtDriver->Stop();
  SetTargetHighlight(kHighlightOff);
  if (GetState() == kStateRemoved) return;
  const datatable::StatusParam* row = actor->statusParam;
  const bool joined = JoinedFromReserve();
  if (joined && (partnerFlags & kPartnerNoFadeOut) == 0 && (row == nullptr || (row->letters & kRowStaysAtEnd) == 0)) {
    stateMachine.ChangeState(kStateFadeOut);
  } else {
    stateMachine.ChangeState(kStateEmpty);
  }
}

void Chara::RemoveTargets(vrx::FixedArray<TargetEntry, kMaxTargets>& list, const Chara* removed) {
  for (uint32_t i = list.GetCount(); i-- > 0;) {
    if (list[i].chara == removed) list.Erase(list.GetData() + i);
  }
}

void Chara::OnCharaRemoved(Chara* removed, chara::Actor* removedActor) {
  if (removedActor != nullptr) {
    const Object* object = removedActor->battleObject;
    for (DamageRecord& record : damageRecords) {
      if (object != nullptr && record.attacker == object) record.attacker = nullptr;
    }
  }
  if (removed != nullptr) {
    if (partner == removed) partner = nullptr;
    if (summoner == removed) summoner = nullptr;
    if (evadedAttacker == removed) evadedAttacker = nullptr;
    if (counterTarget == removed) counterTarget = nullptr;
    if (interruptSource == removed) interruptSource = nullptr;
    if (summoner == removed) summoner = nullptr;
    if (routeTarget == removed) routeTarget = nullptr;
  }
  if (removedActor != nullptr) {
    for (Chara* follower : followers) {
      if (follower != nullptr && follower->actor == removedActor) {
        FreeFollowers(follower);
        break;
      }
    }
    if (lookAtDriver != nullptr && lookAtDriver->target == removedActor) lookAtDriver->target = nullptr;
    if (targetActor == removedActor) targetActor = nullptr;
  }
  for (SavedActionContext& context : savedContexts) {
    if (removedActor != nullptr && context.targetActor == removedActor) context.targetActor = nullptr;
    if (removed != nullptr) RemoveTargets(context.targets, removed);
  }
  if (removed != nullptr) {
    RemoveTargets(targets, removed);
    RemoveTargets(subTargets, removed);
  }
}

void Chara::StopSlotEffect() {
  if (actor != nullptr && actor->effectController != nullptr) {
    actor->effectController->StopKeys(kSlotEffectKey, kSlotEffectKey);
  }
}

void Chara::StateEmpty(Chara*, float) {}

}  // namespace tenvo::battle
