// The mini-game manager: runs at most one mini-game at a time (fishing 0, poker 1, blackjack 2).
// A script starts a game by type and waits while the manager is busy; the manager loads the game on
// the loading thread, sets it up, updates it once a frame until it has finished, then releases and
// deletes it. The field owns the manager through its mini-game link and steps it once a frame.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"
#include "core/templates/vrx_state_machine.h"

namespace tenvo::minigame {

class Base;

class Manager : public vrx::Singleton<Manager> {
 public:
  enum GameType : int32_t { kFishing = 0, kPoker = 1, kBlackJack = 2 };
  enum State : int32_t { kStateNone, kStateLoad, kStateRun, kStateEnd, kStateCount };

  Manager();
  // A game still present is released and deleted (after its load, if one runs, has returned).
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Makes the game of the type with the script's words after the type and asks for the load
  // state. Any other type, a failed allocation, or a game already present (logged; it goes on)
  // changes nothing.
  void CreateGame(int32_t type, const vrx::Array<uint32_t>& arguments);
  // CreateGame's second half: takes a made game (owned from here) and asks for the load state.
  // Refused (logged, the game deleted) while a game is present; false then or for null.
  bool AdoptGame(Base* game);
  // One frame of the states.
  void Update(float dt) { stateMachine.Update(dt); }
  // True while a game is loading, running or ending, or its load is asked for.
  bool IsBusy() const;
  // The current game; null when none.
  Base* GetGame() const { return game_; }
  // Releases and deletes a game still present (after its load, if one runs, has returned): the
  // shutdown does it while the UI that the game's layout lives in is still there.
  void ReleaseGame();

  vrx::StateMachine<Manager, kStateCount> stateMachine;
  // The application's pause flags, set before each update: while they are set a game steps the
  // characters it shows itself.
  uint32_t pauseFlags = 0;

 private:
  // What the loading job shares with the manager; held by both, so that the job may finish with
  // it after the manager has seen the flag and moved on.
  struct LoadFlag {
    std::atomic<uint8_t> loaded{0};
    std::atomic<bool> succeeded{false};
  };

  static void StateLoad(Manager* manager, float dt);
  static void StateRun(Manager* manager, float dt);
  static void StateEnd(Manager* manager, float dt);
  // Waits for a queued or running load of the current game to return.
  void WaitForLoad();
  void DeleteGame();

  Base* game_ = nullptr;
  std::shared_ptr<LoadFlag> load_;  // from the load's queueing to the game's deletion
};

}  // namespace tenvo::minigame
