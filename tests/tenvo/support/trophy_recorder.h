// The platform's achievements for tests: a trophy implementation that records the list it was
// handed and every unlock asked of it.
#pragma once

#include <cstdint>
#include <vector>

#include "core/trophy/trophy_manager.h"

namespace trophy_recorder {

class RecordingTrophies : public vrx::trophy::ManagerImpl {
 public:
  bool Initialize() override { return true; }
  void Finalize() override {}
  void Update(float) override {}
  bool Unlock(uint32_t id) override {
    unlocked.push_back(id);
    return true;
  }
  void SetAchievementList(const vrx::trophy::AchievementRecord* records, uint32_t count) override {
    list.assign(records, records + count);
  }

  std::vector<uint32_t> unlocked;
  std::vector<vrx::trophy::AchievementRecord> list;
};

}  // namespace trophy_recorder
