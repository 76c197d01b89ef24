// The dialogue window and the showing state the message windows share: letters typed with their
// sound, the page icon, the player's advance and auto toggle, the automatic advance and the hide
// fade, over the frame of resident layout 8.
#include <algorithm>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/input/input_records.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "sound/sound_manager.h"
#include "ui/manager/ui_chara_icon.h"
#include "ui/list/ui_list_input.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::ui {
namespace {

// Supplies the showing logic shared by the message windows and the framed dialogue window built on
// it. On each showing frame UpdateShowing handles mouth, emotion marker, auto toggle, page icon,
// advance and hide fade, calling back into the window for its icon, alpha and closing. The
// dialogue window takes its text first, then Open measures it, sizes and places the frame, and
// starts the fade in; Advance or Close leads to the fade out and the closed state, whose first
// frame clears the page's flags. A window lacking its layout items is inert, and its entry points
// return early.
constexpr float kWindowVoiceFade = 0.1f;
constexpr float kSendIconFade = 0.1f;
constexpr uint32_t kSettingTextSize = Manager::kSettingTextSize;
// An index into the settings bytes, read by ShouldAdvance; 0 there selects the first language's
// reading pace.
constexpr uint32_t kTextLanguageSetting = 47;
// The frame around the page and the places of the text and the page icon in it.
constexpr float kFramePadWidth = 120.0f;
constexpr float kFramePadHeight = 42.0f;
constexpr float kFrameItemExtraHeight = 18.0f;
// Half of kFramePadWidth, so a text 400 wide in its 520 wide frame has 60 free on both sides.
constexpr float kTextInsetX = 60.0f;
constexpr float kTextInsetY = 24.0f;
// The icon's insets are measured from the right and bottom edges of the frame, unlike the text's.
constexpr float kIconInsetX = 60.0f;
constexpr float kIconInsetY = 40.0f;
// Used for all four borders; from the 136 by 144 source this leaves a middle of 64 by 72.
constexpr float kFrameBorder = 36.0f;
constexpr float kFrameSourceWidth = 136.0f;
constexpr float kFrameSourceHeight = 144.0f;

// Returns the live bytes, not a copy: the auto toggle writes through this pointer. Null without
// save data, so callers check it.
uint8_t* Settings() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr ? save->GetSystemData().GetSettings() : nullptr;
}

// Axis 0 reads entries 0 and 2, axis 1 reads entries 1 and 3. Empty or inverted bounds count as 0.
float TextExtent(const vrx::ui::Text* text, int axis) {
  const int32_t low = text->textBounds[axis];
  const int32_t high = text->textBounds[axis + 2];
  return high > low ? static_cast<float>(high - low) : 0.0f;
}

// The speaker's own voice moves its mouth by its level; the window then leaves the mouth alone.
bool SpeakerLipSynced(const chara::Actor* speaker) {
  // A handle other than -1 counts as a voice without asking whether it still plays, so whoever
  // ends the voice has to put -1 back, as EndSpeakerVoice does.
  return speaker != nullptr && (speaker->voiceHandles[0] != -1 || speaker->voiceHandles[1] != -1);
}

// The mouth flaps while the letters of an unvoiced line type.
chara::FaceController* FlappingFace(chara::Actor* speaker) {
  // Null covers three cases at once: no speaker, a voiced speaker, or a speaker without a face
  // controller.
  return speaker != nullptr && !SpeakerLipSynced(speaker) ? speaker->faceController : nullptr;
}

bool MessageLogShown() {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr && field->GetCurrentState() == fieldmap::Manager::kStateMessageLog;
}

}  // namespace

// ---- MessageBase: the page's flags and the showing state ----

void MessageBase::SetFlags(uint32_t mask) {
  // options changes before ApplyFlags runs, because ApplyFlags works from options and not from the
  // mask.
  options |= mask;
  ApplyFlags(mask);
}

void MessageBase::ClearFlags(uint32_t mask) {
  options &= ~mask;
  ApplyFlags(~mask);
}

