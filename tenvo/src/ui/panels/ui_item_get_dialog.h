// The item-get dialog: hands the items and mira of a script or a treasure box to the inventory and
// the purse, shows the items as a list in its layout (UI layout 79) until the player confirms and
// then announces the mira in the message window; the UI manager steps it every frame and deletes
// it once it has finished.
#pragma once

#include <cstdint>
#include <vector>

#include "core/templates/vrx_state_machine.h"

namespace vrx::ui {
class Layout;
}

namespace tenvo::datatable {
struct ItemTableData;
}

namespace tenvo::ui {

// One line of the dialog: an item and its count, or (mira not 0) an amount of mira.
struct ItemGetEntry {
  int32_t item = 0;
  int32_t count = 0;
  int32_t mira = 0;
};

class ItemGetDialog {
 public:
  // Refuse the whole list when an item would go over what may be carried of it.
  static constexpr uint32_t kOptionCheckLimit = 0x1;
  static constexpr int32_t kLayoutId = 79;
  // Added to the group mask of the dialog's layout.
  static constexpr uint32_t kLayoutGroup = 0x800;
  static constexpr float kRowHeight = 40.0f;
  // The confirm action and its pressed-this-frame bit.
  static constexpr int32_t kActionConfirm = 20;
  static constexpr uint8_t kInputPressed = 0x1;
  static constexpr int32_t kSoundOpen = 10009;
  static constexpr int32_t kSoundConfirm = 10000;
  static constexpr int32_t kSoundRefused = 10019;
  // The message window's flags for the dialog's texts: the whole page at once, and the player's
  // input even without a waiting script.
  static constexpr uint32_t kMessageFlags = 0x8001;
  // Rows are kRowHeight apart; the window is that per row plus its frame.
  static constexpr float kWindowFrameHeight = 90.0f;
  // "kakeru" moves this far left per digit of the largest count beyond two.
  static constexpr float kDigitWidth = 20.0f;
  // Item flag of a shown row.
  static constexpr uint32_t kRowFlag = 0x10;

  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateOpening = 1;
  static constexpr int32_t kStateShown = 2;
  static constexpr int32_t kStateClosing = 3;
  static constexpr int32_t kStateRefused = 4;
  static constexpr int32_t kStateMira = 5;
  static constexpr int32_t kStateFinished = 6;
  static constexpr int32_t kStateCount = 7;

  // `layout` is the dialog's hidden instance of layout 79 (null when it could not be made); the
  // dialog releases it.
  explicit ItemGetDialog(vrx::ui::Layout* layout);
  ~ItemGetDialog();
  ItemGetDialog(const ItemGetDialog&) = delete;
  ItemGetDialog& operator=(const ItemGetDialog&) = delete;

  // Gives the entries to the inventory and the purse, builds one row per item with a table row
  // ("アイテムが見つかりません(id = %d)" for the others) in place of any earlier rows, and opens.
  // With kOptionCheckLimit the counts of one id are summed over the entries; an item that cannot
  // take its sum refuses the whole list: nothing is given, the message window says
  // "TXT_ITEM_GET_NUM_OVER" and the answer is false. False and finished when there is nothing to
  // show and no mira; mira alone shows only the mira message and answers true.
  bool Open(const ItemGetEntry* entries, uint32_t count, uint32_t options);
  // One frame: opening plays the clip "in", the shown list waits for the confirm action, closing
  // plays "out", then the mira message (when mira was given) runs until the message window is
  // idle or closed. `confirm` holds the confirm action's state bits this frame.
  void Update(float dt, uint8_t confirm);
  bool IsFinished() const { return stateMachine.GetRequestedState() == kStateFinished; }
  int32_t GetState() const { return stateMachine.GetCurrentState(); }
  const std::vector<ItemGetEntry>& GetEntries() const { return entries_; }
  uint32_t GetRowCount() const { return rowCount_; }

  vrx::ui::Layout* layout = nullptr;
  // The mira of the request, every mira entry added; 0 when none.
  int32_t mira = 0;
  vrx::StateMachine<ItemGetDialog, kStateCount> stateMachine;

 private:
  static void StateOpening(ItemGetDialog* self, float dt);
  static void StateShown(ItemGetDialog* self, float dt);
  static void StateClosing(ItemGetDialog* self, float dt);
  static void StateRefused(ItemGetDialog* self, float dt);
  static void StateMira(ItemGetDialog* self, float dt);
  // Plays the clip on the first frame of a state and answers whether it is still playing after.
  bool ClipRunning(const char* clip);
  // False when an item of the entries cannot take the sum of its counts (the refusal shown).
  bool CheckLimits(const ItemGetEntry* entries, uint32_t count, uint32_t options);
  // A copy of "item_template" for the item, shown at `offset` below the first row in "items".
  void AddRow(const datatable::ItemTableData* row, int32_t count, float offset, int32_t digits);
  // Drops the rows of an earlier request.
  void ClearRows();
  // Sizes and places the list for several rows, or fills the help panel for one.
  void PlaceList();

  std::vector<ItemGetEntry> entries_;
  uint32_t rowCount_ = 0;
  uint8_t confirm_ = 0;
};

inline constexpr char kMessageItemNotFound[] = "アイテムが見つかりません(id = %d)";

// Shows `text` in the game's message window the way the dialog's notices do: centred, minimum
// size cleared, the whole page at once, taking the player's input, without speaker.
void ShowNoticeMessage(const char* text);
// The message window is idle or closed (or there is none).
bool IsNoticeMessageDone();

}  // namespace tenvo::ui
