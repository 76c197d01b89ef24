/*
 * Runs the key list of the options screen as a list menu with a state machine, either for keyboard
 * and mouse bindings or for pad buttons. With the keyboard, Initialize copies the bindings in use
 * into workingConfig, edits and resets change that copy, and StateClose writes it back unless the
 * player chose to revert. Pad changes go directly into the saved settings. OnNotify turns a
 * decision into a pushed state with list input off, and the state ending that detour enables input
 * and pops back to StateList. Rows are rebuilt after a change, which also renews the conflict list
 * checked on leaving.
 */
#include "campmenu/option/campmenu_keyconfig_list.h"

#include <algorithm>
#include <cstdio>
#include <new>

#include "campmenu/option/campmenu_option_dialog.h"
#include "campmenu/option/campmenu_option_frame.h"
#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "core/datatable/datatable_text_table.h"
#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/text/vrx_string.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "shell/shell_button_icons.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_menu.h"
#include "ui/list/ui_tab_control.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

using Param = OptionMenu::OptionItemParam;
using KeyList = OptionMenu::KeyConfigListMenu;

constexpr int32_t kKeySoundDecide = 10000;
constexpr int32_t kKeySoundCancel = 10001;
constexpr int32_t kKeySoundCursor = 10002;
constexpr int32_t kKeySoundTab = 10004;
constexpr int32_t kKeySoundRefuse = 10019;
constexpr int32_t kKeySoundQuestion = 10021;
constexpr int32_t kKeyActionDecide = 24;
constexpr int32_t kKeyActionCancel = 25;
constexpr int32_t kKeyActionLeft = 28;
constexpr int32_t kKeyActionRight = 29;
constexpr int32_t kKeyActionMenuLast = 31;
constexpr int32_t kKeyActionReset = 76;
constexpr int32_t kKeyEnter = 105;
constexpr int32_t kKeyMouseLeft = 15;
// Bit of control_flags. While it is set, the decide row is greyed out and its help text changes to
// the locked one.
constexpr uint8_t kKeyMouseMenuBit = 0x1;
// Bit of control_flags saying that A confirms. It is written together with the input's
// confirmPadCode, and the two have to agree.
constexpr uint8_t kKeyConfirmOnABit = 0x2;
constexpr uint32_t kKeyMenuSlot = 0;
constexpr uint32_t kKeyMenuFlags = 3;
constexpr int32_t kKeyMenuTextSize = 27;
constexpr uint32_t kKeyWaitFlag = 0x20000;
constexpr float kKeyCursorTime = 0.05f;
constexpr float kKeyArrowInset = 20.0f;
// Bytes 10 to 13 of pad_buttons form the menu range. StorePadButton leaves them out when a field
// action looks for a button to swap with.
constexpr int32_t kKeyPadMenuFirst = 10;
constexpr int32_t kKeyPadMenuLast = 13;
constexpr uint32_t kKeyPadByteCount = 20;
// ResetPad copies these 14 values over the start of pad_buttons. StorePadButton searches 20 bytes,
// and those from index 14 on are not changed by a reset.
constexpr uint8_t kKeyPadDefaults[14] = {0, 1, 3, 2, 5, 7, 6, 9, 10, 1, 11, 12, 13, 14};

// Label hashes serve as row identity too: code compares them with a row's textKey, so a renamed
// label has to change here as well.
constexpr uint32_t kKeyLabelAction = vrx::NameHash("TXT_OPT_TEXT_ACTION");
constexpr uint32_t kKeyLabelDecide = vrx::NameHash("TXT_STEAM_OPT_TEXT_DECIDE");
constexpr uint32_t kKeyLabelCancel = vrx::NameHash("TXT_STEAM_OPT_TEXT_CANCEL");
constexpr uint32_t kKeyInfoDecide = vrx::NameHash("TXT_STEAM_OPT_INFO_DECIDE");
constexpr uint32_t kKeyInfoDecideLocked = vrx::NameHash("TXT_STEAM_OPT_INFO_DECIDE_LOCKED");

// Field actions share one set of buttons and swap among themselves. The last entry, the action
// label, is the exception: StorePadButton assigns it without a swap.
constexpr uint32_t kKeyGroupField[] = {
    vrx::NameHash("TXT_OPT_TEXT_FIELD_ATTACK"),  vrx::NameHash("TXT_OPT_TEXT_AVOID"),
    vrx::NameHash("TXT_OPT_TEXT_ENCOUNT"),       vrx::NameHash("TXT_OPT_TEXT_CHARGE_ATTACK"),
    vrx::NameHash("TXT_OPT_TEXT_COMBINATION_ATTACK"), vrx::NameHash("TXT_OPT_TEXT_DASH"),
    vrx::NameHash("TXT_OPT_TEXT_LEADER_CHANGE"), vrx::NameHash("TXT_OPT_TEXT_CAMERA_RESET"),
    vrx::NameHash("TXT_OPT_TEXT_TARGET_LOCK"),   kKeyLabelAction,
};
constexpr uint32_t kKeyGroupMenu[] = {vrx::NameHash("TXT_OPT_TEXT_LOG_MENU"), vrx::NameHash("TXT_OPT_TEXT_MAP_MENU"),
                                      vrx::NameHash("TXT_OPT_TEXT_ITEM_MENU"), vrx::NameHash("TXT_OPT_TEXT_ARTS_MENU")};

// A pad window's row: the glyph and the value it stands for.
struct PadChoice {
  int32_t icon;
  // Used as the id of the menu row and, for the field and menu groups, stored as the byte in
  // pad_buttons.
  int32_t value;
};
// StateKeyConfigOpen repeats the lengths of these three arrays as literals (9, 4 and 2), so adding
// a choice means changing the count there too.
constexpr PadChoice kKeyPadField[] = {{1000, 0}, {1001, 1}, {1003, 3}, {1002, 2}, {1004, 6},
                                      {1027, 5}, {1025, 7}, {1024, 9}, {1023, 10}};
constexpr PadChoice kKeyPadMenu[] = {{1029, 11}, {1030, 12}, {1031, 13}, {1032, 14}};
constexpr PadChoice kKeyPadConfirm[] = {{1000, 0}, {1001, 1}};

