/*
 * Builds menu rows out of handlers: a factory fills an OptionItemParam with lambdas that display,
 * change, confirm or reset one setting, and the option list holds the result in its pages. A
 * change goes into the ConfigData block of the savedata::Manager first and is applied second,
 * because the apply step reads the new value back from that block. Handlers run after their
 * factory has returned, so they capture offsets, labels and cell values by copy. The list itself
 * is captured as a raw pointer and must outlive the rows that hold it.
 */
#include "campmenu/option/campmenu_option_rows.h"

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <utility>

#include "campmenu/option/campmenu_option_link.h"
#include "core/graphics/graphics_setting.h"
#include "core/graphics/render_device.h"
#include "core/input/input_records.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_text.h"
#include "core/text/vrx_hash.h"
#include "datatable/manager/datatable_graphics_preset_table.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/manager/graphics_render_quality.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"
#include "sound/sound_manager.h"

namespace tenvo::campmenu {
namespace {

// Ids for sound::PlaySE: the first when a row opens a window, the second when a value changes, the
// third when a carousel cannot move any further.
constexpr int32_t kRowsSoundDecide = 10000;
constexpr int32_t kRowsSoundChange = 10002;
constexpr int32_t kRowsSoundRefuse = 10019;
// Passed to SetGauge when a button or the mouse moves the gauge; onDisplay passes 0 instead.
constexpr float kRowsGaugeTime = 0.05f;
// This offset and the mask below together name the mouse menu bit, which the toggle's reset has to
// tell apart from the other flags in the same byte.
constexpr uint32_t kRowsControlFlags = offsetof(savedata::ConfigData, control_flags);
constexpr uint8_t kRowsMouseMenuBit = 0x1;

// The first column is the stored level and the second the hash of its text key, so a stored 2
// finds the NORMAL text.
constexpr OptionLabel kRowsDifficulty[] = {{0, vrx::NameHash("TXT_OPT_TEXT_DIFFICULTY_VERYEASY")},
                                           {1, vrx::NameHash("TXT_OPT_TEXT_DIFFICULTY_EASY")},
                                           {2, vrx::NameHash("TXT_OPT_TEXT_DIFFICULTY_NORMAL")},
                                           {3, vrx::NameHash("TXT_OPT_TEXT_DIFFICULTY_HARD")},
                                           {4, vrx::NameHash("TXT_OPT_TEXT_DIFFICULTY_NIGHTMARE")}};
constexpr OptionLabel kRowsTextLanguage[] = {
    {0, 0x09BC5F60}, {1, 0xBE157084}, {2, 0xE9A22F6B}, {3, 0xE4E3A194}, {4, 0xA68E87B0}};
constexpr OptionLabel kRowsVoiceLanguage[] = {{0, 0x53BC8C80}, {1, 0xBB198B7A}};
constexpr OptionLabel kRowsNavigation[] = {{0, 0x05A45E7A}, {1, 0x3CCAD639}, {2, 0xE58D74F5}, {3, 0x41F1821E}};
// The third column is the glyph family: 0 for styles 0 and 1, then one bit per style from 0x10000
// for style 2 to 0x100000 for style 6.
constexpr OptionLabel kRowsButtonPrompt[] = {{0, 0x981B30B9, 0},       {1, 0xE09F76E7, 0},
                                             {2, 0x36535B01, 0x10000}, {3, 0x734A279F, 0x20000},
                                             {4, 0xC8E3910F, 0x40000}, {5, 0x8686D304, 0x80000},
                                             {6, 0x6D0A89A4, 0x100000}};
constexpr OptionLabel kRowsWindowMode[] = {{0, 0x697B0300}, {1, 0xE3FA7946}, {2, 0xCE76DABB}};
// Looked up by the limit itself, not by position: 75 finds the third entry, while a limit of 50
// has none and gives an empty label.
constexpr OptionLabel kRowsFrameRate[] = {{30, 0x16C5D5D0},  {60, 0x6BB22195},  {75, 0x02C3E45B}, {90, 0xEC2A3D5A},
                                          {120, 0x91AE9141}, {144, 0xC099F2DE}, {999, 0x519DEDFE}};
constexpr OptionLabel kRowsQuality3[] = {{0, 0x695A6231}, {1, 0xD285707F}, {2, 0xE89D6A4E}};
constexpr OptionLabel kRowsQuality4[] = {{0, 0x695A6231}, {1, 0xD285707F}, {2, 0xE89D6A4E}, {3, 0x7EC73376}};
// Holds the three keys of kRowsQuality3 moved up by one, with 0 taken by a key of its own. The key
// that is value 0 there is value 1 here, so a row given the wrong table shows a label one level
// off.
constexpr OptionLabel kRowsOffQuality3[] = {{0, 0xD06E47D3}, {1, 0x695A6231}, {2, 0xD285707F}, {3, 0xE89D6A4E}};
constexpr OptionLabel kRowsDepthOfField[] = {{0, 0x42197E52}, {1, 0xA53DB65D}};
constexpr OptionLabel kRowsAntiAliasing[] = {{0, 0x1140DB74}, {1, 0x7253D3CF}, {2, 0x0F7915F9}, {3, 0x9FA37142}};

// The entry count is deduced from the array, so it follows when a line is added. The table keeps a
// bare pointer to the entries, which therefore need static storage, as the arrays above have.
template <uint32_t N>
constexpr OptionLabelTable RowsTable(const OptionLabel (&entries)[N]) {
  return OptionLabelTable{entries, N};
}

// The cell whose value the field holds; -1 when none does.
int32_t RowsCellOf(const uint8_t* cellValues, int32_t cells, uint8_t value) {
  // With the dash row's cells {1, 2, 0} a stored 0 gives cell 2. A stored 3 gives -1, and the row
  // then marks no cell as selected.
  for (int32_t cell = 0; cell < cells; ++cell) {
    if (cellValues[cell] == value) return cell;
  }
  return -1;
}

// Offsets count bytes from the start of ConfigData, as offsetof gives them. One past the end reads
// as 0 instead of touching memory behind the block.
uint8_t RowsConfigByte(const savedata::ConfigData& record, uint32_t offset) {
  return offset < sizeof(savedata::ConfigData) ? reinterpret_cast<const uint8_t*>(&record)[offset] : 0;
}

// Puts the middle cell halfway between the right end of the left cell and the left end of the
// right one (which the layout anchors at its right end).
void RowsCentreMiddleCell(OptionMenu::OptionItem* row) {
  vrx::ui::Item* root = row->GetItem();
  vrx::ui::Item* cells = root != nullptr ? root->Find("select_3", 1, false) : nullptr;
  if (cells == nullptr) return;
  vrx::ui::Item* items[3] = {cells->Find("text_0", 1, false), cells->Find("text_1", 1, false),
                             cells->Find("text_2", 1, false)};
  // All three cells must exist and be texts before the casts below; otherwise the row keeps the
  // places its layout gave it.
  for (vrx::ui::Item* item : items) {
    if (item == nullptr || item->GetTypeHash() != vrx::ui::kTextTypeHash) return;
  }
  const auto* left = static_cast<const vrx::ui::Text*>(items[0]);
  const auto* right = static_cast<const vrx::ui::Text*>(items[2]);
  const float leftEnd = left->translation.current.x + left->width;
  const float rightStart = right->translation.current.x - right->width;
  vmath::Vector3 place = items[1]->translation.current;
  // A left text at 100 that is 60 wide ends at 160, and a right one anchored at 500 that is 80
  // wide begins at 420, so the middle cell goes to 290. Only x is replaced; the other coordinates
  // stay.
  place.x = (leftEnd + rightStart) * 0.5f;
  items[1]->translation.Set(place);
}

void RowsApply(const OptionApply& apply, savedata::Manager* save) {
  // Rows that only store pass an empty function, and calling an empty std::function throws.
  if (apply) apply(save);
}

OptionParam RowsParam(int32_t kind, uint32_t textKey, uint32_t infoKey) {
  OptionParam param;
  param.kind = kind;
  param.textKey = textKey;
  param.infoKey = infoKey;
  return param;
}

// The reset of a byte row: the defaults' byte, then the row's apply step.
std::function<void(savedata::Manager*, const savedata::ConfigData&)> RowsByteReset(uint32_t offset, OptionApply apply) {
  return [offset, apply = std::move(apply)](savedata::Manager* save, const savedata::ConfigData& defaults) {
    // The byte is stored before the apply step runs, since that step takes its value from the save
    // data and not from an argument.
    WriteOptionByte(save, offset, RowsConfigByte(defaults, offset));
    RowsApply(apply, save);
  };
}

}  // namespace

// RowsTable is constexpr over constant arrays, so these tables are filled before any dynamic
// initialiser runs and code in other source files can use them during start-up.
const OptionLabelTable kOptionLabelsDifficulty = RowsTable(kRowsDifficulty);
const OptionLabelTable kOptionLabelsTextLanguage = RowsTable(kRowsTextLanguage);
const OptionLabelTable kOptionLabelsVoiceLanguage = RowsTable(kRowsVoiceLanguage);
const OptionLabelTable kOptionLabelsNavigation = RowsTable(kRowsNavigation);
const OptionLabelTable kOptionLabelsButtonPrompt = RowsTable(kRowsButtonPrompt);
const OptionLabelTable kOptionLabelsWindowMode = RowsTable(kRowsWindowMode);
const OptionLabelTable kOptionLabelsFrameRate = RowsTable(kRowsFrameRate);
const OptionLabelTable kOptionLabelsQuality3 = RowsTable(kRowsQuality3);
const OptionLabelTable kOptionLabelsQuality4 = RowsTable(kRowsQuality4);
const OptionLabelTable kOptionLabelsOffQuality3 = RowsTable(kRowsOffQuality3);
const OptionLabelTable kOptionLabelsDepthOfField = RowsTable(kRowsDepthOfField);
const OptionLabelTable kOptionLabelsAntiAliasing = RowsTable(kRowsAntiAliasing);

uint32_t OptionLabelKey(const OptionLabelTable& table, uint32_t value) {
  for (uint32_t i = 0; i < table.count; ++i) {
    if (table.entries[i].value == value) return table.entries[i].key;
  }
  return 0;
}

uint32_t OptionPromptGlyphFamily(uint32_t style) {
  for (const OptionLabel& entry : kRowsButtonPrompt) {
    // Styles 0 and 1 return 0 as well, so a caller cannot tell them from an unknown style by the
    // result.
    if (entry.value == style) return entry.glyphFamily;
  }
  return 0;
}

// ---- Settings ----

uint8_t ReadOptionByte(const savedata::SystemSaveData& data, uint32_t offset) { return RowsConfigByte(data.Config(), offset); }

void WriteOptionByte(savedata::Manager* save, uint32_t offset, uint8_t value) {
  // Writes without save data or past the block are dropped silently, which lets the handlers call
  // this without testing save themselves.
  if (save == nullptr || offset >= sizeof(savedata::ConfigData)) return;
  reinterpret_cast<uint8_t*>(&save->GetSystemData().Config())[offset] = value;
}

uint8_t ReadOptionField(const savedata::SystemSaveData& data, OptionField field) {
  const uint8_t byte = ReadOptionByte(data, field.offset);
  // The bit is a mask, not a bit number: mask 0x08 over a byte 0x18 gives 1, not 8, so toggles can
  // compare it with cell values of 0 and 1.
  return field.bit == 0 ? byte : static_cast<uint8_t>((byte & field.bit) != 0 ? 1 : 0);
}

void WriteOptionField(savedata::Manager* save, OptionField field, uint8_t value) {
  if (save == nullptr) return;
  if (field.bit == 0) {
    WriteOptionByte(save, field.offset, value);
    return;
  }
  // Several flags share one byte, so it is read, changed in one bit and written back whole.
  // Clearing 0x10 in 0x91 leaves 0x81 and the neighbouring flags as they were.
  const uint8_t byte = ReadOptionByte(save->GetSystemData(), field.offset);
  WriteOptionByte(save, field.offset, static_cast<uint8_t>(value != 0 ? (byte | field.bit) : (byte & ~field.bit)));
}

void ApplyOptionGraphics(savedata::Manager* save) {
  graphics::RenderQuality* quality = OptionRenderQuality();
  // Without a render quality or save data nothing is applied; a value the handler has already
  // stored stays stored.
  if (quality != nullptr && save != nullptr) graphics::ApplyGraphicsOption(quality[0], save->GetSystemData());
}

uint8_t OptionGraphicsDefault(uint32_t offset, int32_t presetIndex, const savedata::ConfigData& defaults) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::GraphicsPresetTable* presets = tables != nullptr ? tables->GetGraphicsPresetTable() : nullptr;
  const datatable::GraphicsPresetTableData* row = presets != nullptr ? presets->GetDefaultPreset(nullptr) : nullptr;
  // An index of -1, for an option outside the presets, fails this test and falls through to the
  // settings defaults, as does a missing table or row. The test also keeps the index inside the
  // preset's settings array.
  if (row != nullptr && presetIndex >= 0 && presetIndex < static_cast<int32_t>(datatable::GraphicsPresetTableData::kSettingCount)) {
    return row->settings[presetIndex];
  }
  return RowsConfigByte(defaults, offset);
}