// Returns the page to its defaults. It runs on the first frame of the idle and closed states, so
// flags for the next page belong after that.
void MessageBase::ResetFlags() {
  for (uint32_t bit : {kOptionNoInput, kOptionNoSequence, kOptionNoLetterSound, kOptionNoAdvanceSound,
                       kOptionNoSendIcon, kOptionHideable}) {
    ClearFlags(bit);
  }
  pendingEmotion = -1;
  pendingEmotionFlags = 0;
  // A voice forgotten while it plays could never be stopped or waited on again.
  StopOwnVoice();
  // Full alpha and no request, so a page closed while hidden does not leave the next one
  // invisible.
  hideFade_.Set(1.0f);
  hideRequest_ = false;
}

// The handle is forgotten in every case, even if the voice has already ended or there is no sound
// manager.
void MessageBase::StopOwnVoice() {
  const sound::Manager* sounds = sound::Manager::GetInstance();
  if (sounds != nullptr && voiceHandle_ != -1 && sounds->IsPlaying(voiceHandle_)) {
    sounds->StopVoice(voiceHandle_, kWindowVoiceFade);
  }
  voiceHandle_ = -1;
}

// Accepts a hide request only while a script waits, the page allows hiding and input, and the
// script is not advancing by itself. The request lasts one showing frame, so the caller repeats it
// for as long as the window should stay hidden.
bool MessageBase::SetHidden(bool request) {
  const Manager* gameUi = Manager::GetInstance();
  const bool waiting = gameUi != nullptr && gameUi->scriptWaiting != 0;
  const bool scriptAuto = gameUi != nullptr && gameUi->scriptAutoMode != 0;
  hideRequest_ = request && waiting && (options & kOptionHideable) != 0 && !scriptAuto &&
                 (options & kOptionNoInput) == 0;
  return hideRequest_;
}

// Brings the text's typing flag in line with options. The mask is ignored, so repeated calls do no
// harm.
void MessageBase::ApplyFlags(uint32_t) {
  vrx::ui::Text* text = GetTextItem();
  if (text == nullptr) return;
  if ((options & kOptionNoSequence) != 0) {
    text->textFlag &= ~vrx::ui::Text::Sequence;
  } else {
    text->textFlag |= vrx::ui::Text::Sequence;
  }
}

void MessageBase::ApplyTextStyle(const chara::Actor*, vrx::ui::Text*) {}

void MessageBase::SetAlpha(float) {}

void MessageBase::OnTextNotify() {
  if ((options & kOptionNoLetterSound) == 0) sound::PlaySE(kSoundTyping);
}

bool MessageBase::AllLettersShown() const {
  const vrx::ui::Text* text = GetTextItem();
  // A page without typing counts as complete from the start, so the first advance closes it.
  if (text == nullptr || (text->textFlag & vrx::ui::Text::Sequence) == 0) return true;
  // shownLetters is fractional: 11.5 of 12 is still typing.
  return text->shownLetters >= static_cast<float>(text->letterTotal);
}

// Also drops any pause in progress, which would otherwise outlast the jump to the last letter.
void MessageBase::ShowWholePage() {
  vrx::ui::Text* text = GetTextItem();
  if (text == nullptr) return;
  text->shownLetters = static_cast<float>(text->letterTotal);
  text->pauseCount = 0;
  text->GetLiveContext().pause = -1.0f;
}

void MessageBase::FadeInSendIcon(vrx::ui::Layout* layout, vrx::ui::Item* icon, const char* clip) {
  // An icon already visible returns here, so calling this every frame does not restart the clip or
  // the fade. Open sets the alpha to 0, which arms it again for the next page.
  if (layout == nullptr || icon == nullptr || icon->alpha.current > 0.0f) return;
  // A layout without the clip says so through the framework; the icon fades in all the same.
  layout->PlayAnimationClip(clip);
  icon->alpha.Start(1.0f, kSendIconFade, vrx::kEasingLinear);
}

// With a face controller the codes go to that speaker's face; otherwise the default tag parser
// reads them, so the text is parsed either way.
const char* MessageBase::ParseSpeakerFaceTags(chara::Actor* speaker, const char* text) {
  if (speaker == nullptr || speaker->faceController == nullptr) return TextTagParser::ParseFaceTags(text);
  return ParseHeadTags(text, speaker->faceController->onFaceCode);
}