// Maps an input code to the key index stored in a binding. StateWaitKey scans from the top and
// stops at the first pressed entry, so the order decides when two keys go down in the same frame.
constexpr KeyList::WaitKey kKeyWaitKeys[KeyList::kWaitKeyCount] = {
    {256, 15}, {257, 16}, {258, 17}, {5, 18},   {6, 19},   {8, 104},  {13, 105}, {152, 60}, {20, 108},
    {27, 102}, {32, 103}, {33, 91},  {34, 92},  {35, 93},  {36, 94},  {37, 85},  {38, 86},  {39, 87},
    {40, 88},  {44, 95},  {45, 89},  {46, 90},  {9, 107},  {48, 63},  {49, 64},  {50, 65},  {51, 66},
    {52, 67},  {53, 68},  {54, 69},  {55, 70},  {56, 71},  {57, 72},  {65, 20},  {66, 21},  {67, 22},
    {68, 23},  {69, 24},  {70, 25},  {71, 26},  {72, 27},  {73, 28},  {74, 29},  {75, 30},  {76, 31},
    {77, 32},  {78, 33},  {79, 34},  {80, 35},  {81, 36},  {82, 37},  {83, 38},  {84, 39},  {85, 40},
    {86, 41},  {87, 42},  {88, 43},  {89, 44},  {90, 45},  {96, 46},  {97, 47},  {98, 48},  {99, 49},
    {100, 50}, {101, 51}, {102, 52}, {103, 53}, {104, 54}, {105, 55}, {106, 58}, {107, 56}, {109, 57},
    {110, 61}, {111, 59}, {112, 73}, {113, 74}, {114, 75}, {115, 76}, {116, 77}, {117, 78}, {118, 79},
    {119, 80}, {120, 81}, {121, 82}, {122, 83}, {123, 84}, {144, 119}, {160, 96}, {161, 97}, {162, 98},
    {163, 99}, {164, 100}, {165, 101}, {289, 122}, {290, 123}, {291, 124}, {292, 125}, {186, 112}, {187, 106},
    {188, 114}, {190, 115}, {191, 116}, {14, 121}, {153, 118}, {219, 111}, {220, 117}, {221, 110}, {192, 109},
    {15, 113}, {151, 120},
};

void KeyNotFound(const char* operation, const char* name) { VRX_LOG(3, kMessageKeyListNotFound, operation, name); }

// Looks one level down, while KeyBelow searches the whole tree. Both accept a null parent, so
// lookups can be nested and a missing item simply gives null at the end.
vrx::ui::Item* KeyChild(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, 1, false) : nullptr;
}

vrx::ui::Item* KeyBelow(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

// Hands the plugin to the item, or deletes it when there is no item to own it. Deleting null is
// harmless, so a failed allocation needs no extra test.
void KeyAttach(vrx::ui::Item* item, vrx::ui::ItemPlugin* plugin) {
  if (item != nullptr && plugin != nullptr) {
    item->AddPlugin(plugin);
  } else {
    delete plugin;
  }
}

// Points into the save manager's own system data, so a write through it changes the live settings
// immediately.
savedata::ConfigData* KeySettings() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? &save->GetSystemData().Config() : nullptr;
}

bool KeyMouseMenuOn() {
  const savedata::ConfigData* config = KeySettings();
  return config != nullptr && (config->control_flags & kKeyMouseMenuBit) != 0;
}

// Falls back to B when there is no input object, so callers can derive the cancel button from the
// answer in every case.
int32_t KeyConfirmCode() {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr ? input->confirmPadCode : vrx::kPadB;
}

void KeySetConfirmCode(int32_t code) {
  if (vrx::Input* input = vrx::Input::GetInstance()) input->confirmPadCode = code;
}

template <size_t N>
bool KeyIn(const uint32_t (&keys)[N], uint32_t key) {
  return std::find(std::begin(keys), std::end(keys), key) != std::end(keys);
}

// The glyph of a key index as the keyboard prints it.
int32_t KeyGlyph(int32_t key) { return input::LayoutKeyGlyph(KeyConfig::KeyIndexToKeyCode(key)); }

// The reset hint can be clicked, so its children are switched along with the list input; otherwise
// a click could reach it while a window is open.
void KeyResetMouse(vrx::ui::Item* layoutRoot, bool enable) {
  if (vrx::ui::Item* reset = KeyChild(KeyChild(layoutRoot, "key_help"), "reset")) {
    for (vrx::ui::Item* child : reset->children) ui::SetMouseInputEnabled(child, enable);
  }
}

}  // namespace

OptionMenu::KeyConfigListMenu::KeyConfigListMenu(vrx::ui::Layout* layoutInstance,
                                                 const vrx::Array<OptionItemParam>* padRowList, bool mouseKeyboard,
                                                 bool locked)
    : layout(layoutInstance), isMouseKeyboard(mouseKeyboard), decideLocked(locked), padRows(padRowList) {
  // The handlers are static and receive the list through the machine's user pointer, so the object
  // must stay at one address while the machine is used. A new state id needs its entry here before
  // something changes to it.
  FillActionTable(actionTable);
  stateMachine.user = this;
  stateMachine.states[kStateList] = &StateList;
  stateMachine.states[kStateResetOpen] = &StateResetOpen;
  stateMachine.states[kStateReset] = &StateReset;
  stateMachine.states[kStateResetClose] = &StateResetClose;
  stateMachine.states[kStateKeyConfigOpen] = &StateKeyConfigOpen;
  stateMachine.states[kStateKeyConfig] = &StateKeyConfig;
  stateMachine.states[kStateKeyConfigClose] = &StateKeyConfigClose;
  stateMachine.states[kStateWaitKey] = &StateWaitKey;
  stateMachine.states[kStateEnterKeyLocked] = &StateEnterKeyLocked;
  stateMachine.states[kStateEnterKeyLockedWait] = &StateEnterKeyLockedWait;
  stateMachine.states[kStateWaitKeyClose] = &StateWaitKeyClose;
  stateMachine.states[kStateCancel] = &StateCancel;
  stateMachine.states[kStateClose] = &StateClose;
  stateMachine.states[kStateConflictOpen] = &StateConflictOpen;
  stateMachine.states[kStateConflict] = &StateConflict;
  stateMachine.states[kStateConflictClose] = &StateConflictClose;
  stateMachine.Reset(kStateList);
  // A defined starting point. Initialize then overwrites it with the bindings in use or with the
  // pad buttons.
  workingConfig.ResetKeyConfig();
}

OptionMenu::KeyConfigListMenu::~KeyConfigListMenu() {
  // Rows go first, then the plugins on the arrow and the tab buttons. Those items belong to the
  // layout and outlive this list, so nothing attached here may stay on them.
  ClearItems();
  if (arrow != nullptr) arrow->DeleteAllPlugins();
  for (vrx::ui::Item* button : {tabLButton, tabRButton}) {
    if (button != nullptr) button->DeleteAllPlugins();
  }
  if (listRoot != nullptr) listRoot->SetHidden(true);
  // A wait cut short gives the input its keyboard rule back.
  if (stateMachine.GetCurrentState() == kStateWaitKey) {
    if (vrx::Input* input = vrx::Input::GetInstance()) input->keyboardOverride = savedKeyboardOverride;
  }
}

// ---- Set-up ----

