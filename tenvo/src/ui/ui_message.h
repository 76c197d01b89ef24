// The game's text windows: the dialogue message window, the speech balloons (popups) over their
// speakers, the subtitle belt and the animated effect message. This is what the message commands
// ask of them: option bits, text, the speaker and its colour, opening, closing and the window
// states a script waits on, the window's own voice, and the popup's look-ahead over the calls of
// the running function that sizes a balloon for the longest line its speaker says next. Drawing,
// the open and close animations and the player's input come with the game UI; until then a window
// finishes opening or closing on its next update.
#pragma once

#include <cstdint>
#include <functional>

#include "core/vrx_string.h"
#include "ui/ui_text_tag_parser.h"

namespace vrx::script {
class Script;
class Thread;
struct CallRecord;
}  // namespace vrx::script

namespace tenvo::chara {
class Actor;
}

namespace tenvo::ui {

// States of the message window, the popups and the subtitle.
struct WindowState {
  static constexpr uint32_t kIdle = 0;  // never opened
  static constexpr uint32_t kOpening = 1;
  static constexpr uint32_t kShowing = 2;
  static constexpr uint32_t kClosing = 3;
  static constexpr uint32_t kClosed = 4;
};

inline constexpr uint32_t kNoSpeaker = 0xFFFF;

// Each window parses the game tags of its own text, so the hooks land in the window showing it.
class MessageBase : public TextTagParser {
 public:
  // Option bits every window reads.
  static constexpr uint32_t kOptionNoLetterSound = 0x2;
  static constexpr uint32_t kOptionPlayerAdvance = 0x20;

  MessageBase() = default;
  MessageBase(const MessageBase&) = delete;
  MessageBase& operator=(const MessageBase&) = delete;
  // Stops the window's voice.
  virtual ~MessageBase();

  void ResetOptions() { options = 0; }
  void SetText(const char* text) { text_ = text != nullptr ? text : ""; }
  const char* GetText() const { return text_.CStr(); }
  // Opens the window for the speaker (none: no speaker), taking its id and text colour.
  void Open(const chara::Actor* speaker);
  // Fades out (closing) / closes at once, stopping the window's and the speaker's voices. Nothing
  // for a window that is not open.
  virtual void Close();
  virtual void Reset();
  // Stops the window's previous voice over 0.1 s and plays `voiceId` for no character, keeping
  // its handle.
  void PlayVoice(int32_t voiceId);
  // Once per frame: an opening window shows, a closing one closes.
  virtual void Update(float dt);

  uint32_t GetState() const { return state_; }
  // Opening or showing.
  bool IsOpen() const { return state_ == WindowState::kOpening || state_ == WindowState::kShowing; }
  // Opening, showing or closing.
  bool IsActive() const { return IsOpen() || state_ == WindowState::kClosing; }
  uint32_t GetSpeakerId() const { return speakerId_; }
  // The speaker's display name as the window shows it; empty without a speaker.
  const char* GetSpeakerName() const { return speakerName_.CStr(); }
  uint32_t GetTextColor() const { return textColor_; }
  int32_t GetVoiceHandle() const { return voiceHandle_; }

  // An emotion tag of the text becomes the pending emotion marker, shown with the page.
  void SetEmotion(int32_t id, int32_t flags) override {
    pendingEmotion = id;
    pendingEmotionFlags = flags;
  }

  uint32_t options = 0;
  // -1: none.
  int32_t pendingEmotion = -1;
  int32_t pendingEmotionFlags = 0;

 protected:
  void SetSpeaker(const chara::Actor* speaker);
  void StopVoices();

  vrx::String text_;
  uint32_t state_ = WindowState::kIdle;
  uint32_t speakerId_ = kNoSpeaker;
  vrx::StaticString<64> speakerName_;
  uint32_t textColor_ = 0;
  int32_t voiceHandle_ = -1;
};

// The dialogue window at the bottom of the screen.
class Message : public MessageBase {
 public:
  static constexpr uint32_t kOptionNoAutoAdvance = 0x8;
  // Takes the player's advance and auto-mode keys even while no script waits.
  static constexpr uint32_t kOptionAlwaysTakeInput = 0x8000;

  // -1 on an axis is that axis's default place.
  void SetPosition(float x, float y) {
    positionX = x;
    positionY = y;
  }

