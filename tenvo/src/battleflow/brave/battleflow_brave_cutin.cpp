// The brave-attack cut-in's states, plates, faces, loading job and release.
#include "battleflow/brave/battleflow_brave_cutin.h"

#include <algorithm>
#include <cstdint>

#include "battle/manager/battle_hud.h"
#include "battle/manager/battle_manager.h"
#include "battle/combat/battle_object.h"
#include "battleflow/brave/battleflow_brave_attack.h"
#include "battleflow/chara/battleflow_chara.h"
#include "battleflow/manager/battleflow_loading_job.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/app/application.h"
#include "core/debug/debug_print.h"
#include "core/graphics/render_resource.h"
#include "core/input/input.h"
#include "core/script/script_value.h"
#include "core/ui/ui_animationclip.h"
#include "core/ui/ui_item.h"
#include "core/ui/ui_layout.h"
#include "core/ui/ui_manager.h"
#include "core/ui/ui_vertex_sprite.h"
#include "datatable/manager/datatable_manager.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "graphics/manager/graphics_manager.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "savedata/savedata_manager.h"
#include "scenario/scenario_flags.h"
#include "script/manager/script_manager.h"
#include "script/manager/script_thread.h"
#include "shell/shell_key_config.h"
#include "ui/staging/ui_fade_manager.h"
#include "ui/manager/ui_manager.h"
#include "ui/panels/ui_plugin.h"
#include "ui/staging/ui_speed_up_indicator.h"

namespace tenvo::battle {
namespace {

// Runs the brave-attack cut-in from loading to clean-up through a state machine that Cutin::Update
// advances each frame. StateLoad copies the two charas and queues a job that registers the layout
// and loads the effects; once `loaded` is set, BuildScreen makes the faces, the gauge and the
// plates. StateSelect polls the plates until one is pressed or the time runs out, and StateDecided
// and StateClose let the clips finish before StateFinish frees everything. Release undoes the load
// and is shared by reopening, finishing and destruction, so it has to cope with a cut-in that is
// only partly built.
constexpr char kCutinLayoutPath[] = "layout/btl_brave_cutin.lay";
constexpr char kCutinSparkName[] = "battle_sys/br_cutin_spark";
constexpr char kCutinButtonName[] = "battle_sys/br_cutin_button";
constexpr char kCutinSetupFile[] = "btlcom";
constexpr char kCutinSetupFunction[] = "AniBtlBraveAttackCutinSetup";
constexpr char kCutinSetupName[] = "btlcom.AniBtlBraveAttackCutinSetup";
constexpr float kCutinJobPriority = 0.0f;
constexpr uint32_t kCutinConditionGone = 23;
constexpr int32_t kCutinEasingLinear = 0;
constexpr int32_t kCutinEasingOut = 2;
constexpr uint32_t kCutinPlaceFlags = 3;
// Chara flags of the copies: drawn (0x1 off), then drawn only off-screen without shadow or
// collision (0x80E).
constexpr uint32_t kCutinCopyClearedFlags = 0x1;
constexpr uint32_t kCutinCopySetFlags = 0x80E;
// Screen bars: the upper and lower pair shown in front of everything, all four hidden.
constexpr int32_t kCutinBarsPair = 1;
constexpr float kCutinBarsShowValue = -1.0f;
constexpr int32_t kCutinBarsAll = 2;
constexpr float kCutinBarsHideValue = 300.0f;
// The system settings' control flags and their mouse-menu-control bit, under which the cut-in
// centres the cursor.
constexpr uint32_t kCutinSettingOptions = 54;
constexpr uint8_t kCutinOptionMouseMenuControl = 0x1;
// Key-config actions of the plates.
constexpr int32_t kCutinActionChase = 60;
constexpr int32_t kCutinActionRush = 61;
constexpr int32_t kCutinActionBurst = 62;
constexpr uint8_t kCutinKeyPressed = 0x1;

// A null parent yields null, so lookups can be chained: if "gear" is missing, the search for "up"
// beneath it also gives null and only the last result needs a test.
vrx::ui::Item* CutinFind(vrx::ui::Item* parent, const char* name) {
  return parent != nullptr ? parent->Find(name, vrx::ui::kFindWholeTree, false) : nullptr;
}

// The type hash is compared before the downcast, so an item of another type under the same name is
// treated like a missing one.
vrx::ui::VertexSprite* CutinDisc(vrx::ui::Item* parent, const char* name) {
  vrx::ui::Item* item = CutinFind(parent, name);
  return item != nullptr && item->GetTypeHash() == vrx::ui::kVertexSpriteTypeHash ? static_cast<vrx::ui::VertexSprite*>(item)
                                                                                    : nullptr;
}

EffectController* CutinEffects() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->effects : nullptr;
}

// Falls back to 16:9 when there is no application or its height is zero, which also keeps the
// division from seeing a zero.
float CutinAspect() {
  const vrx::Application* app = vrx::Application::GetInstance();
  return app != nullptr && app->height > 0 ? static_cast<float>(app->width) / static_cast<float>(app->height)
                                           : 16.0f / 9.0f;
}

Hud* CutinHud() {
  Manager* battles = Manager::GetInstance();
  return battles != nullptr ? battles->hud : nullptr;
}

// The script application holds a pointer to the indicator's pointer. The outer one is tested here;
// the inner one may still be null, so callers test the result.
SpeedUpIndicator* CutinSpeedUp() {
  const script::Manager* scripts = script::Manager::GetInstance();
  return scripts != nullptr && scripts->application.speedUpIndicator != nullptr ? *scripts->application.speedUpIndicator
                                                                                : nullptr;
}

// A missing manager or thread counts as not running, so a hook that could not be started does not
// hold up the selection.
bool CutinHookRunning() {
  const script::Manager* scripts = script::Manager::GetInstance();
  const script::Thread* thread = scripts != nullptr ? scripts->FindNamedThread(Cutin::kHookThread) : nullptr;
  return thread != nullptr && thread->GetRunState() != 0;
}

// These are the names CreatePlates looks up under the layout's "plates" item, so they must match
// the layout.
const char* CutinPlateName(int32_t mode) {
  switch (mode) {
    case kBraveModeChase: return "chase";
    case kBraveModeRush: return "rush";
    case kBraveModeBurst: return "burst";
    case kBraveModeFullBurst: return "full_burst";
    default: return "";
  }
}

// The screen size the off-screen faces draw at: the render size, else the screen size.
void CutinRenderSize(int32_t* width, int32_t* height) {
  // Both sides must be positive before the render size is used. If neither source exists the
  // result is 0 x 0, on which Face creates no screen.
  const graphics::Manager* graphics = graphics::Manager::GetInstance();
  if (graphics != nullptr && graphics->GetRenderWidth() > 0 && graphics->GetRenderHeight() > 0) {
    *width = static_cast<int32_t>(graphics->GetRenderWidth());
    *height = static_cast<int32_t>(graphics->GetRenderHeight());
    return;
  }
  const vrx::Application* app = vrx::Application::GetInstance();
  *width = app != nullptr ? static_cast<int32_t>(app->width) : 0;
  *height = app != nullptr ? static_cast<int32_t>(app->height) : 0;
}

// Runs the face's setup script for the chara copy with the screen number; a missing one is
// logged and skipped.
void CutinRunFaceSetup(chara::Actor* chara, int32_t screen) {
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || chara == nullptr) return;
  // Starts as kNoFunction so that a search that finds nothing can be told from a valid index 0.
  uint32_t index = vrx::script::kNoFunction;
  vrx::script::Script* script = scripts->FindScriptFunction(kCutinSetupFile, kCutinSetupFunction, nullptr, &index,
                                                            chara->chrId);
  if (script == nullptr || index == vrx::script::kNoFunction) {
    // Second choice: the chara's own animation script, searched for the same function name.
    script = chara->aniScript;
    index = script != nullptr ? script->FindFunctionIndex(kCutinSetupFunction) : vrx::script::kNoFunction;
  }
  if (script == nullptr || index == vrx::script::kNoFunction) {
    VRX_LOG(3, kMessageScriptFunctionInvalid, kCutinSetupName);
    return;
  }
  const uint32_t argument = vrx::script::Value::FromInt(screen).GetWord();
  scripts->CallFunctionSync(chara, nullptr, script, index, &argument, 1);
}

