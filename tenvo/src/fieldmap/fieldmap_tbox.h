// The treasure box behaviour of a map object (kind 5): its table row and the scenario flags that
// mark it opened, the look point through which the player examines it, its contents for the
// item-get dialog, and the states that open and close its lid.
#pragma once

#include <cstdint>

#include "core/vrx_array.h"
#include "core/vrx_state_machine.h"
#include "fieldmap/fieldmap_object_behavior.h"

namespace tenvo::datatable {
struct TBoxParam;
class TBoxTable;
}  // namespace tenvo::datatable

namespace tenvo::fieldmap {

class LookPoint;

// One line of a box's contents: an item and its count, or (item 0) an amount of mira.
struct TBoxContent {
  int32_t item = 0;
  int32_t count = 0;
  int32_t mira = 0;
};

class TBoxBehavior : public ObjectBehavior {
 public:
  enum State : int32_t { kStateWait = 0, kStateOpen = 1, kStateOpened = 2, kStateClose = 3, kStateCount };
  // Row letter 'M': the box is not opened before its contents are shown.
  static constexpr uint32_t kRowNoOpening = 0x4;

  explicit TBoxBehavior(ObjectActor* owner);

  void Update(float dt) override;
  // The box's look point follows the object's Disabled flag.
  void OnFlagsChanged(uint32_t oldFlags, uint32_t newFlags) override;

  // Binds the row and takes its opened, found and taken flags from the table (logged when it
  // gives none); a box without an opened flag, or one already opened, shows opened.
  void Setup(const datatable::TBoxTable& table, const datatable::TBoxParam* row);
  // Opening (state 1) and closing (state 3), from wherever the box stands.
  void Open() { states.Reset(kStateOpen); }
  void Close() { states.Reset(kStateClose); }
  // Appends the (item, count) pairs of the row, the alternative ones while its alternative flag is
  // set, and a mira line when the amount is not 0. Nothing without a row.
  void CollectContents(vrx::Array<TBoxContent>& list) const;
  int32_t GetState() const { return states.GetCurrentState(); }

  vrx::StateMachine<TBoxBehavior, kStateCount> states;
  const datatable::TBoxParam* param = nullptr;
  // The look point the player examines the box through; the field scene owns it. Null when none.
  LookPoint* lookPoint = nullptr;
  uint32_t openedFlag = 0;
  uint32_t foundFlag = 0;
  // Set together with the opened flag when the contents were taken; 0 none.
  uint32_t takenFlag = 0;
};

inline constexpr char kMessageTBoxFlags[] = "宝箱のフラグがおかしい(obj = %s)";

}  // namespace tenvo::fieldmap