const char* MessageBase::ParseSpeakerFaceCommand(chara::Actor* speaker, const char* text) {
  if (speaker == nullptr || speaker->faceController == nullptr) return TextTagParser::ParseFaceCommand(text);
  return speaker->faceController->SetAutoFace(text);
}

// One frame of the showing state. When gated is true, the auto toggle, page icon and advance run
// only while a script waits; the mouth, the emotion marker and the hide fade run regardless.
void MessageBase::UpdateShowing(bool first, float dt, chara::Actor* speaker, vrx::ui::Item* sendIcon, bool gated) {
  vrx::ui::Text* text = GetTextItem();
  Manager* gameUi = Manager::GetInstance();
  if (first) {
    if (text != nullptr) {
      // Releases the hold set by Open, so letters start typing only once the fade in is over.
      text->textFlag &= ~vrx::ui::Text::SequenceHold;
      text->notificationCallback = [this](vrx::ui::Text::NotifyMessage) { OnTextNotify(); };
    }
    elapsed_ = 0.0f;
    // Both timers belong to one page; a wait left over from a longer page would delay this one.
    autoWaitUntil_ = 0.0f;
    if (chara::FaceController* face = FlappingFace(speaker)) face->BeginLipSync();
  }
  // Time stands still while the window is hidden, so an automatic advance cannot close a page the
  // player has put out of sight.
  if (!hideRequest_) elapsed_ += dt;
  // Once, when the page is complete: the mouth goes back to its own expression.
  chara::FaceController* face = FlappingFace(speaker);
  // The lipSync test makes this happen once. The face is looked up anew each frame, so a voice
  // that starts in mid-page takes the mouth over.
  if (face != nullptr && face->lipSync && AllLettersShown()) face->EndLipSync();
  // An emotion read from a tag waits here until the page is showing. It is cleared after use so
  // that the marker appears once; emotion 3 becomes marker 25.
  if (ShowsFace() && speaker != nullptr && pendingEmotion >= 0) {
    speaker->ShowMarker(pendingEmotion + 22, vmath::Vector3(0.0f, 0.0f, 0.0f), 1.0f, pendingEmotionFlags);
    pendingEmotion = -1;
    pendingEmotionFlags = 0;
  }
  const bool scriptAuto = gameUi != nullptr && gameUi->scriptAutoMode != 0;
  // A missing UI manager counts as no script waiting, so a gated window then takes no input.
  if (!gated || (gameUi != nullptr && gameUi->scriptWaiting != 0)) {
    uint8_t* settings = Settings();
    // The toggle is refused while a script advances by itself, on pages that forbid auto or the
    // page icon, and while the message log is up.
    if ((options & kOptionNoInput) == 0 && gameUi != nullptr &&
        (gameUi->ReadAction(kActionAutoMessage) & vrx::kKeyStatePressed) != 0 && !scriptAuto &&
        (options & (kOptionNoAuto | kOptionNoSendIcon)) == 0 && !MessageLogShown() && settings != nullptr) {
      settings[Manager::kSettingMessageAuto] = settings[Manager::kSettingMessageAuto] != 0 ? 0 : 1;
      sound::PlaySE(kSoundAutoToggle);
      // Restarts the clock, so a page that has stood complete for a while does not close the
      // moment auto is switched on.
      elapsed_ = 0.0f;
    }
    if (sendIcon != nullptr) {
      if (vrx::ui::Item* autoIcon = sendIcon->Find("auto_icon", vrx::ui::kFindWholeTree, false)) {
        const bool autoOn = settings != nullptr && settings[Manager::kSettingMessageAuto] != 0;
        // The auto mark needs both the player's setting and a page that permits auto.
        autoIcon->SetHidden(!(autoOn && (options & kOptionNoAuto) == 0));
      }
    }
    if ((options & kOptionNoSendIcon) == 0 && !scriptAuto && AllLettersShown()) ShowSendIcon();
    // Comes after the icon step, since Advance may close the window and start fading the icon out.
    if ((options & kOptionNoInput) == 0 && !hideRequest_ && ShouldAdvance(speaker)) Advance();
  }
  // A new leg starts only when the last has finished, so a changed request takes effect after at
  // most one leg. With the target unchanged the leg simply runs from 1 to 1 or 0 to 0.
  if (hideFade_.IsFinished()) hideFade_.Start(hideRequest_ ? 0.0f : 1.0f, kHideFadeSeconds, vrx::kEasingLinear);
  hideFade_.Update(dt);
  // Writes the window's alpha on every showing frame, so another fade started on the root during
  // this state would be overwritten.
  SetAlpha(hideFade_.current);
  // Cleared last, as the timer and the fade above both read it; SetHidden has to ask again before
  // the next frame.
  hideRequest_ = false;
}

