// What every mini-game is to the mini-game manager: six operations in a fixed order. The manager
// loads the game once on the loading thread, sets it up on the update thread, updates it once a
// frame until it says it has finished, then releases and deletes it.
#pragma once

namespace tenvo::minigame {

class Base {
 public:
  Base() = default;
  Base(const Base&) = delete;
  Base& operator=(const Base&) = delete;
  virtual ~Base() = default;

  // On the loading thread: the game's layouts, tables and scripts. False when the game cannot be
  // played; it is then released and deleted without a Setup or an Update.
  virtual bool Load() { return true; }
  // On the update thread, once, after Load returned: everything that touches live objects.
  virtual void Setup() {}
  // Once, before the game is deleted.
  virtual void Release() {}
  // Every frame while the game runs, with the frame time in seconds.
  virtual void Update(float dt) { (void)dt; }
  // Asked right after each Update.
  virtual bool IsFinished() { return true; }
};

}  // namespace tenvo::minigame
