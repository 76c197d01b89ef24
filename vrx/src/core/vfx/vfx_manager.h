// The framework's visual-effect singleton: effect data, instances and their rendering. The
// application creates it in its constructor and destroys it in its destructor; the game
// configures it at its initialisation.
#pragma once

#include "core/vrx_singleton.h"

namespace vrx::vfx {

class Manager : public Singleton<Manager> {
 public:
  Manager() = default;
  ~Manager() override = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;
};

}  // namespace vrx::vfx
