// The notebook's monster page: the recorded monsters of one category at a time behind category
// tabs, and for the monster under the cursor its record (name, numbers computed as a battle sets
// the monster up, weaknesses, ailment resistances, drops and memo; notemenu_battle_record.cpp).
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "notemenu/notemenu_note_page.h"

namespace vrx::ui {
class Item;
}  // namespace vrx::ui

namespace tenvo::datatable {
struct StatusParam;
}

namespace tenvo::notemenu {

class BattleNote : public NotePage {
 public:
  static constexpr int32_t kMenuId = NoteMenu::kPageBattle;
  static constexpr int32_t kLayoutId = 55;
  static constexpr char kLayoutPath[] = "layout/note_battle.lay";
  // The placeholder name of a monster not recorded yet.
  static constexpr uint32_t kUnrecordedNameKey = 0xD1EE01DD;
  static constexpr int32_t kWeakElements = 4;
  static constexpr int32_t kBadStatusRows = 12;
  static constexpr int32_t kSepithRows = 8;
  static constexpr int32_t kItemDropRows = 2;

  BattleNote(NoteMenu* notebook, int32_t selection);
  ~BattleNote() override;

  void Update(float dt) override;
  // Registers the page's layout (on the loading thread).
  void LoadResources() override;

  // ---- Setup's steps ----
  // The page's layout instance (group 4, shown) and its items the page keeps.
  bool CreatePageLayout();
  // The record panel's repeated items: ruled lines, weakness, ailment and drop rows.
  void BuildRecordPanel();

  // ---- Record panel (notemenu_battle_record.cpp) ----
  // The record of the monster of that status name: recorded, every block; unrecorded, the
  // placeholder name only, the blocks hidden. A monster without a status row changes nothing.
  void FillRecord(const char* name, bool recorded);
  void LayRuledLines();
  void BuildWeakElementItems();
  void BuildBadStatusItems();
  void BuildDropItems();
  void SetRecordVisible(bool recorded);
  void FillNumbers(const char* name);
  void FillWeakElements(const datatable::StatusParam& row);
  void FillBadStatus(const datatable::StatusParam& row);
  void FillDrops(const datatable::StatusParam& row);

  // The gauge fill of a weakness percentage: half at 100, full at 300 (more overfills).
  static float WeakGaugeFill(int32_t percent);
  // The icon cell of a resistance value, and whether it is shown in the strong colour.
  static uint32_t ResistanceIcon(int32_t resistance, bool* strong);

  vrx::ui::Item* GetInfos() const { return infos_; }

 protected:
  bool IsBuilt() const override { return built_; }

 private:
  // The child (or, anywhere, the descendant) of that name; null with "BattleNote: layout item
  // missing (%s)" logged once per name, or quietly below a parent that is missing itself.
  vrx::ui::Item* Need(vrx::ui::Item* parent, const char* name, bool anywhere = false);

  vrx::ui::Item* infos_ = nullptr;
  vrx::ui::Item* vertexSprite_ = nullptr;
  int32_t selection_;
  bool built_ = false;
  // The names of the missing layout items already logged.
  vrx::Array<const char*> missingLogged_;
};

inline constexpr char kMessageLayoutItemMissing[] = "BattleNote: layout item missing (%s)";

}  // namespace tenvo::notemenu
