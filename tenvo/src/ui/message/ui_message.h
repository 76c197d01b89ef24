// The game's text windows: the dialogue message window, the speech balloons (popups) over their
// speakers, the subtitle belt and the animated effect message. This is what the message commands
// ask of them: flag bits, text, the speaker and its colour, opening, closing and the window
// states a script waits on, the window's own voice, and the popup's look-ahead over the calls of
// the running function that sizes a balloon for the longest line its speaker says next. The
// dialogue window (ui_message_window.cpp) draws, types, waits for the player or the automatic
// advance and hides; the balloon (ui_message_popup.cpp) is laid out over its speaker; the belt
// (ui_message_subtitle.cpp) shows centred lines with the speaker's name and face; the effect
// message (ui_message_effect.cpp) types one large line over a layout loaded for it.
#pragma once

#include <cstdint>
#include <functional>

#include "core/templates/vrx_state_machine.h"
#include "core/text/vrx_string.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "ui/message/ui_text_tag_parser.h"

namespace vrx {
class Texture;
}

namespace vrx::script {
class Script;
class Thread;
struct CallRecord;
}  // namespace vrx::script

namespace vrx::ui {
class Item;
class Layout;
class Sprite;
class Text;
class Window;
}  // namespace vrx::ui

namespace tenvo {
struct ASyncLoadRequest;
}

namespace tenvo::chara {
class Actor;
}

namespace tenvo::ui {

class SubtitleFace;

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
  // The speaker's lip-synced voice stops and its mouth stops flapping; then the window's own voice.
  void EndSpeakerVoice(chara::Actor* speaker);
  // Stops the window's own voice over 0.1 s when it still plays, and forgets it.
  void StopOwnVoice();
  // The shared showing state of the dialogue windows (see the .cpp).
  void UpdateShowing(bool first, float dt, chara::Actor* speaker, vrx::ui::Item* sendIcon, bool gated);
  bool ShouldAdvance(const chara::Actor* speaker);
  // All letters of the page are visible.
  bool AllLettersShown() const;
  // The rest of the page at once, without its pauses.
  void ShowWholePage();
  // The page icon's loop clip and its fade-in over 0.1 s, unless it shows already.
  static void FadeInSendIcon(vrx::ui::Layout* layout, vrx::ui::Item* icon, const char* clip);
  // The face tags and commands through the speaker's face controller, else the defaults.
  const char* ParseSpeakerFaceTags(chara::Actor* speaker, const char* text);
  const char* ParseSpeakerFaceCommand(chara::Actor* speaker, const char* text);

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

// A speech balloon over its speaker on resident layout 6: fifteen frame pieces with a tail toward
// the speaker, a name plate, a live face portrait from an off-screen screen, the page icon and the
// page. It is sized ahead for the lines its speaker says next (the look-ahead over the calls of
// the running function), opens on the speaker's side facing the camera and stays on screen.
// Without layout 6 it keeps only its states and measures with the column estimate.
class Popup : public MessageBase {
 public:
  static constexpr int32_t kLayoutId = 6;
  static constexpr uint32_t kLayoutGroups = 0x802;
  // The flag word's balloon bits.
  static constexpr uint32_t kOptionFollow = 0x2000;      // the anchor is projected every frame
  static constexpr uint32_t kOptionFollowHead = 0x4000;  // and the head measured every frame
  static constexpr uint32_t kOptionFace = 0x8000;        // face portrait (tags K and k)
  static constexpr uint32_t kOptionMonoFace = 0x10000;   // a mono-tone copy of the face as well
  // Set by every Close; the UI manager counts the popup busy until it is set.
  static constexpr uint32_t kOptionCloseRequested = 0x20000;
  static constexpr uint32_t kOptionNoTail = 0x40000;
  static constexpr uint32_t kOptionNoFrame = 0x80000;
  static constexpr uint32_t kOptionNoNamePlate = 0x100000;
  static constexpr uint32_t kOptionDarkSkin = 0x200000;  // pieces 190 texels lower, white text
  static constexpr uint32_t kOptionStay = 0x400000;      // Close only records the request
  // The fifteen pieces under "popup"; tail t (1-4) is piece kFirstTailPiece - 1 + t.
  static constexpr int32_t kPieceCount = 15;
  static constexpr int32_t kFirstTailPiece = 11;
  static constexpr const char* kPieceNames[kPieceCount] = {
      "left_top",         "left_bottom",         "right_top",           "right_bottom",
      "stretch_left_top", "stretch_left_bottom", "stretch_right_top",   "stretch_right_bottom",
      "stretch_center",   "stretch_center_left", "stretch_center_right", "toge_left_top",
      "toge_left_bottom", "toge_right_top",      "toge_right_bottom"};
  static constexpr float kFaceSize = 384.0f;
  static constexpr float kDarkSkinShift = 190.0f;
  static constexpr float kFadeSeconds = 0.2f;
  static constexpr float kSendIconFade = 0.1f;
  // Name plate text colour.
  static constexpr float kNameColor[3] = {1.0f, 0.9764706f, 0.70980394f};
  // What MeasureCallRecord answers: 4 goes on; 0 another speaker, 1 another command, 2 another
  // function (or calls too deep), 3 control flow stop the look-ahead there.
  static constexpr int32_t kMeasureContinue = 4;
  // Look-ahead through calls of the same script stops this deep.
  static constexpr uint32_t kMaxMeasureDepth = 16;
  // The half-width column and the line of the estimate without layout 6, in design pixels.
  static constexpr float kColumnWidth = 12.0f;
  static constexpr float kLineHeight = 24.0f;

