// The rows of the option screen's game page (difficulty, languages, sound and play) and display
// page (field, camera, screen and the render device's display settings), in screen order.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <initializer_list>
#include <utility>

#include "battle/manager/battle_manager.h"
#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_list.h"
#include "campmenu/option/campmenu_option_rows.h"
#include "core/app/framework.h"
#include "core/graphics/graphics_setting.h"
#include "core/graphics/render_device.h"
#include "core/input/input.h"
#include "core/input/input_joypad_device.h"
#include "core/input/input_records.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_mouse_action.h"
#include "core/ui/ui_text.h"
#include "core/templates/vrx_array.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "datatable/manager/datatable_manager.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "sound/sound_manager.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::campmenu {
namespace {

using GameParam = OptionMenu::OptionItemParam;
using GameRow = OptionMenu::OptionItem;
using GameList = OptionMenu::OptionListMenu;

// The same ids and gauge time as in the shared row factories, repeated for the rows built by hand
// here. Changing them in one place alone would make rows of one page sound or move differently.
constexpr int32_t kGameSoundDecide = 10000;
constexpr int32_t kGameSoundChange = 10002;
constexpr int32_t kGameSoundRefuse = 10019;
// The voice-volume row's sample, spoken by nobody.
constexpr int32_t kGameVoiceSample = 5012;
// Passed to PlayVoice in the place of a speaker.
constexpr uint16_t kGameNoSpeaker = 0xFFFF;
// The vibration row's preview: both motors' strengths and its length in seconds.
constexpr float kGameVibrateLeft = 0.25f;
constexpr float kGameVibrateRight = 1.0f;
constexpr float kGameVibrateSeconds = 0.25f;
constexpr float kGameGaugeTime = 0.05f;
// Shared by the byte gauges and the brightness gauges, so marks and step sizes in this file are
// counted in tenths of the gauge.
constexpr uint32_t kGameSteps = 10;
constexpr uint8_t kGameStickMax = 10;
// Bits of the camera flags and of the control and keyboard flags.
constexpr uint8_t kGameCameraUdReverse = 0x01;
constexpr uint8_t kGameCameraLrReverse = 0x02;
constexpr uint8_t kGameTargetReverse = 0x04;
// This flag, the battle camera and the background pause are bits of control_flags, while the three
// before it belong to camera_flags.
constexpr uint8_t kGameFlick = 0x08;
constexpr uint8_t kGameBattleCameraFree = 0x10;
constexpr uint8_t kGamePauseInBackground = 0x80;
// A bit of keyboard_flags. It equals the first camera bit without clashing, because an OptionField
// pairs each mask with the offset of its own byte.
constexpr uint8_t kGamePauseOnOverlay = 0x01;
constexpr uint8_t kGameMonitorHdr = 0x1;
// Marks the display mode the monitor is running in, which the reset of the refresh rate looks for.
constexpr uint32_t kGameModeCurrent = 0x1;
// The display defaults.
constexpr uint32_t kGameFallbackWidth = 1920;
constexpr uint32_t kGameFallbackHeight = 1080;
constexpr int32_t kGameFallbackRefreshRate = 60;
constexpr int32_t kGameFrameRateLimit = 60;

// A brightness gauge over a float of the display settings: value = base + step x size, steps 0..10.
struct GameBrightness {
  float base;
  float size;
  // The highest value a button press can reach; the mouse gets its upper limit from the step count
  // instead.
  float top;
  // Shown when there is no render device, and written by the reset.
  float fallback;
  // The step at which the gauge shows its default mark. It is kept by hand and has to be changed
  // together with the fallback.
  uint32_t mark;
  // Added before the step is truncated, so sums of a step size that binary floats cannot hold
  // exactly still reach their whole step.
  float slack;
  // A pointer to the member lets one set of handlers serve both brightness values.
  float vrx::GraphicsSetting::*field;
};

// Steps of 130 are whole numbers that a float holds exactly, so this gauge needs no slack.
constexpr GameBrightness kGamePeak{vrx::GraphicsSetting::kMinHdrPeakBrightness, 130.0f,
                                   vrx::GraphicsSetting::kMaxHdrPeakBrightness, 500.0f, 2, 0.0f,
                                   &vrx::GraphicsSetting::hdr_peak_brightness};
// A float cannot hold 0.075 exactly, so the slack of 1e-4 makes up for quotients that land just
// below a whole step.
constexpr GameBrightness kGameUi{vrx::GraphicsSetting::kMinHdrUiBrightness, 0.075f,
                                 vrx::GraphicsSetting::kMaxHdrUiBrightness, 0.75f, 6, 1e-4f,
                                 &vrx::GraphicsSetting::hdr_ui_brightness};

uint32_t GameKey(const char* name) { return vrx::ComputeNameHash(name); }

// The help key of a label key: its first "_TEXT_" as "_INFO_".
uint32_t GameInfo(const char* label) {
  char key[96];
  std::snprintf(key, sizeof(key), "%s", label);
  // The two words are equally long, so the rest of the key and its terminator stay where they are:
  // "TXT_OPT_TEXT_BGM" becomes "TXT_OPT_INFO_BGM".
  if (char* at = std::strstr(key, "_TEXT_")) std::memcpy(at, "_INFO_", 6);
  return vrx::ComputeNameHash(key);
}

vrx::RenderDevice* GameDevice() { return vrx::RenderDevice::GetInstance(); }

bool GameGreyed(const GameRow* row) { return (row->flags & ui::ListMenuItem::kFlagGreyed) != 0; }

// Greys a row or gives it back; the colours follow at once.
void GameSetGreyed(GameRow* row, bool greyed) {
  const uint32_t flags = greyed ? (row->flags | ui::ListMenuItem::kFlagGreyed) : (row->flags & ~ui::ListMenuItem::kFlagGreyed);
  // Display handlers call this each time they run, so an unchanged state returns before the
  // refresh.
  if (flags == row->flags) return;
  row->flags = flags;
  row->Refresh();
}

// ---- Applying settings ----

void GameApplyVolumes(savedata::Manager* save) {
  sound::Manager* sounds = sound::Manager::GetInstance();
  // The manager takes the whole settings block, so the one function serves all the volume rows;
  // the changed byte has to be stored beforehand.
  if (save != nullptr && sounds != nullptr) sounds->ApplyVolumeSettings(save->GetSystemData().GetSettings());
}

void GameApplyMessages(savedata::Manager* save) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (save != nullptr && gameUi != nullptr) gameUi->ApplyMessageOptions(save->GetSystemData().GetSettings());
}

