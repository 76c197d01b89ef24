// The option rows' building blocks: the value-label tables, reading and writing a setting of the
// settings block, and the handler families (gauge, toggle, three choices, quality carousel, window,
// preview, key and display rows) as small factories of row descriptions. The option list's
// SetupOptionItemParam builds its pages from them.
#pragma once

#include <cstdint>
#include <functional>

#include "campmenu/option/campmenu_option_item.h"
#include "campmenu/option/campmenu_option_list.h"

namespace vrx {
struct GraphicsSetting;
}

namespace tenvo::campmenu {

// ---- Value labels ----

struct OptionLabel {
  uint32_t value = 0;
  uint32_t key = 0;
  // The pad glyph family the icon finder uses with this button-prompt style.
  uint32_t glyphFamily = 0;
};

struct OptionLabelTable {
  const OptionLabel* entries = nullptr;
  uint32_t count = 0;
};

// The label key of a value; 0 (an empty label) for a value without an entry.
uint32_t OptionLabelKey(const OptionLabelTable& table, uint32_t value);
// The glyph family of a button-prompt style; 0 for a style without an entry.
uint32_t OptionPromptGlyphFamily(uint32_t style);

extern const OptionLabelTable kOptionLabelsDifficulty;
extern const OptionLabelTable kOptionLabelsTextLanguage;
extern const OptionLabelTable kOptionLabelsVoiceLanguage;
extern const OptionLabelTable kOptionLabelsNavigation;
extern const OptionLabelTable kOptionLabelsButtonPrompt;
extern const OptionLabelTable kOptionLabelsWindowMode;
extern const OptionLabelTable kOptionLabelsFrameRate;
extern const OptionLabelTable kOptionLabelsQuality3;
extern const OptionLabelTable kOptionLabelsQuality4;
extern const OptionLabelTable kOptionLabelsOffQuality3;
extern const OptionLabelTable kOptionLabelsDepthOfField;
extern const OptionLabelTable kOptionLabelsAntiAliasing;

// ---- Settings ----

// A setting of the settings block: a byte, or one bit of it.
struct OptionField {
  uint32_t offset = 0;  // within savedata::ConfigData
  uint8_t bit = 0;      // 0: the whole byte
};

uint8_t ReadOptionByte(const savedata::SystemSaveData& data, uint32_t offset);
void WriteOptionByte(savedata::Manager* save, uint32_t offset, uint8_t value);
// The field's value: the byte, or 0/1 for a bit.
uint8_t ReadOptionField(const savedata::SystemSaveData& data, OptionField field);
void WriteOptionField(savedata::Manager* save, OptionField field, uint8_t value);

// Runs after a row stored a value; empty for rows that only store.
using OptionApply = std::function<void(savedata::Manager*)>;

// ---- Families ----

using OptionParam = OptionMenu::OptionItemParam;

// A section heading (kind 5) of a page; ids 1 to 13 pick its title.
OptionParam MakeOptionSection(uint32_t sectionId);
// A gauge of `steps` steps (10 or 20) over a byte with the mark at `defaultStep`.
OptionParam MakeOptionGauge(uint32_t textKey, uint32_t infoKey, uint32_t offset, uint32_t steps, uint32_t defaultStep,
                            OptionApply apply);
// Two cells over a byte (0/1) or a bit; `cellValues` are the values the left and right cells stand
// for.
OptionParam MakeOptionToggle(uint32_t textKey, uint32_t infoKey, OptionField field, const uint32_t labels[2],
                             const uint8_t cellValues[2], OptionApply apply);
// Three cells over a byte 0..2; `cellValues` are the values the cells stand for, left to right.
OptionParam MakeOptionThreeChoice(uint32_t textKey, uint32_t infoKey, uint32_t offset, const uint32_t labels[3],
                                  const uint8_t cellValues[3], OptionApply apply);
// A carousel of the graphics qualities 0..`maxValue` over a byte; `presetIndex` is its place among
// a graphics preset's values (-1: not in the presets). With `anyOnIsLast` every value but 0 counts
// as the last choice (depth of field).
OptionParam MakeOptionQuality(uint32_t textKey, uint32_t infoKey, uint32_t offset, uint8_t maxValue,
                              const OptionLabelTable& labels, int32_t presetIndex, bool anyOnIsLast = false);
// A row that opens one of the list's windows (state) on decide and shows its value by `display`.
OptionParam MakeOptionWindow(uint32_t textKey, uint32_t infoKey, OptionMenu::OptionListMenu* list, int32_t state,
                             std::function<void(OptionMenu::OptionItem*, const savedata::SystemSaveData&)> display);
// Makes a gauge row play a sample on decide and give the list its input back.
void AddOptionPreview(OptionParam& param, OptionMenu::OptionListMenu* list, std::function<void()> sample);
// A key-binding row of an action glyph; decide opens the key capture with the key group (-1: the
// list's group stays).
OptionParam MakeOptionKey(uint32_t textKey, uint32_t infoKey, int32_t actionIconId, OptionMenu::OptionListMenu* list,
                          int32_t keyGroup);
// Copies the render device's display settings, lets `change` edit one field and stores them back.
void EditOptionDisplay(const std::function<void(vrx::GraphicsSetting&)>& change);

// The graphics option a quality row applies: the render quality in force from the settings.
void ApplyOptionGraphics(savedata::Manager* save);
// The default of a graphics option: the default preset row's value, or the settings default when
// the table has no rows (or the option is not in the presets).
uint8_t OptionGraphicsDefault(uint32_t offset, int32_t presetIndex, const savedata::ConfigData& defaults);

// Where each of a graphics preset's nine values goes in the settings, in the preset's order.
extern const uint32_t kOptionPresetFields[9];
// The help key of a row label: the label with its first "_TEXT_" as "_INFO_".
uint32_t OptionInfoKeyOf(const char* label);
// The rows of the graphics page and of the controls page, headings included.
void SetupOptionGraphicsPage(OptionMenu::OptionListMenu* list, vrx::Array<OptionParam>& page);
void SetupOptionControlsPage(OptionMenu::OptionListMenu* list, vrx::Array<OptionParam>& page);

}  // namespace tenvo::campmenu
