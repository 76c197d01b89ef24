// The boot logos: once the loading screen is gone, the publisher's logo movie, a one-second pause
// (none when the player skipped that logo), then the maker's logo movie, each with its sound
// effect and shown full screen by the game UI's movie display. A movie that cannot be played
// (handle -1) counts as finished, so the sequence always ends.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"

namespace tenvo {

class BootLogos {
 public:
  static constexpr int32_t kStateMakerLogo = 0;
  static constexpr int32_t kStatePublisherLogo = 1;
  static constexpr int32_t kStateWaitLoadingScreen = 2;
  static constexpr int32_t kStateInterval = 3;
  static constexpr int32_t kStateDone = 5;
  static constexpr int32_t kStateCount = 6;
  static constexpr float kIntervalSeconds = 1.0f;
  static constexpr float kFadeSeconds = 0.1f;

  struct Logo {
    const char* movie;
    int32_t soundEffect;
  };
  static constexpr Logo kPublisherLogo = {"pardelle_logo", 5000};
  static constexpr Logo kMakerLogo = {"vesmar_logo", 40394};

  // Publisher logo requested at the bottom, the loading-screen wait pushed above it.
  BootLogos();
  BootLogos(const BootLogos&) = delete;
  BootLogos& operator=(const BootLogos&) = delete;

  // One frame: the state machine, then the time in state.
  void Update(float dt);
  bool IsDone() const { return stateMachine.GetCurrentState() == kStateDone; }

  vrx::StateMachine<BootLogos, kStateCount> stateMachine;
  int32_t movieHandle = -1;
  uint8_t skipped = 0;

 private:
  static void StateMakerLogo(BootLogos* self, float dt);
  static void StatePublisherLogo(BootLogos* self, float dt);
  static void StateWaitLoadingScreen(BootLogos* self, float dt);
  static void StateInterval(BootLogos* self, float dt);
  static void StateDone(BootLogos* self, float dt);

  // Closes the loading screen, plays the logo's movie and sound and fades layers 0 and 1 in.
  void StartLogo(const Logo& logo);
  // Whether the movie display still shows this logo's movie.
  bool IsMovieShown() const;
  void Push(int32_t state);
  void Pop();
};

}  // namespace tenvo