// A disc point in layout pixels: the mesh vertex scaled by the drawn size, then placed.
vmath::Vector3 CutinDiscPoint(const vrx::ui::VertexSprite& disc, const float* position) {
  // Only x and y are scaled; z passes through. The disc's current world matrix is used, so the
  // result changes whenever the layout moves the disc.
  const vrx::Vector2 size = disc.GetDrawnSize();
  const vmath::Vector4 local(position[0] * size.x, position[1] * size.y, position[2], 1.0f);
  return (disc.worldMatrix * local).GetXYZ();
}

uint32_t CutinQueueJob(void (*job)(void* user, bool cancelled), void* user) {
  return QueueBattleJob(job, user, kCutinJobPriority);
}

}  // namespace

// Both entries are tested for null before use: without `queue` the load runs on the spot, and
// without `finish` Release does not wait for the job.
CutinJobQueue Cutin::jobQueue{&CutinQueueJob, &FinishBattleJob};

// ---- The cut-in ---------------------------------------------------------------------------------

Cutin::Cutin(BraveAttack* ownerRecord) : owner(ownerRecord) {
  // The state functions are static and receive this pointer as `self`.
  stateMachine.user = this;
  stateMachine.states[kStateLoad] = &StateLoad;
  stateMachine.states[kStateSelect] = &StateSelect;
  stateMachine.states[kStateDecided] = &StateDecided;
  stateMachine.states[kStateClose] = &StateClose;
  stateMachine.states[kStateFinish] = &StateFinish;
  // Construction loads nothing; the work begins when kStateLoad is entered.
  stateMachine.Reset(kStateNone);
}

// Release clears each pointer and flag it handles, so running it again here after StateFinish
// finds nothing left to free.
Cutin::~Cutin() { Release(); }

