// The option list's state machine (its main state and the reset dialog), its help line, the
// display choices the render device offers and the graphics preset row.
#include <algorithm>
#include <cstdio>
#include <cstring>

#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "core/debug/debug_print.h"
#include "core/graphics/render_device.h"
#include "core/input/input.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "core/datatable/datatable_text_table.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "core/text/vrx_string.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_render_quality.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::campmenu {
namespace {

using Param = OptionMenu::OptionItemParam;

// These hashes are compared with a row's param.textKey and passed to FindRowByKey and
// RefreshRowByKey, so each string must match the text key its row was built with. A changed string
// still compiles, and the row is then simply no longer found.
constexpr uint32_t kStatesKeyDifficulty = vrx::NameHash("TXT_OPT_TEXT_DIFFICULTY");
constexpr uint32_t kStatesKeyTextLanguage = vrx::NameHash("TXT_OPT_TEXT_TEXT_LANGUAGE");
constexpr uint32_t kStatesKeyVoiceLanguage = vrx::NameHash("TXT_OPT_TEXT_VOICE_LANGUAGE");
constexpr uint32_t kStatesKeyMouseMenu = vrx::NameHash("TXT_STEAM_OPT_TEXT_MOUSE_MENU_CONTROL");
constexpr uint32_t kStatesKeyActivation = vrx::NameHash("TXT_STEAM_OPT_TEXT_MKB_INPUT_ACTIVATION");
constexpr uint32_t kStatesKeyDisplayMode = vrx::NameHash("TXT_STEAM_OPT_TEXT_DISPLAY_MODE");
constexpr uint32_t kStatesKeyMonitor = vrx::NameHash("TXT_STEAM_OPT_TEXT_MONITOR");
constexpr uint32_t kStatesKeyResolution = vrx::NameHash("TXT_STEAM_OPT_TEXT_RESOLUTION");
constexpr uint32_t kStatesKeyRefreshRate = vrx::NameHash("TXT_STEAM_OPT_TEXT_REFRESH_RATE");
constexpr uint32_t kStatesKeyHdr = vrx::NameHash("TXT_STEAM_OPT_TEXT_HDR");
constexpr uint32_t kStatesKeyHdrPeak = vrx::NameHash("TXT_STEAM_OPT_TEXT_HDR_PEAK_BRIGHTNESS");
constexpr uint32_t kStatesKeyHdrUi = vrx::NameHash("TXT_STEAM_OPT_TEXT_HDR_UI_BRIGHTNESS");
constexpr uint32_t kStatesKeyPreset = vrx::NameHash("TXT_STEAM_OPT_TEXT_GRAPHICS_PRESET");
constexpr uint32_t kStatesInfoDifficulty = vrx::NameHash("TXT_OPT_INFO_DIFFICULTY");
constexpr uint32_t kStatesInfoDifficultyNoTrophy = vrx::NameHash("TXT_OPT_INFO_DIFFICULTY_NO_TROPHY");
constexpr uint32_t kStatesInfoHdr = vrx::NameHash("TXT_STEAM_OPT_INFO_HDR");
constexpr uint32_t kStatesInfoHdrUnavailable = vrx::NameHash("TXT_STEAM_OPT_INFO_HDR_UNAVAILABLE");
constexpr uint32_t kStatesInfoActivation = vrx::NameHash("TXT_STEAM_OPT_INFO_MKB_INPUT_ACTIVATION");
constexpr uint32_t kStatesInfoForceOn = vrx::NameHash("TXT_STEAM_OPT_INFO_MKB_INPUT_FORCE_ON");
constexpr uint32_t kStatesInfoRenderingScale = vrx::NameHash("TXT_STEAM_OPT_INFO_RENDERING_SCALE");
// Scenario flag 303: the difficulty was lowered, so its help names the lost trophies.
constexpr uint32_t kStatesFlagNoTrophy = 303;
// Tested against control_flags in the saved config. A clear bit means the mouse menu control is
// off, which is what sends a finished reset on to the mouse control question.
constexpr uint8_t kStatesMouseMenuBit = 0x1;
constexpr float kStatesDesignWidth = 1920.0f;
constexpr float kStatesDesignHeight = 1080.0f;
constexpr float kStatesHelpLine = 45.0f;
constexpr float kStatesHelpPadding = 22.0f;
constexpr float kStatesFadeTime = 0.2f;
constexpr float kStatesMessageY = 430.0f;
constexpr uint32_t kStatesMessageFlags = 0x801D;
constexpr uint32_t kStatesMenuSlot = 0;
constexpr uint32_t kStatesMenuFlags = 3;

// Indexed by GetPage(), so the order must follow the page constants. A new page needs its question
// added here too: the array would otherwise end in a null pointer, which StateResetConfirmOpen
// would hand to NameHash.
const char* kStatesResetQuestions[OptionMenu::OptionListMenu::kPageCount] = {
    "TXT_STEAM_OPT_TEXT_RESET_SYSTEM", "TXT_OPT_TEXT_RESET_DISP_CAMERA", "TXT_OPT_TEXT_RESET_INPUT",
    "TXT_STEAM_OPT_TEXT_RESET_GRAPHICS"};

void StatesNotFound(const char* operation, const char* name) { VRX_LOG(3, kMessageOptionNotFound, operation, name); }

vrx::RenderDevice* StatesDevice() { return vrx::RenderDevice::GetInstance(); }

// Greys and skips a row, or gives it back, and refreshes it.
void StatesEnableRow(OptionMenu::OptionItem* row, bool enabled) {
  // A null row is accepted so that callers can pass the result of FindRowByKey straight in, even
  // when the current page has no such row.
  if (row == nullptr) return;
  constexpr uint32_t kOff = ui::ListMenuItem::kFlagGreyed | ui::ListMenuItem::kFlagSkipped;
  row->flags = enabled ? (row->flags & ~kOff) : (row->flags | kOff);
  row->Refresh();
}

// Both sizes must match: 1920x1200 does not count as present when only 1920x1080 is listed.
bool StatesHasResolution(const vrx::Array<OptionMenu::OptionListMenu::Resolution>& list, uint32_t width, uint32_t height) {
  for (const auto& entry : list) {
    if (entry.width == width && entry.height == height) return true;
  }
  return false;
}

bool StatesHasRate(const vrx::Array<uint32_t>& list, uint32_t rate) {
  for (uint32_t entry : list) {
    if (entry == rate) return true;
  }
  return false;
}

// The rate in force when it is listed, else the last rate not above it (the first when all are).
uint32_t StatesNearestRate(const vrx::Array<uint32_t>& list, uint32_t current) {
  // An empty list gives the current rate back, which also keeps list[0] below from being read when
  // there is none.
  if (list.IsEmpty() || StatesHasRate(list, current)) return current;
  uint32_t chosen = list[0];
  for (uint32_t entry : list) {
    // Relies on an ascending list, since the last match wins. With 60, 120 and 144 listed, a
    // current rate of 130 ends on 120, while 50 matches nothing and keeps the first entry, 60.
    if (entry <= current) chosen = entry;
  }
  return chosen;
}

}  // namespace

