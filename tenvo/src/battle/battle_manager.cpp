/*
 * Makes and frees the parts the manager owns, looks up listed charas and formats text for two
 * optional log hooks. Initialize makes just the parts that are missing, so it can be called again;
 * after a failure, what it did make stays until Finalize. Finalize nulls each pointer it deletes,
 * so the destructor's own call deletes nothing twice.
 */
#include "battle/battle_manager.h"

#include <cstdarg>
#include <new>

#include "battle/battle_field_battle.h"
#include "battle/battle_flow_link.h"
#include "battle/battle_hud.h"
#include "battle/battle_turn_state.h"
#include "core/debug/debug_print.h"
#include "core/vrx_format.h"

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
  // The battle charas belong to the flow, which releases them.
  if (!charas.IsEmpty() || !standbyCharas.IsEmpty()) FlowFinalize(*this);
  delete fieldBattle;
  fieldBattle = nullptr;
  delete hud;
  hud = nullptr;
  delete turnState;
  turnState = nullptr;
  DeleteFieldMonsters();
}

// Compares addresses and never reads through `chara`, so a pointer to a chara that is gone can be
// tested. One lock spans both lists, so a chara moved between them under that lock isn't missed.
bool Manager::IsCharaListed(const Chara* chara) const {
  plat::ScopedLock lock(battleLock);
  for (const Chara* listed : charas) {
    if (listed == chara) return true;
  }
  for (const Chara* listed : standbyCharas) {
    if (listed == chara) return true;
  }
  return false;
}

namespace {

void Forward(void (*hook)(int32_t, const char*), int32_t level, const char* format, va_list arguments)
    VRX_PRINTF_FORMAT(3, 0);
void Forward(void (*hook)(int32_t, const char*), int32_t level, const char* format, va_list arguments) {
  char text[512];
  vrx::FormatTextV(text, sizeof text, format, arguments);
  // The text lives on this stack frame, so a hook that wants to keep it must copy it.
  hook(level, text);
}

}  // namespace

void Manager::TraceAI(int32_t level, const char* format, ...) const {
  if (traceHook == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  Forward(traceHook, level, format, arguments);
  va_end(arguments);
}

void Manager::BattleLog(int32_t level, const char* format, ...) {
  if (battleLogHook == nullptr) return;
  va_list arguments;
  va_start(arguments, format);
  Forward(battleLogHook, level, format, arguments);
  va_end(arguments);
}

}  // namespace tenvo::battle
