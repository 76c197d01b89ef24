/*
 * Shows an animated icon layout at a point of the world or over a chara's head and runs it through
 * a small state machine. Setup picks a table row and creates the layout, Open starts the fade-in,
 * and Update then drives opening, shown, closing and closed one step per call. Show bundles
 * set-up, placement, opening and sound, and can move the icon to a portrait screen. The layout
 * instance may be missing; Root then gives null and the states still advance without drawing
 * anything.
 */
#include "ui/manager/ui_chara_icon.h"

#include "chara/actor/chara_actor.h"
#include "core/graphics/camera.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/math/vrx_tween.h"
#include "fieldmap/actors/fieldmap_look_point.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "sound/sound_manager.h"

namespace tenvo::ui {
namespace {

constexpr int32_t kLayoutChatter = 12;
constexpr int32_t kLayoutEmotion = 75;
constexpr uint32_t kIconHudGroup = 0x800;
constexpr uint32_t kPromptGroups = 0x201;
constexpr uint32_t kEmotionGroups = 0x1;
constexpr float kEmotionScale = 0.8f;

// The prompts over NPCs and look points (0 to 9), the crowd chatter (10) and the emotion balloons
// (22 to 41); ids 11 to 21 have no row.
constexpr CharaIcon::IconParam kIconParams[] = {
    {0, CharaIcon::kLayoutTalk, "talk_0", "", 1.0f, 0.0f, 0, kPromptGroups},
    {1, CharaIcon::kLayoutTalk, "talk_1", "", 1.0f, 0.0f, 0, kPromptGroups},
    {2, CharaIcon::kLayoutTalk, "shop_0", "", 1.0f, 0.0f, 0, kPromptGroups},
    {3, CharaIcon::kLayoutTalk, "shop_1", "", 1.0f, 0.0f, 0, kPromptGroups},
    {4, CharaIcon::kLayoutTalk, "report_0", "", 1.0f, 0.0f, 0, kPromptGroups},
    {5, CharaIcon::kLayoutTalk, "report_1", "", 1.0f, 0.0f, 0, kPromptGroups},
    {6, CharaIcon::kLayoutTalk, "check_0", "", 1.0f, 0.0f, 0, kPromptGroups},
    {7, CharaIcon::kLayoutTalk, "check_1", "", 1.0f, 0.0f, 0, kPromptGroups},
    {8, CharaIcon::kLayoutTalk, "fish_0", "", 1.0f, 0.0f, 0, kPromptGroups},
    {9, CharaIcon::kLayoutTalk, "fish_1", "", 1.0f, 0.0f, 0, kPromptGroups},
    {10, kLayoutChatter, "loop", "", 1.0f, 0.0f, 0, kPromptGroups},
    {22, kLayoutEmotion, "emo_pa", "", kEmotionScale, 0.0f, 40315, kEmotionGroups},
    {23, kLayoutEmotion, "emo_hiyaase", "", kEmotionScale, 0.0f, 40316, kEmotionGroups},
    {24, kLayoutEmotion, "emo_bikhate", "", kEmotionScale, -0.05f, 40314, kEmotionGroups},
    {25, kLayoutEmotion, "emo_hatena", "", kEmotionScale, -0.05f, 40317, kEmotionGroups},
    {26, kLayoutEmotion, "emo_ten", "emo_ten_loop", kEmotionScale, -0.03f, 0, kEmotionGroups},
    {27, kLayoutEmotion, "emo_bikkuri", "", kEmotionScale, -0.03f, 40314, kEmotionGroups},
    {28, kLayoutEmotion, "emo_aozame", "", kEmotionScale, -0.03f, 40319, kEmotionGroups},
    {29, kLayoutEmotion, "emo_ase", "emo_ase_loop", kEmotionScale, -0.03f, 0, kEmotionGroups},
    {30, kLayoutEmotion, "emo_wbikkuri", "", kEmotionScale, -0.03f, 40321, kEmotionGroups},
    {31, kLayoutEmotion, "emo_kira", "", kEmotionScale, -0.03f, 40322, kEmotionGroups},
    {32, kLayoutEmotion, "emo_love", "", kEmotionScale, -0.03f, 40323, kEmotionGroups},
    {33, kLayoutEmotion, "", "emo_moya", kEmotionScale, -0.03f, 40324, kEmotionGroups},
    {34, kLayoutEmotion, "emo_muka", "", kEmotionScale, -0.03f, 40325, kEmotionGroups},
    {35, kLayoutEmotion, "emo_run", "", kEmotionScale, -0.03f, 40326, kEmotionGroups},
    {36, kLayoutEmotion, "emo_shock", "", kEmotionScale, -0.03f, 0, kEmotionGroups},
    {37, kLayoutEmotion, "emo_wai", "", kEmotionScale, -0.03f, 0, kEmotionGroups},
    {38, kLayoutEmotion, "emo_tere", "", kEmotionScale, -0.03f, 40329, kEmotionGroups},
    {39, kLayoutEmotion, "emo_hate_up", "emo_hate_up_loop", kEmotionScale, -0.03f, 0, kEmotionGroups},
    {40, kLayoutEmotion, "emo_piko", "", kEmotionScale, -0.03f, 40327, kEmotionGroups},
    {41, kLayoutEmotion, "emo_zzz", "emo_zzz_loop", kEmotionScale, -0.03f, 0, kEmotionGroups},
};

// Takes the pointer by reference and nulls it, so a second release does nothing. With the UI
// manager already gone the pointer is just dropped.
void ReleaseIconLayout(vrx::ui::Layout*& instance) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (instance != nullptr && ui != nullptr) ui->ReleaseLayout(instance);
  instance = nullptr;
}

}  // namespace

