// The option list's window states: the small choice windows next to a row (difficulty with its
// alert, languages, navigation, display mode, monitor, resolution, refresh rate, frame-rate limit,
// button prompts), the question that keeps or reverts a display change, the key-binding list it
// hosts and the switch that turns mouse menu control on.
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>

#include "battle/manager/battle_manager.h"
#include "campmenu/option/campmenu_keyconfig_list.h"
#include "campmenu/option/campmenu_option_dialog.h"
#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "campmenu/option/campmenu_option_rows.h"
#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/app/framework.h"
#include "core/graphics/render_device.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/text/vrx_string.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "shell/shell_key_config.h"
#include "sound/sound_manager.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::campmenu {
namespace {

constexpr uint8_t kWindowsMouseMenuBit = 0x1;
constexpr char kWindowsKeyListClip[] = "keyconfig_in";
constexpr int32_t kWindowsSoundDecide = 10000;
constexpr int32_t kWindowsSoundCancel = 10001;
constexpr int32_t kWindowsSoundQuestion = 10021;
constexpr uint32_t kWindowsSlot = 0;
constexpr uint32_t kWindowsAlertSlot = 1;
constexpr uint32_t kWindowsMenuFlags = 3;
constexpr int32_t kWindowsTextSize = 27;
constexpr int32_t kWindowsMaxRows = 7;
constexpr float kWindowsOffsetX = 500.0f;
constexpr float kWindowsOffsetY = 27.0f;
constexpr float kWindowsHalfRow = 24.0f;
// Scenario flag 303: the difficulty has crossed into or out of nightmare.
constexpr uint32_t kWindowsFlagCrossedNightmare = 303;
constexpr int32_t kWindowsHard = 3;
constexpr int32_t kWindowsNightmare = 4;
// Row i of the frame-rate window pairs label i of kOptionLabelsFrameRate with entry i here, so the
// two tables must keep the same order and this one must be at least as long as the label table.
constexpr int32_t kWindowsFrameRates[] = {30, 60, 75, 90, 120, 144, 999};
constexpr int32_t kWindowsActionDecide = 24;
constexpr int32_t kWindowsKeyMouseLeft = 15;
// The refresh-rate text keeps at most this many bytes.
constexpr uint32_t kWindowsRateTextBytes = 7;
constexpr uint32_t kWindowsKeyTextLanguage = vrx::NameHash("TXT_OPT_TEXT_TEXT_LANGUAGE");
constexpr uint32_t kWindowsKeyVoiceLanguage = vrx::NameHash("TXT_OPT_TEXT_VOICE_LANGUAGE");
constexpr uint32_t kWindowsKeyDifficulty = vrx::NameHash("TXT_OPT_TEXT_DIFFICULTY");
constexpr uint32_t kWindowsKeyMouseMenu = vrx::NameHash("TXT_STEAM_OPT_TEXT_MOUSE_MENU_CONTROL");
// These values are combined with a glyph family by bitwise OR, not by addition. They fit in the
// low eleven bits, so a family value has to keep those bits clear or the resulting icon numbers
// would run together.
constexpr uint32_t kWindowsPromptGlyphs[4] = {1000, 1001, 1036, 1006};

const char* WindowsText(uint32_t key) { return datatable::Manager::FindText(key); }

vrx::RenderDevice* WindowsDevice() { return vrx::RenderDevice::GetInstance(); }

// The pointer leads into the save manager's own system data, so writing through it changes the
// live settings. It is null while no save manager exists, and callers have to test for that.
savedata::ConfigData* WindowsSettings() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? &save->GetSystemData().Config() : nullptr;
}

// Turns a state number into a name for the log. The tables are indexed by offset from 4 and from
// 25, so state 5 gives entry 1, "StateLevelWindow", and state 27 gives entry 2,
// "StateWindowModeWindowClose". Numbers outside both ranges are logged as plain "State". Inserting
// or reordering states in the enum means changing these tables and bounds too.
void WindowsNotFound(int32_t state, bool closing, const char* element) {
  static constexpr const char* kNames[] = {
      "StateLevelWindowOpen",      "StateLevelWindow",         "StateLevelWindowClose",
      "StateLevelAlertOpen",       "StateLevelAlert",          "StateLevelAlertClose",
      "StateLanguageWindowOpen",   "StateLanguageWindow",      "StateLanguageWindowClose",
      "StateNaviModeWindowOpen",   "StateNaviModeWindow",      "StateNaviModeWindowClose"};
  static constexpr const char* kDisplayNames[] = {
      "StateWindowModeWindowOpen",  "StateWindowModeWindow",  "StateWindowModeWindowClose",
      "StateDisplayWindowOpen",     "StateDisplayWindow",     "StateDisplayWindowClose",
      "StateResolutionWindowOpen",  "StateResolutionWindow",  "StateResolutionWindowClose",
      "StateRefreshRateWindowOpen", "StateRefreshRateWindow", "StateRefreshRateWindowClose",
      "StateFrameRateWindowOpen",   "StateFrameRateWindow",   "StateFrameRateWindowClose",
      "StateButtonPromptWindowOpen", "StateButtonPromptWindow", "StateButtonPromptWindowClose"};
  const char* name = "State";
  if (state >= 4 && state < 16) name = kNames[state - 4];
  if (state >= 25 && state < 43) name = kDisplayNames[state - 25];
  if (closing) {
    VRX_LOG(3, "%s() not find \"%s\"", name, element);
  } else {
    VRX_LOG(3, "%s() not found \"%s\"", name, element);
  }
}

