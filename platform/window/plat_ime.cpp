/*
 * Hands out numbered input-method contexts and keeps the live ones in a static list, so destroying
 * one or setting its status succeeds only between its creation and its destruction. The remaining
 * calls ignore their arguments and give fixed answers.
 */
#include "platform/window/plat_ime.h"

#include <algorithm>
#include <vector>

namespace plat::window {
namespace {

struct ImeState {
  std::vector<ImeContext> live;
  ImeContext next = 0x30001;
};

ImeState& Ime() {
  static ImeState state;
  return state;
}

bool IsLive(ImeContext context) {
  const std::vector<ImeContext>& live = Ime().live;
  return std::find(live.begin(), live.end(), context) != live.end();
}

}  // namespace

bool ImmDisableIME(uint32_t) { return true; }

ImeContext ImmCreateContext() {
  ImeState& state = Ime();
  state.live.push_back(state.next);
  return state.next++;
}

bool ImmDestroyContext(ImeContext context) {
  std::vector<ImeContext>& live = Ime().live;
  const auto it = std::find(live.begin(), live.end(), context);
  if (it == live.end()) return false;
  live.erase(it);
  // Requests that the buffer be released once the last context is gone.
  if (live.empty()) live.shrink_to_fit();
  return true;
}

ImeContext ImmAssociateContext(WindowHandle, ImeContext) { return 0; }

bool ImmSetConversionStatus(ImeContext context, uint32_t, uint32_t) { return IsLive(context); }

uint32_t GetLiveImeContextCountForTests() { return static_cast<uint32_t>(Ime().live.size()); }

// Numbering restarts too, so a handle from before the reset can be issued again.
void ResetImeForTests() { Ime() = ImeState(); }

}  // namespace plat::window
