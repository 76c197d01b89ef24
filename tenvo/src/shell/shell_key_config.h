// The player's key bindings: for every game action up to two keyboard or mouse inputs, as key
// indices (a compact numbering of its own), and for most actions one pad button. Read from and
// written to the "KeyConfig" section of the settings file, edited in place by the option menu,
// which also asks it for bindings that clash.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"

namespace vrx {
class JSONImpl;
}

namespace tenvo {

struct KeyBinding {
  int32_t key = 126;        // key index of the first input
  int32_t keySub = 126;     // key index of the second input
  int32_t padButton = -1;   // pad code, -1 for none
  int32_t alias = -1;       // position in the extended table of the action whose key this one uses
};

// One side of a clash: the action and which of its inputs (1 the key, 0 the second one).
struct DuplicateBinding {
  int32_t action;
  uint8_t primary;
};

class KeyConfig {
 public:
  static constexpr int32_t kNoKey = 126;  // stored for no input
  static constexpr uint32_t kBasicCount = 20;     // actions 0-19
  static constexpr uint32_t kExtendedCount = 70;  // actions 20-89, at position action - 20
  static constexpr int32_t kActionCount = 90;
  static constexpr int32_t kVersion = 100;

  // Both tables refilled with unbound records, then the defaults.
  void ResetKeyConfig();

  // The binding of an action (0-89) as the game uses it: an extended action's key follows its
  // alias, and the decide and cancel actions take the confirm button of the input system and
  // the other one of 264 and 265. An action outside the tables has no binding.
  KeyBinding GetBinding(int32_t action) const;
  // Whether the input singleton holds either key of the action's binding or its pad button.
  bool IsHeld(int32_t action) const;
  // The stored record of an action, for the option menu to change; null outside the tables.
  KeyBinding* GetRecord(int32_t action);
  const KeyBinding* GetRecord(int32_t action) const;

  // The action's name in the settings file; null for an action the file does not name.
  static const char* GetActionName(int32_t action);
  // The input code of a key index, or -1 for none (also for any index outside the table).
  static int32_t KeyIndexToKeyCode(int32_t keyIndex);

  // Writes the "KeyConfig" member into the settings root object being written; 0 on success.
  int32_t WriteKeyConfig(vrx::JSONImpl& settings) const;
  // Reads the "KeyConfig" member of the settings root object. A section that is not of this
  // version is ignored whole; members of the wrong type, and key indices without an input code,
  // count as absent. A set that leaves decide, cancel, the camp menu or a menu direction without
  // any key would lock the player out of the menus: it is refused whole, the defaults apply and
  // one line names `fileName` and the action. False when refused.
  bool ReadKeyConfig(const vrx::JSONImpl& settings, const char* fileName);

  // Fills `out` with both sides of every clash within the groups of actions that are used
  // together, and with the menu actions bound to Escape or Enter, which the menus keep; true
  // when there is any. An unbound input clashes with nothing.
  bool FindDuplicateBinding(vrx::Array<DuplicateBinding>& out) const;

  vrx::FixedArray<KeyBinding, kBasicCount> basic;
  vrx::FixedArray<KeyBinding, kExtendedCount> extended;
};

}  // namespace tenvo