// The states run first, so plates and faces they create or free are already up to date for the
// loops below, and a plate that was just chosen or sent away is updated in the same frame.
void Cutin::Update(float dt) {
  stateMachine.Update(dt);
  // Added after the state has run, so a state compares against the time up to the previous frame.
  stateMachine.stateCounter += dt;
  for (uint32_t i = 0; i < plateCount; ++i) plates[i]->Update(dt);
  // The texture coordinates are derived from the discs' world positions, so they are recomputed
  // each frame to follow the layout's movement.
  for (Face* face : {upperFace, lowerFace}) {
    if (face == nullptr) continue;
    face->UpdateBackMesh();
    face->UpdateFaceMesh();
  }
  if (gauge != nullptr) gauge->Update();
}

// Fills `modes` in display order, names the clip that arranges those plates and returns their
// count, at most three. With the full-burst flag set and chase-only clear, the result is chase,
// rush, full burst, the clip "full_burst" and 3.
uint32_t Cutin::OfferedPlates(int32_t modes[kMaxPlates], const char** clip) {
  uint32_t count = 0;
  modes[count++] = kBraveModeChase;
  // Chase-only is tested first and overrides the unlock flags.
  if (scenario::GetFlag(BraveAttack::kFlagChaseOnly)) {
    *clip = "chase";
    return count;
  }
  modes[count++] = kBraveModeRush;
  // Full burst takes the place of burst: with both flags set, only the full-burst plate is
  // offered.
  if (scenario::GetFlag(BraveAttack::kFlagFullBurstUnlocked)) {
    *clip = "full_burst";
    modes[count++] = kBraveModeFullBurst;
  } else if (scenario::GetFlag(BraveAttack::kFlagBurstUnlocked)) {
    *clip = "burst";
    modes[count++] = kBraveModeBurst;
  } else {
    *clip = "rush";
  }
  return count;
}

void Cutin::LoadJob(void* user, bool cancelled) { static_cast<Cutin*>(user)->RunLoadJob(cancelled); }

// The results are written before `loaded` is set, and StateLoad and Release act on them only after
// reading it as true. That order is what hands them from the job to the cut-in, so nothing may be
// written after the exchange.
void Cutin::RunLoadJob(bool cancelled) {
  if (!cancelled) {
    // The outcome is kept because BuildScreen creates the layout, and Release unregisters it, only
    // if this succeeded.
    if (vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance()) layoutRegistered_ = ui->RegisterLayout(kCutinLayoutPath, kLayoutId);
    if (EffectController* effects = CutinEffects()) {
      effectsLoaded_[0] = effects->LoadEffect(kSparkEffect, kCutinSparkName, false);
      effectsLoaded_[1] = effects->LoadEffect(kButtonEffect, kCutinButtonName, false);
    }
  }
  // Even a cancelled job hands over, so that the cut-in never waits for work that will not come.
  loaded.exchange(true);
}

// The value is ignored: whichever user value the layout's root reports, the spark effect is
// played.
void Cutin::OnClipEvent(int32_t) {
  if (EffectController* effects = CutinEffects()) effects->PlayAuto(kSparkEffect, nullptr, kEffectPlaceFlags, 0.0f);
}

void Cutin::StateLoad(Cutin* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    // Opened again: what an earlier load left goes first, so that nothing is registered twice.
    self->Release();
    self->chosenMode = kBraveModeNone;
    // Must come after Release, which reads the old value to know whether there are load results to
    // undo, and before the job is queued, which may set it at once.
    self->loaded.store(false);
    // Any link of this chain may be missing. The copy then stays null and its face is built
    // without a chara.
    chara::Actor* initiator = self->owner != nullptr && self->owner->initiator != nullptr ? self->owner->initiator->actor
                                                                                          : nullptr;
    chara::Actor* partner = self->owner != nullptr && self->owner->partner != nullptr ? self->owner->partner->actor
                                                                                      : nullptr;
    // The copies first: a job run on the spot lets the screen be built in this same frame.
    if (initiator != nullptr) self->upperChara = initiator->CreateLocalChara(kUpperChrId, 0, initiator, {});
    if (partner != nullptr) self->lowerChara = partner->CreateLocalChara(kLowerChrId, 0, partner, {});
    // Marks a job as outstanding until its handover is seen below; Release waits for the job only
    // while this is set.
    self->jobQueued_ = true;
    if (jobQueue.queue != nullptr) {
      self->jobId_ = jobQueue.queue(&LoadJob, self);
    } else {
      // `loaded` is already true when this returns, so the test below passes and the screen is
      // built in this frame.
      LoadJob(self, false);
    }
  }
  // Waits over as many frames as the job needs; the code below runs once, because the state
  // changes at its end.
  if (!self->loaded.load()) return;
  self->jobQueued_ = false;
  self->BuildScreen();
  self->stateMachine.ChangeState(kStateSelect);
}

