// The scenario flags and the global work as the modules below the script manager read them. The
// script manager keeps both (script/manager/script_manager.h) and installs its access here when it
// is made; the data tables test flags through these calls, so that they need not include the script
// module, whose commands in turn read the tables.
//
// The scenario module holds what the script and event managers, which sit high, publish to the
// modules below them: these flags and the running event's kind and hooks
// (scenario/scenario_event_kind_link.h).
#pragma once

#include <cstdint>

namespace tenvo::scenario {

// The script manager's answers; each looks up the published manager when called.
struct Store {
  bool (*available)() = nullptr;
  bool (*getFlag)(uint32_t flag) = nullptr;
  bool (*checkFlags)(const uint16_t* set, uint32_t setCount, const uint16_t* clear, uint32_t clearCount) = nullptr;
  uint32_t (*getGlobalWork)(uint32_t index) = nullptr;
  void (*setFlag)(uint32_t flag) = nullptr;
  void (*setGlobalWork)(uint32_t index, uint32_t value) = nullptr;
  // Bit 0 of the chara's general talk byte; or-ing bits into it.
  bool (*getTalkFlag)(uint32_t chrId) = nullptr;
  void (*setTalkFlags)(uint32_t chrId, uint8_t bits) = nullptr;
  void (*clearFlag)(uint32_t flag) = nullptr;
};

// Installs the store (static storage).
void InstallStore(const Store* store);

// True while a script manager is published.
bool IsAvailable();
// The flag; false without a script manager (numbers of 0x8000 or more are logged by the store).
bool GetFlag(uint32_t flag);
// Every flag of `set` is set and no flag of `clear`; false without a script manager.
bool CheckFlags(const uint16_t* set, uint32_t setCount, const uint16_t* clear, uint32_t clearCount);
// The global work's script value; the integer 0 without a script manager.
uint32_t GetGlobalWork(uint32_t index);
// Sets the flag; nothing without a script manager (numbers of 0x8000 or more are logged by the
// store).
void SetFlag(uint32_t flag);
// Clears the flag, likewise.
void ClearFlag(uint32_t flag);
// Stores the script value in the global work; nothing without a script manager (indices of 256
// or more are logged by the store).
void SetGlobalWork(uint32_t index, uint32_t value);
// Bit 0 of the chara's general talk byte, and or-ing bits into that byte; false and nothing
// without a script manager (ids of 0x10000 or more are logged by the store).
bool GetTalkFlag(uint32_t chrId);
void SetTalkFlags(uint32_t chrId, uint8_t bits);

}  // namespace tenvo::scenario
