// The game's owner of what scripts share: the scenario flags of the game state, and the calls of
// script functions by qualified name ("system.InitGame"). This is the part the application shell
// uses; the loaded scripts, command groups, named threads, talk flags and global work come with the
// script runtime, and until then no function name resolves.
#pragma once

#include <cstdint>

#include "core/vrx_singleton.h"

namespace vrx::script {
class Script;
}

namespace tenvo::chara {
class Actor;
}

namespace tenvo::script {

// Flags 0 to 0x7FFF exist.
inline constexpr uint32_t kScenarioFlagLimit = 0x8000;
inline constexpr uint32_t kScenarioFlagBytes = kScenarioFlagLimit / 8;
// The owner key that matches every loaded script.
inline constexpr uint32_t kOwnerKeyAny = 0xFFFF;
inline constexpr uint32_t kNoFunction = 0xFFFFFFFFu;
// The script value of the integer 0: what a call that cannot start answers.
inline constexpr uint32_t kScriptIntegerZero = 0x40000000u;

class Manager : public vrx::Singleton<Manager> {
 public:
  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // False with "シナリオフラグ範囲外アクセス" for a number above 0x7FFF.
  static bool CheckScenarioFlagRange(uint32_t flag);
  // Numbers above 0x7FFF are logged and not used (they read as not set).
  bool GetScenarioFlag(uint32_t flag) const;
  void SetScenarioFlag(uint32_t flag);

  // The script that defines the function of a qualified name ("group.function") among the
  // scripts of an owner (kOwnerKeyAny: every script), and its index; null with kNoFunction when
  // there is none. No script is loaded before the script runtime loads them, so every name
  // answers null for now.
  vrx::script::Script* FindFunction(const char* qualifiedName, uint32_t ownerKey, uint32_t* functionIndex);
  // Runs a function to its end on a temporary thread and gives the script value it returns, or
  // the integer 0 when the call did not start. Calls need the script runtime's virtual machine:
  // until it is there, every call fails with a message.
  void CallFunctionSync(chara::Actor* owner, uint32_t* result, vrx::script::Script* script, uint32_t functionIndex,
                        const uint32_t* arguments, uint32_t argumentCount);

  // Bit n is bit (n & 7) of byte n >> 3.
  uint8_t scenarioFlags[kScenarioFlagBytes] = {};
};

}  // namespace tenvo::script
