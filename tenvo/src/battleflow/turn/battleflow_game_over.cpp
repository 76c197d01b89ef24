/*
 * Runs the game over of a lost battle as a state machine: stop the music and start the opening
 * hook, show the menu, find and load the latest save if that is the choice, start the closing
 * hook, then hand the choice over. A state does its entry work while its frame count is 0, then
 * polls the staging thread, the menu or the save flow to know when to move on. The row id kept in
 * `choice` carries the decision from the menu to the release, which acts on it. A failed search or
 * load leads back to the menu, so the machine enters the release with a row chosen.
 */
#include "battleflow/turn/battleflow_game_over.h"

#include <cstdint>
#include <cstring>

#include "battle/manager/battle_manager.h"
#include "core/debug/debug_print.h"
#include "core/script/script_thread.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "sound/sound_music.h"
#include "ui/staging/ui_fade_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/list/ui_menu.h"
#include "ui/message/ui_message.h"

namespace tenvo::battle {
namespace {

// The battle-system thread the staging hooks run on.
constexpr uint32_t kGameOverThread = 0xF8;
constexpr uint32_t kGameOverGoAheadFlag = 0x2000;
constexpr int32_t kGameOverEasierMaxDifficulty = 2;
// The menu's look: visible rows, text width, list type, vertical place and open flags.
constexpr int32_t kGameOverMenuRows = 5;
constexpr int32_t kGameOverMenuWidth = 27;
constexpr int32_t kGameOverMenuType = 0;
constexpr int32_t kGameOverMenuY = 600;
constexpr uint32_t kGameOverMenuFlags = 64;
// The failure message's flags.
constexpr uint32_t kGameOverMessageFlags = 0x8001;
constexpr float kGameOverMusicFade = 1.0f;

struct GameOverRow {
  int32_t id;
  const char* key;
};
// Ids are not positions in this table: the load row has id 5 but is the fourth entry, and id 4 has
// no row. Lookups therefore compare the id.
constexpr GameOverRow kGameOverRows[] = {{GameOver::kRowRetry, "TXT_GAMEOVER_RETRY"},
                                         {GameOver::kRowRetryEasier, "TXT_GAMEOVER_RETRY_DOWN_DIFFICULTY"},
                                         {GameOver::kRowGoAhead, "TXT_GAMEOVER_GO_AHEAD"},
                                         {GameOver::kRowLoadLatest, "TXT_GAMEOVER_LOAD_LATEST_SAVE"},
                                         {GameOver::kRowTitle, "TXT_GAMEOVER_TITLE"}};

// An id without an entry gives an empty string, not null.
const char* GameOverRowText(int32_t id) {
  for (const GameOverRow& row : kGameOverRows) {
    if (row.id == id) return datatable::Manager::FindText(vrx::NameHash(row.key));
  }
  return "";
}

// A missing script manager or thread counts as not busy, so the states that wait for the staging
// move on instead of waiting forever.
bool GameOverThreadBusy() {
  const script::Manager* scripts = script::Manager::GetInstance();
  const script::Thread* thread = scripts != nullptr ? scripts->FindNamedThread(kGameOverThread) : nullptr;
  return thread != nullptr && (thread->GetRunState() & vrx::script::ThreadState::kRunning) != 0;
}

// Starts a staging hook on the battle-system thread unless it is busy; a missing hook is logged
// by the script manager and the state goes on as if it had run.
void GameOverStartHook(const char* name) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || GameOverThreadBusy()) return;
  scripts->RunFunctionOnThread(kGameOverThread, name, nullptr, nullptr, nullptr, 0);
}

// Without a battle manager this is false, and the menu then offers the load and the title alone.
bool GameOverInTurnBattle() {
  const Manager* manager = Manager::GetInstance();
  return manager != nullptr && manager->turnBattleActive != 0;
}

// Points into the save manager's own record, so polling it shows how the current request is
// getting on. Null when there is no save manager.
const savedata::SaveLoadState* GameOverLoadFlow() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? &save->saveLoad : nullptr;
}

// No save manager counts as idle, which ends the waits in StateFindSave and StateLoad; both then
// see a null flow and go to the failure message.
bool GameOverLoadIdle() {
  const savedata::SaveLoadState* flow = GameOverLoadFlow();
  return flow == nullptr || flow->IsIdle();
}

// The manager's wind-down after going ahead, a load or the title: state 7 under a fade out.
void GameOverEndBattle(Manager& manager, int32_t gameOverChoice) {
  // The release passes 0 for going ahead and 1 for loading the latest save.
  manager.gameOverChoice = gameOverChoice;
  manager.stateMachine.ChangeState(Manager::kStateEnd);
  manager.stateMachine.PushState(Manager::kStateFadeOut);
}

}  // namespace