// Cuts a text to at most `bytes` bytes without splitting a UTF-8 character.
void WindowsCutUtf8(char* text, uint32_t bytes) {
  const size_t length = std::strlen(text);
  if (length <= bytes) return;
  // The byte at `end` is the first one to be dropped. If it has the form 10xxxxxx it lies inside a
  // character, so the cut moves back to that character's lead byte. With a limit of 7 and a
  // three-byte character at bytes 5 to 7, text[7] is a continuation byte, the cut steps back to 5
  // and five bytes remain.
  uint32_t end = bytes;
  while (end > 0 && (static_cast<uint8_t>(text[end]) & 0xC0) == 0x80) --end;
  text[end] = '\0';
}

// Mouse menu control on: the pointer to the middle, the setting's bit and the dispatcher.
void WindowsTurnMouseMenuOn() {
  if (vrx::Application* app = vrx::Application::GetInstance()) app->WarpCursorToCenter();
  if (savedata::Manager* save = savedata::Manager::GetInstance()) {
    // The bit is ORed in so that the other control flags keep their values.
    save->GetSystemData().Config().control_flags |= kWindowsMouseMenuBit;
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (vrx::ui::MouseDispatcher* mouse = ui != nullptr ? ui->GetMouseDispatcher() : nullptr) mouse->enabled = true;
}

// Runs the cursor row's own onDisplay callback on the current system data, so it has to come after
// the setting has been written. Rows without a callback are left as they are.
void WindowsShowCursorRow(OptionMenu::OptionListMenu* list) {
  OptionMenu::OptionItem* row = list->GetCursorRow();
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (row != nullptr && row->param.onDisplay && save != nullptr) row->param.onDisplay(row, save->GetSystemData());
}

}  // namespace

// Builds the key list from the general key rows and the two flags keyListIsMouseKeyboard and
// keyListDecideLocked, which must be set before this state is entered. A list left from before is
// deleted first. If the allocation fails the pointer stays null, and the next state treats that as
// a list that has already finished.
void OptionMenu::OptionListMenu::StateKeyBindingListOpen(OptionListMenu* self, float dt) {
  if (self->stateMachine.GetFramesInState() == 0) {
    delete self->keyBindingList;
    self->keyBindingList = new (std::nothrow) KeyConfigListMenu(self->layoutInstance, &self->paramLists[kListGeneralKey],
                                                                self->keyListIsMouseKeyboard, self->keyListDecideLocked);
    if (self->keyBindingList != nullptr) {
      self->keyBindingList->Initialize(dt);
      self->keyBindingList->PlayOpenClip();
    }
  }
  self->stateMachine.ChangeState(kStateKeyBindingList);
}

void OptionMenu::OptionListMenu::StateKeyBindingList(OptionListMenu* self, float dt) {
  KeyConfigListMenu* keys = self->keyBindingList;
  if (keys != nullptr) {
    keys->Update(dt);
    if (!keys->IsFinished()) return;
    // Close does not end the object's life here: the conflict results are still read below, and
    // the closing state deletes it once the clip has stopped.
    keys->Close();
  }
  // The lock is set when turning mouse control on ran into a binding conflict. It is cleared here
  // whatever the outcome, so it applies to one visit of the key list. Mouse control is turned on
  // only if the list ends without conflicts and the player did not choose to revert; otherwise it
  // stays as it was.
  if (self->keyListDecideLocked) {
    self->keyListDecideLocked = false;
    if (keys != nullptr && keys->conflicts.IsEmpty() && keys->conflictChoice != KeyConfigListMenu::kConflictRevert) {
      WindowsTurnMouseMenuOn();
      WindowsShowCursorRow(self);
    }
  }
  self->stateMachine.ChangeState(kStateKeyBindingListClose);
}

void OptionMenu::OptionListMenu::StateKeyBindingListClose(OptionListMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (OptionItem* row = self->GetCursorRow()) self->UpdateInfoText(row->param.infoKey);
  }
  // The list works on this layout, so it is kept until the clip has stopped playing. With no
  // layout or no running clip, the deletion and the pop happen on the first frame.
  if (self->layoutInstance != nullptr && self->layoutInstance->IsAnimationClipPlaying(kWindowsKeyListClip)) return;
  delete self->keyBindingList;
  self->keyBindingList = nullptr;
  self->SetInputEnable(true);
  self->stateMachine.PopState();
}

// ---- Choice windows ----