// True when the page should move on, by time or by the player. Besides answering, it moves the
// automatic deadline autoWaitUntil_, so it is meant to run once per frame.
bool MessageBase::ShouldAdvance(const chara::Actor* speaker) {
  const Manager* gameUi = Manager::GetInstance();
  const uint8_t* settings = Settings();
  const bool scriptAuto = gameUi != nullptr && gameUi->scriptAutoMode != 0;
  const bool autoOn = (settings != nullptr && settings[Manager::kSettingMessageAuto] != 0) || scriptAuto;
  bool timed = false;
  if (autoOn && (options & kOptionNoAuto) == 0) {
    const float unit = gameUi != nullptr ? gameUi->autoAdvanceUnit : 1.0f;
    const sound::Manager* sounds = sound::Manager::GetInstance();
    const bool allShown = AllLettersShown();
    if (SpeakerLipSynced(speaker) || (sounds != nullptr && sounds->IsPlaying(voiceHandle_))) {
      // Pushed ahead on every voiced frame, so the wait is counted from the end of the voice.
      autoWaitUntil_ = elapsed_ + kAutoAfterVoiceUnits * unit;
    } else if (!allShown) {
      const vrx::ui::Text* text = GetTextItem();
      const float letters = text != nullptr ? static_cast<float>(text->letterTotal) : 0.0f;
      const bool firstLanguage = settings == nullptr || settings[kTextLanguageSetting] == 0;
      // The deadline counts from the page's first showing frame and so includes the typing time:
      // 40 letters wait 40 times the per-letter units. If a voice ends before the typing does,
      // this replaces the voice's deadline.
      autoWaitUntil_ = letters * (firstLanguage ? kAutoPerLetterUnits : kAutoPerLetterOtherUnits) * unit;
    } else {
      // Reached only when all letters are out and no voice is running, so a timed advance closes
      // the page rather than completing it. The minimum covers pages whose deadline was never set,
      // such as untyped ones.
      timed = elapsed_ >= std::max(autoWaitUntil_, kAutoMinimumUnits * unit);
    }
  }
  // Under script auto the player's buttons are ignored; with kOptionNoAuto set as well, nothing
  // here advances the page.
  if (scriptAuto) return timed;
  if (gameUi != nullptr) {
    const bool confirm =
        gameUi->actionInput != nullptr && (gameUi->actionInput(kActionConfirm) & vrx::kKeyStatePressed) != 0;
    // Confirm, a skip pulse and the next-message action are equal: any one advances, whatever the
    // timer says.
    if (confirm || eventlink::IsSkipPulse() || (gameUi->ReadAction(kActionNextMessage) & vrx::kKeyStatePressed) != 0) {
      return true;
    }
  }
  return timed;
}

// ---- Message ----