void OptionMenu::KeyConfigListMenu::Initialize(float dt) {
  vrx::ui::Item* layoutRoot = layout != nullptr ? layout->root : nullptr;
  listRoot = KeyBelow(layoutRoot, "keyconfig_list");
  if (listRoot != nullptr) {
    listRoot->SetHidden(false);
    listRoot->alpha.Set(0.0f);
  }
  cursor = KeyChild(listRoot, "cursor");
  arrowLocator = KeyChild(cursor, "arrow_locator");
  if (arrowLocator != nullptr) arrowLocator->translation.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  arrow = KeyBelow(cursor, "arrow");
  KeyAttach(arrow, new (std::nothrow) ui::plugin::CursorMotion(0));
  itemTemplate = KeyChild(listRoot, "item_template");
  separatorTemplate = KeyChild(listRoot, "separate_template_normal");
  keyConfigSeparatorTemplate = KeyChild(listRoot, "separate_template_keyconfig");
  topFade = KeyChild(layoutRoot, "top_fade");
  help = KeyChild(layoutRoot, "help");
  if (vrx::ui::Item* text = KeyBelow(help, "text"); text != nullptr && text->GetTypeHash() == vrx::ui::kTextTypeHash) {
    // The size is remembered because UpdateInfoText puts it back whenever it finds the help text
    // at another size.
    helpFontSize = static_cast<int32_t>(static_cast<vrx::ui::Text*>(text)->fontSize);
  }

  if (listRoot != nullptr) SetupOptionListWindow(*this, listRoot, kVisibleRows, kRowPitch);
  topMargin = 2;
  bottomMargin = 1;
  // Left and right switch the key column, never the list's page.
  inputMode = kInputModeVerticalKeys;

  bool linked = true;
  // Keyboard mode edits a copy, so the bindings in use stay untouched until StateClose. The result
  // is kept in keyBindingsLinked, which stops the close from writing back a copy that was never
  // filled from them.
  if (isMouseKeyboard) {
    const KeyConfig* inUse = OptionKeyBindings();
    linked = inUse != nullptr;
    if (linked) workingConfig = *inUse;
  } else if (const savedata::ConfigData* config = KeySettings()) {
    // Pad mode reuses the same structure: each basic record gets its button from pad_buttons in
    // the key field, and the second key is cleared since a pad row has one value.
    for (uint32_t i = 0; i < workingConfig.basic.GetCount(); ++i) {
      workingConfig.basic[i].key = config->pad_buttons[i];
      workingConfig.basic[i].keySub = KeyConfig::kNoKey;
    }
  }
  keyBindingsLinked = linked;
  if (isMouseKeyboard) {
    if (decideLocked) {
      // The lock applies to the working copy only, so it reaches the bindings in use when the list
      // is closed without reverting.
      if (KeyBinding* decide = workingConfig.GetRecord(kKeyActionDecide)) decide->key = kKeyMouseLeft;
    }
    // Without the bindings in use the list has nothing to edit: it opens without rows.
    if (linked) SetupItemParams();
    // Comes before SetupOptionItem, because CurrentPage asks the tab control for the page and
    // falls back to tab 0 without one.
    SetupTabEntry();
  } else if (vrx::ui::Item* tab = KeyBelow(listRoot, "tab")) {
    tab->SetHidden(true);
  }
  SetupOptionItem(CurrentPage());
  Open(kOpenCancellable);
  ListMenuBase::Update(dt);
  ShowCursor(true);
  SetInputEnable(true);
  // The return also protects the last line of this method, which dereferences the cursor row
  // without a test.
  if (GetRowCount() == 0) {
    VRX_LOG(3, kMessageOptionInitializeNotFound, "Initialize", "option_item");
    return;
  }
  CursorToFirstRow();
  UpdateCursorPos(0.0f, 0);
  UpdateInfoText(GetCursorRow()->param.infoKey);
}

// Close plays the same clip backwards, so the two must keep using one clip name.
void OptionMenu::KeyConfigListMenu::PlayOpenClip() {
  if (layout == nullptr) return;
  layout->PlayAnimationClip("keyconfig_in");
  KeyResetMouse(layout->root, true);
}

void OptionMenu::KeyConfigListMenu::Close() {
  if (layout != nullptr) layout->PlayAnimationClipReverse("keyconfig_in");
}

// Needs both the cursor and the tab item. If one is missing it logs that and leaves without a tab
// strip, and the list shows the general page.
void OptionMenu::KeyConfigListMenu::SetupTabEntry() {
  vrx::ui::Item* tab = KeyBelow(listRoot, "tab");
  if (cursor == nullptr) {
    KeyNotFound("SetupOptionTab", "cursor");
    return;
  }
  if (tab == nullptr) {
    KeyNotFound("SetupOptionTab", "tab");
    return;
  }
  tab->SetHidden(false);
  // The positions match CurrentPage: 0 general, 1 field, 2 battle.
  static constexpr int32_t kTabs[kTabCount] = {0, 1, 2};
  SetupOptionTabStrip(*this, tab, kTabs, kTabCount, "SetupTabEntry", &tabLButton, &tabRButton);
}

void OptionMenu::KeyConfigListMenu::SetupOptionItem(const vrx::Array<OptionItemParam>& list) {
  if (listRoot == nullptr || itemTemplate == nullptr || separatorTemplate == nullptr ||
      keyConfigSeparatorTemplate == nullptr) {
    return;
  }
  // Conflicts are searched before the rows are built because the loop below colours them from this
  // result. StateCancel reads the same array, so it describes the page as it was last built.
  if (isMouseKeyboard) {
    conflicts.Clear();
    workingConfig.FindDuplicateBinding(conflicts);
  }
  ClearItems();
  // With the mouse menu on or the decide key locked, the decide row stays visible but cannot be
  // selected.
  const bool decideGreyed = KeyMouseMenuOn() || decideLocked;
  const vmath::Vector3 red(1.0f, 0.0f, 0.0f);
  for (const OptionItemParam& description : list) {
    rowSpacing = 0.0f;
    vrx::ui::Item* source = description.kind == Param::kSeparator      ? separatorTemplate
                            : description.kind == Param::kKeySeparator ? keyConfigSeparatorTemplate
                                                                       : itemTemplate;
    auto* row = new (std::nothrow) OptionItem(description, source, isMouseKeyboard, &workingConfig);
    if (row == nullptr) continue;
    // Separators are both unselectable and skipped, so the cursor passes over them.
    if (description.kind == Param::kSeparator || description.kind == Param::kKeySeparator) {
      row->flags |= ui::ListMenuItem::kFlagNotSelectable;
      row->Refresh();
      row->flags |= ui::ListMenuItem::kFlagSkipped;
      row->Refresh();
    }
    // -1 keeps separators and other rows without a binding out of the conflict and lock handling
    // below.
    const int32_t action = description.kind == Param::kKeyBinding ? FindAction(description.textKey) : -1;
    if (isMouseKeyboard && action >= 0) {
      for (const DuplicateBinding& conflict : conflicts) {
        // Red marks the column that clashes: the main key if primary is set, else the second key.
        // One row may be coloured twice when both of its keys are in conflict.
        if (conflict.action == action) row->SetKeyConfigHighlight(red, false, 0.0f, conflict.primary != 0);
      }
      if (action == kKeyActionDecide) {
        if (decideGreyed) {
          row->flags |= ui::ListMenuItem::kFlagGreyed;
          row->Refresh();
          row->flags |= ui::ListMenuItem::kFlagNotSelectable;
          row->Refresh();
        }
        // Decide and cancel keep their second key fixed. OnNotify enforces the same rule by
        // refusing a decision on that column for these two actions.
        row->flags |= OptionItem::kFlagSubKeyFixed;
        row->Refresh();
      } else if (action == kKeyActionCancel) {
        row->flags |= OptionItem::kFlagSubKeyFixed;
        row->Refresh();
      }
    }
    AddItem(row);
  }
  SetupOptionScrollBar(*this, listRoot);
  // Places the cursor on row 1, past a leading heading, or on row 0 for a shorter list: five rows
  // give min(1, 4) = 1, no rows give min(1, 0) = 0. RebuildPage and CursorToFirstRow move it again
  // afterwards.
  SetCursorIndex(std::min(1, std::max(GetRowCount() - 1, 0)), 0, false);
  UpdateCursorPos(0.0f, 0);
  ShowCursor(GetRowCount() != 0);
}

