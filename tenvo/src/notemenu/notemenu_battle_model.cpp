// The monster page's live model: the monsters' menu charas loaded and reloaded on the loading
// thread, the view's states that put the selected one alone on an off-screen screen and fade its
// picture out and in, and the player's turn, tilt, zoom and reset.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "camera/camera_controller.h"
#include "chara/actor/chara_actor.h"
#include "core/debug/debug_print.h"
#include "core/graphics/camera.h"
#include "core/graphics/model/model.h"
#include "core/graphics/model/model_instance.h"
#include "core/input/input.h"
#include "core/math/vrx_math.h"
#include "core/math/vrx_transform.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_mouse_dispatcher.h"
#include "core/ui/ui_vertex_sprite.h"
#include "datatable/chara/datatable_battle.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "notemenu/notemenu_battle_note.h"
#include "shell/shell_loading_thread.h"
#include "ui/list/ui_list_input.h"

namespace tenvo::notemenu {
namespace {

// Loading and drawing meet in the atomics of each CharaEntry: a job takes state from kCharaLoading
// to kCharaLoaded, and the upkeep steps, requeues or deletes the entry by that state. SelectModel
// names the wanted monster and starts the view machine, which runs fade-out, load, fade-in and
// view, the load state polling until the entry is loaded. The states share screen_, created on
// load and given back by fade-out or ReleaseAllCharas, with -1 for none. UpdateCharaEntries must
// run alongside them, since it requeues a reload refused while its actor is drawn.
constexpr uint32_t kModelJobGroup = 4;
// A load is queued with this value and drops to kModelBackgroundPriority once its monster is
// neither selected nor drawn; the release value lies between the two.
constexpr float kModelLoadPriority = 10001.0f;
constexpr float kModelBackgroundPriority = 9999.0f;
constexpr float kModelReleasePriority = 10000.0f;
constexpr uint32_t kMenuCharaKind = 5;
constexpr uint32_t kNoNameId = 0xFFFF;
constexpr uint32_t kAnimationThread = 2;
constexpr float kFadeTime = 0.2f;
constexpr float kFarClip = 10000.0f;
constexpr float kResolutionScale = 0.0f;
constexpr float kResolutionBudget = 0.9f;
constexpr float kStartPitch = 0.1308997f;  // 7.5 degrees
constexpr float kStartYaw = 3.4906585f;    // 200 degrees
constexpr float kTurnSpeed = 2.0943952f;   // 120 degrees a second
constexpr float kTiltSpeed = 1.0471976f;   // 60 degrees a second
constexpr float kMaxPitch = 1.0471976f;
constexpr float kMouseFactor = 0.15f;
constexpr float kInputEpsilon = 1.1920929e-7f;
constexpr float kResetTime = 0.25f;
constexpr int32_t kResetEasing = 2;
// Inputs: extended actions of the key bindings, pad and mouse codes.
constexpr int32_t kActionCameraUp = 20;
constexpr int32_t kActionCameraDown = 21;
constexpr int32_t kActionCameraLeft = 22;
constexpr int32_t kActionCameraRight = 23;
constexpr int32_t kActionZoomIn = 78;
constexpr int32_t kActionZoomOut = 79;
constexpr int32_t kPadResetView = 272;
constexpr int32_t kWheelForward = 289;
constexpr int32_t kWheelBackward = 290;

graphics::OffScreenRenderer* Screens() { return graphics::OffScreenRenderer::GetInstance(); }

bool Held(int32_t action) { return (ui::ReadExtAction(action, ui::kExtKeysAndPad) & ui::kKeyHeld) != 0; }

// The order is states, actor, model. Besides the per-frame call, StateLoadModel uses it with a dt
// of 0 to bring a freshly posed or rescaled actor up to date without advancing time.
void StepActor(chara::Actor* actor, float dt) {
  actor->UpdateStates(dt);
  actor->Update(dt);
  actor->UpdateModel(dt);
}

// The entry owns its actor, so both go together. This runs on the loading thread when called from
// a release job, and on the caller's thread otherwise.
void DeleteEntry(BattleNote::CharaEntry* entry) {
  delete entry->actor;
  delete entry;
}

// The load job: reads and writes only its own entry.
void RunModelLoad(BattleNote::CharaEntry* entry, bool cancelled) {
  int32_t expected = BattleNote::kCharaLoading;
  // A cancelled load leaves nothing waiting on it: the entry goes back to new, to be loaded again
  // or dropped by the upkeep. A released entry is the release job's.
  if (cancelled) {
    // The exchange succeeds only from kCharaLoading, so an entry that ReleaseAllCharas has already
    // marked released keeps that mark.
    entry->state.compare_exchange_strong(expected, BattleNote::kCharaNew);
    return;
  }
  if (entry->state.load() == BattleNote::kCharaReleased) return;
  chara::Actor* actor = entry->actor;
  // The first load goes through Setup, which also starts the actor disabled until StateLoadModel
  // clears the flag. Later loads of the same entry unload and load the existing actor again.
  if (!entry->setUp.load()) {
    actor->Setup(entry->chrId, kMenuCharaKind, false, nullptr, entry->name, chara::Actor::kCharaFlagDisable, kNoNameId,
                 nullptr);
    entry->setUp.store(true);
  } else {
    // Still drawn by a screen (a fade-out has not released it yet): the job gives the worker back
    // and the upkeep queues it again, so that no job waits here.
    graphics::OffScreenRenderer* screens = Screens();
    if (screens != nullptr && !screens->IsCharaUnused(actor)) {
      entry->retry.store(true);
      return;
    }
    VRX_LOG(0, "BattleNote: LoadChara(%s)", entry->name);
    actor->UnloadChara(false);
    actor->LoadChara(false, nullptr);
  }
  // This is the job's last touch of the entry: once the upkeep sees kCharaLoaded it may step the
  // actor or delete it. If the state became released during the load, the exchange fails and the
  // mark stays.
  entry->state.compare_exchange_strong(expected, BattleNote::kCharaLoaded);
}

const datatable::StatusParam* RowOf(const chara::Actor* actor) { return actor->statusParam; }

}  // namespace

// ---- Chara entries ----

BattleNote::CharaEntry* BattleNote::FindEntry(const char* name) const {
  if (name == nullptr) return nullptr;
  for (CharaEntry* entry : charaEntries_) {
    if (std::strcmp(entry->name, name) == 0) return entry;
  }
  return nullptr;
}

// A null or unknown name gives null. An actor is returned whatever its entry's state, so having
// one does not mean that its model is loaded.
chara::Actor* BattleNote::FindChara(const char* name) const {
  const CharaEntry* entry = FindEntry(name);
  return entry != nullptr ? entry->actor : nullptr;
}

void BattleNote::QueueCharaLoad(CharaEntry* entry) {
  // State and retry are set before the job is added, because the worker may start it at once:
  // stored afterwards, they could overwrite the result of a job that had already finished.
  entry->state.store(kCharaLoading);
  entry->retry.store(false);
  VRX_LOG(0, "BattleNote: LoadChara Request(%s)", entry->name);
  LoadingThread* loading = LoadingThread::GetRunning();
  if (loading == nullptr) {
    // Nothing would run a queued job: the chara loads in place.
    entry->jobId.store(0);
    RunModelLoad(entry, false);
    return;
  }
  // The id is kept so that ReleaseAllCharas can cancel the job and the upkeep can change its
  // priority; 0 stands for no job.
  entry->jobId.store(
      loading->AddJob([entry](bool cancelled) { RunModelLoad(entry, cancelled); }, kModelJobGroup, kModelLoadPriority));
}

// Finds or makes the entry for a name and queues its load, returning the actor before the model is
// ready. An entry already loading is left alone, while a loaded one is queued again and so
// reloads. Null comes back for a null name or when the entry cannot be made or stored.
chara::Actor* BattleNote::CreateChara(const char* name) {
  if (name == nullptr) return nullptr;
  CharaEntry* entry = FindEntry(name);
  if (entry == nullptr) {
    entry = new (std::nothrow) CharaEntry();
    chara::Actor* actor = entry != nullptr ? new chara::Actor() : nullptr;
    if (actor == nullptr) {
      delete entry;
      return nullptr;
    }
    entry->actor = actor;
    // The pointer is kept, not a copy of the text, so the caller's string has to outlive the entry
    // and its jobs.
    entry->name = name;
    // A monster still fading out keeps its entry, so the new one may need another id: if an entry
    // in the list has kModelChrId, the new one takes kSecondModelChrId. The new entry is not in
    // the list yet and does not count itself.
    bool firstTaken = false;
    for (const CharaEntry* other : charaEntries_) firstTaken = firstTaken || other->chrId == kModelChrId;
    entry->chrId = firstTaken ? kSecondModelChrId : kModelChrId;
    const uint64_t count = charaEntries_.GetCount();
    // An unchanged count means that the list did not take the entry. Nothing else refers to it
    // yet, so it is deleted here.
    if (charaEntries_.Add(entry) == count) {
      DeleteEntry(entry);
      return nullptr;
    }
  }
  const int32_t state = entry->state.load();
  if (state == kCharaLoading || state == kCharaReleased) return entry->actor;
  QueueCharaLoad(entry);
  return entry->actor;
}

// Gives back the screen first, so that it is no longer drawing an actor when the deletes run, then
// empties the list. Each entry leaves the list before its delete is queued, so the upkeep cannot
// meet it again, and from then on the release job owns it.
void BattleNote::ReleaseAllCharas() {
  graphics::OffScreenRenderer* screens = Screens();
  if (screen_ >= 0 && screens != nullptr) {
    screens->PauseScreen(static_cast<uint32_t>(screen_));
    screens->ReleaseScreen(static_cast<uint32_t>(screen_));
  }
  screen_ = -1;
  LoadingThread* loading = LoadingThread::GetRunning();
  while (!charaEntries_.IsEmpty()) {
    CharaEntry* entry = charaEntries_[0];
    charaEntries_.Erase(charaEntries_.begin());
    const uint32_t job = entry->jobId.load();
    if (loading != nullptr && job != 0) loading->CancelJob(job);
    // A load that has not yet begun its work sees this mark and returns without touching the
    // actor.
    entry->state.store(kCharaReleased);
    // Queued after the cancel, the delete runs after any load of the entry: the worker runs one
    // job at a time, cancelled ones first.
    if (loading != nullptr) {
      loading->AddJob([entry](bool) { DeleteEntry(entry); }, kModelJobGroup, kModelReleasePriority);
    } else {
      DeleteEntry(entry);
    }
  }
}

// The per-frame upkeep: steps loaded actors, requeues refused reloads and drops entries that are
// neither selected nor drawn. The index moves on only when an entry is kept, since an erase shifts
// the next one into its place.
void BattleNote::UpdateCharaEntries(float dt) {
  graphics::OffScreenRenderer* screens = Screens();
  LoadingThread* loading = LoadingThread::GetRunning();
  for (uint64_t i = 0; i < charaEntries_.GetCount();) {
    CharaEntry* entry = charaEntries_[i];
    int32_t state = entry->state.load();
    // While an entry is loading, its actor belongs to the job, so stepping waits for kCharaLoaded.
    if (state == kCharaLoaded) StepActor(entry->actor, dt);
    // Either reason keeps an entry: the selected one may not be on a screen yet, and the previous
    // one is still on its screen during the fade-out although its name is no longer selected.
    const bool selected = selectedName_ != nullptr && std::strcmp(entry->name, selectedName_) == 0;
    const bool drawn = screens != nullptr && screens->IsCharaIdInUse(static_cast<int32_t>(entry->chrId));
    if (state == kCharaLoading && entry->retry.load()) {
      if (selected || drawn) {
        // The reload gave up while the actor was drawn: once a frame it tries again.
        QueueCharaLoad(entry);
        ++i;
        continue;
      }
      // No longer wanted: the model it had stays loaded, for the upkeep to drop.
      entry->retry.store(false);
      // With the state back at kCharaLoaded, the entry passes the loading check below and is
      // deleted in this same pass.
      int32_t expected = kCharaLoading;
      entry->state.compare_exchange_strong(expected, kCharaLoaded);
      state = entry->state.load();
    }
    if (selected || drawn) {
      ++i;
      continue;
    }
    // A job may still be using this entry, so it cannot be deleted yet. Its load is lowered in
    // priority, and a later pass drops the entry once the job has finished.
    if (state == kCharaLoading || state == kCharaReleased) {
      if (loading != nullptr) loading->SetJobPriority(entry->jobId.load(), kModelBackgroundPriority);
      ++i;
      continue;
    }
    // What gets here is loaded, or new after a cancelled load, so no load job is working on it and
    // the delete can happen in place.
    VRX_LOG(0, "BattleNote: CharaDelete(%s)", entry->name);
    charaEntries_.Erase(charaEntries_.begin() + i);
    DeleteEntry(entry);
  }
}

// ---- Selection ----

void BattleNote::SelectModel(const char* name, bool recorded) {
  const char* previous = selectedName_;
  selectedName_ = name;
  if (recorded) {
    CreateChara(name);
  } else if (vertexSprite_ != nullptr) {
    vertexSprite_->alpha.Set(0.0f);
  }
  // With no previous name there is no picture to fade, so the load state is entered directly;
  // otherwise the fade-out releases the old screen first. Reselecting a loaded monster also works
  // this way: its reload is refused and requeued until that release.
  modelMachine.ChangeState(previous != nullptr ? kModelFadeOut : kModelLoad);
}

// ---- Picture ----

int32_t BattleNote::ModelScreenWidth(int32_t width, int32_t height) {
  if (height <= 0 || width <= 0) return width;
  if (static_cast<double>(width) / height <= 16.0 / 9.0) return width;
  auto narrowed = static_cast<int32_t>(std::lround(static_cast<double>(height) * 16.0 / 9.0));
  if ((narrowed & 1) != 0) ++narrowed;
  return narrowed;
}

// Fills a unit square centred on the origin, row by row from the top left. Vertex 0 is at (-0.5,
// 0.5) with texture coordinates (0, 0), and the last is at (0.5, -0.5) with (1, 1). The caller's
// arrays need 3, 2 and 4 floats per vertex and 6 indices per cell.
void BattleNote::BuildPictureMesh(float* positions, float* uvs, float* colors, uint16_t* indices) {
  for (int32_t r = 0; r < kMeshSide; ++r) {
    for (int32_t c = 0; c < kMeshSide; ++c) {
      const int32_t v = r * kMeshSide + c;
      positions[3 * v + 0] = -0.5f + 0.1f * static_cast<float>(c);
      positions[3 * v + 1] = 0.5f - 0.1f * static_cast<float>(r);
      positions[3 * v + 2] = 0.0f;
      uvs[2 * v + 0] = 0.1f * static_cast<float>(c);
      uvs[2 * v + 1] = 0.1f * static_cast<float>(r);
      // The rim fades: rows 0 and 10, columns 0, 1, 9 and 10.
      const bool rim = r == 0 || r == kMeshSide - 1 || c <= 1 || c >= kMeshSide - 2;
      for (int32_t k = 0; k < 3; ++k) colors[4 * v + k] = 1.0f;
      colors[4 * v + 3] = rim ? 0.0f : 1.0f;
    }
  }
  uint32_t at = 0;
  for (int32_t r = 0; r < kMeshSide - 1; ++r) {
    for (int32_t c = 0; c < kMeshSide - 1; ++c) {
      const auto a = static_cast<uint16_t>(r * kMeshSide + c);
      // The literal 11 is the row stride and has to match kMeshSide. The first cell gives the
      // triangles 0, 11, 1 and 12, 1, 11, which share the diagonal from 1 to 11 and wind the same
      // way.
      const uint16_t cell[6] = {a, static_cast<uint16_t>(a + 11), static_cast<uint16_t>(a + 1),
                                static_cast<uint16_t>(a + 12), static_cast<uint16_t>(a + 1), static_cast<uint16_t>(a + 11)};
      for (uint16_t index : cell) indices[at++] = index;
    }
  }
}

void BattleNote::ApplyPictureMesh() {
  if (vertexSprite_ == nullptr) return;
  float positions[kMeshVertices * 3];
  float uvs[kMeshVertices * 2];
  float colors[kMeshVertices * 4];
  uint16_t indices[kMeshIndices];
  BuildPictureMesh(positions, uvs, colors, indices);
  vertexSprite_->SetMesh(kMeshVertices, kMeshIndices, vrx::ui::kVertexSpriteTexcoords | vrx::ui::kVertexSpriteColors,
                         positions, uvs, colors, indices);
  vertexSprite_->indexLimit = static_cast<int32_t>(kMeshIndices);
  vertexSprite_->shader = 3;
  vertexSprite_->UpdateMaterial();
}

// ---- View states ----

void BattleNote::StateLoadModel(BattleNote* self, float) {
  vrx::ui::VertexSprite* picture = self->vertexSprite_;
  if (picture != nullptr) picture->alpha.Set(0.0f);
  // An unrecorded monster has no entry: the view waits here, its picture clear.
  CharaEntry* entry = self->FindEntry(self->selectedName_);
  if (entry == nullptr || entry->state.load() != kCharaLoaded) return;
  graphics::OffScreenRenderer* screens = Screens();
  const graphics::Manager* graphicsManager = graphics::Manager::GetInstance();
  const auto gameHeight = static_cast<int32_t>(graphicsManager != nullptr ? graphicsManager->GetRenderHeight() : 0);
  const int32_t width =
      ModelScreenWidth(static_cast<int32_t>(graphicsManager != nullptr ? graphicsManager->GetRenderWidth() : 0), gameHeight);
  const int32_t screen = screens != nullptr && width > 0 && gameHeight > 0
                             ? screens->CreateScreen(width, gameHeight, graphics::OffScreenRenderer::kAnySlot)
                             : -1;
  if (screen < 0) {
    // Tried again next frame; nothing is drawn meanwhile.
    if (!self->screenRefusedLogged_) VRX_LOG(3, kMessageNoModelScreen, width, gameHeight);
    self->screenRefusedLogged_ = true;
    return;
  }
  self->screenRefusedLogged_ = false;
  self->screen_ = screen;
  chara::Actor* actor = entry->actor;
  actor->PlayAni(kAnimationThread, "AniBtlReinit", 0.0f, 1.0f, 0);
  actor->PlayAni(kAnimationThread, "AniBtlWait", 0.0f, 1.0f, 0);
  StepActor(actor, 0.0f);
  const auto slot = static_cast<uint32_t>(screen);
  screens->AddChara(slot, actor);
  // The actor was set up disabled; it is enabled here, once it has been added to its screen.
  actor->SetCharaFlags(actor->charaFlags & ~chara::Actor::kCharaFlagDisable);
  screens->SetResolutionScale(slot, kResolutionScale, kResolutionBudget);
  if (picture != nullptr) {
    const graphics::OffScreenRenderer::ScreenTexture texture = screens->GetScreenTexture(slot);
    picture->SetTexture(texture.texture, false);
    // One texel of the screen to one unit of the picture.
    const bool scaled = (picture->spriteFlags & vrx::ui::kSpriteFlagSizeFromRect) != 0;
    const float w = picture->width * (scaled ? picture->textureScale.current.x : 1.0f);
    const float h = picture->height * (scaled ? picture->textureScale.current.y : 1.0f);
    // For an unscaled picture 960 units wide showing a screen 1920 wide, the x scale is 960 / 1920
    // = 0.5.
    picture->effectiveTexelScale = vrx::Vector2{w / static_cast<float>(width), h / static_cast<float>(gameHeight)};
  }
  if (vrx::Camera* camera = screens->GetImpl().GetCamera(slot)) camera->farClip = kFarClip;
  camera::Controller* controller = screens->GetCameraController(slot);
  const datatable::StatusParam* row = RowOf(actor);
  const bool hasModel = actor->modelResource != nullptr;
  vrx::Transform* transform = actor->GetTransform();
  if (hasModel && controller != nullptr) {
    const vmath::Vector3 angles = controller->GetEulerAngles();
    controller->Rotate(vmath::Vector3(kStartPitch, kStartYaw, angles.z), 0.0f, 0);
    // These three distances come from the monster's own row and serve zoom and reset in
    // UpdateModelView. Without a row they are all 0, which leaves no zoom range.
    self->defaultDistance_ = row != nullptr ? row->cameraDistance : 0.0f;
    self->minDistance_ = row != nullptr ? row->minCameraDistance : 0.0f;
    self->maxDistance_ = row != nullptr ? row->maxCameraDistance : 0.0f;
    controller->SetDistance(self->defaultDistance_, 0.0f, 0);
    // The view writes rotation_ to the transform every frame, so it starts from the actor's
    // present rotation; otherwise the model would jump to the last monster's turn.
    self->rotation_.Set(transform->rotation);
  }
  const float scale = row != nullptr ? row->displayScale : 1.0f;
  transform->scale = vmath::Vector3(scale, scale, scale);
  actor->ResetDynamicBone(1, 1);
  // The step follows the change of scale and comes before the bounds are read below.
  StepActor(actor, 0.0f);
  if (hasModel && controller != nullptr) {
    vmath::Vector3 low = actor->modelResource->GetBoundsMin();
    vmath::Vector3 high = actor->modelResource->GetBoundsMax();
    // The instance's bounds take precedence over those of the resource, which serve when there is
    // no instance.
    if (actor->modelInstance != nullptr) {
      low = actor->modelInstance->boundsMin;
      high = actor->modelInstance->boundsMax;
    }
    const vmath::Vector3 centre = (low + high) * 0.5f;
    const float raise = row != nullptr ? row->lookHeightOffset : 0.0f;
    // The camera aims at the middle of the bounds plus the row's height offset: with y from 0 to 2
    // and an offset of 0.3, it looks at 1.3.
    controller->MoveTo(vmath::Vector3(centre.x, centre.y + raise, centre.z), 0.0f, 0);
  }
  self->modelMachine.ChangeState(kModelFadeIn);
}

void BattleNote::StateFadeIn(BattleNote* self, float) {
  vrx::ui::VertexSprite* picture = self->vertexSprite_;
  // The fade is started on the first frame alone; restarting it each frame would keep it from ever
  // finishing.
  if (picture != nullptr && self->modelMachine.GetFramesInState() == 0) {
    picture->alpha.Set(0.0f);
    picture->alpha.Start(1.0f, kFadeTime, vrx::kEasingLinear);
  }
  // Without a picture there is nothing to wait for, and the view begins at once.
  if (picture == nullptr || picture->alpha.elapsed >= picture->alpha.duration) self->modelMachine.ChangeState(kModelView);
}

void BattleNote::StateView(BattleNote* self, float dt) { self->UpdateModelView(dt); }

void BattleNote::StateFadeOut(BattleNote* self, float) {
  vrx::ui::VertexSprite* picture = self->vertexSprite_;
  if (picture != nullptr && self->modelMachine.GetFramesInState() == 0) {
    picture->alpha.Start(0.0f, kFadeTime, vrx::kEasingLinear);
  }
  // A picture that is already clear, such as that of an unrecorded monster, passes here without
  // waiting. Until then the screen must stay, since the picture still shows its texture.
  if (picture != nullptr && picture->alpha.current > 0.0f) return;
  if (self->screen_ >= 0) {
    // Releasing the screen is also what lets a refused reload of the same actor go ahead.
    if (graphics::OffScreenRenderer* screens = Screens()) screens->ReleaseScreen(static_cast<uint32_t>(self->screen_));
  }
  self->screen_ = -1;
  if (picture != nullptr) picture->ClearTexture();
  self->modelMachine.ChangeState(self->selectedName_ != nullptr ? kModelLoad : kModelIdle);
}

// ---- Player's view ----

void BattleNote::UpdateModelView(float dt) {
  chara::Actor* actor = FindChara(selectedName_);
  if (actor == nullptr || actor->modelResource == nullptr) return;
  graphics::OffScreenRenderer* screens = Screens();
  camera::Controller* controller =
      screens != nullptr && screen_ >= 0 ? screens->GetCameraController(static_cast<uint32_t>(screen_)) : nullptr;
  const vrx::Input* input = vrx::Input::GetInstance();
  const vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  vrx::ui::MouseDispatcher* mouse = ui != nullptr ? ui->GetMouseDispatcher() : nullptr;
  const bool dispatcherActive = mouse != nullptr && mouse->IsEnabled();

  // 1-2. Turn and tilt: the right stick and the camera keys, each clamped, plus the mouse.
  float x = 0.0f;
  float y = 0.0f;
  if (input != nullptr) {
    x = input->GetRightStick().x;
    y = input->GetRightStick().y;
  }
  if (Held(kActionCameraUp)) y -= 1.0f;
  if (Held(kActionCameraDown)) y += 1.0f;
  if (Held(kActionCameraLeft)) x -= 1.0f;
  if (Held(kActionCameraRight)) x += 1.0f;
  // Stick and keys together cannot exceed full speed. The mouse is added after the clamp and can:
  // a motion of 20 adds 20 * 0.15 = 3.
  x = std::clamp(x, -1.0f, 1.0f);
  y = std::clamp(y, -1.0f, 1.0f);
  // While the dispatcher is active the pointer is also used for the UI, so the mouse turns the
  // model only with the left button held.
  if (input != nullptr && ui::IsMouseUsable() && (!dispatcherActive || ui::IsLeftButtonHeld())) {
    // The input keeps no mouse scale of its own: the factor clamp(1 / scale, 0.5, 1) is 1.
    const vrx::InputVector motion = input->GetMouseMotion();
    x += motion.x * kMouseFactor;
    y += motion.y * kMouseFactor;
  }
  // 3.
  if (std::fabs(x) > kInputEpsilon || std::fabs(y) > kInputEpsilon) {
    const float angle = x * kTurnSpeed * dt;
    // A rotation about the y axis, built from the half angle: full stick for 1/60 second turns 2
    // degrees, so sine and cosine are taken of 1 degree. The product is normalized because
    // rounding errors would otherwise build up over many frames.
    const vmath::Quat turn(0.0f, std::sin(angle / 2.0f), 0.0f, std::cos(angle / 2.0f));
    rotation_.Set(vmath::Normalize(vrx::math::QuaternionMultiply(turn, rotation_.current)));
    if (controller != nullptr) {
      const vmath::Vector3 angles = controller->GetEulerAngles();
      // Pitch stays between 0 and 60 degrees, so the camera neither drops below level nor passes
      // over the top. From 7.5 degrees, full tilt for 0.05 seconds gives 10.5.
      const float pitch = std::clamp(angles.x + y * kTiltSpeed * dt, 0.0f, kMaxPitch);
      controller->Rotate(vmath::Vector3(pitch, angles.y, angles.z), 0.0f, 0);
    }
  }
  // 4. Zoom by the keys, or by the wheel while no UI item is under the pointer.
  if (controller != nullptr && controller->data != nullptr) {
    // Speed follows the monster's own range: a key crosses it in one second, the wheel in half a
    // second. With limits 2 and 6 and a dt of 0.05, a key moves 0.2 and the wheel 0.4. Both keys
    // together cancel out.
    const float range = maxDistance_ - minDistance_;
    float d = controller->data->distance.current;
    bool zoomed = false;
    if (Held(kActionZoomIn)) {
      d -= range * dt;
      zoomed = true;
    }
    if (Held(kActionZoomOut)) {
      d += range * dt;
      zoomed = true;
    }
    if (mouse == nullptr || mouse->GetHoverTargetItem() == nullptr) {
      if ((ui::ReadPadCode(kWheelForward) & ui::kKeyHeld) != 0) {
        d -= 2.0f * range * dt;
        zoomed = true;
      } else if ((ui::ReadPadCode(kWheelBackward) & ui::kKeyHeld) != 0) {
        d += 2.0f * range * dt;
        zoomed = true;
      }
    }
    // Setting the distance only on zoom input leaves a reset that is still easing undisturbed in
    // other frames.
    if (zoomed) controller->SetDistance(std::clamp(d, minDistance_, maxDistance_), 0.0f, 0);
  }
  // 5. Reset: the default distance, no turn, the starting pitch.
  if ((ui::ReadPadCode(kPadResetView) & ui::kKeyPressed) != 0) {
    if (controller != nullptr) {
      controller->SetDistance(defaultDistance_, kResetTime, kResetEasing);
      const vmath::Vector3 angles = controller->GetEulerAngles();
      controller->Rotate(vmath::Vector3(kStartPitch, angles.y, angles.z), kResetTime, kResetEasing);
    }
    rotation_.Start(vmath::Quat::Identity(), kResetTime, kResetEasing);
  }
  // 6.
  rotation_.Update(dt);
  vrx::Transform* transform = actor->GetTransform();
  transform->rotation = rotation_.current;
  transform->eulerValid = false;
}

}  // namespace tenvo::notemenu