// ---- Families ----

OptionParam MakeOptionSection(uint32_t sectionId) {
  OptionParam param;
  param.kind = OptionParam::kSeparator;
  // A section carries its small id in textKey, where other kinds of row carry the hash of a text
  // key.
  param.textKey = sectionId;
  return param;
}

// The three input paths share one rule: the stored byte stays within 0 to n. Reading clamps to n,
// a button moves by one step, and the mouse sets the step nearest to the pointer.
OptionParam MakeOptionGauge(uint32_t textKey, uint32_t infoKey, uint32_t offset, uint32_t steps, uint32_t defaultStep,
                            OptionApply apply) {
  OptionParam param = RowsParam(OptionParam::kGauge, textKey, infoKey);
  // A step count of 0 becomes 10, which also keeps the mouse handler from dividing by zero.
  const uint32_t n = steps != 0 ? steps : 10;
  param.onDisplay = [offset, n, defaultStep](OptionMenu::OptionItem* row, const savedata::SystemSaveData& data) {
    row->SetGaugeBaseIndex(defaultStep, n);
    // A stored value above n is shown as a full gauge; displaying does not correct the byte.
    row->SetGauge(std::min<uint32_t>(ReadOptionByte(data, offset), n), n, 0.0f);
  };
  param.onButton = [offset, n, apply](OptionMenu::OptionItem* row, int32_t button, const savedata::SystemSaveData& data,
                                      savedata::Manager* save) {
    // Buttons other than left and right give 0: the same value is written and applied again,
    // without a sound.
    const int32_t d = button == vrx::kPadLeft ? -1 : (button == vrx::kPadRight ? 1 : 0);
    const int32_t old = std::min<int32_t>(ReadOptionByte(data, offset), static_cast<int32_t>(n));
    // Left at step 0 stops here, before anything is written, applied or played.
    if (old + d < 0) return;
    // Right on a full gauge of 10 makes 11 and is cut back to 10. It is still stored and applied,
    // but the comparison below keeps it silent.
    const int32_t value = std::min(old + d, static_cast<int32_t>(n));
    WriteOptionByte(save, offset, static_cast<uint8_t>(value));
    RowsApply(apply, save);
    row->SetGauge(static_cast<uint32_t>(value), n, kRowsGaugeTime);
    if (value != old) sound::PlaySE(kRowsSoundChange);
  };
  param.onMouse = [offset, n, apply](OptionMenu::OptionItem* row, savedata::Manager* save, vrx::ui::MouseAction action,
                                     int32_t, OptionMenu::GaugeInfo gauge) {
    // Reacts to the held state and not to the press alone, so the gauge follows a drag. A gauge
    // without width has no step size to divide by.
    if ((action & vrx::ui::kMouseHeld) == 0 || gauge.width <= 0.0f || save == nullptr) return;
    const float step = gauge.width / static_cast<float>(n);
    // Rounds to the nearest step: on a gauge 200 wide with 10 steps, position 47 is 2.35 and gives
    // 2, position 51 is 2.55 and gives 3. The clamp catches a pointer dragged past either end.
    const int32_t value = std::clamp(static_cast<int32_t>(std::lround(gauge.position / step)), 0, static_cast<int32_t>(n));
    row->SetGauge(static_cast<uint32_t>(value), n, kRowsGaugeTime);
    // Compared before the write below, which would make both sides equal. A drag within one step
    // thus stays silent.
    if (value != ReadOptionByte(save->GetSystemData(), offset)) sound::PlaySE(kRowsSoundChange);
    WriteOptionByte(save, offset, static_cast<uint8_t>(value));
    RowsApply(apply, save);
  };
  param.onReset = RowsByteReset(offset, apply);
  return param;
}

