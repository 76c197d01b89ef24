// The key-binding list of the option screen. In keyboard-and-mouse mode three tabs list the game's
// actions with a main and a sub key each; the player picks a column, decides and presses the new
// key, and the list edits a working copy of the bindings, tints the bindings that clash, resets a
// row or a tab and, on leaving, writes the copy back to the bindings in use (or reverts it). In pad
// mode one page lists the pad actions; a small window offers the buttons of the action's group and
// the choice goes straight into the settings' pad bytes.
#pragma once

#include <cstdint>

#include "campmenu/option/campmenu_option_item.h"
#include "campmenu/option/campmenu_option_menu.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "shell/shell_key_config.h"
#include "ui/list/ui_list_menu.h"

namespace vrx::ui {
class Item;
class Layout;
}  // namespace vrx::ui

namespace tenvo::campmenu {

class OptionMenu::KeyConfigListMenu : public ui::ListMenuBase {
 public:
  enum State : int32_t {
    kStateList = 0,
    kStateResetOpen = 1,
    kStateReset = 2,
    kStateResetClose = 3,
    kStateKeyConfigOpen = 4,
    kStateKeyConfig = 5,
    kStateKeyConfigClose = 6,
    kStateWaitKey = 7,
    kStateEnterKeyLocked = 8,
    kStateEnterKeyLockedWait = 9,
    kStateWaitKeyClose = 10,
    kStateCancel = 11,
    kStateClose = 12,
    kStateConflictOpen = 13,
    kStateConflict = 14,
    kStateConflictClose = 15,
    kStateCount = 16,
  };
  using StateMachine = vrx::StateMachine<KeyConfigListMenu, kStateCount, float>;

  static constexpr int32_t kActionTableSize = 84;
  static constexpr int32_t kVisibleRows = 14;
  static constexpr float kRowPitch = 44.0f;
  static constexpr float kTabPitch = 192.0f;
  static constexpr float kTabSpacing = -4.0f;
  static constexpr int32_t kTabCount = 3;
  // The input codes a key wait takes.
  static constexpr int32_t kWaitKeyCount = 110;
  // Pad button groups of the pad page's rows.
  static constexpr int32_t kPadGroupField = 1;
  static constexpr int32_t kPadGroupMenu = 2;
  static constexpr int32_t kPadGroupConfirm = 5;
  // The conflict dialog's answers.
  enum ConflictChoice : int32_t { kConflictNone = 0, kConflictEdit = 1, kConflictRevert = 2 };

  struct ActionEntry {
    uint32_t textKey = 0;
    int32_t action = 0;
  };
  struct WaitKey {
    int32_t code;
    int32_t key;
  };

  // `padRows`: the option list's pad-action rows (not owned); in pad mode they are the page, in
  // keyboard-and-mouse mode the field tab takes some of them in.
  KeyConfigListMenu(vrx::ui::Layout* layout, const vrx::Array<OptionItemParam>* padRows, bool isMouseKeyboard,
                    bool decideLocked);
  ~KeyConfigListMenu() override;

  void Initialize(float dt);
  void PlayOpenClip();
  // Plays the open clip backwards; the owner deletes the list once it has run.
  void Close() override;
  void Update(float dt) override;
  void UpdateItemAnimation(vrx::ui::Item*, float, float, int32_t) override {}
  void OnNotify(int32_t kind) override;
  void SetInputEnable(bool enable) override;

  // Fills the three tabs' row descriptions.
  void SetupItemParams();
  // The 78 label -> action pairs (the 14 pad actions first), the rest of the table zero.
  static void FillActionTable(ActionEntry (&table)[kActionTableSize]);
  void SetupTabEntry();
  void SetupOptionItem(const vrx::Array<OptionItemParam>& list);
  void UpdateInfoText(uint32_t infoKey);
  void UpdateCursorPos(float time, int32_t easing);
  void ShowCursor(bool show);

