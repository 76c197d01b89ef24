/*
 * Carries out the script commands that load, play, stop, query and wait for visual effects. In
 * nearly every command argument 1 names an owner, which ResolveOwner turns into the field's or a
 * chara's EffectController; the automatic load goes straight to the field's. Loads bind an effect
 * id to one of that controller's slots, and later commands address either the id or a playing
 * instance. The wait commands test their condition and set or clear the thread's command wait to
 * match, so an owner that is gone ends the wait. The state kept here is the event link, through
 * which loaded ids are listed with a running event.
 */
#include "script/staging/script_command_effect.h"

#include <mutex>

#include "battle/manager/battle_manager.h"
#include "chara/actor/chara_actor.h"
#include "chara/model/chara_effect_controller.h"
#include "core/file/path/file_path_check.h"
#include "core/vfx/vfx_instance.h"
#include "core/vfx/vfx_manager.h"
#include "core/text/vrx_hash.h"
#include "core/text/vrx_string.h"
#include "platform/plat_sync.h"
#include "core/debug/debug_print.h"
#include "datatable/chara/datatable_skill.h"
#include "datatable/manager/datatable_manager.h"
#include "datatable/world/datatable_scene.h"
#include "fieldmap/manager/fieldmap_manager.h"
#include "fieldmap/party/fieldmap_follower.h"
#include "graphics/scene/graphics_offscreen_renderer.h"
#include "ui/staging/ui_cutin.h"
#include "ui/manager/ui_manager.h"

