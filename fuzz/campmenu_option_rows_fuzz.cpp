// Random bytes as the settings record's 86 option bytes (a record the settings file held), shown
// and stepped by every option row family over every byte: each label comes from its table or is
// empty, nothing is read outside a table, a gauge stays within its steps, a carousel within its
// qualities, a three-choice byte above 2 is left as it is, and a reset never switches mouse menu
// control on.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "campmenu/option/campmenu_option_item.h"
#include "campmenu/option/campmenu_option_rows.h"
#include "fuzz_support.h"
#include "savedata/savedata_game_data.h"
#include "savedata/savedata_manager.h"

namespace {

using fuzz::Require;
using tenvo::campmenu::OptionMenu;
using tenvo::campmenu::OptionParam;
using tenvo::savedata::ConfigData;

std::unique_ptr<tenvo::savedata::Manager> g_save;

constexpr uint32_t kConfigSize = sizeof(ConfigData);
constexpr uint32_t kControlFlags = offsetof(ConfigData, control_flags);
constexpr int32_t kButtons[3] = {262, 260, 0};

uint8_t* Config() { return reinterpret_cast<uint8_t*>(&g_save->GetSystemData().Config()); }

// Shows the row, steps it with each button and resets it, keeping the byte within `limit`.
void Exercise(const OptionParam& param, uint32_t offset, uint32_t limit) {
  OptionMenu::OptionItem row(param, nullptr, false, nullptr);
  const uint8_t before = Config()[offset];
  for (int32_t button : kButtons) {
    if (param.onButton) param.onButton(&row, button, g_save->GetSystemData(), g_save.get());
    if (param.onArrowState) {
      bool atFirst = false;
      bool atLast = false;
      param.onArrowState(g_save->GetSystemData(), atFirst, atLast);
    }
    row.RefreshValue();
    if (param.kind == OptionParam::kChoice3 && before > 2) Require(Config()[offset] == before);
    if (param.kind != OptionParam::kChoice3 || before <= 2) Require(Config()[offset] <= limit);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
  fuzz::Start(argc, argv, 0);
  g_save = std::make_unique<tenvo::savedata::Manager>();
  tenvo::savedata::Manager::SetInstance(g_save.get());
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<uint8_t> bytes(data, data + size);
  bytes.resize(kConfigSize);
  for (uint32_t label = 0; label < kConfigSize; ++label) {
    const tenvo::campmenu::OptionLabelTable tables[] = {
        tenvo::campmenu::kOptionLabelsDifficulty,  tenvo::campmenu::kOptionLabelsTextLanguage,
        tenvo::campmenu::kOptionLabelsVoiceLanguage, tenvo::campmenu::kOptionLabelsNavigation,
        tenvo::campmenu::kOptionLabelsButtonPrompt, tenvo::campmenu::kOptionLabelsWindowMode,
        tenvo::campmenu::kOptionLabelsFrameRate,   tenvo::campmenu::kOptionLabelsQuality3,
        tenvo::campmenu::kOptionLabelsQuality4,    tenvo::campmenu::kOptionLabelsOffQuality3,
        tenvo::campmenu::kOptionLabelsDepthOfField, tenvo::campmenu::kOptionLabelsAntiAliasing};
    for (const auto& table : tables) {
      const uint32_t key = tenvo::campmenu::OptionLabelKey(table, bytes[label]);
      bool listed = key == 0;
      for (uint32_t i = 0; i < table.count; ++i) listed = listed || table.entries[i].key == key;
      Require(listed);
    }
  }
  const uint32_t labels[3] = {1, 2, 3};
  const uint8_t cells[3] = {0, 1, 2};
  const uint8_t toggleCells[2] = {1, 0};
  for (uint32_t offset = 0; offset < kConfigSize; ++offset) {
    std::memcpy(Config(), bytes.data(), kConfigSize);
    Exercise(tenvo::campmenu::MakeOptionGauge(1, 2, offset, 10, 5, nullptr), offset, 10);
    std::memcpy(Config(), bytes.data(), kConfigSize);
    Exercise(tenvo::campmenu::MakeOptionGauge(1, 2, offset, 20, 14, nullptr), offset, 20);
    std::memcpy(Config(), bytes.data(), kConfigSize);
    Exercise(tenvo::campmenu::MakeOptionThreeChoice(1, 2, offset, labels, cells, nullptr), offset, 2);
    std::memcpy(Config(), bytes.data(), kConfigSize);
    Exercise(tenvo::campmenu::MakeOptionQuality(1, 2, offset, 3, tenvo::campmenu::kOptionLabelsQuality4, -1), offset, 3);
    std::memcpy(Config(), bytes.data(), kConfigSize);
    Exercise(tenvo::campmenu::MakeOptionToggle(1, 2, {offset, 0}, labels, toggleCells, nullptr), offset, 255);
  }
  // Mouse menu control stays off through its row's reset.
  std::memcpy(Config(), bytes.data(), kConfigSize);
  Config()[kControlFlags] &= static_cast<uint8_t>(~0x1);
  const OptionParam mouseMenu = tenvo::campmenu::MakeOptionToggle(1, 2, {kControlFlags, 0x1}, labels, toggleCells, nullptr);
  ConfigData defaults{};
  tenvo::savedata::WriteConfigDefaults(reinterpret_cast<uint8_t*>(&defaults), false);
  mouseMenu.onReset(g_save.get(), defaults);
  Require((Config()[kControlFlags] & 0x1) == 0);
  return 0;
}
