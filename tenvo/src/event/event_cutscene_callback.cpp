/*
 * Carries a cutscene player's track callbacks over to the game's managers. An actor handle is a
 * field chara passed as an untyped pointer: FindActor hands it out, and the actor calls cast it
 * back and ignore null. Nothing is stored between calls; each looks its manager up again and does
 * nothing, or answers 0, false or null, when there is none. SetPlaying raises the flag for an
 * external camera, SetCamera writes the views, and the closing SetPlaying drops the flag and syncs
 * from the last view written.
 */
#include "event/event_cutscene_callback.h"

#include <cstring>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/motion/chara_move_controller.h"
#include "core/cutscene/cutscene_player.h"
#include "core/text/vrx_string.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"

namespace tenvo::event {
namespace {

chara::Actor* Chara(void* actor) { return static_cast<chara::Actor*>(actor); }

// Null when there is no script manager; IsScriptRunning reads a null thread as not running.
script::Thread* ScriptThread() {
  script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr ? scripts->FindNamedThread(CutsceneCallback::kScriptThreadId) : nullptr;
}

}  // namespace

// A player that already has a callback keeps it, so a repeated call allocates nothing.
void CutsceneCallback::InstallOn(vrx::cutscene::Player* player) {
  if (player != nullptr && player->GetCallback() == nullptr) player->SetCallback(new CutsceneCallback);
}

void* CutsceneCallback::FindActor(int32_t chrid, const char* /*name*/, bool* created) {
  // Cleared before the lookup, so the caller reads false also when the field or the chara is
  // missing.
  if (created != nullptr) *created = false;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->FindChara(chrid) : nullptr;
}

void CutsceneCallback::ReleaseActor(void* actor) {
  // Only charas made for a track are released, and FindActor makes none.
  (void)actor;
}

void CutsceneCallback::OnActorBound(void* actor, const FuncList& functions) {
  // The track places the chara from now on: a move it was making stops where it is.
  (void)functions;
  chara::Actor* chara = Chara(actor);
  if (chara != nullptr && chara->moveController != nullptr) chara->moveController->Stop(0.0f);
}

void CutsceneCallback::OnActorUnbound(void* actor, const FuncList& functions) {
  (void)actor;
  (void)functions;
}

void CutsceneCallback::CallActorFunction(void* actor, const vrx::cutscene::track::Actor::FuncInfo* function,
                                         int32_t /*index*/) {
  chara::Actor* chara = Chara(actor);
  if (chara == nullptr || function == nullptr) return;
  chara->PlayAni(kAniThread, function->name.CStr(), kAniBlend, 1.0f, 0);
}

void CutsceneCallback::CallActorFunctionAlt(void* actor, const vrx::cutscene::track::Actor::FuncInfo* function,
                                            int32_t /*index*/) {
  chara::Actor* chara = Chara(actor);
  if (chara == nullptr || function == nullptr) return;
  chara->CallAniFunctionSync(function->name.CStr());
}

void CutsceneCallback::ResetActor(void* actor) {
  // A track starts over from the chara as it stands; its curves place it on the first update.
  (void)actor;
}

void CutsceneCallback::SetActorTransform(void* actor, const vmath::Vector3* position, const vmath::Quat* rotation,
                                         const vmath::Vector3* scale) {
  chara::Actor* chara = Chara(actor);
  if (chara == nullptr) return;
  vrx::Transform* transform = chara->GetTransform();
  if (position != nullptr) {
    // Saved before the new position is written; the other way round both would be equal and the
    // step of this update would be lost.
    transform->previousPosition = transform->position;
    transform->position = *position;
  }
  if (rotation != nullptr) {
    transform->rotation = *rotation;
    // Only the quaternion was written, so the stored Euler angles no longer match it.
    transform->eulerValid = false;
  }
  if (scale != nullptr) transform->scale = *scale;
  // Runs once after all the parts given; a part passed as null keeps its old value.
  chara->RefreshTransform();
}

void CutsceneCallback::SetPlaying(bool playing) {
  camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr) return;
  if (playing) {
    cameras->flags |= camera::Manager::kFlagExternalCamera;
    return;
  }
  // A stop without a start before it leaves the camera alone, with no sync.
  if ((cameras->flags & camera::Manager::kFlagExternalCamera) == 0) return;
  cameras->flags &= ~(camera::Manager::kFlagExternalCamera | camera::Manager::kFlagExternalCollision);
  // The event camera goes on from the cutscene's last view.
  cameras->SyncFromCamera();
}

void CutsceneCallback::SetCamera(const vrx::cutscene::CameraParam* camera) {
  camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr || camera == nullptr) return;
  // Only the view and the field of view are copied; the aspect and clip planes keep their values.
  cameras->camera.eye = camera->eye;
  cameras->camera.target = camera->lookAt;
  cameras->camera.up = camera->up;
  cameras->camera.fov = camera->fov;
}

uint64_t CutsceneCallback::LoadScript(const char* path) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || path == nullptr) return 0;
  // The base name: after the last folder, before the extension.
  const char* base = std::strrchr(path, '/');
  // For "map/ev01.x.bin" this gives "ev01.x.bin", and the loop below stops at the first dot,
  // leaving "ev01". A path without a slash is taken whole.
  base = base != nullptr ? base + 1 : path;
  vrx::StaticString<64> name;
  for (const char* c = base; *c != '\0' && *c != '.'; ++c) {
    // A name too long for the buffer is refused, so a cut name cannot match another script.
    if (!name.Append(*c)) return 0;
  }
  uint32_t index = script::kNoFunction;
  // The script's address is the handle, so a null result reads as 0 like the refusals above.
  return reinterpret_cast<uint64_t>(scripts->FindScriptFunction(name.CStr(), "", nullptr, &index, script::kOwnerKeyAny));
}

void CutsceneCallback::UnloadScript(uint64_t /*script*/) {
  // LoadScript only finds scripts their owners keep loaded.
}

bool CutsceneCallback::CallScript(const char* function) {
  script::Manager* scripts = script::Manager::GetInstance();
  // The null tests stand first, so the call is made only with a manager and a name.
  return scripts != nullptr && function != nullptr &&
         scripts->RunFunctionOnThread(kScriptThreadId, function, nullptr, nullptr, nullptr, 0);
}

bool CutsceneCallback::IsScriptRunning() {
  const script::Thread* thread = ScriptThread();
  return thread != nullptr && (thread->GetRunState() & vrx::script::ThreadState::kRunning) != 0;
}

void CutsceneCallback::CallScriptAlt(const char* function) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || function == nullptr) return;
  // The call needs a place for its result, which is then dropped.
  uint32_t result = 0;
  scripts->CallObjectFunctionSync(&result, function, nullptr);
}

}  // namespace tenvo::event
