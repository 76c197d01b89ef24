// The subtitle belt: centred lines on resident layout 7 with the speaker's name cross-faded when the
// speaker changes, the page icon, and the speaker's live face from one of four face elements,
// reused while the same speaker speaks on the same side.
#include <cstring>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_text.h"
#include "core/math/vrx_tween.h"
#include "platform/vectormath/vectormath.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_event_kind_link.h"
#include "sound/sound_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"
#include "ui/message/ui_subtitle_face.h"

namespace tenvo::ui {
namespace {

// Runs one subtitle line from opening fade to closing fade on a state machine. SetText stores the
// page; Open then applies style and size, lays the text out so its tags can call the hooks, places
// text and name, and picks a face from what the tags asked for. Option flags have to be set before
// Open, which reads them while placing. Update ticks the state functions, which hand the visible
// page to the shared UpdateShowing until Advance or Close starts the fade out. The speaker's saved
// flags and the current face span these steps and are given up at the end.
constexpr float kBeltShadowOffset = 1.5f;
constexpr uint32_t kBeltFontSize = 33;
constexpr uint32_t kBeltNameFontSize = 27;
constexpr float kBeltOutline = 0.2f;

// By text size 0, 1 and 2: the font, the page icon's x and the line's y.
struct BeltSizeRow {
  uint32_t fontSize;
  float iconX;
  float lineY;
};
constexpr BeltSizeRow kBeltSizes[] = {{31, 1340.0f, 897.0f}, {33, 1365.0f, 896.0f}, {35, 1390.0f, 895.0f}};
constexpr float kBeltMiddleLineY = 896.0f;

// Falls back to 1, the middle row, when there is no save data. The value is not clamped, so
// callers test for less than 3 before indexing kBeltSizes.
uint8_t BeltTextSize() {
  savedata::Manager* save = savedata::Manager::GetInstance();
  const uint8_t* settings = save != nullptr ? save->GetSystemData().GetSettings() : nullptr;
  return settings != nullptr ? settings[Manager::kSettingTextSize] : 1;
}

// The type hash is checked before the cast: an item of that name but of another type counts as
// missing, and the users of these pointers handle null.
vrx::ui::Text* FindBeltText(vrx::ui::Item* root, const char* name) {
  vrx::ui::Item* item = root->Find(name, vrx::ui::kFindWholeTree, false);
  return item != nullptr && item->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(item) : nullptr;
}

// Entries 0 and 2 are the two ends across: 100 and 700 give 600. Empty or inverted bounds give 0
// rather than a negative width.
float BeltTextWidth(const vrx::ui::Text* text) {
  const int32_t low = text->textBounds[0];
  const int32_t high = text->textBounds[2];
  return high > low ? static_cast<float>(high - low) : 0.0f;
}

// The lines of the measured text; a shrunk text measured them twice.
uint32_t BeltLineCount(const vrx::ui::Text* text) {
  // Two lines that were shrunk to fit leave 4 records, halved here to 2; counted raw, they could
  // pass for a many-line page in PlaceText.
  const uint32_t records = text->GetLineRecordCount();
  return text->shrink < 1.0f ? records / 2 : records;
}

void PlaceBeltItem(vrx::ui::Item* item, float x, float y, float z) {
  item->translation.Set(vmath::Vector3(x, y, z));
}

// How far the root's last alpha leg has run: a leg without a duration counts as run when no time
// passed in it either.
float BeltFadeProgress(const vrx::Tween<float>& fade) {
  // 0.1 s into a 0.4 s leg gives 0.25. StateOpen scales the old name's fade by this.
  if (fade.duration > 0.0f) return fade.elapsed / fade.duration;
  return fade.elapsed == 0.0f ? 1.0f : 0.0f;
}

}  // namespace

Subtitle::Subtitle() {
  stateMachine_.user = this;
  stateMachine_.states[WindowState::kIdle] = StateIdle;
  stateMachine_.states[WindowState::kOpening] = StateOpen;
  stateMachine_.states[WindowState::kShowing] = StateShow;
  stateMachine_.states[WindowState::kClosing] = StateClose;
  // Closed shares the idle function, so entering either state resets the page's flags.
  stateMachine_.states[WindowState::kClosed] = StateIdle;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout_ = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroups, true) : nullptr;
  vrx::ui::Item* root = layout_ != nullptr ? layout_->root : nullptr;
  if (root != nullptr) {
    root->SetHidden(true);
    text_item_ = FindBeltText(root, "text");
    belt_ = root->Find("belt", vrx::ui::kFindWholeTree, false);
    sendIcon_ = root->Find("okuri_icon", vrx::ui::kFindWholeTree, false);
    nameText_ = FindBeltText(root, "name_text");
    previousNameText_ = FindBeltText(root, "prev_name_text");
  }
  if (text_item_ != nullptr) {
    for (float& offset : text_item_->shadowOffset) offset = kBeltShadowOffset;
    text_item_->fontSize = kBeltFontSize;
    text_item_->lineSpacing = 0;
    text_item_->textFlag |= vrx::ui::Text::WhiteIcons;
  }
  for (vrx::ui::Text* name : {nameText_, previousNameText_}) {
    if (name != nullptr) name->fontSize = kBeltNameFontSize;
  }
  // Update, Reset and Forget call through every entry unchecked, so all of them are filled even
  // when the layout could not be created.
  for (SubtitleFace*& face : faces_) face = new SubtitleFace(layout_);
}

