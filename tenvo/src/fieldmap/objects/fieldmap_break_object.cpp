#include "fieldmap/objects/fieldmap_break_object.h"

#include "achievement/achievement_manager.h"
#include "battle/combat/battle_object.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "core/collision/collision_primitives.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_math.h"
#include "datatable/chara/datatable_battle.h"
#include "datatable/world/datatable_breakobject.h"
#include "datatable/manager/datatable_manager.h"
#include "chara/model/chara_effect_controller.h"
#include "scenario/scenario_event_kind_link.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "scenario/scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

using Break = BreakObjectBehavior;

constexpr int32_t kApplyFullHp = 1;
// ApplySkillHit's hit flags for the player's attacks.
constexpr uint32_t kHitByPlayer = 0x8;
constexpr uint32_t kHiddenAndNoCollision = ObjectActor::kFlagNoCollision | ObjectActor::kFlagHidden;
constexpr uint32_t kBrokenFlags = kHiddenAndNoCollision | ObjectActor::kFlagDisabled;

bool HasText(const char* text) { return text != nullptr && text[0] != '\0'; }

bool IsSwitch(const Break* object) { return (object->GetOwner()->objectFlags & Break::kFlagBreakSwitch) != 0; }

bool InBreakStates(int32_t state) { return state >= Break::kStateBreak && state <= Break::kStateSwitchOnWait; }

// The first frame plays `function`; once it has finished the object moves on to `next` (none
// for -1).
void Animate(Break* object, const char* function, int32_t next) {
  if (object->StepStateAnimation(object->states.GetFramesInState(), function) && next >= 0) {
    object->states.ChangeState(next);
  }
}

void SetBrokenFlag(const Break* object) {
  if (object->flagBit != 0) scenario::SetFlag(object->flagBit);
}

// The function's integer result (a float one converted); 0 when it did not run (the script side
// logs a name it does not know).
int32_t CallForInt(const char* function) {
  const Manager::ScriptLink* link = Manager::scriptLink;
  int32_t result = 0;
  if (link == nullptr || link->callFunction == nullptr || !link->callFunction(nullptr, function, nullptr, 0, &result)) {
    return 0;
  }
  return result;
}

// The row's break function: on the script thread when its letter asks, else to its end at once.
void RunBreakFunction(const char* function, bool onThread) {
  const Manager::ScriptLink* link = Manager::scriptLink;
  if (link == nullptr) return;
  if (onThread) {
    if (link->runOnThread != nullptr) link->runOnThread(Break::kBreakThread, function, nullptr, nullptr, 0);
  } else if (link->callFunction != nullptr) {
    link->callFunction(nullptr, function, nullptr, 0, nullptr);
  }
}

// Off screen: outside the frustum of the camera manager's camera (no camera, no judgement).
bool OffScreen(const ObjectActor& object) {
  const camera::Manager* cameras = camera::Manager::GetInstance();
  return cameras != nullptr && !object.IsInFrustum(cameras->camera.frustumPlanes);
}

// The items a broken object scatters at the centre of its bounds; answers how many dropped.
int32_t DropItems(Break* object, const datatable::BreakObjectTableData& row) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return 0;
  ObjectActor* owner = object->GetOwner();
  vrx::collision::AABB bounds;
  vmath::Vector3 center = owner->GetTransform()->worldMatrix.GetTranslation();
  if (owner->ExpandBounds(bounds) && !bounds.IsEmpty()) center = (bounds.min + bounds.max) * 0.5f;
  return field->SpawnDrops(center, row.dropCountA, row.dropCountB, row.dropKind, Break::kDropItemFunction);
}

// The attacker's hit effect where the particle struck, turned and scaled as the attack asks.
void PlayHitEffect(const chara::FieldAttack& attack, const vrx::collision::HitResult& hit) {
  if (attack.hitEffect == 0 || attack.attacker->effectController == nullptr) return;
  EffectController& effects = *attack.attacker->effectController;
  const int32_t key = effects.PlayAuto(static_cast<uint32_t>(attack.hitEffect), nullptr, 0, 0.0f);
  if (key < 0) return;
  effects.SetTransform(key, hit.position, vrx::MakeQuaternionFromEuler(attack.effectRotation, 0),
                       vmath::Vector3(attack.effectScale), nullptr, nullptr, 3, false);
}

void StateWait(Break* object, float) {
  if (object->states.GetFramesInState() != 0) return;
  object->broken = false;
  object->PlayStateAnimation(IsSwitch(object) ? "brk_obj.AniSwitchOff" : "brk_obj.AniWait");
}

void StateBreak(Break* object, float) {
  if (object->states.GetFramesInState() == 0) {
    object->GetOwner()->ChangeObjectFlags(ObjectActor::kFlagNoCollision, 0);
    SetBrokenFlag(object);
  }
  Animate(object, "brk_obj.AniBreak", Break::kStateBroken);
}

// Comes back once the row's respawn function says so while nobody sees it; never after drops.
void StateBroken(Break* object, float) {
  const datatable::BreakObjectTableData* row = object->breakRow;
  if (row == nullptr || !HasText(row->respawnFunction) || object->dropCount > 0) return;
  ObjectActor* owner = object->GetOwner();
  if (!OffScreen(*owner)) return;
  if (CallForInt(row->respawnFunction) == 0) return;
  owner->ChangeObjectFlags(0, kBrokenFlags);
  object->status.Apply(kApplyFullHp);
  object->states.ChangeState(Break::kStateWait);
}

void StateSwitchOn(Break* object, float) {
  if (object->states.GetFramesInState() == 0) SetBrokenFlag(object);
  Animate(object, "brk_obj.AniSwitchOn", Break::kStateSwitchOnWait);
}

