// A scenario-flag store for the tests of modules below the script manager: the flags a test sets
// answer, every other one is clear. Install it in a test's set-up and remove it in its tear-down.
#pragma once

#include <cstdint>
#include <set>

#include "core/script/script_value.h"
#include "scenario/scenario_flags.h"

namespace scenario_test {

inline std::set<uint32_t>& Flags() {
  static std::set<uint32_t> flags;
  return flags;
}

// Installs the store with no flag set.
inline void InstallFlagStore() {
  static const tenvo::scenario::Store store = [] {
    tenvo::scenario::Store made;
    made.available = [] { return true; };
    made.getFlag = [](uint32_t flag) { return Flags().count(flag) != 0; };
    made.checkFlags = [](const uint16_t* set, uint32_t setCount, const uint16_t* clear, uint32_t clearCount) {
      for (uint32_t i = 0; i < setCount; ++i) {
        if (Flags().count(set[i]) == 0) return false;
      }
      for (uint32_t i = 0; i < clearCount; ++i) {
        if (Flags().count(clear[i]) != 0) return false;
      }
      return true;
    };
    // Every global work holds the integer 0.
    made.getGlobalWork = [](uint32_t) { return vrx::script::Value::FromInt(0).GetWord(); };
    return made;
  }();
  Flags().clear();
  tenvo::scenario::InstallStore(&store);
}

inline void RemoveFlagStore() { tenvo::scenario::InstallStore(nullptr); }

}  // namespace scenario_test