namespace tenvo::script {
namespace {

using vrx::script::command::CommandFlag;

// One link serves the whole program: InstallEventLink replaces it and EffectHoldForEvent reads it
// when ScpEffectLoad has loaded an id.
EffectEventLink g_effectEventLink;

constexpr float kEffectDegreesToRadians = 3.14159265358979f / 180.0f;
// The field controller states in which a hit effect carries kFlagOwnerDodging.
constexpr int32_t kEffectHitStateFirst = 24;
// EffectInCombination compares with these two ends, which covers the range only while they are
// neighbours; a wider range needs a range test there.
constexpr int32_t kEffectHitStateLast = 25;

// Null while there is no field map, so callers must treat the field as an owner that can be
// missing.
EffectController* EffectFieldController() {
  fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  return field != nullptr ? field->effects : nullptr;
}

// Script integers are signed while owner codes and effect ids are unsigned; the cast keeps the
// bits, so an argument of -1 arrives as 0xFFFFFFFF.
uint32_t EffectArgU32(const Thread* thread, uint32_t k) { return static_cast<uint32_t>(thread->GetArgInt(k)); }

// Whether anything of the instance's effect is still alive (a far-clipped effect counts as alive:
// it restarts when the camera comes back).
bool EffectAlive(const EffectController::Instance* instance) {
  if (instance == nullptr || instance->effect == nullptr) return false;
  // A positive farDistance is enough by itself, even with no content left. A wait on such an
  // effect therefore does not end when its particles run out, but when the instance can no longer
  // be found or has lost its effect.
  return instance->effect->HasContent() || instance->effect->farDistance > 0.0f;
}

// Takes the condition afresh on each run of a wait command: true keeps the thread in the command,
// false removes the wait that an earlier run set. A wait command must reach this on every path, or
// a thread already waiting stays held.
void EffectHold(Thread* thread, bool waiting) {
  if (waiting) {
    thread->AddRunState(vrx::script::ThreadState::kCommandWait);
  } else {
    thread->ClearRunState(vrx::script::ThreadState::kCommandWait);
  }
}

// The slot index of an id in `controller`, or -1 for an invalid one.
int32_t EffectSlotIndex(const EffectController& controller, uint32_t id) {
  // Two id ranges share one slot array: plain ids count from 1 and own ids from kOwnIdFirst, so id
  // 3 and id kOwnIdFirst + 2 both give index 2. Id 0 wraps to the largest unsigned value, fails
  // the bound test below and gives -1.
  const uint32_t index = id < EffectController::kOwnIdFirst ? id - 1 : id - EffectController::kOwnIdFirst;
  return index < controller.GetSlotCount() ? static_cast<int32_t>(index) : -1;
}

// Whether the chara's field controller, the player's or a follower's, is in state 24 or 25: a
// follower's combination attack.
bool EffectInCombination(const chara::Actor* chara) {
  const fieldmap::Manager* field = fieldmap::Manager::GetInstance();
  if (field == nullptr || chara == nullptr) return false;
  // Stays -1 when no controller is found for the chara, which matches neither state and so gives
  // false.
  int32_t state = -1;
  if (field->player.GetChara() == chara) {
    state = field->player.states.GetCurrentState();
  } else if (chara->kind == chara::kCharaKindPartyMember) {
    if (const fieldmap::CharaInterface* controller = field->FindCharaInterface(chara)) {
      // The downcast relies on the kind test above: a party member's field controller must be a
      // Follower.
      state = static_cast<const fieldmap::Follower*>(controller)->stateMachine.GetCurrentState();
    }
  }
  return state == kEffectHitStateFirst || state == kEffectHitStateLast;
}

// Lists an event-held id once with the running kind-1 event.
void EffectHoldForEvent(uint32_t id) {
  if (id < CommandEffect::kEventIdFirst || id > CommandEffect::kEventIdLast) return;
  const EffectEventLink* link = &g_effectEventLink;
  // Both callbacks are tested because an empty link is a normal state; ids are then simply not
  // listed.
  if (link->runningKind == nullptr || link->heldEffects == nullptr) return;
  if (link->runningKind(link->context) != CommandEffect::kEventKindHeld) return;
  vrx::Array<uint32_t>* held = link->heldEffects(link->context);
  if (held == nullptr) return;
  // The same id can be loaded several times during one event, so the list is searched first to
  // keep each id in it once.
  for (uint32_t entry : *held) {
    if (entry == id) return;
  }
  held->PushBack(id);
}

}  // namespace

CommandEffect::CommandEffect() {
  // This must come first: it fills every entry, and run later it would wipe out the handlers set
  // below. Entries that neither RegisterPlacement nor this list sets keep the empty handler.
  for (uint32_t i = 0; i < kCount; ++i) SetEmptyHandler(i, CommandFlag::kNormal);
  RegisterPlacement();
  SetHandler(0, &CommandEffect::ScpEffectLoad, CommandFlag::kAsync);
  SetHandler(1, &CommandEffect::ScpEffectRelease, CommandFlag::kNormal);
  SetHandler(2, &CommandEffect::ScpEffectPlay, CommandFlag::kNormal);
  SetHandler(3, &CommandEffect::ScpEffectStop, CommandFlag::kNormal);
  SetHandler(12, &CommandEffect::ScpEffectWait, CommandFlag::kNormal);
  SetHandler(13, &CommandEffect::ScpEffectWaitId, CommandFlag::kNormal);
  SetHandler(14, &CommandEffect::ScpEffectPlayHit, CommandFlag::kNormal);
  SetHandler(18, &CommandEffect::ScpEffectWaitMove, CommandFlag::kNormal);
  SetHandler(23, &CommandEffect::ScpEffectIsPlaying, CommandFlag::kNormal);
  SetHandler(24, &CommandEffect::ScpEffectIsLoaded, CommandFlag::kNormal);
  SetHandler(25, &CommandEffect::ScpEffectPlayFootStep, CommandFlag::kNormal);
  SetHandler(29, &CommandEffect::ScpEffectSetCutinTexture, CommandFlag::kNormal);
  SetHandler(31, &CommandEffect::ScpEffectBarrier, CommandFlag::kNormal);
  SetHandler(32, &CommandEffect::ScpEffectGetAlpha, CommandFlag::kNormal);
  SetHandler(34, &CommandEffect::ScpEffectLoadResident, CommandFlag::kAsync);
  SetHandler(35, &CommandEffect::ScpEffectLoadAuto, CommandFlag::kAsync);
  SetHandler(36, &CommandEffect::ScpEffectGetTransform, CommandFlag::kNormal);
}

// The link is copied, so the caller's struct may go away, but its context pointer is handed to the
// callbacks on later loads and must stay valid until another link is installed. Null puts back an
// empty link.
void CommandEffect::InstallEventLink(const EffectEventLink* link) {
  g_effectEventLink = link != nullptr ? *link : EffectEventLink{};
}

EffectController* CommandEffect::ResolveOwner(Thread* thread, uint32_t code, bool charaOnly, chara::Actor** actor) {
  if (actor != nullptr) *actor = nullptr;
  // With charaOnly the field code gets no special treatment and is looked up like any actor code.
  // Callers that pass true rely on this: whenever they get a controller, they also have a chara.
  if (code == kFieldOwner && !charaOnly) return EffectFieldController();
  chara::Actor* chara = thread->GetActor(code);
  if (chara == nullptr) return nullptr;
  // Set before the controller is known, so a caller can receive a chara together with a null
  // controller. For the field the actor stays null, which is how callers tell the two owners
  // apart.
  if (actor != nullptr) *actor = chara;
  return chara->effectController;
}

void CommandEffect::ScpEffectLoad(Thread* thread) {
  chara::Actor* chara = nullptr;
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), false, &chara);
  if (controller == nullptr || (chara != nullptr && chara->kind == chara::kCharaKindMenu)) {
    // A mode-2 load waiting for a slot of an owner that is gone has nothing left to wait for.
    EffectHold(thread, false);
    return;
  }
  const uint32_t id = EffectArgU32(thread, 2);
  // Data still loading (or an invalid id) ends a first call and keeps a waiting one waiting.
  if (!controller->IsEffectReady(id)) return;
  // Set before the mode is looked at, so that the early return of mode 2 leaves the thread
  // waiting; the other paths clear it again before loading.
  thread->AddRunState(vrx::script::ThreadState::kCommandWait);
  const int32_t mode = thread->GetArgInt(4);
  // Mode 2 waits for the slot to become free: a dataId of 0 or more means it is taken, and the
  // load goes ahead once it is negative. Mode 1 releases the present effect at once instead of
  // waiting.
  if (mode == 2) {
    const EffectController::LoadSlot* slot = controller->GetSlot(id);
    if (slot != nullptr && slot->dataId >= 0) return;
  } else if (mode == 1) {
    // The lock covers both the test and the release, so the slot cannot change between them under
    // other code that takes it. It is dropped at the end of this block, before LoadEffect runs.
    std::lock_guard<std::mutex> lock(GetEffectLock());
    if (const EffectController::LoadSlot* slot = controller->GetSlot(id); slot != nullptr && slot->dataId >= 0) {
      controller->ReleaseEffect(id, 0, true);
    }
  }
  // Any other mode loads as mode 0 does: the thread must not wait for ever on an unknown mode.
  thread->ClearRunState(vrx::script::ThreadState::kCommandWait);
  controller->LoadEffect(id, thread->GetArgString(3), false);
  EffectHoldForEvent(id);
}