// Works through a failed load as well: without a layout the lookups give null and no faces are
// made, but the gauge and plates are still created with null items, so a plate can still be chosen
// by key.
void Cutin::BuildScreen() {
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  layout = ui != nullptr && layoutRegistered_ ? ui->CreateLayout(kLayoutId, kLayoutGroup, false) : nullptr;
  vrx::ui::Item* root = layout != nullptr ? layout->root : nullptr;
  // The callback captures this cut-in, so Release has to clear it before giving up the layout.
  if (root != nullptr) root->userValueCallback = [this](int value) { OnClipEvent(value); };
  vrx::ui::Item* gear = CutinFind(root, "gear");
  // The face uses the chara copy but does not own it; Release deletes the faces first and destroys
  // the copies afterwards.
  if (vrx::ui::Item* up = CutinFind(gear, "up")) upperFace = new Face(upperChara, layout, up, true);
  if (vrx::ui::Item* down = CutinFind(gear, "down")) lowerFace = new Face(lowerChara, layout, down, false);
  // The gauge is given this object, so Release deletes the gauge before it.
  gaugeEffects_ = MakeFieldBraveGaugeEffects(FadeManager::GetInstance(), CutinAspect());
  gauge = new BraveGauge(layout, CutinFind(root, "brave_gauge"), kGaugeEffectBase, nullptr, gaugeEffects_);
  const Hud* hud = CutinHud();
  // A missing HUD counts as zero points, and values outside 0 to kMaxPoints are pulled into that
  // range before the gauge sees them.
  const int32_t points = std::clamp(hud != nullptr ? hud->bravePoints : 0, 0, BraveAttack::kMaxPoints);
  gauge->SetPoints(points);
  if (points != 0) gauge->Refresh();
  CreatePlates(CutinFind(root, "plates"));
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) gameUi->SetScreenBars(true, kBarFadeTime, kCutinBarsPair, kCutinBarsShowValue);
  const savedata::Manager* save = savedata::Manager::GetInstance();
  if (save != nullptr && (save->GetSystemData().GetSettings()[kCutinSettingOptions] & kCutinOptionMouseMenuControl) != 0) {
    if (vrx::Application* app = vrx::Application::GetInstance()) app->WarpCursorToCenter();
  }
}

// Appends from `plateCount` on, so it relies on Release having set that to zero.
void Cutin::CreatePlates(vrx::ui::Item* platesItem) {
  int32_t modes[kMaxPlates] = {};
  const char* clip = "";
  const uint32_t count = OfferedPlates(modes, &clip);
  if (layout != nullptr) {
    // The plates stand in their arrangement before anything is drawn.
    layout->PlayAnimationClip(clip);
    // A step of zero time applies the clip's pose without advancing it. This must precede the
    // plates' construction, since each plate starts its drift from its item's current translation.
    vrx::ui::AnimationClipPlayer::UpdatePlayers(layout->players, 0.0f);
  }
  for (uint32_t i = 0; i < count && plateCount < kMaxPlates; ++i) {
    plates[plateCount++] = new Plate(modes[i], CutinFind(platesItem, CutinPlateName(modes[i])), layout);
  }
}

// Tries the charas' script call through the battle manager first and the common function second.
// Both use kHookThread, the name CutinHookRunning looks up, so StateSelect waits for either. If
// both fail, this is logged and the selection goes on.
void Cutin::StartHook() {
  chara::Actor* actor = owner != nullptr && owner->initiator != nullptr ? owner->initiator->actor : nullptr;
  Manager* battles = Manager::GetInstance();
  if (battles != nullptr && battles->CallCharaScript(kHookThread, "BattleBraveAttack", actor)) return;
  script::Manager* scripts = script::Manager::GetInstance();
  if (scripts == nullptr || !scripts->RunFunctionOnThread(kHookThread, "btlsys.BattleBraveAttack", actor, nullptr, nullptr, 0)) {
    VRX_LOG(3, kMessageScriptFunctionInvalid, "btlsys.BattleBraveAttack");
  }
}

// Acts only on a change, so Release can pass false at any time without clearing a suspension that
// this cut-in did not set.
void Cutin::HoldSpeedUp(bool hold) {
  if (hold == holdingSpeedUp_) return;
  holdingSpeedUp_ = hold;
  if (SpeedUpIndicator* speedUp = CutinSpeedUp()) speedUp->suspended = hold ? 1 : 0;
}

// kBraveModeDeclined is the mode of no plate, so passing it sends all of them away.
void Cutin::SendAwayPlatesExcept(int32_t mode) {
  for (uint32_t i = 0; i < plateCount; ++i) {
    if (plates[i]->mode != mode) plates[i]->stateMachine.ChangeState(Plate::kStateLeave);
  }
}

// Takes the cost twice: from the gauge, which is only the display on this screen, and from the
// HUD, whose points BuildScreen and IsAvailable read. Plate::CheckInput has already refused plates
// that cost more than the points held.
void Cutin::Decide(int32_t mode) {
  chosenMode = mode;
  const int64_t cost = BraveAttack::Cost(mode);
  if (gauge != nullptr) {
    const int32_t before = gauge->GetPoints();
    // The cost is 64-bit, so the subtraction is too, and the clamp brings the result into range
    // before it is narrowed.
    const auto after = static_cast<int32_t>(std::clamp<int64_t>(before - cost, 0, BraveAttack::kMaxPoints));
    if (after != before) gauge->SetPoints(after);
  }
  if (Hud* hud = CutinHud()) hud->AddBravePoints(static_cast<int32_t>(-cost));
  HoldSpeedUp(false);
  stateMachine.ChangeState(kStateDecided);
}