Subtitle::~Subtitle() {
  // The faces were built on the layout, so they go before it is released.
  for (SubtitleFace*& face : faces_) {
    delete face;
    face = nullptr;
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout_ != nullptr) ui->ReleaseLayout(layout_);
}

// Zero means nothing is saved. A saved word cannot be zero itself, because Open saves it only when
// the disabled bit is set in it.
void Subtitle::RestoreSpeakerFlags() {
  if (speaker_ != nullptr && savedCharaFlags_ != 0) speaker_->SetCharaFlags(savedCharaFlags_);
  savedCharaFlags_ = 0;
}

void Subtitle::ForgetSpeaker() {
  // Has to come before the pointer is cleared, since the flags are written back through speaker_.
  RestoreSpeakerFlags();
  speaker_ = nullptr;
}

void Subtitle::SetText(const char* text) {
  MessageBase::SetText(text);
  if (text_item_ == nullptr) return;
  // The parser stays detached until Open attaches it; by then speaker_ is set, which the face
  // hooks depend on.
  text_item_->tagParser = nullptr;
  text_item_->SetText("");
  text_item_->SetText(text_.CStr());
}

void Subtitle::Open(chara::Actor* speaker) {
  const int32_t current = stateMachine_.GetCurrentState();
  // Read before the machine is reset below. The range test relies on opening, showing and closing
  // being consecutive states; a belt still fading out counts as open.
  const bool wasOpen = current >= static_cast<int32_t>(WindowState::kOpening) &&
                       current <= static_cast<int32_t>(WindowState::kClosing);
  // The previous speaker gets its flags back while speaker_ still points at it; after the
  // assignment the saved word would land on the new speaker. If the same chara speaks again, its
  // disabled bit is seen again and saved anew.
  RestoreSpeakerFlags();
  SetSpeaker(speaker);
  speaker_ = speaker;
  // A disabled chara is let into the scene while it speaks; it gets its flags back afterwards.
  if (speaker != nullptr && (speaker->charaFlags & kSpeakerDisabledFlag) != 0) {
    savedCharaFlags_ = speaker->charaFlags;
    speaker->SetCharaFlags(speaker->charaFlags | kSpeakerShownFlags);
    speaker->SetCharaFlags(speaker->charaFlags & ~kSpeakerDisabledFlag);
  }
  // The face request is dropped here, so a page shows a face only if its own tags ask for one
  // during the layout below.
  options = (options & ~(kOptionFace | kOptionCloseRequested)) | kOptionOpen;
  vrx::ui::Item* root = layout_ != nullptr ? layout_->root : nullptr;
  if (root != nullptr) root->SetHidden(false);
  pendingEmotion = -1;

  const uint8_t textSize = BeltTextSize();
  if (text_item_ != nullptr) {
    text_item_->fontSize = textSize < 3 ? kBeltSizes[textSize].fontSize : kBeltFontSize;
    ApplyTextStyle(speaker, text_item_);
    text_item_->tagParser = this;
    // The page's tags (face, side, emotion) are read by the layout pass: the face is chosen below.
    text_item_->Relayout();
    text_item_->StartSequence();
    // Holds the typing during the fade in; the first frame of UpdateShowing releases it.
    if ((text_item_->textFlag & vrx::ui::Text::Sequence) != 0) text_item_->textFlag |= vrx::ui::Text::SequenceHold;
  }
  if (sendIcon_ != nullptr && textSize < 3) {
    // Only x depends on the text size; y and z stay as they are.
    const vmath::Vector3 at = sendIcon_->translation.current;
    PlaceBeltItem(sendIcon_, kBeltSizes[textSize].iconX, at.y, at.z);
  }
  PlaceText(textSize);
  if (belt_ != nullptr) belt_->SetHidden((options & kOptionNoBelt) != 0);
  const bool named = (options & kOptionNoName) == 0 && speaker != nullptr;
  const char* name = named ? speaker->GetDisplayName() : "";
  if (nameText_ != nullptr) nameText_->SetHidden(!named);
  PlaceName(name, wasOpen);
  // A belt that is already up keeps its alpha, so consecutive lines do not blink; StateOpen
  // continues from that value.
  if (root != nullptr && !wasOpen) root->alpha.Set(0.0f);
  if (sendIcon_ != nullptr) sendIcon_->alpha.Set(0.0f);
  ChooseFace();
  if (root != nullptr && sendIcon_ != nullptr && sendIcon_->parent == root) {
    // Drawn over the faces.
    root->RemoveChild(sendIcon_);
    root->AddChild(sendIcon_, nullptr);
  }
  stateMachine_.Reset(WindowState::kOpening);
  // Update refreshes state_ only on its next tick, so it is written here to match the machine at
  // once.
  state_ = WindowState::kOpening;
  // Stored after PlaceName, which compares the new name with the one from the line before.
  previousName_ = name;
}

