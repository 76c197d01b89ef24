/*
 * Counts the rows up to their base amounts and, if some bonus is not zero, plays a clip and counts
 * on to base plus bonus. SetCounts has to come before the first frame of the base state, which
 * reads the amounts. Start clears the counts and requests that state; Update then steps the
 * machine, and the states pick their own successors. Both counting states set the rows going on
 * their frame 0 and leave once StepRows reports that none still runs. `active` is true from Start
 * until the sequence ends or Reset cuts it off.
 */
#include "battleflow/result/battleflow_result_overkill.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_number.h"
#include "core/ui/ui_text.h"
#include "platform/vectormath/vectormath.h"
#include "sound/sound_manager.h"

namespace tenvo::battle {
namespace {

const vmath::Vector3 kOverkillWhite(1.0f, 1.0f, 1.0f);
// 255, 14, 14 of 255: a row that lost sepith.
const vmath::Vector3 kOverkillRed(1.0f, 0.0549f, 0.0549f);
const vmath::Vector3 kOverkillCyan(0.0f, 1.0f, 1.0f);

template <typename T>
T* OverkillFindAs(vrx::ui::Item* parent, const char* name, uint32_t typeHash) {
  // The hash is checked before the static_cast, so an item of another kind under that name yields
  // null instead of a wrongly typed pointer.
  vrx::ui::Item* item = parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
  return item != nullptr && item->GetTypeHash() == typeHash ? static_cast<T*>(item) : nullptr;
}

// 4 units take 0.2 s; from 10 units on, the cap of 0.5 s holds. A negative amount gives a negative
// time, which StartRow takes as a jump.
float OverkillSeconds(int64_t units) {
  return std::min(OverkillPanel::kMaxCountSeconds, static_cast<float>(units) * OverkillPanel::kSecondsPerUnit);
}

}  // namespace

OverkillPanel::OverkillPanel(vrx::ui::Layout* panelLayout, vrx::ui::Item* panelRoot)
    : layout(panelLayout), root(panelRoot) {
  stateMachine.user = this;
  stateMachine.states[kStateIdle] = &OverkillPanel::StateIdle;
  stateMachine.states[kStateBase] = &OverkillPanel::StateBase;
  stateMachine.states[kStateBonusIn] = &OverkillPanel::StateBonusIn;
  stateMachine.states[kStateBonus] = &OverkillPanel::StateBonus;
  stateMachine.Reset(kStateIdle);
  for (uint32_t k = 0; k < kRowCount && root != nullptr; ++k) {
    char name[4];
    std::snprintf(name, sizeof name, "%u", k);
    Row& row = rows[k];
    row.item = root->Find(name, 1, false);
    row.number = OverkillFindAs<vrx::ui::Number>(row.item, "num", vrx::ui::kNumberTypeHash);
    row.sign = OverkillFindAs<vrx::ui::Text>(row.item, "+", vrx::ui::kTextTypeHash);
  }
}

void OverkillPanel::Reset() {
  for (Row& row : rows) {
    row.count = vrx::TweenInt{};
    if (row.item != nullptr) row.item->color.Set(kOverkillWhite);
    if (row.number != nullptr) row.number->SetValue(0);
  }
  // Rewound so that the next opening plays it from its first pose.
  if (layout != nullptr) layout->ShowAnimationClipStart(kBonusClip);
  active = false;
  stateMachine.Reset(kStateIdle);
}

void OverkillPanel::SetCounts(const int32_t (&baseCounts)[kRowCount], const int32_t (&bonusCounts)[kRowCount]) {
  std::copy(std::begin(baseCounts), std::end(baseCounts), base);
  std::copy(std::begin(bonusCounts), std::end(bonusCounts), bonus);
}

void OverkillPanel::Start() {
  active = true;
  for (Row& row : rows) {
    row.count = vrx::TweenInt{};
    if (row.number != nullptr) row.number->SetValue(0);
  }
  stateMachine.ChangeState(kStateBase);
}

void OverkillPanel::Update(float dt) {
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
}

void OverkillPanel::StartRow(Row& row, int32_t target, float seconds) {
  // Moving current first makes start and target equal, so nothing is left to run. Otherwise the
  // count goes on from what is shown: a row at 6 with target 10 and 0.2 s runs from 6 to 10, not
  // from 0.
  if (seconds <= 0.0f) row.count.current = target;
  row.count.start = row.count.current;
  row.count.target = target;
  row.count.duration = std::max(seconds, 0.0f);
  row.count.elapsed = 0.0f;
  row.count.easing = vrx::kEasingLinear;
}

void OverkillPanel::ShowRow(Row& row) {
  const int32_t value = row.count.current;
  // The number carries no sign of its own: -3 shows as 3 with "-" in the sign text. Zero takes
  // "+".
  if (row.number != nullptr) row.number->SetValue(value < 0 ? static_cast<int32_t>(-static_cast<int64_t>(value)) : value);
  if (row.sign != nullptr) row.sign->SetText(value < 0 ? "-" : "+");
}

bool OverkillPanel::StepRows(float dt) {
  bool counting = false;
  for (Row& row : rows) {
    const int32_t before = row.count.current;
    row.count.Step(dt);
    ShowRow(row);
    // The sound is asked for per changed row, so several rows moving in one frame tick several
    // times. A row that StartRow has landed is already at its target and stays silent.
    if (row.count.current != before) {
      if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->PlaySE(kTickSound);
    }
    counting |= row.count.elapsed < row.count.duration;
  }
  return counting;
}

void OverkillPanel::StateIdle(OverkillPanel*, float) {}

void OverkillPanel::StateBase(OverkillPanel* panel, float dt) {
  if (panel->stateMachine.GetFramesInState() == 0) {
    for (uint32_t k = 0; k < kRowCount; ++k) {
      const int32_t v = panel->base[k];
      // Widened before llabs, as INT32_MIN has no positive counterpart in 32 bits. A base of -7
      // counts down from 0 to -7 in 0.35 s.
      StartRow(panel->rows[k], v, OverkillSeconds(std::llabs(static_cast<int64_t>(v))));
      if (v < 0 && panel->rows[k].item != nullptr) {
        panel->rows[k].item->color.Start(kOverkillRed, kColourSeconds, vrx::kEasingLinear);
      }
    }
  }
  // The rows step in the entry frame too, so a base of all zeros leaves this state in that same
  // call.
  if (panel->StepRows(dt)) return;
  // Tests for non-zero, not for positive: a negative bonus also goes through the clip and the
  // second count.
  const bool anyBonus = std::any_of(std::begin(panel->bonus), std::end(panel->bonus), [](int32_t b) { return b != 0; });
  if (anyBonus) {
    panel->stateMachine.ChangeState(kStateBonusIn);
  } else {
    panel->stateMachine.ChangeState(kStateIdle);
    panel->active = false;
  }
}

void OverkillPanel::StateBonusIn(OverkillPanel* panel, float) {
  vrx::ui::Layout* layout = panel->layout;
  if (panel->stateMachine.GetFramesInState() == 0) {
    if (layout != nullptr) layout->PlayAnimationClip(kBonusClip);
  }
  // A layout without the clip goes on as if it had played.
  if (layout == nullptr || !layout->IsAnimationClipPlaying(kBonusClip)) panel->stateMachine.ChangeState(kStateBonus);
}

void OverkillPanel::StateBonus(OverkillPanel* panel, float dt) {
  if (panel->stateMachine.GetFramesInState() == 0) {
    for (uint32_t k = 0; k < kRowCount; ++k) {
      // Summed in 64 bits and clamped, so two large amounts stop at the int32 limit instead of
      // wrapping.
      const int64_t sum = int64_t{panel->base[k]} + panel->bonus[k];
      const auto target = static_cast<int32_t>(std::clamp<int64_t>(sum, INT32_MIN, INT32_MAX));
      // A negative bonus lands at once.
      StartRow(panel->rows[k], target, OverkillSeconds(panel->bonus[k]));
      // The colour follows the total, not the bonus: base -3 with bonus 5 ends at 2 and turns from
      // red to cyan, and a row at 4 without a bonus turns cyan too. A total of 0 or less keeps its
      // colour.
      if (target > 0 && panel->rows[k].item != nullptr) {
        panel->rows[k].item->color.Start(kOverkillCyan, kColourSeconds, vrx::kEasingLinear);
      }
    }
  }
  if (panel->StepRows(dt)) return;
  panel->stateMachine.ChangeState(kStateIdle);
  panel->active = false;
}

}  // namespace tenvo::battle