void OptionMenu::KeyConfigListMenu::ShowCursor(bool show) {
  if (cursor == nullptr) return;
  cursor->SetHidden(!show);
  cursor->alpha.Set(show ? 1.0f : 0.0f);
}

void OptionMenu::KeyConfigListMenu::UpdateInfoText(uint32_t infoKey) {
  if (help == nullptr) return;
  vrx::ui::Item* found = KeyBelow(help, "text");
  if (found == nullptr || found->GetTypeHash() != vrx::ui::kTextTypeHash) {
    KeyNotFound("UpdateInfoText", "root");
    return;
  }
  // Swaps in the locked explanation under the same condition that greys the row in
  // SetupOptionItem, so text and row agree.
  if (isMouseKeyboard && infoKey == kKeyInfoDecide && (KeyMouseMenuOn() || decideLocked)) infoKey = kKeyInfoDecideLocked;
  auto* text = static_cast<vrx::ui::Text*>(found);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const vrx::datatable::TextTable* table = tables != nullptr ? tables->GetTextTable() : nullptr;
  const char* string = table != nullptr ? table->GetText(infoKey) : nullptr;
  text->SetText(string != nullptr ? string : "");
  text->SetHidden(false);
  shownInfoKey = infoKey;
  // A changed size needs relayout set as well, so the text is laid out again at the restored size.
  if (static_cast<int32_t>(text->fontSize) != helpFontSize) {
    text->fontSize = static_cast<float>(helpFontSize);
    text->relayout = true;
  }
}

void OptionMenu::KeyConfigListMenu::UpdateCursorPos(float time, int32_t easing) {
  if (cursor == nullptr) {
    KeyNotFound("UpdateCursorPos", "cursor_");
    return;
  }
  // Starts from the present position and replaces only y, so the cursor keeps its horizontal place
  // while it follows the row.
  vmath::Vector3 place = cursor->translation.current;
  place.y = GetCursorOffsetY();
  cursor->StartTranslation(place, time, easing);
  // Pad rows have a single value, so the arrow moves sideways only in keyboard mode.
  if (!isMouseKeyboard || arrowLocator == nullptr) return;
  OptionItem* row = GetCursorRow();
  vrx::ui::Item* keys = row != nullptr ? KeyChild(row->GetItem(), "key_config") : nullptr;
  vrx::ui::Item* icon = KeyChild(keys, mainColumn ? "icon_mkb" : "icon_mkb_sub");
  vmath::Vector3 at = arrowLocator->translation.current;
  // Puts the arrow 20 units left of the chosen key icon: a key block at x 300 with an icon at 40
  // gives 300 + 40 - 20 = 320. If an item is missing, the arrow keeps its old x.
  if (keys != nullptr && icon != nullptr) at.x = keys->translation.current.x + icon->translation.current.x - kKeyArrowInset;
  arrowLocator->StartTranslation(at, time, easing);
}

// ---- Pages and rows ----

const vrx::Array<OptionMenu::OptionItemParam>& OptionMenu::KeyConfigListMenu::CurrentPage() const {
  // Static, because the method returns a reference and the empty list has to outlive the call.
  static const vrx::Array<OptionItemParam> kNoRows;
  if (!isMouseKeyboard) return padRows != nullptr ? *padRows : kNoRows;
  const int32_t tab = tabControll != nullptr ? tabControll->currentTab : 0;
  return tab == 1 ? fieldRows : (tab == 2 ? battleRows : generalRows);
}

OptionMenu::OptionItem* OptionMenu::KeyConfigListMenu::GetCursorRow() const {
  return static_cast<OptionItem*>(GetCursorItem());
}

void OptionMenu::KeyConfigListMenu::RebuildPage() {
  // Saved first, because SetupOptionItem throws the rows away and resets the cursor. The index is
  // clamped afterwards: a cursor on 8 lands on 5 if only six rows are left.
  const int32_t keepCursor = cursorIndex;
  const int32_t keepTop = topIndex;
  SetupOptionItem(CurrentPage());
  if (GetRowCount() != 0) SetCursorIndex(std::min(keepCursor, GetRowCount() - 1), keepTop, false);
  UpdateCursorPos(0.0f, 0);
}

void OptionMenu::KeyConfigListMenu::CursorToFirstRow() { SetCursorIndex(FirstOptionRow(*this), 0, false); }

// Chooses which button set the pad window offers. 0 means the row has none, and OnNotify then just
// gives the input back.
int32_t OptionMenu::KeyConfigListMenu::PadGroupOf(uint32_t textKey) {
  if (KeyIn(kKeyGroupField, textKey)) return kPadGroupField;
  if (KeyIn(kKeyGroupMenu, textKey)) return kPadGroupMenu;
  if (textKey == kKeyLabelDecide || textKey == kKeyLabelCancel) return kPadGroupConfirm;
  return 0;
}

const OptionMenu::KeyConfigListMenu::WaitKey* OptionMenu::KeyConfigListMenu::WaitKeys() { return kKeyWaitKeys; }

// ---- Notifications and input ----

void OptionMenu::KeyConfigListMenu::SetInputEnable(bool enable) {
  ListMenuBase::SetInputEnable(enable);
  ui::SetMouseInputEnabled(tabLButton, enable);
  ui::SetMouseInputEnabled(tabRButton, enable);
  KeyResetMouse(layout != nullptr ? layout->root : nullptr, enable);
}