// Picks y from the text size, lifts it for many lines, then centres by measured width. The
// middle-line option overrides both the size's y and the lift.
void Subtitle::PlaceText(uint8_t textSize) {
  if (text_item_ == nullptr || layout_ == nullptr) return;
  float y = textSize < 3 ? kBeltSizes[textSize].lineY : kBeltMiddleLineY;
  if (BeltLineCount(text_item_) >= kManyLines) {
    text_item_->lineSpacing = kManyLinesSpacing;
    y -= kManyLinesLift;
  } else {
    text_item_->lineSpacing = kLineSpacing;
  }
  // Width is measured below, so the new line spacing is laid out first.
  text_item_->Relayout();
  if ((options & kOptionMiddleLine) != 0) y = kBeltMiddleLineY;
  // A 600 wide text in a 1920 wide layout goes to x = 660.
  const float x = (static_cast<float>(layout_->width) - BeltTextWidth(text_item_)) / 2.0f;
  PlaceBeltItem(text_item_, x, y, 0.0f);
}

// Sets up the cross-fade and places the name along the belt; the alphas set here are the starting
// points from which StateOpen fades.
void Subtitle::PlaceName(const char* name, bool wasOpen) {
  if (nameText_ == nullptr || layout_ == nullptr) return;
  if (wasOpen && std::strcmp(previousName_.CStr(), name) != 0 && previousNameText_ != nullptr) {
    // The old name stays where it was and fades out under the new one.
    previousNameText_->SetText(previousName_.CStr());
    previousNameText_->SetTextColor(kNameColor[0], kNameColor[1], kNameColor[2]);
    // Taken before nameText_ receives its new text and place below; later it would hand over the
    // new position.
    previousNameText_->translation.Set(nameText_->translation.current);
    previousNameText_->alpha.Set(1.0f);
    nameText_->alpha.Set(0.0f);
  }
  nameText_->SetText(name);
  nameText_->SetTextColor(kNameColor[0], kNameColor[1], kNameColor[2]);
  const auto w = static_cast<float>(layout_->width);
  const float n = BeltTextWidth(nameText_);
  const float centred = w / 2.0f - n / 2.0f;
  float x = centred;
  // Position 0 is the left edge, 0.5 the centre and 1 the right edge, each half interpolated on
  // its own. Both halves meet at the centred x, so there is no jump at 0.5.
  if (namePosition != 0.5f && (options & kOptionNameCentred) == 0) {
    if (namePosition < 0.5f) {
      // With w = 1920 and n = 200 the centred x is 860; position 0.25 lands halfway between
      // kNameEdge and 860.
      x = (centred - kNameEdge) * (2.0f * namePosition) + kNameEdge;
    } else {
      // The right end is w - n - kNameEdge, which keeps the whole name inside the margin. In the
      // same example, 0.75 lands halfway between 860 and 1720 - kNameEdge.
      x = (w - (n + kNameEdge) - centred) * (2.0f * (namePosition - 0.5f)) + centred;
    }
  }
  const vmath::Vector3 at = nameText_->translation.current;
  PlaceBeltItem(nameText_, x, at.y, at.z);
}

