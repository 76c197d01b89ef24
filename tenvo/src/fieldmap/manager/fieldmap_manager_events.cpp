// The field's hooks around story events, turn battles and scene animations, and the field's side
// of the charas' combat hooks.
#include <cstddef>

#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_target_cursor.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/actor/chara_combat.h"
#include "chara/motion/chara_move_controller.h"
#include "core/graphics/camera.h"
#include "core/scene/scene_animation_player.h"
#include "datatable/world/datatable_place.h"
#include "chara/model/chara_effect_controller.h"
#include "scenario/scenario_event_kind_link.h"
#include "scenario/scenario_flags.h"
#include "fieldmap/manager/fieldmap_ani_names.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "fieldmap/camera/fieldmap_camera_controller.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/manager/fieldmap_places.h"
#include "fieldmap/objects/fieldmap_object_actor.h"
#include "fieldmap/objects/fieldmap_object_behavior.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"

namespace tenvo::fieldmap {
namespace {

// The kinds of event whose end tells the battle's place display the place again.
constexpr uint32_t kEventEndPlaceKindA = 4;
constexpr uint32_t kEventEndPlaceKindB = 6;

// ---- The field's side of the charas' combat hooks ----

int32_t CombatFieldState() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr ? field->GetCurrentState() : -1;
}

bool CombatEventRunning() { return eventlink::CurrentKind() != 0; }

// A byte of the scenario flags, as the script manager keeps them: bit n of byte `index` is flag
// index * 8 + n. All clear without a script manager.
uint8_t CombatScriptFlags(uint32_t index) {
  uint8_t byte = 0;
  for (uint32_t bit = 0; bit < 8; ++bit) {
    if (scenario::GetFlag(index * 8 + bit)) byte = static_cast<uint8_t>(byte | (1u << bit));
  }
  return byte;
}

chara::Actor* CombatPlayerChara() {
  Manager* field = Manager::GetInstance();
  return field != nullptr ? field->player.chara : nullptr;
}

bool CombatPlayerGuarding() {
  const Manager* field = Manager::GetInstance();
  return field != nullptr && field->player.guard;
}

// The target lock's automatic choice: what the player's attack reaches becomes the target.
bool CombatAutoTargetLock() {
  const savedata::Manager* saves = savedata::Manager::GetInstance();
  if (saves == nullptr) return false;
  return saves->GetSystemData().GetSettings()[offsetof(savedata::ConfigData, target_lock_type)] != 0;
}

bool CombatPlayerAttackReached(chara::Actor* target, bool alive) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return false;
  field->player.attackLanded = true;
  field->player.fieldHitChara = target;
  for (uint32_t i = 0; i < field->followerCount; ++i) {
    if (field->followers[i] != nullptr) field->followers[i]->ChangeActionMode(1);
  }
  battle::Manager* battles = battle::Manager::GetInstance();
  if (battles == nullptr || !alive || !CombatAutoTargetLock() || battles->targetCursor.GetTarget() != nullptr) {
    return false;
  }
  battles->targetCursor.SetTarget(target);
  return true;
}

void CombatRecordContact(chara::Actor* monster, bool forced) {
  Manager* field = Manager::GetInstance();
  if (field == nullptr) return;
  Player& player = field->player;
  if (player.chara == nullptr || player.guard || player.contactTarget != nullptr) return;
  player.contactTarget = monster;
  player.contactByHit = forced;
}

void CombatPlayerAttackLanded(const datatable::SkillParam* skill) {
  if (Manager* field = Manager::GetInstance()) field->player.OnAttackHit(field->player.chara, skill);
}

void CombatSetPlayerHold() {
  if (Manager* field = Manager::GetInstance()) field->player.fieldAttackHold = true;
}

chara::CombatLink MakeCombatLink() {
  chara::CombatLink link;
  link.scriptFlags = &CombatScriptFlags;
  link.fieldState = &CombatFieldState;
  link.eventRunning = &CombatEventRunning;
  link.playerChara = &CombatPlayerChara;
  link.playerGuarding = &CombatPlayerGuarding;
  link.playerAttackReached = &CombatPlayerAttackReached;
  link.recordContact = &CombatRecordContact;
  link.setPlayerHold = &CombatSetPlayerHold;
  link.playerAttackLanded = &CombatPlayerAttackLanded;
  return link;
}

