// The fishing game's main states. Entry code runs on a state's first frame (frames in state 0);
// the time of a state is 0 on that frame and grows by the frame time after each call.
#include <cmath>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "core/debug/debug_print.h"
#include "core/script/script_value.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_tables.h"
#include "minigame/fishing/minigame_fishing.h"
#include "minigame/fishing/minigame_fishing_cast.h"
#include "script/manager/script_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::minigame::fishing_states {
namespace {

constexpr uint32_t kAniThread = 2;
constexpr int32_t kAniFlagsHeld = 14;
// Two bits are tested together: the window counts as shown only while 0x2000 is set and 0x4000 is
// clear.
constexpr uint32_t kMessageShownMask = 0x6000;
constexpr uint32_t kMessageShown = 0x2000;
constexpr int32_t kMarkerFlags = 1;

bool Entering(const Fishing* game) { return game->stateMachine.GetFramesInState() == 0; }

void ShowMarker(Fishing* game, int32_t marker) {
  if (game->fisher != nullptr) game->fisher->ShowMarker(marker, vmath::Vector3(0.0f, 0.0f, 0.0f), 1.0f, kMarkerFlags);
}

void HideMarkers(Fishing* game) {
  if (game->fisher != nullptr) game->fisher->HideMarkers();
}

// The page is stored before the push because Help reads it on its first frame. Callers push from
// their entry code and return, which relies on their frame count being past 0 when Help pops;
// otherwise the help would open again.
void PushHelp(Fishing* game, int32_t page) {
  game->helpPage = page;
  game->stateMachine.PushState(Fishing::kStateHelp);
}

ui::Message* MessageWindow() {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  return gameUi != nullptr ? gameUi->GetMessage() : nullptr;
}

}  // namespace

// Idles until quit is set. With an event pending the script hook takes over and the screen is left
// as it is; otherwise the fade is lifted here.
void End(Fishing* game, float) {
  if (game->quit == 0) return;
  if (game->hasEvent != 0) {
    const uint32_t args[1] = {vrx::script::Value::FromInt(game->fishId).GetWord()};
    game->CallHook("EventExecute", args, 1);
  } else {
    game->FadeScreen(0.0f);
  }
  game->stateMachine.ChangeState(Fishing::kStateFinished);
}

// Runs on top of another state and leaves through PopState, so it never names the state that
// follows. Without a fisher it still does its entry work and then pops at once.
void TurnBack(Fishing* game, float dt) {
  chara::Actor* fisher = game->fisher;
  if (Entering(game)) {
    if (script::Manager* scripts = script::Manager::GetInstance()) scripts->ClearScenarioFlag(Fishing::kResultFlag);
    if (game->cast != nullptr) game->cast->StartAttempt();
    // voicePlayed keeps the opening line from being repeated at each new attempt.
    if (game->voicePlayed == 0) {
      game->voicePlayed = 1;
      game->PlayVoice(0, 0, 0);
    }
    fieldmap::Manager* field = fieldmap::Manager::GetInstance();
    if (fisher != nullptr && field != nullptr && field->player.IsArmed()) {
      field->player.Disarm(false);
    } else if (fisher != nullptr) {
      fisher->PlayAni(kAniThread, "AniWait", 0.0f, 1.0f, kAniFlagsHeld);
    }
  }
  if (fisher == nullptr) {
    game->stateMachine.PopState();
    return;
  }
  fisher->SetModelYaw(0.0f, 0.5f, dt);
  // For a pure yaw rotation, atan2(y, w) gives half the angle: a yaw of 0.2 radians has y =
  // sin(0.1) and w = cos(0.1), which gives 0.1. kTurnBackTolerance is therefore compared with half
  // the yaw.
  const float halfAngle = std::fabs(std::atan2(fisher->modelYaw.y, fisher->modelYaw.w));
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const bool playerIdle = field == nullptr || field->player.states.GetCurrentState() == 0;
  // The timeout replaces only the wait for the player's idle state; the model's yaw must be within
  // the tolerance in either case.
  if (halfAngle <= Fishing::kTurnBackTolerance && (playerIdle || game->GetStateTime() >= Fishing::kTurnBackTimeout)) {
    // Removes the small angle that the tolerance let through, so the next state starts at exactly
    // 0.
    fisher->SetModelYaw(0.0f, 0.0f, 1.0f);
    game->stateMachine.PopState();
  }
}

void Aim(Fishing* game, float) {
  Fishing::CastController* cast = game->cast;
  if (Entering(game)) {
    if (cast != nullptr) cast->inputEnabled = 1;
    PushHelp(game, Fishing::kHelpAim);
    return;
  }
  // A missing cast controller counts as cancelled, so the game quits and doesn't wait for input
  // that can't come. It also means cast is valid wherever the result is kResultCast.
  const int32_t result = cast != nullptr ? cast->result : Fishing::CastController::kResultCancelled;
  if (result == Fishing::CastController::kResultCast) {
    game->baitItem = cast->GetBaitItem();
    game->stateMachine.ChangeState(Fishing::kStateCast);
  } else if (result == Fishing::CastController::kResultCancelled) {
    game->Quit(Fishing::kQuitFadeSeconds);
  }
}