void Cutin::StateSelect(Cutin* self, float) {
  // On entry the opening clip, the hook script and the hold on the speed-up indicator start
  // together; Decide, the time-out and Release each end the hold.
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->layout != nullptr) {
      self->layout->visible = 1;
      self->layout->PlayAnimationClip("in");
    }
    self->StartHook();
    self->HoldSpeedUp(true);
  }
  // The hook's running time counts against the limit.
  if (CutinHookRunning()) return;
  // The constant is divided by 1000 to match the counter, which sums `dt`: 10000 becomes 10.0.
  const float limit = static_cast<float>(datatable::GetConstantValue(BraveAttack::kConstantTimeLimit)) / 1000.0f;
  // Reached only when the hook is not running. A hook that outlasts the limit therefore leads to a
  // decline on the first frame after it ends, before any plate is polled, unless the flag lifts
  // the limit.
  if (self->stateMachine.stateCounter > limit && !scenario::GetFlag(BraveAttack::kFlagNoTimeLimit)) {
    // Declining skips Decide, so no points are taken, and it goes straight to closing.
    self->chosenMode = kBraveModeDeclined;
    self->SendAwayPlatesExcept(kBraveModeDeclined);
    self->HoldSpeedUp(false);
    self->stateMachine.ChangeState(kStateClose);
    return;
  }
  // The plates are polled in the order offered and the first hit ends the loop. If chase and rush
  // are pressed in one frame, chase wins and rush's CheckInput, which would change its state, is
  // not called.
  for (uint32_t i = 0; i < self->plateCount; ++i) {
    if (!self->plates[i]->CheckInput()) continue;
    self->Decide(self->plates[i]->mode);
    return;
  }
}

void Cutin::StateDecided(Cutin* self, float) {
  // An early press must not cut the opening clip short: both its end and kDecidedWait have to pass
  // before the other plates leave.
  if (self->layout != nullptr && self->layout->IsAnimationClipPlaying("in")) return;
  if (self->stateMachine.stateCounter <= kDecidedWait) return;
  self->SendAwayPlatesExcept(self->chosenMode);
  self->stateMachine.ChangeState(kStateClose);
}

// The first frame only starts the "out" clip and returns, so the test for its end begins on the
// next one. Without a layout, closing ends on that second frame.
void Cutin::StateClose(Cutin* self, float) {
  if (self->stateMachine.GetFramesInState() == 0) {
    if (self->layout != nullptr) {
      self->layout->visible = 1;
      self->layout->PlayAnimationClip("out");
    }
    return;
  }
  if (self->layout != nullptr && self->layout->IsAnimationClipPlaying("out")) return;
  self->stateMachine.ChangeState(kStateFinish);
}

void Cutin::StateFinish(Cutin* self, float) {
  // The clean-up runs once. The state is then kept, and Update goes on harmlessly with no plates
  // and null faces. `chosenMode` is not cleared by Release, so the decision can still be read.
  if (self->stateMachine.GetFramesInState() != 0) return;
  self->Release();
  if (ui::Manager* gameUi = ui::Manager::GetInstance()) {
    // Hides all the bars, not just the pair that BuildScreen showed.
    gameUi->SetScreenBars(false, kBarFadeTime, kCutinBarsAll, kCutinBarsHideValue);
  }
}

// The order matters: the job is ended first, then what uses the layout is deleted, then the layout
// itself, its registration and the effects, and the chara copies last. `loaded` is read only after
// the job has ended, because the job may set it until then.
void Cutin::Release() {
  if (jobQueued_) {
    // The job may still write what is freed below: it is cancelled or waited for first.
    if (jobQueue.finish != nullptr && jobId_ != 0) jobQueue.finish(jobId_);
    jobQueued_ = false;
    jobId_ = 0;
  }
  // Only a job that has handed over has results to undo.
  const bool handedOver = loaded.load();
  // A face's destructor clears the texture of a disc in the layout, so the faces go while the
  // layout still exists.
  delete upperFace;
  upperFace = nullptr;
  delete lowerFace;
  lowerFace = nullptr;
  delete gauge;
  gauge = nullptr;
  delete gaugeEffects_;
  gaugeEffects_ = nullptr;
  for (uint32_t i = 0; i < plateCount; ++i) {
    delete plates[i];
    plates[i] = nullptr;
  }
  plateCount = 0;
  vrx::ui::Manager* ui = vrx::ui::Manager::GetInstance();
  if (layout != nullptr) {
    // A layout whose release is deferred must not call back into a freed cut-in.
    if (layout->root != nullptr) layout->root->userValueCallback = nullptr;
    if (ui != nullptr) ui->ReleaseLayout(layout);
    layout = nullptr;
  }
  // The layout created from this registration has been released above, so the registration can go
  // now.
  if (handedOver && layoutRegistered_ && ui != nullptr) ui->UnregisterLayout(kLayoutId);
  layoutRegistered_ = false;
  EffectController* effects = CutinEffects();
  const uint32_t effectIds[2] = {kSparkEffect, kButtonEffect};
  for (uint32_t i = 0; i < 2; ++i) {
    // Each effect has its own flag, so one that failed to load is not released.
    if (handedOver && effectsLoaded_[i] && effects != nullptr) effects->ReleaseEffect(effectIds[i], 0, true);
    effectsLoaded_[i] = false;
  }
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  for (chara::Actor** copy : {&upperChara, &lowerChara}) {
    if (*copy != nullptr && field != nullptr) field->DestroyChara(*copy);
    *copy = nullptr;
  }
  // Needed when the cut-in is released in the middle of the selection, where neither Decide nor
  // the time-out has ended the hold.
  HoldSpeedUp(false);
}