// The old face is closed first, then one already holding this actor on this side is preferred, so
// a speaker who goes on talking gets the same element again.
void Subtitle::ChooseFace() {
  if (currentFace_ != nullptr) currentFace_->Close();
  currentFace_ = nullptr;
  if (!ShowsFace()) return;
  SubtitleFace* chosen = nullptr;
  for (SubtitleFace* face : faces_) {
    if (face->actor == speaker_ && face->faceType == faceSide_) {
      chosen = face;
      break;
    }
  }
  for (SubtitleFace* face : faces_) {
    // Runs to the end but changes nothing once a face is chosen, so the first free one, with
    // screen -1, wins.
    if (chosen == nullptr && face->screen == -1) chosen = face;
  }
  // Every face holds a screen: the line goes without one.
  if (chosen == nullptr) return;
  currentFace_ = chosen;
  chosen->Open(speaker_, faceSide_, (options & kOptionMonoFace) != 0);
}

// Only starts the closing: the voice stops now, while the speaker, text and root stay until
// StateClose has finished the fade.
void Subtitle::Close() {
  if (!IsOpen()) return;
  EndSpeakerVoice(speaker_);
  if (sendIcon_ != nullptr) sendIcon_->alpha.Start(0.0f, kSendIconFade, vrx::kEasingLinear);
  options |= kOptionCloseRequested;
  stateMachine_.ChangeState(WindowState::kClosing);
  state_ = WindowState::kClosing;
}

// Closes at once, without a fade. Voice and markers are ended while speaker_ is still set, because
// ForgetSpeaker clears it.
void Subtitle::Reset() {
  EndSpeakerVoice(speaker_);
  if (speaker_ != nullptr) speaker_->HideMarkers();
  ForgetSpeaker();
  if (sendIcon_ != nullptr) sendIcon_->alpha.Set(0.0f);
  if (previousNameText_ != nullptr) previousNameText_->alpha.Set(0.0f);
  if (text_item_ != nullptr) text_item_->tagParser = nullptr;
  for (SubtitleFace* face : faces_) face->Reset();
  options &= ~(kOptionOpen | kOptionCloseRequested);
  currentFace_ = nullptr;
  previousName_ = "";
  if (layout_ != nullptr && layout_->root != nullptr) {
    layout_->root->alpha.Set(0.0f);
    layout_->root->SetHidden(true);
  }
  stateMachine_.ChangeState(WindowState::kClosed);
  state_ = WindowState::kClosed;
}

// The actor must still be valid during this call: if it is the current speaker, Reset stops its
// voice, hides its markers and writes its flags back.
void Subtitle::Forget(const chara::Actor* gone) {
  if (gone == nullptr) return;
  for (SubtitleFace* face : faces_) face->Forget(gone);
  if (speaker_ == gone) Reset();
}

void Subtitle::Update(float dt) {
  stateMachine_.Update(dt);
  const int32_t current = stateMachine_.GetCurrentState();
  state_ = current >= 0 ? static_cast<uint32_t>(current) : WindowState::kIdle;
  // Runs after the state machine, so a face closed by a state in this tick is updated in that
  // condition.
  for (SubtitleFace* face : faces_) face->Update(dt);
}

