// The collision pass's broad phase: finds the pairs of the frame's colliders that the pass tests,
// without testing every pair. Swept movers meet only movers whose swept bounds overlap theirs,
// found by sorting them along one axis and sweeping (or, for a handful of boxes against another
// handful, testing each with each). Two colliders that do not sweep (static,
// no-push and never-pushed ones) stand still through the whole pass, which settles any pair of
// them whose bounds are apart before it tests it: they meet only when their bounds overlap, found
// by the same sweep over their bounds. A collider that does not sweep is paired with every swept
// mover it may meet, whatever the distance, as the pass asks: those whose group meets its mask or
// whose mask meets its group, found through bit sets of the movers by group and mask bit. The
// pairs come out in the order of their indices, so that the pass pushes in the same order as when
// every pair was tested.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"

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
  // pushed), whose swept bounds overlap, and when neither is, whose bounds overlap; sorted by i,
  // then j. The storage is kept from call to call, so a frame like the last one allocates nothing.
  const Array<uint64_t>& FindPairs(const Array<Collider*>& colliders);

 private:
  // A box's extent along the sweep's axis.
  struct Interval {
    float min = 0.0f;
    float max = 0.0f;
    uint32_t index = 0;
    uint32_t kind = 0;
  };
  // Colliders alike in all that decides whether two may meet (scene_collision::MayMeet): being
  // static, group, mask and being a keep-inside volume. Two kinds that cannot meet are never
  // swept against each other, so that colliders that meet none of their own kind, as the
  // particles of effects, cost nothing however close they crowd.
  struct Kind {
    uint32_t category = 0;
    uint32_t flags = 0;
    uint32_t group = 0;
    uint32_t mask = 0;
    uint64_t first = 0;
    uint64_t count = 0;
    // Where the next of its intervals goes in `byKind_`, and whether its run is in sweep order.
    uint64_t placed = 0;
    bool sorted = false;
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
  // Past this many kinds in one sweep, all are swept as one and each pair asks the rule itself.
  static constexpr uint32_t kMaxKinds = 8;
  // Two runs are tested each box with each, without sorting them, when they make at most this
  // many pairs or one of them has at most this many boxes.
  static constexpr uint64_t kMaxPlainTests = 64;
  static constexpr uint64_t kMaxPlainRun = 4;

  // The bit sets of the swept movers whose group, and whose mask, has each bit; false when there
  // is no memory for them.
  bool IndexGroupsAndMasks();
  // Pairs the colliders of one sort (swept movers by their swept bounds, or the rest by their
  // bounds) whose boxes overlap.
  void SweepAndPair(const Array<Collider*>& colliders, bool swept);
  // The kind of a collider of this sweep, counted in; kMaxKinds when there are too many.
  uint32_t KindOf(const Entry& entry);
  // The overlapping pairs within one sorted run of `byKind_`, and between two.
  // Puts the kind's run of `byKind_` in sweep order, once per sweep.
  void SortRun(Kind& kind);
  // The overlapping pairs between two runs of `byKind_` (within one when `same`), testing each
  // box against each.
  template <typename BoxOf>
  void PairPlainly(const Interval* a, uint64_t countA, const Interval* b, uint64_t countB, bool same,
                   const BoxOf& boxOf);
  template <typename BoxOf>
  void SweepOne(const Interval* run, uint64_t count, const BoxOf& boxOf);
  template <typename BoxOf>
  void SweepTwo(const Interval* a, uint64_t countA, const Interval* b, uint64_t countB, const BoxOf& boxOf);
  void PairOthersWithMovers();
  void Consider(uint32_t a, uint32_t b);

  Array<Interval> sweep_;
  // The intervals of `sweep_` grouped by kind, each kind's run in the colliders' order.
  Array<Interval> byKind_;
  Kind kinds_[kMaxKinds];
  uint32_t kindCount_ = 0;
  // The axes the next sweeps run along.
  int sweptAxis_ = 0;
  int stillAxis_ = 0;
  Array<uint32_t> others_;
  uint64_t sweptCount_ = 0;
  Array<Entry> entries_;
  // Row b of each holds one bit per collider index, set for the swept movers, `words_` words a row.
  Array<uint64_t> groupBits_;
  Array<uint64_t> maskBits_;
  Array<uint64_t> candidates_;
  uint64_t words_ = 0;
  Array<uint64_t> pairs_;
};

}  // namespace vrx
