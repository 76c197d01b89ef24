// The cutscene player a scene owns: it loads a cutscene file, binds its tracks to what they drive
// through the game's callback, plays them with the scene's frame time, and holds the time while a
// script function it waits for is still running. Loading, binding and updating take its spin
// lock, so a load from the loading thread cannot interleave with the frame update.
#pragma once

#include <cstddef>
#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/thread/vrx_spin_lock.h"

namespace vrx {
class Scene;
}  // namespace vrx

namespace vrx::cutscene {

class Cutscene;
class PlayerCallback;
class Track;

class Player {
 public:
  static void* operator new(std::size_t size) noexcept;
  static void operator delete(void* pointer) noexcept;

  explicit Player(Scene* scene);
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;
  // Stops, then deletes the cutscene and the callback.
  virtual ~Player();

  // Adds the timelines of the file at `path` and lists their tracks. False (logged) when the
  // file cannot be read; what was loaded before stays.
  bool Load(const char* path);
  // Binds every listed track.
  void Bind();
  // Resets the tracks and starts from time 0; without a callback the time runs to the end with no
  // track reset and no notice.
  void Play();
  bool IsPlaying() const { return playing_; }
  // Advances the time by `dt` and updates the timelines; the update after the end stops.
  void Update(float dt);
  // Stops playing, unbinds every track and deletes the timelines.
  void Stop();

  // Takes ownership of `callback`, deleting the one installed before.
  void SetCallback(PlayerCallback* callback);
  PlayerCallback* GetCallback() const { return callback_; }
  Scene* GetScene() const { return scene_; }
  Cutscene* GetCutscene() const { return cutscene_; }
  const Array<Track*>& GetTracks() const { return tracks_; }
  float GetTime() const { return time_; }
  float GetEndTime() const { return endTime_; }
  bool IsFinished() const { return finished_; }
  bool IsWaiting() const { return waiting_; }
  // The script track sets this when a waited function has ended: the next update jumps to the
  // next waited script key.
  void SetSkip(bool skip) { skip_ = skip; }
  bool IsSkipping() const { return skip_; }

 private:
  // True when a script track would fire a waited (mode 0) function at `time`.
  bool WaitedCallDue(float time) const;
  // The distance to the nearest waited script key at or after the current time; false for none.
  bool FindSkipDistance(float* distance) const;
  void ClearFlags();

  SpinLock lock_;
  Scene* scene_;
  Cutscene* cutscene_ = nullptr;
  PlayerCallback* callback_ = nullptr;
  Array<Track*> tracks_;
  bool playing_ = false;
  bool finished_ = false;
  bool waiting_ = false;
  bool skip_ = false;
  float time_ = 0.0f;
  float endTime_ = 0.0f;
};

}  // namespace vrx::cutscene