// Display and mouse go through the two cell values, while a button flips the field between 0 and 1
// whatever the order of the cells.
OptionParam MakeOptionToggle(uint32_t textKey, uint32_t infoKey, OptionField field, const uint32_t labels[2],
                             const uint8_t cellValues[2], OptionApply apply) {
  OptionParam param = RowsParam(OptionParam::kChoice2, textKey, infoKey);
  // Callers such as GameToggle pass local arrays that are gone when the handlers run, and an array
  // parameter is only a pointer. The pairs give the lambdas copies of their own.
  const std::pair<uint32_t, uint32_t> keys{labels[0], labels[1]};
  const std::pair<uint8_t, uint8_t> values{cellValues[0], cellValues[1]};
  param.onDisplay = [field, keys, values](OptionMenu::OptionItem* row, const savedata::SystemSaveData& data) {
    const uint8_t value = ReadOptionField(data, field);
    const uint32_t shown[2] = {keys.first, keys.second};
    // A byte that matches neither value leaves both cells unselected.
    const bool selected[2] = {value == values.first, value == values.second};
    row->SetSelect2(shown, selected);
  };
  param.onButton = [field, apply](OptionMenu::OptionItem*, int32_t, const savedata::SystemSaveData& data,
                                  savedata::Manager* save) {
    // The direction of the button does not matter with two cells, and any value other than 0 turns
    // into 0.
    WriteOptionField(save, field, ReadOptionField(data, field) == 0 ? 1 : 0);
    sound::PlaySE(kRowsSoundChange);
    RowsApply(apply, save);
  };
  param.onMouse = [field, values, apply](OptionMenu::OptionItem*, savedata::Manager* save, vrx::ui::MouseAction action,
                                         int32_t cell, OptionMenu::GaugeInfo) {
    if ((action & vrx::ui::kMouseButtonDown) == 0 || cell < 0 || cell > 1) return;
    // Stores the value the cell stands for, not its index: where the left cell means 1, clicking
    // cell 0 writes 1.
    WriteOptionField(save, field, cell == 0 ? values.first : values.second);
    sound::PlaySE(kRowsSoundChange);
    RowsApply(apply, save);
  };
  param.onReset = [field, apply](savedata::Manager* save, const savedata::ConfigData& defaults) {
    if (save == nullptr) return;
    const uint8_t byte = RowsConfigByte(defaults, field.offset);
    uint8_t value = field.bit == 0 ? byte : static_cast<uint8_t>((byte & field.bit) != 0 ? 1 : 0);
    // A reset never switches mouse menu control on: it takes a confirmation of its own.
    if (field.offset == kRowsControlFlags && field.bit == kRowsMouseMenuBit) {
      // The result is 1 only when the default is on and the bit is on already. A default of off
      // still switches it off.
      value = static_cast<uint8_t>(value != 0 && ReadOptionField(save->GetSystemData(), field) != 0 ? 1 : 0);
    }
    WriteOptionField(save, field, value);
    RowsApply(apply, save);
  };
  return param;
}

