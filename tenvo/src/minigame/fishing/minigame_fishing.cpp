/*
 * Sets up, drives and takes down the fishing game, whose single steps are the functions in
 * fishing_states. The constructor fills the state table and the services, Load fetches script,
 * clips, effects and layouts, and Setup builds the screen from them and enters the first states,
 * so they are needed in that order. Update then runs the current state before the cast controller,
 * the loaders and the tweens. States reach input, sound, script and save data through the services
 * and the small helpers at the end. Quit puts camera and fisher back and enters the end state,
 * while Release gives back what was loaded.
 */
#include "minigame/fishing/minigame_fishing.h"

#include <cmath>
#include <cstring>
#include <new>

#include "chara/actor/chara_actor.h"
#include "chara/body/chara_look_ik_controller.h"
#include "chara/model/chara_color_layers.h"
#include "chara/model/chara_effect_controller.h"
#include "core/graphics/model/model_instance.h"
#include "core/debug/debug_print.h"
#include "core/input/input.h"
#include "core/script/script_value.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_minigame.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/scene/fieldmap_scene.h"
#include "minigame/fishing/minigame_fishing_cast.h"
#include "savedata/savedata_manager.h"
#include "script/manager/script_manager.h"
#include "shell/shell_async_loader.h"
#include "script/manager/script_thread.h"
#include "sound/sound_manager.h"
#include "core/ui/ui_sprite.h"
#include "ui/list/ui_item_ops.h"
#include "ui/list/ui_menu.h"
#include "ui/manager/ui_manager.h"
#include "ui/staging/ui_fade_manager.h"

namespace tenvo::minigame {
namespace {

// Entry i belongs to effect id kEffectFirst + i; Load relies on this match, whatever the load
// order.
constexpr const char* kEffectNames[Fishing::kEffectLoaded] = {
    "minigame/mini01_0", "minigame/mini01_1", "minigame/mini01_2", "minigame/mini01_3",
    "minigame/mini01_4", "minigame/mini01_5", "minigame/mini01_6", "minigame/mini01_7"};
// Load order: the flight's and the fight's effects (1003-1008), then the aim's (1001, 1002).
constexpr uint32_t kEffectLoadOrder[Fishing::kEffectLoaded] = {2, 3, 4, 5, 6, 7, 0, 1};
constexpr uint32_t kAniThread = 2;
constexpr int32_t kAniFlagsHeld = 14;
constexpr const char* kDetachClips[] = {"AniDetachEqu0330", "AniDetachEqu0331"};

// Starting a hook, asking whether it runs and reading its result all go through this one thread,
// so a result has to be read before the next hook is started.
script::Thread* HookThread() {
  script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr ? scripts->GetNamedThread(static_cast<uint32_t>(script::ThreadId::kThread0)) : nullptr;
}

uint8_t LiveActionInput(int32_t action) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || scripts->application.actionInput == nullptr) return 0;
  return scripts->application.actionInput(action, 0);
}

// Only bit 0 of the key state is looked at; without an input object nothing counts as pressed.
bool LivePadPressed(int32_t code) {
  const vrx::Input* input = vrx::Input::GetInstance();
  return input != nullptr && (input->GetKeyState(code, false) & 0x1) != 0;
}

void LivePlaySE(int32_t id) { sound::PlaySE(id); }

// Refuses to start while the shared thread is still running asynchronously, so a false result
// means the hook did not run and callers must cope with that. Owner and object are cleared first
// so that the call does not carry over those of an earlier user.
bool LiveCallHook(vrx::script::Script* script, const char* name, const uint32_t* args, uint32_t count) {
  script::Thread* thread = HookThread();
  if (thread == nullptr || script == nullptr || thread->IsAsyncRunning()) return false;
  thread->owner = nullptr;
  thread->object = nullptr;
  return thread->CallByName(script, name, args, count);
}

// The name is compared as well because another function may be running on the shared thread; that
// one must not be taken for the hook being waited for.
bool LiveHookRunning(const char* name) {
  const script::Thread* thread = HookThread();
  if (thread == nullptr || (thread->GetRunState() & vrx::script::ThreadState::kRunning) == 0) return false;
  const char* running = thread->GetCurrentFunctionName();
  return running != nullptr && std::strcmp(running, name) == 0;
}

