// The rows of the option screen's graphics page (preset, quality carousels, rendering scale, post
// effects) and controls page (button prompts, pad and keyboard bindings, vibration, mouse camera,
// mouse-and-keyboard switches), built from the row families.
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "campmenu/option/campmenu_option_link.h"
#include "campmenu/option/campmenu_option_rows.h"
#include "core/app/application.h"
#include "core/input/input.h"
#include "core/input/input_records.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_safe_format.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_render_quality.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"

namespace tenvo::campmenu {
namespace {

using GraphicsListMenu = OptionMenu::OptionListMenu;
using GraphicsPresetData = datatable::GraphicsPresetTableData;

constexpr int32_t kGraphicsSoundChange = 10002;
constexpr int32_t kGraphicsSoundRefuse = 10019;
// Settings are addressed by their byte offset in ConfigData, so the read and write helpers can
// serve every row with one pair of functions. A setting named this way has to be a single byte.
constexpr uint32_t kGraphicsControlFlags = offsetof(savedata::ConfigData, control_flags);
constexpr uint32_t kGraphicsKeyboardFlags = offsetof(savedata::ConfigData, keyboard_flags);
constexpr uint32_t kGraphicsRenderingScale = offsetof(savedata::ConfigData, rendering_scale);
constexpr uint32_t kGraphicsDepthOfField = offsetof(savedata::ConfigData, dof);
// The scale gauge stores a step from 0 to 20, so it has 21 positions. The mouse handler of the
// scale row divides the gauge width by this same number, which keeps clicks and key presses on the
// same steps.
constexpr uint32_t kGraphicsScaleSteps = 20;
constexpr uint32_t kGraphicsScaleMark = 5;
// The longest rendering-scale side text, in bytes.
constexpr uint32_t kGraphicsScaleTextBytes = 7;
// These three masks share the control_flags byte with the target lock toggle, which uses 0x04 on
// the controls page. A new switch in this byte needs a bit that none of them takes.
constexpr uint8_t kControlsMouseMenuBit = 0x01;
// This bit has the opposite sense to its two neighbours: set means keyboard and mouse input is
// off, so a zeroed flag byte leaves the input on.
constexpr uint8_t kControlsActivationOffBit = 0x20;
constexpr uint8_t kControlsClipCursorBit = 0x40;
constexpr float kControlsVibrateStrength = 1.0f;
constexpr float kControlsVibrateSeconds = 0.25f;
// Keys that are fixed here are hashed at compile time with NameHash, while labels passed as
// strings go through ComputeNameHash at run time. Both have to give the same hash for the same
// text.
constexpr uint32_t kGraphicsKeyPresetCustom = vrx::NameHash("TXT_STEAM_OPT_TEXT_GRAPHICS_PRESET_CUSTOM");
constexpr uint32_t kGraphicsKeyScaleValue = vrx::NameHash("TXT_STEAM_OPT_TEXT_RENDERING_SCALE_VALUE");
constexpr uint32_t kGraphicsInfoScale = vrx::NameHash("TXT_STEAM_OPT_INFO_RENDERING_SCALE");
constexpr uint32_t kControlsKeyOn = vrx::NameHash("TXT_OPT_TEXT_ON");
constexpr uint32_t kControlsKeyOff = vrx::NameHash("TXT_OPT_TEXT_OFF");

// A quality carousel of the graphics page: its label, the setting, its last value, its labels and
// its place in a preset.
struct GraphicsQualityRow {
  // The label does double duty: its hash is the text key, and OptionInfoKeyOf derives the info key
  // from it. It therefore has to contain "_TEXT_", and the matching "_INFO_" entry has to exist
  // under the same ending.
  const char* label;
  uint32_t offset;
  // The highest value, not the number of values: 2 goes with the three quality labels, and 3 with
  // the four labels of the longer tables. It has to change together with the label table.
  uint8_t maxValue;
  const OptionLabelTable* labels;
  // The index of this setting in a preset's settings array. It has to name the same setting as the
  // entry of kOptionPresetFields at that index, or the carousel and the preset reset would
  // disagree.
  int32_t presetIndex;
};

constexpr GraphicsQualityRow kGraphicsDistanceRows[] = {
    {"TXT_STEAM_OPT_TEXT_DRAW_DISTANCE", offsetof(savedata::ConfigData, draw_distance), 2, &kOptionLabelsQuality3,
     GraphicsPresetData::kDrawDistance},
    {"TXT_STEAM_OPT_TEXT_LOD_DISTANCE", offsetof(savedata::ConfigData, lod_distance), 3, &kOptionLabelsQuality4,
     GraphicsPresetData::kLodDistance},
    {"TXT_STEAM_OPT_TEXT_LIGHT_DISTANCE", offsetof(savedata::ConfigData, light_distance), 2, &kOptionLabelsQuality3,
     GraphicsPresetData::kLightDistance},
    {"TXT_STEAM_OPT_TEXT_SHADOW_MAP_QUALITY", offsetof(savedata::ConfigData, shadow_map), 3, &kOptionLabelsQuality4,
     GraphicsPresetData::kShadowMap},
    {"TXT_STEAM_OPT_TEXT_VOLUMETRIC_LIGHT_QUALITY", offsetof(savedata::ConfigData, volumetric_light), 2,
     &kOptionLabelsQuality3, GraphicsPresetData::kVolumetricLight},
    {"TXT_STEAM_OPT_TEXT_ANISOTROPIC_FILTERING", offsetof(savedata::ConfigData, anisotropic_filtering), 3,
     &kOptionLabelsOffQuality3, GraphicsPresetData::kAnisotropicFiltering},
};
constexpr GraphicsQualityRow kGraphicsEffectRows[] = {
    {"TXT_STEAM_OPT_TEXT_SSAO_QUALITY", offsetof(savedata::ConfigData, ssao), 3, &kOptionLabelsOffQuality3,
     GraphicsPresetData::kSsao},
    {"TXT_STEAM_OPT_TEXT_SSR_QUALITY", offsetof(savedata::ConfigData, ssr), 3, &kOptionLabelsOffQuality3,
     GraphicsPresetData::kSsr},
};
// Kept apart from the effect rows because the page puts the depth of field row between them and
// this one.
constexpr GraphicsQualityRow kGraphicsAntiAliasingRow = {"TXT_STEAM_OPT_TEXT_ANTI_ALIASING_QUALITY",
                                                         offsetof(savedata::ConfigData, anti_aliasing), 3,
                                                         &kOptionLabelsAntiAliasing, GraphicsPresetData::kAntiAliasing};

// Reads one byte of the defaults by offset, the counterpart of the offset-based writes. An offset
// past the end of ConfigData gives 0 instead of reading outside the structure.
uint8_t GraphicsDefaultByte(const savedata::ConfigData& defaults, uint32_t offset) {
  return offset < sizeof(savedata::ConfigData) ? reinterpret_cast<const uint8_t*>(&defaults)[offset] : 0;
}

OptionParam GraphicsQuality(const GraphicsQualityRow& row) {
  return MakeOptionQuality(vrx::ComputeNameHash(row.label), OptionInfoKeyOf(row.label), row.offset, row.maxValue,
                           *row.labels, row.presetIndex);
}

// A heading carries nothing but its kind and text. The handlers stay as OptionParam initialises
// them, so it has no setting of its own to change.
OptionParam ControlsHeading(const char* label) {
  OptionParam heading;
  heading.kind = OptionParam::kKeySeparator;
  heading.textKey = vrx::ComputeNameHash(label);
  return heading;
}

// ---- The preset row ----

void GraphicsShowPreset(const GraphicsListMenu* list, OptionMenu::OptionItem* row) {
  // The custom preset is tested first because it has a fixed text here and needs no table lookup.
  // For any other number a missing table or preset leaves the row's text as it was.
  if (list->graphicsPreset == list->customPreset) {
    row->SetExtraText(kGraphicsKeyPresetCustom);
    return;
  }
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::GraphicsPresetTable* presets = tables != nullptr ? tables->GetGraphicsPresetTable() : nullptr;
  const GraphicsPresetData* preset = presets != nullptr ? presets->FindPreset(list->graphicsPreset) : nullptr;
  if (preset != nullptr) row->SetExtraText(static_cast<uint32_t>(preset->name));
}

// The default preset's nine values one by one, each applied, and the preset it is; the settings'
// own defaults and the custom preset without a preset table.
void GraphicsResetPreset(GraphicsListMenu* list, savedata::Manager* save, const savedata::ConfigData& defaults) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::GraphicsPresetTable* presets = tables != nullptr ? tables->GetGraphicsPresetTable() : nullptr;
  int32_t id = -1;
  const GraphicsPresetData* preset = presets != nullptr ? presets->GetDefaultPreset(&id) : nullptr;
  // The lookup can return a preset without having filled in the id, which then still holds -1. The
  // preset's own id is used in that case.
  if (preset != nullptr && id < 0) id = preset->id;
  // Ids from customPreset upwards would collide with the marker for custom, so they count as
  // custom. With customPreset at 4, id 2 is kept, while id 4 or 300 gives 4; the range check comes
  // before the narrowing to one byte. The preset's values are written below in either case.
  list->graphicsPreset =
      preset != nullptr && id >= 0 && id < list->customPreset ? static_cast<uint8_t>(id) : list->customPreset;
  for (uint32_t i = 0; i < GraphicsPresetData::kSettingCount; ++i) {
    // The loop index has two uses, as the position in preset->settings and in kOptionPresetFields,
    // so both arrays must keep the same order.
    const uint32_t offset = kOptionPresetFields[i];
    WriteOptionByte(save, offset, preset != nullptr ? preset->settings[i] : GraphicsDefaultByte(defaults, offset));
    ApplyOptionGraphics(save);
  }
  // The writes above go past the rows, so their shown values are refreshed here, after
  // graphicsPreset is set, since the preset row picks its text from it. Gauges are left out: the
  // rendering scale is not among the preset's settings. The cast requires every entry of this list
  // to be an OptionItem.
  for (ui::ListMenuItem* entry : list->rows) {
    auto* row = static_cast<OptionMenu::OptionItem*>(entry);
    if (row->param.kind != OptionParam::kGauge) row->RefreshValue();
  }
}

OptionParam GraphicsPresetRow(GraphicsListMenu* list) {
  const char* label = "TXT_STEAM_OPT_TEXT_GRAPHICS_PRESET";
  OptionParam param = MakeOptionWindow(vrx::ComputeNameHash(label), OptionInfoKeyOf(label), list,
                                       GraphicsListMenu::kStateGraphicsPresetWindowOpen,
                                       [list](OptionMenu::OptionItem* row, const savedata::SystemSaveData&) {
                                         if (list != nullptr) GraphicsShowPreset(list, row);
                                       });
  // The reset of this row covers all settings that belong to a preset, not just the row's own
  // value. Without a list it does nothing, since the list holds the current preset number.
  param.onReset = [list](savedata::Manager* save, const savedata::ConfigData& defaults) {
    if (list != nullptr) GraphicsResetPreset(list, save, defaults);
  };
  return param;
}

// ---- Rendering scale ----

// The side text: the scale in force in percent, through the text table's format.
void GraphicsShowScale(OptionMenu::OptionItem* row) {
  // The percentage comes from the render quality, not from the stored step, so it shows what is in
  // force after the setting was applied. Without a render quality the text is that for 100
  // percent.
  const graphics::RenderQuality* quality = OptionRenderQuality();
  const float scale = quality != nullptr ? quality[0].renderingScale : 1.0f;
  char text[kGraphicsScaleTextBytes + 1];
  // Rounding matters because a product such as 69.99999 would otherwise be cut to 69. The buffer
  // has one byte more than the longest text, for the terminator.
  vrx::SafeFormat(text, sizeof(text), datatable::Manager::FindText(kGraphicsKeyScaleValue),
                  {static_cast<int32_t>(std::lround(scale * 100.0f))});
  row->SetGaugeSideText(text);
}

OptionParam GraphicsScaleRow(GraphicsListMenu* list) {
  const char* label = "TXT_STEAM_OPT_TEXT_RENDERING_SCALE";
  OptionParam param = MakeOptionGauge(vrx::ComputeNameHash(label), OptionInfoKeyOf(label), kGraphicsRenderingScale,
                                      kGraphicsScaleSteps, kGraphicsScaleMark, &ApplyOptionGraphics);
  // The gauge's own handler is moved into the capture before the new one is assigned, so it is
  // wrapped and not lost. The same pattern is used for the other handlers extended below. The
  // gauge draws first, then the side text is added.
  param.onDisplay = [display = std::move(param.onDisplay)](OptionMenu::OptionItem* row,
                                                           const savedata::SystemSaveData& data) {
    display(row, data);
    GraphicsShowScale(row);
  };
  param.onButton = [list, press = std::move(param.onButton)](OptionMenu::OptionItem* row, int32_t button,
                                                             const savedata::SystemSaveData& data,
                                                             savedata::Manager* save) {
    // Decided before the press is passed on, because the press may change the stored step. Left at
    // step 0 changes nothing, so the side text and info text stay; the press itself is still
    // handed over so that the gauge can respond to it.
    const bool refused = button == vrx::kPadLeft && ReadOptionByte(data, kGraphicsRenderingScale) == 0;
    press(row, button, data, save);
    if (refused) return;
    GraphicsShowScale(row);
    if (list != nullptr) list->UpdateInfoText(kGraphicsInfoScale);
  };
  param.onMouse = [list, click = std::move(param.onMouse)](OptionMenu::OptionItem* row, savedata::Manager* save,
                                                           vrx::ui::MouseAction action, int32_t cell,
                                                           OptionMenu::GaugeInfo gauge) {
    // Acts while the button is held, so dragging works as well as a single click. The width check
    // keeps the division below from using a zero step.
    if ((action & vrx::ui::kMouseHeld) == 0 || gauge.width <= 0.0f || save == nullptr) return;
    const float step = gauge.width / static_cast<float>(kGraphicsScaleSteps);
    const long steps = static_cast<long>(kGraphicsScaleSteps);
    // Rounds to the nearest step and limits it to the gauge. With a width of 200 a step is 10
    // wide: position 47 gives 4.7 and so step 5, and position 213 gives 21, limited to 20. The
    // bounds are long because lround returns long and std::clamp needs one common type.
    const auto value = static_cast<uint8_t>(std::clamp(std::lround(gauge.position / step), 0L, steps));
    // A click on the step in force writes nothing.
    if (value == ReadOptionByte(save->GetSystemData(), kGraphicsRenderingScale)) return;
    // The gauge's own handler gets the original position and does the storing; the value worked
    // out above serves only to detect an unchanged step. The texts follow afterwards because they
    // depend on the applied scale.
    click(row, save, action, cell, gauge);
    GraphicsShowScale(row);
    if (list != nullptr) list->UpdateInfoText(kGraphicsInfoScale);
  };
  return param;
}

// ---- Depth of field ----

// Only off pressed right and on pressed left change it; anything else is refused, and the value is
// stored back as off or on.
OptionParam GraphicsDepthOfFieldRow() {
  const char* label = "TXT_STEAM_OPT_TEXT_DOF";
  // The index is -1 because depth of field has no place among the preset settings. Changing it
  // therefore leaves the preset alone.
  OptionParam param = MakeOptionQuality(vrx::ComputeNameHash(label), OptionInfoKeyOf(label), kGraphicsDepthOfField, 1,
                                        kOptionLabelsDepthOfField, -1, true);
  param.onButton = [](OptionMenu::OptionItem* row, int32_t button, const savedata::SystemSaveData& data,
                      savedata::Manager* save) {
    const uint8_t value = ReadOptionByte(data, kGraphicsDepthOfField);
    // Starts from the cleaned-up old value, so a refused press still stores 0 or 1. A stored 3
    // matches neither condition below: either direction plays the refusal sound and stores 1, from
    // which left then switches it off.
    uint8_t next = value != 0 ? 1 : 0;
    if ((value == 0 && button == vrx::kPadRight) || (value == 1 && button == vrx::kPadLeft)) {
      next = value == 0 ? 1 : 0;
      sound::PlaySE(kGraphicsSoundChange);
      row->AnimateSelectMultiple(button);
    } else {
      sound::PlaySE(kGraphicsSoundRefuse);
    }
    WriteOptionByte(save, kGraphicsDepthOfField, next);
    ApplyOptionGraphics(save);
  };
  return param;
}

// ---- Controls ----

OptionParam ControlsToggle(const char* label, const char* info, uint32_t offset, uint8_t bit, uint32_t left,
                           uint32_t right, bool leftIsSet, OptionApply apply = nullptr) {
  const uint32_t labels[2] = {left, right};
  // Gives the bit value that each cell stands for, left first. With leftIsSet the left cell means
  // 1 and the right 0; without it the left means 0. An On/Off row over an "off" bit passes false,
  // so that choosing On on the left clears the bit.
  const uint8_t cells[2] = {static_cast<uint8_t>(leftIsSet ? 1 : 0), static_cast<uint8_t>(leftIsSet ? 0 : 1)};
  // An info key is passed only where it differs from the one derived from the label; null asks for
  // the derived key.
  return MakeOptionToggle(vrx::ComputeNameHash(label),
                          info != nullptr ? vrx::ComputeNameHash(info) : OptionInfoKeyOf(label),
                          OptionField{offset, bit}, labels, cells, std::move(apply));
}

// A row that opens the key-binding list for the pad (false) or for mouse and keyboard (true).
OptionParam ControlsBindingsRow(const char* label, GraphicsListMenu* list, bool mouseKeyboard) {
  OptionParam param = MakeOptionWindow(vrx::ComputeNameHash(label), OptionInfoKeyOf(label), list,
                                       GraphicsListMenu::kStateKeyBindingListOpen, nullptr);
  param.onDecide = [list, mouseKeyboard, open = std::move(param.onDecide)]() {
    // Both binding rows open the same window state, so this flag is what tells them apart. It has
    // to be set before open() starts the state, or the list could show the bindings of the row
    // opened before.
    if (list != nullptr) list->keyListIsMouseKeyboard = mouseKeyboard;
    open();
  };
  return param;
}

OptionParam ControlsVibrationRow() {
  const char* label = "TXT_STEAM_OPT_TEXT_VIBRATION_INTENSITY";
  OptionParam param = MakeOptionGauge(vrx::ComputeNameHash(label), OptionInfoKeyOf(label),
                                      offsetof(savedata::ConfigData, vibration_intensity), 10, 10, nullptr);
  // Every press gives a sample of the stored strength, also at an end.
  param.onButton = [press = std::move(param.onButton)](OptionMenu::OptionItem* row, int32_t button,
                                                       const savedata::SystemSaveData& data, savedata::Manager* save) {
    // The press is handled first, so that the sample follows the change and not the strength from
    // before it.
    press(row, button, data, save);
    OptionVibrate(kControlsVibrateStrength, kControlsVibrateStrength, kControlsVibrateSeconds);
  };
  return param;
}

bool ControlsHasPad() {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && input->HasPad();
}

// Keyboard and mouse input is on exactly while the "off" bit is clear.
void ControlsApplyActivation(savedata::Manager* save) {
  vrx::Input* input = vrx::Input::GetInstance();
  if (input == nullptr || save == nullptr) return;
  // The stored bit is inverted here: 0x20 set gives 0 in keyboardMouseEnabled, and clear gives 1.
  // The other bits of the byte do not matter.
  const bool off = (ReadOptionByte(save->GetSystemData(), kGraphicsControlFlags) & kControlsActivationOffBit) != 0;
  input->keyboardMouseEnabled = off ? 0 : 1;
}

// Without a pad the row is grey and keeps its value: keyboard and mouse are then the only input.
OptionParam ControlsActivationRow() {
  OptionParam param =
      ControlsToggle("TXT_STEAM_OPT_TEXT_MKB_INPUT_ACTIVATION", nullptr, kGraphicsControlFlags,
                     kControlsActivationOffBit, kControlsKeyOn, kControlsKeyOff, false, &ControlsApplyActivation);
  param.onDisplay = [display = std::move(param.onDisplay)](OptionMenu::OptionItem* row,
                                                           const savedata::SystemSaveData& data) {
    // Checked at every display, so the row follows a pad being connected or removed. The row is
    // redrawn only when the grey state really changes, and its other flags are kept.
    const uint32_t greyed = ControlsHasPad() ? 0u : ui::ListMenuItem::kFlagGreyed;
    if ((row->flags & ui::ListMenuItem::kFlagGreyed) != greyed) {
      row->flags = (row->flags & ~ui::ListMenuItem::kFlagGreyed) | greyed;
      row->Refresh();
    }
    display(row, data);
  };
  param.onButton = [press = std::move(param.onButton)](OptionMenu::OptionItem* row, int32_t button,
                                                       const savedata::SystemSaveData& data, savedata::Manager* save) {
    // The pad is asked for again at the moment of the press, not read from the grey flag, which
    // may date from an earlier display. Without a pad the switch must not move, as turning
    // keyboard and mouse off would leave no input to turn them on again.
    if (!ControlsHasPad()) {
      sound::PlaySE(kGraphicsSoundRefuse);
      return;
    }
    press(row, button, data, save);
  };
  param.onMouse = [click = std::move(param.onMouse)](OptionMenu::OptionItem* row, savedata::Manager* save,
                                                     vrx::ui::MouseAction action, int32_t cell,
                                                     OptionMenu::GaugeInfo gauge) {
    // Unlike a key press, a click without a pad is dropped without a sound.
    if (ControlsHasPad()) click(row, save, action, cell, gauge);
  };
  return param;
}

// Switches the mouse handling of the interface at once. Without a UI manager or dispatcher it does
// nothing.
void ControlsSetDispatcher(bool on) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (vrx::ui::MouseDispatcher* mouse = ui != nullptr ? ui->GetMouseDispatcher() : nullptr) mouse->enabled = on;
}