// A map object's behaviour hears of an event's begin or end.
void TellObjectBehavior(vrx::Actor* actor, uint32_t kind, bool flag, bool begin) {
  if (actor->GetTypeHash() != ObjectActor::kTypeHash) return;
  ObjectBehavior* behavior = static_cast<ObjectActor*>(actor)->behavior;
  if (behavior == nullptr) return;
  if (begin) {
    behavior->OnEventBegin(kind, flag);
  } else {
    behavior->OnEventEnd(kind, flag);
  }
}

// Hidden and disabled objects stay as they are through a battle.
bool KeepsShown(const ObjectActor& object) {
  return (object.objectFlags & (ObjectActor::kFlagHidden | ObjectActor::kFlagDisabled)) != 0;
}

}  // namespace

void Manager::InstallCombatLink(bool install) {
  static const chara::CombatLink kLink = MakeCombatLink();
  chara::CombatLink merged = install ? kLink : chara::CombatLink{};
  // Entries other modules installed stay, at the field's start and at its end alike; the field's
  // own flag reader stands in while no other is installed.
  const chara::CombatLink& current = chara::GetCombatLink();
  if (current.scriptFlags != nullptr || !install) merged.scriptFlags = current.scriptFlags;
  merged.requestVoice = current.requestVoice;
  merged.startBattleFunction = current.startBattleFunction;
  chara::InstallCombatLink(&merged);
}

void Manager::OnEventBegin(uint32_t kind, bool flag) {
  // A shown or showing note shortcut panel starts hiding.
  CloseNoteShortcut();
  if (kind == 1) {
    DisposeDropItems();
    if (scene_ != nullptr) {
      vrx::Array<LookPoint*> fieldItems;
      scene_->ForEachActor(
          [&fieldItems, kind, flag](vrx::Actor* actor) {
            TellObjectBehavior(actor, kind, flag, true);
            if (actor->GetTypeHash() != LookPoint::kTypeHash) return true;
            auto* point = static_cast<LookPoint*>(actor);
            point->ReleaseMarker();
            if (point->lp_type == LookPoint::kTypeFieldItem) fieldItems.PushBack(point);
            return true;
          },
          0);
      for (LookPoint* point : fieldItems) {
        point->StopEffect();
        if (minimapLink.removeAdapter != nullptr) minimapLink.removeAdapter(minimapLink.context, &point->iconAdapter);
        for (uint64_t i = runtimeLookPoints.GetCount(); i-- > 0;) {
          if (runtimeLookPoints[i] == point) runtimeLookPoints.Erase(&runtimeLookPoints[i]);
        }
        QueueSceneRemoval(point);
      }
    }
    SetMenuBackgroundEffect(false, 0.0f, 0);
    cutBlendFactor = 1.0f;
    plat::ScopedLock lock(charaListLock);
    for (chara::Actor* chara : charas) {
      if (chara->kind == chara::kCharaKindNpc && chara->delayLoadMode) chara->CollectResources(carriedResources);
    }
  } else {
    {
      plat::ScopedLock lock(charaListLock);
      for (chara::Actor* chara : charas) {
        if (chara->loaded.load() && !chara->hidden) chara->HideEventMarker();
      }
    }
    if (scene_ != nullptr) {
      scene_->ForEachActor(
          [](vrx::Actor* actor) {
            if (actor->GetTypeHash() == LookPoint::kTypeHash) static_cast<LookPoint*>(actor)->ReleaseMarker();
            return true;
          },
          0);
    }
  }
  CloseFieldHudElement();
}