// Register 0 holds the return value. Integers pass through, floats are converted, and any other
// type or a missing thread gives 0, which callers cannot tell from a real 0.
int32_t LiveHookResult() {
  const script::Thread* thread = HookThread();
  if (thread == nullptr) return 0;
  const vrx::script::Value value = vrx::script::Value(thread->GetRegister(0));
  if (value.IsInt()) return value.GetInt();
  if (value.IsFloat()) return vrx::script::TruncateToInt(value.GetFloat());
  return 0;
}

fieldmap::Manager* Field() { return fieldmap::Manager::GetInstance(); }

uint32_t LiveRandom() {
  fieldmap::Manager* field = Field();
  return field != nullptr ? static_cast<uint32_t>(field->random()) : 0u;
}

// Ids of 0 or below are turned away before the cast; -1 would otherwise become 4294967295 and be
// looked up as a real id.
const datatable::FishInfo* LiveFindFish(int32_t fishId) {
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MinigameFishingTable* table = tables != nullptr ? tables->GetMinigameFishingTable() : nullptr;
  return table != nullptr && fishId > 0 ? table->FindFish(static_cast<uint32_t>(fishId)) : nullptr;
}

// The vibration callback belongs to the application and may be unset, in which case the request is
// dropped.
void LiveVibrate(float left, float right, float duration) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts != nullptr && scripts->application.vibrate != nullptr) {
    scripts->application.vibrate(left, right, duration, 0.0f, 0.0f);
  }
}

void LiveStopSE(int32_t id, float fade) {
  if (sound::Manager* sounds = sound::Manager::GetInstance()) sounds->StopSE(id, fade);
}

// False if there is no save data, if the id is not positive or if AddItem itself reports failure.
bool LiveAddItem(int32_t id, int32_t n) {
  savedata::Manager* save = savedata::Manager::GetInstance();
  return save != nullptr && id > 0 && save->AddItem(static_cast<uint32_t>(id), n);
}

constexpr uint32_t kEffectPlaceFlags = 1;

}  // namespace

// Collects the engine calls above as plain function pointers. The game goes through this table
// instead of calling the managers, so single entries can be exchanged; the helpers below test an
// entry for null before they use it.
Fishing::Services Fishing::DefaultServices() {
  Services services;
  services.actionInput = &LiveActionInput;
  services.padPressed = &LivePadPressed;
  services.playSE = &LivePlaySE;
  services.callHook = &LiveCallHook;
  services.hookRunning = &LiveHookRunning;
  services.hookResult = &LiveHookResult;
  services.random = &LiveRandom;
  services.findFish = &LiveFindFish;
  services.vibrate = &LiveVibrate;
  services.stopSE = &LiveStopSE;
  services.addItem = &LiveAddItem;
  return services;
}

