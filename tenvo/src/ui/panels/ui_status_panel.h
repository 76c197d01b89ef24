// The character status window of the camp and shop screens: name, level with its experience ring,
// HP, EP and CP with gauges, experience and thirteen parameters, in blocks chosen when it is built
// and stacked to fit. It compares too: the owner edits a snapshot of the character's status (say,
// equips a candidate item in it) and the panel shows the snapshot's values, green where they
// exceed the current status and red where they fall short.
#pragma once

#include <cstdint>

#include "battlestatus/battlestatus_record.h"

namespace vrx::ui {
class Item;
}

namespace tenvo::ui {

class CPGauge;
class HPGauge;

class StatusPanel {
 public:
  // Blocks of panelFlags.
  static constexpr int32_t kBlockLevel = 0x1;
  static constexpr int32_t kBlockExp = 0x2;
  static constexpr int32_t kBlockHp = 0x4;
  static constexpr int32_t kBlockEp = 0x8;
  static constexpr int32_t kBlockCp = 0x10;
  static constexpr int32_t kBlockParams = 0x20;
  static constexpr uint32_t kParamRowCount = 13;
  static constexpr int32_t kNoChara = 0xFFFF;

  struct ParamRow {
    vrx::ui::Item* row = nullptr;
    int32_t shown = 0;
  };

  StatusPanel() = default;
  StatusPanel(const StatusPanel&) = delete;
  StatusPanel& operator=(const StatusPanel&) = delete;
  // Deletes the gauges, and the root unless the owner attached it to a layout (which then
  // destroys it), and unregisters layoutId when it is set.
  ~StatusPanel();

  // Clones the template layout layoutId and stacks the chosen blocks from y 77, sizing the
  // window to them. False (logged) without the layout.
  bool Create(int32_t flags);
  // Shows the character and takes the snapshot. Without roster status only the name changes.
  void SetChara(int32_t newCharaId);
  // The snapshot becomes the character's current roster status.
  void SaveBaseStatus();
  // With compare, the snapshot's parameters and maxima against the current ones; without, the
  // current ones in white. Gauges and current values stay.
  void UpdateParams(bool compare);
  // Shows `value` in white, or with compare `other` coloured against `value`.
  void SetParamValue(uint32_t row, int32_t value, bool compare, int32_t other);
  // The stored value that parameter row `row` shows; 0 for a row past the last.
  static int32_t GetParamValue(const battle::Status& status, uint32_t row);

  vrx::ui::Item* root = nullptr;
  vrx::ui::Item* levelRoot = nullptr;
  vrx::ui::Item* windowItem = nullptr;
  int32_t layoutId = 0;
  HPGauge* hpGauge = nullptr;
  HPGauge* epGauge = nullptr;
  CPGauge* cpGauge = nullptr;
  battle::Status baseStatus;
  ParamRow paramRows[kParamRowCount];
  uint32_t paramRowCount = 0;
  int32_t panelFlags = 0;
  int32_t charaId = kNoChara;

 private:
  // The y below the parameter block's top at which it ends; 0 without parameters.
  float BuildParamRows(vrx::ui::Item* param);
};

inline constexpr char kMessageStatusPanelNoLayout[] = "StatusPanel: the layout %d cannot be made";
inline constexpr char kMessageStatusPanelMissingItem[] = "StatusPanel: the layout %d has no item %s";

}  // namespace tenvo::ui