void CommandEffect::ScpEffectRelease(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), false, nullptr);
  if (controller == nullptr) return;
  const uint32_t id = EffectArgU32(thread, 2);
  // An id whose data is not ready is left alone, so a release issued during a load has no effect
  // and is not repeated later.
  if (!controller->IsEffectReady(id)) return;
  controller->ReleaseEffect(id, thread->GetArgInt(3), true);
}

void CommandEffect::ScpEffectPlay(Thread* thread) {
  const uint32_t code = EffectArgU32(thread, 1);
  int32_t screen = thread->GetArgInt(6);
  chara::Actor* chara = nullptr;
  EffectController* controller = ResolveOwner(thread, code, false, &chara);
  if (controller == nullptr) return;
  chara::Actor* owner = nullptr;
  // Screen -1 asks for the screen the chara is shown on. Only this case passes the chara to Play
  // as owner; with an explicit screen the owner stays null, and a failed play is then not reported
  // below.
  if (chara != nullptr && screen == -1) {
    owner = chara;
    if (graphics::OffScreenRenderer* screens = graphics::OffScreenRenderer::GetInstance()) {
      screen = screens->FindScreenOfChara(chara);
    }
    // Any negative search result is brought back to -1, the value for no off-screen screen.
    if (screen < 0) screen = -1;
  }
  const uint32_t id = EffectArgU32(thread, 2);
  const int32_t result = controller->Play(id, thread->GetArgInt(3), nullptr, EffectArgU32(thread, 4),
                                          thread->GetArgFloat(5), screen, owner);
  if (result == EffectController::kPlayNoInstance && owner != nullptr) {
    // The script error report keeps no text, so the failure is logged as well.
    thread->ScriptError(kMessageEffectPlayNotLoaded, static_cast<int32_t>(owner->chrId), owner->displayName.CStr(),
                        static_cast<int32_t>(id));
    VRX_LOG(3, kMessageEffectPlayNotLoaded, static_cast<int32_t>(owner->chrId), owner->displayName.CStr(),
            static_cast<int32_t>(id));
  }
}

