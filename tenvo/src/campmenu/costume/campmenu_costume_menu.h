// The camp's costume page (page 7): a member chosen on the tab strip, its five costume slots, the
// costumes that fit a slot (or the remove row), a costume taken over from its wearer after a
// question, a costume taken off by a key, and a view of the dressed member. Every change goes
// through the item manager at once; the hub keeps the 3D chara the page shows.
#pragma once

#include <cstdint>

#include "campmenu/costume/campmenu_costume_preview.h"
#include "campmenu/equip/campmenu_equip_model_view.h"
#include "campmenu/hub/campmenu_page_menu.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::ui {
class CharaSelectTab;
}

namespace tenvo::campmenu {

class WearerListItem;

class CostumeMenu : public PageMenu {
 public:
  enum State : int32_t {
    kStateNone,
    kStateCreate,
    kStateOpen,
    kStateWaitCampScript,
    kStateSlotSelect,
    kStateRemoveByKey,
    kStateItemListIn,
    kStateItemSelect,
    kStateItemListOut,
    kStateEquip,
    kStateRemove,
    kStateCharaListIn,
    kStateCharaSelect,
    kStateCharaListOut,
    kStateTakeOverConfirm,
    kStateModelConfirmIn,
    kStateModelConfirm,
    kStateModelConfirmOut,
    kStateCloseScript,
    kStateClose,
    kStateFinished,
  };

  static constexpr int32_t kPageId = 7;
  static constexpr int32_t kStateClosing = kStateClose;
  static constexpr int32_t kOpenHookTab = 6;
  static constexpr int32_t kLayoutId = 40;
  static constexpr char kLayoutPath[] = "layout/camp_costume.lay";
  static constexpr int32_t kTabLayoutId = 50;
  static constexpr uint32_t kNoChara = 0xFFFF;

  // The page's lists and their rows (campmenu_costume_lists.h).
  class CostumeListItem;
  class CostumeListMenu;
  class ItemListItem;
  class ItemListMenu;
  using CharaListItem = WearerListItem;
  class CharaListMenu;

  explicit CostumeMenu(CampMenu* camp);
  ~CostumeMenu() override;

  bool Open() override;
  // From any sub-state: the page plays "out" and finishes.
  bool Close() override;
  void Update(float dt) override;
  void LoadResources() override;

  // The member of the strip's selected tab; kNoChara without one.
  int32_t GetSelectedChara() const;
  // The slot under the slot list's cursor (0 without one).
  uint32_t GetCursorSlot() const;
  // The member may be dressed: in the page's party list, with a roster record and kept in the save.
  bool CanChangeCostume() const;
  // CanChangeCostume, and the focused slot holds a costume.
  bool CanRemoveCostume() const;

  // The chara the page shows; the hub keeps its 3D chara.
  uint32_t chrId = kNoChara;

  ui::CharaSelectTab* tabStrip = nullptr;
  CostumeListMenu* slotList = nullptr;
  // The previous member's slots sliding out during a member change.
  CostumeListMenu* tempSlotList = nullptr;
  ItemListMenu* itemList = nullptr;
  CharaListMenu* charaList = nullptr;
  // The state after the wearer list slides out: 4 (slot list) or 7 (candidates).
  int32_t charaListReturnState = 0;
  // The member's model: the equipment page's model window framed by the member's menu camera
  // turns it and fades it between members; the page tilts, pans, raises and zooms it
  // (campmenu_costume_preview.h).
  CostumeModelView preview;
  vrx::ui::Item* commonCursor = nullptr;
  vrx::ui::Item* fade = nullptr;
  vrx::ui::Item* keyHelpNormal = nullptr;
  vrx::ui::Item* keyHelpModelInfo = nullptr;
  bool modelKeyHelpShown = true;

 protected:
  int32_t GetOpenState() const override { return kStateCreate; }

 private:
  using Self = PageMenu;

  static void StateCreate(Self* base, float dt);
  static void StateOpen(Self* base, float dt);
  static void StateSlotSelect(Self* base, float dt);
  static void StateRemoveByKey(Self* base, float dt);
  static void StateItemListIn(Self* base, float dt);
  static void StateItemSelect(Self* base, float dt);
  static void StateItemListOut(Self* base, float dt);
  static void StateEquip(Self* base, float dt);
  static void StateRemove(Self* base, float dt);
  static void StateCharaListIn(Self* base, float dt);
  static void StateCharaSelect(Self* base, float dt);
  static void StateCharaListOut(Self* base, float dt);
  static void StateTakeOverConfirm(Self* base, float dt);
  static void StateModelConfirmIn(Self* base, float dt);
  static void StateModelConfirm(Self* base, float dt);
  static void StateModelConfirmOut(Self* base, float dt);
  static void StateCloseScript(Self* base, float dt);
  static void StateClose(Self* base, float dt);

  bool Build();
  void OnSlotCursorMoved();
  void OnItemCursorMoved();
  void OnCharaCursorMoved();
  bool UpdateCharaChange(float dt);
  void SetPreviewChara(int32_t newChrId);
  // The tilt on the slot list, and the pan and zoom in the model view, once the model shows; the
  // reset key frames the member as its ChrData row says.
  void UpdatePreviewCamera(float dt, bool modelView);
  // The preview after a change in `slot`; the slot list refilled and the change's sound.
  void RefreshAfterChange(uint32_t slot);
  void SetKeyHelpEnable(bool on);
  void FadeKeyIcon(float alpha);
  void SetTabInput(bool on);
  void FadeScreen(float alpha);
  void RequestClose();
  void CloseDialogs();
  vmath::Vector3 GetClipCursorPosition(const char* clip, float time) const;
  void MoveCursorToClip(const char* clip);
  void MoveCursorToList(const vrx::ui::Item* root, const vmath::Vector3& cursor);
  void PlayClip(const char* clip);
  void PlayHubClip(const char* clip);
  bool IsClipPlaying(const char* clip);
  vrx::ui::Item* FindNeeded(vrx::ui::Item* within, const char* name, int32_t depth);

  vrx::ui::Item* costumeRoot_ = nullptr;
  vrx::ui::Item* itemListRoot_ = nullptr;
  vrx::ui::Item* charaListRoot_ = nullptr;
  // A message window or choice menu this page opened is up.
  bool dialogOpen_ = false;
};

inline constexpr char kMessageCostumeItemMissing[] = "campmenu: the costume page's layout has no item %s";

}  // namespace tenvo::campmenu