void Manager::OnEventEnd(uint32_t kind, bool flag) {
  if (kind != 1) {
    // After kinds 4 and 6 the battle's place display hears the place again and the place sets its
    // scenario flag again. The player's place parameter and ability wait on the player controller's
    // place parameters. Setting the scene renderer's post-event flag waits on a renderer rule that
    // reads it (when an event's end runs ResetForEvent, and with which keep).
    if (kind == kEventEndPlaceKindA || kind == kEventEndPlaceKindB) {
      if (battle::Manager* battles = battle::Manager::GetInstance()) battles->OnEnterArea(currentPlace, true);
      if (currentPlace != nullptr) {
        SetScenarioFlag(kPlaceScenarioFlag, (currentPlace->letters & datatable::kPlaceLetterA) != 0);
      }
    }
    return;
  }
  if (scene_ != nullptr) {
    scene_->ForEachActor(
        [kind, flag](vrx::Actor* actor) {
          TellObjectBehavior(actor, kind, flag, false);
          return true;
        },
        0);
  }
  playerLight.disable = true;
  if (scene_ != nullptr) {
    const SceneSettings& framing = scene_->currentSettings;
    fieldCamera.SetAtOnce(GetCameraCharaDistance(), vmath::Vector3(framing.lookOffsetX, framing.lookOffsetY, 0.0f),
                          framing.pitch);
  }
  if (!flag) {
    // The event's camera work ends with it; the field camera snaps to the leader with the
    // rotation it was handed.
    camera::Manager* cameras = camera::Manager::GetInstance();
    if (cameras != nullptr) cameras->ResetAll();
    if (player.chara != nullptr) {
      if (fieldCamera.placement == CameraController::kPlaceNone) {
        fieldCamera.placement = CameraController::kPlaceKeepRotation;
      }
      player.chara->Update(0.0f);
    }
    if (cameras != nullptr && (cameras->flags & camera::Manager::kFlagUpdateEnabled) != 0) {
      cameras->Update(0.0f, cameras->currentSlot);
    }
  }
  sceneRenderer.ResetSceneColor();
  // The scene lets go of its rain before the effects that do not survive a story event go.
  if (scene_ != nullptr) scene_->StopRainEffect();
  if (effects != nullptr) effects->RemoveInstancesExcept(EffectController::kPlaySurvivesReleaseAll);
  if (scene_ != nullptr) scene_->environmentOverride.Reset();
  cutBlendFactor = 1.0f;
}

void Manager::PrepareFieldForBattle(uint32_t flags) {
  // 1. The battle's encounter waits for the leader's turn-battle mode.
  player.mode = Player::kModeTurnBattle;
  player.EnterBattleIdle();
  CloseFieldHudElement();
  // 2.
  for (uint32_t i = 0; i < followerCount; ++i) {
    Follower* follower = followers[i];
    chara::Actor* chara = follower != nullptr ? follower->GetChara() : nullptr;
    if (chara == nullptr) continue;
    if (chara->moveController != nullptr) chara->moveController->Stop(0.3f);
    chara->nearFadeRadius = -1.0f;
    if (follower->IsOnLadder()) chara->PlayAni(chara::Actor::ANI_THREAD_0, kAniBtlWait, 0.0f, 1.0f, 0);
    if (follower->GetCurrentState() != Follower::kStateTurnBattle) follower->stateMachine.ChangeState(Follower::kStateTurnBattle);
  }
  // 4.
  if ((flags & kBattleHideObjects) != 0) {
    for (ObjectActor* object : flaggedObjects) {
      if ((object->objectFlags & ObjectActor::kFlagHideInBattle) == 0 || KeepsShown(*object)) continue;
      object->ChangeObjectFlags(ObjectActor::kFlagHiddenForBattle, 0);
      object->SetAlpha(0.0f, kBattleFadeTime, -1);
    }
  }
  // 5. A blocker whose behaviour keeps a battle collision of its own stands as it is.
  for (ObjectActor* object : blockerObjects) {
    if (object->behavior != nullptr && object->behavior->SetBattleCollision(true)) continue;
    if ((object->objectFlags & ObjectActor::kFlagNoCollision) == 0) continue;
    object->ChangeObjectFlags(ObjectActor::kFlagBattleCollisionLifted, ObjectActor::kFlagNoCollision);
  }
}

