// The speech balloon over its speaker: the fifteen-piece frame with its tail, the name plate, the
// live face portrait, the page icon and the page; its size, side and place on screen, and the
// look-ahead over the calls of the running function that sizes it for its speaker's coming lines.
#include <algorithm>
#include <cctype>
#include <cmath>

#include "camera/camera_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_face_controller.h"
#include "chara/body/chara_look_ik_controller.h"
#include "core/collision/collision_collider.h"
#include "core/graphics/model/dag_node.h"
#include "core/script/script_file.h"
#include "core/script/script_thread.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_sprite.h"
#include "core/ui/ui_text.h"
#include "core/ui/ui_window.h"
#include "core/text/vrx_utf8.h"
#include "datatable/chara/datatable_chara.h"
#include "datatable/manager/datatable_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "sound/sound_manager.h"
#include "ui/manager/ui_chara_icon.h"
#include "ui/list/ui_item_access.h"
#include "ui/list/ui_item_size.h"
#include "ui/manager/ui_manager.h"
#include "ui/message/ui_message.h"

namespace tenvo::ui {
namespace {

using graphics::OffScreenRenderer;
using vrx::script::CallArgument;
using vrx::script::CallRecord;
using vrx::script::FunctionInfo;
using vrx::script::Script;
using vrx::script::Value;

constexpr float kPopupVoiceFade = 0.1f;
// These two values are the record kinds that Measure looks into: a script function called by its
// index, and a native command whose first two arguments are its group and command numbers.
constexpr uint16_t kPopupRecordByIndex = 0;
constexpr uint16_t kPopupRecordNative = 3;
constexpr int32_t kPopupMessageGroup = 5;
constexpr int32_t kPopupCharaGroup = 1;
// Answers of the look-ahead besides "continue": stop at this record.
constexpr int32_t kMeasureOtherSpeaker = 0;
// LookAhead stops alike on each answer other than kMeasureContinue; the separate values tell why a
// record ended the scan, not how far it went.
constexpr int32_t kMeasureOtherCommand = 1;
constexpr int32_t kMeasureOtherFunction = 2;
constexpr int32_t kMeasureControlFlow = 3;
// A called function with this name hash is passed over.
constexpr uint32_t kPassedFunctionHash = 0xA32E9A7Du;
constexpr int32_t kMeasureLineBreak = 10;

// The frame around the text, the face's room and the least balloon with a face.
constexpr float kBalloonPadWidth = 110.0f;
constexpr float kBalloonPadHeight = 120.0f;
constexpr float kFaceTextX = 304.0f;
// The text starts 304 pixels in when the face is on the left, and 50 more stay free at the far
// side, so a balloon with a face is 354 pixels wider than its text.
constexpr float kFaceRoom = 304.0f + 50.0f;
constexpr float kFaceMinimumHeight = 200.0f;
constexpr float kTextInset = 60.0f;
constexpr float kFaceOverhang = 50.0f;
constexpr float kFaceDrop = 38.0f;
// The balloon's distance from its anchor, the anchor's from the head and the tail's from the
// anchor.
constexpr float kBalloonGap = 40.0f;
// This lift is added to the head's world position before projection, while the balloon gap and
// tail shift around it are in layout pixels.
constexpr float kAnchorLift = 0.15f;
constexpr float kTailShift = 56.0f;
// Screen margins: the share kept free at each edge and the extra pixels up and down.
constexpr float kScreenShare = 0.99f;
constexpr float kScreenMarginY = 15.0f;
// Facing closer to the camera axis than this counts as facing it; the body decides by this.
constexpr float kFacingDeadZone = 0.15f;
// Larger than the dead zone on purpose of the test in ChooseBalloonPosition: with the head's value
// within 0.15 of zero, adding or subtracting 0.3 settles the sign, so the body's turn decides the
// side.
constexpr float kBodyBias = 0.3f;
constexpr float kFaceScreenSize = 512.0f;
constexpr float kFaceDisplaySecond = 0.6666667f;
constexpr float kNameFontSize = 24.0f;
constexpr float kNameFramePad = 20.0f;
constexpr float kDegreesToRadians = 3.14159265f / 180.0f;

// The literal integer of argument j of a record; false for a computed or non-integer one.
bool PopupLiteralInt(const Script& script, const CallRecord& record, uint32_t j, int32_t* out) {
  CallArgument argument{};
  if (!script.GetCallArgument(record, j, &argument) || argument.computed != 0) return false;
  // The value's type is checked before it is read, so a string or other literal is refused and
  // *out keeps what the caller put there. Callers preset -1 and rely on that.
  const Value value(argument.value);
  if (!value.IsInt()) return false;
  *out = value.GetInt();
  return true;
}

// The function the thread runs, found by its name in its script.
bool PopupRunningFunction(const vrx::script::Thread* thread, FunctionInfo* out) {
  // A null thread or one without a script gives false, and *out is then not to be read.
  const Script* script = thread != nullptr ? thread->GetScript() : nullptr;
  return script != nullptr && script->FindFunction(thread->GetCurrentFunctionName(), out);
}

bool PopupStartsWithNoCase(const char* text, const char* prefix) {
  for (; *prefix != '\0'; ++text, ++prefix) {
    // Only the text is lowered, so the prefix must be given in lower case. A text shorter than the
    // prefix fails at its terminator and is not read past it.
    if (std::tolower(static_cast<unsigned char>(*text)) != *prefix) return false;
  }
  return true;
}

float PopupTextExtent(const vrx::ui::Text* text, int axis) {
  // textBounds holds low x, low y, high x, high y, so axis 0 compares entries 0 and 2 and axis 1
  // entries 1 and 3. Empty or inverted bounds count as zero rather than as a negative size.
  const int32_t low = text->textBounds[axis];
  const int32_t high = text->textBounds[axis + 2];
  return high > low ? static_cast<float>(high - low) : 0.0f;
}

void PlaceAtOnce(vrx::ui::Item* item, float x, float y, float z) {
  if (item != nullptr) item->translation.Set(vmath::Vector3(x, y, z));
}

// A head raised by the collider: the standing shapes' height.
float PopupColliderHeight(const vrx::Collider* collider) {
  // Other collider kinds, like a missing collider, add no height, which leaves the head point at
  // the actor's position.
  if (collider == nullptr) return 0.0f;
  if (collider->kind == vrx::Collider::kKindCapsule) return static_cast<const vrx::CapsuleCollider*>(collider)->height;
  if (collider->kind == vrx::Collider::kKindCylinder)
    return static_cast<const vrx::CylinderCollider*>(collider)->height;
  return 0.0f;
}

// Where the balloon measures the speaker's head.
vmath::Vector3 PopupHeadPoint(chara::Actor& speaker) {
  const vmath::Vector3 position = speaker.GetTransform()->position;
  // An actor that is still loading or hidden is measured at its position before its head node is
  // looked at.
  if (!speaker.loaded.load() || speaker.hidden) return position;
  if (speaker.headNode != nullptr) return vrx::PositionOf(speaker.headNode);
  // Without a head node the top of the main collider stands in for the head: an actor at height 2
  // with a capsule 1.8 high gives 3.8.
  return position + vmath::Vector3(0.0f, PopupColliderHeight(speaker.GetMainCollider()), 0.0f);
}

const vrx::Camera* PopupCamera() {
  const camera::Manager* cameras = camera::Manager::GetInstance();
  return cameras != nullptr ? &cameras->camera : nullptr;
}

// The tail of a balloon position; 0 keeps the tail.
int32_t TailOfPosition(int32_t position) {
  // Positions 5 to 8 repeat the tails of 1 to 4 and differ by a sideways shift of half the
  // balloon's width, which Open adds. Tails 2 and 4 sit in the bottom edge, for balloons above the
  // speaker; 1 and 3 sit in the top edge, for balloons below.
  switch (position) {
    case 1:
    case 5:
      return 4;
    case 2:
    case 6:
      return 2;
    case 3:
    case 7:
      return 3;
    case 4:
    case 8:
      return 1;
    default:
      return 0;
  }
}

bool PositionAbove(int32_t position) {
  // Position 0, no side chosen, is laid out as above. UpdatePosition still treats it apart and
  // does not lift its anchor.
  return position == 0 || position == 1 || position == 2 || position == 5 || position == 6;
}

}  // namespace

// ---- Construction ----

Popup::Popup(chara::Actor* speaker) {
  stateMachine_.user = this;
  stateMachine_.states[WindowState::kIdle] = StateIdle;
  stateMachine_.states[WindowState::kOpening] = StateOpen;
  stateMachine_.states[WindowState::kShowing] = StateShow;
  stateMachine_.states[WindowState::kClosing] = StateClose;
  // The closed state shares the idle handler, so the options of the last line are cleared on its
  // first frame, as they are in idle.
  stateMachine_.states[WindowState::kClosed] = StateIdle;
  // Bind hands the speaker to the base class and also keeps it in speaker_, which the geometry and
  // face code here read. Changing one without the other would split the two.
  Bind(speaker);
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout_ = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroups, true) : nullptr;
  vrx::ui::Item* root = layout_ != nullptr ? layout_->root : nullptr;
  // Without a layout the popup stays usable: the item pointers are left unfound, sizes come from
  // MeasureText and the states still advance for a waiting script.
  if (root == nullptr) return;
  root->SetHidden(true);
  textItem_ = FindNamedItemOfKind<vrx::ui::Text>(root, "text", vrx::ui::kTextTypeHash);
  if (textItem_ != nullptr) {
    // Sequence makes the letters appear one after another; Open and SetPaused test this flag
    // before they hold the letters.
    textItem_->textFlag = (textItem_->textFlag & ~vrx::ui::Text::Cut) | vrx::ui::Text::Sequence;
    textItem_->flags |= vrx::ui::kItemFlagAlphaFromParent;
    textItem_->fontSize = 33;
    textItem_->lineSpacing = 0;
    textItem_->textFlag |= vrx::ui::Text::WhiteIcons;
    // The copy is taken after font size, spacing and flags are set, so coming lines are measured
    // with the same look as the shown page. Text settings added below this line would not reach
    // the copy.
    vrx::ui::Item* copy = ui->CloneItem(textItem_, true);
    measuringText_ =
        copy != nullptr && copy->GetTypeHash() == vrx::ui::kTextTypeHash ? static_cast<vrx::ui::Text*>(copy) : nullptr;
    // A clone of another type cannot measure text, so it is deleted here and MeasureComingLine
    // falls back to the column estimate.
    if (measuringText_ == nullptr) delete copy;
  }
  balloon_ = FindNamedItem(root, "popup");
  for (int32_t i = 0; i < kPieceCount; ++i) {
    pieces_[i] = FindNamedItemOfKind<vrx::ui::Sprite>(balloon_, kPieceNames[i], vrx::ui::kSpriteTypeHash);
    // The rectangles are kept as loaded because Open shifts them for the dark skin and needs an
    // unshifted start each time.
    if (pieces_[i] != nullptr) loadedRects_[i] = pieces_[i]->textureRect;
  }
  FindOpenItems();
}

