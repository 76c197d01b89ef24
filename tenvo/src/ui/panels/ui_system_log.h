// The HUD's system log: short lines of items obtained, tactical bonuses, CP and EP that slide into
// five rows of layout 28 ("log") and leave after their display time, and the announcement banner
// ("announce" of the same layout) that shows help entries, free texts, play records and map-jump
// spots one at a time.
// Game code anywhere queues entries; the game UI manager steps the log once per frame.
#pragma once

#include <cstdint>
#include <memory>

#include "core/templates/vrx_state_machine.h"
#include "core/math/vrx_math.h"

namespace vrx::ui {
class Item;
class Layout;
class Number;
class Sprite;
class Text;
}  // namespace vrx::ui

namespace tenvo::ui {

class SystemLog {
 public:
  static constexpr int32_t kLayoutId = 28;
  // Each queue holds at most this many entries; a push past it is refused with a message.
  static constexpr uint32_t kCapacity = 32;
  static constexpr uint32_t kTextCapacity = 2048;
  static constexpr uint32_t kRowCount = 5;

  // Entry kinds: the log's lines (0-3) and the banner's notices (4-7).
  static constexpr int32_t kKindItem = 0;
  static constexpr int32_t kKindTacticalBonus = 1;
  static constexpr int32_t kKindCP = 2;
  static constexpr int32_t kKindEP = 3;
  static constexpr int32_t kKindHelp = 4;
  static constexpr int32_t kKindText = 5;
  static constexpr int32_t kKindAchievement = 6;  // a play record reached
  static constexpr int32_t kKindMapJumpSpot = 7;

  // The layout's group mask while the log follows the menus' fade of bit 0x1, and after Close.
  static constexpr uint32_t kShownGroupMask = 0x801;
  static constexpr uint32_t kClosedGroupMask = 0x804;

  // Row motion: new lines slide in from kSlideFromX, lines are kPitch apart on y, a leaving line
  // moves kLeaveDistance right while it fades; every glide takes kGlideSeconds (quadratic out).
  static constexpr float kSlideFromX = -300.0f;
  static constexpr float kPitch = -50.0f;
  static constexpr float kLeaveDistance = 50.0f;
  static constexpr float kGlideSeconds = 0.2f;
  static constexpr int32_t kGlideEasing = 2;
  static constexpr float kDisplaySeconds = 2.0f;
  // Battle rewards are drawn on this render layer.
  static constexpr int32_t kBattleLayer = 15;
  // The turn-battle result dialog's states that hold battle-reward lines.
  static constexpr int32_t kFirstHoldingResultState = 2;
  static constexpr int32_t kLastHoldingResultState = 7;

  static constexpr int32_t kCPPicture = 146;
  static constexpr int32_t kEPPicture = 145;
  // Text-table keys of the CP and EP captions, by name hash.
  static constexpr uint32_t kCPCaptionHash = 0xA9BEB0AD;
  static constexpr uint32_t kEPCaptionHash = 0x021CAF8E;

  static constexpr int32_t kStateIdle = 0;
  static constexpr int32_t kStateShow = 1;

  // One row of the log: a copy of "item_template" and its members.
  struct Row {
    vrx::ui::Item* root = nullptr;
    vrx::ui::Item* item = nullptr;
    vrx::ui::Text* iconStr = nullptr;
    vrx::ui::Text* name = nullptr;
    vrx::ui::Number* num = nullptr;
    vrx::ui::Sprite* base = nullptr;
    vrx::ui::Sprite* get = nullptr;
    vrx::ui::Number* x = nullptr;
    vrx::ui::Item* tacticalBonus = nullptr;
    vrx::ui::Text* tacticalBonusName = nullptr;
    // The template's texture rectangles: cell (0, 0) of the plate and of the field/battle mark.
    vmath::Vector4 baseCell{0.0f, 0.0f, 0.0f, 0.0f};
    vmath::Vector4 getCell{0.0f, 0.0f, 0.0f, 0.0f};
    bool leaving = false;
    bool inUse = false;
  };