Fishing::Fishing(const vrx::Array<uint32_t>&) : services(DefaultServices()) {
  // The machine and both loaders get this object as their user, which ties them to its address.
  stateMachine.user = this;
  stateMachine.states[kStateEnd] = &fishing_states::End;
  stateMachine.states[kStateTurnBack] = &fishing_states::TurnBack;
  stateMachine.states[kStateAim] = &fishing_states::Aim;
  stateMachine.states[kStateCast] = &fishing_states::Cast;
  stateMachine.states[kStateWait] = &fishing_states::Wait;
  stateMachine.states[kStateHook] = &fishing_states::Hook;
  stateMachine.states[kStateLost] = &fishing_states::Lost;
  stateMachine.states[kStateLostMessage] = &fishing_states::LostMessage;
  stateMachine.states[kStateExit] = &fishing_states::Exit;
  stateMachine.states[kStateHelp] = &fishing_states::Help;
  stateMachine.states[kStateBite] = &fishing_states::Bite;
  stateMachine.states[kStateFight] = &fishing_states::Fight;
  stateMachine.states[kStateJudge] = &fishing_states::Judge;
  stateMachine.states[kStateDecide] = &fishing_states::Decide;
  stateMachine.states[kStateCatchUp] = &fishing_states::CatchUp;
  stateMachine.states[kStateResultPose] = &fishing_states::ResultPose;
  stateMachine.states[kStateAttach] = &fishing_states::Attach;
  stateMachine.states[kStateResultStart] = &fishing_states::ResultStart;
  stateMachine.states[kStateResultInfo] = &fishing_states::ResultInfo;
  stateMachine.states[kStateContinue] = &fishing_states::Continue;
  stateMachine.states[kStateRetry] = &fishing_states::Retry;
  pictureLoader.user = this;
  pictureLoader.states[kLoaderLoad] = &fishing_states::PictureLoad;
  fishLoader.user = this;
  fishLoader.states[kLoaderLoad] = &fishing_states::FishLoad;
  // -1 means that the slot holds no effect. Key 0 is valid, so zeroing the slots would make them
  // look occupied.
  for (int32_t& slot : effectSlots) slot = -1;
  gauge.Set(kGaugeStart);
  // Borrowed from the field, which owns the player's chara. It stays null without a field, hence
  // the null tests wherever it is used.
  if (fieldmap::Manager* field = Field()) fisher = field->player.GetChara();
  // A failed allocation leaves cast null rather than throwing; the users of cast in this class
  // test for that.
  cast = new (std::nothrow) CastController(this);
  SetHeldFlags(true);
}

// Covers a game destroyed without Release. After Release cast is null and the delete does nothing.
Fishing::~Fishing() { delete cast; }

// The held flags are on from the constructor until Release. Clearing them also clears kResultFlag,
// which is not set here, so no result stays behind after the game.
void Fishing::SetHeldFlags(bool set) const {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr) return;
  for (uint32_t flag : kHeldFlags) set ? scripts->SetScenarioFlag(flag) : scripts->ClearScenarioFlag(flag);
  if (!set) scripts->ClearScenarioFlag(kResultFlag);
}

// Fails only when the script or one of the two layouts is missing; clips and effects that do not
// load are tolerated. What was fetched before a failure is not undone here: the script pointer and
// the loaded marks stay for Release to work from.
bool Fishing::Load() {
  script::Manager* scripts = script::Manager::GetInstance();
  script = scripts != nullptr ? scripts->LoadScript(kScriptName, script::kOwnerKeyAny, script::ScriptKind::kMinigame,
                                                    true)
                              : nullptr;
  if (script == nullptr) {
    VRX_LOG(3, "minigame: the fishing script \"%s\" could not be loaded; the game does not start", kScriptName);
    return false;
  }
  if (fisher != nullptr) {
    for (const char* function : kClipFunctions) fisher->LoadAniClips(function, 1);
    clipsLoaded = true;
  }
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  // Registration has to come before Setup, which creates the layout by this id. The result is
  // remembered so that Release unregisters only what was registered.
  layoutRegistered = ui != nullptr && ui->RegisterLayout(kLayoutPath, kLayoutId);
  fieldmap::Manager* field = Field();
  if (field != nullptr && field->effects != nullptr) {
    for (uint32_t index : kEffectLoadOrder) {
      effectsLoaded[index] = field->effects->LoadEffect(kEffectFirst + index, kEffectNames[index], false);
    }
  }
  castLayoutRegistered = ui != nullptr && ui->RegisterLayout(kCastLayoutPath, kCastLayoutId);
  if (!layoutRegistered || !castLayoutRegistered) {
    VRX_LOG(3, "minigame: the fishing layouts could not be loaded; the game does not start");
    return false;
  }
  return true;
}

// Setup hides the other charas with 0 and Release brings them back with 1; the fisher is left out.
// The list lock is held for the whole walk so that the list does not change under it.
void Fishing::FadeCharas(float alpha) const {
  fieldmap::Manager* field = Field();
  if (field == nullptr) return;
  plat::ScopedLock lock(field->charaListLock);
  for (chara::Actor* chara : field->charas) {
    if (chara == nullptr || chara == fisher) continue;
    chara->colorLayers.alphaTween.Start(alpha, kCharaFadeSeconds, 0);
    chara->partSetDirty |= chara::ColorLayerSet::kPartDirtyAlphaFade;
  }
}

