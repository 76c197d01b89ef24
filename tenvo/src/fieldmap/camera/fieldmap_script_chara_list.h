// A script's list of charas as the camera framings take it: each entry a chara and a flag byte,
// and flagged entries do not count. It sits below both the script commands that fill it and the
// field camera that reads it, since the script module already includes the field map.
#pragma once

#include <cstdint>

namespace tenvo::chara {
class Actor;
}

namespace tenvo::script {

struct CharaList {
  static constexpr uint32_t kCapacity = 32;

  struct Entry {
    chara::Actor* chara = nullptr;
    uint8_t flag = 0;
  };

  // Appends an entry; false when the list is full.
  bool Add(chara::Actor* chara, uint8_t flag = 0) {
    if (count >= kCapacity) return false;
    entries[count++] = Entry{chara, flag};
    return true;
  }
  // Whether an entry counts: it names a chara and carries no flag.
  bool Counts(uint32_t index) const { return index < count && entries[index].chara != nullptr && entries[index].flag == 0; }

  Entry entries[kCapacity];
  uint32_t count = 0;
};

}  // namespace tenvo::script