// The single place here that changes this switch, keeping the stored bit and the running
// dispatcher in step. Writing the bit alone would leave the mouse in its old state.
void ControlsSetMouseMenu(savedata::Manager* save, bool on) {
  WriteOptionField(save, OptionField{kGraphicsControlFlags, kControlsMouseMenuBit}, on ? 1 : 0);
  ControlsSetDispatcher(on);
}

// Turning mouse menu control off is immediate; turning it on by the keys asks first.
OptionParam ControlsMouseMenuRow(GraphicsListMenu* list) {
  const char* label = "TXT_STEAM_OPT_TEXT_MOUSE_MENU_CONTROL";
  OptionParam param = ControlsToggle(label, nullptr, kGraphicsControlFlags, kControlsMouseMenuBit, kControlsKeyOn,
                                     kControlsKeyOff, true);
  param.onButton = [list](OptionMenu::OptionItem*, int32_t, const savedata::SystemSaveData& data,
                          savedata::Manager* save) {
    sound::PlaySE(kGraphicsSoundChange);
    // Either direction has the same effect: the press flips the current state. Switching on writes
    // nothing here; it only opens the confirmation.
    if ((ReadOptionByte(data, kGraphicsControlFlags) & kControlsMouseMenuBit) != 0) {
      ControlsSetMouseMenu(save, false);
      return;
    }
    if (list == nullptr) return;
    // Input is locked before the window is requested, so that no second press reaches the list
    // meanwhile. If the window state cannot be pushed, the lock is lifted again, or the menu would
    // stay without input.
    list->SetInputEnable(false);
    if (!list->PushWindowState(GraphicsListMenu::kStateMouseControlConfirmOpen)) list->SetInputEnable(true);
  };
  param.onMouse = [](OptionMenu::OptionItem*, savedata::Manager* save, vrx::ui::MouseAction action, int32_t cell,
                     OptionMenu::GaugeInfo) {
    // The row has two cells, and the left one, cell 0, means on. A click chooses the cell directly
    // and skips the confirmation that the keys go through.
    if ((action & vrx::ui::kMouseButtonDown) == 0 || cell < 0 || cell > 1) return;
    ControlsSetMouseMenu(save, cell == 0);
    sound::PlaySE(kGraphicsSoundChange);
  };
  param.onReset = [](savedata::Manager* save, const savedata::ConfigData&) {
    if (save == nullptr) return;
    // Reset turns the switch on whatever the defaults say. The old bit has to be read before it is
    // overwritten, because the cursor is moved to the centre only when mouse control was off until
    // now.
    if ((ReadOptionByte(save->GetSystemData(), kGraphicsControlFlags) & kControlsMouseMenuBit) == 0) {
      if (vrx::Application* app = vrx::Application::GetInstance()) app->WarpCursorToCenter();
    }
    ControlsSetMouseMenu(save, true);
  };
  return param;
}