// Builds the screen and the starting values from what Load fetched. Missing parts are skipped one
// by one: a layout item that is not found stays null, and the item helpers accept null.
void Fishing::Setup() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr ? ui->CreateLayout(kLayoutId, kLayoutGroupMask, true) : nullptr;
  // The layout starts out invisible.
  if (layout != nullptr && layout->root != nullptr) layout->root->alpha.Set(0.0f);
  const datatable::Manager* tables = datatable::Manager::GetInstance();
  const datatable::MinigameFishingTable* table = tables != nullptr ? tables->GetMinigameFishingTable() : nullptr;
  if (const datatable::FishingConstant* row = table != nullptr ? table->GetConstant() : nullptr) {
    // The order is fixed, as the values are stored by index: penalty and bonuses in 0 to 2, the
    // leans in 3 to 5. Without a table row the array keeps what it held.
    const float values[6] = {row->missPenalty, row->greatBonus, row->excellentBonus,
                             row->pitchLean,   row->yawLean,    row->rollLean};
    for (int i = 0; i < 6; ++i) constants[i] = values[i];
  }
  if (fisher != nullptr) {
    const vmath::Vector3 position = fisher->GetTransform()->position;
    // Start positions above the fisher. Standing at height 10 with a headHeight of 1.6, the rod
    // tip begins at 11.5 and the lure at 12.6.
    rodTip = position + vmath::Vector3(0.0f, 1.5f, 0.0f);
    lurePosition = position + vmath::Vector3(0.0f, fisher->headHeight + 1.0f, 0.0f);
  }
  if (layout != nullptr && layout->root != nullptr) {
    vrx::ui::Item* root = layout->root;
    items.wait = root->Find("wait", vrx::ui::kFindWholeTree, false);
    items.play = root->Find("play", vrx::ui::kFindWholeTree, false);
    if (items.play != nullptr) {
      // Searched in two steps because the group and the item inside it have the same name; a
      // single search from play could end at the group. The gauge below is found the same way.
      vrx::ui::Item* ling = items.play->Find("ling", vrx::ui::kFindWholeTree, false);
      items.needle = ling != nullptr ? ling->Find("ling", vrx::ui::kFindWholeTree, false) : nullptr;
      vrx::ui::Item* gaugeRoot = items.play->Find("gauge", vrx::ui::kFindWholeTree, false);
      items.gauge = gaugeRoot != nullptr ? gaugeRoot->Find("gauge", vrx::ui::kFindWholeTree, false) : nullptr;
    }
    items.result = root->Find("result", vrx::ui::kFindWholeTree, false);
    if (vrx::ui::Item* base = root->Find("base", vrx::ui::kFindWholeTree, false)) {
      items.baitName = base->Find("item_name", vrx::ui::kFindWholeTree, false);
      items.baitCount = base->Find("item_num", vrx::ui::kFindWholeTree, false);
    }
  }
  if (fisher != nullptr && fisher->lookIK != nullptr) fisher->lookIK->Reset(0.5f);
  FadeCharas(0.0f);
  if (cast != nullptr) cast->Setup();
  if (fisher != nullptr) {
    // Stores the facing as an angle from 0 up to, but not including, 2 pi, for Quit to turn the
    // fisher back. Facing (-1, 0, 0) gives atan2(-1, 0) = -1.5708, which becomes 4.7124.
    const vmath::Vector3 forward = vmath::Rotate(fisher->GetTransform()->rotation, vmath::Vector3(0.0f, 0.0f, 1.0f));
    float yaw = std::atan2(forward.x, forward.z);
    if (yaw < 0.0f) yaw += 6.2831855f;
    // A tiny negative angle plus 2 pi can round to 2 pi itself; it is folded to 0 to keep the
    // range.
    setupYaw = yaw >= 6.2831855f ? 0.0f : yaw;
  }
  // The turn is pushed on top of the aim, so it runs first and the aim is what remains underneath
  // when it is popped.
  stateMachine.ChangeState(kStateAim);
  stateMachine.PushState(kStateTurnBack);
}