  // The instance of layout 6, hidden, with its text, measuring copy and pieces.
  explicit Popup(chara::Actor* speaker);
  // Gives the face screen back, closes the speaker's markers and releases the layout.
  ~Popup() override;

  // Takes the speaker, its id and its current text colour.
  void Bind(chara::Actor* speaker);
  // The page, laid out anew (the text element's tag parser is cleared first).
  void SetText(const char* text) override;
  // Opens the balloon for the text already set: tags, size, side, place, face and fade-in.
  void Open();
  void Close() override;
  // Ends the page at once: closed, hidden, the speaker's voice and markers stopped.
  void Reset() override;
  // One frame: the state machine, the size glides, the anchor while following, the pieces.
  void Update(float dt) override;
  void ResetFlags() override;
  void ShowSendIcon() override;
  void Advance() override;
  bool ShowsFace() const override;
  void ApplyTextStyle(const chara::Actor* speaker, vrx::ui::Text* text) override;
  void SetAlpha(float alpha) override;
  vrx::ui::Text* GetTextItem() const override { return textItem_; }
  bool IsCloseRequested() const { return (options & kOptionCloseRequested) != 0; }
  // While the message log is open the letters and the page icon's loop stand still.
  void SetPaused(bool paused);

  // Tag hooks: the face flag, the balloon position (below 9), the tail, and the speaker's face.
  void OnFaceTag(int32_t side) override;
  void OnAutoFaceTag(int32_t side) override;
  void SetBalloonPosition(int32_t value) override;
  void HideTail() override;
  const char* ParseFaceTags(const char* text) override;
  const char* ParseFaceCommand(const char* text) override;

  // The balloon's size for the page: text extent plus the frame, room for the face and the
  // corner pieces.
  void ComputeBalloonSize(float* outWidth, float* outHeight);
  // The balloon position from the speaker's facing against the camera (only while it is 0).
  void ChooseBalloonPosition();
  // Places the layout root over the anchor: at once from Open (start) unless it was open, else
  // only the glide's target moves.
  void UpdatePosition(bool start);
  // Keeps a corner (x, y) of the balloon inside the screen, and the portrait with a face.
  void ClampToScreen(float* x, float* y) const;
  // Pieces, tail, bottom row, face sprites and plate for the glides' current size.
  void LayoutBalloon();

  // The index of the first call record of the thread's running function that is group 5,
  // command 0 with the thread's argument count + 2 values and holds at some argument position a
  // literal string that is the same pooled string as the thread's argument there; -1 when none.
  static int32_t FindCallRecord(const vrx::script::Thread* thread);
  // Sizes the balloon for the lines the speaker `chrId` says next in the running function: from
  // the record FindCallRecord finds, the later records are measured up to the first that stops
  // the look-ahead, which becomes the look-ahead end. A popup still inside its look-ahead for the
  // same speaker is not measured again. Nothing when the running call has no record.
  void LookAhead(const vrx::script::Thread* thread, uint32_t chrId);
  // Measures one call record of the running function (see the .cpp for the answers).
  static int32_t MeasureCallRecord(Popup* popup, const vrx::script::Thread* thread, const vrx::script::CallRecord& record);
  // The column estimate of a text: the widest line in half-width columns and the line count;
  // tags ("<C5>", "<I12>", ...) take no room.
  static void MeasureText(const char* text, float* width, float* height);