void Wait(Fishing* game, float dt) {
  // The float is moved before the entry check, so it keeps following the water on the first frame
  // too.
  const float height = game->UpdateFloatHeight(dt);
  const vmath::Vector3 target = game->GetTarget();
  game->lurePosition = vmath::Vector3(target.x, height, target.z);
  game->PlaceEffect(Fishing::kSlotLure, game->lurePosition, 1.0f);
  game->PlaceEffect(Fishing::kSlotFloat, game->lurePosition, 1.0f);
  if (Entering(game)) {
    game->SetItemAlpha(game->items.wait, 1.0f, 0.1f);
    ShowMarker(game, Fishing::kMarkerWait);
    // Taken here because Cast has finished turning the fisher to the target. ResultPose and Retry
    // rebuild the fisher's rotation from it.
    if (game->fisher != nullptr) game->setupYaw = game->fisher->GetYaw();
    PushHelp(game, Fishing::kHelpWait);
    return;
  }
  // The bite is tested before the buttons, so a press on the frame when the bite falls due doesn't
  // count as too early.
  if (game->GetStateTime() > game->biteTime) {
    HideMarkers(game);
    game->stateMachine.ChangeState(Fishing::kStateBite);
  } else if (game->Cancelled()) {
    game->PlaySE(Fishing::kSeCancel);
    game->FadeScreen(1.0f);
    HideMarkers(game);
    game->stateMachine.ChangeState(Fishing::kStateExit);
  } else if (game->Confirmed()) {
    game->PlaySE(Fishing::kSeDecide);
    game->SetItemAlpha(game->items.wait, 0.0f, 0.1f);
    // Confirming before the bite loses the attempt. Any value but 1 makes Lost play "hook_failed"
    // and LostMessage show the other text.
    game->fishLost = 0;
    game->stateMachine.ChangeState(Fishing::kStateLost);
  }
}

void Hook(Fishing* game, float) {
  if (Entering(game)) {
    game->PlayVoice(1, 0, 0);
    game->PlayClip("hitting");
    game->PlaySE(Fishing::kSeHook);
    HookCamera(game);
    if (game->fisher != nullptr) game->fisher->PlayAni(kAniThread, "AniMgFishHitting", 0.0f, 1.0f, kAniFlagsHeld);
    PushHelp(game, Fishing::kHelpFight);
    return;
  }
  // The fight, its display and the reel sound start only after the "hitting" clip has ended.
  if (game->IsClipPlaying("hitting")) return;
  game->SetItemAlpha(game->items.wait, 0.0f, 0.1f);
  game->SetItemAlpha(game->items.play, 1.0f, 0.1f);
  game->PlaySE(Fishing::kSeReel);
  game->stateMachine.ChangeState(Fishing::kStateFight);
}

void Lost(Fishing* game, float) {
  if (Entering(game)) {
    game->SetItemAlpha(game->items.play, 0.0f, 0.1f);
    ShowMarker(game, Fishing::kMarkerLost);
    game->PlayVoice(3, 0, 0);
    return;
  }
  if (game->GetStateTime() < Fishing::kLostDelay) return;
  HideMarkers(game);
  // LostMessage names the same clip by the same test when it leaves, so the two choices must stay
  // in step.
  game->PlayClip(game->fishLost == 1 ? "fish_escape" : "hook_failed");
  game->stateMachine.ChangeState(Fishing::kStateLostMessage);
}

void LostMessage(Fishing* game, float) {
  ui::Message* window = MessageWindow();
  if (Entering(game)) {
    const char* key = game->fishLost == 1 ? "TXT_MINIGAME_FISHING_TEXT07" : "TXT_MINIGAME_FISHING_TEXT08";
    game->PlaySE(Fishing::kSeLost);
    if (window != nullptr) {
      window->SetText(item::Tables::Text(key));
      window->Open(game->fisher);
    }
    return;
  }
  // Without a window there is nothing to read: the first key goes on. A window that closed by
  // itself (its own confirm) counts as read, so that the game cannot wait on it for ever.
  const bool shown = window == nullptr || (window->options & kMessageShownMask) == kMessageShown;
  const bool closed = window != nullptr && !window->IsActive();
  if (!shown && !closed) return;
  // A window that has closed by itself needs no key press; one still shown, or no window at all,
  // waits for it.
  if (!closed && !game->GoOnPressed()) return;
  if (window != nullptr) window->Reset();
  game->FadeScreen(1.0f);
  game->stateMachine.ChangeState(Fishing::kStateExit);
  game->PlayClip(game->fishLost == 1 ? "fish_escape" : "hook_failed", true);
}

void Exit(Fishing* game, float) {
  // The states that lead here have already started the fade, so the hook and the quit happen only
  // after it is over. That is why Quit gets a fade time of 0.
  if (!game->AreFadesFinished()) return;
  game->CallHook("ResultEnd");
  game->Quit(0.0f);
}

void Help(Fishing* game, float) {
  if (Entering(game)) {
    const uint32_t args[1] = {vrx::script::Value::FromInt(game->helpPage).GetWord()};
    game->CallHook("ShowHelp", args, 1);
    return;
  }
  // Polled from the second frame on. Without the hookRunning service the help counts as finished,
  // and the state below resumes.
  const bool running = game->services.hookRunning != nullptr && game->services.hookRunning("ShowHelp");
  if (!running) game->stateMachine.PopState();
}

}  // namespace tenvo::minigame::fishing_states