Popup::~Popup() {
  // An open face screen still shows the speaker, so it is released, along with the speaker's
  // icons, before the layout goes.
  if (faceScreen_ >= 0) {
    ReleaseFaceScreen();
    CloseSpeakerMarkers();
  }
  // The measuring copy is owned by the popup, not left to the layout's release, and deleting it is
  // harmless when cloning failed and it is null.
  delete measuringText_;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr && layout_ != nullptr) ui->ReleaseLayout(layout_);
}

void Popup::Bind(chara::Actor* speaker) {
  SetSpeaker(speaker);
  speaker_ = speaker;
}

// Runs in the constructor and again at each opening with a layout. Open must call it before
// ShowsFace, which needs faceSprite_.
void Popup::FindOpenItems() {
  vrx::ui::Item* root = layout_ != nullptr ? layout_->root : nullptr;
  faceSprite_ = FindNamedItemOfKind<vrx::ui::Sprite>(root, "face_sprite", vrx::ui::kSpriteTypeHash);
  monoFaceSprite_ = FindNamedItemOfKind<vrx::ui::Sprite>(root, "face_sprite_mono", vrx::ui::kSpriteTypeHash);
  for (vrx::ui::Sprite* face : {faceSprite_, monoFaceSprite_}) ResizeItem(face, kFaceSize, kFaceSize);
  sendIcon_ = FindNamedItem(root, "okuri_icon");
  namePlate_ = FindNamedItem(root, "name_window");
  nameText_ = FindNamedItemOfKind<vrx::ui::Text>(namePlate_, "Text", vrx::ui::kTextTypeHash);
  if (nameText_ != nullptr) nameText_->fontSize = static_cast<uint32_t>(kNameFontSize);
  nameFrame_ = FindNamedItemOfKind<vrx::ui::Window>(namePlate_, "Window", vrx::ui::kWindowTypeHash);
}

// ---- The page ----

void Popup::SetText(const char* text) {
  MessageBase::SetText(text);
  if (textItem_ == nullptr) return;
  // The tag parser stays detached while a page is set. Open clears the face, tail and position
  // choices first and then lays the text out again with the parser attached; tags read here would
  // be lost to that clearing.
  textItem_->tagParser = nullptr;
  textItem_->SetText("");
  textItem_->SetText(text_.CStr());
}

void Popup::PageExtent(float* outWidth, float* outHeight) const {
  // Without a text item the size is an estimate from the raw text, so largestWidth and
  // largestHeight still get usable values.
  if (textItem_ == nullptr) {
    MeasureText(text_.CStr(), outWidth, outHeight);
    return;
  }
  *outWidth = PopupTextExtent(textItem_, 0);
  *outHeight = PopupTextExtent(textItem_, 1);
}

