// The notebook: the full-screen menu of the main note, the battle, cooking and books notes and the
// help notes. The field map makes it as the root of a menu tree with a notebook type and a value
// and deletes it once it has finished; the camp's system page makes it as its child (menu id 0) on
// the help notes. Its result flags tell the script what the pages did (bit 0 from the main note).
// The pages come with the notebook; until then opening logs that they are not built and the
// notebook is finished at once, so that the field, the system page and a waiting script go on.
#pragma once

#include <cstdint>

#include "menu/menu_menubase.h"

namespace tenvo::notemenu {

class NoteMenu : public menu::MenuBase {
 public:
  // The menu id under the system page.
  static constexpr int32_t kMenuId = 0;
  // Notebook types: main, battle, cooking and books note, help note for the field and for battle.
  static constexpr int32_t kTypeMain = 0;
  static constexpr int32_t kTypeHelp = 4;
  static constexpr int32_t kTypeBattleHelp = 5;
  // The value that names no particular page.
  static constexpr int32_t kNoPage = -1;

  NoteMenu(int32_t type, int32_t value) : MenuBase(kMenuId), type_(type), value_(value) {}

  // Opens the notebook on its page; while the pages are not built it logs so and finishes.
  bool Open() override;
  bool IsFinished() override { return finished_; }
  void Update(float) override {}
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
