// The game-over menu of a lost battle: its staging hooks, the choice of retry, easier retry, going
// ahead, loading the latest save or the title, the load of the latest save, and the hand-over of
// the choice to the battle manager, which steps it and destroys it once its release has run.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace tenvo::ui {
class Menu;
}

namespace tenvo::battle {

class GameOver {
 public:
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateOpen = 1;
  static constexpr int32_t kStateMenu = 2;
  static constexpr int32_t kStateFindSave = 3;
  static constexpr int32_t kStateLoad = 4;
  static constexpr int32_t kStateLoadFailed = 5;
  static constexpr int32_t kStateClose = 6;
  static constexpr int32_t kStateRelease = 7;
  static constexpr int32_t kStateCount = 8;
  // Row ids of the menu, which are the choices.
  static constexpr int32_t kRowRetry = 1;
  static constexpr int32_t kRowRetryEasier = 2;
  static constexpr int32_t kRowGoAhead = 3;
  static constexpr int32_t kRowLoadLatest = 5;
  static constexpr int32_t kRowTitle = 6;
  static constexpr uint32_t kMaxRows = 5;
  // The menu's slot in the game UI.
  static constexpr uint32_t kMenuSlot = 0;

  // Starts at the open state with nothing chosen.
  GameOver();
  // Leaves the menu to the game UI, which deletes it once it has finished.
  ~GameOver() = default;
  GameOver(const GameOver&) = delete;
  GameOver& operator=(const GameOver&) = delete;

  // One frame of the machine.
  void Update(float dt);
  // The step after which the manager destroys the record.
  bool IsReleased() const { return stateMachine.GetCurrentState() == kStateRelease; }

  // The ids of the rows offered, in order, into `ids`; their count. A battle on the field offers
  // the load and the title only; a turn battle adds the retry, the easier retry up to difficulty
  // 2 and going ahead when its start flags allow it.
  static uint32_t CollectRows(bool turnBattle, int32_t difficulty, uint32_t startFlags, int32_t (&ids)[kMaxRows]);

  // The menu while this game over shows it: null once the game UI holds another menu in the slot.
  ui::Menu* GetMenu() const;

  vrx::StateMachine<GameOver, kStateCount> stateMachine;
  ui::Menu* menu = nullptr;
  // The id of the row chosen; 0 before a choice.
  int32_t choice = 0;

 private:
  static void StateIdle(GameOver* self, float dt);
  static void StateOpen(GameOver* self, float dt);
  static void StateMenu(GameOver* self, float dt);
  static void StateFindSave(GameOver* self, float dt);
  static void StateLoad(GameOver* self, float dt);
  static void StateLoadFailed(GameOver* self, float dt);
  static void StateClose(GameOver* self, float dt);
  static void StateRelease(GameOver* self, float dt);
};

// The field jumps to the map the loaded save was made on, with the save's load mode.
void LoadSavedMapAfterGameOver();

inline constexpr char kLogGameOverStart[] = "ゲームオーバー：開始";
inline constexpr char kLogGameOverEnd[] = "ゲームオーバー：終了";

}  // namespace tenvo::battle
