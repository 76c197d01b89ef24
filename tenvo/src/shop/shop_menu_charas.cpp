// The charas that stand in the shop and the orbment model of the slot service: their records,
// loaded on the loading thread, the choice of who stands and where, the preview screen they are
// drawn on, and the voices they say when the shop opens and after a deal.
#include <algorithm>
#include <cmath>
#include <new>

#include "campmenu/hub/campmenu_camp_menu.h"
#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "core/debug/debug_print.h"
#include "core/math/vrx_tween.h"
#include "core/script/script_value.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_sprite.h"
#include "datatable/items/datatable_shop.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_party.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "camera/camera_controller.h"
#include "script/manager/script_thread.h"
#include "shell/shell_loading_thread.h"
#include "shop/shop_data.h"
#include "shop/shop_menu.h"
#include "sound/sound_manager.h"

namespace tenvo::shop {
namespace {

constexpr uint32_t kCharaJobGroup = 4;
constexpr float kCharaLoadPriority = 10001.0f;
constexpr float kCharaReleasePriority = 10000.0f;
// Shop charas are set up as menu charas with no asset or name of their own and no owner.
constexpr uint32_t kMenuCharaKind = 5;
constexpr uint32_t kNoNameId = 0xFFFF;
constexpr uint32_t kMaxShown = 3;
// The arrangement patterns by the count shown: 2 one chara, 0 two, 1 three.
constexpr uint16_t kPatternOne = 2;
constexpr uint16_t kPatternTwo = 0;
constexpr uint16_t kPatternThree = 1;
constexpr float kScreenScale = 0.0f;
constexpr float kScreenBudget = 0.9f;
constexpr float kLightElevation = 1.3962634f;
constexpr float kLightAzimuth = 5.934119f;
constexpr float kCameraDistance = 2.0f;
constexpr float kCameraFov = 0.5235988f;
constexpr float kCharaFadeTime = 0.2f;
constexpr float kVoiceStopFade = 0.1f;
constexpr float kDegrees = 0.017453292f;
constexpr char kOpenVoiceHook[] = "system.GetShopOpenVoice";
constexpr char kGuestVoiceHook[] = "system.GetShopOpenVoiceGuest";
constexpr char kOkVoiceHook[] = "system.GetShopOKVoice";
constexpr char kMessageCharaReload[] = "ShopMenu : LoadChara : (%d)";

bool IsMainChara(uint32_t chrId) { return chrId == 0 || chrId == 1; }

// The record holds its actor by plain pointer and has no destructor that frees it, so a record
// that already has its actor must go through here, or the actor leaks.
void DeleteShopChara(ShopChara* record) {
  delete record->actor;
  delete record;
}

// Hook arguments travel as raw script words. A missing chara passes through unchanged, so a script
// sees 65535 for kNoChara.
uint32_t ScriptWord(int32_t value) { return vrx::script::Value::FromInt(value).GetWord(); }

// The load job. A reload of a chara a screen still draws gives the worker back at once: the record
// returns to kNew with its retry set, and the screen's next frame queues it again, so that no job
// waits on the worker and holds up the jobs behind it.
void RunShopCharaLoad(ShopChara* record, bool cancelled) {
  // A released record only waits for its delete job, and the screen no longer knows it. Neither
  // the state nor the actor may be touched, so this check comes even before the cancel branch.
  if (record->released.load()) return;
  if (cancelled) {
    // A wait on the record ends: it is skipped.
    record->state.store(ShopChara::kSkip);
    return;
  }
  chara::Actor* actor = record->actor;
  if (record->state.load() != ShopChara::kSkip) {
    // `setUp` stays true for the life of the record: Setup runs once per actor, and each later
    // load takes the unload and load path below. The retry return sits ahead of UnloadChara, so a
    // chara that a screen still draws keeps its model.
    if (!record->setUp.load()) {
      actor->Setup(record->chrId, kMenuCharaKind, false, nullptr, nullptr, 0, kNoNameId, nullptr);
      record->setUp.store(true);
    } else {
      graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance();
      if (screens != nullptr && !screens->IsCharaUnused(actor)) {
        record->retry.store(true);
        record->state.store(ShopChara::kNew);
        return;
      }
      VRX_LOG(0, kMessageCharaReload, static_cast<int32_t>(record->chrId));
      actor->UnloadChara(false);
      actor->LoadChara(false, nullptr);
    }
    // The callback still runs under kLoading. The screen leaves the actor alone until kLoaded, so
    // the callback has it to itself; storing the state first would let both threads work on one
    // actor.
    if (record->onLoaded) record->onLoaded(actor);
  }
  record->state.exchange(ShopChara::kLoaded);
}

void QueueShopCharaLoad(ShopChara* record) {
  // Both stores must come before AddJob. The worker may run the job before AddJob even returns,
  // and a kLoading written afterwards would hide its kLoaded, leaving every wait on this chara
  // stuck.
  record->retry.store(false);
  record->state.store(ShopChara::kLoading);
  LoadingThread* loading = LoadingThread::GetRunning();
  if (loading == nullptr) {
    // Nothing would run a queued job: the chara loads in place.
    record->jobId.store(0);
    RunShopCharaLoad(record, false);
    return;
  }
  record->jobId.store(
      loading->AddJob([record](bool cancelled) { RunShopCharaLoad(record, cancelled); }, kCharaJobGroup, kCharaLoadPriority));
}

}  // namespace

chara::Actor* Menu::CreateChara(uint32_t chrId, const std::function<void(chara::Actor*)>& onLoaded) {
  ShopChara* record = nullptr;
  for (ShopChara* chara : charaRecords) {
    if (chara->chrId == chrId) record = chara;
  }
  if (record == nullptr) {
    record = new (std::nothrow) ShopChara();
    chara::Actor* actor = record != nullptr ? new chara::Actor() : nullptr;
    if (actor == nullptr) {
      delete record;
      return nullptr;
    }
    record->actor = actor;
    record->chrId = chrId;
    const uint64_t count = charaRecords.GetCount();
    // Add's result is compared with the count from before the call: with two records held, a
    // result of 2 means the array did not grow. The record is then freed here, as nothing else
    // would own it.
    if (charaRecords.Add(record) == count) {
      DeleteShopChara(record);
      return nullptr;
    }
  }
  const int32_t state = record->state.load();
  // While a load runs, or once the chara is skipped, the caller still gets the actor but its
  // `onLoaded` is dropped. The worker reads that field without a lock, so it may be replaced only
  // while no load is under way.
  if (state == ShopChara::kLoading || state == ShopChara::kSkip) return record->actor;
  record->onLoaded = onLoaded;
  QueueShopCharaLoad(record);
  return record->actor;
}

// The order built here matters later: main charas come first, and the records are created in the
// same order. The voice code picks its speakers by record index and relies on this, so the visit's
// first records must come from this method.
void Menu::LoadCharas() {
  shownCharas.RemoveAll();
  charaPlaces.RemoveAll();
  const fieldmap::Party* party = FindCurrentParty();
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  vrx::Array<uint32_t> mains;
  vrx::Array<uint32_t> others;
  for (uint32_t i = 0; party != nullptr && i < party->count && i < fieldmap::Party::kCapacity; ++i) {
    const fieldmap::PartyMember& entry = party->entries[i];
    const uint32_t barred = fieldmap::Party::kGuest | fieldmap::Party::kCompanion | fieldmap::Party::kNeverReserve;
    if ((entry.flags & barred) != 0 || party->IsReserveMember(static_cast<int32_t>(entry.chrId))) continue;
    (IsMainChara(entry.chrId) ? mains : others).Add(entry.chrId);
  }
  // Without a field the draw is 0, which picks the first candidate of each list.
  auto draw = [field]() -> uint32_t { return field != nullptr ? static_cast<uint32_t>(field->random()) : 0; };
  if (mains.GetCount() >= 2) {
    // The mask stays in range because at least two mains are listed. With mains 0 and 1, a draw of
    // 7 gives index 1, so chara 1 goes first and the loop below adds chara 0.
    const uint32_t first = mains[draw() & 1u];
    shownCharas.Add(first);
    for (uint32_t chrId : mains) {
      if (chrId != first) {
        shownCharas.Add(chrId);
        break;
      }
    }
  } else {
    for (uint32_t chrId : mains) shownCharas.Add(chrId);
  }
  if (!others.IsEmpty()) {
    // The emptiness test above also keeps this modulo from dividing by zero. With others 4, 6 and
    // 9, a draw of 8 gives index 2, so 9 is shown; if one main stands, the loop then adds 4 as the
    // third. With two mains the list is already full and the loop stops at once.
    const uint32_t first = others[draw() % others.GetCount()];
    shownCharas.Add(first);
    for (uint32_t chrId : others) {
      if (shownCharas.GetCount() >= kMaxShown) break;
      if (chrId != first) {
        shownCharas.Add(chrId);
        break;
      }
    }
  }
  const uint64_t shown = shownCharas.GetCount();
  // A count of zero also lands on the pattern for two. Its places are collected but nobody is put
  // on them.
  const uint16_t pattern = shown == 1 ? kPatternOne : shown == kMaxShown ? kPatternThree : kPatternTwo;
  if (const datatable::ShopTable* shops = GetShopTable()) {
    for (uint32_t row = 0; row < shops->GetCharaSettingCount(); ++row) {
      const datatable::CharaSettingInfo& place = shops->GetCharaSetting(row);
      // Only the address of the row is kept, so the shop table must stay in memory as long as
      // `charaPlaces` is used.
      if (place.pattern == pattern) charaPlaces.Add(&place);
    }
  }
  for (uint32_t chrId : shownCharas) CreateChara(chrId, nullptr);
}

// Needs the shown charas from LoadCharas, and must run before StateCharaSetup, which uses both
// voices as keys for the poses. They are cleared first, so a hook that is absent or does not start
// leaves 0, which plays nothing.
void Menu::RequestOpenVoices() {
  openVoice = 0;
  guestVoice = 0;
  if (shownCharas.IsEmpty()) return;
  const uint32_t args[3] = {ScriptWord(static_cast<int32_t>(shopId)), ScriptWord(static_cast<int32_t>(shownCharas[0])),
                            ScriptWord(static_cast<int32_t>(GetThirdShownChara()))};
  if (CallHook(voiceThread, kOpenVoiceHook, args, 3)) {
    // The answer is read from register 0 as soon as CallHook returns, so the hook has to deliver
    // its result within that call.
    openVoice = static_cast<uint32_t>(campmenu::ScriptResultInt(voiceThread->GetRegister(0)));
  }
  if (shownCharas.GetCount() >= kMaxShown) {
    const uint32_t guest = ScriptWord(static_cast<int32_t>(shownCharas[2]));
    if (CallHook(voiceThread, kGuestVoiceHook, &guest, 1)) {
      guestVoice = static_cast<uint32_t>(campmenu::ScriptResultInt(voiceThread->GetRegister(0)));
    }
  }
}

void Menu::PlayOkVoice(bool customized) {
  if (charaRecords.IsEmpty()) return;
  uint32_t mains = 0;
  for (const ShopChara* record : charaRecords) {
    if (IsMainChara(record->chrId)) ++mains;
  }
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  // The generator is drawn from only when two mains stand, since the tests before it cut the
  // expression short. Index 1 is then the second main, because LoadCharas puts the mains first.
  const bool second = mains >= 2 && field != nullptr && (field->random() & 1u) != 0;
  ShopChara* speaker = charaRecords[second ? 1 : 0];
  const uint32_t args[2] = {ScriptWord(static_cast<int32_t>(speaker->chrId)), ScriptWord(customized ? 1 : 0)};
  if (!CallHook(voiceThread, kOkVoiceHook, args, 2)) return;
  const int32_t voice = campmenu::ScriptResultInt(voiceThread->GetRegister(0));
  if (voice != 0 && speaker->state.load() == ShopChara::kLoaded) speaker->actor->PlayVoice(voice);
}

bool Menu::IsCharaReady(uint32_t chrId) const {
  for (const ShopChara* record : charaRecords) {
    if (record->chrId != chrId) continue;
    const int32_t state = record->state.load();
    return state == ShopChara::kLoaded || state == ShopChara::kSkip;
  }
  return true;
}

// Unlike IsCharaReady, this leaves out skipped records: a chara can count as ready and still give
// null here, so callers must test the result.
ShopChara* Menu::FindLoadedChara(uint32_t chrId) const {
  for (ShopChara* record : charaRecords) {
    if (record->chrId == chrId && record->state.load() == ShopChara::kLoaded) return record;
  }
  return nullptr;
}

// At 1920 x 1200, 17280 is below 19200, so the height becomes 1080. At 2560 x 1080 the width
// becomes 1920. Division truncates: 1366 x 768 gives 1365 x 768. The products are 64-bit so that
// large sizes cannot overflow.
void Menu::PreviewScreenSize(int32_t width, int32_t height, int32_t* outWidth, int32_t* outHeight) {
  // Narrower than 16:9: the height from the width; else the width from the height.
  if (int64_t{width} * 9 < int64_t{height} * 16) {
    *outWidth = width;
    *outHeight = static_cast<int32_t>(int64_t{width} * 9 / 16);
  } else {
    *outWidth = static_cast<int32_t>(int64_t{height} * 16 / 9);
    *outHeight = height;
  }
}

void Menu::ArrangeChara(const datatable::CharaSettingInfo* place, uint32_t chrId, uint32_t voiceKey) {
  ShopChara* record = FindLoadedChara(chrId);
  if (record == nullptr || place == nullptr) return;
  chara::Actor* actor = record->actor;
  vmath::Vector3 at(place->position[0], place->position[1], place->position[2]);
  float yaw = place->yaw;
  const datatable::ShopTable* shops = GetShopTable();
  // The pose is looked up by chara and voice, so the stance can fit the line about to be spoken.
  // Without a matching row the chara simply stands at its place with the place's yaw.
  const datatable::CharaArrange* pose = shops != nullptr ? shops->FindCharaArrange(chrId, voiceKey) : nullptr;
  if (pose != nullptr) {
    if (pose->animation != nullptr && pose->animation[0] != '\0') actor->PlayAni(0, pose->animation, 0.0f, 1.0f, 0);
    at += vmath::Vector3(pose->offset[0], pose->offset[1], pose->offset[2]);
    yaw += pose->yaw;
    chara::LookIKController* look = actor->lookIK;
    if (look != nullptr) {
      // The flags are tried in this order and the first one set wins. The first shown chara cannot
      // look at itself, so for it, or while the first is not loaded, the look is reset instead.
      if ((pose->flags & datatable::CharaArrange::kLookAtFirst) != 0) {
        ShopChara* first = shownCharas.IsEmpty() ? nullptr : FindLoadedChara(shownCharas[0]);
        if (first != nullptr && first != record) {
          look->LookAtActor(first->actor, 0.0f);
        } else {
          look->Reset(0.0f);
        }
      } else if ((pose->flags & datatable::CharaArrange::kLookAngles) != 0) {
        look->LookAtAngles(pose->lookPitch, pose->lookYaw, 0.0f);
      } else if ((pose->flags & datatable::CharaArrange::kLookFixed) != 0) {
        look->LookAtAngles(pose->lookPitch, pose->lookYaw, 0.0f);
        look->SetLookWeight(pose->lookValue, 0.0f);
      }
    }
  }
  vrx::Transform* transform = actor->GetTransform();
  transform->position = at;
  transform->previousPosition = at;
  const float radians = yaw * kDegrees;
  // A turn about the Y axis, built from half the angle: a place yaw of 60 plus a pose yaw of 30
  // makes 90 degrees, so y and w are both about 0.707. The quaternion is written directly, hence
  // the euler angles are marked as no longer valid.
  transform->rotation = vmath::Quat(0.0f, std::sin(radians / 2.0f), 0.0f, std::cos(radians / 2.0f));
  transform->eulerValid = false;
}

void Menu::StateCharaSetup(Menu* self, float dt) {
  // One chara still loading holds up everybody, the orbment model included, so the shown charas
  // appear together. Skipped records count as done, or a cancelled load would block the shop's
  // preview and voices for good.
  for (const ShopChara* record : self->charaRecords) {
    const int32_t state = record->state.load();
    if (state != ShopChara::kLoaded && state != ShopChara::kSkip) return;
  }
  graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance();
  // The state may come back here on later frames when the camera controller is not there yet; the
  // id test keeps it from creating a second screen.
  if (self->screenId < 0 && screens != nullptr && !self->shownCharas.IsEmpty()) {
    const graphics::Manager* graphicsManager = graphics::Manager::GetInstance();
    int32_t width = 0;
    int32_t height = 0;
    PreviewScreenSize(static_cast<int32_t>(graphicsManager != nullptr ? graphicsManager->GetRenderWidth() : 0),
                      static_cast<int32_t>(graphicsManager != nullptr ? graphicsManager->GetRenderHeight() : 0), &width,
                      &height);
    self->screenId = screens->CreateScreen(width, height, graphics::OffScreenRenderer::kAnySlot);
    if (self->screenId < 0) {
      // Nobody stands in the shop; it goes on without them.
      VRX_LOG(2, "shop: no preview screen for the shop's charas");
      self->charaMachine.ChangeState(kCharaIdle);
      self->voiceMachine.ChangeState(kVoiceOpen);
      return;
    }
    const auto slot = static_cast<uint32_t>(self->screenId);
    screens->SetResolutionScale(slot, kScreenScale, kScreenBudget);
    screens->SetLightAngle(slot, kLightElevation, kLightAzimuth, 0.0f, 0);
    // The layout item is known only as a plain Item, so its type hash is checked before any sprite
    // field is used.
    if (auto* sprite = static_cast<vrx::ui::Sprite*>(self->charaSprite);
        sprite != nullptr && sprite->GetTypeHash() == vrx::ui::kSpriteTypeHash) {
      const graphics::OffScreenRenderer::ScreenTexture texture = screens->GetScreenTexture(slot);
      if (texture.texture != nullptr) sprite->SetTexture(texture.texture, false);
      if (self->layout != nullptr) {
        sprite->width = static_cast<float>(self->layout->width);
        sprite->height = static_cast<float>(self->layout->height);
      }
      sprite->spriteFlags &= ~vrx::ui::kSpriteFlagSizeFromRect;
      sprite->textureRect = vmath::Vector4(texture.x, texture.y, texture.width, texture.height);
      sprite->SetHidden(false);
      sprite->alpha.Set(0.0f);
    }
  }
  if (self->screenId >= 0 && screens != nullptr) {
    const auto slot = static_cast<uint32_t>(self->screenId);
    camera::Controller* controller = screens->GetCameraController(slot);
    if (controller == nullptr) return;
    controller->SetDistance(kCameraDistance, 0.0f, 0);
    controller->SetFov(kCameraFov, 0.0f, 0);
    for (uint32_t i = 0; i < self->shownCharas.GetCount(); ++i) {
      ShopChara* record = self->FindLoadedChara(self->shownCharas[i]);
      if (record == nullptr) continue;
      // Only the first and the third chara speak on opening; the second is arranged with key 0.
      const uint32_t voice = i == 0 ? self->openVoice : i == 2 ? self->guestVoice : 0;
      self->ArrangeChara(i < self->charaPlaces.GetCount() ? self->charaPlaces[i] : nullptr, record->chrId, voice);
      // The actor has just been moved, so its dynamic bones are reset and one full update is run
      // before the screen receives it.
      record->actor->ResetDynamicBone(1, 1);
      record->actor->UpdateStates(dt);
      record->actor->Update(dt);
      record->actor->UpdateModel(dt);
      screens->AddChara(slot, record->actor);
    }
  }
  self->charaMachine.ChangeState(self->screenId >= 0 ? kCharaFadeIn : kCharaIdle);
  self->voiceMachine.ChangeState(kVoiceOpen);
}

void Menu::StateCharaFadeIn(Menu* self, float) {
  vrx::ui::Item* sprite = self->charaSprite;
  if (sprite == nullptr) {
    self->charaMachine.ChangeState(kCharaIdle);
    return;
  }
  if (self->charaMachine.GetFramesInState() == 0) {
    sprite->alpha.Set(0.0f);
    sprite->alpha.Start(1.0f, kCharaFadeTime, vrx::kEasingLinear);
  }
  if (sprite->alpha.IsFinished()) self->charaMachine.ChangeState(kCharaIdle);
}

void Menu::StateOpenVoice(Menu* self, float) {
  ShopChara* first = self->charaRecords.IsEmpty() ? nullptr : self->charaRecords[0];
  // When nobody is shown, the orbment model can be the first record, and it has no line to say.
  if (first == nullptr || first->chrId == kOrbmentChara) {
    self->voiceMachine.ChangeState(kVoiceIdle);
    return;
  }
  const bool loaded = first->state.load() == ShopChara::kLoaded;
  if (self->voiceMachine.GetFramesInState() == 0 && loaded && self->openVoice != 0) {
    first->actor->PlayVoice(static_cast<int32_t>(self->openVoice));
  }
  // Handle -1 means no voice is playing. The guest waits until the first chara has finished; with
  // no voice started, the state moves on in the same frame.
  if (loaded && first->actor->voiceHandles[0] != -1) return;
  self->voiceMachine.ChangeState(kVoiceGuest);
}

void Menu::StateGuestVoice(Menu* self, float) {
  // With only two charas shown, the third record can be the orbment model, which the id test below
  // rules out.
  ShopChara* guest = self->charaRecords.GetCount() > 2 ? self->charaRecords[2] : nullptr;
  if (self->guestVoice != 0 && guest != nullptr && guest->chrId != kOrbmentChara &&
      guest->state.load() == ShopChara::kLoaded) {
    guest->actor->PlayVoice(static_cast<int32_t>(self->guestVoice));
  }
  self->voiceMachine.ChangeState(kVoiceIdle);
}

void Menu::StopCharaVoices() {
  // The machine goes idle before any voice is stopped; otherwise the freed handle would let
  // StateOpenVoice go on to the guest's line.
  voiceMachine.Reset(kVoiceIdle);
  for (uint64_t i : {uint64_t{0}, uint64_t{2}}) {
    ShopChara* record = i < charaRecords.GetCount() ? charaRecords[i] : nullptr;
    if (record == nullptr || record->state.load() != ShopChara::kLoaded || record->actor->voiceHandles[0] == -1) continue;
    if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->StopVoicesOf(record->chrId, kVoiceStopFade);
    record->actor->voiceHandles[0] = -1;
  }
}

void Menu::UpdateCharas(float dt) {
  for (ShopChara* record : charaRecords) {
    // A reload that gave way to a screen drawing the chara tries again.
    if (record->state.load() == ShopChara::kNew && record->retry.load()) QueueShopCharaLoad(record);
    // A record just queued again is normally kLoading by now and is passed over, as its actor
    // belongs to the worker until the load ends.
    if (record->state.load() != ShopChara::kLoaded) continue;
    record->actor->UpdateStates(dt);
    record->actor->Update(dt);
    record->actor->UpdateModel(dt);
  }
}

void Menu::ReleaseCharas() {
  graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance();
  if (screenId >= 0 && screens != nullptr) screens->ReleaseScreen(static_cast<uint32_t>(screenId));
  screenId = -1;
  LoadingThread* loading = LoadingThread::GetRunning();
  for (ShopChara* record : charaRecords) {
    // Set before the cancel, so that a load job called back as cancelled returns at its first
    // check.
    record->released.store(true);
    const uint32_t job = record->jobId.load();
    if (loading != nullptr && job != 0) loading->CancelJob(job);
    if (screens != nullptr) screens->RemoveChara(record->actor);
    // Queued after the cancel, the delete runs after any load of the record: the worker runs one
    // job at a time, cancelled ones first.
    if (loading != nullptr) {
      // The job captures the record alone, never the screen, so it may run after the visit is
      // over. It ignores the cancelled flag, because the record must be freed either way.
      loading->AddJob([record](bool) { DeleteShopChara(record); }, kCharaJobGroup, kCharaReleasePriority);
    } else {
      DeleteShopChara(record);
    }
  }
  // Only pointers are dropped here; the records were already deleted or now belong to their delete
  // jobs.
  charaRecords.RemoveAll();
  shownCharas.RemoveAll();
  charaPlaces.RemoveAll();
}

}  // namespace tenvo::shop