void StateSwitchOnWait(Break* object, float) { Animate(object, "brk_obj.AniSwitchOnWait", -1); }

}  // namespace

BreakObjectBehavior::BreakObjectBehavior(ObjectActor* owner) : ObjectBehavior(owner) {
  states.user = this;
  states.states[kStateWait] = &StateWait;
  states.states[kStateBreak] = &StateBreak;
  states.states[kStateBroken] = &StateBroken;
  states.states[kStateSwitchOn] = &StateSwitchOn;
  states.states[kStateSwitchOnWait] = &StateSwitchOnWait;
  states.Reset(kStateWait);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::StatusTable* statuses = tables != nullptr ? tables->GetStatusTable() : nullptr;
  SetStatusRow(statuses != nullptr ? statuses->FindParam(kDefaultStatusRow) : nullptr);
  status.Apply(kApplyFullHp);
  combatObject = new battle::Object(&status, nullptr);
  if ((owner->objectFlags & ObjectActor::kFlagStaticInstance) != 0) VRX_LOG(3, kMessageStaticBreakObject, owner->GetName());
}

BreakObjectBehavior::~BreakObjectBehavior() { delete combatObject; }

void BreakObjectBehavior::SetStatusRow(const datatable::StatusParam* row) {
  if (row == nullptr) return;
  statusRow = row;
  // The object's status has no chara of its own to find a row by: it takes this row at level 1
  // (a monster row is refused with its message and the status stays as it was).
  status.SetLevel(row, 1, battle::Status::kRefillHp | battle::Status::kRefillEp | battle::Status::kRefillCp, true);
}

void BreakObjectBehavior::Update(float dt) {
  if (combatObject != nullptr) combatObject->UpdateFieldRecovery(dt);
  states.Update(dt);
}

void BreakObjectBehavior::OnEventBegin(uint32_t kind, bool flag) {
  if (!InBreakStates(GetState()) && kind == 1 && !flag) owner_->ChangeObjectFlags(ObjectActor::kFlagHidden, 0);
}

void BreakObjectBehavior::OnEventEnd(uint32_t, bool) {
  if (!InBreakStates(GetState())) owner_->ChangeObjectFlags(0, ObjectActor::kFlagHidden);
}

bool BreakObjectBehavior::OnParticleHit(chara::FieldAttack* attack, const vrx::collision::HitResult& hit) {
  // 1. and 2.
  if (attack == nullptr) return false;
  if (GetState() != kStateWait) return true;
  if (broken) return false;
  // 3.
  chara::Actor* attacker = attack->attacker;
  if (attacker == nullptr || attack->skill == nullptr || combatObject == nullptr) return true;
  const uint32_t hitFlags = attacker->kind == chara::kCharaKindPlayer ? kHitByPlayer : 0;
  if (combatObject->ApplySkillHit(attacker->battleObject, attack->skill, hitFlags, attack->skillParam, 0.0f, 0, 0) ==
      battle::Object::kHitMissed) {
    return true;
  }
  // 4. and 5.
  PlayHitEffect(*attack, hit);
  if (status.maxHp <= 0 || status.hp >= 1) return true;
  // 6.
  const Manager* field = Manager::GetInstance();
  if (field != nullptr && field->player.chara == attacker) {
    if (achievement::Manager* achievements = achievement::Manager::GetInstance()) {
      achievements->UpdateWork(kAchievementWorkBreak, 0);
    }
  }
  // 7.
  if (const datatable::BreakObjectTableData* row = breakRow) {
    if (HasText(row->breakFunction) && row->dropKind == 0) {
      if (eventlink::CurrentKind() == 0) RunBreakFunction(row->breakFunction, (row->letters & kRowBreakOnThread) != 0);
    } else if (!HasText(row->breakFunction) && row->dropKind != 0 && !IsSwitch(this)) {
      dropCount = DropItems(this, *row);
    }
  }
  // 8.
  states.ChangeState(IsSwitch(this) ? kStateSwitchOn : kStateBreak);
  broken = true;
  return true;
}

int32_t BreakObjectBehavior::GetMiniMapIconId() const {
  const int32_t state = GetState();
  return state == kStateSwitchOn || state == kStateSwitchOnWait ? 0 : kIconBreakObject;
}

bool BreakObjectBehavior::HasMiniMapIcon() const { return IsSwitch(this); }

void BreakObjectBehavior::Setup(const datatable::BreakObjectTableData* row, uint32_t flag) {
  // 1.
  if (row != nullptr && HasText(row->statusName)) {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::StatusTable* statuses = tables != nullptr ? tables->GetStatusTable() : nullptr;
    if (const datatable::StatusParam* named = statuses != nullptr ? statuses->FindParam(row->statusName) : nullptr) {
      SetStatusRow(named);
      status.Apply(kApplyFullHp);
    }
  }
  // 2.
  breakRow = row;
  flagBit = flag;
  broken = false;
  // 3. The flag store logs a number out of range and reads it clear.
  if (flag != 0 && scenario::GetFlag(flag)) {
    broken = true;
    if (IsSwitch(this)) {
      states.Reset(kStateSwitchOnWait);
    } else {
      const bool comesBack = row != nullptr && HasText(row->respawnFunction);
      owner_->ChangeObjectFlags(comesBack ? kHiddenAndNoCollision : ObjectActor::kFlagDisabled, 0);
      states.Reset(kStateBroken);
    }
  }
  // 4. As OnEventBegin would have for a story event that began before the set-up.
  if (!broken && eventlink::CurrentKind() == 1 && !eventlink::CurrentFlag()) {
    owner_->ChangeObjectFlags(ObjectActor::kFlagHidden, 0);
  }
}

}  // namespace tenvo::fieldmap
