// The collision pass's broad phase: sort and sweep over the swept movers, every pair with the rest.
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
  movers_.RemoveAll();
  others_.RemoveAll();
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
    if (!entry.swept) others_.PushBack(static_cast<uint32_t>(i));
  }
  SweepMovers(colliders);
  if (!others_.IsEmpty() && IndexGroupsAndMasks()) PairOthers();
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

void SceneBroadPhase::SweepMovers(const Array<Collider*>& colliders) {
  // The sweep runs along the axis over which the movers' boxes spread furthest, where the fewest
  // of them share an interval.
  vmath::Vector3 low(FLT_MAX);
  vmath::Vector3 high(-FLT_MAX);
  for (uint64_t i = 0; i < colliders.GetCount(); ++i) {
    const collision::AABB& box = colliders[i]->sweptBounds;
    if (!entries_[i].swept || HasNaN(box) || box.IsEmpty()) continue;
    const vmath::Vector3 centre = (box.min + box.max) * 0.5f;
    low = vmath::Vector3(std::min(low.x, centre.x), std::min(low.y, centre.y), std::min(low.z, centre.z));
    high = vmath::Vector3(std::max(high.x, centre.x), std::max(high.y, centre.y), std::max(high.z, centre.z));
  }
  const vmath::Vector3 spread = high - low;
  int axis = 0;
  if (spread.y > AxisOf(spread, axis)) axis = 1;
  if (spread.z > AxisOf(spread, axis)) axis = 2;

  for (uint64_t i = 0; i < colliders.GetCount(); ++i) {
    const collision::AABB& box = colliders[i]->sweptBounds;
    if (!entries_[i].swept || HasNaN(box)) continue;
    Mover mover;
    mover.min = AxisOf(box.min, axis);
    mover.max = AxisOf(box.max, axis);
    mover.index = static_cast<uint32_t>(i);
    movers_.PushBack(mover);
  }
  std::sort(movers_.begin(), movers_.end(), [](const Mover& a, const Mover& b) {
    return a.min < b.min || (a.min == b.min && a.index < b.index);
  });
  // Sorted by their lower ends, a mover overlapping one before it starts before that one's upper
  // end: the scan from each mover stops at the first that starts past its end.
  const uint64_t movers = movers_.GetCount();
  for (uint64_t a = 0; a < movers; ++a) {
    const Mover& first = movers_[a];
    const collision::AABB& box = colliders[first.index]->sweptBounds;
    for (uint64_t b = a + 1; b < movers && movers_[b].min <= first.max; ++b) {
      const uint32_t other = movers_[b].index;
      if (scene_collision::Overlap(box, colliders[other]->sweptBounds)) Consider(first.index, other);
    }
  }
}

void SceneBroadPhase::PairOthers() {
  for (const uint32_t other : others_) {
    // Only a collider whose group meets this one's mask, or whose mask meets its group, may meet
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
        const uint32_t i = static_cast<uint32_t>(w * 64 + static_cast<uint64_t>(std::countr_zero(bits)));
        // A pair of two such colliders is taken once, from the lower index.
        if (i == other || (!entries_[i].swept && i < other)) continue;
        Consider(other, i);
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