Message::Message() {
  stateMachine_.user = this;
  stateMachine_.states[WindowState::kIdle] = StateIdle;
  stateMachine_.states[WindowState::kOpening] = StateOpen;
  stateMachine_.states[WindowState::kShowing] = StateShow;
  stateMachine_.states[WindowState::kClosing] = StateClose;
  stateMachine_.states[WindowState::kClosed] = StateIdle;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout_ = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroups, true) : nullptr;
  vrx::ui::Item* root = layout_ != nullptr ? layout_->root : nullptr;
  if (root != nullptr) {
    root->SetHidden(true);
    sendIcon_ = root->Find("send_icon", vrx::ui::kFindWholeTree, false);
    vrx::ui::Item* text = root->Find("text", vrx::ui::kFindWholeTree, false);
    // An item of the wrong type is treated as missing, which leaves the window inert.
    text_item_ = text != nullptr && text->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(text)
                                                                                   : nullptr;
    vrx::ui::Item* frame = root->Find("window", vrx::ui::kFindWholeTree, false);
    frame_ = frame != nullptr && frame->GetTypeHash() == vrx::ui::kWindowTypeHash ? static_cast<vrx::ui::Window*>(frame)
                                                                                   : nullptr;
  }
  if (text_item_ != nullptr) {
    text_item_->fontSize = 33;
    text_item_->lineSpacing = 0;
    text_item_->textFlag |= vrx::ui::Text::WhiteIcons;
  }
  if (!IsInert()) return;
  // Without its frame, text and page icon the window stays inert: it never opens, so no script
  // waits on it and no input is read for it.
  VRX_LOG(3, "レイアウトが見つかりません(id = %d)", kLayoutId);
  // SetPosition tests frame_ alone before it uses text and icon, so clearing it closes that path
  // too when only one of the others was missing.
  frame_ = nullptr;
}

Message::~Message() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout_ != nullptr) ui->ReleaseLayout(layout_);
}

void Message::SetText(const char* text) {
  MessageBase::SetText(text);
  if (text_item_ == nullptr) return;
  const uint8_t* settings = Settings();
  const uint8_t size = settings != nullptr ? settings[kSettingTextSize] : 1;
  // Sizes 0, 1 and 2 give 31, 33 and 35; any other value falls back to 33.
  text_item_->fontSize = size == 0 ? 31 : size == 2 ? 35 : 33;
  // Detached while the text is replaced; Open attaches the parser again once the speaker is known.
  text_item_->tagParser = nullptr;
  text_item_->SetText("");
  text_item_->SetText(text_.CStr());
}

// Exactly -1 on an axis means no position was given. (100, 50) gives 8, (100, -1) gives 6, (-1,
// 50) gives 4 and (-1, -1) gives 0.
int32_t Message::AnchorOf(float x, float y) {
  const bool hasX = x != -1.0f;
  const bool hasY = y != -1.0f;
  if (hasX && hasY) return 8;
  if (hasX) return 6;
  return hasY ? 4 : 0;
}

// Places text and icon relative to where the frame is heading, not where it is, so the frame's
// size and its StartTranslation must come first.
void Message::PlaceContents(float duration, int32_t glideEasing, int32_t anchor) {
  const vmath::Vector3 frame = frame_->translation.target;
  // With text 400 wide in a 520 wide frame at x = 100, both ways give 160. They part when a
  // minimum width stretches the frame: at 800 the centred text moves to 300.
  const float x = (options & kOptionCentred) != 0 ? frame.x + frame_->width / 2.0f - textWidth_ / 2.0f
                                                 : frame.x + kTextInsetX;
  for (vrx::ui::Item* item : {static_cast<vrx::ui::Item*>(text_item_), sendIcon_}) {
    item->widescreenAnchor = anchor;
    // With no glide time, an earlier glide is first brought to its end.
    if (duration <= 0.0f) item->translation.current = item->translation.target;
  }
  const vmath::Vector3 textAt(x, frame.y + kTextInsetY, frame.z);
  const vmath::Vector3 iconAt(frame.x + frame_->width - kIconInsetX, frame.y + frame_->height - kIconInsetY,
                              frame.z);
  text_item_->StartTranslation(textAt, duration, glideEasing);
  sendIcon_->StartTranslation(iconAt, duration, glideEasing);
}

