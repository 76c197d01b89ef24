// The camp item page's lines of the play journal: the page opened, the tabs walked with the rows
// each lists, the items used (on a member or the party) and the copies thrown away. It only
// reads the page of the camp menu, once a frame, and writes through the journal.
#pragma once

#include <cstdint>

namespace tenvo {

class PlayJournal;
namespace fieldmap {
class Manager;
}  // namespace fieldmap

class ItemPageJournal {
 public:
  // Looks at the camp's item page and writes what changed; forgets a page that is gone.
  void Step(PlayJournal& journal, const fieldmap::Manager& field);

 private:
  const void* page_ = nullptr;
  bool opened_ = false;
  int32_t tab_ = -1;
  uint32_t uses_ = 0;
  uint32_t discards_ = 0;
};

}  // namespace tenvo