void CommandEffect::ScpEffectStop(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), false, nullptr);
  EffectController::Instance* instance = controller != nullptr ? controller->FindInstance(thread->GetArgInt(2)) : nullptr;
  if (instance == nullptr) return;
  const int32_t mode = thread->GetArgInt(3);
  const float delay = thread->GetArgFloat(4);
  // A delay of zero or less stops the effect within this call; a positive one is only noted on the
  // instance together with the mode, and the effect plays on for now.
  if (delay <= 0.0f) {
    instance->effect->Stop(mode);
    return;
  }
  instance->stopTimer = delay;
  instance->stopArgument = mode;
}

void CommandEffect::ScpEffectWait(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), false, nullptr);
  // A missing owner or instance counts as finished, so a script cannot hang on an effect that has
  // already gone.
  EffectHold(thread, controller != nullptr && EffectAlive(controller->FindInstance(thread->GetArgInt(2))));
}

void CommandEffect::ScpEffectWaitId(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), false, nullptr);
  bool alive = false;
  if (controller != nullptr) {
    // Waits for all instances of an id, where ScpEffectWait follows a single one. With an id base
    // of 100, own id kOwnIdFirst + 2 is compared as data id 102, while a plain id is compared
    // unchanged.
    const uint32_t id = EffectArgU32(thread, 2);
    // The same data id Play gives the instances of the id.
    const int32_t dataId = id >= EffectController::kOwnIdFirst
                               ? controller->GetIdBase() + static_cast<int32_t>(id - EffectController::kOwnIdFirst)
                               : static_cast<int32_t>(id);
    for (const EffectController::Instance* instance : controller->instances) {
      if (instance->dataId == dataId && EffectAlive(instance)) alive = true;
    }
  }
  EffectHold(thread, alive);
}

void CommandEffect::ScpEffectPlayHit(Thread* thread) {
  chara::Actor* chara = nullptr;
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), true, &chara);
  if (controller == nullptr) return;
  chara::FieldAttack hit;
  // Scripts give the angles in degrees: 90 becomes about 1.5708 radians.
  hit.effectRotation = vmath::Vector3(thread->GetArgFloat(8) * kEffectDegreesToRadians,
                                      thread->GetArgFloat(9) * kEffectDegreesToRadians,
                                      thread->GetArgFloat(10) * kEffectDegreesToRadians);
  hit.effectScale = thread->GetArgFloat(7);
  hit.attacker = chara;
  // Target and skill are optional: without a battle manager, a skill table or a matching entry the
  // effect still plays, with those fields as FieldAttack initialises them.
  if (const battle::Manager* battle = battle::Manager::GetInstance()) hit.target = battle->GetTargetOf(chara);
  if (const datatable::Manager* tables = datatable::Manager::GetInstance()) {
    if (const datatable::SkillTable* skills = tables->GetSkillTable()) {
      // The skill number is cut to 16 bits, so 65537 would look up skill 1.
      hit.skill = skills->FindSkill(static_cast<uint16_t>(thread->GetArgInt(3)), chara->chrId, datatable::kAnySkillKind);
    }
  }
  // A hit always asks for a clear line; one played in the combination attack's states says so.
  hit.flags = chara::FieldAttack::kNeedsClearLine;
  if (EffectInCombination(chara)) hit.flags |= chara::FieldAttack::kCombination;
  // The serial tells this attack's particles from another's, and is the hit id of its skill hits.
  const uint32_t serial = NextEffectHitSerial();
  hit.skillParam = static_cast<int32_t>(serial);
  hit.attackId = static_cast<int32_t>(serial);
  hit.hitEffect = thread->GetArgInt(4);
  hit.stunEffect = thread->GetArgInt(5);
  hit.hitFunction = thread->GetArgString(6);
  controller->Play(EffectArgU32(thread, 2), thread->GetArgInt(11), &hit, 0, 0.0f, -1, chara);
}

