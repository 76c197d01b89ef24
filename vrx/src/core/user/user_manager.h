// The user facade: one singleton forwarding to the platform's user implementation, which the
// framework initialises, updates every frame and finalises.
#pragma once

#include "core/app/vrx_platform_facade.h"

namespace vrx::user {

class ManagerImpl : public PlatformImpl {};

class Manager : public PlatformFacade<Manager, ManagerImpl> {
 public:
  using PlatformFacade::PlatformFacade;
};

}  // namespace vrx::user
