/*
 * Gathers the state bits of one menu direction or zoom from the devices that can give it. The pad
 * code picks a table entry whose action leads to the player's bindings; the states of code, keys
 * and button are ORed, and the stick code is tried last.
 */
#include "messagelog/messagelog_input.h"

#include "core/input/input.h"
#include "messagelog/messagelog_link.h"
#include "shell/shell_key_config.h"

namespace tenvo::messagelog {
namespace {

constexpr int32_t kNoSecondPadCode = -1;
constexpr int32_t kNoBoundPadButton = -1;

struct MenuDirectionCode {
  int32_t padCode;
  int32_t action;  // of the key configuration
  int32_t secondPadCode;
};

// The second codes are the left stick's directions (281 up, then right, down, left).
constexpr MenuDirectionCode kMenuDirectionCodes[] = {
    {kPadMenuUp, 26, 281},                  // "menu_up"
    {kPadMenuDown, 27, 283},                // "menu_down"
    {kPadMenuLeft, 28, 284},                // "menu_left"
    {kPadMenuRight, 29, 282},               // "menu_right"
    {kPadMenuZoomOut, 79, kNoSecondPadCode},   // "menu_zoom_out"
    {kPadMenuZoomIn, 78, kNoSecondPadCode},    // "menu_zoom_in"
};

// A negative code or a missing input instance reads as 0, so callers can OR the result unchecked.
uint8_t InputStateOf(int32_t code, bool keys) {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && code >= 0 ? input->GetKeyState(code, keys) : 0;
}

}  // namespace

uint8_t GetMenuDirectionInput(int32_t padCode) {
  const MenuDirectionCode* entry = nullptr;
  for (const MenuDirectionCode& code : kMenuDirectionCodes) {
    if (code.padCode == padCode) entry = &code;
  }
  uint8_t state = InputStateOf(padCode, false);
  if (entry == nullptr) return state;
  if (const KeyConfig* keys = GetKeyConfig()) {
    const KeyBinding binding = keys->GetBinding(entry->action);
    for (const int32_t key : {binding.key, binding.keySub}) {
      if (key != KeyConfig::kNoKey) state |= InputStateOf(KeyConfig::KeyIndexToKeyCode(key), true);
    }
    if (binding.padButton != kNoBoundPadButton) state |= InputStateOf(binding.padButton, false);
  }
  // Runs only when the OR left no bit at all: a bound key that is merely held gives 0x4, and the
  // stick is then not read.
  if (state == 0 && entry->secondPadCode != kNoSecondPadCode) state = InputStateOf(entry->secondPadCode, false);
  return state;
}

}  // namespace tenvo::messagelog