void OptionMenu::OptionListMenu::OpenChoiceWindow(int32_t openState) {
  // Each case below sets how many rows the window shows, and some also set the starting cursor row
  // or clear `row`. The rows themselves are added later, once the menu exists, because the menu
  // needs its visible count at creation.
  OptionItem* row = GetCursorRow();
  const uint32_t key = row != nullptr ? row->param.textKey : 0;
  const savedata::ConfigData* config = WindowsSettings();
  vrx::RenderDevice* device = WindowsDevice();
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (gameUi == nullptr) return;
  int32_t visible = 0;
  int32_t cursorRow = 0;
  bool keepAnchor = false;
  // `withRows` decides whether the window is filled and `row` decides where it is placed. The two
  // part ways for difficulty: its labels are added even when the cursor is on some other row, but
  // the window then has no row to sit next to and opens at 0, 0.
  bool withRows = row != nullptr;
  switch (openState) {
    case kStateLevelWindowOpen:
      visible = 5;
      cursorRow = battle::Manager::GetDifficulty();
      withRows = true;
      if (key != kWindowsKeyDifficulty) row = nullptr;
      break;
    case kStateLanguageWindowOpen:
      visible = key == kWindowsKeyVoiceLanguage ? 2 : 5;
      // One state serves both language rows, and the text key under the cursor tells them apart.
      // With any other key the window gets neither entries nor a row to stand beside.
      withRows = key == kWindowsKeyTextLanguage || key == kWindowsKeyVoiceLanguage;
      if (!withRows) row = nullptr;
      break;
    case kStateNaviModeWindowOpen: visible = 4, keepAnchor = true; break;
    case kStateWindowModeWindowOpen: visible = 3; break;
    case kStateDisplayWindowOpen: visible = static_cast<int32_t>(monitorList.GetCount()); break;
    case kStateResolutionWindowOpen:
      visible = std::min<int32_t>(static_cast<int32_t>(resolutionList.GetCount()), kWindowsMaxRows);
      break;
    case kStateRefreshRateWindowOpen:
      visible = std::min<int32_t>(static_cast<int32_t>(refreshRateList.GetCount()), kWindowsMaxRows);
      break;
    case kStateFrameRateWindowOpen: visible = kWindowsMaxRows; break;
    case kStateButtonPromptWindowOpen: visible = kWindowsMaxRows; break;
    default: return;
  }
  // The count is raised to at least 1 because the monitor, resolution and refresh-rate lists can
  // be empty.
  ui::Menu* menu = gameUi->CreateMenu(kWindowsSlot, std::max(visible, 1), kWindowsTextSize, 0);
  if (menu == nullptr) return;
  // The id given here comes back to ApplyChoice as chosenId. For most windows it is the list
  // index, for languages it is the stored setting value, and for the frame-rate limit it is the
  // rate itself. Changing an id here means changing the matching case there.
  const auto add = [menu](const char* text, int32_t id) { menu->AddItem(text != nullptr ? text : "", id, 0); };
  if (withRows) {
    switch (openState) {
      case kStateLevelWindowOpen:
        for (uint32_t i = 0; i < kOptionLabelsDifficulty.count; ++i) {
          add(WindowsText(kOptionLabelsDifficulty.entries[i].key), static_cast<int32_t>(i));
        }
        break;
      case kStateLanguageWindowOpen: {
        const bool voice = key == kWindowsKeyVoiceLanguage;
        const OptionLabelTable& labels = voice ? kOptionLabelsVoiceLanguage : kOptionLabelsTextLanguage;
        const uint8_t current = config == nullptr ? 0 : (voice ? config->voice_language : config->text_language);
        for (uint32_t i = 0; i < labels.count; ++i) {
          add(WindowsText(labels.entries[i].key), static_cast<int32_t>(labels.entries[i].value));
          if (labels.entries[i].value == current) cursorRow = static_cast<int32_t>(i);
          // Rows may be cast to ListItem only when the menu is not of the button type, hence the
          // test before the cast. The relayout flag is raised only if the spacing mode really
          // changes.
          if (ui::Menu::Item* item = menu->GetRow(i); item != nullptr && !menu->IsButtonType()) {
            if (vrx::ui::Text* text = static_cast<ui::Menu::ListItem*>(item)->textItem; text != nullptr && text->monoSpace != 2) {
              text->monoSpace = 2;
              text->relayout = true;
            }
          }
        }
        break;
      }
      case kStateNaviModeWindowOpen:
        for (uint32_t i = 0; i < kOptionLabelsNavigation.count; ++i) {
          add(WindowsText(kOptionLabelsNavigation.entries[i].key), static_cast<int32_t>(i));
          if (config != nullptr && kOptionLabelsNavigation.entries[i].value == config->navigation_mode) {
            cursorRow = static_cast<int32_t>(i);
          }
        }
        break;
      case kStateWindowModeWindowOpen:
        for (uint32_t i = 0; i < kOptionLabelsWindowMode.count; ++i) {
          add(WindowsText(kOptionLabelsWindowMode.entries[i].key), static_cast<int32_t>(i));
        }
        // The stored window mode doubles as a row index, and ApplyChoice writes the chosen index
        // straight back, so the label table has to follow the order of the mode values.
        cursorRow = displaySetting.window_mode;
        break;
      case kStateDisplayWindowOpen:
        for (uint32_t i = 0; i < monitorList.GetCount(); ++i) {
          add(monitorList[i].friendlyName.IsEmpty() ? monitorList[i].deviceName.CStr() : monitorList[i].friendlyName.CStr(),
              static_cast<int32_t>(i));
          // The match uses the device name because that is what the setting stores; the friendly
          // name serves for display and may be empty.
          if (std::strcmp(monitorList[i].deviceName.CStr(), displaySetting.display_name.CStr()) == 0) {
            cursorRow = static_cast<int32_t>(i);
          }
        }
        break;
      case kStateResolutionWindowOpen: {
        // If no entry matches the accepted size, the cursor starts on the last resolution. An
        // empty list gives -1 here, which is raised to 0 when the menu opens.
        cursorRow = static_cast<int32_t>(resolutionList.GetCount()) - 1;
        for (uint32_t i = 0; i < resolutionList.GetCount(); ++i) {
          char text[32];
          vrx::SafeFormat(text, sizeof(text), WindowsText(vrx::NameHash("TXT_STEAM_OPT_TEXT_RESOLUTION_VALUE")),
                          {resolutionList[i].width, resolutionList[i].height});
          add(text, static_cast<int32_t>(i));
          if (resolutionList[i].width == displaySetting.width && resolutionList[i].height == displaySetting.height) {
            cursorRow = static_cast<int32_t>(i);
          }
        }
        break;
      }
      case kStateRefreshRateWindowOpen:
        for (uint32_t i = 0; i < refreshRateList.GetCount(); ++i) {
          char text[64];
          vrx::SafeFormat(text, sizeof(text), WindowsText(vrx::NameHash("TXT_STEAM_OPT_TEXT_REFRESH_RATE_VALUE")),
                          {refreshRateList[i]});
          WindowsCutUtf8(text, kWindowsRateTextBytes);
          add(text, static_cast<int32_t>(i));
          if (static_cast<int32_t>(refreshRateList[i]) == displaySetting.refresh_rate) cursorRow = static_cast<int32_t>(i);
        }
        break;
      case kStateFrameRateWindowOpen: {
        const int32_t limit = device != nullptr ? device->GetSettings().frame_rate_limit : 0;
        for (uint32_t i = 0; i < kOptionLabelsFrameRate.count; ++i) {
          add(WindowsText(kOptionLabelsFrameRate.entries[i].key), kWindowsFrameRates[i]);
          // Without a render device the limit is 0, which no entry equals, so the cursor stays on
          // the first row.
          if (kWindowsFrameRates[i] == limit) cursorRow = static_cast<int32_t>(i);
        }
        break;
      }
      case kStateButtonPromptWindowOpen:
        for (uint32_t i = 0; i < kOptionLabelsButtonPrompt.count; ++i) {
          vrx::StaticString<256> text;
          text = WindowsText(kOptionLabelsButtonPrompt.entries[i].key);
          const uint32_t glyphs = kOptionLabelsButtonPrompt.entries[i].glyphFamily;
          // A glyph family of 0 means the label stands without sample icons. Otherwise four icon
          // tags follow the text; each takes at most 13 characters, so the 96-byte buffer holds
          // them with room to spare.
          if (glyphs != 0) {
            char icons[96];
            std::snprintf(icons, sizeof(icons), "<I%u><I%u><I%u><I%u>", glyphs | kWindowsPromptGlyphs[0],
                          glyphs | kWindowsPromptGlyphs[1], glyphs | kWindowsPromptGlyphs[2],
                          glyphs | kWindowsPromptGlyphs[3]);
            text.Append(icons);
          }
          add(text.CStr(), static_cast<int32_t>(i));
        }
        cursorRow = config != nullptr ? config->button_prompt : 0;
        break;
      default: break;
    }
  }
  float x = 0.0f;
  float y = 0.0f;
  if (row != nullptr && row->GetItem() != nullptr) {
    x = row->GetItem()->translation.current.x + kWindowsOffsetX;
    // The window is centred on its row by moving up 24 units per visible row, half of a 48-unit
    // row. For a row at x 100, y 300 and five visible rows, x is 100 + 500 = 600 and y is 300 + 27
    // - 120 = 207.
    y = row->GetItem()->translation.current.y + kWindowsOffsetY - static_cast<float>(visible) * kWindowsHalfRow;
  } else {
    WindowsNotFound(openState, false, "option_item");
  }
  menu->Open(static_cast<int32_t>(x), static_cast<int32_t>(y), kWindowsMenuFlags, std::max(cursorRow, 0), "");
  // The navigation window keeps the anchor it was created with; for the other windows both the
  // menu's override and its root's widescreen anchor are set to 0.
  if (!keepAnchor) {
    menu->anchorOverride = 0;
    if (menu->root != nullptr) menu->root->widescreenAnchor = 0;
  }
  if (listArrow != nullptr) {
    // The arrow stays hidden while the choice is open, and the closing states show it again.
    listArrow->SetHidden(true);
  } else {
    WindowsNotFound(openState, false, "arrow");
  }
  FadeOptionItem(topFade, true);
}