OptionParam MakeOptionThreeChoice(uint32_t textKey, uint32_t infoKey, uint32_t offset, const uint32_t labels[3],
                                  const uint8_t cellValues[3], OptionApply apply) {
  OptionParam param = RowsParam(OptionParam::kChoice3, textKey, infoKey);
  // Gathers the arrays in one object that the lambdas can copy, as the pointers may refer to the
  // caller's locals.
  struct Cells {
    uint32_t keys[3];
    uint8_t values[3];
  };
  const Cells cells{{labels[0], labels[1], labels[2]}, {cellValues[0], cellValues[1], cellValues[2]}};
  param.onDisplay = [offset, cells](OptionMenu::OptionItem* row, const savedata::SystemSaveData& data) {
    const int32_t selectedCell = RowsCellOf(cells.values, 3, ReadOptionByte(data, offset));
    const bool selected[3] = {selectedCell == 0, selectedCell == 1, selectedCell == 2};
    row->SetSelect3(cells.keys, selected);
    // Comes after SetSelect3 because the place of the middle cell is worked out from the widths of
    // the two outer texts.
    RowsCentreMiddleCell(row);
  };
  param.onButton = [offset, apply](OptionMenu::OptionItem*, int32_t button, const savedata::SystemSaveData& data,
                                   savedata::Manager* save) {
    const uint8_t value = ReadOptionByte(data, offset);
    if (value <= 2 && (button == vrx::kPadRight || button == vrx::kPadLeft)) {
      // Left adds 2 instead of subtracting 1, so the sum never goes below zero: from 0 it gives 2,
      // from 1 it gives 0. The step goes through the values, so the cells must list them in cyclic
      // order, as {1, 2, 0} does, for right to move one cell to the right.
      WriteOptionByte(save, offset, static_cast<uint8_t>((value + (button == vrx::kPadRight ? 1 : 2)) % 3));
      RowsApply(apply, save);
    }
    sound::PlaySE(kRowsSoundChange);
  };
  param.onMouse = [offset, cells, apply](OptionMenu::OptionItem*, savedata::Manager* save, vrx::ui::MouseAction action,
                                         int32_t cell, OptionMenu::GaugeInfo) {
    if ((action & vrx::ui::kMouseButtonDown) == 0 || cell < 0 || cell > 2) return;
    WriteOptionByte(save, offset, cells.values[cell]);
    sound::PlaySE(kRowsSoundChange);
    RowsApply(apply, save);
  };
  param.onReset = RowsByteReset(offset, apply);
  return param;
}