// The ids have a gap, so a row's position is not its id and the table is searched. The returned
// row is static data and stays valid.
const CharaIcon::IconParam* CharaIcon::FindIconParam(int32_t id) {
  for (const IconParam& param : kIconParams) {
    if (param.id == id) return &param;
  }
  return nullptr;
}

CharaIcon::~CharaIcon() {
  // The look point may hold a different marker by now, and that one must not be released from
  // here.
  if (lookPoint != nullptr && lookPoint->marker == this) lookPoint->ReleaseMarker();
  ReleaseIconLayout(instance);
}

// The old layout is released before the id is looked up, so an unknown id still takes the current
// icon off the screen. The item pointers are cleared with it because they point into that layout.
// State, loop and emotion are left alone, so a caller must follow with Open to start the new icon.
bool CharaIcon::Setup(int32_t id) {
  ReleaseIconLayout(instance);
  evMarker = nullptr;
  newMark = nullptr;
  chara = nullptr;
  lookPoint = nullptr;
  followHead = false;
  const IconParam* param = FindIconParam(id);
  if (param == nullptr || param->layout < 0) return false;
  row = param;
  iconId = id;
  layout = param->layout;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Without the layout (not loaded) the icon keeps its states and shows nothing.
  instance = ui != nullptr ? ui->CreateLayout(param->layout, param->group | kIconHudGroup, true) : nullptr;
  if (instance == nullptr || instance->root == nullptr) return true;
  if (param->introClip[0] != '\0') instance->PlayAnimationClip(param->introClip);
  if (param->layout == kLayoutTalk) {
    evMarker = instance->root->Find("ev_marker", vrx::ui::kFindWholeTree, false);
    newMark = instance->root->Find("new", vrx::ui::kFindWholeTree, false);
  }
  return true;
}