// Shared by the choice windows. It builds the window on its first frame and moves on with state +
// 1, so in the enum each open state must be followed directly by its choosing state, and that one
// by its closing state.
void OptionMenu::OptionListMenu::StateChoiceWindowOpen(OptionListMenu* self, float) {
  const int32_t state = self->stateMachine.GetCurrentState();
  if (self->stateMachine.GetFramesInState() == 0) {
    self->OpenChoiceWindow(state);
    return;
  }
  self->stateMachine.ChangeState(state + 1);
}

void OptionMenu::OptionListMenu::StateChoiceWindow(OptionListMenu* self, float) {
  const int32_t state = self->stateMachine.GetCurrentState();
  ui::Menu* menu = OptionMenuSlot(kWindowsSlot);
  if (self->stateMachine.GetFramesInState() == 0 && menu != nullptr) menu->SetInputEnable(true);
  // A menu that is missing is handled like a cancelled one, so the state cannot wait forever for
  // an answer. ApplyChoice is skipped and the settings stay unchanged.
  if (menu == nullptr || menu->cancelled) {
    sound::PlaySE(kWindowsSoundCancel);
    self->stateMachine.ChangeState(state + 1);
    return;
  }
  if (!menu->decided) return;
  const ui::ListMenuItem* chosen = menu->GetCursorItem();
  const int32_t next = self->ApplyChoice(state, menu->cursorIndex, chosen != nullptr ? chosen->id : -1);
  // The decide sound belongs to the direct way to the closing state. When ApplyChoice leads to the
  // difficulty alert instead, that state plays the question sound itself.
  if (next == state + 1) sound::PlaySE(kWindowsSoundDecide);
  self->stateMachine.ChangeState(next);
}

