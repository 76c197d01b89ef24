/*
 * Gives scripts their commands for beginning and ending events, driving the field's Maya scene
 * players and playing cutscenes. VirtualCommand maps a slot number to a handler, which reads its
 * arguments from the script thread and acts on the manager or player it finds. Commands that take
 * time do not block: they set the wait bit in the thread's run state and count on being called
 * again until they clear it. A Maya number with no player behind it is ignored.
 */
#include "event/event_script_command.h"

#include <cstdio>

#include "battle/manager/battle_script_command.h"
#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/cutscene/cutscene_player.h"
#include "core/debug/debug_print.h"
#include "core/file/path/file_path_check.h"
#include "core/graphics/model/model_instance.h"
#include "core/scene/scene_animation_player.h"
#include "event/event_cutscene_callback.h"
#include "event/event_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "shell/shell_loading_thread.h"

namespace tenvo::event {
namespace {

using vrx::script::command::CommandFlag;
using vrx::script::ThreadState;

constexpr uint32_t kEventSelf = 0xFFFE;
constexpr uint32_t kEventAreaFacing = 0xFFCF;
constexpr float kEventRadiansToDegrees = 57.295776f;

// A set bit means that the command was called before and is being repeated, which is how the begin
// and end handlers tell their first call from later ones.
bool EventWaiting(const script::Thread* thread) { return (thread->GetRunState() & ThreadState::kCommandWait) != 0; }

void EventHold(script::Thread* thread, bool waiting) {
  if (waiting) {
    thread->AddRunState(ThreadState::kCommandWait);
  } else {
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

vrx::cutscene::Player* EventCutscenePlayer() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  fieldmap::Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  return scene != nullptr ? scene->GetCutscenePlayer() : nullptr;
}

}  // namespace

CommandEvent::CommandEvent() {
  for (uint32_t i = 0; i < kVirtualCount; ++i) AddFlags(i, CommandFlag::kNormal);
  // The loads and the cutscene bind also run on the loading thread.
  AddFlags(2, CommandFlag::kAsync);
  AddFlags(13, CommandFlag::kAsync);
  AddFlags(15, CommandFlag::kAsync);
  RegisterFlow();
}

void CommandEvent::VirtualCommand(uint32_t slot, script::Thread* thread) {
  switch (slot) {
    case 5: ScpEventBegin(thread); break;
    case 6: ScpEventEnd(thread); break;
    case 7: ScpEventMayaLoad(thread); break;
    case 8: ScpEventMayaRelease(thread); break;
    case 9: ScpEventMayaPlay(thread); break;
    case 10: ScpEventMayaWait(thread); break;
    case 11: ScpEventMayaSetPosition(thread); break;
    case 12: ScpEventMayaSetSpeed(thread); break;
    case 13: ScpEventMayaSetFrame(thread); break;
    case 14: ScpEventMayaSetCamera(thread); break;
    case 15: ScpEventMayaAttachCamera(thread); break;
    case 16: ScpEventMayaDetachCamera(thread); break;
    case 17: ScpEventMayaAttachChr(thread); break;
    case 18: ScpEventMayaDetachChr(thread); break;
    case 19: ScpEventCutsceneLoad(thread); break;
    case 20: ScpEventCutsceneStop(thread); break;
    case 21: ScpEventCutsceneBind(thread); break;
    case 22: ScpEventCutscenePlay(thread); break;
    case 23: ScpEventCutsceneWait(thread); break;
    default: break;  // 24, the reserved command
  }
}

// Returns null both for a number outside the range scripts may use and for one the field has no
// player for, so callers need to test just the pointer.
vrx::MayaScenePlayer* CommandEvent::FindMayaPlayer(int32_t number) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || number < 0 || number >= kMayaNumbers) return nullptr;
  // The field fills fewer slots than scripts may name; the others stay empty.
  if (static_cast<uint32_t>(number) >= fieldmap::Manager::kMayaScenePlayerCount) return nullptr;
  return field->mayaScenePlayers[number];
}

// ---- Events ----