// ---- Plates -------------------------------------------------------------------------------------

Cutin::Plate::Plate(int32_t plateMode, vrx::ui::Item* plateItem, vrx::ui::Layout* plateLayout)
    : mode(plateMode), item(plateItem), layout(plateLayout) {
  stateMachine.user = this;
  stateMachine.states[kStateChosen] = &StateChosen;
  stateMachine.states[kStateSettle] = &StateSettle;
  stateMachine.states[kStateLeave] = &StateLeave;
  stateMachine.Reset(kStateNone);
  select = CutinFind(item, "select");
  plate = CutinFind(item, "plate");
  // Decided once, at creation. CheckInput uses this stored answer, so later changes to points or
  // conditions do not alter the plate.
  available = IsAvailable(mode);
  // Only the looks depend on the item; a plate without one still takes input.
  if (item == nullptr) return;
  if (!available) {
    item->color.Set(vmath::Vector3(kGreyLevel, kGreyLevel, kGreyLevel));
    // Flashes of the layout must not light a greyed plate.
    item->flags &= ~vrx::ui::kItemFlagSpecularPlusParent;
  }
  // The target is relative to the place the arrangement clip has given the item: +kDriftDistance
  // in y for most modes, -kDriftDistance for rush.
  item->StartTranslation(item->translation.current + vmath::Vector3(0.0f, kDriftDistance * Direction(), 0.0f),
                         kDriftTime, kCutinEasingOut);
}

// Shared by the opening drift and StateLeave, which negates it, so a plate leaves against the way
// it drifted in.
float Cutin::Plate::Direction() const { return mode == kBraveModeRush ? -1.0f : 1.0f; }

// Burst and full burst share one action. That is unambiguous because OfferedPlates offers at most
// one of them.
int32_t Cutin::Plate::ActionOf(int32_t plateMode) {
  switch (plateMode) {
    case kBraveModeChase: return kCutinActionChase;
    case kBraveModeRush: return kCutinActionRush;
    default: return kCutinActionBurst;
  }
}

// The burst kinds depend on the whole party, the other modes only on the partner. After that, each
// mode must be affordable, and chase must not be locked.
bool Cutin::Plate::IsAvailable(int32_t plateMode) {
  const Manager* battles = Manager::GetInstance();
  if (battles == nullptr) return false;
  if (plateMode == kBraveModeBurst || plateMode == kBraveModeFullBurst) {
    // Charas without an actor, guests and those that are neither player nor party member are
    // passed over. One remaining member who is dead, has the condition or lacks a battle object
    // makes the burst unavailable.
    for (const Chara* chara : battles->charas) {
      const chara::Actor* actor = chara->actor;
      if (actor == nullptr || actor->IsGuestMember()) continue;
      if (actor->kind != chara::kCharaKindPlayer && actor->kind != chara::kCharaKindPartyMember) continue;
      const Object* object = chara->GetObject();
      if (object == nullptr || object->IsDead() || object->conditions.Has(kCutinConditionGone)) return false;
    }
  } else {
    const Chara* partner = battles->braveAttack != nullptr ? battles->braveAttack->partner : nullptr;
    const Object* object = partner != nullptr ? partner->GetObject() : nullptr;
    if (object == nullptr || !object->conditions.CanJoinAction()) return false;
  }
  // Without a HUD the points count as zero, so a mode with a positive cost is unavailable.
  const int32_t points = battles->hud != nullptr ? battles->hud->bravePoints : 0;
  if (points < BraveAttack::Cost(plateMode)) return false;
  return plateMode != kBraveModeChase || !scenario::GetFlag(BraveAttack::kFlagChaseLocked);
}

// More than a query: a hit also moves the plate to kStateChosen, so the caller must act on a true
// result.
bool Cutin::Plate::CheckInput() {
  if (!available) return false;
  const script::Manager* scripts = script::Manager::GetInstance();
  const KeyConfig* keys = scripts != nullptr ? scripts->application.keyConfig : nullptr;
  const vrx::Input* input = vrx::Input::GetInstance();
  if (keys == nullptr || input == nullptr) return false;
  // The binding's alias is already followed: its key may be another action's.
  const KeyBinding binding = keys->GetBinding(ActionOf(mode));
  uint8_t bits = 0;
  // The states of both keyboard bindings and the pad button are merged, so a press on any of them
  // is enough. Unbound keys and keys without a key code are skipped.
  for (const int32_t key : {binding.key, binding.keySub}) {
    if (key == KeyConfig::kNoKey) continue;
    const int32_t code = KeyConfig::KeyIndexToKeyCode(key);
    if (code >= 0) bits |= input->GetKeyState(code, true);
  }
  if (binding.padButton != -1) bits |= input->GetKeyState(binding.padButton, false);
  if ((bits & kCutinKeyPressed) == 0) return false;
  stateMachine.ChangeState(kStateChosen);
  return true;
}

void Cutin::Plate::Update(float dt) {
  stateMachine.Update(dt);
  stateMachine.stateCounter += dt;
}