void GameApplyMusicSet(savedata::Manager* save) {
  // The row has already stored the byte. Handing the same value to SetBgmSet is what makes the
  // music follow it.
  if (save != nullptr) save->SetBgmSet(save->GetSystemData().Config().bgm_set);
}

// Pausing in the background clears the frame driver's run-in-background flag; not pausing sets it
// and keeps the driver active.
void GameApplyBackgroundPause(savedata::Manager* save) {
  vrx::Framework* frames = vrx::Framework::GetInstance();
  if (save == nullptr || frames == nullptr) return;
  // The flag reads the other way round from the driver's: a set bit means pause, so it clears
  // runInBackground.
  if ((save->GetSystemData().Config().control_flags & kGamePauseInBackground) != 0) {
    frames->runInBackground = false;
  } else {
    frames->runInBackground = true;
    frames->active = true;
  }
}

// The stick's factor on the first pad, from the gauge clamped to its top first.
void GameApplyStick(savedata::Manager* save, bool left) {
  vrx::Input* input = vrx::Input::GetInstance();
  if (save == nullptr || input == nullptr || !input->HasPad() || input->pad == nullptr) return;
  const savedata::ConfigData& config = save->GetSystemData().Config();
  // A stored 12 counts as 10, so StickFactor is not asked for a step beyond the gauge.
  const uint8_t gauge = std::min(left ? config.stick_left_sensitivity : config.stick_right_sensitivity, kGameStickMax);
  // A negative factor is raised to 0, which keeps a stick from being turned round.
  const float factor = std::max(savedata::Manager::StickFactor(gauge), 0.0f);
  (left ? input->pad->leftSensitivity : input->pad->rightSensitivity) = factor;
}

// ---- Rows over the settings block ----

// Two cells over a byte or a bit; the left cell stands for `leftValue`, the right for the other.
GameParam GameToggle(const char* label, uint32_t info, OptionField field, const char* left, const char* right,
                     uint8_t leftValue, OptionApply apply = nullptr) {
  const uint32_t labels[2] = {GameKey(left), GameKey(right)};
  // The right cell gets the opposite value: leftValue 1 gives {1, 0}, as the usual on/off row
  // needs, and leftValue 0 gives {0, 1}.
  const uint8_t cells[2] = {leftValue, static_cast<uint8_t>(leftValue == 0 ? 1 : 0)};
  return MakeOptionToggle(GameKey(label), info, field, labels, cells, std::move(apply));
}

// For rows whose help key follows from the label; the overload above takes an explicit key for
// those where it does not.
GameParam GameToggle(const char* label, OptionField field, const char* left, const char* right, uint8_t leftValue,
                     OptionApply apply = nullptr) {
  return GameToggle(label, GameInfo(label), field, left, right, leftValue, std::move(apply));
}

GameParam GameGauge(const char* label, uint32_t info, uint32_t offset, uint32_t mark, OptionApply apply = nullptr) {
  return MakeOptionGauge(GameKey(label), info, offset, kGameSteps, mark, std::move(apply));
}

GameParam GameGauge(const char* label, uint32_t offset, uint32_t mark, OptionApply apply = nullptr) {
  return GameGauge(label, GameInfo(label), offset, mark, std::move(apply));
}

// The cell values are given apart from the label keys, because the order on screen need not be the
// order of the stored values.
GameParam GameThree(const char* label, uint32_t offset, const char* const keys[3], const uint8_t cells[3],
                    OptionApply apply = nullptr) {
  const uint32_t labels[3] = {GameKey(keys[0]), GameKey(keys[1]), GameKey(keys[2])};
  return MakeOptionThreeChoice(GameKey(label), GameInfo(label), offset, labels, cells, std::move(apply));
}

// A window row that shows the label of a settings byte.
GameParam GameLabelWindow(const char* label, GameList* list, int32_t state, uint32_t offset, const OptionLabelTable& labels,
                          bool fixedPitchOff) {
  return MakeOptionWindow(GameKey(label), GameInfo(label), list, state,
                          [offset, labels, fixedPitchOff](GameRow* row, const savedata::SystemSaveData& data) {
                            // The label comes from the stored byte at each display, so it follows
                            // whatever the window has written there. A value without an entry
                            // shows an empty text.
                            row->SetExtraText(OptionLabelKey(labels, ReadOptionByte(data, offset)));
                            if (!fixedPitchOff || row->GetItem() == nullptr) return;
                            // The value text sits one level down, as "text_0" inside "extra". A
                            // layout without it, or with another kind of item there, only loses
                            // this adjustment.
                            vrx::ui::Item* value = row->GetItem()->Find("extra", 1, false);
                            value = value != nullptr ? value->Find("text_0", 1, false) : nullptr;
                            if (value == nullptr || value->GetTypeHash() != vrx::ui::kTextTypeHash) return;
                            auto* text = static_cast<vrx::ui::Text*>(value);
                            // Relayout is requested only when the mode really changes, so repeated
                            // displays do not lay the text out again.
                            if (text->monoSpace != 2) {
                              text->monoSpace = 2;
                              text->relayout = true;
                            }
                          });
}

