// The active voices: short voiced pop-up lines of the party that scripts, battle and field events
// ask for. Sixteen slots queue the requested voices (slot 0 is presented); Update walks slot 0's
// lines through a six-state machine that fills the pop-up windows, plays the lines' voices,
// records story lines in the save data's history and stands still while a story scene pauses it.
#pragma once

#include <cstdint>

#include "core/templates/vrx_array.h"
#include "core/templates/vrx_singleton.h"

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace tenvo {
struct ASyncLoadRequest;
}

namespace tenvo::datatable {
struct ActiveVoiceTableData;
}

namespace tenvo::activevoice {

class Manager : public vrx::Singleton<Manager> {
 public:
  static constexpr uint32_t kSlotCount = 16;
  static constexpr uint32_t kPopupCount = 3;
  // RequestByTrigger flag: request outside the running field as well.
  static constexpr uint32_t kTriggerAnywhere = 0x4;

  // Row kinds: story lines are recorded in the history; from kKindTrigger on a voice plays only
  // into an empty queue and gives way to any later request.
  static constexpr uint32_t kKindStory = 0;
  static constexpr uint32_t kKindBattleTalk = 1;
  static constexpr uint32_t kKindTrigger = 2;

  // Row flags.
  static constexpr uint32_t kRowVoiceOnly = 0x1;
  static constexpr uint32_t kRowNoFace = 0x2;
  static constexpr uint32_t kRowPlayedAtEnd = 0x8;
  static constexpr uint32_t kRowMouth = 0x10;
  static constexpr uint32_t kRowPriority = 0x20;
  static constexpr uint32_t kRowPlayerOut = 0x40;
  static constexpr uint32_t kRowEnemyOut = 0x80;
  static constexpr uint32_t kRowBackRow = 0x100;
  static constexpr uint32_t kRowNotLeader = 0x200;
  static constexpr uint32_t kRowLeader = 0x400;
  static constexpr uint32_t kRowConditional = 0x800;
  static constexpr uint32_t kRowSpeakerFirst = 0x1000;
  static constexpr uint32_t kRowStraight = 0x2000;

  // Scenario flags: a story scene pauses the voices; battle talk may be skipped.
  static constexpr uint32_t kPauseFlag = 49;
  static constexpr uint32_t kBattleTalkSkipFlag = 50;
  // The table bus whose voice carries the active voices.
  static constexpr int32_t kVoiceBus = 51;

  static constexpr float kStopFade = 0.2f;
  static constexpr float kPauseFade = 0.2f;
  static constexpr float kOpenTime = 0.2f;
  static constexpr float kCloseTime = 0.3f;
  static constexpr float kSecondsPerTextLine = 1.5f;
  static constexpr float kSecondsPerChar = 0.15f;
  static constexpr float kLayoutFade = 0.2f;

  // The pop-up layout and where it draws.
  static constexpr int32_t kLayoutId = 32;
  static constexpr uint32_t kLayoutGroupMask = 2049;
  static constexpr int32_t kBattleRenderLayer = 95;
  // The face pictures load into this resource group.
  static constexpr uint32_t kFaceLoadGroupMask = 8;
  // Texts of fewer lines than this are set large.
  static constexpr uint32_t kLargeTextLines = 3;

  enum State : int32_t { kIdle, kPrepare, kDelay, kShow, kPlay, kNext };
  enum PopupState : int32_t { kPopupIdle, kPopupLoad, kPopupOpen, kPopupShown, kPopupClose };

  struct Slot {
    int32_t id = 0;  // 0: free
    int32_t line = 0;
    float timeLeft = 0.0f;
    float delay = 0.0f;
    bool interrupt = false;
    bool recorded = false;
  };

  // One pop-up window.
  struct Popup {
    int32_t state = kPopupIdle;
    bool entered = true;
    bool inUse = false;
    bool ready = false;
    const datatable::ActiveVoiceTableData* row = nullptr;
    float opacity = 0.0f;
    float elapsed = 0.0f;
    float fadeFrom = 0.0f;
    char faceName[32] = {};
    // The window's items (the layout's "item" or a copy of it); null without the layout.
    vrx::ui::Item* window = nullptr;
    vrx::ui::Sprite* face = nullptr;
    vrx::ui::Text* text = nullptr;
    ASyncLoadRequest* faceRequest = nullptr;
  };

