/*
 * Connects a turn area in the scene to graphics code reached through an installed table of
 * functions. Setup stores the area and creates its graphics side, which Accumulate then hands to
 * each frame. Without a complete link both skip the graphics work, and the gap is logged once.
 */
#include "battle/battle_turn_area_actor.h"

#include <atomic>

#include "core/debug/debug_print.h"

namespace tenvo::battle {
namespace {

TurnAreaGraphicsLink gGraphicsLink;
std::atomic<bool> gMissingReported{false};

// The link with every entry, or null; a missing link is reported the first time it is needed.
const TurnAreaGraphicsLink* GraphicsLink() {
  // A link with even one empty entry counts as missing, so callers need not test the functions one
  // by one.
  if (gGraphicsLink.create != nullptr && gGraphicsLink.queueMask != nullptr && gGraphicsLink.accumulate != nullptr) {
    return &gGraphicsLink;
  }
  if (!gMissingReported.exchange(true)) VRX_LOG(3, "battle: the turn-area graphics link is not installed");
  return nullptr;
}

}  // namespace

void InstallTurnAreaGraphicsLink(const TurnAreaGraphicsLink* link) {
  gGraphicsLink = link != nullptr ? *link : TurnAreaGraphicsLink{};
}

void TurnAreaActor::Setup(const TurnAreaInfo& info, int32_t type, float bottom, float top) {
  info_ = info;
  type_ = type;
  rebuild = false;
  const TurnAreaGraphicsLink* link = GraphicsLink();
  if (link == nullptr) return;
  // Created once and kept, so a later Setup reuses the same graphics side.
  if (graphics_ == nullptr) graphics_ = link->create();
  if (graphics_ == nullptr || type != kTypeBattleArea || maskQueued_) return;
  // Bottom 1 and top 5 give 4 / 2 + 2 = 4.
  const float tolerance = (top - bottom) / 2.0f + kBandMargin;
  link->queueMask(graphics_.get(), info_, tolerance);
  maskQueued_ = true;
}

void TurnAreaActor::Accumulate(vrx::SceneElementsAccumulator* accumulator) {
  vrx::Actor::Accumulate(accumulator);
  if (graphics_ == nullptr || accumulator == nullptr) return;
  if (const TurnAreaGraphicsLink* link = GraphicsLink()) link->accumulate(graphics_.get(), *this, accumulator);
}

void TurnAreaActor::Update(float dt) {
  fade.Update(dt);
  vrx::Actor::Update(dt);
}

void TurnAreaActor::Show(float time) {
  // The hidden bits include kActorNoUpdate, so they are cleared before starting a fade that Update
  // has to advance.
  SetHiddenFlags(false);
  fade.Start(1.0f, time, vrx::kEasingLinear);
}

// Changes only the opacity and leaves the hidden bits as they are.
void TurnAreaActor::FadeOut(float time) { fade.Start(0.0f, time, vrx::kEasingLinear); }

void TurnAreaActor::SetHiddenFlags(bool hidden) {
  const uint32_t before = hidden ? ChangeFlags(kHiddenFlags, 0) : ChangeFlags(0, kHiddenFlags);
  // Setting bits that are already set sends no notification.
  if (before != GetFlags()) OnVisibilityChanged(before, GetFlags());
}

}  // namespace tenvo::battle