void Popup::Open() {
  if (const Manager* gameUi = Manager::GetInstance()) std::copy_n(gameUi->popupPosition, 3, position);
  const int32_t current = stateMachine_.GetCurrentState();
  // Taken before the state machine is reset at the end. It tells a new page in a balloon still on
  // screen, closing included, from a fresh opening: the first glides to its new size and place,
  // the second appears there at once.
  wasOpen_ =
      current >= static_cast<int32_t>(WindowState::kOpening) && current <= static_cast<int32_t>(WindowState::kClosing);
  // What the page's tags may set is put back here, before Relayout reads them. Clearing later
  // would throw away this page's own face, position and tail tags, and not clearing would carry
  // over those of the page before.
  pendingEmotion = -1;
  balloonPosition_ = 0;
  offset_[0] = offset_[1] = 0.0f;
  options &= ~(kOptionFace | kOptionCloseRequested | kOptionNoTail);
  vrx::ui::Item* root = layout_ != nullptr ? layout_->root : nullptr;
  if (root != nullptr) {
    root->SetHidden(false);
    FindOpenItems();
  }
  if (textItem_ != nullptr) {
    ApplyTextStyle(speaker_, textItem_);
    textItem_->tagParser = this;
    // The page's tags (face, balloon position, tail) are read by the layout pass: they must be
    // known before the balloon is placed.
    textItem_->Relayout();
    textItem_->StartSequence();
    // The letters wait until the hold is lifted, as SetPaused(false) does, so none are spent while
    // the balloon is still fading in.
    if ((textItem_->textFlag & vrx::ui::Text::Sequence) != 0) textItem_->textFlag |= vrx::ui::Text::SequenceHold;
  }
  float pageWidth = 0.0f;
  float pageHeight = 0.0f;
  PageExtent(&pageWidth, &pageHeight);
  // The largest sizes only grow here, so a short page keeps the room that MeasureComingLine found
  // for a longer one to come.
  largestWidth = std::max(largestWidth, pageWidth);
  largestHeight = std::max(largestHeight, pageHeight);
  // Without layout 6 there is no balloon to size or place: the states still run for the script.
  if (root == nullptr) {
    width = largestWidth;
    height = largestHeight;
    stateMachine_.Reset(WindowState::kOpening);
    state_ = WindowState::kOpening;
    return;
  }
  if (balloon_ != nullptr) {
    PlaceAtOnce(balloon_, 0.0f, 0.0f, 0.0f);
    balloon_->SetHidden(false);
  }
  const bool face = ShowsFace();
  // A balloon that gains or loses its face has another layout, so it is treated as freshly opened
  // instead of gliding from the old shape.
  if (face != showedFace_) wasOpen_ = false;
  showedFace_ = face;
  // The camera may have moved since its own step this frame (a script command placed it): the
  // balloon is sided and projected with the view of this frame.
  camera::Manager* cameras = camera::Manager::GetInstance();
  // A step of zero seconds refreshes the view without moving camera time on. It must come before
  // the side is chosen and the anchor projected, as both read that camera.
  if (cameras != nullptr && (cameras->flags & camera::Manager::kFlagUpdateEnabled) != 0) {
    cameras->Update(0.0f, cameras->currentSlot);
  }

  // From here the order matters: the position gives the tail, the tail gives the face's side, and
  // the side places the name plate, the text and the portrait.
  ChooseBalloonPosition();
  if (const int32_t tail = TailOfPosition(balloonPosition_); tail != 0) tail_ = tail;
  // With a face, the tails of the top edge are dropped. As ChooseBalloonPosition picks 3 or 4 for
  // a speaker with a face who looks towards the camera, such a balloon has no tail; positions 1
  // and 2 keep theirs.
  if ((face && (tail_ == 1 || tail_ == 3)) || speaker_ == nullptr) options |= kOptionNoTail;
  // Kept because tail_ may be zeroed just below, while the portrait's side must still follow the
  // tail that was chosen.
  const int32_t tailRead = tail_;
  if (tail_ == 1 || tail_ == 2) faceSide_ = 1;
  if (tail_ == 3 || tail_ == 4) faceSide_ = 0;
  if ((options & kOptionNoTail) != 0) tail_ = 0;
  // PrepareFace passes the side when it creates the screen and reuses a screen that exists, so a
  // change of side needs the old one released first.
  if (face && faceSide_ != previousFaceSide_) {
    if (faceScreen_ >= 0) {
      ReleaseFaceScreen();
      CloseSpeakerMarkers();
    }
    wasOpen_ = false;
  }
  previousFaceSide_ = faceSide_;

  // Makes the next LayoutBalloon hand the texture to the sprites again even if its pointer is the
  // same as before.
  faceTextureSet_ = false;
  // A balloon caught while closing fades back up from its present alpha; a fresh one starts from
  // zero and StateOpen begins its fade.
  if (wasOpen_) {
    root->alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
  } else {
    root->alpha.Set(0.0f);
  }
  const float shift = (options & kOptionDarkSkin) != 0 ? kDarkSkinShift : 0.0f;
  for (int32_t i = 0; i < kPieceCount; ++i) {
    if (pieces_[i] == nullptr) continue;
    // Restored before the shift is added, so opening several dark pages in a row does not move the
    // rectangle further each time.
    pieces_[i]->textureRect = loadedRects_[i];
    pieces_[i]->textureRect.y += shift;
  }
  if (speaker_ != nullptr && namePlate_ != nullptr && (options & kOptionNoNamePlate) == 0) {
    // With the face on the left the plate moves from 20 to 264 pixels to clear the portrait.
    PlaceAtOnce(namePlate_, face && faceSide_ == 0 ? 264.0f : 20.0f, 8.0f, 0.0f);
    if (nameText_ != nullptr) {
      nameText_->SetText(GetSpeakerName());
      nameText_->SetTextColor(kNameColor[0], kNameColor[1], kNameColor[2]);
      // Must run before ComputeBalloonSize, which reads this frame's width so that a long name
      // over a short line still fits.
      ResizeItem(nameFrame_, PopupTextExtent(nameText_, 0) + kNameFramePad, PopupTextExtent(nameText_, 1));
    }
  }

  float w = 0.0f;
  float h = 0.0f;
  ComputeBalloonSize(&w, &h);
  if (wasOpen_) {
    // With a face the balloon never shrinks while it stays open.
    const float targetW = face ? std::max(widthGlide_.target, w) : w;
    const float targetH = face ? std::max(heightGlide_.target, h) : h;
    // The glide's target is final at once while its current value moves. Placement uses the target
    // and LayoutBalloon the current value, so the balloon heads for the right spot while it is
    // still growing.
    widthGlide_.Start(targetW, kFadeSeconds, vrx::kEasingQuadraticOut);
    heightGlide_.Start(targetH, kFadeSeconds, vrx::kEasingQuadraticOut);
  } else {
    widthGlide_.Set(w);
    heightGlide_.Set(h);
    widthGlide_.easing = heightGlide_.easing = vrx::kEasingQuadraticOut;
  }
  const float below = PositionAbove(balloonPosition_) ? 0.0f : 1.0f;
  // The offset is from the projected anchor to the balloon's top edge. With a height of 200, a
  // balloon above starts 240 pixels over the anchor and one below starts 60 under it.
  offset_[1] = below != 0.0f ? heightGlide_.target * 0.5f - kBalloonGap : -heightGlide_.target - kBalloonGap;
  // UpdatePosition centres the balloon on the anchor first. With a width of 500 and the anchor at
  // 960 that is 710; positions 5 and 7 move it to 460, so its right edge meets the anchor, and 6
  // and 8 to 960, so its left edge does.
  if (balloonPosition_ == 5 || balloonPosition_ == 7) offset_[0] = -widthGlide_.target * 0.5f;
  if (balloonPosition_ == 6 || balloonPosition_ == 8) offset_[0] = widthGlide_.target * 0.5f;
  UpdatePosition(true);

  if (face && faceSprite_ != nullptr) {
    // Tails 3 and 4 put the face on the left and give kind 1, and the text then starts at 304;
    // tails 1 and 2 give kind 2, and the text keeps the plain inset of 60.
    const int32_t kind = tailRead == 3 || tailRead == 4 ? 1 : tailRead == 1 || tailRead == 2 ? 2 : 0;
    PlaceAtOnce(textItem_, kind == 1 ? kFaceTextX : kTextInset, kTextInset, 0.0f);
    PrepareFace(kind);
  } else {
    PlaceAtOnce(textItem_, kTextInset, kTextInset, 0.0f);
    for (vrx::ui::Sprite* sprite : {faceSprite_, monoFaceSprite_}) {
      if (sprite != nullptr) sprite->SetHidden(true);
    }
  }
  if (sendIcon_ != nullptr && textItem_ != nullptr) {
    // Read after the text has been placed above, since the icon is set relative to it. For a page
    // 80 high the balloon is 200, and 200 less the padding of 120 puts the icon 80 below the
    // text's top.
    const vmath::Vector3 at = textItem_->translation.current;
    PlaceAtOnce(sendIcon_, at.x + PopupTextExtent(textItem_, 0) - 5.0f, at.y + heightGlide_.target - kBalloonPadHeight,
                at.z);
    sendIcon_->alpha.Set(0.0f);
  }
  LayoutBalloon();
  stateMachine_.Reset(WindowState::kOpening);
  // state_ is otherwise copied from the machine in Update, so it is set here too for readers that
  // ask before the next frame.
  state_ = WindowState::kOpening;
}