// ---- Rows over the display settings ----

// The monitor the list's display settings name; the first one when none has that name, null
// without monitors.
const vrx::MonitorInfo* GameListMonitor(const GameList* list) {
  if (list->monitorList.IsEmpty()) return nullptr;
  for (const vrx::MonitorInfo& monitor : list->monitorList) {
    if (std::strcmp(monitor.deviceName.CStr(), list->displaySetting.display_name.CStr()) == 0) return &monitor;
  }
  // The result points into the list's own array, so it holds only until that array is refilled or
  // cleared.
  return &list->monitorList[0];
}

// A value text of the display rows from a text template and its integers.
void GameShowFormatted(GameRow* row, const char* templateKey, std::initializer_list<vrx::FormatArg> values) {
  char text[64];
  // The template comes from the text table, so word order and units are left to the translation
  // and only the numbers are filled in here.
  vrx::SafeFormat(text, sizeof(text), datatable::Manager::FindText(GameKey(templateKey)), values);
  row->SetExtraString(text, (row->flags & ui::ListMenuItem::kFlagSkipped) == 0);
}

GameParam GameDisplayWindow(const char* label, GameList* list, int32_t state,
                            std::function<void(GameRow*, const savedata::SystemSaveData&)> display,
                            std::function<void(savedata::Manager*, const savedata::ConfigData&)> reset) {
  // The shared window factory leaves the reset empty; the display settings live in the render
  // device and need one of their own.
  GameParam param = MakeOptionWindow(GameKey(label), GameInfo(label), list, state, std::move(display));
  param.onReset = std::move(reset);
  return param;
}

// The size of the device's monitor of that name; 1920 x 1080 when no monitor has it.
void GameMonitorSize(vrx::RenderDevice* device, const char* name, uint32_t& width, uint32_t& height) {
  // The fallback is written first, so both results are set even when no monitor matches the name.
  width = kGameFallbackWidth;
  height = kGameFallbackHeight;
  vrx::Array<vrx::MonitorInfo> monitors;
  device->GetMonitorInfo(monitors);
  for (const vrx::MonitorInfo& monitor : monitors) {
    if (std::strcmp(monitor.deviceName.CStr(), name) != 0) continue;
    // Sizes come from the desktop edges: a monitor from 1920 to 4480 is 2560 wide. The absolute
    // value keeps the result positive whichever edge is larger.
    width = static_cast<uint32_t>(std::abs(monitor.right - monitor.left));
    height = static_cast<uint32_t>(std::abs(monitor.bottom - monitor.top));
    return;
  }
}

int32_t GameCurrentRefreshRate(vrx::RenderDevice* device, const char* name) {
  vrx::Array<vrx::DisplayMode> modes;
  device->GetDisplayModes(name, modes);
  for (const vrx::DisplayMode& mode : modes) {
    // The first mode flagged as current decides. Without one, or without any modes, the result is
    // 60.
    if ((mode.flags & kGameModeCurrent) != 0) return static_cast<int32_t>(mode.refreshRate);
  }
  return kGameFallbackRefreshRate;
}

// A value of the device's display settings and the list's copy.
void GameSetDisplayValue(GameList* list, bool vrx::GraphicsSetting::*field, bool value) {
  // Capturing by reference is fine here because EditOptionDisplay calls the function before it
  // returns and does not keep it.
  EditOptionDisplay([&](vrx::GraphicsSetting& setting) { setting.*field = value; });
  // The list's copy is changed along with the device's settings; otherwise rows that read
  // displaySetting would go on showing the old value.
  if (list != nullptr) list->displaySetting.*field = value;
}

void GameSetDisplayValue(GameList* list, float vrx::GraphicsSetting::*field, float value) {
  EditOptionDisplay([&](vrx::GraphicsSetting& setting) { setting.*field = value; });
  if (list != nullptr) list->displaySetting.*field = value;
}

bool GameDeviceHdr() {
  vrx::RenderDevice* device = GameDevice();
  return device != nullptr && device->GetSettings().hdr;
}

// Built by hand instead of through GameToggle, because the value lives in the render device's
// settings and has no byte in the settings block.
GameParam GameVsync() {
  GameParam param;
  param.kind = GameParam::kChoice2;
  param.textKey = GameKey("TXT_STEAM_OPT_TEXT_VSYNC");
  param.infoKey = GameInfo("TXT_STEAM_OPT_TEXT_VSYNC");
  param.onDisplay = [](GameRow* row, const savedata::SystemSaveData&) {
    vrx::RenderDevice* device = GameDevice();
    // Without a device the row shows Off, and the handlers below change nothing, since
    // EditOptionDisplay returns early.
    const bool on = device != nullptr && device->GetSettings().vsync;
    const uint32_t labels[2] = {GameKey("TXT_OPT_TEXT_ON"), GameKey("TXT_OPT_TEXT_OFF")};
    const bool selected[2] = {on, !on};
    row->SetSelect2(labels, selected);
  };
  param.onButton = [](GameRow*, int32_t, const savedata::SystemSaveData&, savedata::Manager*) {
    EditOptionDisplay([](vrx::GraphicsSetting& setting) { setting.vsync = !setting.vsync; });
    sound::PlaySE(kGameSoundChange);
  };
  param.onMouse = [](GameRow*, savedata::Manager*, vrx::ui::MouseAction action, int32_t cell, OptionMenu::GaugeInfo) {
    if ((action & vrx::ui::kMouseButtonDown) == 0 || cell < 0 || cell > 1) return;
    // The left cell is On, so cell 0 stores true; clicking the cell already chosen stores the same
    // value again.
    EditOptionDisplay([cell](vrx::GraphicsSetting& setting) { setting.vsync = cell == 0; });
    sound::PlaySE(kGameSoundChange);
  };
  param.onReset = [](savedata::Manager*, const savedata::ConfigData&) {
    EditOptionDisplay([](vrx::GraphicsSetting& setting) { setting.vsync = true; });
  };
  return param;
}