// ---- States ----

void OptionMenu::OptionListMenu::Update(float dt) { stateMachine.Update(dt); }

// Runs the list while no dialog is open, then watches for two outside changes, a pad coming or
// going and the device's display settings moving, and brings the affected rows and the help line
// up to date.
void OptionMenu::OptionListMenu::StateMain(OptionListMenu* self, float dt) {
  self->ListMenuBase::Update(dt);
  // Checked after the base update. While another state lies on the stack, or once the list has
  // finished, no option input may be handled.
  if (self->stateMachine.depth != 0 || self->finished) return;
  self->HandleOptionInput();
  const vrx::Input* input = vrx::Input::GetInstance();
  const bool hasPad = input != nullptr && input->HasPad();
  if (hasPad != self->hadPad) {
    self->hadPad = hasPad;
    // Both this row and its help depend on the pad: UpdateInfoText adds a second line to the
    // activation help when there is none, so the text is rebuilt even though the cursor has not
    // moved.
    self->RefreshRowByKey(kStatesKeyActivation);
    OptionItem* row = self->GetCursorRow();
    if (row == nullptr) {
      StatesNotFound("InitOptionItemPage", "select_option_item");
      return;
    }
    self->UpdateInfoText(row->param.infoKey);
  }
  vrx::RenderDevice* device = StatesDevice();
  if (device == nullptr) return;
  // Asked on its own line and not inside the condition, where a differing display name would
  // short-circuit the call away.
  const bool displayChanged = OptionDisplayChanged();
  if (std::strcmp(self->displaySetting.display_name.CStr(), device->GetSettings().display_name.CStr()) != 0 ||
      displayChanged) {
    // The copy has to come first, because RefreshDisplayLists looks up its monitor and modes by
    // the name held in displaySetting.
    self->CopyDeviceDisplaySetting();
    self->RefreshDisplayLists();
    // RefreshDisplayLists returns early when no monitor is found, and that path leaves out the HDR
    // row. This loop covers it in that case as well.
    for (uint32_t key : {kStatesKeyMonitor, kStatesKeyResolution, kStatesKeyRefreshRate, kStatesKeyHdr}) {
      self->RefreshRowByKey(key);
    }
    // The lists may have changed hdrAvailable, which decides which of two help texts the HDR row
    // shows.
    if (OptionItem* row = self->GetCursorRow()) self->UpdateInfoText(row->param.infoKey);
  }
}

