// The notebook's lines of the play journal that come from the play data while a notebook is up:
// each page record a page writes, the books page's page under its counter, the tab and dish the
// cooking page opens on, each dish whose first-cooked flag rises and the cooking works when one of
// them moves. It only reads the save
// data and the notebook's books and cooking pages, once a frame, and writes through the journal.
#pragma once

#include <cstdint>

#include "savedata/savedata_game_data.h"

namespace tenvo {

class PlayJournal;
namespace fieldmap {
class Manager;
}  // namespace fieldmap

class NotebookJournal {
 public:
  // The cooking page's counters of work (made well, failed, by the first and the second cook).
  static constexpr uint32_t kFirstCookWork = 183;
  static constexpr uint32_t kCookWorkCount = 4;

  // Looks at the play data and the notebook and writes what changed while a notebook is up or in
  // the frame it closed in; any other change (a new game, a load) is taken in without a line.
  void Step(PlayJournal& journal, const fieldmap::Manager& field);

 private:
  // The notebook pages' records 0..3 (main, monsters, cooking, books) as last seen.
  static constexpr uint32_t kPageRecords = 4;
  savedata::NotePageRecord records_[kPageRecords] = {};
  // One bit per item whose first-cooked flag was seen set.
  uint64_t firstCooked_[(savedata::kItemRecordCount + 63) / 64] = {};
  int32_t works_[kCookWorkCount] = {};
  bool seen_ = false;
  bool open_ = false;
  // The books page's title and page last written; -1 while no books page is shown.
  int32_t book_ = -1;
  int32_t page_ = -1;
  // Whether the cooking page up has written where it opened.
  bool cookShown_ = false;
};

}  // namespace tenvo
