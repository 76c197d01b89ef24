// The character group's remaining settings and queries: markers, existence, the armed state, the
// waits for delayed loads by id and by area, the interaction names, the ambient-occlusion
// direction, the NPC table's conditions and the eyes' jitter.
#include <cmath>
#include <cstdint>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "core/math/vrx_math.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/lighting/graphics_ssao.h"
#include "graphics/scene/graphics_scene_renderer.h"
#include "platform/plat_sync.h"
#include "platform/vectormath/vectormath.h"
#include "script/chara/script_command_chr.h"
#include "script/manager/script_thread.h"

namespace tenvo::script {
namespace {

// The interaction-name modes: all three names, or the first and third with the second emptied.
constexpr int32_t kExamineAllNames = 0;
constexpr int32_t kExamineFirstAndThird = 1;

bool NeedsDelayedLoad(const chara::Actor* chara) {
  return chara != nullptr && chara->delayLoadMode && !chara->loaded.load();
}

// The field for the first run of a delayed-load wait; null when the run is decided already: no
// field ends the wait, and a later run goes on until the field waits for no chara load (and, for
// the area, for no map object's).
fieldmap::Manager* BeginDelayLoadWait(Thread* thread, bool area) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr) {
    SetWaiting(thread, false);
    return nullptr;
  }
  if (!IsWaiting(thread)) return field;
  SetWaiting(thread, field->HasCharaLoadWaits() || (area && !field->IsDelayLoadComplete()));
  return nullptr;
}

}  // namespace

void CommandChr::ScpChrHideMarkers(Thread* thread) {
  if (chara::Actor* chara = ArgChara(thread, 1)) chara->HideMarkers();
}

void CommandChr::ScpChrExists(Thread* thread) { thread->SetResultInt(ArgChara(thread, 1) != nullptr ? 1 : 0); }

void CommandChr::ScpChrIsArmed(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  thread->SetResultInt(chara != nullptr && chara->IsArmed() ? 1 : 0);
}

void CommandChr::ScpChrWaitDelayLoad(Thread* thread) {
  fieldmap::Manager* field = BeginDelayLoadWait(thread, false);
  if (field == nullptr) return;
  for (uint32_t k = 1; k <= thread->GetArgCount(); ++k) {
    chara::Actor* chara = field->FindChara(thread->GetArgInt(k));
    if (NeedsDelayedLoad(chara)) field->WaitCharaLoad(chara);
  }
  SetWaiting(thread, true);
}

void CommandChr::ScpChrWaitDelayLoadArea(Thread* thread) {
  fieldmap::Manager* field = BeginDelayLoadWait(thread, true);
  if (field == nullptr) return;
  const vmath::Vector3 centre(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgFloat(3));
  const float radius = thread->GetArgFloat(4);
  const float heightTolerance = thread->GetArgFloat(5);
  {
    plat::ScopedLock lock(field->charaListLock);
    for (chara::Actor* chara : field->charas) {
      if (!NeedsDelayedLoad(chara)) continue;
      const vmath::Vector3& at = chara->GetTransform()->position;
      const float dx = at.x - centre.x;
      const float dz = at.z - centre.z;
      if (std::fabs(at.y - centre.y) <= heightTolerance && dx * dx + dz * dz <= radius * radius) {
        field->WaitCharaLoad(chara);
      }
    }
  }
  SetWaiting(thread, true);
}

void CommandChr::ScpChrSetExamineFunction(Thread* thread) {
  const int32_t mode = thread->GetArgInt(1);
  chara::Actor* chara = ArgChara(thread, 2);
  if (chara == nullptr) return;
  if (mode == kExamineAllNames) {
    chara->SetEventFunctions(thread->GetArgString(3), thread->GetArgString(4), thread->GetArgString(5));
  } else if (mode == kExamineFirstAndThird) {
    chara->SetEventFunctions(thread->GetArgString(3), "", thread->GetArgString(4));
  }
}

void CommandChr::ScpChrSetAODirection(Thread* thread) {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  graphics::SSAORenderer* ssao = field != nullptr ? field->sceneRenderer.GetSSAO() : nullptr;
  if (ssao == nullptr) return;
  const vmath::Vector3 direction(thread->GetArgFloat(1), thread->GetArgFloat(2), thread->GetArgFloat(3));
  ssao->SetLightVector(direction);
}

void CommandChr::ScpChrIsNpcActive(Thread* thread) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const bool active = field != nullptr && field->IsNpcRowActive(static_cast<uint32_t>(thread->GetArgInt(1)));
  thread->SetResultInt(active ? 1 : 0);
}

void CommandChr::ScpChrSetEyeJitter(Thread* thread) {
  const chara::Actor* chara = ArgChara(thread, 1);
  chara::FaceController* face = chara != nullptr ? chara->faceController : nullptr;
  if (face == nullptr) return;
  face->jitterAmplitude = vrx::Vector2(thread->GetArgFloat(2), thread->GetArgFloat(3));
  face->jitterInterval = vrx::Vector2(thread->GetArgFloat(4), thread->GetArgFloat(5));
}

void CommandChr::SetMiscHandlers() {
  Bind(kHideMarkers, &CommandChr::ScpChrHideMarkers);
  Bind(kExists, &CommandChr::ScpChrExists);
  Bind(kIsArmed, &CommandChr::ScpChrIsArmed);
  Bind(kWaitDelayLoad, &CommandChr::ScpChrWaitDelayLoad);
  Bind(kWaitDelayLoadArea, &CommandChr::ScpChrWaitDelayLoadArea);
  Bind(kSetExamineFunction, &CommandChr::ScpChrSetExamineFunction);
  Bind(kSetAODirection, &CommandChr::ScpChrSetAODirection);
  Bind(kIsNpcActive, &CommandChr::ScpChrIsNpcActive);
  Bind(kSetEyeJitter, &CommandChr::ScpChrSetEyeJitter);
}

}  // namespace tenvo::script