void Popup::PrepareFace(int32_t kind) {
  OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
  // The screen is made once and kept across pages: closing pauses it, and it is released on a
  // change of side or with the popup. Without a renderer or a free screen, faceScreen_ stays
  // negative and the balloon opens without an image.
  if (faceScreen_ < 0 && renderer != nullptr) {
    const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
    const double scaleX = ui != nullptr ? ui->screenScaleX : 1.0;
    const double scaleY = ui != nullptr ? ui->screenScaleY : 1.0;
    // The screen follows the interface scale so the portrait stays sharp: at a scale of 1.5 it is
    // 768 pixels on a side.
    faceScreen_ = renderer->CreateScreen(static_cast<int32_t>(scaleX * kFaceScreenSize),
                                         static_cast<int32_t>(scaleY * kFaceScreenSize), OffScreenRenderer::kAnySlot);
    if (faceScreen_ >= 0) {
      const auto screen = static_cast<uint32_t>(faceScreen_);
      renderer->GetImpl().AddCharaActor(screen, speaker_, kind);
      const datatable::Manager* tables = datatable::Manager::GetInstance();
      const datatable::PopupFaceTable* faces = tables != nullptr ? tables->GetPopupFaceTable() : nullptr;
      const datatable::PopupFaceParam* row =
          faces != nullptr ? faces->FindParam(static_cast<uint16_t>(speaker_->chrId)) : nullptr;
      camera::Controller* controller = renderer->GetImpl().GetCameraController(screen);
      // A speaker without a row in the table keeps the camera's present view. The table gives the
      // field of view in degrees and the controller takes radians.
      if (row != nullptr && controller != nullptr) {
        controller->SetFov(row->popupFieldOfView * kDegreesToRadians, 0.0f, 0);
        controller->SetDistance(row->popupCameraDistance, 0.0f, 0);
      }
      renderer->SetRenderScale(screen, 1.0f, kFaceDisplaySecond);
    }
  }
  faceSprite_->SetHidden(false);
  if (monoFaceSprite_ == nullptr) return;
  const bool mono = (options & kOptionMonoFace) != 0;
  monoFaceSprite_->SetHidden(!mono);
  if (mono) Manager::ApplyMonoTone(monoFaceSprite_);
}

void Popup::ReleaseFaceScreen() {
  if (faceScreen_ < 0) return;
  if (OffScreenRenderer* renderer = OffScreenRenderer::GetInstance()) {
    renderer->ReleaseScreen(static_cast<uint32_t>(faceScreen_));
  }
  // Resetting the index makes a second release do nothing and lets PrepareFace create a new
  // screen.
  faceScreen_ = -1;
}

void Popup::StopSpeakerVoice() {
  if (speaker_ == nullptr) return;
  // A handle of -1 means no voice. One live handle is enough to stop the speaker's voices by
  // character id, and both handles are then forgotten so a later call does not stop them again.
  if (speaker_->voiceHandles[0] != -1 || speaker_->voiceHandles[1] != -1) {
    if (const sound::Manager* sounds = sound::Manager::GetInstance())
      sounds->StopVoicesOf(speaker_->chrId, kPopupVoiceFade);
    speaker_->voiceHandles[0] = speaker_->voiceHandles[1] = -1;
  }
  // Lip movement ends even when no voice handle was held.
  if (speaker_->faceController != nullptr) speaker_->faceController->EndLipSync();
}

void Popup::CloseSpeakerMarkers() {
  if (speaker_ == nullptr) return;
  if (Manager* gameUi = Manager::GetInstance())
    gameUi->CloseCharaIconsOf(speaker_->chrId);
}

void Popup::Close() {
  // The request is recorded before the stay option is looked at, so a balloon told to stay
  // remembers that it should close while its voice, icon and state go on untouched.
  options |= kOptionCloseRequested;
  if ((options & kOptionStay) != 0) return;
  if (sendIcon_ != nullptr) sendIcon_->alpha.Start(0.0f, kSendIconFade, vrx::kEasingLinear);
  StopSpeakerVoice();
  stateMachine_.ChangeState(WindowState::kClosing);
}

// Ends the balloon within this call, without the fade and regardless of the stay option, whereas
// Close goes through the closing state.
void Popup::Reset() {
  StopSpeakerVoice();
  CloseSpeakerMarkers();
  options |= kOptionCloseRequested;
  if (textItem_ != nullptr) textItem_->tagParser = nullptr;
  if (sendIcon_ != nullptr) sendIcon_->alpha.Set(0.0f);
  if (layout_ != nullptr) {
    layout_->root->alpha.Set(0.0f);
    layout_->root->SetHidden(true);
  }
  stateMachine_.ChangeState(WindowState::kClosed);
  // Readers see the closed state at once; Update would copy it only on the next frame.
  state_ = WindowState::kClosed;
}