// Takes the map name from the save manager's data, so it must run after a load has succeeded. The
// machine keeps to this: the load row reaches the release through a successful StateLoad. If
// either manager is missing, nothing happens.
void LoadSavedMapAfterGameOver() {
  const savedata::Manager* save = savedata::Manager::GetInstance();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (save == nullptr || field == nullptr) return;
  // One byte longer than the saved field and zeroed, so the copy below is terminated even when the
  // name fills the whole field.
  char mapName[sizeof save->field.mapName + 1] = {};
  std::memcpy(mapName, save->field.mapName, sizeof save->field.mapName);
  field->LoadFromSaveData(mapName);
}

// The machine holds a raw pointer to this object for its state functions, so the object must stay
// where it was built. The opening is requested here and its entry work runs from Update.
GameOver::GameOver() {
  stateMachine.user = this;
  stateMachine.states[kStateIdle] = &StateIdle;
  stateMachine.states[kStateOpen] = &StateOpen;
  stateMachine.states[kStateMenu] = &StateMenu;
  stateMachine.states[kStateFindSave] = &StateFindSave;
  stateMachine.states[kStateLoad] = &StateLoad;
  stateMachine.states[kStateLoadFailed] = &StateLoadFailed;
  stateMachine.states[kStateClose] = &StateClose;
  stateMachine.states[kStateRelease] = &StateRelease;
  stateMachine.Reset(kStateIdle);
  stateMachine.ChangeState(kStateOpen);
}

void GameOver::Update(float dt) {
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
}

// In a turn battle at difficulty 2 with flag 0x2000 set, the ids are 1, 2, 3, 5, 6 and the count
// is 5, which fills kMaxRows exactly; at difficulty 3 without the flag they are 1, 5, 6. A further
// row needs a larger kMaxRows, as nothing here checks the bound.
uint32_t GameOver::CollectRows(bool turnBattle, int32_t difficulty, uint32_t startFlags, int32_t (&ids)[kMaxRows]) {
  uint32_t count = 0;
  if (turnBattle) {
    ids[count++] = kRowRetry;
    if (difficulty <= kGameOverEasierMaxDifficulty) ids[count++] = kRowRetryEasier;
    if ((startFlags & kGameOverGoAheadFlag) != 0) ids[count++] = kRowGoAhead;
  }
  ids[count++] = kRowLoadLatest;
  ids[count++] = kRowTitle;
  return count;
}

// The stored pointer is compared with the slot's menu before anyone uses it, because the game UI
// owns the menu and may have deleted it. States should reach the menu through this method, not
// through the field.
ui::Menu* GameOver::GetMenu() const {
  const ui::Manager* gameUi = ui::Manager::GetInstance();
  return menu != nullptr && gameUi != nullptr && gameUi->GetMenu(kMenuSlot) == menu ? menu : nullptr;
}

void GameOver::StateIdle(GameOver*, float) {}

void GameOver::StateOpen(GameOver* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (sound::Music* music = sound::Music::GetInstance()) {
      music->StopBGM(kGameOverMusicFade);
      music->StopMapBGM(kGameOverMusicFade);
    }
    GameOverStartHook("btlsys.BattleGameOverOpen");
  }
  // Tested on the first frame too, so if the hook could not start the menu is requested at once.
  if (!GameOverThreadBusy()) self->stateMachine.ChangeState(kStateMenu);
}

void GameOver::StateMenu(GameOver* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    // This state is entered again after a failed load, so the earlier choice and menu are dropped
    // first.
    self->choice = 0;
    self->menu = nullptr;
    ui::Manager* gameUi = ui::Manager::GetInstance();
    ui::Menu* menu =
        gameUi != nullptr ? gameUi->CreateMenu(kMenuSlot, kGameOverMenuRows, kGameOverMenuWidth, kGameOverMenuType)
                          : nullptr;
    if (menu == nullptr) return;
    const Manager* manager = Manager::GetInstance();
    int32_t ids[kMaxRows];
    const uint32_t count = CollectRows(GameOverInTurnBattle(), Manager::GetDifficulty(),
                                       manager != nullptr ? manager->startFlags : 0, ids);
    // The id travels with the row, so the decision below does not depend on which rows were
    // offered or in what order.
    for (uint32_t i = 0; i < count; ++i) menu->AddItem(GameOverRowText(ids[i]), ids[i], 0);
    menu->Open(-1, kGameOverMenuY, kGameOverMenuFlags, 0, nullptr);
    self->menu = menu;
    return;
  }
  ui::Menu* menu = self->GetMenu();
  if (menu == nullptr || !menu->decided) return;
  const ui::Menu::Item* row = menu->GetRow(static_cast<uint32_t>(menu->cursorIndex));
  // 0 can stand for "no row" because no entry of the row table uses it.
  const int32_t id = row != nullptr ? row->id : 0;
  if (id == 0) {
    // Not a choice: the menu takes input again.
    menu->decided = false;
    menu->SetInputEnable(true);
    return;
  }
  self->choice = id;
  menu->Close();
  // The load row has to find and load a save before the closing staging; the other rows go
  // straight to it.
  self->stateMachine.ChangeState(id == kRowLoadLatest ? kStateFindSave : kStateClose);
}