void Manager::RestoreFieldAfterBattle(uint32_t kind) {
  // 1.
  if (player.chara != nullptr) player.chara->UpdateColliderPriority();
  // The leader reads its armed actions again.
  if (player.mode == Player::kModeTurnBattle) player.mode = Player::kModeArmed;
  if (kind == 1 || kind == 3 || kind == 4 || kind == 5) player.states.ChangeState(Player::kStateBtlWait);
  player.afterBattle = true;
  // 2.
  for (uint32_t i = 0; i < followerCount; ++i) {
    if (followers[i] != nullptr) followers[i]->OnTurnBattleEnd(static_cast<int32_t>(kind));
  }
  // 3.
  for (ObjectActor* object : flaggedObjects) {
    if ((object->objectFlags & ObjectActor::kFlagHiddenForBattle) == 0 || KeepsShown(*object)) continue;
    object->ChangeObjectFlags(0, ObjectActor::kFlagHiddenForBattle);
    object->SetAlpha(1.0f, kBattleFadeTime, -1);
  }
  // 4.
  for (ObjectActor* object : blockerObjects) {
    if (object->behavior != nullptr && object->behavior->SetBattleCollision(false)) continue;
    if ((object->objectFlags & ObjectActor::kFlagBattleCollisionLifted) == 0) continue;
    object->ChangeObjectFlags(ObjectActor::kFlagNoCollision, ObjectActor::kFlagBattleCollisionLifted);
  }
}

bool Manager::CloseFieldHudElement() {
  HudElement& element = fieldHudElement;
  if (element.state == HudElement::kStateClosed) return false;
  if (element.state == HudElement::kStateClosing) return true;
  if (element.onStateChange != nullptr) element.onStateChange(element.context, element.state, HudElement::kStateClosing);
  element.state = HudElement::kStateClosing;
  return true;
}

void Manager::ReleaseMayaScene(uint32_t index, bool restoreCamera) {
  if (index >= kMayaScenePlayerCount || mayaScenePlayers[index] == nullptr) return;
  vrx::MayaScenePlayer* scenePlayer = mayaScenePlayers[index];
  if (vrx::ModelInstance* model = scenePlayer->GetInstance()) {
    if (effects != nullptr) effects->DetachModelInstance(model);
    plat::ScopedLock lock(charaListLock);
    for (chara::Actor* chara : charas) {
      if (chara->loaded.load() && !chara->hidden && chara->effectController != nullptr) {
        chara->effectController->DetachModelInstance(model);
      }
    }
  }
  if (restoreCamera) {
    camera::Manager* cameras = camera::Manager::GetInstance();
    if (cameras != nullptr && scenePlayer->GetCamera() == &cameras->camera) {
      cameras->flags &= ~(camera::Manager::kFlagExternalCamera | camera::Manager::kFlagExternalCollision);
    }
    if (scenePlayer->IsCameraAttached()) scenePlayer->DetachCamera();
    ReturnMayaSceneCamera(index);
  }
  scenePlayer->Cleanup();
}

void Manager::ReturnMayaSceneCamera(uint32_t index) {
  if (index >= kMayaScenePlayerCount || mayaScenePlayers[index] == nullptr) return;
  ReleaseMayaSceneScreens(index);
  camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras != nullptr && mayaScenePlayers[index]->GetCamera() != &cameras->camera) {
    mayaScenePlayers[index]->SetCamera(&cameras->camera);
  }
}

void Manager::ReleaseMayaSceneScreens(uint32_t index) {
  if (index >= kMayaScenePlayerCount || mayaScenePlayers[index] == nullptr) return;
  // A script's screen that the scene drove through its camera goes back to its own camera data.
  const vrx::Camera* sceneCamera = mayaScenePlayers[index]->GetCamera();
  if (graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance(); offScreen != nullptr) {
    for (uint32_t screen = graphics::OffScreenRenderer::kFirstExplicitSlot; screen < graphics::OffScreenRenderer::kScreenCount; ++screen) {
      const graphics::OffScreenRenderer::Screen* record = offScreen->GetScreen(screen);
      if (record != nullptr && &record->camera == sceneCamera) {
        offScreen->SetOptions(screen, graphics::OffScreenRenderer::kOptionDirectCamera, false);
      }
    }
  }
}

}  // namespace tenvo::fieldmap
