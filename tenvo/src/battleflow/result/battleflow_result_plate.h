// One character plate of the result dialog: the experience count-up with its level-ups (and the HP
// and EP refill they bring), then each newly learned craft and each support ability reached. The
// tally fills it with a character and the values from before the battle; the dialog hands it one
// presentation at a time and waits until it is idle again. Also the field and voice services the
// dialog and its plates reach, which tests replace.
#pragma once

#include <cstdint>

#include "battlestatus/battlestatus_record.h"
#include "core/templates/vrx_array.h"
#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "ui/panels/ui_gauge.h"

namespace vrx::ui {
class Circle;
class Item;
class Layout;
class Number;
class Sprite;
class Text;
}  // namespace vrx::ui
namespace tenvo {
struct ASyncLoadRequest;
}

namespace tenvo::battle {

class ResultDialog;

// What the result dialog asks of the field map's effect controller and of the battle voices.
struct ResultWorld {
  // Plays `effect` in `slot` at a screen-space position; false when it did not start.
  bool (*playEffect)(uint32_t effect, int32_t slot, const vmath::Vector3& position) = nullptr;
  // Whether the effect of `slot` still plays; stops it; sets its HSV offset at once (a missing
  // slot is the controller's to report).
  bool (*effectAlive)(int32_t slot) = nullptr;
  void (*stopEffect)(int32_t slot) = nullptr;
  void (*setEffectHsv)(int32_t slot, const vmath::Vector3& hsv) = nullptr;
  // Asks for a battle voice line of `type` for the character (found on the field; none, nothing)
  // with `kind` (the craft's skill id).
  void (*requestVoice)(int32_t type, uint32_t chrId, int32_t kind) = nullptr;
  // Whether a line of `type` of the character (any with 0xFFFF) is still sounding; stops every
  // battle voice.
  bool (*voicePlaying)(int32_t type, uint32_t chrId) = nullptr;
  void (*stopVoices)() = nullptr;
};
// The field map's effect controller and the battle's voice requests.
extern const ResultWorld kFieldResultWorld;

class StatusPlate {
 public:
  static constexpr uint32_t kNoChara = 0xFFFF;
  static constexpr uint32_t kQueueCapacity = 8;
  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateExp = 1;
  static constexpr int32_t kStateCraftIn = 2;
  static constexpr int32_t kStateCraftHold = 3;
  static constexpr int32_t kStateCraftOut = 4;
  static constexpr int32_t kStateSupportIn = 5;
  static constexpr int32_t kStateSupportHold = 6;
  static constexpr int32_t kStateSupportOut = 7;
  static constexpr int32_t kLevelUpIdle = 0;
  static constexpr int32_t kLevelUpShow = 1;
  static constexpr float kSecondsPerExp = 0.05f;
  static constexpr float kMaxCountSeconds = 0.5f;
  static constexpr float kGaugeSeconds = 0.2f;
  static constexpr int32_t kCpMax = 200;
  static constexpr int32_t kTickSound = 40331;
  static constexpr int32_t kLevelUpSound = 40378;
  static constexpr int32_t kGetSound = 40364;
  static constexpr uint32_t kLevelUpEffect = 283;
  static constexpr uint32_t kGetEffect = 284;
  static constexpr int32_t kLevelUpSlotBase = 130;
  static constexpr int32_t kGetSlotBase = 134;
  static constexpr int32_t kVoiceLevelUp = 17;
  static constexpr int32_t kVoiceCraft = 18;
  // The face texture's load group.
  static constexpr uint32_t kFaceLoadGroup = 4;
  // Start flags that keep the level-up line quiet, and the one that lets it speak anyway.
  static constexpr uint32_t kStartQuietA = 0x8;
  static constexpr uint32_t kStartQuietB = 0x100000;
  static constexpr uint32_t kStartVoiced = 0x400000;

  // A learned craft of the queue: its skill id and the craft it replaced.
  using Craft = Status::CraftChange;