  chara::Actor* GetSpeaker() const { return speaker_; }
  vrx::ui::Layout* GetLayout() const { return layout_; }
  vrx::ui::Sprite* GetPiece(int32_t index) const {
    return index >= 0 && index < kPieceCount ? pieces_[index] : nullptr;
  }
  vrx::ui::Sprite* GetFaceSprite() const { return faceSprite_; }
  vrx::ui::Sprite* GetMonoFaceSprite() const { return monoFaceSprite_; }
  vrx::ui::Item* GetSendIcon() const { return sendIcon_; }
  vrx::ui::Item* GetNamePlate() const { return namePlate_; }
  vrx::ui::Text* GetNameText() const { return nameText_; }
  int32_t GetFaceScreen() const { return faceScreen_; }
  int32_t GetTail() const { return tail_; }
  int32_t GetBalloonPosition() const { return balloonPosition_; }
  int32_t GetFaceSide() const { return faceSide_; }
  const vrx::Tween<float>& GetWidthGlide() const { return widthGlide_; }
  const vrx::Tween<float>& GetHeightGlide() const { return heightGlide_; }
  float GetAnchorScreenX() const { return anchorScreen_[0]; }
  float GetAnchorScreenY() const { return anchorScreen_[1]; }

  // The look-ahead's state, kept from one line to the next.
  uint32_t rememberedSpeaker = kNoSpeaker;
  uint32_t lookAheadEnd = 0;
  // The largest text extents seen for this balloon (they only grow).
  float largestWidth = 0.0f;
  float largestHeight = 0.0f;
  // Where the balloon opens, copied from the UI at Open; -1 on an axis follows the speaker.
  float position[3] = {-1.0f, -1.0f, 0.0f};
  // The text extent the balloon was last sized for.
  float width = 0.0f;
  float height = 0.0f;

 private:
  static void StateIdle(Popup* self, float dt);
  static void StateOpen(Popup* self, float dt);
  static void StateShow(Popup* self, float dt);
  static void StateClose(Popup* self, float dt);
  static int32_t Measure(Popup* popup, const vrx::script::Thread* thread, const vrx::script::Script& script,
                         const vrx::script::CallRecord& record, uint32_t depth);
  // Raises the largest extents to those of a coming line.
  void MeasureComingLine(const char* text);
  // The extent of the page the text element holds (the estimate without the element).
  void PageExtent(float* outWidth, float* outHeight) const;
  void FindOpenItems();
  // The face portrait's screen, made on demand for the speaker.
  void PrepareFace(int32_t kind);
  void ReleaseFaceScreen();
  void StopSpeakerVoice();
  void CloseSpeakerMarkers();
  float PieceWidth(int32_t index) const;
  float PieceHeight(int32_t index) const;