// The carousel does not wrap: it stops at 0 and at maxValue, unlike the row of three cells.
OptionParam MakeOptionQuality(uint32_t textKey, uint32_t infoKey, uint32_t offset, uint8_t maxValue,
                              const OptionLabelTable& labels, int32_t presetIndex, bool anyOnIsLast) {
  OptionParam param = RowsParam(OptionParam::kCarousel, textKey, infoKey);
  param.onDisplay = [offset, labels](OptionMenu::OptionItem* row, const savedata::SystemSaveData& data) {
    row->SetSelectMultiple(OptionLabelKey(labels, ReadOptionByte(data, offset)));
  };
  param.onButton = [offset, maxValue](OptionMenu::OptionItem* row, int32_t button, const savedata::SystemSaveData& data,
                                      savedata::Manager* save) {
    // A stored byte above the limit counts as the limit: with a maximum of 2, a stored 5 moves
    // left to 1.
    const uint8_t value = std::min(ReadOptionByte(data, offset), maxValue);
    uint8_t next = value;
    if (button == vrx::kPadRight && value < maxValue) next = static_cast<uint8_t>(value + 1);
    if (button == vrx::kPadLeft && value > 0) next = static_cast<uint8_t>(value - 1);
    if (next == value) {
      sound::PlaySE(kRowsSoundRefuse);
    } else {
      sound::PlaySE(kRowsSoundChange);
      row->AnimateSelectMultiple(button);
    }
    // Also runs when the value did not move, which brings a byte that was above the maximum back
    // into range.
    WriteOptionByte(save, offset, next);
    ApplyOptionGraphics(save);
  };
  param.onArrowState = [offset, maxValue, anyOnIsLast](const savedata::SystemSaveData& data, bool& atFirst, bool& atLast) {
    const uint8_t value = std::min(ReadOptionByte(data, offset), maxValue);
    atFirst = value == 0;
    // With anyOnIsLast a value of 1 already counts as the last choice, even where maxValue is
    // higher.
    atLast = anyOnIsLast ? value != 0 : value == maxValue;
  };
  param.onReset = [offset, presetIndex](savedata::Manager* save, const savedata::ConfigData& defaults) {
    WriteOptionByte(save, offset, OptionGraphicsDefault(offset, presetIndex, defaults));
    ApplyOptionGraphics(save);
  };
  return param;
}