void ControlsApplyClip(savedata::Manager* save) {
  vrx::Application* app = vrx::Application::GetInstance();
  if (app == nullptr || save == nullptr) return;
  // Takes over the stored bit as it is, set meaning confined. It reads from the save, so it has to
  // run after the new value has been written.
  app->confineShownCursor =
      (ReadOptionByte(save->GetSystemData(), kGraphicsControlFlags) & kControlsClipCursorBit) != 0;
}

}  // namespace

// The settings of a preset in the order of its settings array, used to turn an index into an
// offset. A new preset setting needs its entry here at the same index: a missing one would be
// filled with 0, and the reset would then write to the first byte of ConfigData.
const uint32_t kOptionPresetFields[datatable::GraphicsPresetTableData::kSettingCount] = {
    offsetof(savedata::ConfigData, draw_distance),
    offsetof(savedata::ConfigData, lod_distance),
    offsetof(savedata::ConfigData, light_distance),
    offsetof(savedata::ConfigData, shadow_map),
    offsetof(savedata::ConfigData, volumetric_light),
    offsetof(savedata::ConfigData, anisotropic_filtering),
    offsetof(savedata::ConfigData, ssao),
    offsetof(savedata::ConfigData, ssr),
    offsetof(savedata::ConfigData, anti_aliasing)};

