// The activity implementation of this platform: the system has no activity service to report to.
#pragma once

#include "core/activity/activity_manager.h"

namespace vrx::activity {

class ManagerImplWin32 : public ManagerImpl {
 public:
  bool Initialize() override { return true; }
  void Finalize() override {}
  void Update(float) override {}
};

}  // namespace vrx::activity