// Sets no reset handler; a caller whose row needs one adds it to the returned description, as
// GameDisplayWindow does.
OptionParam MakeOptionWindow(uint32_t textKey, uint32_t infoKey, OptionMenu::OptionListMenu* list, int32_t state,
                             std::function<void(OptionMenu::OptionItem*, const savedata::SystemSaveData&)> display) {
  OptionParam param = RowsParam(OptionParam::kWindow, textKey, infoKey);
  param.onDisplay = std::move(display);
  param.onDecide = [list, state]() {
    if (list == nullptr) return;
    // The list's input goes off before the window state is pushed, so the rows do not react while
    // the window takes over.
    list->SetInputEnable(false);
    sound::PlaySE(kRowsSoundDecide);
    list->PushWindowState(state);
  };
  return param;
}

void AddOptionPreview(OptionParam& param, OptionMenu::OptionListMenu* list, std::function<void()> sample) {
  // Replaces any decide handler the row had, so it belongs on rows whose factory leaves that
  // empty, as MakeOptionGauge does.
  param.onDecide = [list, sample = std::move(sample)]() {
    if (list != nullptr) list->SetInputEnable(true);
    if (sample) sample();
  };
}

OptionParam MakeOptionKey(uint32_t textKey, uint32_t infoKey, int32_t actionIconId, OptionMenu::OptionListMenu* list,
                          int32_t keyGroup) {
  OptionParam param = RowsParam(OptionParam::kKeyBinding, textKey, infoKey);
  param.onDisplay = [actionIconId](OptionMenu::OptionItem* row, const savedata::SystemSaveData&) {
    row->SetKeyConfigIcon(actionIconId);
  };
  param.onDecide = [list, keyGroup]() {
    if (list == nullptr) return;
    list->SetInputEnable(false);
    sound::PlaySE(kRowsSoundDecide);
    // Set before the capture state is pushed, so the group is in place when that state starts. A
    // group of -1 keeps whatever an earlier row left in the list.
    if (keyGroup >= 0) list->keyGroup = keyGroup;
    list->PushWindowState(OptionMenu::OptionListMenu::kStateKeyConfigOpen);
  };
  return param;
}