// Gives things back in an order that matters: users go before what they use, so the cast
// controller leaves before the script, and the picture is detached before the layout is released.
// Pointers and marks are cleared along the way, so a second call finds little left to free.
void Fishing::Release() {
  FadeCharas(1.0f);
  fieldmap::Manager* field = Field();
  if (field != nullptr && field->effects != nullptr) {
    // Also those the field held already (its common table names them): their live instances go
    // with the game, and the next game loads them again.
    for (uint32_t id = kEffectFirst; id <= kEffectUnloadLast; ++id) field->effects->ReleaseEffect(id, 0, true);
  }
  for (bool& loaded : effectsLoaded) loaded = false;
  if (fisher != nullptr) {
    // Played before the clip sets are released just below.
    for (const char* clip : kDetachClips) fisher->PlayAni(kAniThread, clip, 0.0f, 1.0f, kAniFlagsHeld);
    if (clipsLoaded) {
      for (const char* function : kClipFunctions) fisher->ReleaseAniClips(function, 1);
    }
  }
  clipsLoaded = false;
  // Has to stay ahead of the lines that look at fish and destroy it.
  WaitForFishJob();
  // The field may have taken its charas down already (the game ends with the field).
  if (fish != nullptr && field != nullptr && field->FindChara(static_cast<int32_t>(fishChrId)) == fish) {
    field->DestroyChara(fish);
  }
  fish = nullptr;
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) {
    if (ui::Menu* menu = gameUi->GetMenu(0)) menu->Close();
  }
  // The controller gives up its own resources first, while the script is still loaded, and is
  // deleted after that.
  if (cast != nullptr) cast->Release();
  delete cast;
  cast = nullptr;
  if (script != nullptr) {
    if (script::Manager* scripts = script::Manager::GetInstance()) scripts->UnloadScripts(script);
    script = nullptr;
  }
  // Only this bit is cleared; other control flags of the camera are kept.
  if (field != nullptr) field->fieldCamera.controlFlags &= ~fieldmap::CameraController::kNoUserRotation;
  SetHeldFlags(false);
  // The thumbnail is an item of the layout, so its texture must be taken off before ReleaseLayout
  // below. The picture request is cancelled at the same stage.
  if (vrx::ui::Sprite* thumbnail = ui::AsSprite(FindItem(items.result, "thumbnail"))) thumbnail->ClearTexture();
  CancelPictureRequest();
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (ui != nullptr) {
    // The instance goes before the registration it was created from.
    if (layout != nullptr) ui->ReleaseLayout(layout);
    if (layoutRegistered) ui->UnregisterLayout(kLayoutId);
  }
  ReleaseSpineControl();
  layout = nullptr;
  // The items point into the layout just released and would dangle if they were kept.
  items = Items{};
  layoutRegistered = false;
}

// Used by both Quit and Release; the pointer is cleared each time, so the second call does
// nothing. If the fisher's model is gone, there is nothing to remove the control from and only the
// pointer is dropped.
void Fishing::ReleaseSpineControl() {
  if (spineControl != nullptr && fisher != nullptr && fisher->modelInstance != nullptr) {
    fisher->modelInstance->RemoveNodeControl(spineControl);
  }
  spineControl = nullptr;
}

// The state runs first, so the cast controller, loaders and tweens work in the same frame with
// what it has just set.
void Fishing::Update(float dt) {
  ++updateFrames;
  const int32_t before = stateMachine.GetCurrentState();
  const int32_t depthBefore = stateMachine.depth;
  stateMachine.Update(dt);
  // The time of the state that ran, counted afresh when a state is entered or one is pushed or
  // popped: 0 during its first frame, then the frame times added up.
  const bool same = stateMachine.depth == depthBefore && stateMachine.GetCurrentState() == before;
  // Depth is compared along with the state, since pushing the same state again would change only
  // the depth. The frame count catches a state that was entered anew. With frames of 0.02 the
  // value restarts at 0.02 and then reads 0.04, 0.06 and so on.
  stateTime_ = same && stateMachine.GetFramesInState() > 1 ? stateTime_ + dt : dt;
  // While the help is open everything below stands still, so the gauge and the ring do not move on
  // behind it.
  if (GetState() == kStateHelp) return;
  if (cast != nullptr) cast->Update(dt);
  pictureLoader.Update(dt);
  fishLoader.Update(dt);
  gauge.Update(dt);
  ringSpeed.Update(dt);
  windowWidth.Update(dt);
}