// Turns TXT_STEAM_OPT_TEXT_DOF into TXT_STEAM_OPT_INFO_DOF and hashes the result. A label without
// "_TEXT_" is hashed unchanged.
uint32_t OptionInfoKeyOf(const char* label) {
  char key[96];
  // Works on a copy, as labels are string literals. The copy holds 95 characters and a terminator;
  // a longer label would be cut and give a hash that matches no text.
  std::snprintf(key, sizeof(key), "%s", label != nullptr ? label : "");
  // Both words are six bytes long, so the replacement fits exactly and the rest of the key stays
  // in place. Only the first occurrence is replaced.
  if (char* at = std::strstr(key, "_TEXT_")) std::memcpy(at, "_INFO_", 6);
  return vrx::ComputeNameHash(key);
}

// Rows appear in the order they are pushed. Several of their handlers keep the list as a plain
// pointer, so the list has to outlive the page; they check it for null, but cannot notice that it
// is gone.
void SetupOptionGraphicsPage(OptionMenu::OptionListMenu* list, vrx::Array<OptionParam>& page) {
  page.PushBack(MakeOptionSection(11));
  page.PushBack(GraphicsPresetRow(list));
  page.PushBack(MakeOptionSection(12));
  for (const GraphicsQualityRow& row : kGraphicsDistanceRows) page.PushBack(GraphicsQuality(row));
  page.PushBack(GraphicsScaleRow(list));
  page.PushBack(MakeOptionSection(13));
  for (const GraphicsQualityRow& row : kGraphicsEffectRows) page.PushBack(GraphicsQuality(row));
  page.PushBack(GraphicsDepthOfFieldRow());
  page.PushBack(GraphicsQuality(kGraphicsAntiAliasingRow));
}

