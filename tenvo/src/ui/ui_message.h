// The game's text windows: the dialogue message window, the speech balloons (popups) over their
// speakers, the subtitle belt and the animated effect message. This is what the message commands
// ask of them: flag bits, text, the speaker and its colour, opening, closing and the window
// states a script waits on, the window's own voice, and the popup's look-ahead over the calls of
// the running function that sizes a balloon for the longest line its speaker says next. The
// dialogue window (ui_message_window.cpp) draws, types, waits for the player or the automatic
// advance and hides; the balloon and the belt still finish opening or closing on their next update.
#pragma once

#include <cstdint>
#include <functional>

#include "core/vrx_state_machine.h"
#include "core/vrx_string.h"
#include "core/vrx_tween.h"
#include "ui/ui_text_tag_parser.h"

namespace vrx::script {
class Script;
class Thread;
struct CallRecord;
}  // namespace vrx::script

namespace vrx::ui {
class Item;
class Layout;
class Text;
class Window;
}  // namespace vrx::ui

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
  // The flag word every window reads (`options`).
  static constexpr uint32_t kOptionNoSequence = 0x1;      // the whole page at once
  static constexpr uint32_t kOptionNoLetterSound = 0x2;   // silent typing (a voiced line)
  static constexpr uint32_t kOptionNoAdvanceSound = 0x4;  // the page closes without 10000
  static constexpr uint32_t kOptionNoSendIcon = 0x8;
  static constexpr uint32_t kOptionNoInput = 0x10;     // no input, no automatic advance, no hiding
  static constexpr uint32_t kOptionHideable = 0x20;    // the hide key may hide the window
  static constexpr uint32_t kOptionNoAuto = 0x40;      // the message-auto option does not apply
  static constexpr uint32_t kOptionOpen = 0x2000;      // opening or open
  static constexpr uint32_t kOptionClosing = 0x4000;
  // Sound effects of the showing state.
  static constexpr int32_t kSoundTyping = 10003;
  static constexpr int32_t kSoundAdvance = 10000;
  static constexpr int32_t kSoundAutoToggle = 1009;
  // The extended actions the showing state reads.
  static constexpr int32_t kActionAutoMessage = 71;
  static constexpr int32_t kActionNextMessage = 87;
  static constexpr int32_t kActionHideMessage = 72;
  static constexpr int32_t kActionConfirm = 20;
  // Waits of the automatic advance, in units of the game UI's automatic-advance unit.
  static constexpr float kAutoMinimumUnits = 1.8f;
  static constexpr float kAutoAfterVoiceUnits = 0.4f;
  static constexpr float kAutoPerLetterUnits = 0.14f;       // text language 0
  static constexpr float kAutoPerLetterOtherUnits = 0.07f;  // the other languages
  static constexpr float kHideFadeSeconds = 0.1f;

  MessageBase() = default;
  MessageBase(const MessageBase&) = delete;
  MessageBase& operator=(const MessageBase&) = delete;
  // Stops the window's voice.
  ~MessageBase() override;

  virtual void SetText(const char* text) { text_ = text != nullptr ? text : ""; }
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

  // The text element the window shows its page in; none for the windows without a layout.
  virtual vrx::ui::Text* GetTextItem() const { return nullptr; }
  // The mask's bits set (cleared), then ApplyFlags.
  virtual void SetFlags(uint32_t mask);
  virtual void ClearFlags(uint32_t mask);
  // The page's flags, pending emotion and voice go: a voice still playing stops over 0.1 s.
  virtual void ResetFlags();
  // Takes the frame's hide request: the window hides only while a script waits on the messages,
  // it is hideable, no script auto mode runs and it takes input. The answer is what it took.
  virtual bool SetHidden(bool request);
  // Pushes flag 0x1 to the text element's letter sequence.
  virtual void ApplyFlags(uint32_t mask);
  virtual bool ShowsFace() const { return false; }
  virtual void ApplyTextStyle(const chara::Actor* speaker, vrx::ui::Text* text);
  virtual void SetAlpha(float alpha);
  // The page icon; completes the page or closes it.
  virtual void ShowSendIcon() {}
  virtual void Advance() {}
  // The text element's notification: the typing sound unless the line is silent.
  void OnTextNotify();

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
  float GetElapsed() const { return elapsed_; }
  float GetAutoWaitUntil() const { return autoWaitUntil_; }
  const vrx::Tween<float>& GetHideFade() const { return hideFade_; }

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
  // Stops the window's own voice over 0.1 s when it still plays, and forgets it.
  void StopOwnVoice();
  // The shared showing state of the dialogue windows (see the .cpp).
  void UpdateShowing(bool first, float dt, chara::Actor* speaker, vrx::ui::Item* sendIcon, bool gated);
  bool ShouldAdvance(const chara::Actor* speaker);
  // All letters of the page are visible.
  bool AllLettersShown() const;

  vrx::String text_;
  uint32_t state_ = WindowState::kIdle;
  uint32_t speakerId_ = kNoSpeaker;
  vrx::StaticString<64> speakerName_;
  uint32_t textColor_ = 0;
  int32_t voiceHandle_ = -1;
  float elapsed_ = 0.0f;
  float autoWaitUntil_ = 0.0f;
  vrx::Tween<float> hideFade_;
  bool hideRequest_ = false;
};