// Stores the choice and returns the state to enter next: the closing state, or the alert for a
// difficulty that needs a warning. A negative id, meaning no row was under the cursor, changes
// nothing and closes the window.
int32_t OptionMenu::OptionListMenu::ApplyChoice(int32_t chooseState, int32_t chosenIndex, int32_t chosenId) {
  savedata::ConfigData* config = WindowsSettings();
  vrx::RenderDevice* device = WindowsDevice();
  const int32_t close = chooseState + 1;
  if (chosenId < 0) return close;
  switch (chooseState) {
    case kStateLevelWindow: {
      const int32_t current = battle::Manager::GetDifficulty();
      // Stored before the alert is decided, because the alert states read the pending difficulty
      // from here.
      chosenDifficulty = chosenId;
      const bool crossed = scenario::GetFlag(kWindowsFlagCrossedNightmare);
      // Choosing the current difficulty again gives no alert. A change to 3 or 4 does, and so does
      // leaving 4 while flag 303 is unset: from 4 to 1 asks when the flag is clear and goes
      // straight through when it is set, while 3 to 1 does not ask.
      const bool alert = chosenId != current && (chosenId >= kWindowsHard || (!crossed && current == kWindowsNightmare));
      if (alert) return kStateLevelAlertOpen;
      if (battle::Manager* battles = battle::Manager::GetInstance()) battles->SetDifficulty(chosenId);
      return close;
    }
    case kStateLanguageWindow: {
      const OptionItem* row = GetCursorRow();
      if (config == nullptr || row == nullptr) return close;
      if (row->param.textKey == kWindowsKeyTextLanguage) config->text_language = static_cast<uint8_t>(chosenId);
      // The voice language is switched only when it differs from the stored one; the text language
      // is simply written again.
      if (row->param.textKey == kWindowsKeyVoiceLanguage && chosenId != config->voice_language) {
        OptionSetVoiceLanguage(chosenId);
        config->voice_language = static_cast<uint8_t>(chosenId);
      }
      return close;
    }
    case kStateNaviModeWindow:
      // The row id is an index into the label table, and the value stored in the settings is
      // looked up from it.
      if (config != nullptr) config->navigation_mode = static_cast<uint8_t>(kOptionLabelsNavigation.entries[chosenId].value);
      return close;
    case kStateWindowModeWindow:
      // The new mode goes into the device's record and is not copied to displaySetting here. The
      // closing state compares the two to find out whether the player has to confirm the change.
      if (device != nullptr) device->GetSettings().window_mode = chosenIndex;
      RefreshDisplayLists();
      return close;
    case kStateDisplayWindow: {
      if (device == nullptr || chosenId >= static_cast<int32_t>(monitorList.GetCount())) return close;
      const vrx::MonitorInfo& monitor = monitorList[static_cast<uint32_t>(chosenId)];
      vrx::GraphicsSetting& record = device->GetSettings();
      record.display_name = monitor.deviceName.CStr();
      if (record.window_mode == vrx::GraphicsSetting::kBorderless) {
        // Borderless takes the size of the monitor's rectangle: edges at 1920 and 3840 give a
        // width of 1920.
        record.width = static_cast<uint32_t>(std::abs(monitor.right - monitor.left));
        record.height = static_cast<uint32_t>(std::abs(monitor.bottom - monitor.top));
      } else {
        vrx::Array<vrx::DisplayMode> modes;
        device->GetDisplayModes(record.display_name.CStr(), modes);
        const vrx::DisplayMode* best = nullptr;
        // Looks for the mode nearest to the current size. The width gap decides and the height gap
        // only breaks ties: for 1920x1080, a mode of 1920x1200 (gaps 0 and 120) beats 1680x1050
        // (gaps 240 and 30). On a full tie the earlier mode stays. The widening to 64 bits keeps
        // the differences from wrapping below zero.
        for (const vrx::DisplayMode& mode : modes) {
          const int64_t dw = std::llabs(static_cast<int64_t>(mode.width) - record.width);
          const int64_t dh = std::llabs(static_cast<int64_t>(mode.height) - record.height);
          if (best == nullptr) {
            best = &mode;
            continue;
          }
          const int64_t bw = std::llabs(static_cast<int64_t>(best->width) - record.width);
          const int64_t bh = std::llabs(static_cast<int64_t>(best->height) - record.height);
          if (dw < bw || (dw == bw && dh < bh)) best = &mode;
        }
        // `best` points into the local mode array and must be used before that goes out of scope.
        // If the monitor reports no modes, the old size is kept.
        if (best != nullptr) {
          record.width = best->width;
          record.height = best->height;
        }
      }
      // HDR is dropped when the new monitor's flag bit 0x1 is clear. It is not turned back on here
      // when a later choice has the bit.
      if (record.hdr && (monitor.flags & 0x1) == 0) record.hdr = false;
      RefreshDisplayLists();
      return close;
    }
    case kStateResolutionWindow:
      if (device != nullptr && chosenId < static_cast<int32_t>(resolutionList.GetCount())) {
        device->GetSettings().width = resolutionList[static_cast<uint32_t>(chosenId)].width;
        device->GetSettings().height = resolutionList[static_cast<uint32_t>(chosenId)].height;
      }
      RefreshDisplayLists();
      return close;
    case kStateRefreshRateWindow:
      if (chosenId < static_cast<int32_t>(refreshRateList.GetCount())) {
        const auto rate = static_cast<int32_t>(refreshRateList[static_cast<uint32_t>(chosenId)]);
        if (device != nullptr) device->GetSettings().refresh_rate = rate;
        // The rate is written to both records, so reverting a later display change, which copies
        // displaySetting back over the device's record, keeps it.
        displaySetting.refresh_rate = rate;
      }
      RefreshDisplayLists();
      return close;
    case kStateFrameRateWindow:
      if (device != nullptr) {
        device->GetSettings().frame_rate_limit = chosenId;
        device->SetFrameRateLimit(chosenId);
      }
      displaySetting.frame_rate_limit = chosenId;
      // The limit is held in several places: the device's record, the device itself, the accepted
      // copy and the framework. They are updated together so that none keeps the old rate.
      if (vrx::Framework* frame = vrx::Framework::GetInstance()) frame->frameRateLimit = static_cast<uint32_t>(chosenId);
      RefreshDisplayLists();
      return close;
    case kStateButtonPromptWindow:
      if (config != nullptr) config->button_prompt = static_cast<uint8_t>(chosenIndex);
      return close;
    default: return close;
  }
}