void SetupOptionControlsPage(OptionMenu::OptionListMenu* list, vrx::Array<OptionParam>& page) {
  page.PushBack(MakeOptionSection(10));
  page.PushBack(ControlsHeading("TXT_STEAM_OPT_TEXT_INPUT"));
  const char* prompt = "TXT_STEAM_OPT_TEXT_BUTTON_PROMPT";
  OptionParam promptRow = MakeOptionWindow(
      vrx::ComputeNameHash(prompt), OptionInfoKeyOf(prompt), list, GraphicsListMenu::kStateButtonPromptWindowOpen,
      [](OptionMenu::OptionItem* row, const savedata::SystemSaveData& data) {
        row->SetExtraText(OptionLabelKey(kOptionLabelsButtonPrompt,
                                         ReadOptionByte(data, offsetof(savedata::ConfigData, button_prompt))));
      });
  // This row edits its setting in a window, so its reset is given here: the default byte is
  // written back directly, without opening the window.
  promptRow.onReset = [](savedata::Manager* save, const savedata::ConfigData& defaults) {
    const uint32_t offset = offsetof(savedata::ConfigData, button_prompt);
    WriteOptionByte(save, offset, GraphicsDefaultByte(defaults, offset));
  };
  page.PushBack(std::move(promptRow));
  // Normal is the left cell and means a clear bit, Reverse sets it. The 0x04 here belongs to
  // control_flags and is unrelated to the 0x04 of the one-key shortcut, which lies in
  // keyboard_flags.
  page.PushBack(ControlsToggle("TXT_STEAM_OPT_TEXT_TARGET_LOCK_REVERSE", nullptr, kGraphicsControlFlags, 0x04,
                               vrx::NameHash("TXT_OPT_TEXT_NORMAL"), vrx::NameHash("TXT_OPT_TEXT_REVERSE"), false));
  page.PushBack(ControlsHeading("TXT_STEAM_OPT_TEXT_CONTROLLER"));
  page.PushBack(ControlsBindingsRow("TXT_STEAM_OPT_TEXT_CONTROLLER_CONFIG", list, false));
  page.PushBack(ControlsVibrationRow());
  page.PushBack(ControlsHeading("TXT_STEAM_OPT_TEXT_MOUSE_AND_KEYBOARD"));
  page.PushBack(ControlsBindingsRow("TXT_STEAM_OPT_TEXT_MOUSE_AND_KEYBOARD_CONFIG", list, true));
  // The info keys of the two camera gauges are given outright. Derived from the label, the key
  // would be TXT_OPT_INFO_CAMERA_LR_SPEED, without the STEAM part and the MOUSE ending used here.
  page.PushBack(MakeOptionGauge(vrx::NameHash("TXT_OPT_TEXT_CAMERA_LR_SPEED"),
                                vrx::NameHash("TXT_STEAM_OPT_INFO_CAMERA_LR_SPEED_MOUSE"),
                                offsetof(savedata::ConfigData, mouse_camera_lr_speed), 20, 14, nullptr));
  page.PushBack(MakeOptionGauge(vrx::NameHash("TXT_OPT_TEXT_CAMERA_UD_SPEED"),
                                vrx::NameHash("TXT_STEAM_OPT_INFO_CAMERA_UD_SPEED_MOUSE"),
                                offsetof(savedata::ConfigData, mouse_camera_ud_speed), 20, 14, nullptr));
  // On is the left cell and leftIsSet is false, so On clears the bit and Off sets it. The shortcut
  // row below works the same way.
  page.PushBack(ControlsToggle("TXT_STEAM_OPT_TEXT_HORIZONTAL_CAMERA_TRACKING_KEYBOARD", nullptr,
                               kGraphicsKeyboardFlags, 0x02, kControlsKeyOn, kControlsKeyOff, false));
  page.PushBack(ControlsActivationRow());
  page.PushBack(ControlsToggle("TXT_STEAM_OPT_TEXT_ONE_KEY_SHORTCUT", nullptr, kGraphicsKeyboardFlags, 0x04,
                               kControlsKeyOn, kControlsKeyOff, false));
  page.PushBack(ControlsMouseMenuRow(list));
  // Here On sets the bit, unlike in the keyboard toggles above. The apply function carries the
  // change over to the application, which otherwise would keep its old cursor setting.
  page.PushBack(ControlsToggle("TXT_STEAM_OPT_TEXT_CLIP_MOUSE_CURSOR", nullptr, kGraphicsControlFlags,
                               kControlsClipCursorBit, kControlsKeyOn, kControlsKeyOff, true, &ControlsApplyClip));
}

}  // namespace tenvo::campmenu
