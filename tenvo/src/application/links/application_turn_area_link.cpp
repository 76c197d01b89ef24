/*
 * Keeps the graphics data of a battle turn area behind an untyped pointer, so the battle can hold
 * it without knowing its type. QueueMask stores the mask's build in it, MaskReady polls that
 * build, and Accumulate refreshes the record from the actor before listing it.
 */
#include "application/links/application_turn_area_link.h"

#include <algorithm>
#include <iterator>
#include <memory>
#include <new>

#include "battle/field/battle_turn_area_actor.h"
#include "graphics/visibility/graphics_area_masks.h"
#include "graphics/scene/graphics_scene_accumulator.h"

namespace tenvo {
namespace {

// What an area hands to the frames: its record, and the build of its mask once queued.
struct AreaGraphics {
  graphics::TurnAreaRecord record;
  std::shared_ptr<graphics::BattleAreaMaskTask> mask;
};

// The shared pointer is built from the typed one, so its deleter still destroys an AreaGraphics,
// with its mask reference, after the conversion to void.
std::shared_ptr<void> CreateArea() { return std::shared_ptr<AreaGraphics>(new (std::nothrow) AreaGraphics()); }

void QueueMask(void* graphics, const battle::TurnAreaInfo& area, float tolerance) {
  static_cast<AreaGraphics*>(graphics)->mask = graphics::QueueBattleAreaMask(area, tolerance);
}

void Accumulate(void* graphics, const battle::TurnAreaActor& area, vrx::SceneElementsAccumulator* accumulator,
                bool listed) {
  // Only the game's accumulator lists turn areas.
  auto* game = dynamic_cast<graphics::SceneAccumulator*>(accumulator);
  if (game == nullptr) return;
  auto* side = static_cast<AreaGraphics*>(graphics);
  side->record.matrix = area.matrix;
  std::copy(std::begin(area.values), std::end(area.values), side->record.values);
  side->record.key = area.key;
  graphics::AccumulateTurnArea(*game, side->record, side->mask, listed);
}

bool MaskReady(const void* graphics) {
  const auto* side = static_cast<const AreaGraphics*>(graphics);
  // An area with no mask queued counts as ready, so a wait on it ends at once.
  return side->mask == nullptr || side->mask->IsReady();
}

// Static storage keeps the installed address valid after InstallTurnAreaLink returns.
const battle::TurnAreaGraphicsLink kTurnAreaLink = {&CreateArea, &QueueMask, &Accumulate, &MaskReady};

}  // namespace

void InstallTurnAreaLink() { battle::InstallTurnAreaGraphicsLink(&kTurnAreaLink); }

void RemoveTurnAreaLink() { battle::InstallTurnAreaGraphicsLink(nullptr); }

}  // namespace tenvo