void GameOver::StateFindSave(GameOver* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (savedata::Manager* save = savedata::Manager::GetInstance()) save->RequestSearchLatest();
    // The flow is polled from the next frame on, so an idle state from before the request is not
    // taken for its completion.
    return;
  }
  if (!GameOverLoadIdle()) return;
  const savedata::SaveLoadState* flow = GameOverLoadFlow();
  // Slot 0 is a valid find; a negative slot means there is nothing to load.
  self->stateMachine.ChangeState(flow != nullptr && flow->foundSlot >= 0 ? kStateLoad : kStateLoadFailed);
}

void GameOver::StateLoad(GameOver* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    savedata::Manager* save = savedata::Manager::GetInstance();
    if (save != nullptr) save->RequestLoadSlot(save->saveLoad.foundSlot);
    return;
  }
  if (!GameOverLoadIdle()) return;
  const savedata::SaveLoadState* flow = GameOverLoadFlow();
  // Being idle shows that the request has ended, not how, so the result decides between closing
  // and the failure message.
  const bool loaded = flow != nullptr && flow->lastResult == savedata::SaveLoadState::kResultSuccess;
  self->stateMachine.ChangeState(loaded ? kStateClose : kStateLoadFailed);
}

void GameOver::StateLoadFailed(GameOver* self, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (self->stateMachine.GetFramesInState() == 0) {
    if (gameUi == nullptr) return;
    ui::Message* message = gameUi->GetMessage();
    message->Reset();
    message->ResetFlags();
    message->SetFlags(kGameOverMessageFlags);
    message->SetText(datatable::Manager::FindText(vrx::NameHash("TXT_GAMEOVER_LOAD_SAVE_FAILED")));
    message->Open(nullptr);
    return;
  }
  const ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  // A message that does not exist reads as idle, so the player gets back to the menu even if none
  // could be shown.
  const uint32_t state = message != nullptr ? message->GetState() : ui::WindowState::kIdle;
  if (state != ui::WindowState::kIdle && state != ui::WindowState::kClosed) return;
  // Back to the menu, built anew with the cursor on its first row.
  self->stateMachine.Reset(kStateMenu);
}

void GameOver::StateClose(GameOver* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) GameOverStartHook("btlsys.BattleGameOverClose");
  if (GameOverThreadBusy()) return;
  ui::Menu* menu = self->GetMenu();
  // A menu that has not finished by now is left to the game UI.
  if (menu != nullptr && menu->IsFinished()) static_cast<ui::ListMenuBase*>(menu)->OnNotify(ui::ListMenuBase::kNotifyFinished);
  self->stateMachine.ChangeState(kStateRelease);
  // The black fade is set before the release state runs, so it is already in place when the battle
  // or map is changed.
  if (FadeManager* fades = FadeManager::GetInstance()) fades->SetFade(0, kFadeBlack, 0.0f, 0.0f);
}

// Does everything in a single step: the release hook is called synchronously, not on the staging
// thread, and the choice is handed over right after it. A missing hook is logged and does not stop
// the hand-over.
void GameOver::StateRelease(GameOver* self, float) {
  if (script::Manager* scripts = script::Manager::GetInstance()) {
    uint32_t index = script::kNoFunction;
    vrx::script::Script* script =
        scripts->FindFunction("btlsys.BattleGameOverRelease", nullptr, &index, script::kOwnerKeyAny);
    if (script == nullptr || index == script::kNoFunction) {
      VRX_LOG(3, script::kMessageBadFunctionName, "btlsys.BattleGameOverRelease");
    } else {
      scripts->CallFunctionSync(nullptr, nullptr, script, index, nullptr, 0);
    }
  }
  Manager* manager = Manager::GetInstance();
  if (manager != nullptr) {
    const bool turnBattle = manager->turnBattleActive != 0;
    switch (self->choice) {
      case kRowRetry:
      case kRowRetryEasier:
        // 1 asks for the easier retry, 0 for a plain one. Outside a turn battle both retries and
        // going ahead do nothing, in line with CollectRows.
        if (turnBattle) manager->RetryBattle(self->choice == kRowRetryEasier ? 1 : 0);
        break;
      case kRowGoAhead:
        if (turnBattle) GameOverEndBattle(*manager, 0);
        break;
      case kRowLoadLatest:
        // In a turn battle the manager has to wind the battle down first, so it just gets the
        // choice; on the field the saved map is loaded from here.
        if (turnBattle) {
          GameOverEndBattle(*manager, 1);
        } else {
          LoadSavedMapAfterGameOver();
        }
        break;
      case kRowTitle:
        manager->LeaveBattle(turnBattle);
        break;
      default:
        break;
    }
  }
  self->stateMachine.ChangeState(kStateIdle);
}

}  // namespace tenvo::battle
