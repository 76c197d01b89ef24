// The mini-game manager: starts the fishing (0), poker (1) or blackjack (2) game with the values a
// script gives and runs a state machine that is idle in state 0 and plays a game in state 1. The
// games themselves come with the mini-games; until then a started game ends at once with a message.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"

namespace tenvo::minigame {

class Manager : public vrx::Singleton<Manager> {
 public:
  enum GameType : int32_t { kNone = -1, kFishing = 0, kPoker = 1, kBlackJack = 2 };
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStatePlaying = 1;

  Manager() = default;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Makes the game of the type (poker and blackjack keep the raw tagged values) and asks for
  // state 1; any other type makes nothing.
  void CreateGame(int32_t type, const vrx::Array<uint32_t>& values);
  // Enters a requested state.
  void Update(float dt);
  // True while a game runs or is about to: the state is not 0, or a change to state 1 waits.
  bool IsBusy() const { return state != kStateIdle || requestedState == kStatePlaying; }

  int32_t state = kStateIdle;
  int32_t requestedState = -1;
  int32_t gameType = kNone;
  vrx::Array<uint32_t> gameValues;
};

}  // namespace tenvo::minigame
