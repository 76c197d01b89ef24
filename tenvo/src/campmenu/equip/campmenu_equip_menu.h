// The camp's equipment page (page 2): a member's five equipment slots beside its status window.
// A slot takes a candidate item from a list with a live preview of the status change, is emptied,
// takes an item from its wearer after a confirmation, or the automatic choice fills the slots;
// every change goes through the item manager at once. The member's model turns in a window
// (campmenu_equip_model_view.h) and the hub keeps its 3D chara while the page shows it.
#pragma once

#include <cstdint>

#include "campmenu/equip/campmenu_equip_model_view.h"
#include "campmenu/hub/campmenu_member_frame.h"
#include "campmenu/hub/campmenu_page_menu.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::campmenu {

class WearerListItem;

class EquipMenu : public PageMenu {
 public:
  enum State : int32_t {
    kStateNone,
    kStateInit,
    kStateOpen,
    kStateWaitOpenScript,
    kStateSlotSelect,
    kStateRemoveEquip,
    kStateItemListIn,
    kStateItemSelect,
    kStateItemListOut,
    kStateEquipItem,
    kStateUnequipItem,
    kStateCharaListIn,
    kStateCharaSelect,
    kStateCharaListOut,
    kStateAutoEquipMenu,
    kStateSwapConfirm,
    kStateStockFullMessage,
    kStateCloseRequest,
    kStateClose,
    kStateFinished,
  };

  static constexpr int32_t kPageId = 2;
  static constexpr int32_t kStateClosing = kStateClose;
  static constexpr int32_t kLayoutId = 35;
  static constexpr char kLayoutPath[] = "layout/camp_equip.lay";
  static constexpr int32_t kTabLayoutId = 43;
  static constexpr int32_t kPanelLayoutId = 44;
  static constexpr int32_t kPreviousPanelLayoutId = 45;
  static constexpr int32_t kOpenHookTab = 1;
  static constexpr uint32_t kNoChara = 0xFFFF;
  // The auto-equip menu's row that empties the accessory slots.
  static constexpr int32_t kAutoEquipRemoveAccessories = 4;

  // The page's lists and their rows (campmenu_equip_lists.h).
  class EquipListItem;
  class EquipListMenu;
  class ItemListItem;
  class ItemListMenu;
  using CharaListItem = WearerListItem;
  class CharaListMenu;

  explicit EquipMenu(CampMenu* camp);
  ~EquipMenu() override;

  bool Open() override;
  // From any sub-state: the page plays "out" and finishes.
  bool Close() override;
  void Update(float dt) override;
  void LoadResources() override;

  // The member of the strip's selected tab; kNoChara without one.
  int32_t GetSelectedChara() const;
  // The slot under slot list A's cursor.
  uint32_t GetCursorSlot() const;
  // SE 10023 for the weapon, 10026 for the accessories, 10024 for the armour.
  static int32_t GetEquipSound(uint32_t slot);

  // The chara the page shows; the hub keeps its 3D chara.
  uint32_t chrId = kNoChara;

  // The tab strip, panel A (the member) and panel B (the previous member during a chara change).
  MemberFrame frame;
  EquipListMenu* slotListA = nullptr;
  EquipListMenu* slotListB = nullptr;
  ItemListMenu* itemList = nullptr;
  CharaListMenu* charaList = nullptr;
  // The state after the wearer list slides out: 4 (slot list) or 7 (candidates).
  int32_t charaListReturnState = 0;
  EquipModelView modelView;
  vrx::ui::Item* commonCursor = nullptr;
  vrx::ui::Item* fade = nullptr;
  vrx::ui::Item* keyHelp = nullptr;

 protected:
  int32_t GetOpenState() const override { return kStateInit; }

 private:
  using Self = PageMenu;

  static void StateInit(Self* base, float dt);
  static void StateOpen(Self* base, float dt);
  static void StateWaitOpenScript(Self* base, float dt);
  static void StateSlotSelect(Self* base, float dt);
  static void StateRemoveEquip(Self* base, float dt);
  static void StateItemListIn(Self* base, float dt);
  static void StateItemSelect(Self* base, float dt);
  static void StateItemListOut(Self* base, float dt);
  static void StateEquipItem(Self* base, float dt);
  static void StateUnequipItem(Self* base, float dt);
  static void StateCharaListIn(Self* base, float dt);
  static void StateCharaSelect(Self* base, float dt);
  static void StateCharaListOut(Self* base, float dt);
  static void StateAutoEquipMenu(Self* base, float dt);
  static void StateSwapConfirm(Self* base, float dt);
  static void StateStockFullMessage(Self* base, float dt);
  static void StateCloseRequest(Self* base, float dt);
  static void StateClose(Self* base, float dt);

  bool Build();
  void OnEquipCursorChanged();
  void OnItemCursorChanged();
  void OnCharaCursorChanged();
  bool UpdateCharaChange(float dt);
  void ShowChara(int32_t newChrId);
  void SetKeyHelpEnabled(bool on);
  void ColorKeyHelp();
  void FadeKeyIcon(float alpha);
  void SetTabInput(bool on);
  void FadeScreen(float alpha);
  // Panel A, slot list A and (for a slot) the change's sound after an equipment change.
  void RefreshAfterChange(int32_t sound);
  void RequestClose();
  // Shows `text` in the game UI's message window; true when a window could be opened.
  void ShowMessage(const char* text, float y, uint32_t flags);
  // The y just below the message window.
  float GetBelowMessageY() const;
  void CloseDialogs();
  bool CanChange() const;
  bool CanRemove() const;
  vmath::Vector3 GetListCursorTarget(const vrx::ui::Item* root, const vmath::Vector3& cursor) const;
  vmath::Vector3 GetClipCursorTarget(const char* clip, float time) const;
  void MoveCursorToClip(const char* clip);
  void PlayClip(const char* clip);
  bool IsClipPlaying(const char* clip);
  vrx::ui::Item* FindNeeded(vrx::ui::Item* within, const char* name, int32_t depth);

  vrx::ui::Item* equipRoot_ = nullptr;
  vrx::ui::Item* itemListRoot_ = nullptr;
  vrx::ui::Item* charaListRoot_ = nullptr;
  // A message window or choice menu this page opened is up.
  bool dialogOpen_ = false;
};

inline constexpr char kMessageEquipItemMissing[] = "campmenu: the equipment page's layout has no item %s";

}  // namespace tenvo::campmenu
