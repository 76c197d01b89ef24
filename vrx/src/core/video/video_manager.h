// The framework's movie facade: a singleton the game creates, owning up to eight movie players
// addressed by their slot. The window procedure stops every player while the application is in
// the background and starts them again when it comes back.
#pragma once

#include <cstdint>

#include "core/vrx_singleton.h"

namespace vrx {
class Renderer;
}

namespace vrx::video {

// One movie player; the platform's player implements it.
class Player {
 public:
  Player() = default;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  virtual ~Player() = default;

  // Starts or resumes playback.
  virtual bool Play() = 0;
  // Halts the movie clock and the sound; Play resumes.
  virtual bool Stop() = 0;
  // Advances the movie clock by dt seconds.
  virtual void Update(float dt) = 0;
  // The movie has played to its end; the manager then destroys the player.
  virtual bool IsFinished() const = 0;
  // Copies the current frame into the player's texture; on the render thread.
  virtual void UpdateTexture(Renderer* renderer) = 0;
};

class Manager : public Singleton<Manager> {
 public:
  static constexpr uint32_t kPlayerCount = 8;

  Manager() = default;
  // Deletes every player and empties the slots.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Stop or Play on every player held.
  void StopAll();
  void PlayAll();
  // Once per frame on the update thread: every player advances by dt; one that finished is
  // destroyed and its slot freed.
  void UpdatePlayers(float dt);
  // Once per frame before drawing: every player's texture takes its current frame.
  void UpdateTextures(Renderer* renderer);

  // Owned; null for a free slot.
  Player* players[kPlayerCount] = {};
};

}  // namespace vrx::video