void EditOptionDisplay(const std::function<void(vrx::GraphicsSetting&)>& change) {
  vrx::RenderDevice* device = vrx::RenderDevice::GetInstance();
  if (device == nullptr || !change) return;
  // The change works on a copy, and the device's settings are replaced in one assignment once it
  // has returned. Fields the change does not touch keep their values.
  vrx::GraphicsSetting setting = device->GetSettings();
  change(setting);
  device->GetSettings() = setting;
}

// ---- Pages ----

namespace {

// A row of the general key page: its label, the glyph of its action and the key group it asks
// for (-1: the group stays as it is).
struct KeyPageRow {
  const char* label;
  int32_t icon;
  int32_t keyGroup;
};

// Stands in the icon column and marks a line as a heading; the key group of such a line is not
// read.
constexpr int32_t kKeyPageHeading = -2;
constexpr KeyPageRow kKeyPageRows[] = {
    {"TXT_STEAM_OPT_TEXT_KEY_CONFIG_GENERAL", kKeyPageHeading, 0},
    {"TXT_STEAM_OPT_TEXT_DECIDE", 900, -1},
    {"TXT_STEAM_OPT_TEXT_CANCEL", 901, -1},
    {"TXT_OPT_TEXT_FIELD_CONTROL", kKeyPageHeading, 0},
    {"TXT_OPT_TEXT_FIELD_ATTACK", 902, 1},
    {"TXT_OPT_TEXT_AVOID", 903, 1},
    {"TXT_OPT_TEXT_ENCOUNT", 908, 1},
    {"TXT_OPT_TEXT_CHARGE_ATTACK", 904, 1},
    {"TXT_OPT_TEXT_COMBINATION_ATTACK", 905, 1},
    {"TXT_OPT_TEXT_DASH", 906, 1},
    {"TXT_OPT_TEXT_LEADER_CHANGE", 907, 1},
    {"TXT_OPT_TEXT_CAMERA_RESET", 913, 1},
    {"TXT_OPT_TEXT_TARGET_LOCK", 914, 1},
    {"TXT_OPT_TEXT_ACTION", 915, 1},
    {"TXT_OPT_TEXT_BASIC_CONTROL", kKeyPageHeading, 0},
    {"TXT_OPT_TEXT_LOG_MENU", 916, 2},
    {"TXT_OPT_TEXT_MAP_MENU", 917, 2},
    {"TXT_OPT_TEXT_ITEM_MENU", 918, 2},
    {"TXT_OPT_TEXT_ARTS_MENU", 919, 2},
};

// The help key of a label: its first "_TEXT_" as "_INFO_".
uint32_t RowsInfoKey(const char* label) {
  // Holds 95 characters and the terminator. A longer label would be cut and hashed to a different
  // key, so new labels must stay below that.
  char key[96];
  std::snprintf(key, sizeof(key), "%s", label);
  // Both words have six characters, so they are swapped in place: "TXT_OPT_TEXT_AVOID" becomes
  // "TXT_OPT_INFO_AVOID". A label without the word keeps its own text and hash.
  if (char* at = std::strstr(key, "_TEXT_")) std::memcpy(at, "_INFO_", 6);
  return vrx::ComputeNameHash(key);
}

}  // namespace