// HDR can only be switched on where the monitor shows it; elsewhere every change turns it off.
GameParam GameHdr(GameList* list) {
  GameParam param;
  param.kind = GameParam::kChoice2;
  param.textKey = GameKey("TXT_STEAM_OPT_TEXT_HDR");
  param.infoKey = GameInfo("TXT_STEAM_OPT_TEXT_HDR");
  param.onDisplay = [](GameRow* row, const savedata::SystemSaveData&) {
    const bool on = GameDeviceHdr();
    const uint32_t labels[2] = {GameKey("TXT_OPT_TEXT_ON"), GameKey("TXT_OPT_TEXT_OFF")};
    const bool selected[2] = {on, !on};
    row->SetSelect2(labels, selected);
  };
  param.onButton = [list](GameRow*, int32_t, const savedata::SystemSaveData&, savedata::Manager*) {
    const bool capable = list != nullptr && list->hdrAvailable;
    // On a monitor without HDR this always stores false, so a setting left on from another monitor
    // is switched off by the first press.
    GameSetDisplayValue(list, &vrx::GraphicsSetting::hdr, capable && !GameDeviceHdr());
    sound::PlaySE(capable ? kGameSoundChange : kGameSoundRefuse);
  };
  param.onMouse = [list](GameRow*, savedata::Manager*, vrx::ui::MouseAction action, int32_t cell, OptionMenu::GaugeInfo) {
    if ((action & vrx::ui::kMouseButtonDown) == 0 || cell < 0 || cell > 1) return;
    const bool capable = list != nullptr && list->hdrAvailable;
    GameSetDisplayValue(list, &vrx::GraphicsSetting::hdr, capable && cell == 0);
    // Only asking for HDR where it is not available is refused. Clicking Off there is a valid
    // choice and gets the normal sound.
    sound::PlaySE(!capable && cell == 0 ? kGameSoundRefuse : kGameSoundChange);
  };
  param.onReset = [list](savedata::Manager*, const savedata::ConfigData&) {
    // The default is off whatever the monitor can do.
    GameSetDisplayValue(list, &vrx::GraphicsSetting::hdr, false);
  };
  return param;
}

uint32_t GameBrightnessStep(const GameBrightness& gauge, float value) {
  // Truncation shows the step that has been reached: two and a half steps above the base show as
  // 2. With the slack, a quotient of 5.99999 becomes 6.00009 and shows as 6.
  const float step = std::trunc((value - gauge.base) / gauge.size + gauge.slack);
  // Clamped while still a float, as converting a negative float to an unsigned integer is
  // undefined. Values below the base show as 0, those above the range as 10.
  return static_cast<uint32_t>(std::clamp(step, 0.0f, static_cast<float>(kGameSteps)));
}

float GameDeviceBrightness(const GameBrightness& gauge) {
  vrx::RenderDevice* device = GameDevice();
  // Reads the device's settings and not the list's copy, so buttons and mouse work from the value
  // that is in force.
  return device != nullptr ? device->GetSettings().*gauge.field : gauge.fallback;
}

// The two HDR brightness gauges; both are disabled on a monitor without HDR.
GameParam GameBrightnessGauge(const char* label, GameList* list, const GameBrightness& gauge) {
  GameParam param;
  param.kind = GameParam::kGauge;
  param.textKey = GameKey(label);
  param.infoKey = GameInfo(label);
  param.onDisplay = [list, gauge](GameRow* row, const savedata::SystemSaveData&) {
    // Evaluated at every display, so the rows come back by themselves once the list reports a
    // monitor with HDR.
    GameSetGreyed(row, list == nullptr || !list->hdrAvailable);
    row->SetGaugeBaseIndex(gauge.mark, kGameSteps);
    row->SetGauge(GameBrightnessStep(gauge, GameDeviceBrightness(gauge)), kGameSteps, 0.0f);
  };
  param.onButton = [list, gauge](GameRow* row, int32_t button, const savedata::SystemSaveData&, savedata::Manager*) {
    const float d = button == vrx::kPadLeft ? -gauge.size : (button == vrx::kPadRight ? gauge.size : 0.0f);
    // Moves from the stored float and not from the step shown, so a value between two steps keeps
    // its fraction: base plus 1.5 steps goes to base plus 2.5. The clamp holds it within base and
    // top.
    const float value = std::clamp(GameDeviceBrightness(gauge) + d, gauge.base, gauge.top);
    GameSetDisplayValue(list, gauge.field, value);
    row->SetGauge(GameBrightnessStep(gauge, value), kGameSteps, kGameGaugeTime);
    sound::PlaySE(kGameSoundChange);
  };
  param.onMouse = [list, gauge](GameRow* row, savedata::Manager*, vrx::ui::MouseAction action, int32_t,
                                OptionMenu::GaugeInfo pointer) {
    // The held state makes the gauge follow a drag. A greyed row ignores the pointer, and a gauge
    // without width would give a step width of 0 to divide by.
    if ((action & vrx::ui::kMouseHeld) == 0 || pointer.width <= 0.0f || GameGreyed(row)) return;
    const float stepWidth = pointer.width / static_cast<float>(kGameSteps);
    // The nearest step wins: with a width of 300 a step is 30 wide, so position 100 is 3.33 and
    // gives step 3.
    const int32_t step = std::clamp(static_cast<int32_t>(std::lround(pointer.position / stepWidth)), 0,
                                    static_cast<int32_t>(kGameSteps));
    const float value = static_cast<float>(step) * gauge.size + gauge.base;
    // Compared before the new value is stored, with the float epsilon as the tolerance, so holding
    // the pointer within one step does not repeat the sound.
    if (std::fabs(value - GameDeviceBrightness(gauge)) > 1.1920929e-7f) sound::PlaySE(kGameSoundChange);
    GameSetDisplayValue(list, gauge.field, value);
    row->SetGauge(static_cast<uint32_t>(step), kGameSteps, kGameGaugeTime);
  };
  param.onReset = [list, gauge](savedata::Manager*, const savedata::ConfigData&) {
    // Writes the float itself; the mark's step number plays no part in the reset.
    GameSetDisplayValue(list, gauge.field, gauge.fallback);
  };
  return param;
}

