// The fishing game's result: the fisher holds up the caught fish, the result screen shows its
// name, length, place, size stamp, picture, reward item and sepith, the rewards are paid into the
// save data once per catch, the script reacts, and the continue menu offers another attempt.
#include <cmath>
#include <cstring>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "core/debug/debug_print.h"
#include "core/graphics/render_resource.h"
#include "core/script/script_value.h"
#include "core/text/vrx_safe_format.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "datatable/items/datatable_item.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/text/datatable_name.h"
#include "datatable/world/datatable_minigame.h"
#include "datatable/world/datatable_place.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "item/item_manager.h"
#include "item/item_tables.h"
#include "minigame/fishing/minigame_fishing.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "shell/shell_async_loader.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_list_menu.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/staging/ui_fade_manager.h"

namespace tenvo::minigame {
namespace {

constexpr uint32_t kPictureGroupMask = 4;
// The order is binding: index k here must name the same kind as column k of FishInfo's sepith
// amounts and as item kFirstSepithItem + k in the payout.
constexpr const char* kSepithItems[datatable::FishInfo::kSepithKinds] = {
    "sepith_earth", "sepith_water", "sepith_fire", "sepith_wind",
    "sepith_time",  "sepith_sky",   "sepith_phantom", "sepith_mass"};
// Both stamp times are read against the clock of the "result_info" clip, not against the state's
// time.
constexpr float kStampFirstAt = 1.8f;
constexpr float kStampSecondAt = 2.6f;
// Counted from the entry into Attach, not from the moment the fish is attached.
constexpr float kPoseHoldSeconds = 0.6f;
constexpr int32_t kContinueMenuSlot = 0;
constexpr float kContinueMenuY = 700.0f;
constexpr uint32_t kContinueMenuFlags = 1;

vrx::ui::Sprite* Thumbnail(const Fishing* game) {
  return ui::AsSprite(game->FindItem(game->items.result, "thumbnail"));
}

void CrossFade(float seconds) {
  if (FadeManager* fades = FadeManager::GetInstance()) fades->SetFade(0, kFadeField, seconds, 0.0f);
}

// The states start the fade on their first frame and make their visible changes only after this
// returns true. Without a fade manager it is true at once, so a state can't wait for a fade that
// never started.
bool CrossFadeReady() {
  const FadeManager* fades = FadeManager::GetInstance();
  return fades == nullptr || !fades->IsCaptureFading();
}

// The sprite gives up the texture before the request that delivered it is cancelled, so that it
// isn't left showing a picture whose request is gone. With no request held, nothing is touched.
void CancelPicture(Fishing* game) {
  if (game->pictureRequest == nullptr) return;
  if (vrx::ui::Sprite* thumbnail = Thumbnail(game)) thumbnail->ClearTexture();
  game->CancelPictureRequest();
}

void SetFormatted(vrx::ui::Item* item, const char* key, std::initializer_list<vrx::FormatArg> args) {
  char text[1024];
  vrx::SafeFormat(text, sizeof text, item::Tables::Text(key), args);
  ui::SetItemText(item, text);
}

}  // namespace

// Builds "notefish_" plus the row's name, so "carp" gives "notefish_carp". A null name counts as
// empty and yields the bare prefix. On false, out is not written, so the caller must not read it.
bool Fishing::MakePictureName(const char* rowName, char* out, uint32_t size) {
  static constexpr char kPrefix[] = "notefish_";
  const char* name = rowName != nullptr ? rowName : "";
  // Separators and ".." are refused so that a name from the table can't lead out of the picture
  // folder.
  const bool plain = std::strchr(name, '/') == nullptr && std::strchr(name, '\\') == nullptr &&
                     std::strstr(name, "..") == nullptr;
  const size_t length = sizeof kPrefix - 1 + std::strlen(name);
  // Tested before writing, so a long name is refused, never cut short. The prefix has 9 characters
  // and the end mark needs 1, which leaves at most 54 for the name under the limit of 64, however
  // large the buffer is.
  if (!plain || length + 1 > size || length + 1 > 64) {
    VRX_LOG(2, "minigame: the fish picture of \"%s\" is not a plain file name; no picture is shown", name);
    return false;
  }
  std::snprintf(out, size, "%s%s", kPrefix, name);
  return true;
}

// Fills the screen and also pays the rewards. It keeps no record of having paid, so a second call
// for the same catch would pay again; ResultPose calls it on its first frame only. An unknown fish
// clears the picture and pays nothing.
void Fishing::FillResult() {
  const datatable::FishInfo* info = services.findFish != nullptr ? services.findFish(fishId) : nullptr;
  // Done before the early return, so that the picture of an earlier catch never stays behind.
  if (vrx::ui::Sprite* thumbnail = Thumbnail(this)) thumbnail->ClearTexture();
  if (info == nullptr) return;
  if (const datatable::ItemTableData* fishItem = item::Tables::FindItem(static_cast<uint32_t>(fishId))) {
    ui::SetItemText(FindItem(FindItem(items.result, "fish_name"), "name"), item::OrEmpty(fishItem->name));
  }
  // Cuts the length down to one decimal, 23.47 to 23.4, and stores it back. The size class, the
  // text shown and the later voice line therefore all work from the same value.
  fishLength = std::floor(fishLength * 10.0f) / 10.0f;
  vrx::ui::Item* values = FindItem(items.result, "valiable");
  SetFormatted(FindItem(values, "length"), "TXT_MINIGAME_FISHING_TEXT04", {static_cast<double>(fishLength)});
  // Indexes the reward items, reward counts and sepith rows below, so it must stay within the size
  // of those arrays.
  const int32_t sizeClass = SizeClass(info, fishLength);
  if (vrx::ui::Sprite* stamp = ui::AsSprite(FindItem(FindItem(items.result, "stamp"), "main"))) {
    // The size class selects the stamp's picture by scrolling the texture in whole steps: class 2
    // scrolls to (0, 2).
    stamp->textureScroll.Set(vrx::Vector2{0.0f, static_cast<float>(sizeClass)});
  }
  const char* fisherName = "";
  if (fisher != nullptr) {
    const datatable::Manager* tables = datatable::Manager::GetInstance();
    const datatable::NameTable* names = tables != nullptr ? tables->GetNameTable() : nullptr;
    const datatable::NameTableData* row = names != nullptr ? names->FindData(fisher->chrId) : nullptr;
    // The name table comes first, the actor's own row second, and an empty name is shown when
    // neither exists.
    if (row == nullptr) row = fisher->nameRow;
    if (row != nullptr) fisherName = item::OrEmpty(row->name);
  }
  SetFormatted(FindItem(values, "fisher"), "TXT_MINIGAME_FISHING_TEXT05", {fisherName});
  const char* placeName = "";
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::PlaceTable* places = tables != nullptr ? tables->GetPlaceTable() : nullptr;
  // Declared outside the block because placeName may point to its data, which must live until the
  // text is formatted.
  datatable::PlaceTableData place{};
  if (field != nullptr && field->currentPlace != nullptr && places != nullptr) {
    const char* name = item::OrEmpty(field->currentPlace->map);
    if (name[0] != '\0' && places->FindPlaceParam(&place, name, name)) placeName = item::OrEmpty(place.string24);
  }
  SetFormatted(FindItem(values, "fish_point"), "TXT_MINIGAME_FISHING_TEXT06", {placeName});
  // Only starts the picture's own state machine; PictureLoad does the work, so neither the texts
  // nor the payout wait for the texture.
  pictureLoader.ChangeState(kLoaderLoad);
  const int32_t rewardItem = info->rewardItemIds[sizeClass];
  const int32_t rewardCount = info->rewardCounts[sizeClass];
  vrx::ui::Item* reward = FindItem(items.result, "item");
  if (const datatable::ItemTableData* row = item::Tables::FindItem(static_cast<uint32_t>(rewardItem))) {
    ui::SetItemText(FindItem(reward, "item_name"), item::OrEmpty(row->name));
    SetFormatted(FindItem(reward, "item_num"), "TXT_HUD_ITEM_NUM", {rewardCount});
    const item::Manager* items_ = item::Manager::GetInstance();
    char icon[32];
    // The icon is written as a text tag: icon 25 becomes "<I25>". Without an item manager the
    // number is 0.
    vrx::SafeFormat(icon, sizeof icon, "<I%d>", {items_ != nullptr ? items_->GetIconId(row) : 0u});
    ui::SetItemText(FindItem(reward, "item_icon"), icon);
  }
  vrx::ui::Item* sepith = FindItem(items.result, "sepith");
  for (uint32_t k = 0; k < datatable::FishInfo::kSepithKinds; ++k) {
    const int32_t amount = info->sepith[sizeClass][k];
    vrx::ui::Item* text = FindItem(sepith, kSepithItems[k]);
    SetFormatted(text, "+%d", {amount});
    // A sepith kind with nothing to give is still listed, but at half brightness.
    if (text != nullptr) text->color.Set(vmath::Vector3(amount != 0 ? 1.0f : 0.5f));
  }
  // The payout: the fish itself, the reward, then each sepith counter (capped by the save data).
  if (services.addItem == nullptr) return;
  services.addItem(fishId, 1);
  // Depends on the count alone, whereas the reward's texts above depend on finding its table row.
  if (rewardCount > 0) services.addItem(rewardItem, rewardCount);
  for (uint32_t k = 0; k < datatable::FishInfo::kSepithKinds; ++k) {
    const int32_t amount = info->sepith[sizeClass][k];
    if (amount > 0) services.addItem(static_cast<int32_t>(savedata::kFirstSepithItem + k), amount);
  }
}

namespace fishing_states {

// The first frame sends the request and the following ones poll it. The state ends at once if no
// request could be made, otherwise when the texture has been loaded.
void PictureLoad(Fishing* game, float) {
  if (game->pictureLoader.GetFramesInState() == 0) {
    // Drops the request of an earlier catch before its pointer is overwritten below.
    CancelPicture(game);
    const datatable::FishInfo* info =
        game->services.findFish != nullptr ? game->services.findFish(game->fishId) : nullptr;
    char name[64];
    ASyncLoader* loader = ASyncLoader::GetInstance();
    // The name check comes last, so its log line appears only when a picture would otherwise have
    // been requested.
    if (game->fishId != 0 && info != nullptr && loader != nullptr && Fishing::MakePictureName(info->name, name, sizeof name)) {
      game->pictureRequest = loader->LoadTexture(name, kPictureGroupMask);
    }
  }
  ASyncLoadRequest* request = game->pictureRequest;
  // The texture is read only after the request reports both that it has finished and that it was
  // loaded; until then each frame returns here.
  if (request == nullptr || request->finished.load() == 0 || request->state.load() != ASyncLoadRequest::kLoaded) {
    if (request == nullptr) game->pictureLoader.ChangeState(Fishing::kLoaderDone);
    return;
  }
  vrx::ui::Sprite* thumbnail = Thumbnail(game);
  if (thumbnail != nullptr) {
    if (request->texture != nullptr) {
      thumbnail->SetTexture(request->texture, false);
      const float width = static_cast<float>(request->texture->GetDesc().width);
      // Fits the picture to the sprite by width, with one factor for both axes: a rect value of
      // 512 and a texture 1024 wide give 0.5. A width of 0 falls back to 1 to avoid the division.
      const float scale = width > 0.0f ? thumbnail->textureRect.z / width : 1.0f;
      thumbnail->textureScale.Set(vrx::Vector2{scale, scale});
    } else {
      VRX_LOG(2, "UI: SetTexture(nullptr)ではなく、ClearTextureを使ってください");
      thumbnail->ClearTexture();
    }
  }
  // pictureRequest stays set after success, so that CancelPicture can still clear the sprite and
  // release the request later.
  game->pictureLoader.ChangeState(Fishing::kLoaderDone);
}

// The first frame starts the cross fade, the poses and the payout. The camera, the fisher's turn
// and the script hook wait until the fade is ready, then happen together in one frame.
void ResultPose(Fishing* game, float) {
  if (game->IsEntering()) {
    CrossFade(0.4f);
    if (game->fisher != nullptr) game->fisher->PlayAni(2, "AniMgFishResult", 0.0f, 1.0f, 0);
    if (game->fish != nullptr) game->fish->PlayAni(2, "AniAfter", 0.0f, 1.0f, 14);
    game->FillResult();
    return;
  }
  if (!CrossFadeReady()) return;
  // Stays set for the whole result; Retry and the entry of TurnBack clear it.
  if (script::Manager* scripts = script::Manager::GetInstance()) scripts->SetScenarioFlag(Fishing::kResultFlag);
  game->RestoreCamera(0.0f);
  if (game->fisher != nullptr) {
    // Turns the fisher half a turn from the yaw that Wait stored. Retry sets the plain setupYaw to
    // undo it.
    game->fisher->GetTransform()->rotation = vmath::Quat::RotationY(game->setupYaw) * vmath::Quat::RotationY(Fishing::kPi);
    // The rotation has just jumped in a single frame, so the dynamic bones are reset and don't
    // swing after it.
    game->fisher->ResetDynamicBone(30, 2);
  }
  game->CallHook("ResultSet");
  game->poseWaitLogged = 0;
  game->stateMachine.ChangeState(Fishing::kStateAttach);
}

// Waits for the chara that holds up the fish. If it is on the field with a model, the fish is
// attached and the pose is held; if it hasn't come within kResultPoseWait, the result goes on
// without it.
void Attach(Fishing* game, float) {
  if (game->IsEntering() || !CrossFadeReady()) return;
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  chara::Actor* pose = field != nullptr ? field->FindChara(Fishing::kResultPoseChara) : nullptr;
  if (pose != nullptr && pose->modelInstance != nullptr) {
    if (game->fish != nullptr && game->fishAttached == 0) {
      // 0 means not tried, 1 attached, 2 failed. As a failure is also non-zero, the attachment is
      // tried only once.
      game->fishAttached = pose->AttachChara(game->fish, "Fish_Point_0", vmath::Vector3(0.0f, 0.0f, 0.0f)) ? 1 : 2;
    }
    if (game->GetStateTime() > kPoseHoldSeconds) game->stateMachine.ChangeState(Fishing::kStateResultStart);
    return;
  }
  if (game->GetStateTime() < Fishing::kResultPoseWait) return;
  VRX_LOG(2, "minigame: the fishing result chara %d is not on the field; the fish is not held up",
          Fishing::kResultPoseChara);
  game->stateMachine.ChangeState(Fishing::kStateResultStart);
}

void ResultStart(Fishing* game, float) {
  if (game->IsEntering()) {
    game->CallHook("ResultStart");
    game->PlayClip("result_start");
    if (game->layout != nullptr) {
      // Parks the info clip at its start while "result_start" plays; ResultInfo sets the speed to
      // 1 when it plays the clip.
      game->layout->SetAnimationClipSpeed("result_info", -1.0f);
      game->layout->SetAnimationClipTime("result_info", 0.0f);
    }
    game->PlaySE(Fishing::kSeResult);
    game->PlayVoice(2, game->fishId, game->GetSizeClass(game->fishId, game->fishLength));
    return;
  }
  if (!game->IsClipPlaying("result_start")) game->stateMachine.ChangeState(Fishing::kStateResultInfo);
}

void ResultInfo(Fishing* game, float) {
  if (game->IsEntering()) {
    game->PlayClip("result_info");
    if (game->layout != nullptr) game->layout->SetAnimationClipSpeed("result_info", 1.0f);
    const uint32_t args[1] = {vrx::script::Value::FromInt(game->fishId).GetWord()};
    // The hook must run before its result is read, and the order of the && terms ensures that. A
    // missing hook or service counts as no event. End later reads hasEvent to choose between the
    // script's event and a plain fade.
    game->hasEvent = game->CallHook("EventCheck", args, 1) && game->services.hookResult != nullptr &&
                             game->services.hookResult() != 0
                         ? 1
                         : 0;
    game->resultSoundStep = 0;
  }
  const bool playing = game->IsClipPlaying("result_info");
  // The clip's time while it plays; once it is over (or missing) both stamps are due.
  const float time = playing && game->layout != nullptr ? game->layout->GetAnimationClipTime("result_info")
                                                        : kStampSecondAt + 1.0f;
  // Two separate tests, not an else chain, so that both sounds can fall in one frame. With the
  // clip missing, time is 2.6 + 1 = 3.6, which passes 1.8 and then 2.6, and the step goes from 0
  // to 2.
  if (game->resultSoundStep == 0 && time > kStampFirstAt) {
    game->PlaySE(Fishing::kSeStampFirst);
    game->resultSoundStep = 1;
  }
  if (game->resultSoundStep == 1 && time > kStampSecondAt) {
    game->PlaySE(Fishing::kSeStampSecond);
    game->resultSoundStep = 2;
  }
  // The entry test keeps the key press that led here from also closing the screen when the clip is
  // missing.
  if (playing || game->IsEntering()) return;
  if (!game->GoOnPressed()) return;
  game->resultSoundStep = 0;
  if (game->hasEvent != 0) {
    game->FadeScreen(1.0f);
    game->stateMachine.ChangeState(Fishing::kStateExit);
  } else {
    game->stateMachine.ChangeState(Fishing::kStateContinue);
  }
}

// Opens the choice on the first frame, then polls the menu in the same slot. A decision leads to
// Retry or Exit, a cancel to Exit, and with neither the state stays.
void Continue(Fishing* game, float) {
  ui::Manager* gameUi = ui::Manager::GetInstance();
  if (game->IsEntering()) {
    game->PlayClip("fish_select");
    if (gameUi != nullptr) {
      gameUi->OpenChoiceMenu(kContinueMenuSlot, kContinueMenuY, item::Tables::Text("TXT_MINIGAME_FISHING_SELECT_0"),
                             item::Tables::Text("TXT_MINIGAME_FISHING_SELECT_1"), kContinueMenuFlags);
    }
    return;
  }
  ui::Menu* menu = gameUi != nullptr ? gameUi->GetMenu(kContinueMenuSlot) : nullptr;
  if (menu == nullptr) {
    // No menu to ask with: the game ends as a cancel does.
    game->FadeScreen(1.0f);
    game->stateMachine.ChangeState(Fishing::kStateExit);
    return;
  }
  if (menu->decided) {
    const ui::ListMenuItem* chosen = menu->GetRowCount() > 0 ? menu->GetCursorItem() : nullptr;
    menu->Close();
    game->PlayClip("result_end");
    game->PlayClip("fish_select", true);
    // Id 0 asks for another attempt, and so does a menu without rows; any other id ends the game.
    if (chosen == nullptr || chosen->id == 0) {
      game->stateMachine.ChangeState(Fishing::kStateRetry);
    } else {
      game->FadeScreen(1.0f);
      game->stateMachine.ChangeState(Fishing::kStateExit);
    }
  } else if (menu->cancelled) {
    menu->Close();
    game->FadeScreen(1.0f);
    game->stateMachine.ChangeState(Fishing::kStateExit);
  }
}

// Takes back what the cast and the result changed, behind a cross fade, so that Aim starts from
// the same setting as before: fish hidden, fisher turned forward, flag cleared, camera released.
void Retry(Fishing* game, float) {
  if (game->IsEntering()) {
    CrossFade(0.2f);
    return;
  }
  if (!CrossFadeReady()) return;
  game->CallHook("ResultEnd");
  if (chara::Actor* fish = game->fish) {
    // ApplyCharaFlags takes the old and the new flags, so the old ones must be saved before the
    // change.
    const uint32_t before = fish->charaFlags;
    fish->charaFlags |= chara::CharaFlags::kDisabled;
    fish->ApplyCharaFlags(before, fish->charaFlags);
  }
  if (chara::Actor* fisher = game->fisher) {
    if (fisher->lookIK != nullptr) fisher->lookIK->Reset(0.0f);
    fisher->GetTransform()->rotation = vmath::Quat::RotationY(game->setupYaw);
    fisher->ResetDynamicBone(30, 2);
    fisher->PlayAni(2, "AniWait", 0.0f, 1.0f, 0);
    fisher->PlayAni(2, "AniDetachEqu0330", 0.0f, 1.0f, 14);
  }
  if (script::Manager* scripts = script::Manager::GetInstance()) scripts->ClearScenarioFlag(Fishing::kResultFlag);
  if (fieldmap::Manager* field = fieldmap::Manager::GetInstance()) {
    field->fieldCamera.controlFlags &= ~fieldmap::CameraController::kNoUserRotation;
  }
  game->RestoreCamera(0.0f);
  // Fades the whole layout out; Cast sets the alpha back to 1 at the next throw.
  if (game->layout != nullptr && game->layout->root != nullptr) game->layout->root->alpha.Start(0.0f, 0.2f, 0);
  game->stateMachine.ChangeState(Fishing::kStateAim);
  // Pushed on top of Aim, so that TurnBack runs first and its PopState uncovers Aim. The reverse
  // order would not leave Aim underneath.
  game->stateMachine.PushState(Fishing::kStateTurnBack);
}

}  // namespace fishing_states
}  // namespace tenvo::minigame
