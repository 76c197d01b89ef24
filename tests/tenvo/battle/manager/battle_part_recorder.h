// Test hook of the battle manager's parts: records each part made and released, and refuses the
// creation of one chosen part.
#pragma once

#include <utility>
#include <vector>

#include "battle/manager/battle_manager.h"

namespace battle_test {

struct PartRecorder {
  static inline std::vector<std::pair<tenvo::battle::ManagerPart, bool>> events;
  static inline tenvo::battle::ManagerPart failAt = tenvo::battle::ManagerPart::kCount;

  static bool Hook(tenvo::battle::ManagerPart part, bool create) {
    if (create && part == failAt) return false;
    events.emplace_back(part, create);
    return true;
  }
  // Installs the hook with an empty record and no refusal.
  static void Install() {
    events.clear();
    failAt = tenvo::battle::ManagerPart::kCount;
    tenvo::battle::Manager::partHook = &Hook;
  }
  static void Remove() { tenvo::battle::Manager::partHook = nullptr; }
};

}  // namespace battle_test