// The values are kept even when nothing moves now; Open reads them to place the frame. A fixed
// anchor outranks them until Close drops it.
void Message::SetPosition(float x, float y) {
  positionX = x;
  positionY = y;
  if (fixedAnchor != -1 || frame_ == nullptr) return;
  const int32_t anchor = AnchorOf(x, y);
  if (layout_ != nullptr) {
    const vrx::ui::AnchorOffset from = layout_->GetWidescreenAnchorOffset(frame_->widescreenAnchor);
    const vrx::ui::AnchorOffset to = layout_->GetWidescreenAnchorOffset(anchor);
    // Current place plus old offset equals new place plus new offset, so changing the anchor does
    // not make the frame jump: offsets 240 and 0 shift it by +240.
    const vmath::Vector3 shift(static_cast<float>(from.x - to.x), static_cast<float>(from.y - to.y), 0.0f);
    frame_->StartTranslation(frame_->translation.current + shift, 0.0f, vrx::kKeepEasing);
  }
  frame_->widescreenAnchor = anchor;
  PlaceContents(0.0f, vrx::kKeepEasing, anchor);
}

void Message::Open(chara::Actor* speaker) {
  if (IsInert()) return;
  SetSpeaker(speaker);
  speaker_ = speaker;
  const int32_t current = stateMachine_.GetCurrentState();
  // Taken before the machine is reset below. A window still fading out counts as open and returns
  // to full alpha at once.
  const bool alreadyOpen = current >= static_cast<int32_t>(WindowState::kOpening) &&
                           current <= static_cast<int32_t>(WindowState::kClosing);
  options = (options & ~kOptionClosing) | kOptionOpen;
  vrx::ui::Item* root = layout_->root;
  root->SetHidden(false);
  ApplyTextStyle(speaker, text_item_);
  text_item_->align = (options & kOptionCentred) != 0 ? 1 : 0;
  text_item_->tagParser = this;
  text_item_->StartSequence();
  // Typing waits for the fade in; UpdateShowing lifts the hold.
  if ((text_item_->textFlag & vrx::ui::Text::Sequence) != 0) text_item_->textFlag |= vrx::ui::Text::SequenceHold;
  root->alpha.Set(alreadyOpen ? 1.0f : 0.0f);

  textWidth_ = TextExtent(text_item_, 0);
  float width = textWidth_ + kFramePadWidth;
  float height = TextExtent(text_item_, 1) + kFramePadHeight;
  // Minimums only widen, and -1 means none.
  if (minimumWidth != -1.0f && minimumWidth > width) width = minimumWidth;
  if (minimumHeight != -1.0f && minimumHeight > height) height = minimumHeight;
  frame_->width = width;
  // The extra height is added after the minimum: a text 80 high gives 80 + 42 + 18 = 140, while a
  // minimum of 200 gives 218.
  frame_->height = height + kFrameItemExtraHeight;

  const int32_t anchor = fixedAnchor != -1 ? fixedAnchor : AnchorOf(positionX, positionY);
  frame_->widescreenAnchor = anchor;
  // An axis without a position is centred using the final frame size: 520 wide in a 1920 wide
  // layout starts at 700.
  const float x = positionX != -1.0f ? positionX : (static_cast<float>(layout_->width) - frame_->width) / 2.0f;
  const float y = positionY != -1.0f ? positionY : (static_cast<float>(layout_->height) - frame_->height) / 2.0f;
  // Without a move time the frame jumps; otherwise it glides from wherever the last page left it.
  if (moveTime <= 0.0f) {
    frame_->translation.current = vmath::Vector3(x, y, 0.0f);
  }
  frame_->StartTranslation(vmath::Vector3(x, y, 0.0f), moveTime, easing);
  frame_->SetHidden((options & kOptionFrameless) != 0);
  // Frame B wins over frame C if both bits are set; neither gives the default frame.
  const float sourceX = (options & kOptionFrameB) != 0 ? 1832.0f : (options & kOptionFrameC) != 0 ? 1396.0f : 1540.0f;
  const float sourceY = (options & kOptionFrameB) != 0 ? 296.0f : 0.0f;
  if (frame_->GetWindowType() != vrx::ui::kWindowNinePart) frame_->SetWindowType(vrx::ui::kWindowNinePart);
  frame_->LayoutParts(sourceX, sourceY, kFrameSourceWidth, kFrameSourceHeight, kFrameBorder, kFrameBorder,
                      kFrameBorder, kFrameBorder);
  // Needs the frame's new size and target from above; the same time and easing keep text and icon
  // moving with it.
  PlaceContents(moveTime, easing, anchor);
  sendIcon_->alpha.Set(0.0f);
  stateMachine_.Reset(WindowState::kOpening);
  state_ = WindowState::kOpening;
  // A whole page in frame C and a window without input take no clicks, nor does any window while
  // the application has mouse input off.
  const uint32_t wholeInC = kOptionFrameC | kOptionNoSequence;
  const Manager* gameUi = Manager::GetInstance();
  const bool mouseOn = gameUi == nullptr || gameUi->IsMouseInputOn();
  // The mask comparison fails only when both bits are set, so frame C alone, or an untyped page in
  // another frame, still takes clicks.
  SetMouseInputEnabled(root, mouseOn && (options & wholeInC) != wholeInC && (options & kOptionNoInput) == 0);
}