// Brightens and enlarges the plate, plays the button effect at its position, and passes to
// StateSettle once the scaling has finished, or at once if there is no plate item.
void Cutin::Plate::StateChosen(Plate* self, float) {
  vrx::ui::Item* face = self->plate;
  if (self->stateMachine.GetFramesInState() == 0) {
    if (face != nullptr) {
      face->specular.Start(vmath::Vector3(0.5f, 0.5f, 0.5f), 0.1f, kCutinEasingOut);
      face->StartScale(vmath::Vector3(1.5f, 1.5f, 1.5f), 0.1f, kCutinEasingOut);
    }
    EffectController* effects = CutinEffects();
    // A negative key means nothing was played. It is also the value used without a controller, so
    // `effects` is not null inside the branch below.
    const int32_t key = effects != nullptr ? effects->PlayAuto(kButtonEffect, nullptr, kEffectPlaceFlags, 0.0f) : -1;
    if (key >= 0) {
      vmath::Vector3 at(0.0f, 0.0f, 0.0f);
      // If the position cannot be worked out, the effect stays at the origin, which is the screen
      // centre in these coordinates.
      if (face != nullptr && self->layout != nullptr && self->layout->width > 0 && self->layout->height > 0) {
        const vmath::Vector3 p = face->worldMatrix.GetTranslation();
        // Turns layout pixels into centred coordinates: x runs from -aspect to +aspect, y from -1
        // to 1 with its sign flipped. At 16:9, the point (1440, 270) in a 1920 x 1080 layout gives
        // x = 1.778 * 0.25 * 2 = 0.889 and y = 0.5.
        at.x = CutinAspect() * ((p.x / static_cast<float>(self->layout->width)) - 0.5f) * 2.0f;
        at.y = -((p.y / static_cast<float>(self->layout->height)) - 0.5f) * 2.0f;
      }
      effects->SetTransform(key, at, vmath::Quat(0.0f, 0.0f, 0.0f, 1.0f), vmath::Vector3(1.0f, 1.0f, 1.0f), nullptr,
                            nullptr, kCutinPlaceFlags, false);
    }
  }
  if (face == nullptr || face->scale.IsFinished()) self->stateMachine.ChangeState(kStateSettle);
}

void Cutin::Plate::StateSettle(Plate* self, float) {
  // The tweens are started once, on entry. The chosen plate stays in this state, as
  // SendAwayPlatesExcept passes it over.
  if (self->stateMachine.GetFramesInState() != 0) return;
  if (self->select != nullptr) self->select->alpha.Start(1.0f, 0.1f, kCutinEasingLinear);
  if (self->plate != nullptr) {
    self->plate->specular.Start(vmath::Vector3(0.0f, 0.0f, 0.0f), 0.2f, kCutinEasingLinear);
    self->plate->StartScale(vmath::Vector3(1.0f, 1.0f, 1.0f), 0.3f, kCutinEasingOut);
  }
}

void Cutin::Plate::StateLeave(Plate* self, float) {
  if (self->stateMachine.GetFramesInState() != 0 || self->item == nullptr) return;
  // With a direction of 1 the y offset is -kLeaveDistance; for rush it is +kLeaveDistance.
  const vmath::Vector3 away(0.0f, -kLeaveDistance * self->Direction(), 0.0f);
  self->item->StartTranslation(self->item->translation.current + away, 0.2f, kCutinEasingOut);
}

// ---- Faces --------------------------------------------------------------------------------------

Cutin::Face::Face(chara::Actor* chara, vrx::ui::Layout* faceLayout, vrx::ui::Item* holder, bool isUpper)
    : upper(isUpper), layout(faceLayout) {
  back = CutinDisc(holder, "back");
  face = CutinDisc(holder, "face");
  if (vrx::ui::Item* pivot = CutinFind(holder, "pivot")) {
    // The two pivots turn in opposite directions.
    pivot->AddPlugin(new ui::plugin::Rotate(upper ? kSpinSpeed : -kSpinSpeed));
  }
  if (back != nullptr) {
    back->SetHidden(false);
    back->SetCircleMesh(kDiscSegments);
  }
  if (face != nullptr) face->SetCircleMesh(kDiscSegments);
  if (chara != nullptr) {
    chara->SetCharaFlags(chara->charaFlags & ~kCutinCopyClearedFlags);
    chara->SetCharaFlags(chara->charaFlags | kCutinCopySetFlags);
    chara->pointLight.colorTween.Set(vmath::Vector3(0.0f, 0.0f, 0.0f));
  }
  graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
  int32_t width = 0;
  int32_t height = 0;
  CutinRenderSize(&width, &height);
  // Without a renderer or a known size no screen is requested, and the face disc gets no texture
  // here.
  if (offScreen != nullptr && width > 0 && height > 0) {
    screen = offScreen->CreateScreen(width, height, graphics::OffScreenRenderer::kAnySlot);
  }
  if (screen >= 0) {
    const auto slot = static_cast<uint32_t>(screen);
    if (chara != nullptr) offScreen->AddChara(slot, chara);
    // Alpha is zero as well, so the parts of the screen the chara does not cover are cleared to
    // transparent.
    const float clear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    offScreen->SetClearColor(slot, clear);
    offScreen->SetResolutionScale(slot, 0.0f, kResolutionScale);
    const graphics::OffScreenRenderer::ScreenTexture texture = offScreen->GetScreenTexture(slot);
    if (face != nullptr && texture.texture != nullptr && texture.width > 0.0f && texture.height > 0.0f &&
        layout != nullptr) {
      face->SetTexture(texture.texture, true);
      // The ratio of layout size to texture size: a 1920 x 1080 layout with a 3840 x 2160 texture
      // gives 0.5 on both axes.
      face->textureScale.Set(vrx::Vector2(static_cast<float>(layout->width) / texture.width,
                                          static_cast<float>(layout->height) / texture.height));
    }
  }
  // Runs after the screen is created because the script is passed its number. It is also called
  // when no screen could be made.
  CutinRunFaceSetup(chara, screen);
  // Both meshes are mapped here so that they are right before the first per-frame update.
  UpdateBackMesh();
  UpdateFaceMesh();
}

