// The battle's result dialog: what the party gained (experience with level-ups, learned crafts,
// support abilities, sepith with the overkill bonus, items). The record and what the field, the
// HUD and the message log read are defined here: the state it is in and the one it is about to
// enter. While it shows the result (states 3 to 6) the message log opens on its battle-result
// page; while it is in or about to enter states 2 to 7 the HUD's log holds the battle-reward
// lines. Its layout side, its states, the tally and its panel and plates are defined with the
// battle flow (battleflow/result/), marked so below.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"

namespace tenvo::savedata {
struct BattleResultChara;
}
namespace vrx::ui {
class Item;
class Layout;
class Text;
}  // namespace vrx::ui

namespace tenvo::battle {

class OverkillPanel;
class StatusPlate;
struct Status;

class ResultDialog {
 public:
  static constexpr int32_t kFirstResultState = 3;
  static constexpr int32_t kLastResultState = 6;
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateHudOut = 1;
  static constexpr int32_t kStateIn = 2;
  static constexpr int32_t kStateExp = 3;
  static constexpr int32_t kStateLevelUpVoice = 4;
  static constexpr int32_t kStateCraft = 5;
  static constexpr int32_t kStateSupport = 6;
  static constexpr int32_t kStateOut = 7;
  static constexpr int32_t kStateCount = 8;
  static constexpr int32_t kNoState = -1;
  static constexpr int32_t kLayoutId = 20;
  static constexpr uint32_t kGroups = 0x8A1;
  static constexpr uint32_t kPlateCount = 4;
  static constexpr uint32_t kMaxGainedItems = 64;
  static constexpr uint32_t kMaxLevelUpVoices = 4;
  // A voice query about any character.
  static constexpr uint32_t kNoVoiceChara = 0xFFFF;
  // Bits of resultFlags: a level rose; a plate received a learned craft; a support level rose.
  static constexpr uint32_t kResultLevelUp = 0x1;
  static constexpr uint32_t kResultCraft = 0x2;
  static constexpr uint32_t kResultSupport = 0x4;

  struct GainedItem {
    uint32_t itemId = 0;
    uint32_t count = 0;
  };

  ResultDialog() = default;
  ResultDialog(const ResultDialog&) = delete;
  ResultDialog& operator=(const ResultDialog&) = delete;

  bool IsShowingResult() const { return state >= kFirstResultState && state <= kLastResultState; }
  // The current or the requested state lies in [first, last].
  bool IsInOrEntering(int32_t first, int32_t last) const {
    return (state >= first && state <= last) || (nextState >= first && nextState <= last);
  }
  // Open or about to open.
  bool IsShowing() const { return IsInOrEntering(kStateIn, kStateOut); }

  // Whether the dialog may open: the save work's battle record holds something to show.
  static bool IsAllowed();

  // Asks for `next` at the dialog's next frame; asking it in (state 2) starts the running timer.
  void Request(int32_t next) {
    nextState = next;
    if (next == kStateIn && runningTimer < 0.0f) runningTimer = 0.0f;
  }
  // The state is entered afresh at the next frame, even when it is the current one.
  void Restart(int32_t next) {
    state = kNoState;
    Request(next);
  }
  // Work asked for from below the battle flow, done by the dialog's next frame.
  // An event starts while the result shows or is about to: it closes and its record is dropped.
  static constexpr uint8_t kPendingEventClose = 0x1;
  // A battle or event start: the HUD's plates come back.
  static constexpr uint8_t kPendingPlatesBack = 0x2;
  // A map loads: the dialog releases what it showed (ReleaseResources).
  static constexpr uint8_t kPendingRelease = 0x4;
  // Asked by the field when a map loads.
  void RequestRelease() { pending |= kPendingRelease; }

  // ---- Defined with the battle flow (battleflow/result/battleflow_result_dialog.cpp) ----
  // Makes the layout (hidden), its plates and its panel; false, the dialog without a layout,
  // when the layout cannot be made. The states run either way.
  bool Create();
  // Releases the plates, the panel and the layout.
  void Destroy();
  // The state machine's step; while it shows, the plates' steps; the panel's step.
  void Update(float dt);
  // Opens the dialog (state 2) when the record holds something and it is not showing already.
  void Open();
  // A map loads: plates cleared, panel reset, state 0 entered afresh, the layout hidden and every
  // per-opening value cleared.
  void ReleaseResources();
  // The message-log key opens the message log over the dialog; whether it did.
  bool CheckMessageLogShortcut();
  // A battle starts with `flags`: a showing dialog closes, one sliding the HUD out slides it back.
  void OnBattleStart(uint32_t flags);
  // The wait mode: the battle flow or a waiting script opened the dialog; confirm skips and no
  // end hook runs.
  void SetWaitMode();
  // The calm field the dialog opens on by itself.
  bool IsCalm() const;

  // ---- The tally (battleflow/result/battleflow_result_tally.cpp) ----
  // Turns the battle record into the party's gains once per opening, fills the plates and the
  // panel, writes the result log and resets the record.
  void ApplyResult();
  // The experience `status` gains from the record's defeated enemies and SPOM entries at the
  // tactical rate `rate` (tenths); `reserve` applies the reserve rate.
  static int32_t ComputeExp(const Status& status, int32_t rate, bool reserve);

  int32_t state = 0;
  int32_t nextState = 0;
  int32_t framesInState = 0;
  float timeInState = 0.0f;
  // The wait mode (confirm skips, no end hook) and the shown "skip" mark.
  uint8_t showing = 0;
  uint8_t skip = 0;
  // What CloseWindows and the battle start left for the next frame (kPending*).
  uint8_t pending = 0;
  // Neither opens by itself nor on request while set (a battle that ends without a result).
  bool blocked = false;
  // Seconds since the dialog was asked in; negative while it is not running.
  float runningTimer = -1.0f;
  // The calm time toward the automatic opening.
  float autoOpenTimer = 0.0f;
  uint32_t resultFlags = 0;
  uint32_t startFlags = 0;
  vrx::FixedArray<GainedItem, kMaxGainedItems> gainedItems;
  vrx::FixedArray<uint32_t, kMaxLevelUpVoices> levelUpVoiceQueue;

  // The layout side; null without the layout (owned).
  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* result = nullptr;
  vrx::ui::Item* title = nullptr;
  vrx::ui::Item* statusPlates = nullptr;
  vrx::ui::Item* skipItem = nullptr;
  vrx::ui::Item* base = nullptr;
  vrx::ui::Text* bonusNumber = nullptr;
  OverkillPanel* panel = nullptr;           // owned
  StatusPlate* plates[kPlateCount] = {};    // owned
};

}  // namespace tenvo::battle
