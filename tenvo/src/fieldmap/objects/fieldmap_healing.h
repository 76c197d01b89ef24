// The healing-device behaviour of a map object (kind 3): inert until a script activates it with
// the two values the player's use passes to "system.HealObjProcess", the scenario flag set once
// the leader comes near while the minimap shows the device, its examine label and its icon.
#pragma once

#include <cstdint>

#include "core/text/vrx_hash.h"
#include "core/templates/vrx_state_machine.h"
#include "fieldmap/objects/fieldmap_object_behavior.h"

namespace tenvo::fieldmap {

class LookPoint;

class HealMachineBehavior : public ObjectBehavior {
 public:
  enum State : int32_t { kStateInert = 0, kStateUnused = 1, kStateWait = 2, kStateCount };
  // The examine label's text key, "TXT_HEAL_MACHINE".
  static constexpr uint32_t kLabelKeyHash = vrx::NameHash("TXT_HEAL_MACHINE");

  static constexpr int32_t kIconHealMachine = 410;
  static constexpr uint32_t kVoiceHealMachine = 5;
  // The leader notices the device within these reaches.
  static constexpr float kNoticeHeight = 3.0f;
  static constexpr float kNoticeDistanceSquared = 25.0f;

  // A static device logs and still works.
  explicit HealMachineBehavior(ObjectActor* owner);

  void Update(float dt) override;
  // The look point follows the object's Disabled flag.
  void OnFlagsChanged(uint32_t oldFlags, uint32_t newFlags) override;
  // 410 unless the object is disabled.
  int32_t GetMiniMapIconId() const override;
  bool HasMiniMapIcon() const override { return true; }
  // The activated device notices the leader who comes near while the minimap shows its icon:
  // a voice line and the noticed flag, once.
  void CheckNotice();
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

inline constexpr char kMessageStaticHealMachine[] = "回復装置が静的インスタンスです。正常に動作しません(obj = %s)";

}  // namespace tenvo::fieldmap