void Popup::Update(float dt) {
  // States run first because they may start fades or change state; the glides, the position and
  // the pieces then follow in that order, since the tail's place depends on the anchor and on the
  // balloon's width.
  stateMachine_.Update(dt);
  const int32_t current = stateMachine_.GetCurrentState();
  state_ = current >= 0 ? static_cast<uint32_t>(current) : WindowState::kIdle;
  if (layout_ == nullptr) return;
  widthGlide_.Update(dt);
  heightGlide_.Update(dt);
  // Both follow options project the anchor again as the camera moves; following the head also
  // reads the head anew. Without either, the balloon keeps the screen place it got at opening.
  if ((options & (kOptionFollow | kOptionFollowHead)) != 0) UpdatePosition(false);
  LayoutBalloon();
}

void Popup::ResetFlags() {
  MessageBase::ResetFlags();
  // These options last for one showing, as StateIdle calls this on the first frame of idle and
  // closed. The face, close-request and tail options are cleared by Open instead.
  options &= ~(kOptionFollow | kOptionFollowHead | kOptionMonoFace | kOptionNoFrame | kOptionNoNamePlate |
               kOptionDarkSkin | kOptionStay);
}

void Popup::ShowSendIcon() { FadeInSendIcon(layout_, sendIcon_, "okuri_icon_loop"); }

void Popup::SetPaused(bool paused) {
  if (textItem_ != nullptr) {
    uint32_t& flags = textItem_->textFlag;
    // The hold is set only on text that appears letter by letter, but lifted without that test, so
    // a hold cannot outlast a change of the Sequence flag.
    if (paused && (flags & vrx::ui::Text::Sequence) != 0) flags |= vrx::ui::Text::SequenceHold;
    if (!paused) flags &= ~vrx::ui::Text::SequenceHold;
  }
  if (layout_ != nullptr) layout_->SetAnimationClipSpeed("okuri_icon_loop", paused ? 0.0f : 1.0f);
}

void Popup::Advance() {
  // The first call during a page completes its letters and the next one closes the balloon, so a
  // quick press does not skip unread text.
  if (AllLettersShown()) {
    Close();
    return;
  }
  ShowWholePage();
}

bool Popup::ShowsFace() const {
  return speaker_ != nullptr && speaker_->subChara != nullptr && (options & kOptionFace) != 0 && faceSprite_ != nullptr;
}

void Popup::ApplyTextStyle(const chara::Actor* speaker, vrx::ui::Text* text) {
  if (text == nullptr) return;
  // The colour is packed with red in bits 16 to 23, green in 8 to 15 and blue in 0 to 7, so
  // 0xFF8000 gives 1.0, about 0.5 and 0. Zero means no colour of its own. A speaker's colour
  // returns early and leaves the shadow as it was.
  if (speaker != nullptr && speaker->messageColor != 0) {
    const uint32_t c = speaker->messageColor;
    text->SetTextColor(static_cast<float>((c >> 16) & 0xFF) / 255.0f, static_cast<float>((c >> 8) & 0xFF) / 255.0f,
                       static_cast<float>(c & 0xFF) / 255.0f);
    return;
  }
  const bool dark = (options & kOptionDarkSkin) != 0;
  if (dark) {
    text->SetTextColor(1.0f, 1.0f, 1.0f);
  } else {
    text->SetTextColor(58.0f / 255.0f, 59.0f / 255.0f, 63.0f / 255.0f);
  }
  const float shadow[3] = {dark ? 0.0f : 199.0f / 255.0f, dark ? 0.0f : 196.0f / 255.0f, dark ? 0.0f : 186.0f / 255.0f};
  std::copy_n(shadow, 3, text->shadowColor);
}

void Popup::SetAlpha(float alpha) {
  if (layout_ != nullptr) layout_->root->alpha.Set(alpha);
}

// ---- Tag hooks ----

void Popup::OnFaceTag(int32_t) { options |= kOptionFace; }

// Like the plain face tag, this just turns the face on; the tag's number is not used here.
void Popup::OnAutoFaceTag(int32_t) { options |= kOptionFace; }

void Popup::SetBalloonPosition(int32_t value) {
  // A value outside 0 to 8 is ignored and the earlier one stays. A tag of 0 leaves the choice to
  // ChooseBalloonPosition.
  if (value >= 0 && value < 9) balloonPosition_ = value;
}

void Popup::HideTail() { options |= kOptionNoTail; }

const char* Popup::ParseFaceTags(const char* text) { return ParseSpeakerFaceTags(speaker_, text); }

const char* Popup::ParseFaceCommand(const char* text) { return ParseSpeakerFaceCommand(speaker_, text); }

// ---- States ----

void Popup::StateIdle(Popup* self, float) {
  // Only the first frame clears the options, so those a script sets while the balloon waits in
  // idle survive until it opens.
  if (self->stateMachine_.GetFramesInState() == 0) self->ResetFlags();
}

void Popup::StateOpen(Popup* self, float) {
  if (self->layout_ == nullptr) {
    self->stateMachine_.ChangeState(WindowState::kShowing);
    return;
  }
  vrx::Tween<float>& alpha = self->layout_->root->alpha;
  // The first frame starts the fade and returns, so the finished test below reads this fade and
  // not the tween from before it.
  if (self->stateMachine_.GetFramesInState() == 0) {
    alpha.Start(1.0f, kFadeSeconds, vrx::kEasingLinear);
    return;
  }
  if (alpha.IsFinished()) self->stateMachine_.ChangeState(WindowState::kShowing);
}

void Popup::StateShow(Popup* self, float dt) {
  self->UpdateShowing(self->stateMachine_.GetFramesInState() == 0, dt, self->speaker_, self->sendIcon_, true);
}

void Popup::StateClose(Popup* self, float) {
  if (self->layout_ == nullptr) {
    self->stateMachine_.ChangeState(WindowState::kClosed);
    return;
  }
  vrx::ui::Item* root = self->layout_->root;
  if (self->stateMachine_.GetFramesInState() == 0) {
    // The page's tags must not act on a balloon on its way out, so the parser is detached before
    // the fade begins.
    if (self->textItem_ != nullptr) self->textItem_->tagParser = nullptr;
    root->alpha.Start(0.0f, kFadeSeconds, vrx::kEasingLinear);
    if (OffScreenRenderer* renderer = OffScreenRenderer::GetInstance(); renderer != nullptr && self->faceScreen_ >= 0) {
      // The portrait is paused, not released, so the next page on the same side can use the same
      // screen.
      renderer->PauseScreen(static_cast<uint32_t>(self->faceScreen_));
    }
    return;
  }
  // A root hidden by someone else ends the closing too, so the state does not depend on the fade
  // alone.
  if (root->alpha.IsFinished() || root->IsHidden()) self->stateMachine_.ChangeState(WindowState::kClosed);
}

// ---- Geometry ----

