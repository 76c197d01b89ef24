// The collision pass's broad phase: finds the pairs of the frame's colliders that the pass tests,
// without testing every pair. Swept movers meet only movers whose swept bounds overlap theirs,
// found by sorting them along one axis and sweeping; every other collider is paired with all the
// colliders it may meet, whatever the distance, as the pass asks: those whose group meets its mask
// or whose mask meets its group, found through bit sets of the colliders by group and mask bit. The pairs come out in the order
// of their indices, so that the pass pushes in the same order as when every pair was tested.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"

namespace vrx {

class Collider;

class SceneBroadPhase {
 public:
  // A pair of indices into the colliders given, first below second, packed for sorting.
  static uint64_t Key(uint32_t first, uint32_t second) { return (static_cast<uint64_t>(first) << 32) | second; }
  static uint32_t First(uint64_t key) { return static_cast<uint32_t>(key >> 32); }
  static uint32_t Second(uint64_t key) { return static_cast<uint32_t>(key); }

  // Every pair (i, j), i < j, of `colliders` that may meet (scene_collision::MayMeet), whose
  // effective owners differ and, when both are swept movers (moving category, neither never
  // pushed), whose swept bounds overlap; sorted by i, then j. The storage is kept from call to
  // call, so a frame like the last one allocates nothing.
  const Array<uint64_t>& FindPairs(const Array<Collider*>& colliders);

 private:
  struct Mover {
    float min = 0.0f;
    float max = 0.0f;
    uint32_t index = 0;
  };
  // What the pairing reads of a collider, copied side by side: the pairing of every other
  // collider with all the rest reads these many times a frame.
  struct Entry {
    const void* owner = nullptr;
    uint32_t category = 0;
    uint32_t flags = 0;
    uint32_t group = 0;
    uint32_t mask = 0;
    bool swept = false;
  };

  static constexpr uint32_t kMaskBits = 32;

  // The bit sets of the colliders whose group, and whose mask, has each bit; false when there is
  // no memory for them.
  bool IndexGroupsAndMasks();
  void SweepMovers(const Array<Collider*>& colliders);
  void PairOthers();
  void Consider(uint32_t a, uint32_t b);

  Array<Mover> movers_;
  Array<uint32_t> others_;
  Array<Entry> entries_;
  // Row b of each holds one bit per collider, `words_` words a row.
  Array<uint64_t> groupBits_;
  Array<uint64_t> maskBits_;
  Array<uint64_t> candidates_;
  uint64_t words_ = 0;
  Array<uint64_t> pairs_;
};

}  // namespace vrx
