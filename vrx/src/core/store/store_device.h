// What the game asks of the store about the device it runs on and its overlay, whatever store
// back-end runs.
#pragma once

namespace vrx::store {

// The store's device query: true only when the store manager exists, has started, and the
// query answers yes.
bool IsDeviceQueryTrue();

// True while the store's overlay is shown over the game (false without a started store manager).
bool IsOverlayActive();

}  // namespace vrx::store