void CommandEffect::ScpEffectWaitMove(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), false, nullptr);
  // The wait ends when the move does, even if the effect itself is still playing.
  EffectHold(thread, controller != nullptr && !controller->IsMoveEnd(thread->GetArgInt(2)));
}

void CommandEffect::ScpEffectPlayFootStep(Thread* thread) {
  chara::Actor* chara = nullptr;
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), true, &chara);
  if (controller == nullptr) return;
  // The chara can be used unchecked because ResolveOwner was called with charaOnly. An effectId of
  // 0 marks a footstep entry without an effect.
  const datatable::CollisionFootStepEntry* entry = chara->FindFootstepEntry(thread->GetArgInt(3));
  if (entry == nullptr || entry->effectId == 0) return;
  controller->Play(static_cast<uint32_t>(entry->effectId), thread->GetArgInt(2), nullptr, 0, 0.0f, -1, nullptr);
}

void CommandEffect::ScpEffectSetCutinTexture(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), false, nullptr);
  if (controller == nullptr) return;
  ui::Manager* ui = ui::Manager::GetInstance();
  const ui::Cutin* cutin = ui != nullptr ? ui->cutins.Find(thread->GetArgInt(4)) : nullptr;
  vrx::Texture* texture = cutin != nullptr ? cutin->GetTexture() : nullptr;
  // The texture is checked before the instance: a missing cut-in or texture is logged, whereas an
  // instance that has already ended is passed over silently.
  if (texture == nullptr) {
    VRX_LOG(3, kMessageEffectCutinTexture);
    return;
  }
  EffectController::Instance* instance = controller->FindInstance(thread->GetArgInt(2));
  vrx::vfx::Manager* manager = vrx::vfx::Manager::GetInstance();
  if (instance == nullptr || manager == nullptr) return;
  manager->ReplaceEmitterTexture(instance->effect, thread->GetArgString(3), texture);
}

void CommandEffect::ScpEffectIsPlaying(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), false, nullptr);
  thread->SetResultInt(controller != nullptr && EffectAlive(controller->FindInstance(thread->GetArgInt(2))) ? 1 : 0);
}

void CommandEffect::ScpEffectIsLoaded(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), false, nullptr);
  if (controller == nullptr) {
    thread->SetResultInt(0);
    return;
  }
  // The answer comes from the slot's binding, a dataId of 0 or more, and not from IsEffectReady,
  // which the load command uses. A missing owner answers 0, but an invalid id answers 1.
  const uint32_t id = EffectArgU32(thread, 2);
  const int32_t index = EffectSlotIndex(*controller, id);
  if (index < 0) {
    // Scripts wait for an id to be loaded, so an invalid one must not hold them.
    VRX_LOG(3, kMessageInvalidEffectId, static_cast<int32_t>(id));
    thread->SetResultInt(1);
    return;
  }
  thread->SetResultInt(controller->loadSlots[static_cast<uint32_t>(index)].dataId >= 0 ? 1 : 0);
}

void CommandEffect::ScpEffectBarrier(Thread* thread) {
  if (ResolveOwner(thread, EffectArgU32(thread, 1), false, nullptr) == nullptr) return;
  if (vrx::vfx::Manager* manager = vrx::vfx::Manager::GetInstance()) {
    // The lock is taken and dropped at once. Its whole effect is that this thread waits until any
    // other thread holding the effect manager's mutex has let go, so the empty scope must stay.
    plat::ScopedLock<plat::RecursiveMutex> lock(manager->GetMutex());
  }
}

