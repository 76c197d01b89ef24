// The trophy implementation of this platform. Single achievements are not sent to the store; the
// store manager keeps the list and sets the completion achievement once every other one is
// achieved on the store.
#pragma once

#include "core/trophy/trophy_manager.h"

namespace vrx::trophy {

class ManagerImplSteam : public ManagerImpl {
 public:
  bool Initialize() override { return true; }
  void Finalize() override {}
  void Update(float) override {}
  // Sends nothing to the store and answers false.
  bool Unlock(uint32_t) override { return false; }
  // Stores the list in the store manager, which synchronises the completion achievement.
  void SetAchievementList(const AchievementRecord* records, uint32_t count) override;
};

}  // namespace vrx::trophy
