// The camp's item page (page 4): the item list with its nine tabs, the party's status list as the
// target chooser, the sepith window, the key help and the hub's help line. From the list an item
// is used on one member or the whole party, runs its own script, or one copy is discarded after a
// yes/no question (the use and discard states are in campmenu_item_use.cpp).
#pragma once

#include <cstdint>
#include <functional>

#include "battle/combat/battle_object.h"
#include "campmenu/hub/campmenu_page_menu.h"
#include "core/templates/vrx_array.h"
#include "platform/vectormath/vectormath.h"

namespace vrx::ui {
class Item;
}
namespace tenvo::datatable {
struct ItemTableData;
}
namespace tenvo::ui {
class StatusList;
}

namespace tenvo::campmenu {

class ItemMenu : public PageMenu {
 public:
  enum State : int32_t {
    kStateNone,
    kStateCreate,
    kStateOpen,
    kStateWaitScript,
    kStateItemSelect,
    kStateDiscardConfirm,
    kStateTargetSelectIn,
    kStateUseItem,
    kStateTargetSelectOut,
    kStateAfterUse,
    kStateUnlockRecipe,
    kStateStatusRaised,
    kStateNoEffect,
    kStateItemScript = 17,
    kStateCloseScript,
    kStateClose,
    kStateFinished,
  };
  static constexpr int32_t kPageId = 4;
  static constexpr int32_t kStateClosing = kStateClose;
  static constexpr int32_t kOpenHookTab = 3;
  static constexpr int32_t kLayoutId = 37;
  static constexpr char kLayoutPath[] = "layout/camp_item.lay";
  static constexpr int32_t kStatusListLayoutId = 48;
  static constexpr char kStatusListLayoutPath[] = "layout/status_list.lay";
  static constexpr uint32_t kLayoutGroupMask = 4;
  static constexpr uint32_t kSepithFirst = 310;
  static constexpr int32_t kSepithRows = 8;
  static constexpr uint32_t kNoChara = 0xFFFF;

  explicit ItemMenu(CampMenu* camp);
  ~ItemMenu() override;
  ItemMenu(const ItemMenu&) = delete;
  ItemMenu& operator=(const ItemMenu&) = delete;

  bool Close() override;
  void Update(float dt) override;
  void LoadResources() override;

  // Uses one copy of the item on the chara (the whole party for a party item): one copy is taken
  // and the item marked cooked when it took effect.
  battle::Object::UseSkillResult UseItem(uint32_t itemId, uint32_t chrId);
  // One of the item's five effects raises a status value (types 150-155).
  static bool IsStatusRaiseItem(uint32_t itemId);
  // Whether the item's first effect would raise the chara's value.
  static bool WouldRaiseStatus(uint32_t itemId, uint32_t chrId);
  // The status rows show the focused item's raise (current and expected value) or their gauges.
  void UpdateStatusPreview();
  // The focused row's item; null on a heading or an empty tab.
  const datatable::ItemTableData* GetFocusedItem() const;
  bool CanUseItem() const;
  bool CanDiscardItem() const;

  class ItemBase;
  class NormalItem;
  class SeparatorItem;
  class TabItem;
  class ItemListMenu;

  ItemListMenu* itemList = nullptr;
  ui::StatusList* statusList = nullptr;
  vrx::ui::Item* fade = nullptr;
  vrx::ui::Item* cursor = nullptr;
  vrx::Array<vrx::ui::Item*> cursorCopies;
  // What the page did, for the play journal: the uses that took an item (the item, the chara or
  // 0xFFFF for the party, and that chara's HP before and after) and the discards.
  uint32_t useCount = 0;
  uint32_t usedItem = 0;
  uint32_t usedOn = kNoChara;
  int32_t usedHpBefore = 0;
  int32_t usedHpAfter = 0;
  uint32_t discardCount = 0;
  uint32_t discardedItem = 0;
  // The whole-party voice draws from a generator seeded by this clock (whole seconds); tests fix it.
  std::function<uint32_t()> secondsClock;

 protected:
  int32_t GetOpenState() const override { return kStateCreate; }

 private:
  static void StateCreate(PageMenu* self, float dt);
  static void StateOpen(PageMenu* self, float dt);
  static void StateItemSelect(PageMenu* self, float dt);
  static void StateDiscardConfirm(PageMenu* self, float dt);
  static void StateTargetSelectIn(PageMenu* self, float dt);
  static void StateUseItem(PageMenu* self, float dt);
  static void StateTargetSelectOut(PageMenu* self, float dt);
  static void StateAfterUse(PageMenu* self, float dt);
  static void StateUnlockRecipe(PageMenu* self, float dt);
  static void StateStatusRaised(PageMenu* self, float dt);
  static void StateNoEffect(PageMenu* self, float dt);
  static void StateItemScript(PageMenu* self, float dt);
  static void StateCloseScript(PageMenu* self, float dt);
  static void StateClose(PageMenu* self, float dt);

  bool Build();
  void SetupSepithWindow();
  void OnItemCursorMoved();
  void OnTabChanged();
  void OnStatusCursorMoved();
  void SetCursorVisible(bool visible);
  void SetKeyHelpEnable(bool enabled);
  void UpdateKeyHelp();
  vmath::Vector3 GetItemCursorPoint() const;
  vmath::Vector3 GetStatusCursorPoint() const;
  // The cursor's point at the clip's start and end for the opening and closing.
  vmath::Vector3 GetClipCursorPoint(const char* clip, bool atEnd) const;
  void PlayClip(const char* clip);
  void PlayHubClip(const char* clip);
  bool IsClipPlaying(const char* clip) const;
  float ClipLength(const char* clip) const;
  void SetListInput(bool on);
  void SetStatusInput(bool on);
  bool IsSingleTarget() const;
  void DecideItem();
  void RunUse();
  void NoteUse(uint32_t itemId, uint32_t chrId, int32_t hpBefore);
  void PlayVoice(uint32_t speaker, const datatable::ItemTableData& item, bool rescued);
  void ContinueAfterUse();
  void RefreshStatusRows(uint32_t chrId);
  // The shared message window with the screen faded behind it.
  void OpenMessage(const char* text, float y, uint32_t flags);
  void FadeBack();
  bool IsMessageOpen() const;

  // Whether the item being used goes on one member (else on the whole party).
  bool singleTarget_ = true;
};

inline constexpr char kMessageItemLayoutMissing[] = "campmenu: the item page finds no %s";

}  // namespace tenvo::campmenu