// The first frame opens the question, its menu and the fade. Later frames only wait until the
// message is showing and the fade has ended, then hand over to StateResetConfirm. A missing
// message or fade counts as ready, so the state can't hang on it.
void OptionMenu::OptionListMenu::StateResetConfirmOpen(OptionListMenu* self, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Message* message = gameUi != nullptr ? gameUi->GetMessage() : nullptr;
  if (self->stateMachine.GetFramesInState() == 0) {
    // Clears the answer of an earlier dialog. StateResetConfirmClose still reads this field after
    // the menu is done.
    self->resetChoice = -1;
    if (message != nullptr) {
      const int32_t page = self->GetPage();
      message->ResetFlags();
      message->SetPosition(-1.0f, kStatesMessageY);
      message->SetText(datatable::Manager::FindText(vrx::NameHash(kStatesResetQuestions[page])));
      message->SetFlags(kStatesMessageFlags);
      message->Open(nullptr);
    }
    const OptionItem* row = self->GetCursorRow();
    const uint32_t key = row != nullptr ? row->param.textKey : 0;
    // On these three rows the menu offers no individual reset, only the whole page or cancel,
    // which is why it is created for two items and not three.
    const bool wholePageOnly =
        key == kStatesKeyDifficulty || key == kStatesKeyTextLanguage || key == kStatesKeyVoiceLanguage;
    ui::Menu* menu = gameUi != nullptr ? gameUi->CreateMenu(kStatesMenuSlot, wholePageOnly ? 2 : 3, 0, 0) : nullptr;
    if (menu != nullptr) {
      if (!wholePageOnly) {
        menu->AddItem(datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_RESET_INDIVIDUAL")),
                      kResetIndividual, 0);
      }
      menu->AddItem(datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_RESET_ALL")), kResetAll, 0);
      menu->AddItem(datatable::Manager::FindText(vrx::NameHash("TXT_STEAM_OPT_TEXT_RESET_CANCEL")), kResetCancel, 0);
      // Puts the menu right under the question. A frame 120 high gives 430 + 120 = 550; without a
      // message or frame the menu opens at 430 itself.
      const float height = message != nullptr && message->GetFrame() != nullptr ? message->GetFrame()->height : 0.0f;
      menu->Open(-1, static_cast<int32_t>(kStatesMessageY + height), kStatesMenuFlags, 0, "");
    }
    if (self->topFade != nullptr) self->topFade->alpha.Start(1.0f, kStatesFadeTime, vrx::kKeepEasing);
    return;
  }
  const bool shown = message == nullptr || message->GetState() == ui::WindowState::kShowing;
  const bool faded = self->topFade == nullptr || self->topFade->alpha.IsFinished();
  if (shown && faded) self->stateMachine.ChangeState(kStateResetConfirm);
}

// Waits for the menu's answer, carries out the reset and moves on to the closing state. The
// windows are still open here; StateResetConfirmClose takes them down.
void OptionMenu::OptionListMenu::StateResetConfirm(OptionListMenu* self, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Menu* menu = gameUi != nullptr ? gameUi->GetMenu(kStatesMenuSlot) : nullptr;
  if (menu != nullptr && !menu->decided && !menu->cancelled) return;
  const ui::ListMenuItem* chosen = menu != nullptr ? menu->GetCursorItem() : nullptr;
  const bool cancelled = menu != nullptr && menu->cancelled;
  // Cancelling wins over the item under the cursor, which may well be a reset entry at that
  // moment.
  self->resetChoice = cancelled ? kResetCancel : (chosen != nullptr ? chosen->id : -1);
  const int32_t page = self->GetPage();
  savedata::Manager* save = savedata::Manager::GetInstance();
  if (self->resetChoice == kResetAll) {
    self->InitOptionItemPage(self->PageList(page));
    // The page's rows have just been set up again, so the choices and the greyed rows that depend
    // on the display setting must be worked out anew.
    if (page == kPageDisplay) self->RefreshDisplayLists();
  } else if (self->resetChoice != kResetCancel) {
    OptionItem* row = self->GetCursorRow();
    // The mouse menu row is not reset here. StateResetConfirmClose recognises it and opens the
    // mouse control question if that control is off.
    if (row != nullptr && row->param.textKey != kStatesKeyMouseMenu) {
      const savedata::ConfigData defaults = MakeDefaultConfig();
      if (row->param.onReset) row->param.onReset(save, defaults);
      // Taken after onReset, so that displaySetting holds what the device reports now, and before
      // RefreshValue and RefreshDisplayLists, which work from the list's state.
      self->CopyDeviceDisplaySetting();
      row->RefreshValue();
      self->UpdateInfoText(row->param.infoKey);
      if (page == kPageDisplay) self->RefreshDisplayLists();
      if (page == kPageGraphics) {
        self->UpdateSelectMultipleArrows(0.0f, 0);
        self->RefreshGraphicsPresetRow();
      }
    }
  }
  self->stateMachine.ChangeState(kStateResetConfirmClose);
}

// The first frame starts closing the message, the menu and the fade together, and later frames
// wait for all three. Only then does it either go on to the mouse control question or give input
// back and return to the state below.
void OptionMenu::OptionListMenu::StateResetConfirmClose(OptionListMenu* self, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  ui::Menu* menu = gameUi != nullptr ? gameUi->GetMenu(kStatesMenuSlot) : nullptr;
  ui::Message* message = gameUi != nullptr ? gameUi->FindMessage() : nullptr;
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->topFade != nullptr) self->topFade->alpha.Start(0.0f, kStatesFadeTime, vrx::kKeepEasing);
    if (message != nullptr) message->Close();
    if (menu != nullptr) menu->Close();
    return;
  }
  // A message that is idle counts as closed too, so one that never opened doesn't hold the dialog
  // up.
  const bool closed = message == nullptr || message->GetState() == ui::WindowState::kIdle ||
                      message->GetState() == ui::WindowState::kClosed;
  if (!closed || (menu != nullptr && !menu->IsFinished())) return;
  if (self->topFade != nullptr && !self->topFade->alpha.IsFinished()) return;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  const bool mouseMenuOff = save != nullptr && (save->GetSystemData().Config().control_flags & kStatesMouseMenuBit) == 0;
  const OptionItem* row = self->GetCursorRow();
  // A negative choice means the menu gave no item. It is handled like the individual reset, in
  // line with StateResetConfirm, where everything but reset all and cancel goes to the cursor row.
  const bool resetMouseRow = (self->resetChoice == kResetIndividual || self->resetChoice < 0) && row != nullptr &&
                             row->param.textKey == kStatesKeyMouseMenu;
  // The config is read now, after the reset, so the question appears only if the control is still
  // off. Input is not given back on this path, as another dialog follows.
  if (mouseMenuOff && ((self->resetChoice == kResetAll && self->GetPage() == kPageInput) || resetMouseRow)) {
    self->stateMachine.ChangeState(kStateMouseControlConfirmOpen);
    return;
  }
  self->SetInputEnable(true);
  self->stateMachine.PopState();
}