float Popup::PieceWidth(int32_t index) const {
  const vrx::ui::Sprite* piece = pieces_[index];
  // A missing piece counts as zero, so the sums of the geometry still work with an incomplete
  // layout.
  return piece != nullptr ? piece->GetDrawnSize().x : 0.0f;
}

float Popup::PieceHeight(int32_t index) const {
  const vrx::ui::Sprite* piece = pieces_[index];
  return piece != nullptr ? piece->GetDrawnSize().y : 0.0f;
}

void Popup::ComputeBalloonSize(float* outWidth, float* outHeight) {
  float pageWidth = 0.0f;
  float pageHeight = 0.0f;
  PageExtent(&pageWidth, &pageHeight);
  // The lines measured ahead size the balloon from its first line on.
  width = std::max(largestWidth, pageWidth);
  height = std::max(largestHeight, pageHeight);
  // For a text of 400 by 66 and a narrower name, the balloon is 510 by 186 without a face. With
  // one it is 754 wide, and its height of 186 is raised to 200. The frame's own corner and tail
  // pieces then set the lower limit.
  float w = std::max(GetItemWidth(nameFrame_), width);
  float h = height + kBalloonPadHeight;
  if (ShowsFace()) {
    w += kFaceRoom;
    h = std::max(kFaceMinimumHeight, h);
  } else {
    w += kBalloonPadWidth;
  }
  *outWidth = std::max(PieceWidth(0) + PieceWidth(2) + PieceWidth(11), w);
  *outHeight = std::max(PieceHeight(1) + PieceHeight(0), h);
}