  vrx::StateMachine<Popup, 5> stateMachine_;
  vrx::ui::Layout* layout_ = nullptr;
  vrx::ui::Text* textItem_ = nullptr;
  vrx::ui::Text* measuringText_ = nullptr;  // owned, never in the tree
  vrx::ui::Sprite* faceSprite_ = nullptr;
  vrx::ui::Sprite* monoFaceSprite_ = nullptr;
  vrx::ui::Item* balloon_ = nullptr;
  vrx::ui::Item* sendIcon_ = nullptr;
  vrx::ui::Item* namePlate_ = nullptr;
  vrx::ui::Text* nameText_ = nullptr;
  vrx::ui::Window* nameFrame_ = nullptr;
  chara::Actor* speaker_ = nullptr;
  int32_t faceScreen_ = -1;
  float anchorScreen_[2] = {};
  vmath::Vector3 anchorPoint_{0.0f, 0.0f, 0.0f};
  vrx::ui::Sprite* pieces_[kPieceCount] = {};
  vmath::Vector4 loadedRects_[kPieceCount];
  int32_t tail_ = 2;
  vrx::Tween<float> widthGlide_;
  vrx::Tween<float> heightGlide_;
  int32_t faceSide_ = 0;
  int32_t previousFaceSide_ = 0;
  int32_t balloonPosition_ = 0;
  float offset_[2] = {};
  bool wasOpen_ = false;
  bool showedFace_ = false;
  // The portrait texture the face sprites were last given; set again after each Open.
  vrx::Texture* faceTexture_ = nullptr;
  bool faceTextureSet_ = false;
};

// The subtitle belt of scenes on resident layout 7: centred lines over a dark belt, the speaker's
// name above them (the previous name fading out when the speaker changes), the page icon and up to
// four live faces of the speakers at the lower left or right. A disabled speaker is let into the
// scene for as long as it speaks. Without layout 7 it keeps only its states.
class Subtitle : public MessageBase {
 public:
  static constexpr int32_t kLayoutId = 7;
  static constexpr uint32_t kLayoutGroups = 0x801;
  // The flag word's belt bits (kOptionOpen, 0x2000, is set while the belt is open).
  static constexpr uint32_t kOptionNoBelt = 0x4000;  // white outlined text without the belt
  static constexpr uint32_t kOptionNoName = 0x8000;
  static constexpr uint32_t kOptionNameCentred = 0x10000;
  static constexpr uint32_t kOptionFace = 0x20000;      // tags K and k
  static constexpr uint32_t kOptionMonoFace = 0x40000;  // a mono-tone copy of the face as well
  // Set by Close: the belt is on its way out.
  static constexpr uint32_t kOptionCloseRequested = 0x80000;
  static constexpr uint32_t kOptionMiddleLine = 0x100000;  // the line at y 896 whatever the text size
  static constexpr int32_t kFaceCount = 4;
  static constexpr float kFadeSeconds = 0.2f;
  static constexpr float kSendIconFade = 0.1f;
  // The name's distance from the edge at the name positions 0 and 1.
  static constexpr float kNameEdge = 744.0f;
  static constexpr float kNameColor[3] = {1.0f, 0.9764706f, 0.70980394f};
  // Lines of text from which the block moves up and closes its lines.
  static constexpr uint32_t kManyLines = 4;
  static constexpr float kManyLinesLift = 15.0f;
  static constexpr int32_t kManyLinesSpacing = -6;
  static constexpr int32_t kLineSpacing = 8;
  // The chara flags a disabled speaker speaks with.
  static constexpr uint32_t kSpeakerDisabledFlag = 0x1;
  static constexpr uint32_t kSpeakerShownFlags = 0x2 | 0x4;

  // The instance of layout 7 (root hidden) with its items and the four faces.
  Subtitle();
  // Frees the faces and releases the layout instance.
  ~Subtitle() override;

  // The line, laid out anew (the text element's tag parser is cleared first).
  void SetText(const char* text) override;
  // Shows the text already set for the speaker (none: no speaker): size, style, name, face, and
  // the fade-in unless the belt is open already.
  void Open(chara::Actor* speaker);
  void Close() override;
  // Ends the belt at once; the speaker gets its chara flags back.
  void Reset() override;
  // One frame of the five-state machine, then of every face.
  void Update(float dt) override;
  void ResetFlags() override;
  void ShowSendIcon() override;
  void Advance() override;
  bool ShowsFace() const override;
  void ApplyTextStyle(const chara::Actor* speaker, vrx::ui::Text* text) override;
  void SetAlpha(float alpha) override;
  vrx::ui::Text* GetTextItem() const override { return text_item_; }
  // While the message log is open the letters and the page icon's loop stand still.
  void SetPaused(bool paused);
  // The chara is going away: no face shows it any more and a line it speaks ends at once.
  void Forget(const chara::Actor* gone);

  // Tag hooks: the face on a side, or on the side the speaker faces the camera from.
  void OnFaceTag(int32_t side) override;
  void OnAutoFaceTag(int32_t side) override;
  const char* ParseFaceTags(const char* text) override;
  const char* ParseFaceCommand(const char* text) override;

  chara::Actor* GetSpeaker() const { return speaker_; }
  vrx::ui::Layout* GetLayout() const { return layout_; }
  vrx::ui::Item* GetBelt() const { return belt_; }
  vrx::ui::Item* GetSendIcon() const { return sendIcon_; }
  vrx::ui::Text* GetNameText() const { return nameText_; }
  vrx::ui::Text* GetPreviousNameText() const { return previousNameText_; }
  SubtitleFace* GetFace(int32_t index) const {
    return index >= 0 && index < kFaceCount ? faces_[index] : nullptr;
  }
  SubtitleFace* GetCurrentFace() const { return currentFace_; }
  const char* GetPreviousName() const { return previousName_.CStr(); }
  int32_t GetFaceSide() const { return faceSide_; }
  uint32_t GetSavedCharaFlags() const { return savedCharaFlags_; }