// The label of the difficulty the game holds (0 when it holds no number, as the battles read it);
// a stored level outside the five shows nothing rather than the nearest one.
uint32_t GameDifficultyLabel() {
  bool decoded = false;
  const int32_t level =
      battle::Manager::DecodeScriptNumber(scenario::GetGlobalWork(battle::Manager::kDifficultyGlobal), &decoded);
  // A level of 2 finds the NORMAL text; a level of 5 or a negative one gives key 0, an empty
  // label.
  return level < 0 ? 0 : OptionLabelKey(kOptionLabelsDifficulty, static_cast<uint32_t>(level));
}

GameParam GameSubHeading(const char* key) {
  GameParam param;
  // Unlike a numbered section this heading brings its own text key, so it can split a section into
  // named groups.
  param.kind = GameParam::kKeySeparator;
  param.textKey = GameKey(key);
  return param;
}

}  // namespace

// The order of the PushBack calls is the order on screen. Rows that open windows capture this
// list, so the page must not outlive it.
void OptionMenu::OptionListMenu::SetupGamePage(vrx::Array<OptionItemParam>& page) {
  using Config = savedata::ConfigData;
  // The difficulty belongs to a running game and not to the settings, so on the title screen its
  // row is left out together with the section heading above it.
  if (!isTitle) {
    page.PushBack(MakeOptionSection(1));
    page.PushBack(MakeOptionWindow(GameKey("TXT_OPT_TEXT_DIFFICULTY"), GameInfo("TXT_OPT_TEXT_DIFFICULTY"), this,
                                   kStateLevelWindowOpen, [](OptionItem* row, const savedata::SystemSaveData&) {
                                     row->SetExtraText(GameDifficultyLabel());
                                   }));
  }
  page.PushBack(MakeOptionSection(2));
  // Both language rows open the same window state and differ in the byte and the label table they
  // show.
  page.PushBack(GameLabelWindow("TXT_OPT_TEXT_TEXT_LANGUAGE", this, kStateLanguageWindowOpen,
                                offsetof(Config, text_language), kOptionLabelsTextLanguage, true));
  page.PushBack(GameLabelWindow("TXT_OPT_TEXT_VOICE_LANGUAGE", this, kStateLanguageWindowOpen,
                                offsetof(Config, voice_language), kOptionLabelsVoiceLanguage, true));

  page.PushBack(MakeOptionSection(3));
  page.PushBack(GameGauge("TXT_OPT_TEXT_BGM", offsetof(Config, bgm_volume), 7, GameApplyVolumes));
  // Kept in a variable because the preview has to be added to the finished row before it is copied
  // into the page.
  OptionParam se = GameGauge("TXT_OPT_TEXT_SE", offsetof(Config, se_volume), 7, GameApplyVolumes);
  // Volumes are applied at every change, so the sample is heard at the level the gauge shows.
  AddOptionPreview(se, this, [] { sound::PlaySE(kGameSoundDecide); });
  page.PushBack(se);
  OptionParam voice = GameGauge("TXT_OPT_TEXT_VOICE", offsetof(Config, voice_volume), 7, GameApplyVolumes);
  AddOptionPreview(voice, this, [] {
    if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->PlayVoice(kGameVoiceSample, kGameNoSpeaker);
  });
  page.PushBack(voice);
  // The help key is given outright, as the label would lead to "TXT_OPT_INFO_ENV_VOICE".
  page.PushBack(GameGauge("TXT_OPT_TEXT_ENV_VOICE", GameKey("TXT_OPT_INFO_ENV"), offsetof(Config, env_voice_volume), 7,
                          GameApplyVolumes));
  // Every change of the soundtrack goes through the save data, which switches the music over.
  static constexpr const char* kMusicSets[3] = {"TXT_OPT_TEXT_DEFAULT", "TXT_OPT_TEXT_EVOLUTION", "TXT_OPT_TEXT_ORIGINAL"};
  // For rows where the cell index and the stored value are the same. Being static, it can be used
  // in the lambda below without a capture.
  static constexpr uint8_t kInOrder[3] = {0, 1, 2};
  OptionParam music = GameThree("TXT_OPT_TEXT_BGM_TYPE", offsetof(Config, bgm_set), kMusicSets, kInOrder, GameApplyMusicSet);
  // Takes the place of the factory's mouse handler, which would store the byte itself before
  // applying it. Buttons and reset still store first and then go through GameApplyMusicSet.
  music.onMouse = [](OptionItem*, savedata::Manager* save, vrx::ui::MouseAction action, int32_t cell, GaugeInfo) {
    // The save data is used directly here, without WriteOptionByte's own null test, so it has to
    // be checked as well.
    if ((action & vrx::ui::kMouseButtonDown) == 0 || cell < 0 || cell > 2 || save == nullptr) return;
    save->SetBgmSet(kInOrder[cell]);
    sound::PlaySE(kGameSoundChange);
  };
  page.PushBack(music);

  page.PushBack(MakeOptionSection(5));
  // The cells read one-touch, one-touch keep, hold: not in value order.
  static constexpr const char* kDashModes[3] = {"TXT_OPT_TEXT_ONETOUCH", "TXT_OPT_TEXT_ONETOUCH_KEEP", "TXT_OPT_TEXT_HOLD"};
  // A stored 0 selects the right cell. The values run in cyclic order, so right from the left cell
  // goes 1, 2, 0 and passes the cells from left to right.
  static constexpr uint8_t kDashCells[3] = {1, 2, 0};
  page.PushBack(GameThree("TXT_OPT_TEXT_DASH_MODE_SONY", offsetof(Config, dash_mode), kDashModes, kDashCells));
  // Select is stored as 0 and Auto as 1, in a whole byte, as the mask of 0 says.
  page.PushBack(GameToggle("TXT_OPT_TEXT_TARGET_LOCK_TYPE", {offsetof(Config, target_lock_type), 0}, "TXT_OPT_TEXT_SELECT",
                           "TXT_OPT_TEXT_AUTO", 0));
  // A set bit means the free camera. Only this bit of control_flags changes; the others in the
  // byte belong to other rows.
  page.PushBack(GameToggle("TXT_STEAM_OPT_TEXT_COMMAND_BATTLE_CAMERA_MODE",
                           {offsetof(Config, control_flags), kGameBattleCameraFree},
                           "TXT_STEAM_OPT_TEXT_COMMAND_BATTLE_CAMERA_FREE", "TXT_STEAM_OPT_TEXT_COMMAND_BATTLE_CAMERA_LOCK", 1));
  page.PushBack(GameToggle("TXT_STEAM_OPT_TEXT_FLICK_TO_CHANGE_TARGET", {offsetof(Config, control_flags), kGameFlick},
                           "TXT_OPT_TEXT_ON", "TXT_OPT_TEXT_OFF", 1));
  OptionParam vibration =
      GameToggle("TXT_OPT_TEXT_VIBRATION_NINTENDO", {offsetof(Config, vibration), 0}, "TXT_OPT_TEXT_ON", "TXT_OPT_TEXT_OFF", 1);
  // A taste of the vibration after the switch; the application shakes only when it is now on.
  vibration.onButton = [flip = std::move(vibration.onButton)](OptionItem* row, int32_t button,
                                                               const savedata::SystemSaveData& data, savedata::Manager* save) {
    // The switch comes first, because the vibration below is to depend on the new setting and not
    // on the old one.
    if (flip) flip(row, button, data, save);
    OptionVibrate(kGameVibrateLeft, kGameVibrateRight, kGameVibrateSeconds);
  };
  page.PushBack(vibration);
  page.PushBack(GameToggle("TXT_OPT_TEXT_MESSAGE_AUTO", {offsetof(Config, message_auto), 0}, "TXT_OPT_TEXT_ON",
                           "TXT_OPT_TEXT_OFF", 1));
  // Without the apply step a new speed would be stored but not passed on to the ui manager.
  page.PushBack(GameGauge("TXT_OPT_TEXT_MESSAGE_AUTO_SPEED", offsetof(Config, message_auto_speed), 5, GameApplyMessages));
  page.PushBack(GameGauge("TXT_OPT_TEXT_MESSAGE_SPEED", offsetof(Config, message_speed), 5, GameApplyMessages));
  page.PushBack(GameGauge("TXT_OPT_TEXT_RESULT", offsetof(Config, result_display), 5));
  page.PushBack(GameToggle("TXT_STEAM_OPT_TEXT_PAUSE_STEAM_OVERLAY", {offsetof(Config, keyboard_flags), kGamePauseOnOverlay},
                           "TXT_OPT_TEXT_ON", "TXT_OPT_TEXT_OFF", 1));
  // Needs an apply step because the frame driver keeps flags of its own, which do not follow the
  // settings byte by themselves.
  page.PushBack(GameToggle("TXT_STEAM_OPT_TEXT_PAUSE_BACKGROUND", {offsetof(Config, control_flags), kGamePauseInBackground},
                           "TXT_OPT_TEXT_ON", "TXT_OPT_TEXT_OFF", 1, GameApplyBackgroundPause));

  page.PushBack(MakeOptionSection(4));
  static constexpr const char* kFieldRates[3] = {"TXT_OPT_TEXT_RATE_1.0", "TXT_OPT_TEXT_RATE_1.5", "TXT_OPT_TEXT_RATE_2.0"};
  // The stored numbers are the same 0 to 2 as for the field rate but stand for other factors: 1
  // means 3.0 here and 1.5 there.
  static constexpr const char* kTurnRates[3] = {"TXT_OPT_TEXT_RATE_2.0", "TXT_OPT_TEXT_RATE_3.0", "TXT_OPT_TEXT_RATE_4.0"};
  page.PushBack(GameThree("TXT_OPT_TEXT_FIELD_RATE", offsetof(Config, field_rate), kFieldRates, kInOrder));
  page.PushBack(GameThree("TXT_OPT_TEXT_TURN_RATE", offsetof(Config, turn_rate), kTurnRates, kInOrder));
}

