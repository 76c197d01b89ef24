// The framework's movie facade: a singleton the game creates, owning up to eight movie players
// addressed by their slot. The window procedure stops every player while the application is in
// the background and starts them again when it comes back.
#pragma once

#include <cstdint>

#include "core/vrx_singleton.h"
#include "core/vrx_string.h"

namespace vrx {
class Renderer;
class Texture;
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
  // The texture the frames are copied into; null while the player has none.
  virtual Texture* GetTexture() const { return nullptr; }
};

class Manager : public Singleton<Manager> {
 public:
  static constexpr uint32_t kPlayerCount = 8;
  // Makes the player of a movie of the folder, or null when it cannot.
  using PlayerCreator = Player* (*)(const char* folder, const char* name, uint32_t flags);

  Manager() = default;
  // Deletes every player and empties the slots.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Deletes every player and empties the slots (a map change, the end of a story event).
  void DeleteAllPlayers();
  // Stop or Play on every player held.
  void StopAll();
  void PlayAll();
  // Once per frame on the update thread: every player advances by dt; one that finished is
  // destroyed and its slot freed.
  void UpdatePlayers(float dt);
  // Once per frame before drawing: every player's texture takes its current frame.
  void UpdateTextures(Renderer* renderer);

  // A player for the movie in the first free slot: its slot as the handle, or -1 when no slot is
  // free or no player can be made (the movie player is installed with SetPlayerCreator). The
  // caller starts it with Play.
  int32_t Play(const char* name, uint32_t flags);
  void SetPlayerCreator(PlayerCreator creator) { creator_ = creator; }
  // Destroys the player of a handle and frees its slot; nothing for a free slot or a bad handle.
  void Close(int32_t handle);
  // The player of a handle, null for a free slot or a handle outside 0-7.
  Player* GetPlayer(int32_t handle) const {
    return handle >= 0 && handle < static_cast<int32_t>(kPlayerCount) ? players[handle] : nullptr;
  }

  // The folder movies are read from.
  StaticString<32> movieFolder;
  // Owned; null for a free slot.
  Player* players[kPlayerCount] = {};

 private:
  PlayerCreator creator_ = nullptr;
};

}  // namespace vrx::video
