/*
 * Takes an icon row from a constant table by id, makes a layout instance for it and steps the
 * marker from opening to shown, closing and closed. Setup must have taken a row before Open has
 * any effect, since Open ignores an icon whose id is still negative. Update moves only the state
 * and its one timer and does not touch the layout. The icon owns its instance and gives it back on
 * each successful Setup and on destruction, so the items found inside it are valid only as long as
 * that instance.
 */
#include "ui/ui_chara_icon.h"

#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "fieldmap/actors/fieldmap_look_point.h"

namespace tenvo::ui {
namespace {

constexpr int32_t kLayoutChatter = 12;
constexpr int32_t kLayoutEmotion = 75;
// Setup adds this bit to the row's own groups: a talk row's 0x201 becomes 0xA01, an emotion row's
// 0x1 becomes 0x801.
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

// The pointer is taken by reference and cleared even when there is no UI manager, so a second call
// finds null and releases nothing twice.
void ReleaseIconLayout(vrx::ui::Layout*& instance) {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (instance != nullptr && ui != nullptr) ui->ReleaseLayout(instance);
  instance = nullptr;
}

}  // namespace

// Compares the id field, not the array index: id 22 is found at index 11 because ids 11 to 21 have
// no row. The result points into the constant table, so it can be kept.
const CharaIcon::IconParam* CharaIcon::FindIconParam(int32_t id) {
  for (const IconParam& param : kIconParams) {
    if (param.id == id) return &param;
  }
  return nullptr;
}

CharaIcon::~CharaIcon() {
  // A point that has since taken another marker must keep it, so the point is released only while
  // this icon is still its marker.
  if (lookPoint != nullptr && lookPoint->marker == this) lookPoint->ReleaseMarker();
  ReleaseIconLayout(instance);
}

bool CharaIcon::Setup(int32_t id) {
  const IconParam* param = FindIconParam(id);
  if (param == nullptr) return false;
  ReleaseIconLayout(instance);
  // Both items belong to the tree just released. They are cleared before the early return below,
  // which would otherwise leave them dangling.
  evMarker = nullptr;
  newMark = nullptr;
  row = param;
  iconId = id;
  layout = param->layout;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Without the layout (not loaded) the icon keeps its states and shows nothing.
  instance = ui != nullptr ? ui->CreateLayout(param->layout, param->group | kIconHudGroup, true) : nullptr;
  if (instance == nullptr || instance->root == nullptr) return true;
  // The test reads the first character, so introClip must point to a string in every row, never be
  // null.
  if (param->introClip[0] != '\0') instance->PlayAnimationClip(param->introClip);
  // On other layouts both pointers stay null, which is what makes SetEventMarker stop early for
  // them.
  if (param->layout == kLayoutTalk) {
    evMarker = instance->root->Find("ev_marker", vrx::ui::kFindWholeTree, false);
    newMark = instance->root->Find("new", vrx::ui::kFindWholeTree, false);
  }
  return true;
}

void CharaIcon::SetEventMarker(int32_t kind) {
  // The kind is recorded even when there is no item to show it on.
  eventMarkerKind = kind;
  if (evMarker == nullptr) return;
  const char* clip = kind == kEventMarkerMain    ? "ev_main"
                     : kind == kEventMarkerQuest ? "ev_quest"
                     : kind == kEventMarkerSub   ? "ev_sub"
                                                 : nullptr;
  evMarker->SetHidden(clip == nullptr);
  // The instance needs no check: evMarker is set only from its tree and cleared whenever the
  // instance is replaced.
  if (clip != nullptr) instance->PlayAnimationClip(clip);
}

// Can also be called on a shown, closing or closed marker, which then starts again from opening
// with its timer at 0.
void CharaIcon::Open() {
  if (iconId < 0) return;
  state = kStateOpening;
  elapsed = 0.0f;
}

void CharaIcon::Close(float time) {
  if (state == kStateClosing || state == kStateClosed) return;
  state = kStateClosing;
  // A negative time counts as 0, so the marker is closed by the next Update.
  closeTime = time > 0.0f ? time : 0.0f;
  elapsed = 0.0f;
}

// Opening lasts one call and its dt is not counted. With a showTime of 1.0 and steps of 0.5, the
// first call turns to shown, the third reaches 1.0 and starts closing, and the fourth passes the
// 0.2 closing time and closes.
void CharaIcon::Update(float dt) {
  switch (state) {
    case kStateOpening:
      state = kStateShown;
      elapsed = 0.0f;
      break;
    case kStateShown:
      elapsed += dt;
      // Close sets elapsed back to 0, so the same counter can then measure the closing time.
      if (showTime > 0.0f && elapsed >= showTime) Close(kDefaultCloseTime);
      break;
    case kStateClosing:
      elapsed += dt;
      if (elapsed >= closeTime) state = kStateClosed;
      break;
    default:
      break;
  }
}

}  // namespace tenvo::ui