bool CharaIcon::Show(int32_t id, chara::Actor* actor, const vmath::Vector3& offsetFromHead, float scale,
                     int32_t flags) {
  if (!Setup(id)) return false;
  // Setup cleared the binding, so the chara can only be stored after it. Without an actor the head
  // counts as the origin, which makes the offset the icon's world position.
  chara = actor;
  chrId = actor != nullptr ? actor->chrId : 0xFFFF;
  offset = offsetFromHead;
  const vmath::Vector3 head = actor != nullptr ? actor->GetHeadPosition() : vmath::Vector3(0.0f, 0.0f, 0.0f);
  PlaceAt(head + offset);
  if (vrx::ui::Item* root = Root()) root->scale.Set(vmath::Vector3(scale, scale, scale));
  Open((flags & kFlagLoop) != 0);
  // Set for whatever row is shown, so an icon from Show takes 0.2 seconds to fade out, and one
  // that only went through Setup and Open takes 0.1.
  emotion = true;
  onPortraitScreen = false;
  secondary = (flags & kFlagSecondary) != 0;
  graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance();
  if (actor != nullptr && screens != nullptr) {
    // A secondary icon found on a portrait screen drops the caller's offset and scale for the
    // row's own and sits over the sub chara's head; if no screen has the chara it stays where it
    // was placed above. The other branch only switches layer and camera, keeping the caller's
    // placement, and leaves onPortraitScreen false.
    if (secondary) {
      const int32_t screen = screens->FindScreenOfCharaInMode(actor, graphics::OffScreenRenderer::kDrawModeChara);
      if (screen >= 0) {
        const vmath::Vector3 subHead =
            actor->subChara != nullptr ? actor->subChara->GetHeadPosition() : vmath::Vector3(0.0f, 0.0f, 0.0f);
        PlaceAt(subHead + vmath::Vector3(0.0f, row->yOffset, 0.0f));
        if (vrx::ui::Item* root = Root()) root->scale.Set(vmath::Vector3(row->scale, row->scale, row->scale));
        UseScreen(screen);
        onPortraitScreen = true;
      }
    } else if (screens->IsCharaIdInUse(static_cast<int32_t>(actor->chrId))) {
      const int32_t screen = screens->FindScreenOfCharaInMode(actor, graphics::OffScreenRenderer::kDrawModeActor);
      if (screen >= 0) UseScreen(screen);
    }
  }
  if ((flags & kFlagSilent) == 0 && row->se != 0) sound::PlaySE(row->se);
  if ((flags & kFlagFollowHead) != 0) followHead = true;
  return true;
}

// Show has already checked that the off-screen renderer exists, which this relies on. Screen 2
// maps to layer 502, and the root moves there only if the manager knows that layer. The old camera
// is unregistered before the field is overwritten, since the field is what identifies it.
void CharaIcon::UseScreen(int32_t screen) {
  vrx::ui::Item* root = Root();
  if (root == nullptr) return;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  const int32_t layer = kPortraitLayerBase + screen;
  if (ui != nullptr && ui->FindRenderLayerIndex(layer) >= 0) root->SetRenderLayer(layer);
  graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance();
  vrx::Camera* camera = screens->GetImpl().GetCamera(static_cast<uint32_t>(screen));
  if (ui != nullptr && instance->camera != nullptr) ui->UnregisterCamera(instance->camera);
  instance->camera = camera;
  if (ui != nullptr && camera != nullptr) instance->cameraSlot = ui->RegisterCamera(camera, 1.0f, 1.0f);
}

void CharaIcon::SetEventMarker(int32_t kind) {
  // Stored before the null check, so the requested kind can be read back even from an icon without
  // a marker item.
  eventMarkerKind = kind;
  if (evMarker == nullptr) return;
  const char* clip = kind == kEventMarkerMain    ? "ev_main"
                     : kind == kEventMarkerQuest ? "ev_quest"
                     : kind == kEventMarkerSub   ? "ev_sub"
                                                 : nullptr;
  evMarker->SetHidden(clip == nullptr);
  if (clip != nullptr) instance->PlayAnimationClip(clip);
}

