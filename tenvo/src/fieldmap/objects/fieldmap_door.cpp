/*
 * Runs a door that opens away from whoever walks into it and shuts once nobody is near. A touch on
 * the closed door reaches OnActorHit, which notes the character, picks set 1 or 2 of the states by
 * the side it stands on and puts a short delay on top; Update then carries the door through delay,
 * opening, held open, closing and closed. OpenFor skips to held open for a character already in
 * the doorway. Both paths feed touchingCharas, which CanClose prunes and which must be empty
 * before the door may close. Passage is controlled by a group bit on the model's colliders, not by
 * moving them.
 */
#include "fieldmap/objects/fieldmap_door.h"

#include <algorithm>

#include "battle/manager/battle_manager.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/collision/collision_collider.h"
#include "core/collision/collision_pair_tests.h"
#include "core/collision/collision_primitives.h"
#include "core/collision/collision_ray.h"
#include "core/debug/debug_print.h"
#include "core/graphics/model/dag_node.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "datatable/chara/datatable_battle.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "chara/model/chara_model_extra_info.h"

namespace tenvo::fieldmap {
namespace {

using Door = DoorBehavior;

// The camera's line of sight, against which a door of type 3 also opens.
constexpr uint32_t kSightRayGroups = 0x80000010u;
constexpr uint32_t kSightRayCategories = 7;
// The trigger box: deep enough to meet a character before the door does.
constexpr float kTriggerDepth = 4.0f;
constexpr float kBattleBoxDepth = 0.5f;
constexpr uint32_t kTriggerMask = 0x40000000u;
constexpr int32_t kArmAniFlags = 14;

// The larger of the status row's two radii times the character's x scale; 0 without a row.
float CharaRadius(chara::Actor* chara) {
  const datatable::StatusParam* row = chara->statusParam;
  if (row == nullptr) return 0.0f;
  // A row with radii 0.4 and 0.6 on a character scaled by 2 gives 1.2. The y and z scales play no
  // part.
  return std::max(row->radius, row->mapRadius) * chara->GetTransform()->scale.x;
}

// Where the character stands against the door's forward axis: above 0 in front.
float FacingSide(ObjectActor* door, const vmath::Vector3& at) {
  const vmath::Matrix4& world = door->GetTransform()->worldMatrix;
  vmath::Vector3 toChara = at - world.GetTranslation();
  // Height is dropped so that a character on a step or slope is judged by ground position alone.
  // With the door at the origin facing +z, a character at (3, 5, 4) becomes (3, 0, 4), of length
  // 5, and the result is 0.8: in front.
  toChara.y = 0.0f;
  const vmath::Vector3 forward = world.col[2].GetXYZ();
  const float toLength = vmath::Length(toChara);
  const float forwardLength = vmath::Length(forward);
  // Guards the divisions below. The callers test for above 0, so a character exactly on the door's
  // origin counts as behind.
  if (toLength <= 0.0f || forwardLength <= 0.0f) return 0.0f;
  return vmath::Dot(toChara / toLength, forward / forwardLength);
}

// The model colliders join (closed) or leave (open) the closed group bit, and the near fade
// shader follows the open door.
void ShowOpen(Door* door, bool open) {
  ObjectActor* owner = door->GetOwner();
  if (owner->modelInstance != nullptr) {
    for (vrx::Collider* collider : owner->modelInstance->GetColliders()) {
      if (collider == nullptr) continue;
      if (open) {
        collider->group &= ~Door::kClosedGroup;
      } else {
        collider->group |= Door::kClosedGroup;
      }
    }
  }
  if (open) {
    owner->ChangeObjectFlags(ObjectActor::kFlagNearFadeShader, 0);
  } else {
    owner->ChangeObjectFlags(0, ObjectActor::kFlagNearFadeShader);
  }
}

// The first frame plays `function`; once it has finished the door moves on to `next`.
void Animate(Door* door, const char* function, int32_t next) {
  if (door->StepStateAnimation(door->states.GetFramesInState(), function)) door->states.ChangeState(next);
}

// All the work is done on the first frame. This is where the colliders rejoin the closed group
// after a closing animation, and where characters left over from the last opening are forgotten.
void StateClosed(Door* door, float) {
  if (door->states.GetFramesInState() != 0) return;
  ShowOpen(door, false);
  door->PlayStateAnimation("door.AniWait");
  door->touchingCharas.RemoveAll();
}

// A short pause pushed before an opening state; it pops itself.
void StateOpenDelay(Door* door, float dt) {
  // The state keeps its own time by adding dt here. The pop uncovers the opening state that
  // OnActorHit requested on the level below.
  door->states.stateCounter += dt;
  if (door->states.stateCounter > Door::kOpenDelaySeconds) door->states.PopState();
}

// The colliders leave the closed group on the first frame, so the way is free while the door is
// still swinging.
void Opening(Door* door, const char* function, int32_t next) {
  if (door->states.GetFramesInState() == 0) ShowOpen(door, true);
  Animate(door, function, next);
}

// Held open until it can close.
void OpenWait(Door* door, const char* function, int32_t close) {
  if (door->states.GetFramesInState() == 0) {
    // Repeated although Opening has done it, because OpenFor enters this state directly.
    ShowOpen(door, true);
    door->PlayStateAnimation(function);
  }
  // Asked on every frame, the first included, so whoever should keep the door open must be in
  // touchingCharas before this state runs.
  if (door->CanClose()) door->states.ChangeState(close);
}

void StateOpen1(Door* door, float) { Opening(door, "door.AniDoorOpen1", Door::kStateOpenWait1); }
void StateOpenWait1(Door* door, float) { OpenWait(door, "door.AniDoorWait1", Door::kStateClose1); }
// Closing leaves the colliders out of the closed group; they return only when StateClosed runs its
// first frame.
void StateClose1(Door* door, float) { Animate(door, "door.AniDoorClose1", Door::kStateClosed); }
void StateOpen2(Door* door, float) { Opening(door, "door.AniDoorOpen2", Door::kStateOpenWait2); }
void StateOpenWait2(Door* door, float) { OpenWait(door, "door.AniDoorWait2", Door::kStateClose2); }
void StateClose2(Door* door, float) { Animate(door, "door.AniDoorClose2", Door::kStateClosed); }

// Keeps each character in the list once, however often it touches the door. The list holds plain
// pointers and owns nobody.
void Hold(Door* door, chara::Actor* chara) {
  for (const chara::Actor* held : door->touchingCharas) {
    if (held == chara) return;
  }
  door->touchingCharas.PushBack(chara);
}

// A box over the door's width and height, standing on the transform it follows.
vrx::BoxCollider* MakeBox(ObjectActor* owner, vrx::Transform* transform, const vmath::Vector3& size) {
  auto* box = new vrx::BoxCollider();
  box->size = size;
  // Raises the box by half its height so that its base, not its middle, lies at the transform's
  // origin: a box 3 high is centred at 1.5.
  box->localMatrix = vmath::Matrix4::Translation(vmath::Vector3(0.0f, size.y * 0.5f, 0.0f));
  box->transform = transform;
  box->ownerKind = vrx::Collider::kOwnerActor;
  box->owner = owner;
  return box;
}

int32_t ReadDoorType(const vrx::Model* model) {
  if (model == nullptr) return 0;
  // The cast gives null both for a model without extra info and for extra info of another type;
  // either way the door falls back to type 0.
  const auto* extra = dynamic_cast<const ModelExtraInfo*>(model->GetModelInfo().extra);
  return extra != nullptr ? extra->door_type : 0;
}

}  // namespace

DoorBehavior::DoorBehavior(ObjectActor* owner) : ObjectBehavior(owner) {
  states.user = this;
  states.states[kStateClosed] = &StateClosed;
  states.states[kStateOpenDelay] = &StateOpenDelay;
  states.states[kStateOpen1] = &StateOpen1;
  states.states[kStateOpenWait1] = &StateOpenWait1;
  states.states[kStateClose1] = &StateClose1;
  states.states[kStateOpen2] = &StateOpen2;
  states.states[kStateOpenWait2] = &StateOpenWait2;
  states.states[kStateClose2] = &StateClose2;
  states.Reset(kStateClosed);
  vrx::ModelInstance* instance = owner->modelInstance;
  if (instance != nullptr) {
    for (vrx::Collider* collider : instance->GetColliders()) {
      if (collider != nullptr && collider->kind == vrx::Collider::kKindMesh) collider->category = vrx::Collider::kCategoryNoPush;
    }
  }
  owner->ChangeObjectFlags(ObjectActor::kFlagSolidInBattle, 0);
  doorType = ReadDoorType(owner->model);
  // Without a model the extent stays zero, and the battle box below is made with no width or
  // height.
  vmath::Vector3 extent(0.0f);
  if (owner->model != nullptr) extent = owner->model->GetBoundsMax() - owner->model->GetBoundsMin();
  vrx::DAGNode* root = instance != nullptr ? instance->GetRoot() : nullptr;
  // The trigger box follows the root node of the model instance, so it needs that node as well as
  // the right door type.
  if (doorType == kTypeTrigger && root != nullptr) {
    triggerBox = MakeBox(owner, &root->transform, vmath::Vector3(extent.x, extent.y, kTriggerDepth));
    triggerBox->flags = vrx::Collider::kFlagNoPush;
    triggerBox->category = vrx::Collider::kCategoryNoPush;
    triggerBox->mask = kTriggerMask;
    if (instance->AddCollider(triggerBox)) {
      triggerBox->Update();
    } else {
      // Unlike the battle box below, a refused trigger box is still ours to delete. The pointer is
      // cleared so that nothing uses it afterwards.
      delete triggerBox;
      triggerBox = nullptr;
    }
  }
  battleBox = MakeBox(owner, owner->GetTransform(), vmath::Vector3(extent.x, extent.y, kBattleBoxDepth));
  battleBox->category = vrx::Collider::kCategoryStatic;
  // The actor deletes a box it has no room for.
  if (owner->AddExtraCollider(battleBox)) {
    battleBox->Update();
  } else {
    battleBox = nullptr;
  }
  if ((owner->objectFlags & ObjectActor::kFlagStaticInstance) != 0) VRX_LOG(3, kMessageStaticDoor, owner->GetName());
}

void DoorBehavior::Update(float dt) { states.Update(dt); }

void DoorBehavior::OnEventBegin(uint32_t, bool) {
  // Played here as well as in StateClosed, so the shut pose does not wait for the next Update to
  // enter the requested state.
  PlayStateAnimation("door.AniWait");
  states.Reset(kStateClosed);
  touchingCharas.RemoveAll();
}

void DoorBehavior::OnEventEnd(uint32_t, bool) {
  touchingCharas.RemoveAll();
  PlayStateAnimation("door.AniWait");
  states.Reset(kStateClosed);
}

bool DoorBehavior::OnActorHit(vrx::Actor* other, const vrx::collision::HitResult& hit) {
  const Manager* field = Manager::GetInstance();
  // 1.
  if (field != nullptr && field->busy != 0 && other != nullptr && other == field->player.chara) return false;
  // 2.
  if (GetState() != kStateClosed || other == nullptr || other->GetTypeHash() != chara::Actor::kTypeHash) return true;
  // The type hash compared above is what makes this downcast valid.
  auto* chara = static_cast<chara::Actor*>(other);
  // 3.
  if (IsTurnBattleRunning() && chara->chrId >= kBattleChrIdFirst && chara->chrId <= kBattleChrIdLast) return false;
  // 4. and 5.
  Hold(this, chara);
  const float side = FacingSide(owner_, chara->GetTransform()->position);
  const bool front = side > 0.0f;
  // 6.
  if ((owner_->objectFlags & (front ? kFlagLockedFront : kFlagLockedBack)) != 0) return true;
  // Reset has to come before the PushState below: it returns the machine to its bottom level, so a
  // delay pushed earlier would be lost.
  states.Reset(front ? kStateOpen1 : kStateOpen2);
  // 7. The player pushes with the arm on the side the door swings.
  if (chara->kind == chara::kCharaKindPlayer && doorType != kTypeTrigger) {
    bool left = false;
    if (doorType == 0) {
      left = front;
    } else if (doorType == 1) {
      left = !front;
    } else if (doorType == 2) {
      // A door of type 2 is judged by the half that was hit, along its x axis. The positive half
      // follows the rule of type 1 and the other half that of type 0: from the front, a hit on the
      // positive half gives the right arm.
      const vmath::Matrix4& world = owner_->GetTransform()->worldMatrix;
      const vmath::Vector3 toHit = hit.position - world.GetTranslation();
      const vmath::Vector3 axis = world.col[0].GetXYZ();
      const float toLength = vmath::Length(toHit);
      const float axisLength = vmath::Length(axis);
      const bool positiveHalf =
          toLength > 0.0f && axisLength > 0.0f && vmath::Dot(toHit / toLength, axis / axisLength) > 0.0f;
      left = positiveHalf ? !front : front;
    }
    const bool armed = field != nullptr && field->player.IsArmed();
    // An armed player skips only the arm animation; the door opens all the same.
    if (!armed) {
      chara->PlayAni(chara::Actor::ANI_THREAD_1, left ? "AniDoorOpenLeftArm" : "AniDoorOpenRightArm", 0.0f, 1.0f,
                     kArmAniFlags);
    }
  }
  // 8.
  states.PushState(kStateOpenDelay);
  return true;
}

// Only the box's group changes, and the answer is true even when there is no box.
bool DoorBehavior::SetBattleCollision(bool on) {
  if (battleBox != nullptr) battleBox->group = on ? kBattleGroup : 0;
  return true;
}

// A lock on either side refuses here, while OnActorHit looks only at the side the character stands
// on. The current state is not checked, and neither the delay nor the opening animation is played.
bool DoorBehavior::OpenFor(chara::Actor* chara) {
  if (chara == nullptr || (owner_->objectFlags & (kFlagLockedFront | kFlagLockedBack)) != 0) return false;
  // The character's capsule on a copy of its transform, with the bits of its map collider (its
  // main one without); a character without either meets every collider.
  vrx::Transform placement = *chara->GetTransform();
  vrx::CapsuleCollider capsule;
  capsule.transform = &placement;
  capsule.radius = CharaRadius(chara) + kCharaRadius;
  capsule.height = chara->statusParam != nullptr ? placement.scale.y * chara->statusParam->height : 0.0f;
  capsule.group = ~0u;
  capsule.mask = ~0u;
  const vrx::Collider* source = chara->mapCollider != nullptr ? chara->mapCollider : chara->GetMainCollider();
  if (source != nullptr) {
    capsule.localMatrix = source->localMatrix;
    capsule.group = source->group;
    capsule.mask = source->mask;
  }
  capsule.Update();
  const camera::Manager* cameras = camera::Manager::GetInstance();
  const bool bySight = doorType == kTypeTrigger && cameras != nullptr;
  vrx::collision::Ray sight;
  if (bySight) sight = vrx::collision::Ray(cameras->camera.eye, cameras->camera.target, kSightRayGroups, kSightRayCategories);
  bool touches = false;
  if (owner_->modelInstance != nullptr) {
    for (vrx::Collider* collider : owner_->modelInstance->GetColliders()) {
      if (collider == nullptr) continue;
      vrx::collision::HitResult hit{};
      if (vrx::collision::HitTestColliders(&hit, &capsule, collider, false)) touches = true;
      vrx::collision::HitResult rayHit{};
      // The sight ray is tried only where the capsule misses, and one touch by either is enough.
      if (!touches && bySight && collider->RayCast(sight, &rayHit, false)) touches = true;
      if (touches) break;
    }
  }
  if (!touches) return false;
  states.Reset(FacingSide(owner_, placement.position) > 0.0f ? kStateOpenWait1 : kStateOpenWait2);
  // Hold comes before the Update, which enters the held-open state at once and asks CanClose in
  // the same call.
  Hold(this, chara);
  states.Update(0.0f);
  return true;
}

bool DoorBehavior::CanClose() {
  // 1.
  vrx::collision::AABB bounds;
  // Without usable bounds there is no reach to measure, so the door stays open.
  if (!owner_->ExpandBounds(bounds) || bounds.IsEmpty()) return false;
  const float halfDiagonal = vmath::Length(bounds.max - bounds.min) * 0.5f;
  // 2.
  const vmath::Vector3 at = owner_->GetTransform()->worldMatrix.GetTranslation();
  bool held = false;
  // Walks from the end so that an erase moves only entries already visited. The loop does not stop
  // at the first character in reach, because the rest still have to be pruned.
  for (uint64_t i = touchingCharas.GetCount(); i-- > 0;) {
    chara::Actor* chara = touchingCharas[i];
    // Bounds measuring 3 by 4 by 0 have a half diagonal of 2.5; a character of radius 0.5 then
    // holds the door within 3 plus the margin. The distance is taken from the door's origin,
    // height included.
    const float reach = CharaRadius(chara) + halfDiagonal + kReachMargin;
    if (vmath::Length(chara->GetTransform()->position - at) < reach) {
      held = true;
    } else {
      touchingCharas.Erase(&touchingCharas[i]);
    }
  }
  if (held) return false;
  // 3.
  if ((owner_->objectFlags & ObjectActor::kFlagDoorKeepOpen) != 0 || IsTurnBattleRunning()) return false;
  const battle::Manager* battles = battle::Manager::GetInstance();
  if (battles != nullptr && battles->IsFieldBattleActive()) return false;
  const camera::Manager* cameras = camera::Manager::GetInstance();
  // A camera close to the door keeps it open; with no camera manager nothing more stands in the
  // way.
  return cameras == nullptr || bounds.Distance(cameras->camera.eye) > kCameraReach;
}

}  // namespace tenvo::fieldmap