  // Binds the items under `root` ("0" to "3" of the dialog); a missing one stays inert. Empty,
  // both machines idle.
  StatusPlate(ResultDialog* dialog, vrx::ui::Layout* layout, vrx::ui::Item* root, int32_t index);
  ~StatusPlate();
  StatusPlate(const StatusPlate&) = delete;
  StatusPlate& operator=(const StatusPlate&) = delete;

  bool HoldsChara() const { return chrId != kNoChara; }
  // Empty and hidden: the face and its pending load released, the get panels hidden, idle entered
  // afresh, both queues emptied and every flag cleared.
  void Clear();
  // Shows the character with its values from before the battle (`before`); the count-up to its
  // roster record's values is set up but not started.
  void Setup(uint32_t chara, const Status& before);
  // The dialog's confirm skip; whether the plate ended a presentation.
  bool Skip();
  // The dialog's per-frame step while it shows: the machines, the gauges, the experience arc and
  // the face once loaded.
  void Update(float dt);
  void UpdateGauges(float dt, float gaugeSeconds);
  void UpdateExpGauge();
  // Sends the main machine to `state` (1 count-up, 2 crafts, 5 support abilities) as busy.
  void Present(int32_t state);
  int32_t LevelForCount() const;

  static void StateIdle(StatusPlate* plate, float dt);
  static void StateExp(StatusPlate* plate, float dt);
  static void StateCraftIn(StatusPlate* plate, float dt);
  static void StateCraftHold(StatusPlate* plate, float dt);
  static void StateCraftOut(StatusPlate* plate, float dt);
  static void StateSupportIn(StatusPlate* plate, float dt);
  static void StateSupportHold(StatusPlate* plate, float dt);
  static void StateSupportOut(StatusPlate* plate, float dt);
  static void StateLevelUp(StatusPlate* plate, float dt);

  ResultDialog* dialog = nullptr;
  const ResultWorld* world = &kFieldResultWorld;
  vrx::ui::Layout* layout = nullptr;
  vrx::ui::Item* root = nullptr;
  vrx::ui::Sprite* face = nullptr;
  vrx::ui::Number* expNumber = nullptr;
  vrx::ui::Circle* expGauge = nullptr;
  vrx::ui::Number* levelNumber = nullptr;
  vrx::ui::Item* levelUp = nullptr;
  vrx::ui::Item* craftGet = nullptr;
  vrx::ui::Text* craftName = nullptr;
  vrx::ui::Item* craftEffect = nullptr;
  vrx::ui::Item* supportGet = nullptr;
  vrx::ui::Text* supportName = nullptr;
  vrx::ui::Item* supportEffect = nullptr;
  ui::HPGauge hp;
  ui::HPGauge ep;
  ui::CPGaugeCircle cp;
  int32_t index = 0;
  uint32_t chrId = kNoChara;
  Status* status = nullptr;  // the roster record, not owned
  Status snapshot;
  vrx::TweenInt expCount;
  vrx::Tween<float> hpBlend;
  vrx::Tween<float> epBlend;
  vrx::FixedArray<Craft, kQueueCapacity> craftQueue;
  vrx::FixedArray<uint8_t, kQueueCapacity> supportQueue;
  ASyncLoadRequest* faceRequest = nullptr;
  bool faceApplied = false;
  bool busy = false;
  bool gaugesAnimating = false;
  bool levelUpVoiceRequested = false;
  bool craftVoiceRequested = false;
  vrx::StateMachine<StatusPlate, 8> stateMachine;
  vrx::StateMachine<StatusPlate, 2> levelUpMachine;

 private:
  void ReleaseFace();
  // Plays the effect in the slot at the anchor item's place on the screen.
  void PlayEffect(uint32_t effect, int32_t slot, const vrx::ui::Item* anchor);
  // The get panel of a craft or support ability: shown with its name; its presentation ended by a
  // skip (stopping a running effect first). Whether the skip ended it.
  void ShowGet(vrx::ui::Item* panel, vrx::ui::Text* name, const char* text, vrx::ui::Item* anchor);
  bool SkipGet(vrx::ui::Item* panel);
  void EndPresentation();
};

}  // namespace tenvo::battle