  // One queued notice, copied by value.
  struct Entry {
    int32_t kind = 0;
    // Item id (kind 0), amount (2, 3), help id (4), play-record index (6), map-jump spot id (7).
    int32_t a = 0;
    int32_t b = 0;  // count (kind 0)
    const char* bonusName = nullptr;  // kind 1; the battle table's text
    bool flag = false;  // kind 0: from a battle
    char text[kTextCapacity] = {};  // kind 5
    Row* row = nullptr;
    int32_t slot = -1;
    // Log lines: display time left; banner notices: time shown so far.
    float timer = 0.0f;
    int32_t state = 0;  // 0 waiting, 1 sliding in, 2 shown
    int32_t layer = -1;  // -1: the log layout's own
    // Arrival order over both queues.
    uint32_t sequence = 0;
  };

  // Entries in arrival order with a fixed room.
  class EntryArray {
   public:
    bool PushBack(const Entry& entry);
    void Erase(uint32_t index);
    void Clear() { count_ = 0; }
    uint32_t GetCount() const { return count_; }
    Entry& operator[](uint32_t index) { return entries_[index]; }
    Entry* begin() { return entries_; }
    Entry* end() { return entries_ + count_; }
    const Entry& operator[](uint32_t index) const { return entries_[index]; }

   private:
    Entry entries_[kCapacity];
    uint32_t count_ = 0;
  };

  // The announcement banner: the front notice of the banner queue plays its in-clip, holds and
  // plays its out-clip, waiting for map loads, visible fades, a faded-out "hide" and, except for
  // play records, story events and the log's closing.
  class Announce {
   public:
    static constexpr int32_t kStateIdle = 0;
    static constexpr int32_t kStateIn = 1;
    static constexpr int32_t kStateShow = 2;
    static constexpr int32_t kStateOut = 3;
    // A notice holds this long, or kBusyHoldSeconds while another one waits behind it.
    static constexpr float kHoldSeconds = 10.0f;
    static constexpr float kBusyHoldSeconds = 2.0f;
    static constexpr int32_t kSound = 1011;
    // The text's x beside the button or icon, and for a free text.
    static constexpr float kTextX = 127.0f;
    static constexpr float kFreeTextX = 65.0f;
    static constexpr uint32_t kFormatCapacity = 1024;

    // Finds "announce" and its members in the owner's layout and hides it.
    explicit Announce(SystemLog* owner);
    Announce(const Announce&) = delete;
    Announce& operator=(const Announce&) = delete;

    void Update(float dt) { machine_.Update(dt); }
    // Back to the idle state from any state.
    void Reset() { machine_.Reset(kStateIdle); }
    // A notice coming in or holding goes out now (its out-clip); nothing otherwise.
    void Leave() {
      const int32_t state = GetState();
      if (state == kStateIn || state == kStateShow) machine_.ChangeState(kStateOut);
    }
    // What Close and ClearLines do to a shown notice other than a play record: it is dropped (in
    // or holding) and the banner goes idle.
    void Interrupt();
    int32_t GetState() const { return machine_.GetCurrentState(); }

    vrx::ui::Item* announce = nullptr;
    vrx::ui::Text* text = nullptr;
    vrx::ui::Text* button = nullptr;
    vrx::ui::Sprite* playRecordIcon = nullptr;
    vrx::ui::Item* hide = nullptr;

   private:
    static void StateIdle(Announce* self, float dt);
    static void StateIn(Announce* self, float dt);
    static void StateShow(Announce* self, float dt);
    static void StateOut(Announce* self, float dt);
    // Whether the front notice may start now; orders the queue when only some kinds may.
    bool PickFront();
    // Fills the banner from the front notice; false when its row is missing.
    bool Fill(const Entry& entry);
    bool HideFadedOut() const;
    void PlayClip(const char* clip);
    void RestClipAtStart(const char* clip);
    bool IsClipPlaying(const char* clip) const;

    SystemLog* owner_ = nullptr;
    vmath::Vector4 iconCell_{0.0f, 0.0f, 0.0f, 0.0f};
    vrx::StateMachine<Announce, 4> machine_;
  };

  // Instantiates layout 28 (group mask 0x801, visible) and builds the five rows; without the
  // layout the log only queues.
  SystemLog();
  ~SystemLog();
  SystemLog(const SystemLog&) = delete;
  SystemLog& operator=(const SystemLog&) = delete;