void Subtitle::ResetFlags() {
  MessageBase::ResetFlags();
  // kOptionFace is not in this list; Open clears it for each line.
  for (uint32_t bit : {kOptionNoBelt, kOptionNoName, kOptionNameCentred, kOptionMonoFace, kOptionMiddleLine}) {
    ClearFlags(bit);
  }
}

// UpdateShowing calls this on every frame of a complete page; FadeInSendIcon ignores the repeats.
void Subtitle::ShowSendIcon() { FadeInSendIcon(layout_, sendIcon_, "send_icon_loop"); }

// The first advance on a typing page completes it, the next one closes it.
void Subtitle::Advance() {
  if (AllLettersShown()) {
    Close();
    return;
  }
  ShowWholePage();
}

bool Subtitle::ShowsFace() const {
  return speaker_ != nullptr && speaker_->subChara != nullptr && (options & kOptionFace) != 0;
}

void Subtitle::ApplyTextStyle(const chara::Actor* speaker, vrx::ui::Text* text) {
  if (text == nullptr) return;
  // Zero means the speaker has no colour of its own. Otherwise the low three bytes are red, green
  // and blue: 0xFF8000 gives 1.0, about 0.5 and 0.
  if (speaker != nullptr && speaker->messageColor != 0) {
    const uint32_t c = speaker->messageColor;
    text->SetTextColor(static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                       static_cast<float>(c & 0xFF) / 255.0f);
    return;
  }
  // Without the belt the text is white with an outline; on the belt it is dark with a light
  // shadow. Shadow and outline are exclusive, so setting one clears the other.
  const bool beltless = (options & kOptionNoBelt) != 0;
  const float shadow[3] = {beltless ? 0.0f : 199.0f / 255.0f, beltless ? 0.0f : 196.0f / 255.0f,
                           beltless ? 0.0f : 186.0f / 255.0f};
  for (int i = 0; i < 3; ++i) text->shadowColor[i] = shadow[i];
  if (beltless) {
    text->SetTextColor(1.0f, 1.0f, 1.0f);
    text->textFlag = (text->textFlag & ~vrx::ui::Text::Shadow) | vrx::ui::Text::Outline;
    text->outlineThickness = kBeltOutline;
  } else {
    text->SetTextColor(58.0f / 255.0f, 59.0f / 255.0f, 63.0f / 255.0f);
    text->textFlag = (text->textFlag | vrx::ui::Text::Shadow) & ~vrx::ui::Text::Outline;
  }
}

void Subtitle::SetAlpha(float alpha) {
  if (layout_ != nullptr && layout_->root != nullptr) layout_->root->alpha.Set(alpha);
  // The current face's holder gets the same value, so the face follows the hide fade.
  if (currentFace_ != nullptr && currentFace_->GetHolder() != nullptr) currentFace_->GetHolder()->alpha.Set(alpha);
}

void Subtitle::SetPaused(bool paused) {
  if (text_item_ == nullptr || layout_ == nullptr) return;
  if (paused && (text_item_->textFlag & vrx::ui::Text::Sequence) != 0) text_item_->textFlag |= vrx::ui::Text::SequenceHold;
  // Cleared without a condition, so a hold left by Open is released too if this runs during the
  // fade in.
  if (!paused) text_item_->textFlag &= ~vrx::ui::Text::SequenceHold;
  layout_->SetAnimationClipSpeed("send_icon_loop", paused ? 0.0f : 1.0f);
}

// ---- Tag hooks ----

void Subtitle::OnFaceTag(int32_t side) {
  options |= kOptionFace;
  faceSide_ = side;
}