// Does its whole work in one frame. The row is refreshed after ApplyChoice has stored the setting,
// input goes back to the list, and the pop returns to the state below.
void OptionMenu::OptionListMenu::StateChoiceWindowClose(OptionListMenu* self, float) {
  if (self->listArrow != nullptr) self->listArrow->SetHidden(false);
  if (OptionItem* row = self->GetCursorRow()) {
    WindowsShowCursorRow(self);
    self->UpdateInfoText(row->param.infoKey);
  } else {
    WindowsNotFound(self->stateMachine.GetCurrentState(), true, "option_item");
  }
  if (ui::Menu* menu = OptionMenuSlot(kWindowsSlot)) menu->Close();
  FadeOptionItem(self->topFade, false);
  self->SetInputEnable(true);
  self->stateMachine.PopState();
}

// Closes a display window in two steps. The first frame compares the device's record with the
// accepted copy and, if they differ, pushes the confirmation on top of this state. The arrow, row
// and input are restored on a later frame, when this state runs again, so the row shows the
// outcome of the question.
void OptionMenu::OptionListMenu::StateDisplayWindowClose(OptionListMenu* self, float) {
  const int32_t state = self->stateMachine.GetCurrentState();
  if (self->stateMachine.GetFramesInState() == 0) {
    if (ui::Menu* menu = OptionMenuSlot(kWindowsSlot)) menu->Close();
    FadeOptionItem(self->topFade, false);
    vrx::RenderDevice* device = WindowsDevice();
    if (device == nullptr) return;
    const vrx::GraphicsSetting& record = device->GetSettings();
    const vrx::GraphicsSetting& accepted = self->displaySetting;
    bool changed = false;
    // Only the field that belongs to the window just closed is compared. A size that changed along
    // with the monitor needs no test of its own, since a revert restores the whole record.
    if (state == kStateWindowModeWindowClose) changed = record.window_mode != accepted.window_mode;
    if (state == kStateDisplayWindowClose) {
      changed = std::strcmp(record.display_name.CStr(), accepted.display_name.CStr()) != 0;
    }
    if (state == kStateResolutionWindowClose) changed = record.width != accepted.width || record.height != accepted.height;
    if (changed) self->stateMachine.PushState(kStateDisplayChangeConfirmOpen);
    return;
  }
  if (self->listArrow != nullptr) self->listArrow->SetHidden(false);
  if (OptionItem* row = self->GetCursorRow()) {
    WindowsShowCursorRow(self);
    self->UpdateInfoText(row->param.infoKey);
  } else {
    WindowsNotFound(state, true, "option_item");
  }
  self->SetInputEnable(true);
  self->stateMachine.PopState();
}

// ---- The difficulty alert ----

void OptionMenu::OptionListMenu::StateLevelAlertOpen(OptionListMenu* self, float) {
  // On later frames this waits until the message is fully shown before the answer is read.
  if (self->stateMachine.GetFramesInState() != 0) {
    if (OptionMessageShown()) self->stateMachine.ChangeState(kStateLevelAlert);
    return;
  }
  const int32_t chosen = self->chosenDifficulty;
  const int32_t current = battle::Manager::GetDifficulty();
  const bool crossed = scenario::GetFlag(kWindowsFlagCrossedNightmare);
  const char* first = nullptr;
  const char* second = nullptr;
  // Picks one or two warnings. Going to 4 with flag 303 clear shows the normal alert and then the
  // hard alert; with the flag set, the hard alert alone. Going from 4 to 3 with the flag clear
  // shows the nightmare alert and then the hard alert, and from 4 to 1 the nightmare alert alone.
  if (chosen == kWindowsNightmare) {
    first = crossed ? "TXT_OPT_INFO_HARD_ALERT" : "TXT_OPT_INFO_NORMAL_ALERT";
    second = crossed ? nullptr : "TXT_OPT_INFO_HARD_ALERT";
  } else if (chosen == kWindowsHard) {
    const bool fromNightmare = current == kWindowsNightmare && !crossed;
    first = fromNightmare ? "TXT_OPT_INFO_NIGHTMARE_ALERT" : "TXT_OPT_INFO_HARD_ALERT";
    second = fromNightmare ? "TXT_OPT_INFO_HARD_ALERT" : nullptr;
  } else if (current == kWindowsNightmare && !crossed) {
    // The remaining case has nothing to warn about and returns to the choice; ApplyChoice does not
    // send such a pick here.
    first = "TXT_OPT_INFO_NIGHTMARE_ALERT";
  } else {
    self->stateMachine.ChangeState(kStateLevelWindow);
    return;
  }
  sound::PlaySE(kWindowsSoundQuestion);
  vrx::StaticString<512> text;
  text = WindowsText(vrx::NameHash("TXT_OPT_INFO_ALERT"));
  text.Append(WindowsText(vrx::ComputeNameHash(first)));
  if (second != nullptr) {
    // A line break and three ideographic spaces set the second alert under the first.
    text.Append("\n\xE3\x80\x80\xE3\x80\x80\xE3\x80\x80");
    text.Append(WindowsText(vrx::ComputeNameHash(second)));
  }
  // The yes/no menu uses slot 1, because the choice window in slot 0 is only now being closed.
  if (ui::Menu* window = OptionMenuSlot(kWindowsSlot)) window->Close();
  OpenOptionMessage(text.CStr(), kOptionDialogFlags);
  OpenOptionYesNo(kWindowsAlertSlot);
}

