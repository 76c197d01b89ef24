// The trophy facade: one singleton forwarding to the platform's trophy implementation, which the
// game tells about its achievements and asks to unlock them.
#pragma once

#include <cstdint>

#include "core/app/vrx_platform_facade.h"

namespace vrx::trophy {

// One achievement as the game lists it: its API name (a constant string of the game) and whether
// it is the one that stands for having all the others.
struct AchievementRecord {
  const char* apiName = nullptr;
  bool isCompletion = false;
};

class ManagerImpl : public PlatformImpl {
 public:
  virtual bool Unlock(uint32_t achievementId) = 0;
  // Hands over the game's list, once at start; copied by implementations that keep it.
  virtual void SetAchievementList(const AchievementRecord* records, uint32_t count);
};

class Manager : public PlatformFacade<Manager, ManagerImpl> {
 public:
  using PlatformFacade::PlatformFacade;
};

}  // namespace vrx::trophy
