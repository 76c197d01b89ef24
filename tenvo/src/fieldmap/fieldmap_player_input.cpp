// What the player's input does in the states that take it: HandleFieldInput picks, in a fixed
// order, the one thing a frame's input starts.
#include "fieldmap/fieldmap_player.h"
#include "scenario_flags.h"

namespace tenvo::fieldmap {
namespace {

// Scenario flag: walking only, no dash.
constexpr uint32_t kFlagInputWalkOnly = 5;

}  // namespace

bool Player::HandleFieldInput(uint32_t categories) {
  if (!IsControlEnabled() || inputMask == 0) return false;
  // Movement start.
  if ((inputMask & (kMaskMoveA | kMaskMoveB)) != 0 && hasMoveInput) {
    const bool dashing = dash && !scenario::GetFlag(kFlagInputWalkOnly);
    if ((categories & kInputMoveField) != 0) {
      states.ChangeState(dashing ? kStateDash : kStateRun);
      return true;
    }
    if ((categories & kInputMoveArmed) != 0) {
      states.ChangeState(dashing && states.GetCurrentState() != kStateFieldAttack ? kStateBtlDash : kStateBtlWalk);
      return true;
    }
  }
  return false;
}

}  // namespace tenvo::fieldmap
