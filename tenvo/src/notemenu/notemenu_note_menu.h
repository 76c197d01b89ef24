// The notebook: the full-screen menu of the main note, the battle, cooking and books notes and the
// help notes, made by the field map with a notebook type and a value and deleted by the field
// update once it has finished. Its result flags tell the script what the pages did (bit 0 from the
// main note). The pages come with the notebook; until then opening logs that they are not built
// and the notebook is finished at once, so that the field and a waiting script go on.
#pragma once

#include <cstdint>

namespace tenvo::notemenu {

class NoteMenu {
 public:
  // Notebook types: main, battle, cooking and books note, help note for the field and for battle.
  static constexpr int32_t kTypeMain = 0;
  static constexpr int32_t kTypeBattleHelp = 5;

  NoteMenu(int32_t type, int32_t value) : type_(type), value_(value) {}
  NoteMenu(const NoteMenu&) = delete;
  NoteMenu& operator=(const NoteMenu&) = delete;

  // Opens the notebook on its page; false while the pages are not built (logged).
  bool Open();
  bool IsFinished() const { return finished_; }
  int32_t GetType() const { return type_; }
  int32_t GetValue() const { return value_; }

  uint32_t resultFlags = 0;

 private:
  int32_t type_;
  int32_t value_;
  bool finished_ = false;
};

inline constexpr char kMessagePagesNotBuilt[] = "notemenu: the notebook pages are not built yet (type %d)";

}  // namespace tenvo::notemenu
