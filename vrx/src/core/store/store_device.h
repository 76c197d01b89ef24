// What the game asks of the store about the device it runs on, whatever store back-end runs.
#pragma once

namespace vrx::store {

// The store's device query: true only when the store manager exists, has started, and the
// query answers yes.
bool IsDeviceQueryTrue();

}  // namespace vrx::store