// Asks for a face by calling OnFaceTag; each early return without that call leaves the page
// faceless, as Open cleared the option.
void Subtitle::OnAutoFaceTag(int32_t side) {
  if (speaker_ == nullptr) return;
  const camera::Manager* cameras = camera::Manager::GetInstance();
  if (cameras == nullptr) return;
  const vmath::Vector3 c = cameras->camera.axisZ;
  const uint32_t kind = speaker_->kind;
  if (kind == chara::kCharaKindPlayer || kind == chara::kCharaKindPartyMember || kind == chara::kCharaKindReserve ||
      (speaker_->charaFlags & chara::CharaFlags::kNoDraw) != 0) {
    // The side from the running event's chara waits on an event record (an active flag and its
    // chara) that the event manager does not keep; until it does, the tag's side stands.
    OnFaceTag(side);
    return;
  }
  // Local +Z turned by the speaker's rotation is the way it faces.
  const vmath::Vector3 forward = vmath::Rotate(speaker_->GetTransform()->rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
  // A speaker turned away from the camera shows no face.
  if (!(vmath::Dot(forward, c) > 0.0f)) return;
  // A name right of the centre forces side 1; otherwise the tag's side is used.
  OnFaceTag(namePosition > 0.5f ? 1 : side);
}

const char* Subtitle::ParseFaceTags(const char* text) { return ParseSpeakerFaceTags(speaker_, text); }

const char* Subtitle::ParseFaceCommand(const char* text) { return ParseSpeakerFaceCommand(speaker_, text); }

// ---- States ----

void Subtitle::StateIdle(Subtitle* self, float) {
  // Runs on the first frame only, so flags set later for the next page survive until Open.
  if (self->stateMachine_.GetFramesInState() == 0) self->ResetFlags();
}

void Subtitle::StateOpen(Subtitle* self, float) {
  vrx::ui::Item* root = self->layout_ != nullptr ? self->layout_->root : nullptr;
  if (root == nullptr) {
    self->stateMachine_.ChangeState(WindowState::kShowing);
    return;
  }
  vrx::Tween<float>& alpha = root->alpha;
  if (self->stateMachine_.GetFramesInState() == 0) {
    if (vrx::ui::Text* previous = self->previousNameText_) {
      // The old name's fade lasts as long as the root's last leg had progressed: half run gives
      // half of kFadeSeconds. It has to be read before alpha.Start below begins a new leg.
      const float time = kFadeSeconds * BeltFadeProgress(alpha);
      if (time > 0.0f) {
        previous->alpha.Start(0.0f, time, vrx::kEasingLinear);
      } else {
        previous->alpha.Set(0.0f);
      }
    }
    if (self->nameText_ != nullptr) self->nameText_->alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
    // A belt already at full alpha skips the fade and shows the next line at once.
    if (alpha.current < 1.0f) {
      alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
      return;
    }
    self->stateMachine_.ChangeState(WindowState::kShowing);
    return;
  }
  if (alpha.IsFinished()) self->stateMachine_.ChangeState(WindowState::kShowing);
}

void Subtitle::StateShow(Subtitle* self, float dt) {
  // The final true gates input: the belt reads the player only while a script waits.
  self->UpdateShowing(self->stateMachine_.GetFramesInState() == 0, dt, self->speaker_, self->sendIcon_, true);
}

void Subtitle::StateClose(Subtitle* self, float) {
  vrx::ui::Item* root = self->layout_ != nullptr ? self->layout_->root : nullptr;
  if (self->stateMachine_.GetFramesInState() == 0) {
    if (self->text_item_ != nullptr) self->text_item_->tagParser = nullptr;
    if (self->previousNameText_ != nullptr) self->previousNameText_->alpha.Start(0.0f, kFadeSeconds, vrx::kEasingLinear);
    if (root != nullptr) root->alpha.Start(0.0f, kFadeSeconds, vrx::kEasingLinear);
    if (self->currentFace_ != nullptr) self->currentFace_->Close();
    self->currentFace_ = nullptr;
    return;
  }
  // Waits for the fade, but a hidden root ends the wait, since there is nothing left to see.
  if (root != nullptr && !root->alpha.IsFinished() && !root->IsHidden()) return;
  self->options &= ~(kOptionOpen | kOptionCloseRequested);
  self->previousName_ = "";
  if (root != nullptr) root->SetHidden(true);
  // Comes before the created charas are destroyed: the speaker may be one of them, and its flags
  // are still written here.
  self->ForgetSpeaker();
  self->stateMachine_.ChangeState(WindowState::kClosed);
  // The charas made only to speak go with the closed belt.
  eventlink::DestroyCreatedCharas();
}

}  // namespace tenvo::ui