void OptionMenu::OptionListMenu::StateLevelAlert(OptionListMenu* self, float) {
  ui::Menu* answer = OptionMenuSlot(kWindowsAlertSlot);
  if (answer != nullptr && answer->cancelled) {
    self->stateMachine.ChangeState(kStateLevelAlertClose);
    return;
  }
  if (answer != nullptr && !answer->decided) return;
  if (answer == nullptr || OptionYesNoAnswer(answer) == 0) {
    if (battle::Manager* battles = battle::Manager::GetInstance()) battles->SetDifficulty(self->chosenDifficulty);
    // Yes goes directly to the window's closing state and bypasses StateLevelAlertClose, so the
    // dialog has to be closed here.
    CloseOptionDialog(kWindowsAlertSlot);
    self->stateMachine.ChangeState(kStateLevelWindowClose);
    return;
  }
  self->stateMachine.ChangeState(kStateLevelAlertClose);
}

void OptionMenu::OptionListMenu::StateLevelAlertClose(OptionListMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    CloseOptionDialog(kWindowsAlertSlot);
    return;
  }
  // Both the message and the yes/no menu must be gone before the difficulty window is built again.
  // That window was closed when the alert opened, so declining starts it anew with the cursor on
  // the unchanged difficulty.
  if (!OptionMessageIdle() || !OptionMenuFinished(kWindowsAlertSlot)) return;
  self->SetInputEnable(true);
  self->stateMachine.ChangeState(kStateLevelWindowOpen);
}

// ---- Keeping a display change ----

void OptionMenu::OptionListMenu::SetDisplayConfirmText() {
  char text[512];
  char format[128];
  std::snprintf(format, sizeof(format), "%s", WindowsText(vrx::NameHash("TXT_STEAM_OPT_TEXT_GRAPHICS_SETTING_CHANGE_CONFIRM")));
  // The cast drops the fraction, so 9.8 seconds left reads as 9.
  vrx::SafeFormat(text, sizeof(text), format, {static_cast<int32_t>(confirmSecondsLeft)});
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  // The message is set only when the wording differs, so a text rebuilt every frame reaches the
  // window about once a second.
  if (message != nullptr && std::strcmp(message->GetText(), text) != 0) message->SetText(text);
}

void OptionMenu::OptionListMenu::StateDisplayChangeConfirmOpen(OptionListMenu* self, float) {
  if (self->stateMachine.GetFramesInState() != 0) {
    if (OptionMessageShown()) self->stateMachine.ChangeState(kStateDisplayChangeConfirm);
    return;
  }
  self->confirmSecondsLeft = self->confirmSeconds;
  // The message is opened empty first because SetDisplayConfirmText writes into the message it
  // finds, and the countdown has to be set before that text is made.
  OpenOptionMessage("", kOptionDialogFlags);
  self->SetDisplayConfirmText();
  if (ui::Menu* menu = OpenOptionYesNo(kWindowsSlot)) menu->WarpMouseToCursor();
  FadeOptionItem(self->topFade, true);
}

// Counts down while waiting for the answer. confirmSecondsLeft also carries the result to the
// closing state: zero or less means revert, a positive value means keep. Running out of time,
// cancelling and answering no therefore all end at or below zero.
void OptionMenu::OptionListMenu::StateDisplayChangeConfirm(OptionListMenu* self, float dt) {
  self->confirmSecondsLeft -= dt;
  if (self->confirmSecondsLeft <= 0.0f) {
    sound::PlaySE(kWindowsSoundCancel);
    self->stateMachine.ChangeState(kStateDisplayChangeConfirmClose);
    return;
  }
  self->SetDisplayConfirmText();
  ui::Menu* menu = OptionMenuSlot(kWindowsSlot);
  if (menu == nullptr || menu->cancelled) {
    self->confirmSecondsLeft = -1.0f;
    self->stateMachine.ChangeState(kStateDisplayChangeConfirmClose);
    return;
  }
  if (!menu->decided) return;
  if (OptionYesNoAnswer(menu) == 1) {
    self->confirmSecondsLeft = -1.0f;
  } else {
    // Keeping the change makes the device's record the new accepted copy, the one later
    // comparisons and reverts start from. The remaining time is left positive so that the closing
    // state does not undo it.
    self->CopyDeviceDisplaySetting();
    self->RefreshDisplayLists();
  }
  self->stateMachine.ChangeState(kStateDisplayChangeConfirmClose);
}

