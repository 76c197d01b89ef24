// The framework's movie facade: a singleton the game creates, owning up to eight movie players
// addressed by their slot. The window procedure stops every player while the application is in
// the background and starts them again when it comes back.
#pragma once

#include <cstdint>

#include "core/templates/vrx_singleton.h"
#include "core/text/vrx_string.h"

namespace vrx {
class Renderer;
class Texture;
}

namespace vrx::video {

// Open flags.
inline constexpr uint32_t kPlayNoSound = 1;
inline constexpr uint32_t kPlayLoop = 2;

// One movie player; the platform's player implements it.
class Player {
 public:
  Player() = default;
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  virtual ~Player() = default;

  // Opens the movie file; flags are kPlayNoSound and kPlayLoop, other bits are ignored. An opened
  // player shows its first frame and waits for Play.
  virtual bool Open(const char* path, uint32_t flags) = 0;
  // Stops and releases everything the player holds; the manager deletes it at its next update.
  virtual void Close() = 0;
  // Starts or resumes playback.
  virtual bool Play() = 0;
  // Halts the movie clock and the sound; Play resumes.
  virtual bool Stop() = 0;
  // True unless playing: stopped, not started yet or played to its end.
  virtual bool IsStopped() const = 0;
  // True once the player holds nothing any more.
  virtual bool IsClosed() const = 0;
  // Advances the movie clock by dt seconds.
  virtual void Update(float dt) = 0;
  // Copies the current frame into the player's texture; on the render thread.
  virtual void UpdateTexture(Renderer* renderer) = 0;
  // The texture the frames are copied into; null while the player has none.
  virtual Texture* GetTexture() const { return nullptr; }
};

class Manager : public Singleton<Manager> {
 public:
  static constexpr uint32_t kPlayerCount = 8;
  // Makes an unopened player; the default makes the platform's WebM player.
  using PlayerCreator = Player* (*)();

  Manager();
  // Deletes every player and empties the slots.
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Deletes every player and empties the slots (a map change, the end of a story event).
  void DeleteAllPlayers();
  // Stop or Play on every player held.
  void StopAll();
  void PlayAll();
  // Once per frame on the update thread: every player advances by dt; one that has been closed is
  // deleted and its slot freed. A movie that played to its end stays until someone closes it.
  void UpdateAll(float dt);
  // Once per frame before drawing: every player's texture takes its current frame.
  void UpdateTextures(Renderer* renderer);

  // Opens the movie <root>/webm/<name>.webm in a player, in the slot `handle` or with -1 in the
  // first free one. Returns the slot, or -1 when no slot is free, the slot is taken, the handle
  // is outside -1..7, the name would leave the movie folder (absolute or with a ".." part; logged
  // as a movie that does not open) or the movie does not open. The caller starts it with the
  // player's Play.
  int32_t Play(const char* name, uint32_t flags, int32_t handle = -1);
  // For tests: players come from `creator` instead.
  void SetPlayerCreator(PlayerCreator creator);
  // Deletes the player of a handle at once and frees its slot; nothing for a free slot or a bad
  // handle.
  void Close(int32_t handle);
  // The player of a handle, null for a free slot or a handle outside 0-7.
  Player* GetPlayer(int32_t handle) const {
    return handle >= 0 && handle < static_cast<int32_t>(kPlayerCount) ? players[handle] : nullptr;
  }

  // The root folder movies are read from.
  StaticString<32> movieFolder;
  // Owned; null for a free slot.
  Player* players[kPlayerCount] = {};

 private:
  PlayerCreator creator_;
};

}  // namespace vrx::video