// The dialogue window over resident layout 8: a nine-slice frame sized around the page, typed
// letter by letter, with a page icon once the page is complete. Without the layout's "window",
// "text" and "send_icon" it stays inert (logged once).
class Message : public MessageBase {
 public:
  static constexpr int32_t kLayoutId = 8;
  static constexpr uint32_t kLayoutGroups = 0x802;
  // Takes the player's advance and auto-mode keys even while no script waits.
  static constexpr uint32_t kOptionAlwaysTakeInput = 0x8000;
  static constexpr uint32_t kOptionFrameless = 0x10000;  // white text with a black outline
  static constexpr uint32_t kOptionCentred = 0x20000;
  static constexpr uint32_t kOptionFrameB = 0x40000;
  static constexpr uint32_t kOptionFrameC = 0x80000;
  static constexpr float kFadeSeconds = 0.2f;

  // The instance of layout 8, hidden, with the text set up.
  Message();
  // Releases the layout instance.
  ~Message() override;

  // The page, at the font size of the text-size option.
  void SetText(const char* text) override;
  // -1 on an axis centres the frame on that axis at the next Open; an open frame keeps its place
  // on screen under the new anchor.
  void SetPosition(float x, float y);
  // Sizes, places and styles the frame for the page and fades it in (at once when already open).
  // Nothing for an inert window.
  void Open(chara::Actor* speaker);
  void Close() override;
  void Reset() override;
  // One frame of the five-state machine.
  void Update(float dt) override;
  void ResetFlags() override;
  void ShowSendIcon() override;
  void Advance() override;
  void ApplyTextStyle(const chara::Actor* speaker, vrx::ui::Text* text) override;
  void SetAlpha(float alpha) override;
  vrx::ui::Text* GetTextItem() const override { return text_item_; }

  // While the message log is open the letters and the page icon's loop stand still.
  void SetPaused(bool paused);
  bool IsInert() const { return frame_ == nullptr || text_item_ == nullptr || sendIcon_ == nullptr; }
  chara::Actor* GetSpeaker() const { return speaker_; }
  vrx::ui::Layout* GetLayout() const { return layout_; }
  vrx::ui::Window* GetFrame() const { return frame_; }
  vrx::ui::Item* GetSendIcon() const { return sendIcon_; }

  float positionX = -1.0f;
  float positionY = -1.0f;
  // -1: none.
  float minimumWidth = -1.0f;
  float minimumHeight = -1.0f;
  // Seconds the frame glides to its new place; 0 or less places it at once.
  float moveTime = 0.0f;
  // -1 keeps the easing.
  int32_t easing = 0;
  // The widescreen anchor a caller forces; -1 derives it from the position.
  int32_t fixedAnchor = -1;

 private:
  static void StateIdle(Message* self, float dt);
  static void StateOpen(Message* self, float dt);
  static void StateShow(Message* self, float dt);
  static void StateClose(Message* self, float dt);
  // The anchor of a requested position: 8 both axes, 6 only x, 4 only y, 0 neither.
  static int32_t AnchorOf(float x, float y);
  // Text and page icon at the frame, at once or over the glide.
  void PlaceContents(float duration, int32_t glideEasing, int32_t anchor);
  void CloseSpeakerVoice();
  void CloseSpeakerMarkers();

  vrx::StateMachine<Message, 5> stateMachine_;
  vrx::ui::Layout* layout_ = nullptr;
  vrx::ui::Text* text_item_ = nullptr;
  vrx::ui::Window* frame_ = nullptr;
  vrx::ui::Item* sendIcon_ = nullptr;
  chara::Actor* speaker_ = nullptr;
  float textWidth_ = 0.0f;
};

// A speech balloon over its speaker.
class Popup : public MessageBase {
 public:
  // Set once the balloon was asked to close (or has closed); a new line clears it with the flags.
  static constexpr uint32_t kOptionCloseRequested = 0x20000;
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
  void Close() override;
  void Reset() override;
  void Update(float dt) override;
  // Its own bits come with the balloon: until then every bit goes.
  void ResetFlags() override;
  bool IsCloseRequested() const { return (options & kOptionCloseRequested) != 0; }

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
  // Set by Close: the belt is on its way out.
  static constexpr uint32_t kOptionCloseRequested = 0x80000;

  void Close() override;
  // Its own bits come with the belt: until then every bit goes.
  void ResetFlags() override;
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
