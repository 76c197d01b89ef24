#include "battle/battle_manager.h"

#include <new>

#include "battle/battle_field_battle.h"
#include "core/debug/debug_print.h"

namespace tenvo::battle {

Manager::~Manager() { Finalize(); }

bool Manager::Initialize() {
  if (fieldBattle == nullptr) fieldBattle = new (std::nothrow) FieldBattle;
  if (fieldBattle == nullptr) {
    VRX_LOG(3, "battle::Manager::Initialize: no memory for the field battle");
    return false;
  }
  return true;
}

void Manager::Finalize() {
  delete fieldBattle;
  fieldBattle = nullptr;
}

}  // namespace tenvo::battle
