/*
 * Turns two script commands into calls on the mini-game manager: the first starts a game and
 * returns at once, the second holds the script thread by its wait state until the manager is no
 * longer busy.
 */
#include "minigame/minigame_command.h"

#include "core/debug/debug_print.h"
#include "minigame/minigame_manager.h"

namespace tenvo::script {
namespace {

using vrx::script::ThreadState;
using vrx::script::command::CommandFlag;

}  // namespace

CommandMinigame::CommandMinigame() {
  SetHandler(0, &CommandMinigame::ScpMinigameStart, CommandFlag::kNormal);
  SetHandler(1, &CommandMinigame::ScpMinigameWait, CommandFlag::kNormal);
}

void CommandMinigame::ScpMinigameStart(Thread* thread) {
  minigame::Manager* games = minigame::Manager::GetInstance();
  if (games == nullptr) {
    // Without the field's link there is no manager: no game starts, and the wait does not hold.
    static bool logged = false;
    if (!logged) VRX_LOG(2, "minigame: no mini-game manager; the game of type %d is not started", thread->GetArgInt(1));
    logged = true;
    return;
  }
  vrx::Array<uint32_t> values;
  // Argument 1 is the type, so the values begin at 2: arguments (1, 500, 20) start type 1 with
  // {500, 20}.
  for (uint32_t k = 2; k <= thread->GetArgCount(); ++k) values.PushBack(thread->GetArg(k).GetWord());
  games->CreateGame(thread->GetArgInt(1), values);
}

void CommandMinigame::ScpMinigameWait(Thread* thread) {
  const minigame::Manager* games = minigame::Manager::GetInstance();
  // Busy already counts a load that is only asked for, so a wait straight after a start holds.
  if (games != nullptr && games->IsBusy()) {
    thread->AddRunState(ThreadState::kCommandWait);
  } else {
    thread->ClearRunState(ThreadState::kCommandWait);
  }
}

}  // namespace tenvo::script
