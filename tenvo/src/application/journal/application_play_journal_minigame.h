// The mini-games' lines of the play journal: the fishing game started, each cast with its bait and
// distance, a cancel, the state it ends from, and its end. It only reads the field's mini-game
// manager, once a frame, and writes through the journal.
#pragma once

#include <cstdint>

namespace tenvo {

class PlayJournal;
namespace fieldmap {
class Manager;
}  // namespace fieldmap

class MinigameJournal {
 public:
  // Looks at the running game and writes what changed; forgets a game that is gone.
  void Step(PlayJournal& journal, const fieldmap::Manager& field);

 private:
  const void* game_ = nullptr;
  int32_t state_ = -1;
  int32_t castResult_ = 0;
  bool started_ = false;
};

}  // namespace tenvo
