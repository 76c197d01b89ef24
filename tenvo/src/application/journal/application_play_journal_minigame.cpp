/*
 * Turns the fishing game's state changes into journal lines. Step first checks whether the game
 * object is still the one it knew and starts afresh if not, then compares the game's state with
 * the last one seen. The lines for casts, bites, catches and losses hang on that change, so a
 * frame in which the state stands still writes none of them.
 */
#include "application/journal/application_play_journal_minigame.h"

#include <cmath>

#include "application/journal/application_play_journal.h"
#include "chara/actor/chara_actor.h"
#include "datatable/items/datatable_item.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_tables.h"
#include "minigame/fishing/minigame_fishing.h"
#include "minigame/fishing/minigame_fishing_cast.h"
#include "minigame/minigame_manager.h"

namespace tenvo {
namespace {

const char* ItemName(int32_t id) {
  const datatable::ItemTableData* row = id > 0 ? item::Tables::FindItem(static_cast<uint32_t>(id)) : nullptr;
  return row != nullptr && row->name != nullptr ? row->name : "none";
}

}  // namespace

void MinigameJournal::Step(PlayJournal& journal, const fieldmap::Manager& field) {
  minigame::Base* base = field.minigames != nullptr ? field.minigames->GetGame() : nullptr;
  // Another kind of mini-game gives null here and is treated like no game at all.
  auto* fishing = dynamic_cast<minigame::Fishing*>(base);
  if (fishing != game_) {
    if (game_ != nullptr) journal.Write("fishing ended");
    game_ = fishing;
    state_ = -1;
    castResult_ = 0;
    started_ = false;
  }
  if (fishing == nullptr) return;
  const int32_t state = fishing->GetState();
  // The cast result is therefore looked at only together with a state change, not in between.
  if (state == state_) return;
  if (!started_ && state >= 0) journal.Write("fishing started");
  started_ = started_ || state >= 0;
  const minigame::Fishing::CastController* cast = fishing->cast;
  const int32_t result = cast != nullptr ? cast->result : 0;
  if (result != castResult_ && result == minigame::Fishing::CastController::kResultCast && cast != nullptr) {
    float distance = 0.0f;
    if (fishing->fisher != nullptr) {
      const vmath::Vector3 from = fishing->fisher->GetTransform()->position;
      // Distance on the ground, with height left out: offsets of 3 in x and 4 in z give 5.0 m.
      distance = std::sqrt((cast->target.x - from.x) * (cast->target.x - from.x) +
                           (cast->target.z - from.z) * (cast->target.z - from.z));
    }
    journal.Write("fishing cast: %s, %.1f m, %u left", ItemName(fishing->baitItem), distance,
                  cast->baitLeftAtCast);
  }
  if (result != castResult_ && result == minigame::Fishing::CastController::kResultCancelled) {
    journal.Write("fishing cancelled");
  }
  castResult_ = result;
  using Fishing = minigame::Fishing;
  if (state == Fishing::kStateBite) journal.Write("fishing bite: %s", ItemName(fishing->fishId));
  if (state == Fishing::kStateHook) journal.Write("fishing hooked: %s", ItemName(fishing->fishId));
  if (state == Fishing::kStateLost && fishing->fishLost == 1) journal.Write("fish lost: %s", ItemName(fishing->fishId));
  // The attach state means a catch only when it directly follows the result pose, so state_ must
  // still hold the previous state here and is updated last.
  if (state == Fishing::kStateAttach && state_ == Fishing::kStateResultPose) {
    journal.Write("fish caught: %s %.1f %d", ItemName(fishing->fishId), fishing->fishLength,
                  fishing->GetSizeClass(fishing->fishId, fishing->fishLength));
  }
  if (state == Fishing::kStateContinue) journal.Write("fishing asks to go on");
  if (state == minigame::Fishing::kStateEnd) journal.Write("fishing quits from state %d", state_);
  state_ = state;
}

}  // namespace tenvo
