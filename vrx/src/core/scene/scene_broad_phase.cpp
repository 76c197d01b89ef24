// The collision pass's broad phase: sort and sweep, kind against kind, over the swept movers and
// over the colliders standing still, each of these paired with every swept mover it may meet.
#include "core/scene/scene_broad_phase.h"

#include <algorithm>
#include <bit>
#include <cfloat>
#include <cmath>

#include "core/collision/collision_collider.h"
#include "core/scene/scene_collision_util.h"
#include "platform/vectormath/vectormath.h"

namespace vrx {

namespace {

bool IsSwept(const Collider* collider) {
  return scene_collision::IsMovingCategory(collider) && (collider->flags & Collider::kFlagNeverPushed) == 0;
}

// A box with a NaN overlaps nothing (every comparison with it fails), and would break the sort.
bool HasNaN(const collision::AABB& box) {
  return std::isnan(box.min.x) || std::isnan(box.min.y) || std::isnan(box.min.z) || std::isnan(box.max.x) ||
         std::isnan(box.max.y) || std::isnan(box.max.z);
}

float AxisOf(const vmath::Vector3& v, int axis) { return axis == 0 ? v.x : (axis == 1 ? v.y : v.z); }

}  // namespace

const Array<uint64_t>& SceneBroadPhase::FindPairs(const Array<Collider*>& colliders) {
  pairs_.RemoveAll();
  others_.RemoveAll();
  sweptCount_ = 0;
  const uint64_t count = colliders.GetCount();
  if (count < 2 || !entries_.Resize(count)) return pairs_;
  for (uint64_t i = 0; i < count; ++i) {
    const Collider* collider = colliders[i];
    Entry& entry = entries_[i];
    entry.owner = scene_collision::EffectiveOwner(collider);
    entry.category = collider->category;
    entry.flags = collider->flags;
    entry.group = collider->group;
    entry.mask = collider->mask;
    entry.swept = IsSwept(collider);
    if (entry.swept) {
      ++sweptCount_;
    } else {
      others_.PushBack(static_cast<uint32_t>(i));
    }
  }
  if (sweptCount_ >= 2) SweepAndPair(colliders, true);
  if (others_.GetCount() >= 2) SweepAndPair(colliders, false);
  if (sweptCount_ != 0 && !others_.IsEmpty() && IndexGroupsAndMasks()) PairOthersWithMovers();
  std::sort(pairs_.begin(), pairs_.end());
  return pairs_;
}

bool SceneBroadPhase::IndexGroupsAndMasks() {
  const uint64_t count = entries_.GetCount();
  words_ = (count + 63) / 64;
  if (!groupBits_.Resize(kMaskBits * words_) || !maskBits_.Resize(kMaskBits * words_) ||
      !candidates_.Resize(words_)) {
    return false;
  }
  std::fill(groupBits_.begin(), groupBits_.end(), uint64_t{0});
  std::fill(maskBits_.begin(), maskBits_.end(), uint64_t{0});
  for (uint64_t i = 0; i < count; ++i) {
    if (!entries_[i].swept) continue;
    const uint64_t word = i / 64;
    const uint64_t bit = uint64_t{1} << (i % 64);
    for (uint32_t groups = entries_[i].group; groups != 0; groups &= groups - 1) {
      groupBits_[static_cast<uint64_t>(std::countr_zero(groups)) * words_ + word] |= bit;
    }
    for (uint32_t masks = entries_[i].mask; masks != 0; masks &= masks - 1) {
      maskBits_[static_cast<uint64_t>(std::countr_zero(masks)) * words_ + word] |= bit;
    }
  }
  return true;
}

void SceneBroadPhase::SweepAndPair(const Array<Collider*>& colliders, bool swept) {
  const auto boxOf = [&colliders, swept](uint32_t index) -> const collision::AABB& {
    return swept ? colliders[index]->sweptBounds : colliders[index]->bounds;
  };
  // The sweep runs along the axis over which the boxes spread furthest, where the fewest of
  // them share an interval. The pairs found do not depend on the axis, only the time taken: the
  // spread is measured while the boxes are read, for the next frame's sweep.
  int& axis = swept ? sweptAxis_ : stillAxis_;
  vmath::Vector3 low(FLT_MAX);
  vmath::Vector3 high(-FLT_MAX);
  sweep_.RemoveAll();
  kindCount_ = 0;
  bool oneKind = false;
  for (uint64_t i = 0; i < colliders.GetCount(); ++i) {
    const Entry& entry = entries_[i];
    if (entry.swept != swept) continue;
    const collision::AABB& box = boxOf(static_cast<uint32_t>(i));
    if (HasNaN(box)) continue;
    if (!box.IsEmpty()) {
      const vmath::Vector3 centre = (box.min + box.max) * 0.5f;
      low = vmath::Vector3(std::min(low.x, centre.x), std::min(low.y, centre.y), std::min(low.z, centre.z));
      high = vmath::Vector3(std::max(high.x, centre.x), std::max(high.y, centre.y), std::max(high.z, centre.z));
    }
    Interval interval;
    interval.min = AxisOf(box.min, axis);
    interval.max = AxisOf(box.max, axis);
    interval.index = static_cast<uint32_t>(i);
    interval.kind = KindOf(entry);
    oneKind = oneKind || interval.kind == kMaxKinds;
    sweep_.PushBack(interval);
  }
  const vmath::Vector3 spread = high - low;
  axis = 0;
  if (spread.y > AxisOf(spread, axis)) axis = 1;
  if (spread.z > AxisOf(spread, axis)) axis = 2;

  // Too many kinds are swept as one, each pair asking the rule itself.
  if (oneKind) {
    for (Interval& interval : sweep_) interval.kind = 0;
    kindCount_ = 1;
    kinds_[0].count = sweep_.GetCount();
  }
  // Kind by kind, each in the order of the colliders; a run is sorted for the sweep only when
  // one of its pairings is swept.
  uint64_t next = 0;
  for (uint32_t kind = 0; kind < kindCount_; ++kind) {
    kinds_[kind].first = next;
    kinds_[kind].placed = next;
    kinds_[kind].sorted = false;
    next += kinds_[kind].count;
  }
  if (!byKind_.Resize(sweep_.GetCount())) return;
  for (const Interval& interval : sweep_) byKind_[kinds_[interval.kind].placed++] = interval;
  for (uint32_t p = 0; p < kindCount_; ++p) {
    Kind& first = kinds_[p];
    for (uint32_t q = p; q < kindCount_; ++q) {
      Kind& second = kinds_[q];
      if (!oneKind && !scene_collision::MayMeet(&first, &second)) continue;
      // A few colliders against a few more are tested each with each: cheaper than the sort.
      const uint64_t tests = p == q ? first.count * (first.count - 1) / 2 : first.count * second.count;
      if (tests <= kMaxPlainTests || std::min(first.count, second.count) <= kMaxPlainRun) {
        PairPlainly(&byKind_[first.first], first.count, &byKind_[second.first], second.count, p == q, boxOf);
        continue;
      }
      SortRun(first);
      SortRun(second);
      if (p == q) {
        SweepOne(&byKind_[first.first], first.count, boxOf);
      } else {
        SweepTwo(&byKind_[first.first], first.count, &byKind_[second.first], second.count, boxOf);
      }
    }
  }
}

void SceneBroadPhase::SortRun(Kind& kind) {
  if (kind.sorted) return;
  kind.sorted = true;
  Interval* run = &byKind_[kind.first];
  std::sort(run, run + kind.count, [](const Interval& a, const Interval& b) {
    return a.min < b.min || (a.min == b.min && a.index < b.index);
  });
}

template <typename BoxOf>
void SceneBroadPhase::PairPlainly(const Interval* a, uint64_t countA, const Interval* b, uint64_t countB, bool same,
                                  const BoxOf& boxOf) {
  for (uint64_t i = 0; i < countA; ++i) {
    const Interval& first = a[i];
    for (uint64_t k = same ? i + 1 : 0; k < countB; ++k) {
      const Interval& second = b[k];
      // The intervals along the sweep's axis are read side by side, and reject most pairs.
      if (second.min > first.max || first.min > second.max) continue;
      if (scene_collision::Overlap(boxOf(first.index), boxOf(second.index))) Consider(first.index, second.index);
    }
  }
}

uint32_t SceneBroadPhase::KindOf(const Entry& entry) {
  const uint32_t category =
      entry.category == Collider::kCategoryStatic ? Collider::kCategoryStatic : Collider::kCategoryActor;
  const uint32_t flags = entry.flags & Collider::kFlagKeepInside;
  for (uint32_t kind = 0; kind < kindCount_; ++kind) {
    Kind& known = kinds_[kind];
    if (known.group == entry.group && known.mask == entry.mask && known.category == category && known.flags == flags) {
      ++known.count;
      return kind;
    }
  }
  if (kindCount_ == kMaxKinds) return kMaxKinds;
  Kind& added = kinds_[kindCount_];
  added.category = category;
  added.flags = flags;
  added.group = entry.group;
  added.mask = entry.mask;
  added.count = 1;
  return kindCount_++;
}

// Sorted by their lower ends, a box overlapping one before it starts before that one's upper
// end: the scan from each box stops at the first that starts past its end.
template <typename BoxOf>
void SceneBroadPhase::SweepOne(const Interval* run, uint64_t count, const BoxOf& boxOf) {
  for (uint64_t a = 0; a < count; ++a) {
    const Interval& first = run[a];
    const collision::AABB& box = boxOf(first.index);
    for (uint64_t b = a + 1; b < count && run[b].min <= first.max; ++b) {
      if (scene_collision::Overlap(box, boxOf(run[b].index))) Consider(first.index, run[b].index);
    }
  }
}

// The two runs merged in sweep order: each box scans the other run from the first of it that
// comes after it, so that every pair is met once, from its earlier box.
template <typename BoxOf>
void SceneBroadPhase::SweepTwo(const Interval* a, uint64_t countA, const Interval* b, uint64_t countB,
                               const BoxOf& boxOf) {
  const auto before = [](const Interval& x, const Interval& y) {
    return x.min < y.min || (x.min == y.min && x.index < y.index);
  };
  const auto scan = [this, &boxOf](const Interval& first, const Interval* run, uint64_t from, uint64_t count) {
    const collision::AABB& box = boxOf(first.index);
    for (uint64_t k = from; k < count && run[k].min <= first.max; ++k) {
      if (scene_collision::Overlap(box, boxOf(run[k].index))) Consider(first.index, run[k].index);
    }
  };
  uint64_t i = 0;
  uint64_t j = 0;
  while (i < countA && j < countB) {
    if (before(a[i], b[j])) {
      scan(a[i++], b, j, countB);
    } else {
      scan(b[j++], a, i, countA);
    }
  }
}

void SceneBroadPhase::PairOthersWithMovers() {
  for (const uint32_t other : others_) {
    // Only a mover whose group meets this one's mask, or whose mask meets its group, may meet
    // it: the union of those rows.
    std::fill(candidates_.begin(), candidates_.end(), uint64_t{0});
    const auto add = [this](const Array<uint64_t>& rows, uint32_t bits) {
      for (; bits != 0; bits &= bits - 1) {
        const uint64_t* row = &rows[static_cast<uint64_t>(std::countr_zero(bits)) * words_];
        for (uint64_t w = 0; w < words_; ++w) candidates_[w] |= row[w];
      }
    };
    add(groupBits_, entries_[other].mask);
    add(maskBits_, entries_[other].group);
    for (uint64_t w = 0; w < words_; ++w) {
      for (uint64_t bits = candidates_[w]; bits != 0; bits &= bits - 1) {
        Consider(other, static_cast<uint32_t>(w * 64 + static_cast<uint64_t>(std::countr_zero(bits))));
      }
    }
  }
}

void SceneBroadPhase::Consider(uint32_t a, uint32_t b) {
  const uint32_t first = std::min(a, b);
  const uint32_t second = std::max(a, b);
  const Entry& x = entries_[first];
  const Entry& y = entries_[second];
  if (!scene_collision::MayMeet(&x, &y) || x.owner == y.owner) return;
  pairs_.PushBack(Key(first, second));
}

}  // namespace vrx