// Accepts a null speaker and then stops just the window's own voice.
void MessageBase::EndSpeakerVoice(chara::Actor* speaker) {
  if (speaker != nullptr) {
    if (SpeakerLipSynced(speaker)) {
      if (const sound::Manager* sounds = sound::Manager::GetInstance()) sounds->StopVoicesOf(speaker->chrId, kWindowVoiceFade);
      // Left set, the handles would make the speaker count as voiced on the next page: no mouth
      // flapping, and an automatic wait that keeps moving ahead.
      speaker->voiceHandles[0] = speaker->voiceHandles[1] = -1;
    }
    if (speaker->faceController != nullptr) speaker->faceController->EndLipSync();
  }
  StopOwnVoice();
}

void Message::CloseSpeakerVoice() { EndSpeakerVoice(speaker_); }

void Message::CloseSpeakerMarkers() {
  if (speaker_ == nullptr) return;
  if (Manager* gameUi = Manager::GetInstance()) gameUi->CloseCharaIconsOf(speaker_->chrId);
}

// Starts the fade out; hiding the root and closing the speaker's icons wait for StateClose.
void Message::Close() {
  // A window that is not open has nothing to end; a script's close would otherwise wait on it.
  if (IsInert() || !IsOpen()) return;
  CloseSpeakerVoice();
  sendIcon_->alpha.Start(0.0f, kSendIconFade, vrx::kEasingLinear);
  options |= kOptionClosing;
  stateMachine_.ChangeState(WindowState::kClosing);
  state_ = WindowState::kClosing;
  // A fixed anchor lasts for one opening; the next page goes by its position unless it is set
  // again.
  fixedAnchor = -1;
  // Clicks stop at once, not at the end of the fade.
  SetMouseInputEnabled(layout_->root, false);
}

// Closes without a fade. Voice and markers are ended first, because both need speaker_.
void Message::Reset() {
  if (IsInert()) return;
  CloseSpeakerVoice();
  CloseSpeakerMarkers();
  speaker_ = nullptr;
  text_item_->tagParser = nullptr;
  sendIcon_->alpha.Set(0.0f);
  layout_->root->alpha.Set(0.0f);
  options &= ~(kOptionOpen | kOptionClosing);
  layout_->root->SetHidden(true);
  stateMachine_.ChangeState(WindowState::kClosed);
  state_ = WindowState::kClosed;
}

void Message::Update(float dt) {
  if (IsInert()) return;
  stateMachine_.Update(dt);
  const int32_t current = stateMachine_.GetCurrentState();
  state_ = current >= 0 ? static_cast<uint32_t>(current) : WindowState::kIdle;
}

void Message::ResetFlags() {
  MessageBase::ResetFlags();
  for (uint32_t bit : {kOptionAlwaysTakeInput, kOptionFrameless, kOptionCentred, kOptionFrameB, kOptionFrameC}) {
    ClearFlags(bit);
  }
}

void Message::ShowSendIcon() { FadeInSendIcon(layout_, sendIcon_, "send_icon_loop"); }

void Message::Advance() {
  if (AllLettersShown()) {
    // The sound belongs to the closing press; completing a page that is still typing is silent.
    if ((options & kOptionNoAdvanceSound) == 0) sound::PlaySE(kSoundAdvance);
    Close();
    return;
  }
  ShowWholePage();
}

