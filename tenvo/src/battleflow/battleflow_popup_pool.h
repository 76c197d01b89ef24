// The battle's damage pop-ups: one pool of records made with the manager and reused by every
// battle. What a pop-up shows and how it moves come with the damage pop-ups.
#pragma once

#include <cstdint>

namespace tenvo::battle {

class PopupPool {
 public:
  static constexpr uint32_t kRecordCount = 256;

  struct Record {
    bool active = false;
  };

  // Every pop-up goes (an event begins, the battle resets).
  void ReleaseAll() {
    for (Record& record : records) record.active = false;
  }

  Record records[kRecordCount];
};

}  // namespace tenvo::battle