// Brings the framing back to the current scene's settings. A fadeTime of 0 or less sets offset and
// distance at once, otherwise both are eased over that time. The field of view gets 0.0f in either
// case and does not follow fadeTime.
void Fishing::RestoreCamera(float fadeTime) {
  fieldmap::Manager* field = Field();
  const fieldmap::Scene* scene = field != nullptr ? field->GetScene() : nullptr;
  if (scene == nullptr) return;
  const fieldmap::SceneSettings& settings = scene->currentSettings;
  fieldmap::CameraController& camera = field->fieldCamera;
  const vmath::Vector3 offset(settings.lookOffsetX, settings.lookOffsetY, 0.0f);
  if (fadeTime <= 0.0f) {
    camera.lookOffset.Set(offset);
    camera.charaDistance.Set(settings.charaDistance);
  } else {
    camera.lookOffset.Start(offset, fadeTime, vrx::kEasingCosineInOut);
    camera.charaDistance.Start(settings.charaDistance, fadeTime, vrx::kEasingCosineInOut);
  }
  camera.SetFov(settings.fov, 0.0f, 0);
}

void Fishing::Quit(float fadeTime) {
  // Waits on the field camera's snap request and held state (not built): a quit at once sets the
  // framing at once and nothing more.
  RestoreCamera(fadeTime);
  // The control is removed before the fisher is turned and given the waiting clip, so it no longer
  // acts on the model.
  ReleaseSpineControl();
  if (fisher != nullptr) {
    if (fisher->lookIK != nullptr) fisher->lookIK->Reset(0.0f);
    // Built from the yaw alone, so any lean the fisher had taken on is dropped and he faces as he
    // did in Setup.
    fisher->GetTransform()->rotation = vmath::Quat::RotationY(setupYaw);
    fisher->PlayAni(kAniThread, "AniWait", fadeTime, 1.0f, 0);
    fisher->HideMarkers();
    // Without a blend the pose jumps, so the dynamic bones are reset instead of swinging after it.
    if (fadeTime <= 0.0f) fisher->ResetDynamicBone(30, 2);
  }
  // Resources are still held at this point; freeing them is left to Release.
  quit = 1;
  stateMachine.ChangeState(kStateEnd);
}

bool Fishing::CallHook(const char* name, const uint32_t* args, uint32_t count) {
  return services.callHook != nullptr && services.callHook(script, name, args, count);
}

// The script function receives chara id, kind, a and b in this order, each packed as a script
// integer. The result of CallHook is ignored, so a voice is simply dropped if the hook thread is
// busy.
void Fishing::PlayVoice(int32_t kind, int32_t a, int32_t b) {
  const int32_t chrId = fisher != nullptr ? static_cast<int32_t>(fisher->chrId) : 0;
  const uint32_t args[4] = {vrx::script::Value::FromInt(chrId).GetWord(), vrx::script::Value::FromInt(kind).GetWord(),
                            vrx::script::Value::FromInt(a).GetWord(), vrx::script::Value::FromInt(b).GetWord()};
  CallHook("PlayVoiceFishing", args, 4);
}

void Fishing::PlaySE(int32_t id) const {
  if (services.playSE != nullptr) services.playSE(id);
}

// Bit 0 of the action input is the one that counts, here and in Cancelled.
bool Fishing::Confirmed() const {
  return services.actionInput != nullptr && (services.actionInput(kActionConfirm) & 0x1) != 0;
}

// Accepts the confirm action or one of the pad codes in kLostMessageCodes; once a press is found
// the remaining codes are not asked for.
bool Fishing::GoOnPressed() const {
  bool pressed = Confirmed();
  for (int32_t code : kLostMessageCodes) pressed = pressed || (services.padPressed != nullptr && services.padPressed(code));
  return pressed;
}

