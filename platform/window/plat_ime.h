// Stand-in for the input-method calls. There is no input method here, so every call only answers
// as the system does; the contexts handed out are counted so that tests can see them released.
// Main thread only.
#pragma once

#include <cstdint>

#include "platform/window/plat_window_record.h"

namespace plat::window {

using ImeContext = uintptr_t;

// Switches the input method off for a thread (0: the calling one). True.
bool ImmDisableIME(uint32_t threadId);
// A new context; never 0.
ImeContext ImmCreateContext();
bool ImmDestroyContext(ImeContext context);
// Returns the context the window had before (0: none).
ImeContext ImmAssociateContext(WindowHandle window, ImeContext context);
// True for a live context.
bool ImmSetConversionStatus(ImeContext context, uint32_t conversion, uint32_t sentence);

// Test hooks.
uint32_t GetLiveImeContextCountForTests();
void ResetImeForTests();

}  // namespace plat::window