void CommandEffect::ScpEffectGetAlpha(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), false, nullptr);
  // Without an owner the thread's result is left as it was.
  if (controller != nullptr) thread->SetResultFloat(controller->GetAlpha(thread->GetArgInt(2)));
}

void CommandEffect::ScpEffectLoadResident(Thread* thread) {
  if (chara::Actor* chara = thread->GetActor(EffectArgU32(thread, 1))) chara->LoadResidentEffect();
}

void CommandEffect::ScpEffectLoadAuto(Thread* thread) {
  // Set first so that every failure below returns 0, which is no valid id; success overwrites it
  // with the id.
  thread->SetResultInt(0);
  EffectController* controller = EffectFieldController();
  vrx::vfx::Manager* manager = vrx::vfx::Manager::GetInstance();
  // The highest automatic id uses index kAutoIdLast - 1, so the controller needs at least
  // kAutoIdLast slots. This check is what allows the loop to index loadSlots without testing.
  if (controller == nullptr || manager == nullptr || controller->GetSlotCount() <= kAutoIdLast - 1) return;
  const char* name = thread->GetArgString(1);
  vrx::StaticString<160> path;
  if (!vrx::CheckDataPath(name) || !vrx::vfx::Manager::MakeDataPath(name, path)) {
    VRX_LOG(3, kMessageEffectAutoIdFailed);
    return;
  }
  const uint32_t hash = vrx::ComputeNameHash(path.CStr());
  EffectController::LoadSlot* free = nullptr;
  uint32_t freeId = 0;
  // The search goes on past the first free slot, because a later one may already hold this path;
  // stopping early would bind the same file to two ids. A match is decided by the hash of the full
  // path alone.
  for (uint32_t id = kAutoIdFirst; id <= kAutoIdLast; ++id) {
    EffectController::LoadSlot& slot = controller->loadSlots[id - 1];
    if (slot.dataId >= 0 && slot.pathHash == hash) {
      manager->LoadData(path.CStr(), static_cast<uint32_t>(slot.dataId), 0);
      thread->SetResultInt(static_cast<int32_t>(id));
      return;
    }
    if (slot.dataId < 0 && free == nullptr) {
      free = &slot;
      freeId = id;
    }
  }
  // Ids count from 1 and slots from 0: with an id base of 100, free id 3 is slot index 2 and gets
  // data id 102. The 0 for a full range is not used, since the next test returns first.
  const int32_t dataId = free != nullptr ? controller->GetIdBase() + static_cast<int32_t>(freeId - 1) : 0;
  // A refused load binds nothing: a later load of the path must not find a slot without data.
  if (free == nullptr || manager->LoadData(path.CStr(), static_cast<uint32_t>(dataId), 0) == 0) {
    VRX_LOG(3, kMessageEffectAutoIdFailed);
    return;
  }
  // All fields are rewritten because the slot may carry values from an earlier effect. The hash is
  // what lets the next load of the same path find this slot and return the same id.
  free->dataId = dataId;
  free->effectId = static_cast<int32_t>(freeId);
  free->pathHash = hash;
  free->useCount = 0;
  free->releasePending = false;
  thread->SetResultInt(static_cast<int32_t>(freeId));
}

void CommandEffect::ScpEffectGetTransform(Thread* thread) {
  EffectController* controller = ResolveOwner(thread, EffectArgU32(thread, 1), false, nullptr);
  if (controller == nullptr) return;
  vmath::Vector3 position;
  // If the instance has no position, the result is 0 and the out arguments are not written, so
  // scripts should test the result before using the coordinates.
  if (!controller->GetPosition(thread->GetArgInt(2), &position)) {
    thread->SetResultInt(0);
    return;
  }
  thread->SetOutArg(2, vrx::script::Value::FromFloat(position.x));
  thread->SetOutArg(3, vrx::script::Value::FromFloat(position.y));
  thread->SetOutArg(4, vrx::script::Value::FromFloat(position.z));
  thread->SetResultInt(1);
}

}  // namespace tenvo::script