bool Fishing::Cancelled() const {
  return services.actionInput != nullptr && (services.actionInput(kActionCancel) & 0x1) != 0;
}

// Only starts the fade on layer 0 and returns; callers that need its end poll AreFadesFinished.
void Fishing::FadeScreen(float alpha) const {
  if (FadeManager* fades = FadeManager::GetInstance()) fades->SetFade(0, kFadeBlack, kScreenFadeSeconds, alpha);
}

// A missing fade manager counts as finished, so a state waiting for the screen does not wait
// forever.
bool Fishing::AreFadesFinished() const {
  const FadeManager* fades = FadeManager::GetInstance();
  return fades == nullptr || (!fades->IsLayerFading(0) && !fades->IsCaptureFading());
}

void Fishing::PlayClip(const char* name, bool backwardsFromEnd) {
  if (layout == nullptr) return;
  if (backwardsFromEnd) {
    layout->PlayAnimationClipReverse(name);
  } else {
    layout->PlayAnimationClip(name);
  }
}

// False without a layout too, so waiting for a clip ends at once when there is nothing to play it.
bool Fishing::IsClipPlaying(const char* name) const {
  return layout != nullptr && layout->IsAnimationClipPlaying(name);
}

void Fishing::SetItemAlpha(vrx::ui::Item* item, float alpha, float duration) const {
  if (item != nullptr) item->alpha.Start(alpha, duration, 0);
}

vrx::ui::Item* Fishing::FindItem(vrx::ui::Item* parent, const char* name) const {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

// A slot holds one effect at a time: the running one is stopped before its key is overwritten,
// since without the key it could no longer be reached. StopKeys takes a first and a last key, so
// passing the same key twice stops just that one.
void Fishing::PlayEffect(EffectSlot slot, uint32_t effectId) {
  fieldmap::Manager* field = Field();
  if (field == nullptr || field->effects == nullptr) return;
  if (effectSlots[slot] >= 0) field->effects->StopKeys(effectSlots[slot], effectSlots[slot]);
  effectSlots[slot] = field->effects->PlayAuto(effectId, nullptr, 0, 0.0f);
}

// Does nothing for an empty slot, so states may place an effect without knowing whether it
// started. The scale is the same on all three axes and the rotation is the identity.
void Fishing::PlaceEffect(EffectSlot slot, const vmath::Vector3& position, float scale) const {
  fieldmap::Manager* field = Field();
  if (field == nullptr || field->effects == nullptr || effectSlots[slot] < 0) return;
  field->effects->SetTransform(effectSlots[slot], position, vmath::Quat::Identity(), vmath::Vector3(scale), nullptr,
                               nullptr, kEffectPlaceFlags, false);
}

void Fishing::FadeEffect(EffectSlot slot, float alpha, float duration) const {
  fieldmap::Manager* field = Field();
  if (field == nullptr || field->effects == nullptr || effectSlots[slot] < 0) return;
  field->effects->FadeAlpha(effectSlots[slot], alpha, duration);
}

// The keys are reset even if the field is gone, so that no slot keeps a key of an effect that no
// longer exists.
void Fishing::StopEffects() {
  fieldmap::Manager* field = Field();
  for (int32_t& key : effectSlots) {
    if (key >= 0 && field != nullptr && field->effects != nullptr) field->effects->StopKeys(key, key);
    key = -1;
  }
}

// Without a cast controller the lure's own position stands in for the target.
vmath::Vector3 Fishing::GetTarget() const { return cast != nullptr ? cast->target : lurePosition; }

// The request is marked as released under the loader's lock and is not deleted here; the loader
// works with the same object. The pointer is dropped in any case, so calling this again is
// harmless.
void Fishing::CancelPictureRequest() {
  if (pictureRequest == nullptr) return;
  if (ASyncLoader* loader = ASyncLoader::GetInstance()) {
    plat::ScopedLock lock(loader->GetLock());
    pictureRequest->state.store(ASyncLoadRequest::kReleased);
  }
  pictureRequest = nullptr;
}

}  // namespace tenvo::minigame