void CommandEvent::ScpEventBegin(script::Thread* thread) {
  Manager* events = Manager::GetInstalled();
  if (events == nullptr) return;
  // BeginEvent belongs to the first call alone; without this test, each repeat during the wait
  // would try to begin the event again.
  const bool first = !EventWaiting(thread);
  if (first && !events->BeginEvent(static_cast<uint32_t>(thread->GetArgInt(1)), thread->GetActor(kEventSelf),
                                   thread->GetArgInt(2), false)) {
    return;
  }
  // The kind decides what is waited for: kind 1 waits for its load group, kind 2 until its
  // participants are idle, and other kinds go on at once.
  switch (events->GetKind()) {
    case 1: {
      LoadingThread* loading = LoadingThread::GetInstance();
      if (loading == nullptr || loading->IsGroupDone(kStoryLoadGroup)) {
        EventHold(thread, false);
        return;
      }
      // The priority is raised once. Repeats that still find the group loading return with the
      // wait bit untouched, so the thread keeps waiting.
      if (first) {
        loading->RaiseGroupPriority(kStoryLoadGroup, kStoryLoadPriority);
        EventHold(thread, true);
      }
      return;
    }
    case 2:
      EventHold(thread, !events->AreParticipantsIdle());
      return;
    default:
      EventHold(thread, false);
      return;
  }
}

void CommandEvent::ScpEventEnd(script::Thread* thread) {
  Manager* events = Manager::GetInstalled();
  // If the event ended or changed kind while the thread was waiting, the argument no longer
  // matches. The wait bit has to be cleared here, or the script would stay on this command.
  if (events == nullptr || static_cast<uint32_t>(thread->GetArgInt(1)) != events->GetKind()) {
    EventHold(thread, false);
    return;
  }
  const uint32_t kind = events->GetKind();
  // These kinds end in two stages: release the participants, then wait until they are idle before
  // EndEvent. On a repeat the wait bit is already set, so the short circuit below skips
  // ReleaseParticipants and the release happens once.
  if (kind == 2 || kind == 3) {
    // With no open frame the release reports it, and there is nothing left to settle.
    const bool released = EventWaiting(thread) || events->ReleaseParticipants();
    if (released && !events->AreParticipantsIdle()) {
      EventHold(thread, true);
      return;
    }
    EventHold(thread, false);
    events->EndEvent();
    return;
  }
  // Kind 4 releases its participants too, but ends in the same call without waiting for them.
  if (kind == 4) events->ReleaseParticipants();
  events->EndEvent();
}

// ---- Maya scene players ----

void CommandEvent::ScpEventMayaLoad(script::Thread* thread) {
  if (vrx::MayaScenePlayer* player = FindMayaPlayer(thread->GetArgInt(3))) {
    player->Load(thread->GetArgString(1), thread->GetArgString(2));
  }
}

void CommandEvent::ScpEventMayaRelease(script::Thread* thread) {
  const int32_t number = thread->GetArgInt(1);
  if (FindMayaPlayer(number) == nullptr) return;
  // FindMayaPlayer found a player, which proves that the field manager exists and that the number
  // is not negative, so neither is checked again.
  fieldmap::Manager::GetInstance()->ReleaseMayaScene(static_cast<uint32_t>(number), true);
}

void CommandEvent::ScpEventMayaPlay(script::Thread* thread) {
  if (vrx::MayaScenePlayer* player = FindMayaPlayer(thread->GetArgInt(2))) player->Play(thread->GetArgString(1));
}

void CommandEvent::ScpEventMayaWait(script::Thread* thread) {
  vrx::MayaScenePlayer* player = FindMayaPlayer(thread->GetArgInt(1));
  // With no player the bit is cleared, so a number without a player does not leave the script
  // waiting.
  EventHold(thread, player != nullptr && player->IsPlaying());
}

