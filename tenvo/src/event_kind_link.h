// The kind of the running event as modules below the event manager read it (the event manager
// includes the script module, whose commands ask whether an event runs). The event manager
// installs its query while it exists.
#pragma once

#include <cstdint>

namespace tenvo::eventlink {

using KindQuery = uint32_t (*)(const void* manager);

// Makes `manager` the one asked; the last installed wins.
void Install(const void* manager, KindQuery query);
// Removes `manager` when it is the one installed.
void Uninstall(const void* manager);
// The current event kind; 0 (no event) without an event manager.
uint32_t CurrentKind();

}  // namespace tenvo::eventlink