// Needs a row from Setup first, as the layout id decides whether it applies. A distance of 10
// gives a fade from 10 to 12; zero or less keeps the earlier range.
void CharaIcon::SetFadeStart(float distance) {
  if (distance <= 0.0f || !HasFadeDistances()) return;
  fadeDistances[0] = distance;
  fadeDistances[1] = distance + 2.0f;
  if (vrx::ui::Item* root = Root()) {
    root->flags |= vrx::ui::kItemFlagFarFade;
    root->farFadeBegin = fadeDistances[0];
    root->farFadeEnd = fadeDistances[1];
  }
}

// Head following writes the root's translation directly, so position keeps the last point given
// here and not the followed one.
void CharaIcon::PlaceAt(const vmath::Vector3& point) {
  position = point;
  if (vrx::ui::Item* root = Root()) root->translation.Set(point);
}

vrx::ui::Item* CharaIcon::Root() const { return instance != nullptr ? instance->root : nullptr; }

// The flag makes the next state's step run its entry part once. Update picks its step before this
// is called from one, so the new state starts on the following Update.
void CharaIcon::ChangeState(int32_t next) {
  state = next;
  stateEntered = true;
}

void CharaIcon::Open(bool stays) {
  if (iconId < 0) return;
  loop = stays;
  ChangeState(kStateOpening);
}

void CharaIcon::Close() {
  if (state == kStateClosing || state == kStateClosed) return;
  ChangeState(kStateClosing);
}

void CharaIcon::StepOpening() {
  vrx::ui::Item* root = Root();
  if (root == nullptr) {
    ChangeState(kStateShown);
    return;
  }
  if (stateEntered) {
    stateEntered = false;
    root->alpha.Set(0.0f);
    root->alpha.Start(1.0f, kFadeInTime, vrx::kEasingLinear);
    return;
  }
  // A hidden root does not wait for the fade, which matters because head following hides it while
  // the chara is culled. The intro clip is still waited for below.
  if (!root->alpha.IsFinished() && !root->IsHidden()) return;
  // A missing intro clip (an empty name among them) is reported by the layout and counts as over.
  if (!instance->IsAnimationClipPlaying(row->introClip)) ChangeState(kStateShown);
}

void CharaIcon::StepShown() {
  if (!stateEntered) return;
  stateEntered = false;
  // Without the loop bit the icon dismisses itself here, right after the intro; with it, the icon
  // stays until Close is called.
  if (!loop) {
    ChangeState(kStateClosing);
    return;
  }
  if (instance == nullptr || row->loopClip[0] == '\0') return;
  // A row without an intro has nothing to stop (its empty name was reported once while opening).
  if (row->introClip[0] != '\0') instance->StopAnimationClip(row->introClip);
  instance->PlayAnimationClip(row->loopClip);
}

void CharaIcon::StepClosing() {
  vrx::ui::Item* root = Root();
  if (root == nullptr) {
    ChangeState(kStateClosed);
    return;
  }
  if (stateEntered) {
    stateEntered = false;
    root->alpha.Start(0.0f, emotion ? kEmotionFadeOutTime : kFadeOutTime, vrx::kEasingLinear);
    return;
  }
  if (!root->alpha.IsFinished() && !root->IsHidden()) return;
  // A hidden root can get here with its fade unfinished, so the alpha is forced to its end value.
  root->alpha.Set(0.0f);
  ChangeState(kStateClosed);
}

void CharaIcon::Update(float /*dt*/) {
  switch (state) {
    case kStateOpening:
      StepOpening();
      break;
    case kStateShown:
      StepShown();
      break;
    case kStateClosing:
      StepClosing();
      break;
    default:
      break;
  }
  // Following runs after the state step in whatever state the icon is, so it also moves while
  // closing. The chara is read on each call and is not owned, so the binding must be cleared
  // before the actor is destroyed.
  if (!followHead || chara == nullptr) return;
  if (vrx::ui::Item* root = Root()) {
    root->SetHidden(chara->culled);
    root->translation.Set(chara->GetHeadPosition() + offset);
  }
}

}  // namespace tenvo::ui