void OptionMenu::OptionListMenu::SetupGeneralKeyPage(vrx::Array<OptionItemParam>& page) {
  page.PushBack(MakeOptionSection(9));
  for (const KeyPageRow& row : kKeyPageRows) {
    const uint32_t label = vrx::ComputeNameHash(row.label);
    if (row.icon == kKeyPageHeading) {
      OptionParam heading;
      // A heading inside the page is of another kind than the section above it and carries a
      // hashed text key instead of a section id.
      heading.kind = OptionParam::kKeySeparator;
      heading.textKey = label;
      page.PushBack(heading);
      continue;
    }
    page.PushBack(MakeOptionKey(label, RowsInfoKey(row.label), row.icon, this, row.keyGroup));
  }
}

void OptionMenu::OptionListMenu::SetupOptionItemParam() {
  // Emptied first, since the setup functions only append; a second call would otherwise double the
  // rows.
  for (vrx::Array<OptionItemParam>& list : paramLists) list.Clear();
  SetupGamePage(paramLists[kListGame]);
  SetupDisplayPage(paramLists[kListDisplay]);
  SetupGeneralKeyPage(paramLists[kListGeneralKey]);
  SetupOptionControlsPage(this, paramLists[kListControls]);
  SetupOptionGraphicsPage(this, paramLists[kListGraphics]);
}

}  // namespace tenvo::campmenu
