/*
 * Keeps scenario flags as bits in one array and turns a number outside it into a log line instead
 * of a memory access. Function lookup and synchronous calls give fixed failure results here, so
 * callers must handle a null script and an integer 0.
 */
#include "script/script_manager.h"

#include "core/debug/debug_print.h"

namespace tenvo::script {

bool Manager::CheckScenarioFlagRange(uint32_t flag) {
  if (flag < kScenarioFlagLimit) return true;
  VRX_LOG(3, "シナリオフラグ範囲外アクセス");
  return false;
}

bool Manager::GetScenarioFlag(uint32_t flag) const {
  if (!CheckScenarioFlagRange(flag)) return false;
  // Flag 10 lies in byte 1 under the mask 1 << 2 = 4.
  return (scenarioFlags[flag >> 3] & (1u << (flag & 7))) != 0;
}

void Manager::SetScenarioFlag(uint32_t flag) {
  if (!CheckScenarioFlagRange(flag)) return;
  scenarioFlags[flag >> 3] = static_cast<uint8_t>(scenarioFlags[flag >> 3] | (1u << (flag & 7)));
}

vrx::script::Script* Manager::FindFunction(const char*, uint32_t, uint32_t* functionIndex) {
  if (functionIndex != nullptr) *functionIndex = kNoFunction;
  return nullptr;
}

void Manager::CallFunctionSync(chara::Actor*, uint32_t* result, vrx::script::Script*, uint32_t, const uint32_t*,
                               uint32_t) {
  VRX_LOG(3, "script::Manager::CallFunctionSync: the script virtual machine is not available");
  if (result != nullptr) *result = kScriptIntegerZero;
}

}  // namespace tenvo::script
