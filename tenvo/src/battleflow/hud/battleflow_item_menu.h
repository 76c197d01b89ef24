// The battle item menu: the list of owned items that may be used in a turn battle, grouped by
// category under separator rows, with counts, icons and the help line of the item under the
// cursor. The HUD opens it from the command ring and reads the chosen item once it has closed.
#pragma once

#include <cstdint>

#include "core/templates/vrx_state_machine.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
class Number;
class Text;
}  // namespace vrx::ui

namespace tenvo::datatable {
struct ItemTableData;
}

namespace tenvo::battle {

class ItemMenu {
 public:
  static constexpr int32_t kVisibleRows = 11;
  static constexpr float kRowPitch = 50.0f;
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateOpen = 1;
  static constexpr int32_t kStateSelect = 2;
  static constexpr int32_t kStateClose = 3;
  static constexpr int32_t kResultNone = 0;
  static constexpr int32_t kResultCancelled = 1;
  static constexpr int32_t kResultDecided = 2;
  static constexpr uint32_t kOpenFlags = 0x3;
  static constexpr float kFadeSeconds = 0.2f;
  static constexpr float kCursorGlide = 0.1f;
  // Item rows: usable in battle, never listed, the category that never shows, and the effect
  // that grants the party a level's worth of experience (once per battle, from the field only).
  static constexpr uint32_t kFlagUsableInBattle = 0x4000;
  static constexpr uint32_t kFlagNeverListed = 0x10000;
  static constexpr uint8_t kCategoryHidden = 18;
  static constexpr uint16_t kEffectLevelExperience = 141;
  static constexpr int32_t kSoundOpen = 10004;
  static constexpr int32_t kSoundDecide = 10000;
  static constexpr int32_t kSoundCancel = 10001;
  static constexpr int32_t kSoundCursor = 10002;
  static constexpr int32_t kSoundRefuse = 10019;
  static constexpr uint32_t kSystemThread = 0xF8;
  static constexpr const char* kOpenHook = "btlsys.BattleCommandItem";
  static constexpr int32_t kHelpMode = 0;

  // An owned item: a copy of "item_template" with its icon, name, count and skill icons.
  class MenuItem : public ui::ListMenuItem {
   public:
    MenuItem(const datatable::ItemTableData* row, vrx::ui::Item* rowTemplate, bool levelExperienceLocked);
    ~MenuItem() override;
    vrx::ui::Item* GetItem() override { return root; }
    // Greyed rows dim the copy and turn "name" and "num" light grey; the others show them dark red.
    void Refresh() override;

    vrx::ui::Item* root = nullptr;
    vrx::ui::Text* name = nullptr;
    vrx::ui::Number* num = nullptr;
    const datatable::ItemTableData* item = nullptr;
  };

  // The header of a category: a copy of "separator_template" the cursor passes over.
  class SeparatorItem : public ui::ListMenuItem {
   public:
    SeparatorItem(vrx::ui::Item* separatorTemplate, uint8_t category);
    ~SeparatorItem() override;
    vrx::ui::Item* GetItem() override { return root; }

    vrx::ui::Item* root = nullptr;
  };

  class ListMenu : public ui::ListMenuBase {
   public:
    ListMenu(ItemMenu* newOwner, vrx::ui::Item* menuRoot);
    ~ListMenu() override;

    void Close() override;
    void Update(float dt) override;
    void OnNotify(int32_t kind) override;
    // The rows of the owned battle items; the cursor on `keep`'s row when it is listed, else on
    // the first row it may rest on. Without rows no cursor is set.
    void BuildList(const datatable::ItemTableData* keep);
    // Glides "select_cursor" to the cursor row over `time` (at once for 0 or less).
    void MoveSelectCursor(float time);
    // The item of the cursor row; null on a separator or without rows.
    const datatable::ItemTableData* CursorItem() const;
    int32_t GetState() const { return machine.GetCurrentState(); }

    vrx::StateMachine<ListMenu, 4> machine;
    ItemMenu* owner = nullptr;
    vrx::ui::Item* selectCursor = nullptr;
    vrx::ui::Item* scrollArrow = nullptr;
    int32_t result = kResultNone;
    const datatable::ItemTableData* decidedItem = nullptr;

   private:
    static void StateIdle(ListMenu* self, float dt);
    static void StateOpen(ListMenu* self, float dt);
    static void StateSelect(ListMenu* self, float dt);
    static void StateClose(ListMenu* self, float dt);
    void SetInputWanted(bool wanted);
  };

  // Sets the list up on the HUD's "item_menu"; a missing item leaves the menu without it.
  explicit ItemMenu(vrx::ui::Item* itemMenu);
  ~ItemMenu();
  ItemMenu(const ItemMenu&) = delete;
  ItemMenu& operator=(const ItemMenu&) = delete;

  // Builds the rows and opens; with `keepCursor` the cursor returns to the item decided last. A
  // list still closing keeps the request (its result cleared, so nobody reads the close's) and
  // opens as soon as the close ends.
  void Open(bool keepCursor);
  // The help line of the row's item; nothing without a row or an item.
  void SetHelpText(const ui::ListMenuItem* row);
  // The list's machine, then a kept open once the list is at rest.
  void Update(float dt);
  bool IsOpenPending() const { return openPending_; }

  ListMenu list;
  vrx::ui::Text* helpText = nullptr;

 private:
  bool AtRest() const;
  bool openPending_ = false;
  bool pendingKeepCursor_ = false;
};

}  // namespace tenvo::battle