void Message::ApplyTextStyle(const chara::Actor* speaker, vrx::ui::Text* text) {
  // Shadow on and outline off is the baseline, set before the speaker's colour can return early;
  // the frameless case below reverses it.
  text->textFlag = (text->textFlag | vrx::ui::Text::Shadow) & ~vrx::ui::Text::Outline;
  text->outlineThickness = 0.0f;
  if (speaker != nullptr && speaker->messageColor != 0) {
    const uint32_t c = speaker->messageColor;
    text->SetTextColor(static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                       static_cast<float>(c & 0xFF) / 255.0f);
    return;
  }
  const auto shadow = [text](float r, float g, float b) {
    text->shadowColor[0] = r;
    text->shadowColor[1] = g;
    text->shadowColor[2] = b;
  };
  // Frames B and C are tested first, so their white text keeps its shadow even if the frameless
  // bit is set as well.
  if ((options & (kOptionFrameB | kOptionFrameC)) != 0) {
    text->SetTextColor(1.0f, 1.0f, 1.0f);
    shadow(0.0f, 0.0f, 0.0f);
  } else if ((options & kOptionFrameless) != 0) {
    text->SetTextColor(1.0f, 1.0f, 1.0f);
    shadow(0.0f, 0.0f, 0.0f);
    text->textFlag = (text->textFlag & ~vrx::ui::Text::Shadow) | vrx::ui::Text::Outline;
    text->outlineThickness = 0.2f;
  } else {
    text->SetTextColor(58.0f / 255.0f, 59.0f / 255.0f, 63.0f / 255.0f);
    shadow(199.0f / 255.0f, 196.0f / 255.0f, 186.0f / 255.0f);
  }
}

void Message::SetPaused(bool paused) {
  if (IsInert()) return;
  if (paused && (text_item_->textFlag & vrx::ui::Text::Sequence) != 0) text_item_->textFlag |= vrx::ui::Text::SequenceHold;
  if (!paused) text_item_->textFlag &= ~vrx::ui::Text::SequenceHold;
  layout_->SetAnimationClipSpeed("send_icon_loop", paused ? 0.0f : 1.0f);
}

// The layout is not checked: Update returns before running any state of an inert window, so this
// is reached only with one.
void Message::SetAlpha(float alpha) { layout_->root->alpha.Set(alpha); }

void Message::StateIdle(Message* self, float) {
  if (self->stateMachine_.GetFramesInState() == 0) self->ResetFlags();
}

void Message::StateOpen(Message* self, float) {
  vrx::Tween<float>& alpha = self->layout_->root->alpha;
  if (self->stateMachine_.GetFramesInState() == 0) {
    // Open set the alpha to 1 if the window was already up, so a following page goes straight to
    // showing.
    if (alpha.current < 1.0f) {
      alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
      return;
    }
    self->stateMachine_.ChangeState(WindowState::kShowing);
    return;
  }
  if (alpha.IsFinished()) self->stateMachine_.ChangeState(WindowState::kShowing);
}

void Message::StateShow(Message* self, float dt) {
  // kOptionAlwaysTakeInput lifts the gate, letting the page be advanced even when no script waits.
  self->UpdateShowing(self->stateMachine_.GetFramesInState() == 0, dt, self->speaker_, self->sendIcon_,
                      (self->options & kOptionAlwaysTakeInput) == 0);
}

void Message::StateClose(Message* self, float) {
  vrx::ui::Item* root = self->layout_->root;
  if (self->stateMachine_.GetFramesInState() == 0) {
    self->text_item_->tagParser = nullptr;
    root->alpha.Start(0.0f, kFadeSeconds, vrx::kEasingLinear);
    return;
  }
  // A hidden root counts as faded, so the window still reaches the closed state.
  if (!root->alpha.IsFinished() && !root->IsHidden()) return;
  // The speaker's icons stay through the fade and go together with the window.
  self->CloseSpeakerMarkers();
  self->options &= ~(kOptionOpen | kOptionClosing);
  root->SetHidden(true);
  self->stateMachine_.ChangeState(WindowState::kClosed);
}

}  // namespace tenvo::ui
