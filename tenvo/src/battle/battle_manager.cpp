#include "battle/battle_manager.h"

#include <new>

#include "battle/battle_field_battle.h"
#include "battle/battle_hud.h"
#include "battle/battle_turn_state.h"
#include "core/debug/debug_print.h"

namespace tenvo::battle {

Manager::~Manager() { Finalize(); }

bool Manager::Initialize() {
  if (fieldBattle == nullptr) fieldBattle = new (std::nothrow) FieldBattle;
  if (fieldBattle == nullptr) {
    VRX_LOG(3, "battle::Manager::Initialize: no memory for the field battle");
    return false;
  }
  if (hud == nullptr) hud = new (std::nothrow) Hud;
  if (hud == nullptr) {
    VRX_LOG(3, "battle::Manager::Initialize: no memory for the HUD");
    return false;
  }
  return true;
}

void Manager::Finalize() {
  delete fieldBattle;
  fieldBattle = nullptr;
  delete hud;
  hud = nullptr;
  delete turnState;
  turnState = nullptr;
  DeleteFieldMonsters();
}

}  // namespace tenvo::battle