Cutin::Face::~Face() {
  // The disc belongs to the layout and outlives this face, so it must let go of the screen's
  // texture before the screen is released.
  if (face != nullptr) face->ClearTexture();
  graphics::OffScreenRenderer* offScreen = graphics::OffScreenRenderer::GetInstance();
  if (screen >= 0 && offScreen != nullptr) offScreen->ReleaseScreen(static_cast<uint32_t>(screen));
}

// Grows the mesh offsets on screens narrower than 16:9 only. 4:3 gives 1.778 / 1.333 = 1.333; 21:9
// would give about 0.76 and is held at 1. A non-positive aspect also gives 1.
float Cutin::Face::WideFactor(float aspect) {
  if (aspect <= 0.0f) return 1.0f;
  const float k = (16.0f / 9.0f) / aspect;
  return k > 1.0f ? k : 1.0f;
}

vrx::Vector2 Cutin::Face::BackCoordinate(const vmath::Vector3& p, float tw, float th, float w, float h, float offset) {
  // Maps x from 0..w onto the texture columns kBackU0..kBackU1, divided by the texture width. x =
  // w / 2 lands halfway between them.
  const float u = p.x / w * (kBackU1 / tw - kBackU0 / tw) + kBackU0 / tw;
  // Half the layout height spans kBackV0..kBackV1, starting at `offset`, and the result is
  // flipped. y = offset gives 1 - kBackV0 / th, and y = offset + h / 2 gives 1 - kBackV1 / th.
  const float v = 1.0f - ((p.y - offset) / (h / 2.0f) * (kBackV1 / th - kBackV0 / th) + kBackV0 / th);
  return vrx::Vector2(u, v);
}

// The result stays in layout pixels rather than 0..1; the size ratio is set separately as the
// disc's textureScale. For p = (100, 50) and an offset of 10 it is (100, -59).
vrx::Vector2 Cutin::Face::FaceCoordinate(const vmath::Vector3& p, float offset) {
  return vrx::Vector2(p.x, 1.0f - (p.y + offset));
}

void Cutin::Face::UpdateBackMesh() {
  // The layout and texture sizes are divisors in BackCoordinate, so a zero in either leaves the
  // mesh as it was.
  if (back == nullptr || back->texture == nullptr || layout == nullptr || layout->width <= 0 || layout->height <= 0) {
    return;
  }
  const vrx::TextureDesc& desc = back->texture->GetDesc();
  float* positions = back->GetPositions();
  float* coordinates = back->GetTexcoords();
  if (positions == nullptr || coordinates == nullptr || desc.width == 0 || desc.height == 0) return;
  const float offset = (upper ? kUpperBackOffset : kLowerBackOffset) * WideFactor(CutinAspect());
  // Positions are stored as three floats per vertex and texture coordinates as two, hence the
  // different strides.
  for (uint32_t i = 0; i < back->GetVertexCount(); ++i) {
    const vrx::Vector2 uv =
        BackCoordinate(CutinDiscPoint(*back, positions + i * 3), static_cast<float>(desc.width),
                       static_cast<float>(desc.height), static_cast<float>(layout->width),
                       static_cast<float>(layout->height), offset);
    coordinates[i * 2] = uv.x;
    coordinates[i * 2 + 1] = uv.y;
  }
  back->verticesDirty = true;
}

void Cutin::Face::UpdateFaceMesh() {
  // The texture is null when the constructor got no screen, and the mesh is then left alone.
  // FaceCoordinate divides by nothing, so no sizes need checking.
  if (face == nullptr || face->texture == nullptr) return;
  float* positions = face->GetPositions();
  float* coordinates = face->GetTexcoords();
  if (positions == nullptr || coordinates == nullptr) return;
  const float offset = (upper ? kUpperFaceOffset : kLowerFaceOffset) * WideFactor(CutinAspect());
  for (uint32_t i = 0; i < face->GetVertexCount(); ++i) {
    const vrx::Vector2 uv = FaceCoordinate(CutinDiscPoint(*face, positions + i * 3), offset);
    coordinates[i * 2] = uv.x;
    coordinates[i * 2 + 1] = uv.y;
  }
  face->verticesDirty = true;
}

}  // namespace tenvo::battle
