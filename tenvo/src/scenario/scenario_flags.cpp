/*
 * Relays flag, global work and talk flag calls to the installed store. Each call first asks the
 * store whether it is available, so the answer follows the script manager as it comes and goes,
 * with no need to install again.
 */
#include "scenario/scenario_flags.h"

#include "core/script/script_value.h"

namespace tenvo::scenario {
namespace {

const Store* gStore = nullptr;

}  // namespace

void InstallStore(const Store* store) { gStore = store; }

// The store must fill in `available` and the three getters without a null test below; the setters
// and the talk flag hooks may stay null.
bool IsAvailable() { return gStore != nullptr && gStore->available(); }

bool GetFlag(uint32_t flag) { return IsAvailable() && gStore->getFlag(flag); }

bool CheckFlags(const uint16_t* set, uint32_t setCount, const uint16_t* clear, uint32_t clearCount) {
  return IsAvailable() && gStore->checkFlags(set, setCount, clear, clearCount);
}

uint32_t GetGlobalWork(uint32_t index) {
  // Callers get the raw word of a script value, so the fallback is the integer 0 in that encoding
  // and not a bare 0.
  return IsAvailable() ? gStore->getGlobalWork(index) : vrx::script::Value::FromInt(0).GetWord();
}

void SetFlag(uint32_t flag) {
  if (IsAvailable() && gStore->setFlag != nullptr) gStore->setFlag(flag);
}

void ClearFlag(uint32_t flag) {
  if (IsAvailable() && gStore->clearFlag != nullptr) gStore->clearFlag(flag);
}

void SetGlobalWork(uint32_t index, uint32_t value) {
  if (IsAvailable() && gStore->setGlobalWork != nullptr) gStore->setGlobalWork(index, value);
}

bool GetTalkFlag(uint32_t chrId) { return IsAvailable() && gStore->getTalkFlag != nullptr && gStore->getTalkFlag(chrId); }

void SetTalkFlags(uint32_t chrId, uint8_t bits) {
  if (IsAvailable() && gStore->setTalkFlags != nullptr) gStore->setTalkFlags(chrId, bits);
}

}  // namespace tenvo::scenario