void OptionMenu::OptionListMenu::SetupDisplayPage(vrx::Array<OptionItemParam>& page) {
  using Config = savedata::ConfigData;
  // The three reverse rows share this byte and differ in their masks, so changing one leaves the
  // other two alone.
  constexpr uint32_t kCamera = offsetof(Config, camera_flags);
  page.PushBack(MakeOptionSection(6));
  page.PushBack(GameToggle("TXT_OPT_TEXT_MINIMAP", {offsetof(Config, minimap), 0}, "TXT_OPT_TEXT_ROLL_ON",
                           "TXT_OPT_TEXT_ROLL_OFF", 0));
  // The last argument leaves the spacing mode of the value text as the layout has it, unlike in
  // the language rows.
  page.PushBack(GameLabelWindow("TXT_OPT_TEXT_NAVIGATION", this, kStateNaviModeWindowOpen, offsetof(Config, navigation_mode),
                                kOptionLabelsNavigation, false));
  // On is stored as 0 here, the reverse of the other on/off rows; a leftValue of 1 would swap the
  // meaning of existing settings.
  page.PushBack(GameToggle("TXT_OPT_TEXT_FIELD_ENEMY_LINE", {offsetof(Config, field_enemy_line), 0}, "TXT_OPT_TEXT_ON",
                           "TXT_OPT_TEXT_OFF", 0));

  page.PushBack(MakeOptionSection(7));
  page.PushBack(GameGauge("TXT_OPT_TEXT_CAMERA_LR_SPEED", offsetof(Config, camera_lr_speed), 5));
  page.PushBack(GameGauge("TXT_OPT_TEXT_CAMERA_UD_SPEED", offsetof(Config, camera_ud_speed), 3));
  page.PushBack(GameToggle("TXT_OPT_TEXT_CAMERA_LR_REVERSE", {kCamera, kGameCameraLrReverse}, "TXT_OPT_TEXT_NORMAL",
                           "TXT_OPT_TEXT_REVERSE", 0));
  page.PushBack(GameToggle("TXT_OPT_TEXT_CAMERA_UD_REVERSE", {kCamera, kGameCameraUdReverse}, "TXT_OPT_TEXT_NORMAL",
                           "TXT_OPT_TEXT_REVERSE", 0));
  page.PushBack(GameGauge("TXT_OPT_TEXT_CAMERA_ELEVATION", offsetof(Config, camera_elevation), 5));
  // The help key has a platform suffix that the label lacks, so it cannot be derived from the
  // label.
  page.PushBack(GameToggle("TXT_OPT_TEXT_TARGET_LR_REVERSE", GameKey("TXT_OPT_INFO_TARGET_LR_REVERSE_SONY"),
                           {kCamera, kGameTargetReverse}, "TXT_OPT_TEXT_NORMAL", "TXT_OPT_TEXT_REVERSE", 0));
  page.PushBack(GameGauge("TXT_OPT_TEXT_CAMERA_DISTANCE", offsetof(Config, camera_distance), 3));

  page.PushBack(MakeOptionSection(8));
  page.PushBack(GameToggle("TXT_OPT_TEXT_LOAD_TIPS", {offsetof(Config, load_tips), 0}, "TXT_OPT_TEXT_ON", "TXT_OPT_TEXT_OFF", 1));
  page.PushBack(
      GameToggle("TXT_OPT_TEXT_NEUTRAL_TIPS", {offsetof(Config, neutral_tips), 0}, "TXT_OPT_TEXT_ON", "TXT_OPT_TEXT_OFF", 1));
  page.PushBack(GameToggle("TXT_OPT_TEXT_APPLY_COSTUME", {offsetof(Config, apply_costume), 0}, "TXT_OPT_TEXT_ALWAYS_DISP",
                           "TXT_OPT_TEXT_EVENT_NO_DISP", 1));
  // Label and help key are spelled differently, so a help key derived from this label would not be
  // the one given here.
  page.PushBack(GameGauge("TXT_OPT_TEXT_STICK_LEFT_SENSITYVITY_SONY", GameKey("TXT_OPT_INFO_STICK_LEFT_SENSITIVITY_SONY"),
                          offsetof(Config, stick_left_sensitivity), 10,
                          [](savedata::Manager* save) { GameApplyStick(save, true); }));
  // Here the label leads to the right help key. Both stick rows have their mark at the top step,
  // and their changes go straight to the first pad.
  page.PushBack(GameGauge("TXT_OPT_TEXT_STICK_RIGHT_SENSITIVITY_SONY", offsetof(Config, stick_right_sensitivity), 10,
                          [](savedata::Manager* save) { GameApplyStick(save, false); }));
  page.PushBack(MakeOptionWindow(GameKey("TXT_OPT_TEXT_SCREEN_SETTING"), GameInfo("TXT_OPT_TEXT_SCREEN_SETTING"), this,
                                 kStateScreenSetOpen,
                                 [](OptionItem* row, const savedata::SystemSaveData&) { row->SetExtraText(0); }));

  page.PushBack(GameSubHeading("TXT_STEAM_OPT_TEXT_DISPLAY_SETTING_SEPARATOR"));
  page.PushBack(GameDisplayWindow(
      "TXT_STEAM_OPT_TEXT_DISPLAY_MODE", this, kStateWindowModeWindowOpen,
      [this](OptionItem* row, const savedata::SystemSaveData&) {
        // Reads the list's copy of the display settings, while the reset below writes the
        // device's, so the copy has to be brought up to date before this row shows the reset.
        row->SetExtraText(OptionLabelKey(kOptionLabelsWindowMode, static_cast<uint32_t>(displaySetting.window_mode)));
      },
      [](savedata::Manager*, const savedata::ConfigData&) {
        EditOptionDisplay([](vrx::GraphicsSetting& setting) { setting.window_mode = vrx::GraphicsSetting::kBorderless; });
      }));
  // Without monitors the monitor, resolution and refresh-rate rows have nothing to offer.
  page.PushBack(GameDisplayWindow(
      "TXT_STEAM_OPT_TEXT_MONITOR", this, kStateDisplayWindowOpen,
      [this](OptionItem* row, const savedata::SystemSaveData&) {
        const vrx::MonitorInfo* monitor = GameListMonitor(this);
        // Runs before the early return, so the row is also given back once there is a monitor
        // again.
        GameSetGreyed(row, monitor == nullptr);
        if (monitor == nullptr) return;
        // The device name stands in when the monitor reports no readable name.
        row->SetExtraString(monitor->friendlyName.IsEmpty() ? monitor->deviceName.CStr() : monitor->friendlyName.CStr(),
                            !GameGreyed(row));
      },
      [](savedata::Manager*, const savedata::ConfigData&) {
        vrx::RenderDevice* device = GameDevice();
        if (device == nullptr) return;
        vrx::Array<vrx::MonitorInfo> monitors;
        device->GetMonitorInfo(monitors);
        // Points into the monitors array, which lives until the edit below has copied the name.
        // With no monitors the name is emptied.
        const char* first = monitors.IsEmpty() ? "" : monitors[0].deviceName.CStr();
        EditOptionDisplay([first](vrx::GraphicsSetting& setting) { setting.display_name = first; });
      }));
  page.PushBack(GameDisplayWindow(
      "TXT_STEAM_OPT_TEXT_RESOLUTION", this, kStateResolutionWindowOpen,
      [this](OptionItem* row, const savedata::SystemSaveData&) {
        if (monitorList.IsEmpty()) GameSetGreyed(row, true);
        GameShowFormatted(row, "TXT_STEAM_OPT_TEXT_RESOLUTION_VALUE", {displaySetting.width, displaySetting.height});
      },
      [](savedata::Manager*, const savedata::ConfigData&) {
        vrx::RenderDevice* device = GameDevice();
        if (device == nullptr) return;
        uint32_t width = 0;
        uint32_t height = 0;
        // Uses the monitor the device's settings name at this moment. To get the size of the
        // default monitor, the reset of the monitor row has to run first, and that row stands
        // before this one.
        GameMonitorSize(device, device->GetSettings().display_name.CStr(), width, height);
        EditOptionDisplay([width, height](vrx::GraphicsSetting& setting) {
          setting.width = width;
          setting.height = height;
        });
      }));
  page.PushBack(GameDisplayWindow(
      "TXT_STEAM_OPT_TEXT_REFRESH_RATE", this, kStateRefreshRateWindowOpen,
      [this](OptionItem* row, const savedata::SystemSaveData&) {
        if (monitorList.IsEmpty()) GameSetGreyed(row, true);
        GameShowFormatted(row, "TXT_STEAM_OPT_TEXT_REFRESH_RATE_VALUE", {displaySetting.refresh_rate});
      },
      [](savedata::Manager*, const savedata::ConfigData&) {
        vrx::RenderDevice* device = GameDevice();
        if (device == nullptr) return;
        // Falls back to 60 when the monitor reports no current mode. As with the resolution, it
        // follows the monitor named in the settings at that moment.
        const int32_t rate = GameCurrentRefreshRate(device, device->GetSettings().display_name.CStr());
        EditOptionDisplay([rate](vrx::GraphicsSetting& setting) { setting.refresh_rate = rate; });
      }));
  page.PushBack(GameVsync());
  page.PushBack(GameDisplayWindow(
      "TXT_STEAM_OPT_TEXT_FRAME_RATE_LIMIT", this, kStateFrameRateWindowOpen,
      [](OptionItem* row, const savedata::SystemSaveData&) {
        vrx::RenderDevice* device = GameDevice();
        const int32_t limit = device != nullptr ? device->GetSettings().frame_rate_limit : 0;
        // Without a device the limit counts as 0, which has no entry in the table and so shows an
        // empty text, as a negative limit does.
        row->SetExtraText(limit < 0 ? 0 : OptionLabelKey(kOptionLabelsFrameRate, static_cast<uint32_t>(limit)));
      },
      [](savedata::Manager*, const savedata::ConfigData&) {
        // The limit is held in three places: the display settings, the frame driver and the render
        // device. They are changed together so that the row, the pacing and the device agree.
        EditOptionDisplay([](vrx::GraphicsSetting& setting) { setting.frame_rate_limit = kGameFrameRateLimit; });
        if (vrx::Framework* frames = vrx::Framework::GetInstance()) frames->frameRateLimit = kGameFrameRateLimit;
        if (vrx::RenderDevice* device = GameDevice()) device->SetFrameRateLimit(kGameFrameRateLimit);
      }));
  page.PushBack(GameGauge("TXT_STEAM_OPT_TEXT_FOV", offsetof(Config, fov), 5));

  page.PushBack(GameSubHeading("TXT_STEAM_OPT_TEXT_HDR"));
  page.PushBack(GameHdr(this));
  // Both gauges come from one factory and differ only in the constants passed. They follow the HDR
  // switch on the page but depend on the monitor's ability, not on the switch being on.
  page.PushBack(GameBrightnessGauge("TXT_STEAM_OPT_TEXT_HDR_PEAK_BRIGHTNESS", this, kGamePeak));
  page.PushBack(GameBrightnessGauge("TXT_STEAM_OPT_TEXT_HDR_UI_BRIGHTNESS", this, kGameUi));
}

}  // namespace tenvo::campmenu