  // One frame of the log's lines, then of the banner.
  void Update(float dt);

  // The pushes answer false when the queue is full (logged).
  // An item line; battle rewards pass fromBattle and layer kBattleLayer.
  bool PushEntry(int32_t itemId, int32_t count, bool fromBattle, int32_t layer);
  // A tactical bonus by its row in the battle table; an id outside the rows is logged and
  // nothing is queued.
  bool PushTacticalBonus(int32_t bonusId);
  // A CP (kKindCP) or EP (kKindEP) gain.
  bool PushGain(int32_t kind, int32_t amount);
  bool PushCP(int32_t amount) { return PushGain(kKindCP, amount); }
  bool PushEP(int32_t amount) { return PushGain(kKindEP, amount); }
  // Banner notices: a text (cut at 2047 bytes on a whole character), a help entry, a play record
  // reached and a newly usable map-jump spot.
  bool PushText(const char* text);
  bool PushHelp(int32_t helpId) { return PushNotice(kKindHelp, helpId); }
  bool PushPlayRecord(int32_t index) { return PushNotice(kKindAchievement, index); }
  bool PushAchievement(int32_t index) { return PushPlayRecord(index); }
  bool PushMapJumpSpot(int32_t spotId) { return PushNotice(kKindMapJumpSpot, spotId); }

  // Drops both queues, frees every row at once and returns to the idle state; the layout follows
  // the menus' fade again.
  void Clear();
  // Sets the closing flag (only play records are announced until Clear) and stops following the
  // menus' fade; the lines stay.
  void Close();
  // Drops the lines and frees the rows at once; the banner queue stays.
  void ClearLines();
  // Clears the closing flag and follows the menus' fade again (the shop's close).
  void ShowLayout();

  // Both queues together in arrival order: the count, entry i (null past the count), and taking
  // the oldest (false when none waits).
  uint32_t GetCount() const { return lines_.GetCount() + notices_.GetCount(); }
  const Entry* GetEntry(uint32_t i) const;
  bool Take(Entry* entry);

  const EntryArray& GetLines() const { return lines_; }
  const EntryArray& GetNotices() const { return notices_; }
  const Row& GetRow(uint32_t i) const { return rows_[i]; }
  int32_t GetState() const { return stateMachine_.GetCurrentState(); }
  vrx::ui::Layout* GetLayout() const { return layout_; }
  vrx::ui::Item* GetLogItem() const { return log_; }
  Announce& GetAnnounce() { return *announce_; }

  // The banner's closing flag: while set only play records are announced.
  uint8_t closed = 0;
  // Mirrors the layout's group mask (kept without a layout too).
  uint32_t layoutGroupMask = kShownGroupMask;

 private:
  static void StateIdle(SystemLog* self, float dt);
  static void StateShow(SystemLog* self, float dt);
  bool SetupRow(Row& row, Entry& entry, int32_t slot);
  void FreeRow(Row& row);
  void FreeAllRows();
  void SetGroupMask(uint32_t mask);
  bool Push(EntryArray& queue, Entry& entry);
  bool PushNotice(int32_t kind, int32_t a);
  // The queue and index of the oldest entry over both queues after skipping `skip` of them.
  bool Locate(uint32_t skip, const EntryArray** queue, uint32_t* index) const;
  // A battle-reward line stands still while the result dialog holds the rewards.
  static bool ResultHoldsRewards();

  vrx::ui::Layout* layout_ = nullptr;
  vrx::ui::Item* log_ = nullptr;
  vrx::ui::Item* items_ = nullptr;
  Row rows_[kRowCount];
  int32_t shownCount_ = 0;
  vrx::StateMachine<SystemLog, 2> stateMachine_;
  EntryArray lines_;
  // The banner's queue, kept here beside the lines so that both take part in the arrival order.
  EntryArray notices_;
  uint32_t nextSequence_ = 0;
  std::unique_ptr<Announce> announce_;
};

inline constexpr char kMessageTacticalBonusNotFound[] = "リザルト：タクティカルボーナステーブルが見つかりません(id = %d)";

}  // namespace tenvo::ui