  // 0 left, 0.5 centre, 1 right.
  float namePosition = 0.5f;

 private:
  static void StateIdle(Subtitle* self, float dt);
  static void StateOpen(Subtitle* self, float dt);
  static void StateShow(Subtitle* self, float dt);
  static void StateClose(Subtitle* self, float dt);
  void PlaceName(const char* name, bool wasOpen);
  void PlaceText(uint8_t textSize);
  void ChooseFace();
  // The speaker gets back the chara flags its line changed.
  void RestoreSpeakerFlags();
  void ForgetSpeaker();

  vrx::StateMachine<Subtitle, 5> stateMachine_;
  vrx::ui::Layout* layout_ = nullptr;
  vrx::ui::Text* text_item_ = nullptr;
  vrx::ui::Item* belt_ = nullptr;
  vrx::ui::Item* sendIcon_ = nullptr;
  vrx::ui::Text* nameText_ = nullptr;
  vrx::ui::Text* previousNameText_ = nullptr;
  SubtitleFace* faces_[kFaceCount] = {};
  chara::Actor* speaker_ = nullptr;
  // 0: the speaker's flags are its own.
  uint32_t savedCharaFlags_ = 0;
  SubtitleFace* currentFace_ = nullptr;
  // Kept whole, so that two names compare as they are.
  vrx::String previousName_;
  int32_t faceSide_ = 0;
};

// A large line typed out in the middle of the screen without a window, with its own typing sound
// and a blinking mark after the last letter; it stays for the display time and fades away. Its
// layout 70 is loaded for each line and released after it.
class EffectMessage : public MessageBase {
 public:
  enum State : int32_t {
    kStateNone = 0,
    kStateLoad = 1,
    kStateFadeIn = 2,
    kStateType = 3,
    kStateHold = 4,
    kStateFadeOut = 5,
    kStateRelease = 6,
    kStateDone = 7,
  };
  static constexpr int32_t kStateCount = 8;
  static constexpr int32_t kLayoutId = 70;
  static constexpr const char* kLayoutPath = "layout/message_effect.lay";
  static constexpr uint32_t kLayoutGroups = 0x1;
  static constexpr int32_t kSoundLetter = 1010;
  static constexpr float kDefaultDisplayTime = 2.0f;
  static constexpr float kFadeSeconds = 0.2f;
  // The letter size the wait mark is drawn for.
  static constexpr float kMarkLetterSize = 36.0f;

  // Done, centred, shown for the default time.
  EffectMessage();
  // Releases the layout instance and the load request.
  ~EffectMessage() override;

  // Starts a line (the text with its prefix); refused (false) while a line shows.
  bool Show(const char* text);
  // States 6 and 7: no line shows.
  bool IsIdle() const { return GetState() == kStateRelease || GetState() == kStateDone; }
  // The state the machine is in or goes to at its next step.
  int32_t GetState() const { return machine_.stack[0].requested; }
  // Ends a showing line at its next step (its layout goes).
  void Release();
  // One frame of the line while it shows; the time in the state counts after it.
  void Update(float dt) override;
  vrx::ui::Text* GetTextItem() const override { return textItem_; }
  float GetTimeInState() const { return machine_.stateCounter; }
  vrx::ui::Layout* GetLayout() const { return layout_; }
  vrx::ui::Item* GetWaitMark() const { return waitMark_; }

  // -1: centred on that axis. Used for one line.
  float position[3] = {-1.0f, -1.0f, 0.0f};
  float markPosition[3] = {};
  float displayTime = kDefaultDisplayTime;

 private:
  static void StateLoad(EffectMessage* self, float dt);
  static void StateFadeIn(EffectMessage* self, float dt);
  static void StateType(EffectMessage* self, float dt);
  static void StateHold(EffectMessage* self, float dt);
  static void StateFadeOut(EffectMessage* self, float dt);
  static void StateRelease(EffectMessage* self, float dt);
  void SetupText();
  void PlaceMark();
  void ReleaseLayout();

  vrx::StateMachine<EffectMessage, kStateCount> machine_;
  ASyncLoadRequest* request_ = nullptr;
  vrx::ui::Layout* layout_ = nullptr;
  vrx::ui::Item* waitMark_ = nullptr;
  vrx::ui::Text* textItem_ = nullptr;
};

}  // namespace tenvo::ui