// Places the scene's root at a target plus an offset. Codes other than 0xFFFE go through
// ResolveTarget first; if that fails, or for 0xFFFE itself, the actor's own position and yaw are
// used. With no actor either, the offset serves as the position and the yaw argument is used
// unchanged.
void CommandEvent::ScpEventMayaSetPosition(script::Thread* thread) {
  vrx::MayaScenePlayer* player = FindMayaPlayer(thread->GetArgInt(6));
  if (player == nullptr) return;
  const uint32_t code = static_cast<uint32_t>(thread->GetArgInt(1));
  const vmath::Vector3 offset(thread->GetArgFloat(2), thread->GetArgFloat(3), thread->GetArgFloat(4));
  float yaw = thread->GetArgFloat(5);
  chara::Actor* chara = thread->GetActor(code);
  vmath::Vector3 position = offset;
  if (code == kEventAreaFacing || code != kEventSelf) {
    chara::Actor* reference = code == kEventAreaFacing ? thread->owner : chara;
    // The rotation comes from the thread's owner for 0xFFCF and from the named actor otherwise.
    // The identity value is just a placeholder, since a null pointer is passed below when there is
    // no reference.
    const vmath::Quat rotation =
        reference != nullptr ? reference->GetTransform()->rotation : vmath::Quat::Identity();
    vmath::Vector3 resolved;
    float resolvedYaw = 0.0f;
    if (battle::ScriptCommand::ResolveTarget(code, reference != nullptr ? &rotation : nullptr, &resolved, nullptr,
                                             &resolvedYaw)) {
      // The resolved yaw is in radians and the script's argument in degrees: 1.5708 with an
      // argument of 15 gives about 90 + 15 = 105.
      player->SetRootTransform(nullptr, resolved + offset, resolvedYaw * kEventRadiansToDegrees + yaw);
      return;
    }
  }
  if (chara != nullptr) {
    position = chara->GetTransform()->position + offset;
    yaw += chara->GetYaw() * kEventRadiansToDegrees;
  }
  player->SetRootTransform(nullptr, position, yaw);
}

void CommandEvent::ScpEventMayaSetSpeed(script::Thread* thread) {
  if (vrx::MayaScenePlayer* player = FindMayaPlayer(thread->GetArgInt(2))) player->SetSpeed(thread->GetArgFloat(1));
}

void CommandEvent::ScpEventMayaSetFrame(script::Thread* thread) {
  if (vrx::MayaScenePlayer* player = FindMayaPlayer(thread->GetArgInt(2))) player->SetFrame(thread->GetArgFloat(1));
}

void CommandEvent::ScpEventMayaSetCamera(script::Thread* thread) {
  const int32_t number = thread->GetArgInt(2);
  vrx::MayaScenePlayer* player = FindMayaPlayer(number);
  if (player == nullptr) return;
  const int32_t screen = thread->GetArgInt(1);
  vrx::Camera* camera = nullptr;
  // A negative screen selects the camera manager's own camera, and the screens held for this scene
  // are released first. Other values select the offscreen camera of that number; if there is none,
  // the player keeps the camera it had.
  if (screen < 0) {
    fieldmap::Manager::GetInstance()->ReleaseMayaSceneScreens(static_cast<uint32_t>(number));
    camera::Manager* cameras = camera::Manager::GetInstance();
    if (cameras == nullptr) return;
    camera = &cameras->camera;
  } else {
    graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
    camera = offScreen != nullptr ? offScreen->GetImpl().GetCamera(static_cast<uint32_t>(screen)) : nullptr;
    if (camera == nullptr) return;
    // offScreen is not null at this point, because a null renderer gives a null camera and has
    // already returned.
    if (screen < kSceneScreens) {
      offScreen->SetOptions(static_cast<uint32_t>(screen), graphics::OffScreenRenderer::kOptionDirectCamera, true);
    }
  }
  player->SetCamera(camera);
}

void CommandEvent::ScpEventMayaAttachCamera(script::Thread* thread) {
  vrx::MayaScenePlayer* player = FindMayaPlayer(thread->GetArgInt(2));
  if (player == nullptr) return;
  player->AttachCamera(thread->GetArgString(1));
  camera::Manager* cameras = camera::Manager::GetInstance();
  // The manager's flags change just when the player drives the manager's own camera; a scene shown
  // through an offscreen camera leaves them alone.
  if (cameras == nullptr || player->GetCamera() != &cameras->camera) return;
  cameras->flags |= camera::Manager::kFlagExternalCamera;
  // Bit 1 of the argument decides: 2 or 3 sets the collision flag, while 0 or 1 also clears one
  // left by an earlier attach.
  if ((thread->GetArgInt(3) & 2) != 0) {
    cameras->flags |= camera::Manager::kFlagExternalCollision;
  } else {
    cameras->flags &= ~camera::Manager::kFlagExternalCollision;
  }
}