void OptionMenu::KeyConfigListMenu::OnNotify(int32_t kind) {
  switch (kind) {
    case kNotifyCursorMoved: {
      OptionItem* row = GetCursorRow();
      if (row == nullptr) {
        KeyNotFound("Notify", "option_item");
        return;
      }
      UpdateCursorPos(kKeyCursorTime, vrx::kEasingQuadraticOut);
      UpdateInfoText(row->param.infoKey);
      sound::PlaySE(kKeySoundCursor);
      return;
    }
    case kNotifyTabChanged: {
      const int32_t tab = tabControll != nullptr ? tabControll->currentTab : 0;
      // The field tab keeps a margin of two rows above the cursor, the others one. It is set
      // before the rows are rebuilt and the cursor is placed.
      topMargin = tab == 1 ? 2 : 1;
      bottomMargin = 1;
      SetupOptionItem(CurrentPage());
      CursorToFirstRow();
      UpdateCursorPos(0.0f, 0);
      OptionItem* row = GetCursorRow();
      if (row == nullptr) {
        KeyNotFound("Notify", "option_item");
        return;
      }
      UpdateInfoText(row->param.infoKey);
      sound::PlaySE(kKeySoundTab);
      return;
    }
    case kNotifyDecided: {
      OptionItem* row = GetCursorRow();
      const int32_t action = row != nullptr ? FindAction(row->param.textKey) : -1;
      // The second key of decide and cancel is fixed, so the request ends here with the refusal
      // sound and no state is pushed.
      if (isMouseKeyboard && !mainColumn && (action == kKeyActionDecide || action == kKeyActionCancel)) {
        sound::PlaySE(kKeySoundRefuse);
        SetInputEnable(true);
        return;
      }
      sound::PlaySE(kKeySoundDecide);
      SetInputEnable(false);
      if (isMouseKeyboard) {
        // Green marks the cell waiting for a key. It needs no undo, since StateWaitKeyClose
        // rebuilds the rows.
        if (row != nullptr) row->SetKeyConfigHighlight(vmath::Vector3(0.0f, 1.0f, 0.0f), true, 0.0f, mainColumn);
        // The keyboard goes straight to the key wait, while the pad opens a window of buttons
        // picked by padGroup.
        stateMachine.PushState(kStateWaitKey);
        return;
      }
      padGroup = row != nullptr ? PadGroupOf(row->param.textKey) : 0;
      if (padGroup == 0) {
        SetInputEnable(true);
        return;
      }
      stateMachine.PushState(kStateKeyConfigOpen);
      return;
    }
    case kNotifyRefused: sound::PlaySE(kKeySoundRefuse); return;
    case kNotifyCancelled:
      sound::PlaySE(kKeySoundCancel);
      // Pushed rather than changed to, so that a player who wants to edit conflicts can be popped
      // back to the list. The pad has no conflict check and closes directly.
      if (isMouseKeyboard) {
        stateMachine.PushState(kStateCancel);
      } else {
        stateMachine.ChangeState(kStateClose);
      }
      return;
    default: return;
  }
}

void OptionMenu::KeyConfigListMenu::Update(float dt) { stateMachine.Update(dt); }

void OptionMenu::KeyConfigListMenu::StateList(KeyConfigListMenu* self, float dt) {
  self->ListMenuBase::Update(dt);
  // Checked again after the base update, since that update may have notified a decision or a
  // cancel and so pushed a state, finished the list or switched input off.
  if (self->stateMachine.depth != 0 || self->finished || !self->inputEnabled) return;
  self->HandleListInput();
}

void OptionMenu::KeyConfigListMenu::HandleListInput() {
  // Reset is tested first and returns, so a column change in the same frame is dropped.
  if ((ui::ReadExtAction(kKeyActionReset, ui::kExtKeysAndPad) & ui::kKeyPressed) != 0) {
    SetInputEnable(false);
    sound::PlaySE(kKeySoundQuestion);
    stateMachine.PushState(kStateResetOpen);
    return;
  }
  if (!isMouseKeyboard) return;
  bool column = mainColumn;
  // There are two columns, so left and right both just toggle between them.
  if (((ui::ReadExtAction(kKeyActionRight, ui::kExtKeysAndPad) | ui::ReadExtAction(kKeyActionLeft, ui::kExtKeysAndPad)) &
       ui::kKeyPressed) != 0) {
    column = !mainColumn;
  } else if (OptionItem* row = GetCursorRow()) {
    vrx::ui::Item* keys = KeyChild(row->GetItem(), "key_config");
    const ui::ListPointer& pointer = ui::GetListPointer();
    // Only pointer movement over an icon selects its column, so a mouse resting there does not
    // undo a change made with the keys.
    if ((pointer.GetItemState(KeyChild(keys, "icon_mkb")) & vrx::ui::kMouseMoved) != 0) column = true;
    if ((pointer.GetItemState(KeyChild(keys, "icon_mkb_sub")) & vrx::ui::kMouseMoved) != 0) column = false;
  }
  if (column == mainColumn) return;
  mainColumn = column;
  UpdateCursorPos(kKeyCursorTime, 0);
  sound::PlaySE(kKeySoundCursor);
}

// ---- Resets ----

