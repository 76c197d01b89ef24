/*
 * Builds the rows of the current tab's page from their descriptions and turns keys, pad and
 * pointer into calls on the focused row's handlers. Initialize fills the description lists before
 * it sets up the window, the tabs and the first page; a later tab change clears the rows and
 * builds those of the new page. The handlers are given the save manager or its system data, so the
 * rows are told to redraw their values after a change. Windows and questions run as states of the
 * state machine, whose handlers the constructor registers. The display copy and the graphics
 * preset are derived data, worked out again when the list opens and when a page is reset.
 */
#include "campmenu/option/campmenu_option_list.h"

#include <algorithm>
#include <new>

#include "campmenu/option/campmenu_keyconfig_list.h"
#include "campmenu/option/campmenu_option_frame.h"
#include "campmenu/option/campmenu_option_link.h"
#include "core/debug/debug_print.h"
#include "core/graphics/render_device.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_list_input.h"
#include "ui/list/ui_tab_control.h"
#include "ui/panels/ui_plugin.h"

namespace tenvo::campmenu {
namespace {

constexpr int32_t kListSoundCancel = 10001;
constexpr int32_t kListSoundCursor = 10002;
constexpr int32_t kListSoundTab = 10004;
constexpr int32_t kListSoundRefuse = 10019;
constexpr int32_t kListSoundQuestion = 10021;
// The key table's reset action, and the menu's left and right.
constexpr int32_t kListActionReset = 56;
constexpr int32_t kListActionLeft = 28;
constexpr int32_t kListActionRight = 29;
// Shared by the row cursor and the carousel arrows, so that both reach the new row together.
constexpr float kListCursorTime = 0.05f;
constexpr uint32_t kListKeyLanguage = vrx::NameHash("TXT_OPT_TEXT_TEXT_LANGUAGE");
constexpr uint32_t kListKeyMouseMenu = vrx::NameHash("TXT_STEAM_OPT_TEXT_MOUSE_MENU_CONTROL");
constexpr uint8_t kListMouseMenuBit = 0x1;
// Scroll margins (above, below) by page.
constexpr int32_t kListMarginAbove[OptionMenu::OptionListMenu::kPageCount] = {1, 1, 2, 1};
// Both tables are indexed by the page value from GetPage, not by the place on the strip: the
// margin of two rows above belongs to kPageInput (2), which the strip shows last. A new page needs
// an entry in each.
constexpr int32_t kListMarginBelow[OptionMenu::OptionListMenu::kPageCount] = {1, 1, 1, 1};

using Param = OptionMenu::OptionItemParam;

void ListNotFound(const char* operation, const char* name) {
  VRX_LOG(3, kMessageOptionNotFound, operation, name);
}

// A null parent gives null, so lookups can be nested and only the last result needs a test.
vrx::ui::Item* ListChild(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, 1, false) : nullptr;
}

vrx::ui::Item* ListBelow(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

// The width as drawn: a sprite sized from its rectangle is scaled by its current texture scale, so
// a width of 400 at scale 0.5 gives 200. The type hash is tested first because the cast itself
// checks nothing; null or another item type gives 0.
float ListBarWidth(vrx::ui::Item* item) {
  if (item == nullptr || item->GetTypeHash() != vrx::ui::kSpriteTypeHash) return 0.0f;
  const auto* bar = static_cast<const vrx::ui::Sprite*>(item);
  float width = bar->width;
  if ((bar->spriteFlags & vrx::ui::kSpriteFlagSizeFromRect) != 0) width *= bar->textureScale.current.x;
  return width;
}

// The motion is decoration only: without the item or the memory for it the arrow simply stays
// still.
void ListAttachCursorMotion(vrx::ui::Item* item, int32_t mode) {
  if (item == nullptr) return;
  if (auto* motion = new (std::nothrow) ui::plugin::CursorMotion(mode)) item->AddPlugin(motion);
}

}  // namespace

// Four tabs give 4 * 192 + 2 * -4 = 760, so 380 for the half. The spacing counts tabs - 2 and is
// held at 0 from below, so one tab gives 96 and two give 192.
float OptionMenu::OptionListMenu::TabStripHalfWidth(int32_t tabs) {
  return (static_cast<float>(tabs) * kTabPitch + static_cast<float>(std::max(tabs - 2, 0)) * kTabSpacing) * 0.5f;
}

// The block is zeroed first, so a byte that the defaults writer does not touch reads as 0 and not
// as stack garbage.
savedata::ConfigData OptionMenu::OptionListMenu::MakeDefaultConfig() {
  savedata::ConfigData defaults{};
  savedata::WriteConfigDefaults(reinterpret_cast<uint8_t*>(&defaults), false);
  return defaults;
}

OptionMenu::OptionListMenu::OptionListMenu() {
  const vrx::Input* input = vrx::Input::GetInstance();
  // Remembers whether a pad was there when the list was made; no input object counts as no pad.
  hadPad = input != nullptr && input->HasPad();
  displaySetting.display_name = "";
  displaySetting.window_mode = vrx::GraphicsSetting::kBorderless;
  // The state functions are static and work on the list through this pointer, so the list must
  // stay at its address while the machine runs.
  stateMachine.user = this;
  stateMachine.states[kStateMain] = &StateMain;
  stateMachine.states[kStateResetConfirmOpen] = &StateResetConfirmOpen;
  stateMachine.states[kStateResetConfirm] = &StateResetConfirm;
  stateMachine.states[kStateResetConfirmClose] = &StateResetConfirmClose;
  stateMachine.states[kStateKeyConfigOpen] = &StateNoWindow;
  stateMachine.states[kStateScreenSetOpen] = &StateScreenSetOpen;
  stateMachine.states[kStateScreenSet] = &StateScreenSet;
  stateMachine.states[kStateScreenSetClose] = &StateScreenSetClose;
  stateMachine.states[kStateScreenResetConfirmOpen] = &StateScreenResetConfirmOpen;
  stateMachine.states[kStateScreenResetConfirm] = &StateScreenResetConfirm;
  stateMachine.states[kStateScreenResetConfirmClose] = &StateScreenResetConfirmClose;
  stateMachine.states[kStateGraphicsPresetWindowOpen] = &StateGraphicsPresetWindowOpen;
  stateMachine.states[kStateGraphicsPresetWindow] = &StateGraphicsPresetWindow;
  // The preset window's closing state is number 73, not its opening state plus two, so these three
  // are registered one by one and cannot join the loop below.
  stateMachine.states[kStateGraphicsWindowClose] = &StateGraphicsWindowClose;
  // Relies on the enum numbering each window's open, choose and close states in a row: level open
  // 4 also fills 5 and 6. Renumbering one of them alone would register the wrong handlers.
  for (int32_t open : {kStateLevelWindowOpen, kStateLanguageWindowOpen, kStateNaviModeWindowOpen,
                       kStateWindowModeWindowOpen, kStateDisplayWindowOpen, kStateResolutionWindowOpen,
                       kStateRefreshRateWindowOpen, kStateFrameRateWindowOpen, kStateButtonPromptWindowOpen}) {
    stateMachine.states[open] = &StateChoiceWindowOpen;
    stateMachine.states[open + 1] = &StateChoiceWindow;
    stateMachine.states[open + 2] = &StateChoiceWindowClose;
  }
  // Has to come after the loop above, which gave these three the plain closing handler; here it is
  // replaced by the one that asks whether to keep a display change.
  for (int32_t close : {kStateWindowModeWindowClose, kStateDisplayWindowClose, kStateResolutionWindowClose}) {
    stateMachine.states[close] = &StateDisplayWindowClose;
  }
  stateMachine.states[kStateLevelAlertOpen] = &StateLevelAlertOpen;
  stateMachine.states[kStateLevelAlert] = &StateLevelAlert;
  stateMachine.states[kStateLevelAlertClose] = &StateLevelAlertClose;
  stateMachine.states[kStateMouseControlConfirmOpen] = &StateMouseControlConfirmOpen;
  stateMachine.states[kStateMouseControlConfirm] = &StateMouseControlConfirm;
  stateMachine.states[kStateMouseControlConfirmClose] = &StateMouseControlConfirmClose;
  stateMachine.states[kStateMouseControlConflict] = &StateMouseControlConflict;
  stateMachine.states[kStateMouseControlConflictClose] = &StateMouseControlConflictClose;
  stateMachine.states[kStateDisplayChangeConfirmOpen] = &StateDisplayChangeConfirmOpen;
  stateMachine.states[kStateDisplayChangeConfirm] = &StateDisplayChangeConfirm;
  stateMachine.states[kStateDisplayChangeConfirmClose] = &StateDisplayChangeConfirmClose;
  stateMachine.states[kStateKeyBindingListOpen] = &StateKeyBindingListOpen;
  stateMachine.states[kStateKeyBindingList] = &StateKeyBindingList;
  stateMachine.states[kStateKeyBindingListClose] = &StateKeyBindingListClose;
  stateMachine.states[kStateExitOpen] = &StateExitOpen;
  stateMachine.states[kStateExit] = &StateExit;
  stateMachine.Reset(kStateMain);
}

OptionMenu::OptionListMenu::~OptionListMenu() {
  // Still set only when the list goes away while the key-binding states are running.
  delete keyBindingList;
  keyBindingList = nullptr;
  // The arrows are items of the layout given to Initialize, not of this list, so the motions
  // attached there are taken off again here. This removes every plugin on the two arrows, not just
  // those motions.
  if (listArrow != nullptr) listArrow->DeleteAllPlugins();
  if (brightnessArrow != nullptr) brightnessArrow->DeleteAllPlugins();
  ClearItems();
}

// ---- Set-up ----

void OptionMenu::OptionListMenu::Initialize(vrx::ui::Item* layoutRoot, bool title, float dt) {
  // Set before any row is built, because SetupOptionItem reads it to decide whether the language
  // row is greyed.
  isTitle = title;
  layout = layoutRoot;
  itemList = ListChild(layout, "item_list");
  help = ListChild(layout, "help");
  topFade = ListChild(layout, "top_fade");
  brightness = ListChild(layout, "brightness");
  cursor = ListChild(itemList, "cursor");
  listArrow = ListBelow(cursor, "arrow");
  ListAttachCursorMotion(listArrow, 0);
  brightnessCursor = ListChild(brightness, "cursor");
  brightnessArrow = ListBelow(brightnessCursor, "arrow");
  ListAttachCursorMotion(brightnessArrow, 0);
  brightnessGauge = ListChild(ListChild(brightness, "item_0"), "gauge");
  brightnessGaugeBar = ListChild(brightnessGauge, "gauge");
  brightnessGaugeCursor = ListChild(brightnessGauge, "cursor");
  brightnessBaseIndex = ListChild(brightnessGauge, "base_index");
  // Measured before SetBarBrightnessGauge first changes the bar's texture scale. ListBarWidth can
  // include that scale, so a later measurement could give the width of the filled part instead of
  // the whole bar.
  gaugeBarWidth = ListBarWidth(brightnessGaugeBar);
  vrx::ui::Item* helpText = ListBelow(help, "text");
  if (helpText != nullptr && helpText->GetTypeHash() == vrx::ui::kTextTypeHash) {
    const auto* text = static_cast<const vrx::ui::Text*>(helpText);
    // Stays 0 when the text has no font; a fractional font size is cut to whole units.
    helpLineHeight = text->GetFont().entry != nullptr ? static_cast<int32_t>(text->fontSize) : 0;
  }
  rowsRoot = ListChild(itemList, "items");

  // The description lists must be filled before SetupOptionItem below reads the game page's.
  SetupOptionItemParam();
  if (itemList != nullptr) SetupOptionListWindow(*this, itemList, kVisibleRows, kRowPitch);
  topMargin = kListMarginAbove[kPageGame];
  bottomMargin = kListMarginBelow[kPageGame];
  // Left and right belong to the focused row (its value), never to the list's paging.
  inputMode = kInputModeVertical;
  SetupOptionTab();
  SetupOptionItem(paramLists[kListGame]);
  Open(kOpenCancellable);
  // The qualified call runs the base list's update once; the override would step the state machine
  // instead.
  ListMenuBase::Update(dt);
  EnableOptionCursor(true);
  // Comes after the rows are built, since it walks them to switch the pointer input of their
  // items.
  SetInputEnable(true);
  // Without rows there is no cursor row, and the last line of this function uses that row without
  // a null test.
  if (GetRowCount() == 0) {
    VRX_LOG(3, kMessageOptionInitializeNotFound, "Initialize", "option_item");
    return;
  }
  CursorToFirstRow();
  UpdateCursorPos(0.0f, 0);
  UpdateInfoText(GetCursorRow()->param.infoKey);
}

void OptionMenu::OptionListMenu::SetupOptionTab() {
  vrx::ui::Item* tab = ListBelow(root, "tab");
  if (tab == nullptr) {
    ListNotFound("SetupOptionTab", "tab");
    return;
  }
  if (cursor == nullptr) {
    ListNotFound("SetupOptionTab", "cursor");
    return;
  }
  SetupOptionTabStrip(*this, tab, kStripPages, kTabCount, "SetupOptionTab", &tabLButton, &tabRButton);
}

// Replaces all rows by one for each description. The three templates are looked up before anything
// is cleared, so a missing one is logged and the old rows stay. Pointers to the old rows must not
// be kept across this call.
void OptionMenu::OptionListMenu::SetupOptionItem(const vrx::Array<OptionItemParam>& list) {
  vrx::ui::Item* rowTemplate = ListChild(itemList, "item_template");
  vrx::ui::Item* separatorTemplate = ListChild(itemList, "separate_template_normal");
  vrx::ui::Item* keyTemplate = ListChild(itemList, "separate_template_keyconfig");
  const char* missing = rowTemplate == nullptr         ? "item_template"
                        : separatorTemplate == nullptr ? "separate_template_normal"
                        : keyTemplate == nullptr       ? "separate_template_keyconfig"
                                                       : nullptr;
  if (missing != nullptr) {
    ListNotFound("SetupOptionItem", missing);
    return;
  }
  ClearItems();
  const savedata::Manager* save = savedata::Manager::GetInstance();
  for (const OptionItemParam& description : list) {
    rowSpacing = 0.0f;
    // The two heading kinds have templates of their own; every other kind shares the ordinary row
    // and differs by its description.
    vrx::ui::Item* source = description.kind == Param::kSeparator      ? separatorTemplate
                            : description.kind == Param::kKeySeparator ? keyTemplate
                                                                       : rowTemplate;
    auto* row = new (std::nothrow) OptionItem(description, source, false, nullptr);
    if (row == nullptr) continue;
    if (description.kind == Param::kSeparator || description.kind == Param::kKeySeparator) {
      // Headings take up a place in the list, but the cursor passes over them and they cannot be
      // decided.
      row->flags |= ui::ListMenuItem::kFlagNotSelectable | ui::ListMenuItem::kFlagSkipped;
      row->Refresh();
    }
    // The text language can be changed only from the title screen. Elsewhere the row is greyed,
    // which makes decide play the refusal sound and left and right do nothing.
    if (description.kind == Param::kWindow && description.textKey == kListKeyLanguage && !isTitle) {
      row->flags |= ui::ListMenuItem::kFlagGreyed;
      row->Refresh();
      // Called after the refresh so that the greyed row still shows the stored setting.
      if (description.onDisplay && save != nullptr) description.onDisplay(row, save->GetSystemData());
    }
    AddItem(row);
  }
  SetupOptionScrollBar(*this, root);
  // A provisional place: row 1 when there are two rows or more, else 0. Initialize and the tab
  // change then move the cursor to the first row that is not skipped.
  SetCursorIndex(std::min(1, std::max(GetRowCount() - 1, 0)), -1, false);
  UpdateCursorPos(0.0f, 0);
  EnableOptionCursor(GetRowCount() != 0);
}

// Resets by description, not by visible row, so the list passed in need not be the page on screen.
// An empty list changes nothing, not even the display copy or the preset.
void OptionMenu::OptionListMenu::InitOptionItemPage(const vrx::Array<OptionItemParam>& list) {
  if (list.IsEmpty()) return;
  savedata::Manager* save = savedata::Manager::GetInstance();
  const savedata::ConfigData defaults = MakeDefaultConfig();
  // Read once before the loop, so that a reset which changes the control flags cannot alter which
  // rows are passed over.
  const bool mouseMenuOn = save != nullptr && (save->GetSystemData().Config().control_flags & kListMouseMenuBit) != 0;
  for (const OptionItemParam& description : list) {
    // While mouse control of the menu is off, its row keeps its setting instead of taking the
    // default.
    if (description.textKey == kListKeyMouseMenu && !mouseMenuOn) continue;
    if (description.onReset) description.onReset(save, defaults);
  }
  CopyDeviceDisplaySetting();
  graphicsPreset = customPreset;
  // The resets may have changed settings that a preset covers. The match is made before the rows
  // are refreshed, so that a row showing the preset reads the new result.
  graphicsPreset = FindMatchingPreset();
  for (ui::ListMenuItem* row : rows) static_cast<OptionItem*>(row)->RefreshValue();
  if (OptionItem* row = GetCursorRow()) {
    UpdateInfoText(row->param.infoKey);
  } else {
    ListNotFound("InitOptionItemPage", "select_option_item");
  }
}

// ---- Pages, rows and the cursor ----

int32_t OptionMenu::OptionListMenu::GetPage() const {
  // Without tabs, or with a current tab outside the strip, the game page answers, so callers can
  // index the margin tables with the result.
  if (tabControll == nullptr || tabControll->currentTab < 0 ||
      tabControll->currentTab >= static_cast<int32_t>(tabControll->tabs.GetCount())) {
    return kPageGame;
  }
  // The tab carries its page value, which differs from its place: the third tab (place 2) is
  // graphics, page 3.
  return static_cast<const TabItem*>(tabControll->tabs[tabControll->currentTab])->GetIndex();
}

// Page values and list numbers are not the same: the input page is 2 but its rows are in list 4.
// An unknown page gets the game list.
vrx::Array<OptionMenu::OptionItemParam>& OptionMenu::OptionListMenu::PageList(int32_t page) {
  switch (page) {
    case kPageDisplay: return paramLists[kListDisplay];
    case kPageInput: return paramLists[kListControls];
    case kPageGraphics: return paramLists[kListGraphics];
    default: return paramLists[kListGame];
  }
}

// The cast holds because SetupOptionItem adds only OptionItem rows; a row of another type would
// break this and the loops that cast in the same way.
OptionMenu::OptionItem* OptionMenu::OptionListMenu::GetCursorRow() const {
  return static_cast<OptionItem*>(GetCursorItem());
}

// Searches only the rows now built, so a setting on another tab is not found and gives null.
OptionMenu::OptionItem* OptionMenu::OptionListMenu::FindRowByKey(uint32_t textKey) const {
  for (ui::ListMenuItem* entry : rows) {
    auto* row = static_cast<OptionItem*>(entry);
    if (row->param.kind != Param::kKeySeparator && row->param.textKey == textKey) return row;
  }
  return nullptr;
}

void OptionMenu::OptionListMenu::RefreshRowByKey(uint32_t textKey) {
  if (OptionItem* row = FindRowByKey(textKey)) row->RefreshValue();
}

// Moves the index only; the cursor item follows when UpdateCursorPos is called afterwards.
void OptionMenu::OptionListMenu::CursorToFirstRow() { SetCursorIndex(FirstOptionRow(*this), -1, false); }

// Only the height changes, taken from the current cursor index, so the index must be set first.
void OptionMenu::OptionListMenu::UpdateCursorPos(float time, int32_t easing) {
  if (cursor == nullptr) {
    ListNotFound("UpdateCursorPos", "cursor_");
    return;
  }
  vmath::Vector3 place = cursor->translation.current;
  place.y = GetCursorOffsetY();
  cursor->StartTranslation(place, time, easing);
}

void OptionMenu::OptionListMenu::EnableOptionCursor(bool show) {
  if (cursor == nullptr) {
    ListNotFound("EnableOptionCursor", "cursor");
    return;
  }
  cursor->SetHidden(!show);
  cursor->alpha.Set(show ? 1.0f : 0.0f);
}

bool OptionMenu::OptionListMenu::PushWindowState(int32_t state) { return stateMachine.PushState(state); }

// ---- Notifications and input ----

void OptionMenu::OptionListMenu::OnNotify(int32_t kind) {
  switch (kind) {
    case kNotifyCursorMoved: {
      OptionItem* row = GetCursorRow();
      if (row == nullptr) {
        ListNotFound("Notify", "option_item");
        return;
      }
      UpdateCursorPos(kListCursorTime, vrx::kEasingQuadraticOut);
      UpdateInfoText(row->param.infoKey);
      sound::PlaySE(kListSoundCursor);
      // Also needed when leaving a carousel row, since this call is what fades the arrows out.
      UpdateSelectMultipleArrows(kListCursorTime, vrx::kEasingQuadraticOut);
      return;
    }
    case kNotifyTabChanged: {
      const int32_t page = GetPage();
      // The margins are set before the rows are built, because SetupOptionItem places the cursor
      // under them.
      topMargin = kListMarginAbove[page];
      bottomMargin = kListMarginBelow[page];
      SetupOptionItem(PageList(page));
      if (page == kPageDisplay) RefreshDisplayLists();
      if (GetRowCount() != 0) {
        CursorToFirstRow();
        UpdateCursorPos(0.0f, 0);
        OptionItem* row = GetCursorRow();
        if (row == nullptr) {
          ListNotFound("Notify", "option_item");
          return;
        }
        UpdateInfoText(row->param.infoKey);
        UpdateSelectMultipleArrows(0.0f, 0);
      }
      sound::PlaySE(kListSoundTab);
      return;
    }
    case kNotifyOpened:
      CopyDeviceDisplaySetting();
      RefreshDisplayLists();
      graphicsPreset = customPreset;
      graphicsPreset = FindMatchingPreset();
      return;
    case kNotifyDecided: {
      OptionItem* row = GetCursorRow();
      if (row == nullptr) {
        ListNotFound("PushDecideButtonProcess", "option_item");
        return;
      }
      // A greyed row or one without a handler opens nothing, so input is given back at once.
      if ((row->flags & ui::ListMenuItem::kFlagGreyed) != 0) {
        SetInputEnable(true);
        sound::PlaySE(kListSoundRefuse);
      } else if (row->param.onDecide) {
        // Input is not switched on here: the handler may have opened a window, and giving it back
        // is left to what the handler starts.
        row->param.onDecide();
      } else {
        SetInputEnable(true);
      }
      return;
    }
    case kNotifyCancelled:
      sound::PlaySE(kListSoundCancel);
      stateMachine.ChangeState(kStateExitOpen);
      return;
    default: return;
  }
}

// The base's input state is updated only on a change, but the pointer flags are set on every call,
// because the rows may have been rebuilt since the last one. Enabling also drops a pending decide
// or cancel, so that it is not acted on twice.
void OptionMenu::OptionListMenu::SetInputEnable(bool enable) {
  const bool changed = inputEnabled != enable;
  inputEnabled = enable;
  if (enable) decided = cancelled = false;
  if (changed) UpdateInputState();
  for (ui::ListMenuItem* entry : rows) {
    auto* row = static_cast<OptionItem*>(entry);
    vrx::ui::Item* item = row->GetItem();
    if (item == nullptr) continue;
    for (vrx::ui::Item* child : item->children) ui::SetMouseInputEnabled(child, enable);
    // The gauge's frame lies one level deeper than the children switched above, so it needs its
    // own call.
    if (row->param.kind == Param::kGauge) ui::SetMouseInputEnabled(ListChild(ListChild(item, "gauge"), "frame"), enable);
  }
  if (vrx::ui::Item* reset = ListChild(ListChild(layout, "key_help"), "reset")) {
    for (vrx::ui::Item* child : reset->children) ui::SetMouseInputEnabled(child, enable);
  }
  RefreshDisplayLists();
}

void OptionMenu::OptionListMenu::HandleOptionInput() {
  if ((ui::ReadExtAction(kListActionReset, ui::kExtKeysAndPad) & ui::kKeyPressed) != 0) {
    // Input goes off before the question is pushed, so the rows do not react behind it.
    SetInputEnable(false);
    sound::PlaySE(kListSoundQuestion);
    PushWindowState(kStateResetConfirmOpen);
    return;
  }
  // The menu action and the raw pad code are joined, so either one works, and the repeat bit lets
  // a held button go on stepping. Left is tested first and wins when both are held.
  if (((ui::ReadExtAction(kListActionLeft, ui::kExtKeysAndPad) | ui::ReadPadCode(vrx::kPadLeft)) & ui::kKeyRepeat) != 0) {
    PushLRButtonProcess(vrx::kPadLeft);
  } else if (((ui::ReadExtAction(kListActionRight, ui::kExtKeysAndPad) | ui::ReadPadCode(vrx::kPadRight)) &
              ui::kKeyRepeat) != 0) {
    PushLRButtonProcess(vrx::kPadRight);
  }
  OptionItem* row = GetCursorRow();
  if (row == nullptr || !row->param.onMouse || row->GetItem() == nullptr) return;
  savedata::Manager* save = savedata::Manager::GetInstance();
  const ui::ListPointer& pointer = ui::GetListPointer();
  // Indexed by the row kind itself, so kChoice2 to kChoice4 have to keep the values 0 to 2.
  static constexpr const char* kCells[3] = {"select_2", "select_3", "select_4"};
  if (row->param.kind >= Param::kChoice2 && row->param.kind <= Param::kChoice4) {
    vrx::ui::Item* cells = ListChild(row->GetItem(), kCells[row->param.kind]);
    int32_t index = -1;
    const uint32_t state = cells != nullptr ? pointer.GetItemStateAt(cells, &index) : 0;
    // Acts on the press alone, so a held button does not choose again each frame; an index still
    // at -1 means that no cell was hit.
    if ((state & vrx::ui::kMouseButtonDown) == 0 || index < 0) return;
    row->param.onMouse(row, save, static_cast<vrx::ui::MouseAction>(state), index, GaugeInfo{});
    row->RefreshValue();
    RefreshDisplayLists();
  } else if (row->param.kind == Param::kGauge) {
    vrx::ui::Item* frame = ListChild(ListChild(row->GetItem(), "gauge"), "frame");
    const uint32_t state = frame != nullptr ? pointer.GetItemState(frame) : 0;
    // Unlike the choice cells, a gauge follows the button for as long as it is held, which lets
    // the value be dragged.
    if ((state & vrx::ui::kMouseHeld) == 0) return;
    float at[2] = {};
    pointer.GetPointerInLayout(frame, at);
    GaugeInfo info;
    info.width = ListBarWidth(frame);
    // Made relative to the frame: a pointer at 340 over a frame placed at 300 gives 40, which the
    // handler can set against the width.
    info.position = at[0] - frame->worldMatrix.GetTranslation().x;
    row->param.onMouse(row, save, static_cast<vrx::ui::MouseAction>(state), 0, info);
  }
}

void OptionMenu::OptionListMenu::PushLRButtonProcess(int32_t button) {
  if (GetRowCount() == 0) return;
  OptionItem* row = GetCursorRow();
  if (row == nullptr) {
    ListNotFound("PushLRButtonProcess", "option_item");
    return;
  }
  if ((row->flags & ui::ListMenuItem::kFlagGreyed) != 0) return;
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (row->param.onButton && save != nullptr) row->param.onButton(row, button, save->GetSystemData(), save);
  if (row->param.kind != Param::kGauge) row->RefreshValue();
  // A changed graphics value can make the settings match another preset or none, so the preset row
  // is refreshed too, and the arrows may have reached an end of the choices.
  if (GetPage() == kPageGraphics && row->param.kind == Param::kCarousel) {
    UpdateSelectMultipleArrows(kListCursorTime, vrx::kEasingQuadraticOut);
    RefreshGraphicsPresetRow();
  }
}

// Keeps the carousel arrows level with the cursor row. They follow it even while fading out on
// other row kinds, so they are already in place when a carousel row gets the focus.
void OptionMenu::OptionListMenu::UpdateSelectMultipleArrows(float time, int32_t easing) {
  if (GetRowCount() == 0) return;
  vrx::ui::Item* arrows = ListChild(root, "arrow_for_select_multiple");
  if (arrows == nullptr) return;
  vmath::Vector3 place = arrows->translation.current;
  place.y = GetCursorOffsetY();
  arrows->StartTranslation(place, time, easing);
  const OptionItem* row = GetCursorRow();
  if (row == nullptr || row->param.kind != Param::kCarousel) {
    arrows->alpha.Start(0.0f, time, vrx::kKeepEasing);
    return;
  }
  arrows->SetHidden(false);
  arrows->alpha.Start(1.0f, time, vrx::kKeepEasing);
  // Both start as false, so a row without an arrow handler shows both arrows.
  bool atFirst = false;
  bool atLast = false;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (row->param.onArrowState && save != nullptr) row->param.onArrowState(save->GetSystemData(), atFirst, atLast);
  if (vrx::ui::Item* left = ListChild(arrows, "arrow_left")) left->alpha.Start(atFirst ? 0.0f : 1.0f, time, vrx::kKeepEasing);
  if (vrx::ui::Item* right = ListChild(arrows, "arrow_right")) {
    right->alpha.Start(atLast ? 0.0f : 1.0f, time, vrx::kKeepEasing);
  }
}

// ---- The brightness screen's cursor and gauge ----

void OptionMenu::OptionListMenu::UpdateBrightnessCursorPos(uint32_t item, float time, int32_t easing) {
  if (brightness == nullptr) {
    ListNotFound("UpdateBrightnessCursorPos", "brightness_");
    return;
  }
  // Sixteen bytes just hold the longest name: five characters of prefix, ten digits of the largest
  // 32-bit value and the closing zero.
  char name[16];
  std::snprintf(name, sizeof(name), "item_%u", item);
  vrx::ui::Item* target = ListChild(brightness, name);
  if (target == nullptr) {
    ListNotFound("UpdateBrightnessCursorPos", "root");
    return;
  }
  if (brightnessCursor == nullptr) return;
  const vmath::Vector3 place(brightnessCursor->translation.current.x, target->translation.current.y, 0.0f);
  brightnessCursor->StartTranslation(place, time, easing);
}

// Takes the value as a percentage: 45 fills the bar to 0.45. Nothing here limits it, so callers
// have to keep it from 0 to 100. The bar is set before the cursor is looked at, so without a
// cursor the fill still changes.
void OptionMenu::OptionListMenu::SetBarBrightnessGauge(uint32_t value, float time) {
  if (brightnessGaugeBar == nullptr) {
    ListNotFound("SetBarBrightnessGauge", "brightness_gauge_bar_");
    return;
  }
  if (brightnessGaugeBar->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
    auto* bar = static_cast<vrx::ui::Sprite*>(brightnessGaugeBar);
    const vrx::Vector2 fill(static_cast<float>(value) / 100.0f, 1.0f);
    if (time <= 0.0f) {
      bar->textureScale.Set(fill);
    } else {
      bar->textureScale.Start(fill, time, vrx::kKeepEasing);
    }
  }
  if (brightnessGaugeCursor == nullptr) {
    ListNotFound("SetCursorBrightnessGauge", "brihgtness_gauge_cursor_");
    return;
  }
  vmath::Vector3 place = brightnessGaugeCursor->translation.current;
  // Follows the end of the fill, with a fixed offset: a bar 300 wide at value 50 gives 300 / 100 *
  // 50 + 26 = 176.
  place.x = gaugeBarWidth / 100.0f * static_cast<float>(value) + 26.0f;
  brightnessGaugeCursor->StartTranslation(place, time, vrx::kKeepEasing);
}


}  // namespace tenvo::campmenu
