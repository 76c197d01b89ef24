// The user implementation of this platform: there is one local user and nothing to track.
#pragma once

#include "core/user/user_manager.h"

namespace vrx::user {

class ManagerImplWin32 : public ManagerImpl {
 public:
  bool Initialize() override { return true; }
  void Finalize() override {}
  void Update(float) override {}
};

}  // namespace vrx::user
