// The battle manager's members that make and release the flow's parts and read the charas' state:
// the parts the battle data cannot see (pop-ups, escape gauge, waves, brave attack, skip, S-craft
// space, camera, chara UI slots) and the settled test over the battle charas.
#include "battleflow/battleflow_manager.h"

#include <new>

#include "battle/battle_manager.h"
#include "battle/battle_object.h"
#include "battleflow/battleflow_brave_attack.h"
#include "battleflow/battleflow_camera_controller.h"
#include "battleflow/battleflow_chara.h"
#include "battleflow/battleflow_chara_ui.h"
#include "battleflow/battleflow_escape_gauge.h"
#include "battleflow/battleflow_popup_pool.h"
#include "battleflow/battleflow_scraft_space.h"
#include "battleflow/battleflow_skip_action.h"
#include "battleflow/battleflow_wave_controller.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"

namespace tenvo::battle {
namespace {

// The names stand in the order of the ManagerPart values from kPopups on, because FlowPartName
// indexes by the distance from kPopups. A new part needs its name at the matching place.
const char* const kFlowPartNames[] = {"damage pop-ups", "escape gauge", "wave controller", "brave attack",
                                      "skip controller", "S-craft space", "battle camera", "chara UI slots"};

const char* FlowPartName(ManagerPart part) {
  return kFlowPartNames[static_cast<int32_t>(part) - static_cast<int32_t>(ManagerPart::kPopups)];
}

// A part that already exists is kept and counts as success, so a repeated call only makes what is
// lacking. A refusal by MayCreatePart and a failed allocation both leave the pointer null and end
// in the same message.
template <typename T>
bool MakeFlowPart(T*& part, ManagerPart which) {
  if (part != nullptr) return true;
  if (Manager::MayCreatePart(which)) part = new (std::nothrow) T;
  if (part != nullptr) return true;
  VRX_LOG(3, kMessagePartNotMade, FlowPartName(which));
  return false;
}

template <typename T>
void ReleaseFlowPart(T*& part, ManagerPart which) {
  // PartReleased is reported only for a part that existed, so a second release does nothing.
  if (part == nullptr) return;
  delete part;
  part = nullptr;
  Manager::PartReleased(which);
}

// Battle-chara states a fallen chara may rest in.
bool IsRestingState(int32_t state) { return state == 0 || (state >= 38 && state <= 43); }

}  // namespace

bool InitializeFlowParts(Manager& manager) {
  // The chain stops at the first part that cannot be made. The parts made before it stay until
  // FinalizeFlowParts, which passes over the null ones.
  return MakeFlowPart(manager.popups, ManagerPart::kPopups) &&
         MakeFlowPart(manager.escapeGauge, ManagerPart::kEscapeGauge) &&
         MakeFlowPart(manager.waves, ManagerPart::kWaves) &&
         MakeFlowPart(manager.braveAttack, ManagerPart::kBraveAttack) &&
         MakeFlowPart(manager.skipAction, ManagerPart::kSkipAction) &&
         MakeFlowPart(manager.scraftSpace, ManagerPart::kSCraftSpace) &&
         MakeFlowPart(manager.camera, ManagerPart::kCamera) &&
         MakeFlowPart(manager.charaUi, ManagerPart::kCharaUi);
}

void FinalizeFlowParts(Manager& manager) {
  // The charas are deleted first, while the flow's parts still exist for anything their removal
  // touches.
  manager.RemoveAllCharas();
  ReleaseFlowPart(manager.popups, ManagerPart::kPopups);
  ReleaseFlowPart(manager.escapeGauge, ManagerPart::kEscapeGauge);
  ReleaseFlowPart(manager.waves, ManagerPart::kWaves);
  ReleaseFlowPart(manager.braveAttack, ManagerPart::kBraveAttack);
  ReleaseFlowPart(manager.skipAction, ManagerPart::kSkipAction);
  ReleaseFlowPart(manager.scraftSpace, ManagerPart::kSCraftSpace);
  ReleaseFlowPart(manager.camera, ManagerPart::kCamera);
  ReleaseFlowPart(manager.charaUi, ManagerPart::kCharaUi);
}

// Settled means that no listed chara objects. With an empty list the answer is true even while a
// skip runs, since the skip is only looked at inside the loop.
bool IsBattleSettled(const Manager& manager) {
  const bool skipIdle = manager.skipAction == nullptr || manager.skipAction->IsIdle();
  plat::ScopedLock lock(manager.battleLock);
  for (const Chara* chara : manager.charas) {
    const int32_t state = chara->GetState();
    const Object* object = chara->GetObject();
    // A fallen chara outside the resting states, say in state 5, holds the battle open unless its
    // actor is disabled.
    if (object != nullptr && object->IsDead() && !IsRestingState(state)) {
      const bool hidden = chara->actor != nullptr && (chara->actor->charaFlags & chara::CharaFlags::kDisabled) != 0;
      if (!hidden) return false;
    }
    // State 41 is also a resting state, so a fallen chara in it passes the test above and is held
    // back here.
    if (state == 41 || state == 46) return false;
    if (!skipIdle) return false;
    if (chara->actionFinished == 0) return false;
  }
  return true;
}

}  // namespace tenvo::battle