void Popup::ChooseBalloonPosition() {
  const vrx::Camera* camera = PopupCamera();
  // A position already set by a tag is kept. With no speaker or camera it stays 0, which counts as
  // above and keeps the previous tail.
  if (balloonPosition_ != 0 || speaker_ == nullptr || camera == nullptr) return;
  // Points from the camera's target back to its eye, so a positive dot product with the head's
  // direction means the speaker looks towards the viewer. A zero length could not be normalized
  // and ends the choice.
  const vmath::Vector3 view = camera->eye - camera->target;
  if (!(vmath::Length(view) > 0.0f)) return;
  const vmath::Vector3 v = vmath::Normalize(view);
  const vmath::Quat rotation = speaker_->GetTransform()->rotation;
  const vmath::Vector3 b = vmath::Rotate(rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
  const chara::LookIKController* look = speaker_->lookIK;
  const bool looking = look != nullptr && look->active;
  // While the look controller is active its yaw is added to the body's rotation, so the side
  // follows where the head points rather than the body.
  const vmath::Quat head = looking ? rotation * vmath::Quat::RotationY(look->yawOffset) : rotation;
  const vmath::Vector3 d = vmath::Rotate(head, vmath::Vector3(0.0f, 0.0f, 1.0f));
  // The sign of this horizontal cross product is the side the head turns to. With the view along
  // +z and the head along +x it is 1, so left is false and the position is 2. It is near zero when
  // the head points at the camera or straight away from it.
  const float m = d.x * v.z - d.z * v.x;
  bool left = m < 0.0f;
  if (std::fabs(m) <= kFacingDeadZone) {
    if (looking) {
      const float mb = b.x * v.z - b.z * v.x;
      // Take m = 0.1 and mb = -0.5: the difference is negative, 0.1 + 0.3 is not below zero, and
      // left is false. With mb = 0.5 the other test runs, 0.1 - 0.3 is below zero, and left is
      // true.
      left = mb - m < 0.0f ? m + kBodyBias < 0.0f : m - kBodyBias < 0.0f;
    } else {
      // With head and body both in line with the camera, the half of the screen the head is in
      // decides: left of the middle picks position 1 or 3.
      left = camera->WorldToScreen(PopupHeadPoint(*speaker_)).x < 0.5f;
    }
  }
  const bool facingCamera = vmath::Dot(d, v) > 0.0f;
  if (facingCamera && ShowsFace()) {
    balloonPosition_ = left ? 3 : 4;
  } else {
    balloonPosition_ = left ? 1 : 2;
  }
}

void Popup::ClampToScreen(float* x, float* y) const {
  const auto screenW = static_cast<float>(layout_->width);
  const auto screenH = static_cast<float>(layout_->height);
  // The final size is used, so a balloon still growing is already kept inside by the size it will
  // reach.
  const float w = widthGlide_.target;
  const float h = heightGlide_.target;
  // A portrait reaching out above the frame needs room at the top of the screen, so the upper
  // limit shifts with it; at a balloon height of 200 this value is 212 less kFaceSize. If the
  // limits cross, the right and bottom ones win because min is applied last.
  const float faceRoom = ShowsFace() ? h - kFaceDrop - kFaceSize + kFaceOverhang : 0.0f;
  *x = std::min(screenW * kScreenShare - w, std::max(screenW * (1.0f - kScreenShare), *x));
  *y = std::min(screenH * kScreenShare - kScreenMarginY - h,
                std::max(screenH * (1.0f - kScreenShare) + kScreenMarginY - faceRoom, *y));
}

void Popup::UpdatePosition(bool start) {
  vrx::ui::Item* root = layout_ != nullptr ? layout_->root : nullptr;
  if (root == nullptr) return;
  // Without a speaker there is no anchor, so the script's position is taken as it is, with no
  // clamping and no glide.
  if (speaker_ == nullptr) {
    PlaceAtOnce(root, position[0], position[1], position[2]);
    return;
  }
  // The world point is fixed at a fresh opening and reused for later pages, so the balloon does
  // not jump with each movement of the head; following the head is the exception.
  if ((start && !wasOpen_) || (options & kOptionFollowHead) != 0) {
    const float lift = PositionAbove(balloonPosition_) && balloonPosition_ != 0 ? kAnchorLift : -kAnchorLift;
    anchorPoint_ = PopupHeadPoint(*speaker_) + vmath::Vector3(0.0f, lift, 0.0f);
  }
  if (const vrx::Camera* camera = PopupCamera()) {
    // The projection gives shares of the screen, turned into layout pixels here. LayoutBalloon
    // reads anchorScreen_ again to aim the tail, and without a camera the last values stay.
    const vmath::Vector4 projected = camera->WorldToScreen(anchorPoint_);
    anchorScreen_[0] = projected.x * static_cast<float>(layout_->width);
    anchorScreen_[1] = projected.y * static_cast<float>(layout_->height);
  }
  float cx = anchorScreen_[0] - widthGlide_.target / 2.0f + offset_[0];
  float cy = anchorScreen_[1] + offset_[1];
  ClampToScreen(&cx, &cy);
  float x = std::floor(cx);
  // A coordinate of -1 means not set, and each axis is tested by itself: a script may fix x and
  // leave y to the speaker.
  if (position[0] != -1.0f) {
    float ox = position[0];
    float oy = cy;
    ClampToScreen(&ox, &oy);
    x = std::floor(ox);
    cy = oy;
  }
  float y = std::floor(cy);
  if (position[1] != -1.0f) {
    float ox = x;
    float oy = position[1];
    ClampToScreen(&ox, &oy);
    y = std::floor(oy) + static_cast<float>((layout_->height - layout_->designHeight) / 2);
  }
  // Script coordinates count from the design area, so half the extra size is added after clamping:
  // on a layout 2560 wide with a design of 1920, x grows by 320.
  if (position[0] != -1.0f) x += static_cast<float>((layout_->width - layout_->designWidth) / 2);
  const vmath::Vector3 target(x, y, position[2]);
  const float duration = wasOpen_ ? kFadeSeconds : 0.0f;
  // While following, only the glide's target moves, so a glide that is under way is not started
  // again each frame.
  if (!start) {
    root->translation.target = target;
    return;
  }
  // A fresh balloon is put on its target before the tween starts, so it does not slide in from
  // where the last one stood.
  if (duration <= 0.0f) root->translation.current = target;
  root->StartTranslation(target, duration, vrx::kEasingQuadraticOut);
}

void Popup::LayoutBalloon() {
  if (layout_ == nullptr) return;
  const float w = widthGlide_.current;
  const float h = heightGlide_.current;
  const float wl = PieceWidth(0);
  const float wr = PieceWidth(2);
  const float ht = PieceHeight(0);
  const float hb = PieceHeight(1);
  const float xr = w - wr;
  const auto moveX = [](vrx::ui::Item* item, float x) {
    if (item != nullptr)
      item->translation.Set(vmath::Vector3(x, item->translation.current.y, item->translation.current.z));
  };
  const auto moveY = [](vrx::ui::Item* item, float y) {
    if (item != nullptr)
      item->translation.Set(vmath::Vector3(item->translation.current.x, y, item->translation.current.z));
  };
  // These are the pieces of the right side. The right halves of the edges are placed at the right
  // corner too, while the tail code below changes just their width.
  for (int32_t i : {2, 3, 6, 7, 10}) moveX(pieces_[i], xr);
  const float hi = h - (hb + ht);
  for (int32_t i : {8, 9, 10}) ResizeItem(pieces_[i], -1.0f, hi);
  // Without a tail, the left and right halves of each edge share the inner width equally.
  const float wi = w - (wr + wl);
  for (int32_t i : {4, 5, 6, 7}) ResizeItem(pieces_[i], wi / 2.0f, -1.0f);
  // All tail pieces are hidden first, since the last frame or page may have shown another one.
  for (int32_t i = kFirstTailPiece; i < kPieceCount; ++i) {
    if (pieces_[i] != nullptr) pieces_[i]->SetHidden(true);
  }
  ResizeItem(pieces_[8], wi, -1.0f);
  if (tail_ >= 1 && tail_ <= 4) {
    vrx::ui::Sprite* tail = pieces_[kFirstTailPiece - 1 + tail_];
    const float tailWidth = PieceWidth(kFirstTailPiece - 1 + tail_);
    // The anchor is turned into balloon coordinates and moved 56 pixels, to the left for tails 3
    // and 4 and to the right for 1 and 2. It is then kept between the corners.
    float x = anchorScreen_[0] - layout_->root->translation.current.x + (tail_ >= 3 ? -kTailShift : kTailShift);
    x = std::max(wl, std::min(x, xr - tailWidth));
    moveX(tail, x);
    if (tail != nullptr) tail->SetHidden(false);
    const bool bottom = tail_ == 2 || tail_ == 4;
    // The edge is split around the tail instead of at its middle. With a width of 500, corners of
    // 40, and a tail 30 wide at 200, the left part is 160 and the right 230; with the tail they
    // fill the inner 420.
    ResizeItem(pieces_[bottom ? 5 : 4], x - wl, -1.0f);
    ResizeItem(pieces_[bottom ? 7 : 6], xr - (tailWidth + x), -1.0f);
  }
  const float yb = ht + hi;
  for (int32_t i : {1, 5, 12, 14, 7, 3}) moveY(pieces_[i], yb);

  if (faceSprite_ != nullptr && faceScreen_ >= 0) {
    OffScreenRenderer* renderer = OffScreenRenderer::GetInstance();
    const OffScreenRenderer::ScreenTexture image = renderer != nullptr
                                                       ? renderer->GetScreenTexture(static_cast<uint32_t>(faceScreen_))
                                                       : OffScreenRenderer::ScreenTexture{};
    const bool mono = (options & kOptionMonoFace) != 0 && monoFaceSprite_ != nullptr;
    // A new texture rebuilds the sprites' materials (and a missing one is reported): only on a change.
    const bool newTexture = !faceTextureSet_ || image.texture != faceTexture_;
    faceTexture_ = image.texture;
    faceTextureSet_ = true;
    for (vrx::ui::Sprite* sprite : {faceSprite_, mono ? monoFaceSprite_ : nullptr}) {
      if (sprite == nullptr) continue;
      if (newTexture) sprite->SetTexture(image.texture, false);
      // Set on each layout, not just with a new texture, because the image's place inside the
      // texture is given by the renderer each time.
      sprite->textureRect = vmath::Vector4(image.x, image.y, image.width, image.height);
    }
    PlaceAtOnce(faceSprite_, faceSide_ == 1 ? w - kFaceSize + kFaceOverhang : -kFaceOverhang, h - kFaceDrop, 0.0f);
    // The mono copy keeps to the left even when the face sits on the right.
    if (mono) PlaceAtOnce(monoFaceSprite_, -kFaceOverhang, h - kFaceDrop, 0.0f);
  }
  if (balloon_ != nullptr) balloon_->SetHidden((options & kOptionNoFrame) != 0);
  if (namePlate_ != nullptr) namePlate_->SetHidden(speaker_ == nullptr || (options & kOptionNoNamePlate) != 0);
}

// ---- Look-ahead ----

void Popup::MeasureText(const char* text, float* width, float* height) {
  uint32_t columns = 0;
  uint32_t widest = 0;
  uint32_t lines = 0;
  for (const char* p = text != nullptr ? text : ""; *p != '\0';) {
    // A line is counted once there is something in it, so an empty or null text measures zero by
    // zero, while "a" with a line break after it counts two lines.
    if (lines == 0) lines = 1;
    if (*p == '\n') {
      columns = 0;
      ++lines;
      ++p;
      continue;
    }
    if (*p == '<') {
      // A tag takes no width. A '<' with no '>' before the next '<', line break or end is ordinary
      // text and is counted as a column.
      const char* close = p + 1;
      while (*close != '\0' && *close != '>' && *close != '<' && *close != '\n') ++close;
      if (*close == '>') {
        p = close + 1;
        continue;
      }
    }
    const int length = vrx::GetUTF8CharLength(static_cast<uint8_t>(*p));
    // Characters of more than one byte take two columns: "ab" followed by one kana is 4 columns,
    // which are then multiplied by the column width.
    columns += length == 1 ? 1u : 2u;
    widest = std::max(widest, columns);
    // A byte that cannot start a character, or a character cut by the terminator, moves one byte.
    int step = 1;
    while (step < length && p[step] != '\0') ++step;
    p += step;
  }
  *width = static_cast<float>(widest) * kColumnWidth;
  *height = static_cast<float>(lines) * kLineHeight;
}

void Popup::MeasureComingLine(const char* text) {
  float lineWidth = 0.0f;
  float lineHeight = 0.0f;
  if (measuringText_ != nullptr) {
    // No parser is attached, so the tags of a line still to come cannot change the face, position
    // or tail of the page now shown.
    measuringText_->tagParser = nullptr;
    measuringText_->SetText("");
    measuringText_->SetText(text);
    measuringText_->StartSequence();
    // The measuring copy never needs to play its letters; only its bounds are read.
    measuringText_->textFlag |= vrx::ui::Text::SequenceHold;
    lineWidth = PopupTextExtent(measuringText_, 0);
    lineHeight = PopupTextExtent(measuringText_, 1);
  } else {
    MeasureText(text, &lineWidth, &lineHeight);
  }
  largestWidth = std::max(largestWidth, lineWidth);
  largestHeight = std::max(largestHeight, lineHeight);
}

int32_t Popup::FindCallRecord(const vrx::script::Thread* thread) {
  FunctionInfo function{};
  if (!PopupRunningFunction(thread, &function)) return -1;
  const Script& script = *thread->GetScript();
  // The script's call carries the group and command numbers before the arguments the thread sees,
  // so three thread arguments match a record of five.
  const uint32_t values = thread->GetArgCount() + 2;
  for (uint32_t i = 0; i < function.callRecordCount; ++i) {
    CallRecord record{};
    int32_t group = -1;
    int32_t command = -1;
    if (!script.GetCallRecord(function, i, &record) || record.kind != kPopupRecordNative ||
        record.argumentCount != values || !PopupLiteralInt(script, record, 0, &group) ||
        !PopupLiteralInt(script, record, 1, &command) || group != kPopupMessageGroup || command != 0) {
      continue;
    }
    for (uint32_t j = 2; j < values; ++j) {
      CallArgument argument{};
      if (!script.GetCallArgument(record, j, &argument) || argument.computed != 0) continue;
      const Value value(argument.value);
      // Record argument 2 is thread argument 1, hence j - 1. One equal literal string identifies
      // the call and the first such record is taken; a line built only from computed values finds
      // none and gives -1.
      if (value.IsString() && value == thread->GetArg(j - 1)) return static_cast<int32_t>(i);
    }
  }
  return -1;
}

void Popup::LookAhead(const vrx::script::Thread* thread, uint32_t chrId) {
  const int32_t found = FindCallRecord(thread);
  if (found < 0) return;
  if (static_cast<uint32_t>(found) >= lookAheadEnd) rememberedSpeaker = kNoSpeaker;
  if (rememberedSpeaker == chrId) return;
  FunctionInfo function{};
  // The result needs no check, as FindCallRecord has just found the same function for this thread.
  PopupRunningFunction(thread, &function);
  // If nothing stops the scan, the end is the record count, so later lines of this function by the
  // same speaker are taken as measured.
  uint32_t end = function.callRecordCount;
  for (uint32_t i = static_cast<uint32_t>(found) + 1; i < function.callRecordCount; ++i) {
    CallRecord record{};
    if (!thread->GetScript()->GetCallRecord(function, i, &record) ||
        MeasureCallRecord(this, thread, record) != kMeasureContinue) {
      end = i;
      break;
    }
  }
  lookAheadEnd = end;
  rememberedSpeaker = chrId;
}

int32_t Popup::MeasureCallRecord(Popup* popup, const vrx::script::Thread* thread, const CallRecord& record) {
  const Script* script = thread != nullptr ? thread->GetScript() : nullptr;
  return script != nullptr ? Measure(popup, thread, *script, record, 0) : kMeasureOtherFunction;
}

// A later line of the same speaker grows the largest size and goes on, and so do the character
// commands; another command, another speaker's line or control flow stops; a call of a function
// of the same script is looked through.
int32_t Popup::Measure(Popup* popup, const vrx::script::Thread* thread, const Script& script, const CallRecord& record,
                       uint32_t depth) {
  if (record.kind == kPopupRecordNative) {
    int32_t group = -1;
    int32_t command = -1;
    PopupLiteralInt(script, record, 0, &group);
    PopupLiteralInt(script, record, 1, &command);
    // Commands of the character group, such as may stand between two lines, do not break the run.
    // A group that is not a literal stays -1 and falls to the next test, which stops.
    if (group == kPopupCharaGroup) return kMeasureContinue;
    if (group != kPopupMessageGroup || command != 0) return kMeasureOtherCommand;
    CallArgument chr{};
    // The speaker is compared with that of the line now running. A computed speaker cannot be
    // known ahead and counts as another one.
    if (!script.GetCallArgument(record, 2, &chr) || chr.computed != 0 || Value(chr.value) != thread->GetArg(1)) {
      return kMeasureOtherSpeaker;
    }
    vrx::StaticString<2048> line;
    for (uint32_t j = 3; j < record.argumentCount; ++j) {
      CallArgument argument{};
      // Computed parts are left out of the measured line; the literal strings are joined in order,
      // and a literal 10 between them becomes a line break.
      if (!script.GetCallArgument(record, j, &argument) || argument.computed != 0) continue;
      const Value value(argument.value);
      if (value.IsString()) {
        line.Append(script.GetText(value));
      } else if (value.IsInt() && value.GetInt() == kMeasureLineBreak) {
        line.Append('\n');
      }
    }
    // The popup may be null: the records are then judged in the same way but nothing is measured.
    if (popup != nullptr) popup->MeasureComingLine(line.CStr());
    return kMeasureContinue;
  }
  if (record.kind == 1 || record.kind == 2) return kMeasureControlFlow;
  if (record.kind != kPopupRecordByIndex) return kMeasureContinue;
  FunctionInfo callee{};
  if (!script.GetFunction(record.target, &callee)) return kMeasureOtherFunction;
  if (callee.nameHash == kPassedFunctionHash) return kMeasureContinue;
  // A function without call records has nothing to look through, so its name decides: "chr" or
  // "emo" at the start, in either case, goes on and other names stop.
  if (callee.callRecordCount == 0) {
    const char* name = script.GetFunctionName(record.target);
    return PopupStartsWithNoCase(name, "chr") || PopupStartsWithNoCase(name, "emo") ? kMeasureContinue
                                                                                    : kMeasureOtherFunction;
  }
  // A function that calls itself would be looked through without end.
  if (depth >= kMaxMeasureDepth) return kMeasureOtherFunction;
  for (uint32_t i = 0; i < callee.callRecordCount; ++i) {
    CallRecord inner{};
    if (!script.GetCallRecord(callee, i, &inner)) return kMeasureOtherFunction;
    const int32_t answer = Measure(popup, thread, script, inner, depth + 1);
    // A stop inside the called function ends the outer scan as well. Lines measured before it keep
    // their effect on the largest size.
    if (answer != kMeasureContinue) return answer;
  }
  return kMeasureContinue;
}

}  // namespace tenvo::ui