  // Answers the voice requests of the charas and the field (the combat link's voice entry) and
  // the field map's reset until it goes.
  Manager();
  ~Manager() override;
  Manager(const Manager&) = delete;
  Manager& operator=(const Manager&) = delete;

  // Queues the voice. False when the id has no row (warned), a voice of kKindTrigger or above
  // meets a busy queue, `check` is set and its scenario flags do not hold or its played flags are
  // all set, a conditional voice has no line to present, or (unless a priority voice, which drops
  // the last queued one) no slot is free.
  bool Request(int32_t id, bool check);
  // Queues one voice of the trigger kind, drawn from the field map's generator among the rows
  // whose first speaker stands where the row asks in the current party. Without
  // kTriggerAnywhere only on the running field (no event, no battle, scenario flag 1 clear).
  bool RequestByTrigger(uint32_t trigger, uint32_t flags);
  // Ends every queued voice; with `record` the story lines not yet heard go into the history
  // first and the voices' played flags are set.
  void EndAllRequests(bool record);
  void Reset() { EndAllRequests(false); }
  // The save image's part: the queued story voices (their current line a story line) and whether
  // slot 0's line is in the history already, into the save data.
  void StoreStoryVoices() const;
  // A map load's: every voice ends unrecorded, then the story voices the save data kept are
  // queued again without their checks (slot 0 keeps its recorded mark).
  void RequeueStoryVoices();
  // Per frame from the field map.
  void Update(float dt);
  // Builds the three pop-up windows over a new instance of the pop-up layout (the one built
  // before is released first). Without the layout or its items the lines still run, unseen.
  void SetupLayout();

  // The first slot showing the id, for id 0 the first in use; null when none.
  const Slot* FindSlot(int32_t id) const;
  // Whether a slot in use shows a line whose speaker is the chr id.
  bool IsCharaActive(uint32_t chrId) const;
  const Slot& GetSlot(uint32_t index) const { return slots_[index % kSlotCount]; }
  int32_t GetState() const { return state_; }
  const Popup& GetPopup(uint32_t index) const { return popups_[index % kPopupCount]; }
  // The pop-up the current line uses; -1 for none.
  int32_t GetCurrentPopup() const { return current_; }
  bool IsPaused() const { return paused_; }
  // The send icon that battle talk shows once a skip input has armed the skip.
  bool IsSendIconShown() const { return sendIconShown_; }
  vrx::ui::Layout* GetLayout() const { return layout_; }

 private:
  void SetState(int32_t state);
  void StepPopup(Popup& popup, float dt);
  void SetPopupState(Popup& popup, int32_t state);
  void ResetPopup(Popup& popup);
  void ClosePopup(int32_t index);
  void StepMachine(float dt);
  void EnterPrepare();
  void EnterShow();
  void EnterPlay();
  void EnterNext();
  void PlayLineVoices(const datatable::ActiveVoiceTableData& row);
  void StopVoices();
  void EndBattleTalkSound();
  void CutLine();
  void DropFirstSlot();
  // True on the frame a pause begins.
  bool UpdatePause();
  // Battle talk's skip input while scenario flag 50 allows it: the first press shows the send
  // icon, the next cuts the line (true).
  bool StepBattleTalkSkip();
  void SetSendIconShown(bool shown);
  void ReleaseLayout();
  void ReleaseFaceRequest(Popup& popup);
  void SetPopupText(Popup& popup);
  void UpdateLayout(bool pauseBegins);

  Slot slots_[kSlotCount];
  Popup popups_[kPopupCount];
  int32_t current_ = -1;
  int32_t state_ = kIdle;
  bool entered_ = true;
  vrx::Array<int32_t> playIds_;
  bool paused_ = false;
  bool skipArmed_ = false;
  bool battleTalkStarted_ = false;
  bool sendIconShown_ = false;
  vrx::ui::Layout* layout_ = nullptr;
  vrx::ui::Item* sendIcon_ = nullptr;
};

inline constexpr char kMessageNoActiveVoice[] = "アクティブボイスデータが見つかりません(id = %d)";

}  // namespace tenvo::activevoice
