#include "tenvo/support/field/field_world_player.h"

#include "battle/combat/battle_object.h"
#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/manager/battle_target_cursor.h"
#include "battle/manager/battle_turn_state.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/hud/battleflow_hud_skill_list.h"
#include "battleflow/hud/battleflow_item_menu.h"
#include "chara/actor/chara_actor.h"
#include "core/input/input_records.h"
#include "savedata/savedata_manager.h"

namespace field_world {
namespace {

using tenvo::battle::Hud;
using tenvo::battle::Manager;

constexpr uint32_t kBeetle = 300;
constexpr uint16_t kRisingEdge = 1;
constexpr uint32_t kHealingSalve = 1;
// Key indices in the key bindings' numbering, not input codes; World::Key makes buttons of them.
constexpr int32_t kGuardKeyIndex = 68;
constexpr int32_t kItemKeyIndex = 67;

// Always answers false, so a failing step can store its reason and return in one statement.
bool TurnFailed(std::string* error, const std::string& reason) {
  *error = reason;
  return false;
}

}  // namespace

// Set during static initialisation, so another source file's static initialiser cannot rely on
// their values.
const World::Button Player::kConfirm = World::Pad(vrx::kPadB);
const World::Button Player::kCancel = World::Pad(vrx::kPadA);
const World::Button Player::kAttack = World::Pad(vrx::kPadB);
const World::Button Player::kCraft = World::Pad(vrx::kPadY);
const World::Button Player::kEscape = World::Pad(vrx::kPadA);
const World::Button Player::kSubCommand = World::Pad(vrx::kPadRightShoulder);
const World::Button Player::kGuard = World::Key(kGuardKeyIndex);
const World::Button Player::kItem = World::Key(kItemKeyIndex);

int32_t Player::HudState() const {
  return world.battles.hud != nullptr ? world.battles.hud->machine.GetCurrentState() : -1;
}

// A requested change already counts as having left the state, so waiting for !HudAt ends as soon
// as the HUD accepts a press, before the new state is entered.
bool Player::HudAt(int32_t state) const {
  return world.battles.hud != nullptr && world.battles.hud->machine.GetCurrentState() == state &&
         world.battles.hud->machine.GetRequestedState() == state;
}

tenvo::battle::Chara* Player::Acting() const {
  return world.battles.turnState != nullptr ? world.battles.turnState->chara : nullptr;
}

// Needs the save data instance and a callable world.frame. Flags already set in the Play passed in
// hold from the first turn: with craftUsed true the leader goes straight to the attack.
bool Player::PlayTurns(Play* play, std::string* error) {
  tenvo::savedata::Manager& save = *tenvo::savedata::Manager::GetInstance();
  Manager& battles = world.battles;
  const auto stuck = [this, error](const std::string& what) {
    return TurnFailed(error, what + " (HUD state " + std::to_string(HudState()) + ")");
  };
  // Counts only the frames run while the ring is not waiting; those spent inside RunUntil fall
  // under each wait's own limit.
  int frames = 0;
  while (frames < kBattleFrames && battles.turnBattleActive != 0 &&
         battles.stateMachine.GetCurrentState() != Manager::kStateGameOver) {
    if (!HudAt(Hud::kStateCommandSelect)) {
      world.frame();
      ++frames;
      continue;
    }
    tenvo::battle::Chara* acting = Acting();
    if (acting == nullptr || !acting->IsPlayerControlled()) return stuck("the ring waits without a commanded chara");
    ++play->commanded;
    // An entry is -1 where a chara has no object or status, which keeps positions in step with the
    // chara list: chara 0 asked, with HP 120, none and 80, gives {0, 120, -1, 80}.
    std::vector<int32_t> turn{static_cast<int32_t>(acting->actor->chrId)};
    for (const tenvo::battle::Chara* chara : battles.charas) {
      const tenvo::battle::Object* object = chara->GetObject();
      turn.push_back(object != nullptr && object->GetStatus() != nullptr ? object->GetStatus()->hp : -1);
    }
    play->turns.push_back(turn);
    // A wounded member first: the item menu, the salve, the member as its target.
    tenvo::battle::Chara* wounded = nullptr;
    // There is no break, so with several wounded the last in the list is chosen. The dead are
    // passed over.
    for (tenvo::battle::Chara* chara : battles.charas) {
      const tenvo::battle::Object* object = chara->GetObject();
      const tenvo::battle::Status* status = object != nullptr ? object->GetStatus() : nullptr;
      if (chara->IsPlayerSide(true) && status != nullptr && !object->IsDead() && status->hp < status->maxHp) {
        wounded = chara;
      }
    }
    if ((play->healEveryTurn || !play->itemUsed) && wounded != nullptr && save.GetItemCount(kHealingSalve) > 0) {
      world.Press(kItem);
      if (!RunUntil([&] { return HudAt(Hud::kStateItemSelect) && battles.hud->itemMenu->list.machine.GetCurrentState() ==
                                                                     tenvo::battle::ItemMenu::kStateSelect; },
                    120)) {
        return stuck("the item menu did not open");
      }
      world.Press(kConfirm);
      if (!RunUntil([&] { return HudAt(Hud::kStateItemTarget); }, 120)) return stuck("the salve took no target");
      play->itemUsed = true;
      const tenvo::battle::SkillSelectCommand* targets = battles.hud->skillLists[tenvo::battle::SkillSelectCommand::kModeItem];
      if (!RunUntil([&] { return targets->GetState() == tenvo::battle::SkillSelectCommand::kStateInput &&
                                 battles.targetCursor.validity == tenvo::battle::TargetCursor::kValidityUsable; },
                    60)) {
        return stuck("the salve's target cursor did not come");
      }
      // The cursor is not moved here: the salve goes where the menu first puts it, so that has to
      // be the member picked above.
      if (battles.targetCursor.GetTarget() != wounded->actor) return stuck("the salve's cursor is not on the wounded");
      world.Press(kConfirm);
      if (!RunUntil([&] { return !HudAt(Hud::kStateItemTarget); }, 60)) return stuck("the salve's target stayed open");
      // The salve's staging heals the member.
      const tenvo::battle::Status* healed = wounded->GetObject()->GetStatus();
      // Read after the target choice has closed, so the wait below needs a rise from this point
      // on.
      const int32_t before = healed->hp;
      if (!RunUntil([&] { return healed->hp > before; }, 600)) return stuck("the salve healed nobody");
      continue;
    }
    if (!play->craftUsed && acting->actor->chrId == 0) {
      world.Press(kCraft);
      if (!RunUntil([&] { return HudAt(Hud::kStateCraftSelect); }, 120)) return stuck("the craft list did not open");
      tenvo::battle::SkillSelectCommand* list = battles.hud->skillLists[0];
      if (!RunUntil([&] { return list->GetState() == tenvo::battle::SkillSelectCommand::kStateInput; }, 120)) {
        return stuck("the craft list took no input");
      }
      const auto* row = static_cast<const tenvo::battle::SkillSelectCommand::MenuItem*>(list->GetCursorItem());
      if (row == nullptr || row->skill == nullptr || row->skill->id != kRisingEdge) {
        return stuck("the craft list's cursor is not on the leader's first craft");
      }
      // The cursor is on the beetle, the only enemy.
      if (battles.targetCursor.GetTarget() == nullptr || battles.targetCursor.GetTarget()->chrId != kBeetle) {
        return stuck("the craft's cursor is not on the beetle");
      }
      // craftUsed is set only when the target can be reached, so the leader tries the craft again
      // on each later turn until it can.
      if (battles.targetCursor.validity == tenvo::battle::TargetCursor::kValidityUsable) {
        play->craftUsed = true;
        world.Press(kConfirm);
        if (!RunUntil([&] { return !HudAt(Hud::kStateCraftSelect); }, 60)) return stuck("the craft was not decided");
        continue;
      }
      // Out of reach this turn: back to the ring, and guard.
      world.Press(kCancel);
      // The guard key is a shortcut of the ring, so the ring has to be back before it is pressed.
      if (!RunUntil([&] { return HudAt(Hud::kStateCommandSelect); }, 120)) return stuck("the craft list did not close");
      world.Press(kGuard);
      if (!RunUntil([&] { return !HudAt(Hud::kStateCommandSelect); }, 10)) return stuck("the guard was not taken");
      continue;
    }
    // The attack, or a guard when the attack cannot reach this turn.
    world.Press(kAttack);
    // An attack that is not taken leaves the ring waiting, so ten frames without a change mean the
    // guard has to stand in.
    if (!RunUntil([&] { return !HudAt(Hud::kStateCommandSelect); }, 10)) {
      ++play->guarded;
      world.Press(kGuard);
    }
    // Passes at once, without running a frame, when the attack was already taken.
    if (!RunUntil([&] { return !HudAt(Hud::kStateCommandSelect); }, 10)) return stuck("neither attack nor guard was taken");
  }
  if (frames >= kBattleFrames) return TurnFailed(error, "the battle did not end in time");
  // Also reached on game over, or at once when no turn battle is active, so true does not mean the
  // party won.
  return true;
}

}  // namespace field_world