  // The action a row label edits; -1 for a label outside the table.
  int32_t FindAction(uint32_t textKey, bool* extended = nullptr) const;
  // The pad button group of a row label; 0 for none.
  static int32_t PadGroupOf(uint32_t textKey);
  // The input code -> key table of the key wait, in polling order.
  static const WaitKey* WaitKeys();
  // The page the current tab shows (pad mode: the pad rows).
  const vrx::Array<OptionItemParam>& CurrentPage() const;
  OptionItem* GetCursorRow() const;
  // Rebuilds the current page and keeps cursor and top row.
  void RebuildPage();

  ActionEntry actionTable[kActionTableSize];
  StateMachine stateMachine;
  vrx::ui::Layout* layout = nullptr;
  bool isMouseKeyboard = false;
  bool decideLocked = false;
  uint8_t savedKeyboardOverride = 1;
  int32_t padGroup = 0;
  int32_t conflictChoice = kConflictNone;
  vrx::ui::Item* listRoot = nullptr;
  vrx::ui::Item* cursor = nullptr;
  vrx::ui::Item* arrowLocator = nullptr;
  vrx::ui::Item* arrow = nullptr;
  vrx::ui::Item* topFade = nullptr;
  vrx::ui::Item* help = nullptr;
  vrx::ui::Item* tabLButton = nullptr;
  vrx::ui::Item* tabRButton = nullptr;
  int32_t bindingAction = -1;
  bool bindingIsExtended = false;
  int32_t helpFontSize = 0;
  vrx::ui::Item* itemTemplate = nullptr;
  vrx::ui::Item* separatorTemplate = nullptr;
  vrx::ui::Item* keyConfigSeparatorTemplate = nullptr;
  vrx::Array<OptionItemParam> generalRows;
  vrx::Array<OptionItemParam> fieldRows;
  vrx::Array<OptionItemParam> battleRows;
  const vrx::Array<OptionItemParam>* padRows = nullptr;
  bool mainColumn = true;
  KeyConfig workingConfig;
  vrx::Array<DuplicateBinding> conflicts;
  // The bindings in use were there to copy: only then does leaving write them back.
  bool keyBindingsLinked = false;
  // The key wait goes on after the Enter note and keeps what it saved at its start.
  bool waitResumed = false;
  // The help key last shown (after the decide-locked swap).
  uint32_t shownInfoKey = 0;

 private:
  static void StateList(KeyConfigListMenu* self, float dt);
  static void StateResetOpen(KeyConfigListMenu* self, float dt);
  static void StateReset(KeyConfigListMenu* self, float dt);
  static void StateResetClose(KeyConfigListMenu* self, float dt);
  static void StateKeyConfigOpen(KeyConfigListMenu* self, float dt);
  static void StateKeyConfig(KeyConfigListMenu* self, float dt);
  static void StateKeyConfigClose(KeyConfigListMenu* self, float dt);
  static void StateWaitKey(KeyConfigListMenu* self, float dt);
  static void StateEnterKeyLocked(KeyConfigListMenu* self, float dt);
  static void StateEnterKeyLockedWait(KeyConfigListMenu* self, float dt);
  static void StateWaitKeyClose(KeyConfigListMenu* self, float dt);
  static void StateCancel(KeyConfigListMenu* self, float dt);
  static void StateClose(KeyConfigListMenu* self, float dt);
  static void StateConflictOpen(KeyConfigListMenu* self, float dt);
  static void StateConflict(KeyConfigListMenu* self, float dt);
  static void StateConflictClose(KeyConfigListMenu* self, float dt);

  // Reset key and column change of the list state.
  void HandleListInput();
  void ResetRow();
  void ResetTab();
  void ResetPad();
  // Writes the pad button of menu row id `value` for the cursor row.
  void StorePadButton(int32_t value);
  // The key-wait message of the cursor row's action.
  void OpenWaitMessage();
  // Binds the pressed key to `bindingAction` in the focused column.
  void BindKey(int32_t key);
  void CursorToFirstRow();
};

inline constexpr char kMessageKeyListNotFound[] = "%s() not found \"%s\"";

}  // namespace tenvo::campmenu