  float positionX = -1.0f;
  float positionY = -1.0f;
  // -1: none.
  float minimumWidth = -1.0f;
  float minimumHeight = -1.0f;
  // Seconds the window moves to its place when it opens; 0 or less places it at once.
  float moveTime = 0.0f;
  // -1 keeps the easing.
  int32_t easing = 0;
};

// A speech balloon over its speaker.
class Popup : public MessageBase {
 public:
  // Set once the balloon has finished (closed or reset); a new line clears it with the options.
  static constexpr uint32_t kOptionFinished = 0x20000;
  // What MeasureCallRecord answers.
  static constexpr int32_t kMeasureContinue = 4;
  // Look-ahead through calls of the same script stops this deep.
  static constexpr uint32_t kMaxMeasureDepth = 16;
  // The half-width column and the line of a measured text, in design pixels.
  static constexpr float kColumnWidth = 12.0f;
  static constexpr float kLineHeight = 24.0f;

  explicit Popup(const chara::Actor* speaker) { Bind(speaker); }

  // Takes the speaker's id and its current text colour.
  void Bind(const chara::Actor* speaker) { SetSpeaker(speaker); }
  // Shows the balloon with its text: the popup position preset of the UI is copied in and the
  // balloon is sized for the larger of its own text and the largest line the look-ahead measured.
  void Open();
  void Reset() override;
  void Update(float dt) override;
  bool IsFinished() const { return (options & kOptionFinished) != 0; }

  // The index of the first call record of the thread's running function that is group 5,
  // command 0 with the thread's argument count + 2 values and holds at some argument position a
  // literal string that is the same pooled string as the thread's argument there; -1 when none.
  static int32_t FindCallRecord(const vrx::script::Thread* thread);
  // Sizes the balloon for the lines the speaker `chrId` says next in the running function: from
  // the record FindCallRecord finds, the later records are measured up to the first that stops
  // the look-ahead, which becomes the look-ahead end. A popup still inside its look-ahead for the
  // same speaker is not measured again. Nothing when the running call has no record.
  void LookAhead(const vrx::script::Thread* thread, uint32_t chrId);
  // Measures one call record of the running function (see the .cpp for the answers); 4 goes on.
  static int32_t MeasureCallRecord(Popup* popup, const vrx::script::Thread* thread, const vrx::script::CallRecord& record);
  // The size of a text laid out in the balloon: the widest line in half-width columns and the
  // line count; tags ("<C5>", "<I12>", ...) take no room.
  static void MeasureText(const char* text, float* width, float* height);

  // The look-ahead's state, kept from one line to the next.
  uint32_t rememberedSpeaker = kNoSpeaker;
  uint32_t lookAheadEnd = 0;
  float largestWidth = 0.0f;
  float largestHeight = 0.0f;
  // Where and how large the balloon opened.
  float position[3] = {-1.0f, -1.0f, 0.0f};
  float width = 0.0f;
  float height = 0.0f;

 private:
  static int32_t Measure(Popup* popup, const vrx::script::Thread* thread, const vrx::script::Script& script,
                         const vrx::script::CallRecord& record, uint32_t depth);
};

// The subtitle belt of scenes.
class Subtitle : public MessageBase {
 public:
  static constexpr uint32_t kOptionFadeOut = 0x80000;

  void Close() override;
};

// A large animated text in the middle of the screen.
class EffectMessage {
 public:
  // States 6 (finished) and 7 (never shown) are idle.
  static constexpr int32_t kStateStart = 1;
  static constexpr int32_t kStateShowing = 2;
  static constexpr int32_t kStateFinished = 6;
  static constexpr int32_t kStateNone = 7;
  static constexpr float kDefaultDisplayTime = 2.0f;

  bool IsIdle() const { return state_ == kStateFinished || state_ == kStateNone; }
  int32_t GetState() const { return state_; }
  // Changes the state, telling the change callback the old state and the new one.
  void ChangeState(int32_t state);
  // Once per frame: a started text shows for the display time and then finishes; its position
  // then goes back to centred.
  void Update(float dt);

  vrx::String text;
  uint32_t options = 0;
  // -1: centred on that axis. Used for one show.
  float position[3] = {-1.0f, -1.0f, 0.0f};
  float displayTime = kDefaultDisplayTime;
  std::function<void(int32_t from, int32_t to)> onStateChange;

 private:
  int32_t state_ = kStateNone;
  float shown_ = 0.0f;
};

}  // namespace tenvo::ui