void OptionMenu::KeyConfigListMenu::StateResetOpen(KeyConfigListMenu* self, float) {
  // The first frame opens the question and starts the fade; later frames wait until both are fully
  // shown before StateReset looks at the answer.
  if (self->stateMachine.GetFramesInState() == 0) {
    ui::Manager* gameUi = ui::Manager::GetInstance();
    if (self->isMouseKeyboard) {
      static constexpr const char* kTitles[kTabCount] = {"TXT_STEAM_OPT_TEXT_RESET_KEY_CONFIG_GENERAL",
                                                         "TXT_STEAM_OPT_TEXT_RESET_KEY_CONFIG_FIELD",
                                                         "TXT_STEAM_OPT_TEXT_RESET_KEY_CONFIG_BATTLE"};
      // Clamped because the tab number indexes the three titles above.
      const int32_t tab = self->tabControll != nullptr ? std::clamp(self->tabControll->currentTab, 0, kTabCount - 1) : 0;
      OpenOptionMessage(datatable::Manager::FindText(vrx::ComputeNameHash(kTitles[tab])), kOptionDialogFlags);
      if (ui::Menu* menu = gameUi != nullptr ? gameUi->CreateMenu(kKeyMenuSlot, 3, 0, 0) : nullptr) {
        // The ids 2, 3 and 4 are what StateReset tests: 2 resets the cell under the cursor, 3 the
        // current tab, and 4 matches no reset and just closes.
        menu->AddItem(datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_RESET_INDIVIDUAL")), 2, 0);
        menu->AddItem(datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_RESET_ALL")), 3, 0);
        menu->AddItem(datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_RESET_CANCEL")), 4, 0);
        menu->Open(-1, static_cast<int32_t>(OptionMenuYBelowMessage()), kKeyMenuFlags, 0, "");
      }
    } else {
      OpenOptionMessage(datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_RESET_INPUT_CONTROLLER")),
                        kOptionDialogFlags);
      OpenOptionYesNo(kKeyMenuSlot);
    }
    FadeOptionItem(self->topFade, true);
    return;
  }
  if (OptionMessageShown() && OptionFadeDone(self->topFade)) self->stateMachine.ChangeState(kStateReset);
}

void OptionMenu::KeyConfigListMenu::StateReset(KeyConfigListMenu* self, float) {
  ui::Menu* menu = OptionMenuSlot(kKeyMenuSlot);
  // Waits while the menu is undecided. A missing or cancelled menu falls through to the close
  // without resetting anything.
  if (menu != nullptr && !menu->decided && !menu->cancelled) return;
  if (menu != nullptr && menu->decided) {
    const int32_t id = self->isMouseKeyboard ? (menu->GetCursorItem() != nullptr ? menu->GetCursorItem()->id : -1)
                                             : OptionYesNoAnswer(menu);
    if (self->isMouseKeyboard && id == 2) self->ResetRow();
    if (self->isMouseKeyboard && id == 3) self->ResetTab();
    if (!self->isMouseKeyboard && id == 0) self->ResetPad();
  }
  self->stateMachine.ChangeState(kStateResetClose);
}

void OptionMenu::KeyConfigListMenu::StateResetClose(KeyConfigListMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    FadeOptionItem(self->topFade, false);
    CloseOptionDialog(kKeyMenuSlot);
    return;
  }
  // Input returns and the state is popped only once the message, the menu and the fade are all
  // done.
  if (!OptionMessageIdle() || !OptionMenuFinished(kKeyMenuSlot) || !OptionFadeDone(self->topFade)) return;
  self->SetInputEnable(true);
  self->stateMachine.PopState();
}

// Resets just the column under the cursor, using a freshly built default configuration. Rows
// without an action or a record are left alone.
void OptionMenu::KeyConfigListMenu::ResetRow() {
  const OptionItem* row = GetCursorRow();
  bool extended = false;
  const int32_t action = row != nullptr ? FindAction(row->param.textKey, &extended) : -1;
  KeyBinding* record = action >= 0 ? workingConfig.GetRecord(action) : nullptr;
  if (record == nullptr) return;
  KeyConfig defaults;
  defaults.ResetKeyConfig();
  const KeyBinding* fresh = defaults.GetRecord(action);
  if (fresh == nullptr) return;
  if (mainColumn) {
    // For an extended action the default key is read through GetBinding instead of directly from
    // the record.
    record->key = extended ? defaults.GetBinding(action).key : fresh->key;
  } else {
    record->keySub = fresh->keySub;
    // Resetting the second key of an extended action also writes the main key that GetBinding
    // reports into the record, so the record holds both. BindKey follows the same rule.
    if (extended) record->key = workingConfig.GetBinding(action).key;
  }
  if (extended) {
    const int32_t confirm = KeyConfirmCode();
    if (action == kKeyActionDecide) {
      // Decide takes the current confirm button and cancel the opposite one: if B confirms, cancel
      // gets A. Other actions take the default button unless it is -1.
      record->padButton = confirm;
    } else if (action == kKeyActionCancel) {
      record->padButton = confirm == vrx::kPadB ? vrx::kPadA : vrx::kPadB;
    } else if (fresh->padButton != -1) {
      record->padButton = fresh->padButton;
    }
  }
  RebuildPage();
}

void OptionMenu::KeyConfigListMenu::ResetTab() {
  KeyConfig defaults;
  defaults.ResetKeyConfig();
  // Works through the rows of the visible page, so the other tabs keep their keys. Both columns
  // are reset, while the pad buttons in the records are not touched.
  for (const OptionItemParam& description : CurrentPage()) {
    if (description.kind != Param::kKeyBinding) continue;
    bool extended = false;
    const int32_t action = FindAction(description.textKey, &extended);
    KeyBinding* record = action >= 0 ? workingConfig.GetRecord(action) : nullptr;
    const KeyBinding* fresh = action >= 0 ? defaults.GetRecord(action) : nullptr;
    if (record == nullptr || fresh == nullptr) continue;
    record->key = extended ? defaults.GetBinding(action).key : fresh->key;
    record->keySub = fresh->keySub;
  }
  RebuildPage();
}

void OptionMenu::KeyConfigListMenu::ResetPad() {
  if (savedata::ConfigData* config = KeySettings()) {
    std::copy(std::begin(kKeyPadDefaults), std::end(kKeyPadDefaults), config->pad_buttons);
    // The saved bit and the running input's confirm code change together; setting one alone would
    // leave the saved choice and the present behaviour apart.
    config->control_flags = static_cast<uint8_t>(config->control_flags | kKeyConfirmOnABit);
  }
  KeySetConfirmCode(vrx::kPadA);
  RebuildPage();
}

// ---- The pad window ----

void OptionMenu::KeyConfigListMenu::StateKeyConfigOpen(KeyConfigListMenu* self, float) {
  // The first frame builds the window and the next one hands over to StateKeyConfig, which enables
  // the menu's input.
  if (self->stateMachine.GetFramesInState() != 0) {
    self->stateMachine.ChangeState(kStateKeyConfig);
    return;
  }
  OptionItem* row = self->GetCursorRow();
  const PadChoice* choices = nullptr;
  int32_t count = 0;
  float offsetY = 0.0f;
  switch (self->padGroup) {
    // The offset moves the window up by 17.5 per choice: 9 * 17.5 = 157.5, 4 * 17.5 = 70, 2 * 17.5
    // = 35. Count and offset therefore have to change together.
    case kPadGroupField: choices = kKeyPadField, count = 9, offsetY = -157.5f; break;
    case kPadGroupMenu: choices = kKeyPadMenu, count = 4, offsetY = -70.0f; break;
    case kPadGroupConfirm: choices = kKeyPadConfirm, count = 2, offsetY = -35.0f; break;
    default: break;
  }
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Menu* menu = choices != nullptr && row != nullptr && gameUi != nullptr
                       ? gameUi->CreateMenu(kKeyMenuSlot, count, kKeyMenuTextSize, 0)
                       : nullptr;
  // OnNotify switched the input off before pushing this state, so a window that cannot be made
  // must give it back before popping.
  if (menu == nullptr) {
    self->SetInputEnable(true);
    self->stateMachine.PopState();
    return;
  }
  int32_t current = 0;
  const savedata::ConfigData* config = KeySettings();
  if (self->padGroup == kPadGroupConfirm) {
    const bool confirmOnA = KeyConfirmCode() == vrx::kPadA;
    // Preselects the present button by index, where 0 is B and 1 is A for the decide row. With A
    // confirming, decide starts on 1 and cancel on 0; with B confirming it is the other way round.
    current = (row->param.textKey == kKeyLabelDecide) == confirmOnA ? 1 : 0;
  } else if (config != nullptr) {
    // Looks for the bound button among the choices. If the stored value is not offered, the first
    // row stays preselected.
    const int32_t bound = config->pad_buttons[OptionMenu::GetPadActionIndex(row->param.textKey)];
    for (int32_t i = 0; i < count; ++i) {
      if (choices[i].value == bound) current = i;
    }
  }
  for (int32_t i = 0; i < count; ++i) {
    char text[24];
    // The row text is an inline icon tag, for example <I1000>, so the menu shows a glyph instead
    // of words.
    std::snprintf(text, sizeof(text), "<I%d>", choices[i].icon);
    menu->AddItem(text, choices[i].value, 0);
  }
  const vmath::Vector3 at = row->GetItem() != nullptr ? row->GetItem()->translation.current : vmath::Vector3(0.0f);
  menu->Open(static_cast<int32_t>(at.x + 800.0f), static_cast<int32_t>(at.y + offsetY), kKeyMenuFlags, current, "");
  for (int32_t i = 0; i < count; ++i) {
    const int32_t icon = choices[i].icon;
    // Moves some glyphs sideways within their rows; a nudge of 0 leaves the item where it is.
    const float nudge = self->padGroup == kPadGroupMenu ? -4.0f
                        : ((icon >= 1000 && icon <= 1003) || icon == 1023 || icon == 1024) ? 9.0f
                                                                                           : 0.0f;
    ui::Menu::Item* menuRow = menu->GetRow(static_cast<uint32_t>(i));
    if (vrx::ui::Item* item = menuRow != nullptr ? menuRow->GetItem() : nullptr; item != nullptr && nudge != 0.0f) {
      item->translation.Set(item->translation.current + vmath::Vector3(nudge, 0.0f, 0.0f));
    }
  }
  if (self->arrow != nullptr) {
    // Hidden while the window is open; StateKeyConfigClose shows it again.
    self->arrow->SetHidden(true);
  } else {
    KeyNotFound("StateKeyConfigOpen", "arrow");
  }
  FadeOptionItem(self->topFade, true);
}

void OptionMenu::KeyConfigListMenu::StateKeyConfig(KeyConfigListMenu* self, float dt) {
  ui::Menu* menu = OptionMenuSlot(kKeyMenuSlot);
  if (self->stateMachine.GetFramesInState() == 0 && menu != nullptr) menu->SetInputEnable(true);
  // A cancelled or missing menu leaves the settings as they were.
  if (menu == nullptr || menu->cancelled) {
    self->stateMachine.ChangeState(kStateKeyConfigClose);
    return;
  }
  if (!menu->decided) return;
  sound::PlaySE(kKeySoundDecide);
  // The chosen row's id is the button value. It is stored before the rebuild so that the new rows
  // are made after the change.
  if (const ui::ListMenuItem* chosen = menu->GetCursorItem()) self->StorePadButton(chosen->id);
  self->RebuildPage();
  self->ListMenuBase::Update(dt);
  self->stateMachine.ChangeState(kStateKeyConfigClose);
}

void OptionMenu::KeyConfigListMenu::StateKeyConfigClose(KeyConfigListMenu* self, float) {
  if (self->arrow != nullptr) {
    self->arrow->SetHidden(false);
  } else {
    KeyNotFound("StateKeyConfigClose", "arrow");
  }
  if (ui::Menu* menu = OptionMenuSlot(kKeyMenuSlot)) menu->Close();
  FadeOptionItem(self->topFade, false);
  // Unlike the reset and key wait states, this one starts closing, restores the input and pops in
  // a single frame without waiting for the window or the fade.
  self->SetInputEnable(true);
  self->stateMachine.PopState();
}

void OptionMenu::KeyConfigListMenu::StorePadButton(int32_t value) {
  const OptionItem* row = GetCursorRow();
  savedata::ConfigData* config = KeySettings();
  if (row == nullptr || config == nullptr) return;
  const uint32_t label = row->param.textKey;
  if (padGroup == kPadGroupConfirm) {
    // Decide and cancel are one choice seen from two rows: decide on 0 or cancel on 1 makes B
    // confirm, and the other two cases make A confirm. The byte table is not involved.
    const bool onB = (label == kKeyLabelDecide && value == 0) || (label == kKeyLabelCancel && value == 1);
    config->control_flags = static_cast<uint8_t>(onB ? (config->control_flags & ~kKeyConfirmOnABit)
                                                     : (config->control_flags | kKeyConfirmOnABit));
    KeySetConfirmCode(onB ? vrx::kPadB : vrx::kPadA);
    return;
  }
  if (padGroup != kPadGroupField && padGroup != kPadGroupMenu) return;
  uint8_t* bytes = config->pad_buttons;
  const int32_t s = OptionMenu::GetPadActionIndex(label);
  const auto v = static_cast<uint8_t>(value);
  // This action may share a button with another one, so its byte is written without looking for a
  // former owner.
  if (padGroup == kPadGroupField && label == kKeyLabelAction) {
    bytes[s] = v;
    return;
  }
  // Swaps instead of duplicating: the first byte in the group's range that already holds the new
  // button receives the old one. If byte 0 holds 0 and is to get 3 while byte 2 holds 3, byte 2
  // becomes 0 and byte 0 becomes 3.
  for (uint32_t i = 0; i < kKeyPadByteCount; ++i) {
    if (bytes[i] != v) continue;
    const bool menuByte = static_cast<int32_t>(i) >= kKeyPadMenuFirst;
    const bool fieldMayTake = static_cast<int32_t>(i) < kKeyPadMenuFirst || static_cast<int32_t>(i) > kKeyPadMenuLast;
    // A field action may swap with bytes outside 10 to 13, a menu action with bytes from 10 up. A
    // match outside that range is passed over and keeps its button.
    if (padGroup == kPadGroupField ? !fieldMayTake : !menuByte) continue;
    bytes[i] = bytes[s];
    break;
  }
  bytes[s] = v;
}

// ---- The key wait ----

void OptionMenu::KeyConfigListMenu::StateWaitKey(KeyConfigListMenu* self, float) {
  vrx::Input* input = vrx::Input::GetInstance();
  if (self->stateMachine.GetFramesInState() == 0) {
    // Saved on a fresh wait only. After the note about the locked Enter key the override is still
    // 1 from the first entry, and saving it again would lose the value to restore.
    if (!self->waitResumed && input != nullptr) self->savedKeyboardOverride = input->keyboardOverride;
    self->waitResumed = false;
    if (input != nullptr) input->keyboardOverride = 1;
    const OptionItem* row = self->GetCursorRow();
    self->bindingAction = row != nullptr ? self->FindAction(row->param.textKey, &self->bindingIsExtended) : -1;
    // A row without an editable record cannot take a key, so the override is put back and the
    // state closes before a message is opened.
    if (self->bindingAction < 0 || self->workingConfig.GetRecord(self->bindingAction) == nullptr) {
      if (input != nullptr) input->keyboardOverride = self->savedKeyboardOverride;
      self->stateMachine.ChangeState(kStateWaitKeyClose);
      return;
    }
    self->OpenWaitMessage();
    FadeOptionItem(self->topFade, true);
  }
  if (input == nullptr) return;
  int32_t pressed = -1;
  for (const WaitKey& entry : kKeyWaitKeys) {
    if ((input->GetKeyState(entry.code, false) & vrx::kKeyStatePressed) != 0) {
      pressed = entry.key;
      break;
    }
  }
  // No key yet: the state stays and scans again next frame.
  if (pressed < 0) return;
  // Enter is refused for the extended actions 24 to 31. Action 24 with key 105 goes to the locked
  // note, while an action that is not extended accepts the same key.
  if (self->bindingIsExtended && self->bindingAction >= kKeyActionDecide && self->bindingAction <= kKeyActionMenuLast &&
      pressed == kKeyEnter) {
    self->stateMachine.ChangeState(kStateEnterKeyLocked);
    sound::PlaySE(kKeySoundRefuse);
    return;
  }
  // The key is stored before the state changes, because StateWaitKeyClose rebuilds the rows and
  // the conflict list from workingConfig.
  self->BindKey(pressed);
  sound::PlaySE(kKeySoundDecide);
  self->stateMachine.ChangeState(kStateWaitKeyClose);
  input->keyboardOverride = self->savedKeyboardOverride;
}

void OptionMenu::KeyConfigListMenu::OpenWaitMessage() {
  const OptionItem* row = GetCursorRow();
  const KeyBinding binding = workingConfig.GetBinding(bindingAction);
  const bool subBound = binding.keySub != KeyConfig::kNoKey;
  int32_t icon = 0;
  if (mainColumn) {
    icon = KeyGlyph(binding.key);
  } else {
    // An empty second key has no glyph of its own, so the icon for an unbound key stands in for
    // it.
    icon = subBound ? KeyGlyph(binding.keySub) : input::kUnboundKeyIcon;
  }
  const char* label = row != nullptr ? datatable::Manager::FindText(row->param.textKey) : "";
  char formatted[512];
  vrx::SafeFormat(formatted, sizeof(formatted),
                  datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_INPUT_DESIRED_KEY")), {label, icon});
  vrx::StaticString<512> text;
  text = formatted;
  // The extra line appears only for a second key that is set, since pressing that same key again
  // removes it in BindKey.
  if (!mainColumn && subBound) {
    char removable[512];
    vrx::SafeFormat(removable, sizeof(removable),
                    datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_SUB_KEY_REMOVABLE")), {icon});
    text.Append("\n");
    text.Append(removable);
  }
  OpenOptionMessage(text.CStr(), kKeyWaitFlag | kOptionDialogFlags);
}

void OptionMenu::KeyConfigListMenu::BindKey(int32_t key) {
  KeyBinding* record = workingConfig.GetRecord(bindingAction);
  if (record == nullptr) return;
  if (mainColumn) {
    record->key = key;
  } else {
    // Works as a toggle: with 40 bound, pressing 40 clears the second key and pressing 41 replaces
    // it. The main key has no such way to become empty.
    record->keySub = record->keySub == key ? KeyConfig::kNoKey : key;
    if (bindingIsExtended) record->key = workingConfig.GetBinding(bindingAction).key;
  }
  // Extended records carry a pad button too, so decide and cancel are brought in line with the
  // current confirm button whenever their keys change.
  if (!bindingIsExtended) return;
  const int32_t confirm = KeyConfirmCode();
  if (bindingAction == kKeyActionDecide) record->padButton = confirm;
  if (bindingAction == kKeyActionCancel) record->padButton = confirm == vrx::kPadB ? vrx::kPadA : vrx::kPadB;
}

void OptionMenu::KeyConfigListMenu::StateEnterKeyLocked(KeyConfigListMenu* self, float) {
  // The note uses the same message window as the key prompt, so the prompt is closed first and the
  // note opens once the window is idle.
  if (self->stateMachine.GetFramesInState() == 0) {
    if (ui::Message* message = OptionMessage()) message->Close();
    return;
  }
  if (!OptionMessageIdle()) return;
  OpenOptionMessage(datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_ENTER_KEY_LOCKED")),
                    kKeyWaitFlag | kOptionNoteFlags);
  self->stateMachine.ChangeState(kStateEnterKeyLockedWait);
}

void OptionMenu::KeyConfigListMenu::StateEnterKeyLockedWait(KeyConfigListMenu* self, float) {
  if (!OptionMessageIdle()) return;
  // Tells StateWaitKey that it is continuing an earlier wait, so it keeps the keyboard override
  // saved then.
  self->waitResumed = true;
  self->stateMachine.ChangeState(kStateWaitKey);
}

void OptionMenu::KeyConfigListMenu::StateWaitKeyClose(KeyConfigListMenu* self, float dt) {
  if (self->stateMachine.GetFramesInState() == 0) {
    // Rebuilding removes the green highlight, shows the new key and searches for conflicts again.
    self->RebuildPage();
    self->UpdateCursorPos(0.0f, 0);
    self->ListMenuBase::Update(dt);
    self->SetInputEnable(true);
    if (ui::Message* message = OptionMessage()) message->Close();
    FadeOptionItem(self->topFade, false);
    return;
  }
  // Input is already enabled, but the list handles it only after this pop, when the message and
  // the fade have finished.
  if (OptionMessageIdle() && OptionFadeDone(self->topFade)) self->stateMachine.PopState();
}

// ---- Leaving ----

void OptionMenu::KeyConfigListMenu::StateCancel(KeyConfigListMenu* self, float) {
  // Uses the conflicts found at the last rebuild. With none the list closes at once, otherwise the
  // player is asked first.
  self->stateMachine.ChangeState(self->conflicts.IsEmpty() ? kStateClose : kStateConflictOpen);
}

void OptionMenu::KeyConfigListMenu::StateClose(KeyConfigListMenu* self, float) {
  // The machine may keep running this state, so the flag makes the write-back and the closing
  // notification happen once.
  if (self->finished) return;
  // Three conditions guard the write: keyboard mode, a copy really taken from the bindings in use,
  // and no choice to revert. Pad changes were saved as they were made.
  if (self->isMouseKeyboard && self->keyBindingsLinked && self->conflictChoice != kConflictRevert) {
    if (KeyConfig* inUse = OptionKeyBindings()) *inUse = self->workingConfig;
  }
  self->finished = true;
  self->OnNotify(kNotifyClosed);
}

void OptionMenu::KeyConfigListMenu::StateConflictOpen(KeyConfigListMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    // Cleared each time the question opens, so an answer from an earlier attempt to leave cannot
    // count.
    self->conflictChoice = kConflictNone;
    OpenOptionMessage(datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_CRITICAL_CONFLICT")),
                      kOptionDialogFlags);
    ui::Manager* gameUi = ui::Manager::GetInstance();
    if (ui::Menu* menu = gameUi != nullptr ? gameUi->CreateMenu(kKeyMenuSlot, 2, 0, 0) : nullptr) {
      menu->AddItem(datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_EDIT_CONFLICT")), 0, 0);
      // The caption depends on the decide lock, but the id stays 1 and StateConflict handles both
      // the same way.
      const uint32_t revert = self->decideLocked ? vrx::NameHash("TXT_STEAM_OPT_TEXT_MOUSE_CONTROL_ACTIVATION_CANCEL")
                                                 : vrx::NameHash("TXT_STEAM_OPT_TEXT_REVERT_CHANGE");
      menu->AddItem(datatable::Manager::FindText(revert), 1, 0);
      menu->Open(-1, static_cast<int32_t>(OptionMenuYBelowMessage()), 0, 0, "");
    }
    FadeOptionItem(self->topFade, true);
    return;
  }
  if (OptionMessageShown() && OptionFadeDone(self->topFade)) self->stateMachine.ChangeState(kStateConflict);
}

void OptionMenu::KeyConfigListMenu::StateConflict(KeyConfigListMenu* self, float) {
  ui::Menu* menu = OptionMenuSlot(kKeyMenuSlot);
  // A missing or cancelled menu leaves the choice at kConflictNone, which StateConflictClose
  // treats like the wish to go on editing.
  if (menu != nullptr && !menu->cancelled) {
    if (!menu->decided) return;
    const ui::ListMenuItem* chosen = menu->GetCursorItem();
    const int32_t id = chosen != nullptr ? chosen->id : -1;
    if (id != 0 && id != 1) return;
    self->conflictChoice = id == 0 ? kConflictEdit : kConflictRevert;
  }
  self->stateMachine.ChangeState(kStateConflictClose);
}

void OptionMenu::KeyConfigListMenu::StateConflictClose(KeyConfigListMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    FadeOptionItem(self->topFade, false);
    CloseOptionDialog(kKeyMenuSlot);
    return;
  }
  if (!OptionMessageIdle() || !OptionMenuFinished(kKeyMenuSlot) || !OptionFadeDone(self->topFade)) return;
  // Reverting goes on to StateClose, which then skips the write and drops the working copy. Other
  // outcomes give the input back and pop to the list with the edits kept.
  if (self->conflictChoice == kConflictRevert) {
    self->stateMachine.ChangeState(kStateClose);
    return;
  }
  self->SetInputEnable(true);
  self->stateMachine.PopState();
}

}  // namespace tenvo::campmenu
