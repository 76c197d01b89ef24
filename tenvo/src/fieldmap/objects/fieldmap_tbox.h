// The treasure box behaviour of a map object (kind 5): its table row and the scenario flags that
// mark it opened and found, the look point through which the player examines it, its contents
// for the item-get dialog, the states that open and close its lid, noticing the leader who comes
// in sight, its minimap icon, and its "eventoff_" meshes that events hide.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "fieldmap/objects/fieldmap_object_behavior.h"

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

// The contents of a box as the scripts read them; bit 0 of `flags` is set once a box filled it.
struct TBoxContents {
  static constexpr uint32_t kFlagFilled = 0x1;
  vrx::Array<TBoxContent> items;
  uint32_t flags = 0;
};

class TBoxBehavior : public ObjectBehavior {
 public:
  enum State : int32_t { kStateWait = 0, kStateOpen = 1, kStateOpened = 2, kStateClose = 3, kStateCount };
  // Row letter 'M': a monster box, which is not opened before its contents are shown.
  static constexpr uint32_t kRowNoOpening = 0x4;
  static constexpr uint32_t kRowMonster = kRowNoOpening;
  // Row letter 'V': noticing the box asks for no voice line.
  static constexpr uint32_t kRowNoVoice = 0x8;
  static constexpr int32_t kIconClosed = 408;
  static constexpr int32_t kIconOpened = 409;
  // Voice triggers of noticing a box and a monster box.
  static constexpr uint32_t kVoiceBox = 2;
  static constexpr uint32_t kVoiceMonsterBox = 3;
  // The leader notices a box within these reaches, from eye height.
  static constexpr float kNoticeHeight = 3.0f;
  static constexpr float kNoticeDistanceSquared = 400.0f;
  static constexpr float kEyeHeight = 1.6f;
  // Scenario flag 1 keeps the party from noticing anything.
  static constexpr uint32_t kFlagNoNotice = 1;

  // A static box logs and still works; a box made during a story event hides its event meshes.
  explicit TBoxBehavior(ObjectActor* owner);

  // The state machine; the waiting box looks out for the leader.
  void Update(float dt) override;
  // Every event hides the "eventoff_" meshes and holds the lid's clip; its end undoes both.
  void OnEventBegin(uint32_t kind, bool flag) override;
  void OnEventEnd(uint32_t kind, bool flag) override;
  // The box's look point follows the object's Disabled flag.
  void OnFlagsChanged(uint32_t oldFlags, uint32_t newFlags) override;
  // 0 while disabled; unless the minimap reveals everything, 0 until the box was found; then 409
  // once opened, else 408.
  int32_t GetMiniMapIconId() const override;
  bool HasMiniMapIcon() const override { return true; }

  // Binds the row and takes its opened, found and taken flags from the table (logged when it
  // gives none); a box without an opened flag, or one already opened, shows opened, else it gets
  // its look point. A monster box whose battle runs counts as opened. A static box is left alone.
  void Setup(const datatable::TBoxTable& table, const datatable::TBoxParam* row);
  // Opening (state 1) and closing (state 3), from wherever the box stands.
  void Open() { states.Reset(kStateOpen); }
  void Close() { states.Reset(kStateClose); }
  // Appends the (item, count) pairs of the row, the alternative ones while its alternative flag is
  // set, and a mira line when the amount is not 0, and marks the list filled. Nothing is
  // appended without a row.
  void CollectContents(TBoxContents& list) const;
  // The leader has noticed the box: a voice line unless the row says none, and the found flag.
  void CheckNotice();
  bool IsMonsterBox() const;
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
inline constexpr char kMessageStaticTBox[] = "宝箱が静的インスタンスです。正常に動作しません(obj = %s)";

}  // namespace tenvo::fieldmap