void OptionMenu::OptionListMenu::StateDisplayChangeConfirmClose(OptionListMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    CloseOptionDialog(kWindowsSlot);
    FadeOptionItem(self->topFade, false);
    if (self->confirmSecondsLeft <= 0.0f) {
      // The accepted copy replaces the whole record before the lists are refreshed, so that they
      // are rebuilt from the restored settings.
      if (vrx::RenderDevice* device = WindowsDevice()) device->GetSettings() = self->displaySetting;
      self->RefreshDisplayLists();
    }
    return;
  }
  // The pop returns to the closing state that pushed the question, which then gives control back
  // to the list.
  if (OptionMessageIdle()) self->stateMachine.PopState();
}

// ---- Mouse menu control ----

void OptionMenu::OptionListMenu::StateMouseControlConfirmOpen(OptionListMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    OpenOptionMessage(WindowsText(vrx::NameHash("TXT_STEAM_OPT_TEXT_MOUSE_CONTROL_ACTIVATION_CONFIRM")), kOptionDialogFlags);
    OpenOptionYesNo(kWindowsSlot);
    FadeOptionItem(self->topFade, true);
    return;
  }
  // Waits for the message and the fade together, so an answer is not read while either is still
  // under way.
  if (OptionMessageShown() && OptionFadeDone(self->topFade)) self->stateMachine.ChangeState(kStateMouseControlConfirm);
}

void OptionMenu::OptionListMenu::StateMouseControlConfirm(OptionListMenu* self, float) {
  ui::Menu* menu = OptionMenuSlot(kWindowsSlot);
  if (menu != nullptr && !menu->decided && !menu->cancelled) return;
  // A missing or cancelled menu counts as answer 1, no. Answer 0 is yes, and any other value
  // leaves the state waiting.
  const int32_t answer = menu == nullptr || menu->cancelled ? 1 : OptionYesNoAnswer(menu);
  if (answer == 1) {
    self->stateMachine.ChangeState(kStateMouseControlConfirmClose);
    return;
  }
  if (answer != 0) return;
  KeyConfig* inUse = OptionKeyBindings();
  if (inUse == nullptr) {
    self->stateMachine.ChangeState(kStateMouseControlConfirmClose);
    return;
  }
  // The new binding is tried on a copy. If giving the decide action the left mouse button collides
  // with another action, the bindings in use are still untouched and the player is led to the key
  // list to sort it out.
  KeyConfig trial = *inUse;
  if (KeyBinding* decide = trial.GetRecord(kWindowsActionDecide)) decide->key = kWindowsKeyMouseLeft;
  vrx::Array<DuplicateBinding> clashes;
  if (trial.FindDuplicateBinding(clashes)) {
    self->stateMachine.ChangeState(kStateMouseControlConflict);
    return;
  }
  *inUse = trial;
  // Mouse control is turned on only after the bindings have been stored, so the left button
  // already decides when the pointer becomes active.
  WindowsTurnMouseMenuOn();
  self->stateMachine.ChangeState(kStateMouseControlConfirmClose);
}

void OptionMenu::OptionListMenu::StateMouseControlConfirmClose(OptionListMenu* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    // The row is refreshed on yes and no alike, so it shows the setting that really holds and not
    // the one the player asked for.
    self->RefreshRowByKey(kWindowsKeyMouseMenu);
    FadeOptionItem(self->topFade, false);
    CloseOptionDialog(kWindowsSlot);
    return;
  }
  if (!OptionMessageIdle() || !OptionMenuFinished(kWindowsSlot) || !OptionFadeDone(self->topFade)) return;
  self->SetInputEnable(true);
  self->stateMachine.PopState();
}

// Replaces the question with a note about the conflict. The old message and menu must finish
// first, and conflictNoteOpened, reset on the first frame, makes sure the note is opened once
// while this state keeps running.
void OptionMenu::OptionListMenu::StateMouseControlConflict(OptionListMenu* self, float) {
  const int32_t frames = self->stateMachine.GetFramesInState();
  if (frames == 0) {
    CloseOptionDialog(kWindowsSlot);
    self->conflictNoteOpened = false;
    return;
  }
  if (!self->conflictNoteOpened) {
    if (!OptionMessageIdle() || !OptionMenuFinished(kWindowsSlot)) return;
    OpenOptionMessage(WindowsText(vrx::NameHash("TXT_STEAM_OPT_TEXT_MOUSE_CONTROL_ACTIVATION_CONFLICT")), kOptionNoteFlags);
    self->conflictNoteOpened = true;
    return;
  }
  if (OptionMessageShown()) self->stateMachine.ChangeState(kStateMouseControlConflictClose);
}

void OptionMenu::OptionListMenu::StateMouseControlConflictClose(OptionListMenu* self, float) {
  if (!OptionMessageIdle()) return;
  // These flags must be set before the key list opens, since its constructor receives them. The
  // lock also tells StateKeyBindingList to turn mouse control on if the conflicts get resolved.
  self->keyListIsMouseKeyboard = true;
  self->keyListDecideLocked = true;
  FadeOptionItem(self->topFade, false);
  // The state is changed rather than pushed, so the key list takes this state's place on the
  // stack. Its own closing state then enables input and pops back.
  self->stateMachine.ChangeState(kStateKeyBindingListOpen);
}

}  // namespace tenvo::campmenu