void CommandEvent::ScpEventMayaDetachCamera(script::Thread* thread) {
  const int32_t number = thread->GetArgInt(1);
  vrx::MayaScenePlayer* player = FindMayaPlayer(number);
  if (player == nullptr) return;
  // A scene that is not loaded is logged but does not end the command: its screens are still
  // released, and the camera flags are cleared if the player holds the manager's camera.
  if (player->GetInstance() == nullptr) {
    VRX_LOG(2, kMessageMayaNotLoaded);
  } else if (player->IsCameraAttached()) {
    player->DetachCamera();
  }
  fieldmap::Manager::GetInstance()->ReleaseMayaSceneScreens(static_cast<uint32_t>(number));
  camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr || player->GetCamera() != &cameras->camera) return;
  cameras->flags &= ~(camera::Manager::kFlagExternalCamera | camera::Manager::kFlagExternalCollision);
  // Bit 0 of the argument asks for the sync, which comes after the external flags have been
  // cleared.
  if ((thread->GetArgInt(2) & 1) != 0) cameras->SyncFromCamera();
}

void CommandEvent::ScpEventMayaAttachChr(script::Thread* thread) {
  vrx::MayaScenePlayer* player = FindMayaPlayer(thread->GetArgInt(3));
  chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (player != nullptr && chara != nullptr) player->AttachActor(chara, thread->GetArgString(2));
}

void CommandEvent::ScpEventMayaDetachChr(script::Thread* thread) {
  vrx::MayaScenePlayer* player = FindMayaPlayer(thread->GetArgInt(2));
  chara::Actor* chara = thread->GetActor(static_cast<uint32_t>(thread->GetArgInt(1)));
  if (player != nullptr && chara != nullptr) player->DetachActor(chara);
}

// ---- The cutscene player ----

void CommandEvent::ScpEventCutsceneLoad(script::Thread* thread) {
  vrx::cutscene::Player* player = EventCutscenePlayer();
  if (player == nullptr) return;
  const char* name = thread->GetArgString(1);
  char path[160];
  // snprintf returns the length it needed, not what it wrote, so a cut path shows as a length of
  // 160 or more. The fixed parts take 9 + 4 = 13 characters: a name of 146 gives 159 and fits, one
  // of 147 gives 160 and is refused.
  const int length = std::snprintf(path, sizeof(path), "cutscene/%s.cut", name);
  // The cutscene loader takes any path: a script's name is checked before it is formed.
  if (!vrx::CheckDataPath(name) || length < 0 || static_cast<size_t>(length) >= sizeof(path)) {
    thread->ScriptError("cutscene: invalid name (%s)", name);
    VRX_LOG(3, "cutscene: invalid name (%s)", name);
    return;
  }
  // The callback is installed before Load, so it is already on the player when loading begins.
  CutsceneCallback::InstallOn(player);
  player->Load(path);
}

void CommandEvent::ScpEventCutsceneStop(script::Thread* /*thread*/) {
  if (vrx::cutscene::Player* player = EventCutscenePlayer()) player->Stop();
}

void CommandEvent::ScpEventCutsceneBind(script::Thread* /*thread*/) {
  if (vrx::cutscene::Player* player = EventCutscenePlayer()) player->Bind();
}

void CommandEvent::ScpEventCutscenePlay(script::Thread* /*thread*/) {
  if (vrx::cutscene::Player* player = EventCutscenePlayer()) player->Play();
}

void CommandEvent::ScpEventCutsceneWait(script::Thread* thread) {
  vrx::cutscene::Player* player = EventCutscenePlayer();
  // The state is read afresh on each call; a player that has gone away ends the wait just as a
  // finished cutscene does.
  EventHold(thread, player != nullptr && player->IsPlaying());
}

}  // namespace tenvo::event
