// The trophy implementation of this platform. Single achievements are not sent to the store; the
// list goes to a sink, which the composition root points at the store manager: it keeps the list
// and sets the completion achievement once every other one is achieved on the store.
#pragma once

#include <cstdint>

#include "core/trophy/trophy_manager.h"

namespace vrx::trophy {

class ManagerImplSteam : public ManagerImpl {
 public:
  // Receives the game's achievement list; it copies what it keeps.
  using AchievementListSink = void (*)(const AchievementRecord* records, uint32_t count);

  explicit ManagerImplSteam(AchievementListSink sink = nullptr) : sink_(sink) {}

  bool Initialize() override { return true; }
  void Finalize() override {}
  void Update(float) override {}
  // Sends nothing to the store and answers false.
  bool Unlock(uint32_t) override { return false; }
  // Hands the list to the sink; without one the list goes nowhere.
  void SetAchievementList(const AchievementRecord* records, uint32_t count) override;

 private:
  AchievementListSink sink_;
};

}  // namespace vrx::trophy
