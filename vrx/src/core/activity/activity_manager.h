// The activity facade: one singleton forwarding to the platform's activity implementation, which
// the framework initialises, updates every frame and finalises.
#pragma once

#include "core/app/vrx_platform_facade.h"

namespace vrx::activity {

class ManagerImpl : public PlatformImpl {};

class Manager : public PlatformFacade<Manager, ManagerImpl> {
 public:
  using PlatformFacade::PlatformFacade;
};

}  // namespace vrx::activity