void OptionMenu::OptionListMenu::StateNoWindow(OptionListMenu* self, float) {
  // The pad page's rows are decided in the key-binding list: here the list takes its input back.
  self->stateMachine.PopState();
  self->SetInputEnable(true);
}

// ---- Help line ----

void OptionMenu::OptionListMenu::UpdateInfoText(uint32_t infoKey) {
  if (help == nullptr) {
    StatesNotFound("UpdateInfoText", "info_");
    return;
  }
  vrx::ui::Item* found = help->Find("text", vrx::ui::kFindWholeTree, false);
  if (found == nullptr || found->GetTypeHash() != vrx::ui::kTextTypeHash) {
    StatesNotFound("UpdateInfoText", "root");
    return;
  }
  auto* text = static_cast<vrx::ui::Text*>(found);
  // The key is swapped before the table lookup, so the row keeps its normal infoKey and the choice
  // is made afresh on each call.
  if (infoKey == kStatesInfoDifficulty && scenario::GetFlag(kStatesFlagNoTrophy)) infoKey = kStatesInfoDifficultyNoTrophy;
  if (infoKey == kStatesInfoHdr && !hdrAvailable) infoKey = kStatesInfoHdrUnavailable;
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const vrx::datatable::TextTable* table = tables != nullptr ? tables->GetTextTable() : nullptr;
  const char* found_text = table != nullptr ? table->GetText(infoKey) : nullptr;
  // With no table or no entry the text is emptied as well as hidden, so the previous row's help
  // can't linger.
  if (found_text == nullptr) {
    text->SetText("");
    text->SetHidden(true);
  } else {
    text->SetText(found_text);
    text->SetHidden(false);
    const vrx::Input* input = vrx::Input::GetInstance();
    // Without a pad a second line is joined on below the normal help. StateMain calls this method
    // again when a pad appears, which takes the line away.
    if (infoKey == kStatesInfoActivation && (input == nullptr || !input->HasPad())) {
      vrx::StaticString<512> joined;
      joined = found_text;
      joined.Append("\n");
      joined.Append(datatable::Manager::FindText(kStatesInfoForceOn));
      text->SetText(joined.CStr());
    } else if (infoKey == kStatesInfoRenderingScale) {
      const graphics::RenderQuality* quality = OptionRenderQuality();
      const float scale = quality != nullptr ? quality[0].renderingScale : 1.0f;
      char formatted[512];
      // The help text itself is the format and receives the scaled size as whole numbers. A scale
      // of 0.5 gives 960 and 540; 0.67 gives 1286 and 723, as the cast drops the fraction.
      vrx::SafeFormat(formatted, sizeof(formatted), found_text,
                      {static_cast<uint32_t>(kStatesDesignWidth * scale), static_cast<uint32_t>(kStatesDesignHeight * scale)});
      if (std::strcmp(text->GetText(), formatted) != 0) text->SetText(formatted);
    }
    if (vrx::ui::Item* base = help->Find("base", vrx::ui::kFindWholeTree, false);
        base != nullptr && base->GetTypeHash() == vrx::ui::kWindowTypeHash) {
      int32_t lines = 1;
      for (const char* at = text->GetText(); *at != '\0'; ++at) lines += *at == '\n' ? 1 : 0;
      // Counted from the text finally set, including a joined line. One line is still given room
      // for two, 2 * 45 + 22 = 112, and anything past four stops at 4 * 45 + 22 = 202.
      lines = std::clamp(lines, 2, 4);
      static_cast<vrx::ui::Window*>(base)->height = static_cast<float>(lines) * kStatesHelpLine + kStatesHelpPadding;
    }
  }
  // The layout is only marked for rebuilding when the spacing really differs, not on every help
  // change.
  if (text->lineSpacing != helpLineHeight) {
    text->lineSpacing = helpLineHeight;
    text->relayout = true;
  }
}

