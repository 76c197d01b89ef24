// The healing-device behaviour of a map object (kind 3): inert until a script activates it with
// the two values the player's use passes to "system.HealObjProcess", the scenario flag set once
// the leader notices it, and its examine label. Noticing the leader comes with the field's
// characters and the minimap.
#pragma once

#include <cstdint>

#include "core/vrx_hash.h"
#include "core/vrx_state_machine.h"
#include "fieldmap/fieldmap_object_behavior.h"

namespace tenvo::fieldmap {

class LookPoint;

class HealMachineBehavior : public ObjectBehavior {
 public:
  enum State : int32_t { kStateInert = 0, kStateUnused = 1, kStateWait = 2, kStateCount };
  // The examine label's text key, "TXT_HEAL_MACHINE".
  static constexpr uint32_t kLabelKeyHash = vrx::NameHash("TXT_HEAL_MACHINE");

  explicit HealMachineBehavior(ObjectActor* owner);

  void Update(float dt) override;
  // The look point follows the object's Disabled flag.
  void OnFlagsChanged(uint32_t oldFlags, uint32_t newFlags) override;
  // Stores the two values and the noticed flag, gives the examine label the key "TXT_HEAL_MACHINE"
  // and its text from the text table ("" without one), and starts the device's wait state afresh.
  void Activate(int32_t first, uint32_t flag, int32_t second);
  int32_t GetState() const { return states.GetCurrentState(); }

  vrx::StateMachine<HealMachineBehavior, kStateCount> states;
  // The look point the player uses the device through; the field scene owns it. Null when none.
  LookPoint* lookPoint = nullptr;
  int32_t processArg1 = 0;
  int32_t processArg2 = 0;
  uint32_t noticedFlag = 0;
  // The examine label: its text key's name hash (0 until activated) and text.
  uint32_t labelKeyHash = 0;
  const char* labelText = "";
};

}  // namespace tenvo::fieldmap
