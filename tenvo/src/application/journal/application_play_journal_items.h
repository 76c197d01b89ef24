// The camp item and achievement pages' lines of the play journal: the item page opened, the tabs
// walked with the rows each lists, the items used (on a member or the party) and the copies thrown
// away; the achievement page opened, its tabs, the rewards received (with the achievements the
// play data marks as received) and the view slid between the achievements and the play records.
// They only read the pages of the camp menu, once a frame, and write through the journal.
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

class AchievementPageJournal {
 public:
  // Looks at the camp's achievement page and writes what changed; forgets a page that is gone.
  void Step(PlayJournal& journal, const fieldmap::Manager& field);

 private:
  const void* page_ = nullptr;
  bool listed_ = false;
  int32_t tab_ = -1;
  int32_t list_ = 0;
  uint32_t rewards_ = 0;
  bool rebuildPending_ = false;
  // One bit per achievement whose reward the play data holds as received, taken when the page opens.
  uint64_t received_[8] = {};
};

}  // namespace tenvo