// ---- Display choices and the preset ----

void OptionMenu::OptionListMenu::CopyDeviceDisplaySetting() {
  if (vrx::RenderDevice* device = StatesDevice()) displaySetting = device->GetSettings();
}

// Returns the preset whose settings equal the saved ones, or customPreset when nothing matches or
// the data can't be reached.
uint8_t OptionMenu::OptionListMenu::FindMatchingPreset() const {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::GraphicsPresetTable* presets = tables != nullptr ? tables->GetGraphicsPresetTable() : nullptr;
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (presets == nullptr || save == nullptr) return customPreset;
  uint8_t current[datatable::GraphicsPresetTableData::kSettingCount];
  save->GetSystemData().GetPresetSettings(current);
  const int32_t id = presets->FindMatchingPreset(current);
  // The range is checked while the id is still signed and wide: cast first, -1 would turn into 255
  // and 256 into 0.
  return id >= 0 && id < customPreset ? static_cast<uint8_t>(id) : customPreset;
}

void OptionMenu::OptionListMenu::RefreshGraphicsPresetRow() {
  if (graphicsPreset == customPreset) return;
  graphicsPreset = FindMatchingPreset();
  RefreshRowByKey(kStatesKeyPreset);
}

// Rebuilds the monitor, resolution and rate choices and pulls displaySetting onto values that
// exist. Each step feeds the next: the monitor decides the modes, the modes the resolutions, and
// the settled resolution the rates, so the order can't be changed. Only the list's own copy of the
// setting is edited here.
void OptionMenu::OptionListMenu::RefreshDisplayLists() {
  monitorList.Clear();
  resolutionList.Clear();
  refreshRateList.Clear();
  vrx::RenderDevice* device = StatesDevice();
  if (device == nullptr) return;
  device->GetMonitorInfo(monitorList);
  if (monitorList.IsEmpty()) {
    // Nothing shows HDR: the rows that hang on the monitor show that.
    hdrAvailable = false;
    for (uint32_t key : {kStatesKeyMonitor, kStatesKeyResolution, kStatesKeyRefreshRate, kStatesKeyHdrPeak, kStatesKeyHdrUi}) {
      RefreshRowByKey(key);
    }
    return;
  }
  // Points into monitorList, so that list must not be changed while this is in use. It stays null
  // when the name isn't listed, even after the first monitor is taken instead, and the borderless
  // case below depends on that.
  const vrx::MonitorInfo* monitor = nullptr;
  for (const vrx::MonitorInfo& entry : monitorList) {
    if (std::strcmp(entry.deviceName.CStr(), displaySetting.display_name.CStr()) == 0) {
      monitor = &entry;
      break;
    }
  }
  if (monitor == nullptr) displaySetting.display_name = monitorList[0].deviceName.CStr();
  hdrAvailable = ((monitor != nullptr ? monitor->flags : monitorList[0].flags) & 0x1) != 0;

  vrx::Array<vrx::DisplayMode> modes;
  device->GetDisplayModes(displaySetting.display_name.CStr(), modes);
  for (const vrx::DisplayMode& mode : modes) {
    // Modes that differ only in rate share a size: 1920x1080 at 60 and at 144 make a single entry.
    if (!StatesHasResolution(resolutionList, mode.width, mode.height)) resolutionList.PushBack({mode.width, mode.height});
  }
  // Only widths are compared, and the stable sort keeps sizes of equal width in the order the
  // device gave them. The fallback search and the borderless case both need the widest entry last.
  std::stable_sort(resolutionList.begin(), resolutionList.end(),
                   [](const Resolution& a, const Resolution& b) { return a.width < b.width; });

  const int32_t windowMode = displaySetting.window_mode;
  // A borderless window covers the monitor, so its size comes from the monitor's rectangle: left
  // -1920 and right 0 give 1920. If the named monitor wasn't found, the widest listed resolution
  // stands in.
  if (windowMode == vrx::GraphicsSetting::kBorderless) {
    if (monitor != nullptr) {
      displaySetting.width = static_cast<uint32_t>(std::abs(monitor->right - monitor->left));
      displaySetting.height = static_cast<uint32_t>(std::abs(monitor->bottom - monitor->top));
    } else if (!resolutionList.IsEmpty()) {
      displaySetting.width = resolutionList[resolutionList.GetCount() - 1].width;
      displaySetting.height = resolutionList[resolutionList.GetCount() - 1].height;
    }
  } else if (!resolutionList.IsEmpty() &&
             !StatesHasResolution(resolutionList, displaySetting.width, displaySetting.height)) {
    // Without modes the resolution stays as it is.
    Resolution chosen = resolutionList[0];
    // Ends on the last entry that is no wider than the wanted one. With widths 1280, 1920 and 2560
    // listed, an unlisted 2000 falls to 1920, and 1000 keeps the first entry, 1280. Height plays
    // no part.
    for (const Resolution& entry : resolutionList) {
      if (entry.width <= displaySetting.width) chosen = entry;
    }
    displaySetting.width = chosen.width;
    displaySetting.height = chosen.height;
  }

  for (const vrx::DisplayMode& mode : modes) {
    if (mode.width == displaySetting.width && mode.height == displaySetting.height &&
        !StatesHasRate(refreshRateList, mode.refreshRate)) {
      refreshRateList.PushBack(mode.refreshRate);
    }
  }
  // Keeps at least one rate to show when no mode fits the resolution. A negative rate becomes 0
  // first, because the unsigned cast would make it huge.
  if (refreshRateList.IsEmpty()) refreshRateList.PushBack(static_cast<uint32_t>(std::max(displaySetting.refresh_rate, 0)));
  // StatesNearestRate needs the ascending order.
  std::sort(refreshRateList.begin(), refreshRateList.end());

  bool rateFromDesktop = false;
  // In these two modes the rate isn't the player's choice. It is taken from the first monitor with
  // flag 0x2, from its first mode with flag 0x1, and the modes already read are used again if that
  // is the selected monitor.
  if (windowMode == vrx::GraphicsSetting::kWindowed || windowMode == vrx::GraphicsSetting::kBorderless) {
    for (const vrx::MonitorInfo& entry : monitorList) {
      if ((entry.flags & 0x2) == 0) continue;
      vrx::Array<vrx::DisplayMode> primaryModes;
      const bool same = std::strcmp(entry.deviceName.CStr(), displaySetting.display_name.CStr()) == 0;
      if (!same) device->GetDisplayModes(entry.deviceName.CStr(), primaryModes);
      for (const vrx::DisplayMode& mode : same ? modes : primaryModes) {
        if ((mode.flags & 0x1) == 0) continue;
        displaySetting.refresh_rate = static_cast<int32_t>(mode.refreshRate);
        rateFromDesktop = true;
        break;
      }
      // Only that one monitor is asked. If none of its modes carries the flag, the nearest listed
      // rate is used below.
      break;
    }
  }
  if (!rateFromDesktop) {
    displaySetting.refresh_rate = static_cast<int32_t>(
        StatesNearestRate(refreshRateList, static_cast<uint32_t>(std::max(displaySetting.refresh_rate, 0))));
  }

  // Row flags are left alone while the list takes no input.
  if (inputEnabled) {
    StatesEnableRow(FindRowByKey(kStatesKeyResolution), windowMode != vrx::GraphicsSetting::kBorderless);
    StatesEnableRow(FindRowByKey(kStatesKeyRefreshRate), windowMode != vrx::GraphicsSetting::kWindowed &&
                                                             windowMode != vrx::GraphicsSetting::kBorderless);
    if (OptionItem* hdr = FindRowByKey(kStatesKeyHdr)) {
      // The row is greyed but not marked as skipped, unlike the two above, so its help can still
      // explain that HDR is unavailable.
      hdr->flags = hdrAvailable ? (hdr->flags & ~ui::ListMenuItem::kFlagGreyed) : (hdr->flags | ui::ListMenuItem::kFlagGreyed);
      hdr->Refresh();
    }
  }
  // Comes last, once the lists, displaySetting and hdrAvailable are all settled, so no row shows a
  // value from halfway through.
  for (uint32_t key : {kStatesKeyDisplayMode, kStatesKeyMonitor, kStatesKeyResolution, kStatesKeyRefreshRate,
                       kStatesKeyHdr, kStatesKeyHdrPeak, kStatesKeyHdrUi}) {
    RefreshRowByKey(key);
  }
}

}  // namespace tenvo::campmenu
